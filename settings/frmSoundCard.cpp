#include "settings/frmSoundCard.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "common/colour.h"
#include "common/cp1252.h"
#include "common/profile_store.h"
#include "common/timer.h"
#include "common/vb.h"
#include "settings/settings_window.h"

namespace muv {

namespace {

// Where the choice is kept: each list's index, as it always was, and beside it the lasting name of the
// device chosen.
constexpr const char* kInputIndexKey = "Entrada";
constexpr const char* kOutputIndexKey = "Salida";
constexpr const char* kInputNameKey = "Dispositivo Entrada";
constexpr const char* kOutputNameKey = "Dispositivo Salida";
// And the name the list showed for it, for telling the operator of it when it is gone.
constexpr const char* kInputShownKey = "Nombre Dispositivo Entrada";
constexpr const char* kOutputShownKey = "Nombre Dispositivo Salida";
constexpr int kIndexBuffer = 50;
constexpr int kNameBuffer = 256;
// The entry of a stored device that is not there: marked so, and the name it is told by.
constexpr int kNotThereRole = Qt::UserRole + 1;
constexpr int kNotThereNameRole = Qt::UserRole + 2;

bool NotThere(const QComboBox* list, int index) {
    return index >= 0 && index < list->count() && list->itemData(index, kNotThereRole).toBool();
}

// The devices there are: every entry but that of a device not there, which is the last.
int DevicesThere(const QComboBox* list) {
    const int n = list->count();
    return NotThere(list, n - 1) ? n - 1 : n;
}

// The device stored as chosen that is not there, at the end of the list, where its index is that of no
// device: by the name the list showed for it, and marked. It can be chosen back after another was picked:
// it stands for keeping the stored choice until the card is there again. Its index.
int AddNotThere(QComboBox* list, const std::string& shown, const std::string& stored,
                const std::string& mark) {
    const QString name = QString::fromStdString(OneLineText(shown));
    list->addItem(name + " " + QString::fromStdString(mark), QString::fromStdString(stored));
    const int index = list->count() - 1;
    list->setItemData(index, true, kNotThereRole);
    list->setItemData(index, name, kNotThereNameRole);
    return index;
}

void RemoveNotThere(QComboBox* list) {
    if (NotThere(list, list->count() - 1)) list->removeItem(list->count() - 1);
}

// Fills the list with the devices shown, each holding the name it is stored by.
void Fill(QComboBox* list, const SoundDeviceList& devices) {
    list->clear();
    for (const SoundDeviceName& device : devices.devices)
        list->addItem(QString::fromStdString(device.shown), QString::fromStdString(device.stored));
}

QStringList StoredNames(const QComboBox* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->itemData(i).toString());
    return names;
}

std::string StoredName(const QComboBox* list, int index) {
    if (index < 0 || index >= list->count()) return {};
    return list->itemData(index).toString().toStdString();
}

// The name a list shows for a device, as one line for the settings file: a device's description is the
// system's text, and may hold anything.
std::string ShownName(const QComboBox* list, int index) {
    return OneLineText(list->itemText(index).toStdString());
}

// Where a device that a list held before its reading stands in the list now (among devices of the same
// name, the one at the same rank); -1 when it is not there.
int PlaceNow(const QStringList& now, const QStringList& before, int index) {
    if (index < 0 || index >= before.size()) return -1;
    const QString& name = before[index];
    const qsizetype rank = before.mid(0, index).count(name);
    qsizetype seen = 0;
    for (int i = 0; i < now.size(); ++i)
        if (now[i] == name && seen++ == rank) return i;
    return -1;
}

// A list whose devices have changed since `before`, with the device chosen there (the entry `chosen`)
// still in it: that device is chosen again, wherever it now stands (among devices of the same name, the
// one at the same rank). True when the selection moved.
bool KeepChosen(QComboBox* list, const QStringList& before, int chosen) {
    const QStringList now = StoredNames(list);
    if (now == before) return false;
    const int i = PlaceNow(now, before, chosen);
    if (i < 0 || i == list->currentIndex()) return false;
    list->setCurrentIndex(i);
    return true;
}

// The entry the stored choice selects. A stored name selects its device; a name that the list does not
// hold selects nothing (-1) and is given back in `missing`. Without a name, a stored index selects the
// device it chose then (`former`, or the entry with that index) when the list holds it; otherwise, and
// when nothing is stored, the first entry.
int StoredChoice(const QComboBox* list, const std::optional<std::string>& name,
                 const std::optional<std::string>& index, const std::vector<std::string>& former,
                 std::optional<std::string>& missing) {
    if (name && !name->empty()) {
        const int found = list->findData(QString::fromStdString(*name));
        if (found >= 0) return found;
        missing = *name;
        return -1;
    }
    if (!index) return 0;
    // Rounded before the range check, so that a value just under the count cannot round past it.
    const double v = RoundHalfEven(Val(*index));
    if (former.empty()) return v >= 0 && v < list->count() ? static_cast<int>(v) : 0;
    if (v < 0 || v >= static_cast<double>(former.size())) return 0;
    return std::max(list->findData(QString::fromStdString(former[static_cast<size_t>(v)])), 0);
}

}  // namespace

namespace {

// Keeps the window as wide as its title needs in a desktop's title bar, whatever the language: the bar
// shows the title centred, in a bold font larger than the window's, between the window menu and three
// buttons, each about as wide as the bar is high (two lines of that font). The frame that spans the
// window holds the width.
class TitleRoom : public QObject {
public:
    TitleRoom(QWidget* window, QWidget* spanning) : QObject(window), window_(window), spanning_(spanning) {
        window->installEventFilter(this);
        Keep();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange) Keep();
        return false;
    }

private:
    void Keep() {
        QFont font = window_->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.25);
        const QFontMetrics metrics(font);
        const int buttons = 2 * 3 * 2 * metrics.height();
        const QMargins margins = window_->layout()->contentsMargins();
        spanning_->setMinimumWidth(metrics.horizontalAdvance(window_->windowTitle()) + buttons -
                                   margins.left() - margins.right());
    }

    QWidget* window_;
    QWidget* spanning_;
};

}  // namespace

frmSoundCard::frmSoundCard(SoundCardWindowHost& host, ProfileStore& store, DeviceNameSource captureDevices,
                           DeviceNameSource playbackDevices, QWidget* parent)
    : QDialog(parent),
      host_(host),
      store_(store),
      captureDevices_(std::move(captureDevices)),
      playbackDevices_(std::move(playbackDevices)) {
    setObjectName("frmSoundCard");
    // English captions until the interface language is applied.
    setWindowTitle("Sound Card");
    lblDeviceInput = new QLabel("Input Device", this);
    lblDeviceInput->setObjectName("lblDeviceInput");
    cboTarjetaSonidoEntrada = new QComboBox(this);
    lblDeviceOutput = new QLabel("Output Device", this);
    lblDeviceOutput->setObjectName("lblDeviceOutput");
    cboTarjetaSonidoSalida = new QComboBox(this);
    fraEntradaDeAudio = new QGroupBox("Audio Input", this);
    optLineIN = new QRadioButton("Line IN", fraEntradaDeAudio);
    optMic = new QRadioButton("Mic", fraEntradaDeAudio);
    cmdOK = new QPushButton("OK", this);
    cboTarjetaSonidoEntrada->setObjectName("cboTarjetaSonidoEntrada");
    cboTarjetaSonidoSalida->setObjectName("cboTarjetaSonidoSalida");
    cmdOK->setObjectName("cmdOK");

    auto* frame = new QHBoxLayout(fraEntradaDeAudio);
    frame->addWidget(optLineIN);
    frame->addWidget(optMic);
    auto* grid = new QGridLayout(this);
    grid->addWidget(lblDeviceInput, 0, 0);
    grid->addWidget(cboTarjetaSonidoEntrada, 0, 1);
    grid->addWidget(lblDeviceOutput, 1, 0);
    grid->addWidget(cboTarjetaSonidoSalida, 1, 1);
    grid->addWidget(fraEntradaDeAudio, 2, 0, 1, 2);
    grid->addWidget(cmdOK, 3, 1, Qt::AlignRight);
    new TitleRoom(this, fraEntradaDeAudio);

    // Only the operator's choice runs the handler; selections made by the code call it themselves.
    connect(cboTarjetaSonidoEntrada, &QComboBox::activated, this,
            [this] { cboTarjetaSonidoentrada_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // OK accepts; every other way of closing rejects.
    connect(this, &QDialog::rejected, this, [this] { GiveBackStoredChoice(); });
    cboTarjetaSonidoEntrada->installEventFilter(this);
    cboTarjetaSonidoSalida->installEventFilter(this);
}

bool frmSoundCard::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == cboTarjetaSonidoEntrada || watched == cboTarjetaSonidoSalida) && isVisible()) {
        // Before the list takes the click (and opens) or the keys that follow.
        bool goesToList = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            goesToList = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::ShortcutFocusReason;
        }
        if (goesToList) ListDevicesAgain();
    }
    return QDialog::eventFilter(watched, event);
}

void frmSoundCard::ListDevicesAgain() {
    // A device not there is not in the lists read: only the devices there are compare.
    const auto same = [](const QComboBox* list, const SoundDeviceList& devices) {
        if (DevicesThere(list) != static_cast<int>(devices.devices.size())) return false;
        for (int i = 0; i < DevicesThere(list); ++i) {
            const SoundDeviceName& device = devices.devices[static_cast<size_t>(i)];
            if (list->itemData(i).toString().toStdString() != device.stored ||
                list->itemText(i).toStdString() != device.shown)
                return false;
        }
        return true;
    };
    if (same(cboTarjetaSonidoEntrada, captureDevices_()) && same(cboTarjetaSonidoSalida, playbackDevices_()))
        return;
    const QStringList inputsBefore = StoredNames(cboTarjetaSonidoEntrada);
    const QStringList outputsBefore = StoredNames(cboTarjetaSonidoSalida);
    const int inputPick = InputListIndex() != stored_.input ? InputListIndex() : -1;
    const int outputPick = OutputListIndex() != stored_.output ? OutputListIndex() : -1;
    Reload();
    const int input = PlaceNow(StoredNames(cboTarjetaSonidoEntrada), inputsBefore, inputPick);
    if (input >= 0 && input != InputListIndex()) {
        SetInputListIndex(input);
        cboTarjetaSonidoentrada_Click();
    }
    const int output = PlaceNow(StoredNames(cboTarjetaSonidoSalida), outputsBefore, outputPick);
    if (output >= 0) SetOutputListIndex(output);
}

void frmSoundCard::FillLists() {
    PaintOkButton(cmdOK);
    const SoundDeviceList inputs = captureDevices_();
    Fill(cboTarjetaSonidoEntrada, inputs);
    formerInputs_ = inputs.formerIndexes;
    standIn_.input = inputs.fileStandsIn;
    const SoundDeviceList outputs = playbackDevices_();
    Fill(cboTarjetaSonidoSalida, outputs);
    formerOutputs_ = outputs.formerIndexes;
    standIn_.output = outputs.fileStandsIn;
    serverSilent_ = inputs.serverSilent || outputs.serverSilent;
    devicesSilent_ = inputs.devicesSilent || outputs.devicesSilent;
    if (OutputDevicesListed) {
        std::vector<std::string> names;
        for (const SoundDeviceName& device : outputs.devices)
            names.push_back(device.shown);
        OutputDevicesListed(names);
    }
}

void frmSoundCard::Form_Load() {
    FillLists();
    LoadSoundCards();
    SelectedInputDevice = OpenedDevice();
}

void frmSoundCard::Reload() {
    const QStringList inputsBefore = StoredNames(cboTarjetaSonidoEntrada);
    const QStringList outputsBefore = StoredNames(cboTarjetaSonidoSalida);
    const int inputBefore = InputListIndex();
    const int outputBefore = OutputListIndex();
    const bool inputOpen = host_.SoundInputOpen();
    FillLists();
    // The input stays on its device, which may now stand at another place of the list: the stored choice
    // that the load selects moves it only when it is another device.
    if (inputOpen) {
        const int place = PlaceNow(StoredNames(cboTarjetaSonidoEntrada), inputsBefore, SelectedInputDevice);
        if (place >= 0) SelectedInputDevice = static_cast<uint8_t>(place);
    }
    LoadSoundCards();
    if (!inputOpen) SelectedInputDevice = OpenedDevice();
    const bool inputMoved = KeepChosen(cboTarjetaSonidoEntrada, inputsBefore, inputBefore);
    const bool outputMoved = KeepChosen(cboTarjetaSonidoSalida, outputsBefore, outputBefore);
    if (inputMoved || outputMoved) {
        stored_ = {InputListIndex(), OutputListIndex()};
        if (!inputOpen) SelectedInputDevice = OpenedDevice();  // where the input opens next
    }
}

uint8_t frmSoundCard::OpenedDevice() const {
    // After a failed open the input falls back to device 0 and the list shows it.
    return static_cast<uint8_t>(std::max(InputListIndex(), 0));
}

void frmSoundCard::cboTarjetaSonidoentrada_Click() {
    const int i = InputListIndex();
    if (i < 0) return;
    if (!host_.SoundInputOpen()) {
        // Nothing to restart now, but the next opening uses this device: remember it as the device
        // the input is on, or picking the previous device afterwards would not move the input back.
        SelectedInputDevice = static_cast<uint8_t>(i);
        return;
    }
    if (i == SelectedInputDevice) return;
    host_.CloseSoundInput();
    host_.OpenSoundInput();
    SelectedInputDevice = OpenedDevice();
}

void frmSoundCard::RestartInput(const std::function<void()>& whileClosed) {
    host_.CancelFrame();
    Timer& tmrRX = host_.ReceivePumpTimer();
    tmrRX.SetEnabled(false);
    host_.CloseSoundInput();
    whileClosed();
    host_.OpenSoundInput();
    SelectedInputDevice = OpenedDevice();
    tmrRX.SetEnabled(true);
}

bool frmSoundCard::ChosenNotThere() {
    const std::pair<const QComboBox*, const char*> lists[] = {
        {cboTarjetaSonidoEntrada, "Audio Device Input not available"},
        {cboTarjetaSonidoSalida, "Audio Device Output not available"}};
    bool notThere = false;
    for (const auto& [list, message] : lists) {
        const int chosen = list->currentIndex();
        if (!NotThere(list, chosen)) continue;
        notThere = true;
        const std::string name = list->itemData(chosen, kNotThereNameRole).toString().toStdString();
        host_.TellNotThere(WithDeviceReason(message, name + NotThereReason()));
    }
    return notThere;
}

void frmSoundCard::cmdOK_Click() {
    // A device chosen that is not there is looked for once more (a card plugged in again is taken as it
    // was stored); still not there, OK says so and takes no other device in its place: it stays the one
    // stored, while a device chosen in the other list that is there is stored. The window stays up.
    if (NotThere(cboTarjetaSonidoEntrada, InputListIndex()) ||
        NotThere(cboTarjetaSonidoSalida, OutputListIndex())) {
        ListDevicesAgain();
        if (ChosenNotThere()) {
            SaveSoundCards();
            return;
        }
    }
    // What the operator confirms is what the lists show.
    missing_ = {};
    RestartInput([this] { SaveSoundCards(); });
    accept();
}

void frmSoundCard::GiveBackStoredChoice() {
    SetOutputListIndex(stored_.output);
    SetInputListIndex(stored_.input);
    // Moves the input back when a pick has moved it; with the input closed, its next opening uses it.
    cboTarjetaSonidoentrada_Click();
}

void frmSoundCard::LoadSoundCards() {
    const std::string section = store_.Section("Tarjeta Sonido");
    missing_ = {};
    // The entry of a device not there is the stored choice's to make again (a profile switch loads
    // another choice into lists that hold one).
    RemoveNotThere(cboTarjetaSonidoEntrada);
    RemoveNotThere(cboTarjetaSonidoSalida);
    // A file standing in for the devices is the one entry of its list, whatever device is stored. A
    // device that is gone is shown, and told, by the name the list showed for it when it was chosen.
    const auto choice = [&](QComboBox* list, bool standIn, const char* nameKey, const char* indexKey,
                            const char* shownKey, const std::vector<std::string>& former,
                            std::optional<std::string>& missing, std::optional<std::string>& missingShown) {
        if (standIn) return 0;
        const int chosen = StoredChoice(list, store_.Read(section, nameKey, kNameBuffer),
                                        store_.Read(section, indexKey, kIndexBuffer), former, missing);
        if (!missing) return chosen;
        const std::optional<std::string> shown = store_.Read(section, shownKey, kNameBuffer);
        missingShown = shown && !shown->empty() ? *shown : *missing;
        return AddNotThere(list, *missingShown, *missing, host_.NotThereMark());
    };
    if (cboTarjetaSonidoEntrada->count() > 0) {
        cboTarjetaSonidoEntrada->setCurrentIndex(choice(cboTarjetaSonidoEntrada, standIn_.input,
                                                        kInputNameKey, kInputIndexKey, kInputShownKey,
                                                        formerInputs_, missing_.input, missing_.inputShown));
        cboTarjetaSonidoentrada_Click();
    }
    if (cboTarjetaSonidoSalida->count() > 0) {
        cboTarjetaSonidoSalida->setCurrentIndex(choice(cboTarjetaSonidoSalida, standIn_.output,
                                                       kOutputNameKey, kOutputIndexKey, kOutputShownKey,
                                                       formerOutputs_, missing_.output,
                                                       missing_.outputShown));
    }
    stored_ = {InputListIndex(), OutputListIndex()};
}

void frmSoundCard::SaveSoundCards() {
    const std::string section = store_.Section("Tarjeta Sonido");
    // A device chosen that is not there stays the one stored, index and all, until another is chosen in
    // its place (a profile switch saves a profile whose card is unplugged as it was). A list that a file
    // stands in for chose no device: the one stored stays.
    const auto save = [&](const QComboBox* list, bool standIn, const char* indexKey, const char* nameKey,
                          const char* shownKey) {
        if (list->count() == 0 || standIn) return;
        const int chosen = list->currentIndex();
        if (NotThere(list, chosen)) return;
        store_.Write(section, indexKey, std::to_string(chosen));
        if (chosen >= 0) {
            store_.Write(section, nameKey, StoredName(list, chosen));
            store_.Write(section, shownKey, ShownName(list, chosen));
        }
    };
    save(cboTarjetaSonidoEntrada, standIn_.input, kInputIndexKey, kInputNameKey, kInputShownKey);
    save(cboTarjetaSonidoSalida, standIn_.output, kOutputIndexKey, kOutputNameKey, kOutputShownKey);
    stored_ = {InputListIndex(), OutputListIndex()};
}

std::string frmSoundCard::NotThereReason() const {
    if (serverSilent_) return ": the sound server does not answer";
    if (devicesSilent_) return ": the sound devices do not answer";
    return ": no such device";
}

int frmSoundCard::InputListIndex() const {
    return cboTarjetaSonidoEntrada->currentIndex();
}

int frmSoundCard::OutputListIndex() const {
    return cboTarjetaSonidoSalida->currentIndex();
}

void frmSoundCard::SetInputListIndex(int index) {
    cboTarjetaSonidoEntrada->setCurrentIndex(index);
}

void frmSoundCard::SetOutputListIndex(int index) {
    cboTarjetaSonidoSalida->setCurrentIndex(index);
}

}  // namespace muv

/*
 * The alarm and sounds settings window: the constructor builds and wires the widgets, Form_Load
 * then fills them from the settings store and ties the volume slider to the host's player, and OK
 * writes them back. Tunes and the alarm file all play through the host's AlarmPlayer. A file alarm
 * raises the host's stop picture, and StopAlarmFile lowers it again, whether the file ends by
 * itself (via the player's FileEnded hook) or is stopped. Closing the window in any way runs
 * Form_Unload, which stops a file still sounding. The sounding_ flag keeps SoundAlarm from
 * starting a second alarm while one call is still under way.
 */
#include "settings/frmAlarms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "common/file_dialogs.h"
#include "common/message_box.h"
#include "common/profile_store.h"
#include "common/vb.h"
#include "platform/private_profile.h"
#include "platform/qt/qt_text.h"
#include "settings/settings_window.h"

namespace muv {

// The fixed tunes, one per alarm, each handed whole to the player's PlayTones; the new DXCC tune
// starts with the four tones of the new callsign tune and adds four more.
const std::vector<AlarmTone> kGeneralAlarmTune = {{440, 100}, {880, 300}, {440, 100}};
const std::vector<AlarmTone> kClusterSpotTune = {{587, 100}, {881, 100}, {1175, 100}};
const std::vector<AlarmTone> kNewCallsignTune = {{349, 100}, {698, 100}, {1048, 100}, {698, 100}};
const std::vector<AlarmTone> kNewDxccTune = {{349, 100}, {698, 100}, {1048, 100}, {698, 100},
                                             {440, 100}, {880, 100}, {1320, 100}, {440, 100}};
const std::vector<AlarmTone> kCallingMeTune = {{989, 100}, {330, 100}, {989, 100}, {330, 100}};

namespace {

// Every key this window reads or writes sits under the store's section for this name.
constexpr const char* kSection = "Alarma";
// The slider's full scale; Form_Load derives its steps from it: ticks and page steps of 10 and
// single steps of 1.
constexpr int kVolumeMax = 100;

// A text box that acts as a button.
class ClickableBox : public QLineEdit {
public:
    // Read-only, so a click never edits the text. The press handler below replaces the line edit's
    // own, so no caret or selection appears, and an empty callback makes a click do nothing.
    ClickableBox(const QString& text, std::function<void()> clicked, QWidget* parent)
        : QLineEdit(text, parent), clicked_(std::move(clicked)) {
        setReadOnly(true);
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
};

// The parent gives the icon its style and is the context of the connection, so the click handler
// goes away with the parent.
QToolButton* SpeakerImage(QWidget* parent, const char* name, std::function<void()> clicked) {
    auto* image = new QToolButton(parent);
    image->setObjectName(name);
    image->setIcon(parent->style()->standardIcon(QStyle::SP_MediaVolume));
    image->setAutoRaise(true);
    image->setCursor(Qt::PointingHandCursor);
    QObject::connect(image, &QToolButton::clicked, parent, std::move(clicked));
    return image;
}

// Selecting an option runs its handler as the operator's click does, also when it was selected already.
template <class Handler>
void Select(QRadioButton* option, Handler handler) {
    // setChecked(true) on a button that is already checked changes nothing and emits no signal, so
    // the handler is called directly in that case.
    if (option->isChecked())
        handler();
    else
        option->setChecked(true);
}

// A box that is read, not typed into: as wide as its whole text, which shows from its start.
void ShowWhole(QLineEdit* box) {
    // The width is worked out as the line edit's own size hint would be, but from the width of the
    // whole text instead of a fixed number of characters.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QMargins margins = box->textMargins();
    // The box keeps 2 pixels each side of its text, and room for the caret.
    const int text =
        box->fontMetrics().horizontalAdvance(box->text()) + 2 * 2 + margins.left() + margins.right() + 1;
    const QSize needed = box->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                        QSize(text, box->fontMetrics().height()), box);
    box->setMinimumWidth(needed.width());
    box->setCursorPosition(0);
}

// The path of the file box as the system takes it.
std::string SystemPath(const QString& text) {
    // encodeName gives the bytes in the local file-system encoding, which may differ from the
    // UTF-8 that FromQString gives for messages.
    return QFile::encodeName(text).toStdString();
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The text after the last dot, with ASCII letters upper-cased: "alarm.wav" gives "WAV". A path
// with no dot gives an empty type, and a dot only in a folder name gives that folder's tail.
std::string SoundFileType(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    std::string type = path.substr(dot + 1);
    for (char& c : type)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return type;
}

frmAlarms::frmAlarms(AlarmsWindowLinks links, QWidget* parent) : QDialog(parent), links_(links) {
    setObjectName("frmAlarms");
    // English captions until the interface language is applied.
    setWindowTitle("Alarm / Sounds");

    fraAlarma = new QGroupBox("Alarm selection", this);
    optSpeaker = new QRadioButton("PC Speaker", fraAlarma);
    optArchivoSonido = new QRadioButton("Sound File", fraAlarma);
    // Until a file is chosen: the user's home folder, which names no sound file.
    txtArchivoSonido = new QLineEdit(QDir::homePath() + '/', fraAlarma);
    cmdPathAlarma = new QPushButton("OPEN", fraAlarma);
    lblDeviceOutput = new QLabel("Device Output", fraAlarma);
    txtDeviceOutput = new QLineEdit(fraAlarma);
    txtDeviceOutput->setReadOnly(true);
    lblVolumen = new QLabel("Alarm Volume", fraAlarma);
    sldVolumen = new QSlider(Qt::Horizontal, fraAlarma);
    // Starts hidden, and choosing the speaker option hides it again.
    txtMute = new ClickableBox(
        "MUTE", [this] { txtMute_Click(); }, fraAlarma);
    txtMute->setToolTip("Disable MUTE");
    txtMute->setMaximumWidth(60);
    txtMute->setVisible(false);
    imgAltavozAlarma = SpeakerImage(fraAlarma, "imgAltavozAlarma", [this] { SoundAlarm(); });

    fraSonidos = new QGroupBox("Sounds", this);
    chkClusterSpot = new QCheckBox("Cluster Spot Received", fraSonidos);
    chkCallsign = new QCheckBox("New Callsign", fraSonidos);
    chkDXCC = new QCheckBox("New DXCC", fraSonidos);
    chkMensajeParaMi = new QCheckBox("Someone is calling me", fraSonidos);
    imgAltavozCluster = SpeakerImage(fraSonidos, "imgAltavozCluster", [this] { AlarmaClusterSpot(); });
    imgAltavozCallsign = SpeakerImage(fraSonidos, "imgAltavozCallsign", [this] { AlarmaCallsign(); });
    imgAltavozDXCC = SpeakerImage(fraSonidos, "imgAltavozDXCC", [this] { AlarmaDXCC(); });
    imgAltavozRXMessage = SpeakerImage(fraSonidos, "imgAltavozRXMessage", [this] { AlarmaMensajeParaMi(); });

    cmdOK = new QPushButton("OK", this);

    fraAlarma->setObjectName("fraAlarma");
    optSpeaker->setObjectName("optSpeaker");
    optArchivoSonido->setObjectName("optArchivoSonido");
    txtArchivoSonido->setObjectName("txtArchivoSonido");
    cmdPathAlarma->setObjectName("cmdPathAlarma");
    lblDeviceOutput->setObjectName("lblDeviceOutput");
    txtDeviceOutput->setObjectName("txtDeviceOutput");
    lblVolumen->setObjectName("lblVolumen");
    sldVolumen->setObjectName("sldVolumen");
    txtMute->setObjectName("txtMute");
    fraSonidos->setObjectName("fraSonidos");
    chkClusterSpot->setObjectName("chkClusterSpot");
    chkCallsign->setObjectName("chkCallsign");
    chkDXCC->setObjectName("chkDXCC");
    chkMensajeParaMi->setObjectName("chkMensajeParaMi");
    cmdOK->setObjectName("cmdOK");

    // Neither option is selected until the load selects the stored one.
    auto* options = new QButtonGroup(this);
    // In one group the two options exclude each other, yet neither is checked until
    // LoadAlarmSettings picks one.
    options->addButton(optSpeaker);
    options->addButton(optArchivoSonido);

    auto* choice = new QHBoxLayout;
    choice->addWidget(optSpeaker);
    choice->addWidget(optArchivoSonido);
    choice->addStretch(1);
    choice->addWidget(imgAltavozAlarma);
    auto* file = new QHBoxLayout;
    file->addWidget(txtArchivoSonido, 1);
    file->addWidget(cmdPathAlarma);
    auto* device = new QHBoxLayout;
    device->addWidget(lblDeviceOutput);
    device->addWidget(txtDeviceOutput, 1);
    auto* volume = new QHBoxLayout;
    volume->addWidget(lblVolumen);
    volume->addWidget(sldVolumen, 1);
    volume->addWidget(txtMute);
    auto* alarm = new QVBoxLayout(fraAlarma);
    alarm->addLayout(choice);
    alarm->addLayout(file);
    alarm->addLayout(device);
    alarm->addLayout(volume);

    auto* sounds = new QGridLayout(fraSonidos);
    int row = 0;
    // One row per sound: its tick box in column 0 and its test speaker in column 1, rows 0 to 3.
    for (auto [box, image] :
         {std::pair{chkClusterSpot, imgAltavozCluster}, std::pair{chkCallsign, imgAltavozCallsign},
          std::pair{chkDXCC, imgAltavozDXCC}, std::pair{chkMensajeParaMi, imgAltavozRXMessage}}) {
        sounds->addWidget(box, row, 0);
        sounds->addWidget(image, row++, 1);
    }

    auto* page = new QVBoxLayout(this);
    page->addWidget(fraAlarma);
    page->addWidget(fraSonidos);
    page->addWidget(cmdOK, 0, Qt::AlignRight);

    WhenChosen(optSpeaker, this, [this] { optSpeaker_Click(); });
    WhenChosen(optArchivoSonido, this, [this] { optArchivoSonido_Click(); });
    // The box holds no longer a path than the system can name, which is what the settings file gives
    // back; a paste that goes beyond is cut, and the operator told so once the paste is in.
    txtArchivoSonido->setMaxLength(static_cast<int>(kPathBuffer) - 1);
    TellWhenCut(txtArchivoSonido, &links_.boxes, "A file path", "File Error");
    connect(cmdPathAlarma, &QPushButton::clicked, this, [this] { cmdPathAlarma_Click(); });
    connect(sldVolumen, &QSlider::valueChanged, this, [this] { sldVolumen_Change(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // Before the window's slot hears of it: the window is still the one it holds.
    connect(this, &QDialog::finished, this, [this] { Form_Unload(); });
}

frmAlarms::~frmAlarms() = default;

// Runs after construction. LoadAlarmSettings comes first, so the chosen option's handler sets
// which widgets show before the slider is set up.
void frmAlarms::Form_Load() {
    LoadAlarmSettings(links_.store, *this);
    PaintOkButton(cmdOK);
    sldVolumen->setRange(0, kVolumeMax);
    sldVolumen->setTickPosition(QSlider::NoTicks);
    sldVolumen->setTickInterval(kVolumeMax / 10);
    sldVolumen->setSingleStep(kVolumeMax / 100);
    sldVolumen->setPageStep(kVolumeMax / 10);
    AlarmPlayer& player = links_.host.Player();
    // The slider shows the level the player keeps, which outlives the window; moving it sets the level.
    sldVolumen->setValue(CLng(player.Level() * static_cast<double>(kVolumeMax) / 65535));
    // The end of the file, heard by the player, ends it here as the stop picture would; a window gone
    // since leaves it to the next one.
    player.FileEnded = [window = QPointer<frmAlarms>(this)] {
        if (window) window->StopAlarmFile();
    };
}

// Connected to finished, so it runs after OK as well as after any other close. It stops the file
// through the host's own stop handler, and only while the stop picture shows.
void frmAlarms::Form_Unload() {
    if (links_.host.StopPictureVisible()) links_.host.pctDetenerAlarma_Click();
}

void frmAlarms::ShowDeviceOutput() {
    const std::optional<std::string> device = links_.host.Player().DeviceName();
    // With no device reported, the box shows kNoDeviceText instead of a name.
    txtDeviceOutput->setText(device ? QString::fromStdString(*device) : QString(kNoDeviceText));
    ShowWhole(txtDeviceOutput);
}

// The file option shows the file box, its open button and the volume slider, and hides the alarm's
// test speaker.
void frmAlarms::optArchivoSonido_Click() {
    ShowDeviceOutput();
    cmdPathAlarma->setVisible(true);
    txtArchivoSonido->setVisible(true);
    lblVolumen->setVisible(true);
    sldVolumen->setVisible(true);
    imgAltavozAlarma->setVisible(false);
}

void frmAlarms::optSpeaker_Click() {
    // There is no PC speaker here: the tune plays where the file would.
    ShowDeviceOutput();
    cmdPathAlarma->setVisible(false);
    txtArchivoSonido->setVisible(false);
    lblVolumen->setVisible(false);
    sldVolumen->setVisible(false);
    txtMute->setVisible(false);
    imgAltavozAlarma->setVisible(true);
}

void frmAlarms::cmdPathAlarma_Click() {
    // Repeats until the operator cancels or picks a file whose type is WAV or MP3; any other pick
    // shows a message and opens the picker again.
    for (;;) {
        // The picker opens where the present file is, else in the home folder.
        const QFileInfo present(txtArchivoSonido->text());
        // A relative path would resolve against the working folder, so it falls back to the home
        // folder like a path whose folder is gone.
        const QString start = present.absoluteDir().exists() && present.isAbsolute() ? present.absolutePath()
                                                                                     : QDir::homePath();
        const std::optional<std::string> chosen = links_.dialogs.ChooseOpenFile(
            links_.host.OpenSoundFileTitle(), FromQString(start), "*.wav, *.mp3 (*.wav *.mp3 *.WAV *.MP3)");
        if (!chosen) return;
        const std::string type = SoundFileType(*chosen);
        if (type == "MP3" || type == "WAV") {
            txtArchivoSonido->setText(ToQString(*chosen));
            return;
        }
        links_.boxes.Show("Only wav or MP3 filesType", "File Error", BoxIcon::Exclamation);
    }
}

void frmAlarms::sldVolumen_Change() {
    // The inverse of the scale in Form_Load: 100 gives 100 * 655.35 = 65535, and 50 gives 32767.5
    // before CLng turns it to a whole level.
    links_.host.Player().SetLevel(CLng(sldVolumen->value() * 655.35));
}

void frmAlarms::txtMute_Click() {
    links_.host.UnmuteWaveOut();
    links_.host.FocusTransmitWindow();
}

void frmAlarms::cmdOK_Click() {
    // The settings are saved before accept, which emits finished and so runs Form_Unload after the
    // save.
    SaveAlarmSettings(links_.store, *this);
    accept();
}

void frmAlarms::SoundAlarm() {
    // A second call while the first is still under way returns at once. The Done guard clears the
    // flag on every return path, including the early return after the tune.
    if (sounding_) return;
    sounding_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{sounding_};
    if (optSpeaker->isChecked()) {
        links_.host.Player().PlayTones(kGeneralAlarmTune);
        return;
    }
    // While the stop picture shows, a file alarm is already sounding, so no second one is started.
    if (!links_.host.StopPictureVisible()) PlayAlarmFile();
}

void frmAlarms::AlarmaClusterSpot() {
    links_.host.Player().PlayTones(kClusterSpotTune);
}

void frmAlarms::AlarmaCallsign() {
    links_.host.Player().PlayTones(kNewCallsignTune);
}

void frmAlarms::AlarmaDXCC() {
    links_.host.Player().PlayTones(kNewDxccTune);
}

void frmAlarms::AlarmaMensajeParaMi() {
    links_.host.Player().PlayTones(kCallingMeTune);
}

// The mixer is prepared before any check, so it is set even when the file is missing. The UTF-8
// name goes into messages and the type check, and the system path goes to the file test and the
// player.
void frmAlarms::PlayAlarmFile() {
    links_.host.PrepareMixerForOutput();
    const std::string f = FromQString(txtArchivoSonido->text());
    const std::string path = SystemPath(txtArchivoSonido->text());
    if (!FileExists(path)) {
        // After the message the window is shown and brought to the front, so the operator can pick
        // another file at once.
        links_.boxes.Show("File '" + f + "' not found", "Alarm File Error", BoxIcon::Exclamation);
        show();
        raise();
        activateWindow();
        return;
    }
    const std::string type = SoundFileType(f);
    // A file of any other type plays nothing and shows no message.
    if (type != "WAV" && type != "MP3") return;
    // The player's playing flag is up before anything else can run; the picture follows at once.
    if (links_.host.Player().PlayFile(path) == AlarmFileResult::Playing)
        links_.host.SetStopPictureVisible(true);
}

// Stops the player only while it reports playing, and lowers the stop picture in every case.
void frmAlarms::StopAlarmFile() {
    AlarmPlayer& player = links_.host.Player();
    // A file that has ended by itself leaves a tune that may still sound alone.
    if (player.Playing()) player.Stop();
    links_.host.SetStopPictureVisible(false);
}

// A missing key gives its default: Cluster Spot ticked, the other three unticked. A stored value
// ticks its box only when Val reads it as exactly 1. The numbers passed to Read are the longest
// values it takes.
void LoadAlarmSettings(ProfileStore& store, frmAlarms& w) {
    const std::string section = store.Section(kSection);
    const auto ticked = [&](const char* key, bool missing) {
        const std::optional<std::string> v = store.Read(section, key, 10);
        return v ? Val(*v) == 1 : missing;
    };
    w.chkClusterSpot->setChecked(ticked("ClusterSpot", true));
    w.chkCallsign->setChecked(ticked("Callsign", false));
    w.chkDXCC->setChecked(ticked("DXCC", false));
    w.chkMensajeParaMi->setChecked(ticked("MensajeParaMi", false));
    // When the key is missing, the box keeps the home folder it was built with.
    if (const std::optional<std::string> file = store.Read(section, "Archivo Audio", kPathBuffer))
        w.txtArchivoSonido->setText(ToQString(*file));
    const std::optional<std::string> option = store.Read(section, "Opcion Alarma", 50);
    // A missing option or a 1 selects the speaker, and any other value the file. Select runs the
    // option's handler even when the option was already checked, so the shown widgets always match
    // the option.
    if (!option || Val(*option) == 1)
        Select(w.optSpeaker, [&w] { w.optSpeaker_Click(); });
    else
        Select(w.optArchivoSonido, [&w] { w.optArchivoSonido_Click(); });
}

// Boxes are stored as "1" or "0" and the option as "1" for the speaker, else "2", which
// LoadAlarmSettings reads back as the file option.
void SaveAlarmSettings(ProfileStore& store, frmAlarms& w) {
    const std::string section = store.Section(kSection);
    const auto flag = [](const QCheckBox* box) { return box->isChecked() ? "1" : "0"; };
    store.Write(section, "ClusterSpot", flag(w.chkClusterSpot));
    store.Write(section, "Callsign", flag(w.chkCallsign));
    store.Write(section, "DXCC", flag(w.chkDXCC));
    store.Write(section, "MensajeParaMi", flag(w.chkMensajeParaMi));
    store.Write(section, "Archivo Audio", FromQString(w.txtArchivoSonido->text()));
    store.Write(section, "Opcion Alarma", w.optSpeaker->isChecked() ? "1" : "2");
}

}  // namespace muv

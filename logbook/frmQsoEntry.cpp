/*
 * The QSO entry dialog: a grid of captions and boxes for one contact, a group showing the last
 * contact with the heard station, an eQSL check box, three lamps and an export button. Clicks and
 * text changes in the boxes run handlers that restart the contact's start time, look up the
 * previous contact, fill name, QTH and locator from received text and work out the distance.
 * links_.host supplies the partner callsign, times and log appending, and links_.store keeps the
 * eQSL tick, name, QTH, locator and window place under the "ADIF" section. Form_Load reads those
 * settings before filling the fields, and done saves them once before the dialog closes. Export
 * builds an ADIF record, has the host append it, and only then uploads to eQSL, remembers the call
 * and frequency for the duplicate check, clears boxes and closes.
 */
#include "logbook/frmQsoEntry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <exception>
#include <optional>

#include "common/cp1252.h"
#include "common/message_box.h"
#include "common/profile_store.h"
#include "common/vb.h"
#include "logbook/adif_bands.h"
#include "logbook/adif_record.h"
#include "logbook/contact_text.h"
#include "logbook/locator.h"
#include "platform/qt/callsign_box.h"
#include "platform/qt/qt_text.h"
#include "settings/settings_window.h"

namespace muv {

namespace {

// The read buffer of the name, QTH and locator that restore the window at its next load. The boxes
// themselves have no limit: what the received text, a word pick or the callsign server puts there is
// logged and sent whole.
constexpr size_t kRestoredBuffer = 50;
// The window's place when the store holds none, or holds one outside ±100000 (PlaceValue).
constexpr int kDefaultX = 90;
constexpr int kDefaultY = 273;

std::string Text(const QLineEdit* box) {
    return FromQString(box->text());
}

void SetText(QLineEdit* box, const std::string& text) {
    box->setText(ToQString(text));
}

// Each part is padded to two digits by the "00" pattern, so 9 h 5 min gives "09:05".
std::string HourMinute(const UtcTime& t) {
    return Format(t.hour, "00") + ":" + Format(t.minute, "00");
}

// Read-only boxes are the ones the program fills: the date, the times and the last contact's date
// and band.
QsoEntryBox* Box(const char* name, QWidget* parent, bool readOnly = false) {
    auto* box = new QsoEntryBox(parent);
    box->setObjectName(name);
    box->setReadOnly(readOnly);
    return box;
}

QLabel* Caption(const char* name, const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A 12×12 label filled with the colour; a radius of 6 px, half its side, rounds it into a circle.
QLabel* Lamp(const char* name, ColorRef colour, QWidget* parent) {
    auto* lamp = new QLabel(parent);
    lamp->setObjectName(name);
    lamp->setFixedSize(12, 12);
    lamp->setStyleSheet(QString("background-color: rgb(%1, %2, %3); border-radius: 6px;")
                            .arg(RedOf(colour))
                            .arg(GreenOf(colour))
                            .arg(BlueOf(colour)));
    return lamp;
}

// A locator of four characters, the square without its sub-square ("JO60"), in capitals; "" for any
// other text. ADIF takes it as a grid square as it takes six characters.
std::string SquareLocator(std::string_view text) {
    // Only the first two characters are raised to capitals and must lie in A–R: "jo60" gives
    // "JO60", while "JS60" (S beyond R) and "JO601" (five characters) give "".
    if (text.size() != 4) return "";
    std::string square(text);
    for (size_t i = 0; i < 2; ++i) {
        if (square[i] >= 'a' && square[i] <= 'r') square[i] = static_cast<char>(square[i] - 'a' + 'A');
        if (square[i] < 'A' || square[i] > 'R') return "";
    }
    for (size_t i = 2; i < 4; ++i)
        if (square[i] < '0' || square[i] > '9') return "";
    return square;
}

// A stored place's edge: a whole number of pixels; the default when missing or beyond any screen.
int PlaceValue(ProfileStore& store, const std::string& section, const char* key, int missing) {
    // The stored text is read as a number and rounded half to even, so "90.5" gives 90 and "91.5"
    // gives 92; the ±100000 bound keeps the cast to int in range.
    const std::optional<std::string> v = store.Read(section, key, 50);
    if (!v) return missing;
    const double n = RoundHalfEven(Val(*v));
    return n >= -100000 && n <= 100000 ? static_cast<int>(n) : missing;
}

}  // namespace

// Click runs first; the base handler still runs afterwards, so the box takes focus and places its
// cursor as usual.
void QsoEntryBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && Click) Click();
    QLineEdit::mousePressEvent(event);
}

frmQsoEntry::frmQsoEntry(QsoEntryLinks links, QWidget* parent) : QDialog(parent), links_(links) {
    setObjectName("frmQsoEntry");
    setWindowTitle("QSO");
    // It stays above the other windows, as the operator works in the main window beside it.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // English captions until the interface language is applied.
    lblCall = Caption("lblCall", "Callsign", this);
    lblNombre = Caption("lblNombre", "Name", this);
    lblQTH = Caption("lblQTH", "QTH", this);
    lblLocator = Caption("lblLocator", "Locator", this);
    lblDistancia = Caption("lblDistancia", "Distance", this);
    lblFrecuencia = Caption("lblFrecuencia", "Frequency", this);
    lblFecha = Caption("lblFecha", "Date", this);
    lblHoraON = Caption("lblHoraON", "Time ON", this);
    lblHoraOFF = Caption("lblHoraOFF", "Time OFF", this);
    lblRST = Caption("lblRST", "RST", this);
    lblNotas = Caption("lblNotas", "Notes", this);

    txtCallsign = Box("txtCallsign", this);
    txtNombre = Box("txtNombre", this);
    txtQTH = Box("txtQTH", this);
    txtLocator = Box("txtLocator", this);
    txtDistancia = Box("txtDistancia", this);
    txtFrecuencia = Box("txtFrecuencia", this);
    txtFrecuencia->setAutoFillBackground(true);
    txtFecha = Box("txtFecha", this, true);
    txtTimeON = Box("txtTimeON", this, true);
    txtTimeOFF = Box("txtTimeOFF", this, true);
    txtRST = Box("txtRST", this);
    // RST starts as "599"; a click on the box clears it (txtRST_Click).
    txtRST->setText("599");
    txtNotas = Box("txtNotas", this);

    fraUltimoContacto = new QGroupBox("Last contact", this);
    fraUltimoContacto->setObjectName("fraUltimoContacto");
    lblFechaHistorial = Caption("lblFechaHistorial", "Date", fraUltimoContacto);
    lblBandaHistorial = Caption("lblBandaHistorial", "Band", fraUltimoContacto);
    txtUltimaFecha = Box("txtUltimaFecha", fraUltimoContacto, true);
    txtUltimaBanda = Box("txtUltimaBanda", fraUltimoContacto, true);
    auto* history = new QHBoxLayout(fraUltimoContacto);
    history->addWidget(lblFechaHistorial);
    history->addWidget(txtUltimaFecha);
    history->addWidget(lblBandaHistorial);
    history->addWidget(txtUltimaBanda);

    chkEQSL = new QCheckBox("eQSL", this);
    chkEQSL->setObjectName("chkEQSL");
    imgLedRojo = Lamp("imgLedRojo", RGB(255, 0, 0), this);
    imgLedAmarillo = Lamp("imgLedAmarillo", RGB(255, 255, 0), this);
    imgLedVerde = Lamp("imgLedVerde", RGB(0, 192, 0), this);
    // Only the red lamp shows at first.
    imgLedAmarillo->setVisible(false);
    imgLedVerde->setVisible(false);
    cmdGenerarADIF = new QPushButton("EXPORT QSO", this);
    cmdGenerarADIF->setObjectName("cmdGenerarADIF");
    // Without auto-default, Enter in a box does not press the export button.
    cmdGenerarADIF->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    const std::pair<QLabel*, QLineEdit*> left[] = {{lblCall, txtCallsign},
                                                   {lblNombre, txtNombre},
                                                   {lblQTH, txtQTH},
                                                   {lblLocator, txtLocator},
                                                   {lblDistancia, txtDistancia}};
    const std::pair<QLabel*, QLineEdit*> right[] = {{lblFrecuencia, txtFrecuencia},
                                                    {lblFecha, txtFecha},
                                                    {lblHoraON, txtTimeON},
                                                    {lblHoraOFF, txtTimeOFF},
                                                    {lblRST, txtRST}};
    // Each row puts a left pair in columns 0–1 and a right pair in 2–3; notes then span three
    // columns in row 5, the history group all four in row 6, and the lamps and button share row 7.
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(left[row].first, row, 0);
        grid->addWidget(left[row].second, row, 1);
        grid->addWidget(right[row].first, row, 2);
        grid->addWidget(right[row].second, row, 3);
    }
    grid->addWidget(lblNotas, 5, 0);
    grid->addWidget(txtNotas, 5, 1, 1, 3);
    grid->addWidget(fraUltimoContacto, 6, 0, 1, 4);
    auto* lamps = new QHBoxLayout;
    lamps->addWidget(chkEQSL);
    lamps->addStretch();
    lamps->addWidget(imgLedRojo);
    lamps->addWidget(imgLedAmarillo);
    lamps->addWidget(imgLedVerde);
    grid->addLayout(lamps, 7, 0, 1, 2);
    grid->addWidget(cmdGenerarADIF, 7, 2, 1, 2);
    adjustSize();

    // A click on the callsign box clears it along with name, QTH and locator and restarts the
    // start time; a click on the other boxes clears only that box.
    txtCallsign->Click = [this] { txtCallsign_Click(); };
    txtNombre->Click = [this] { txtNombre_Click(); };
    txtQTH->Click = [this] { txtQTH_Click(); };
    txtLocator->Click = [this] { txtLocator_Click(); };
    txtRST->Click = [this] { txtRST_Click(); };
    // A change by the program is a change as much as the operator's typing.
    connect(txtCallsign, &QLineEdit::textChanged, this, [this] { txtCallsign_Change(); });
    connect(txtFrecuencia, &QLineEdit::textChanged, this, [this] { txtFrecuencia_Change(); });
    connect(txtLocator, &QLineEdit::textChanged, this, [this] { txtLocator_Change(); });
    connect(chkEQSL, &QCheckBox::toggled, this, [this] { chkEQSL_Click(); });
    connect(cmdGenerarADIF, &QPushButton::clicked, this, [this] { cmdGenerarADIF_Click(); });
}

// --- public procedures ---

void frmQsoEntry::ActualizarCamposADIF() {
    // Compared in capitals, so a box showing "ea4abc" is not overwritten by "EA4ABC": a write
    // would fire txtCallsign_Change, which restarts the contact and clears name, QTH and locator.
    const std::string partner = links_.host.PartnerCallsign();
    if (Utf8ToUpper(partner) != Utf8ToUpper(Text(txtCallsign))) SetText(txtCallsign, partner);
    SetText(txtTimeON, HourMinute(links_.host.QsoStartUtc()));
}

void frmQsoEntry::CargarNombreYQTHAutomaticamente(const std::string& callsign) {
    try {
        // The receive window's text is Windows-1252: the callsign is looked for in it as that set writes
        // it (one the set cannot hold is never received), and what is found comes back as UTF-8.
        if (callsign.empty() || !FitsCp1252(callsign)) return;
        // What is found goes only into empty boxes, so anything the operator typed is kept.
        const ContactDetails found = FindContactDetails(links_.host.RxText(), Utf8ToCp1252(callsign));
        if (!found.name.empty() && txtNombre->text().isEmpty()) SetText(txtNombre, Cp1252ToUtf8(found.name));
        if (!found.qth.empty() && txtQTH->text().isEmpty()) SetText(txtQTH, Cp1252ToUtf8(found.qth));
        if (!found.locator.empty() && txtLocator->text().isEmpty())
            SetText(txtLocator, Cp1252ToUtf8(found.locator));
    } catch (const std::exception&) {
        links_.host.ReportTrappedError(6, callsign);
    }
}

uint8_t frmQsoEntry::ValidarNombre(const std::string& text) const {
    return muv::ValidarNombre(text);
}

// --- window events ---

void frmQsoEntry::Form_Load() {
    try {
        // Settings are read before the fields are brought up to date from the host.
        LoadQsoFormSettings(links_.store, *this);
        PaintOkButton(cmdGenerarADIF);
        ActualizarCamposADIF();
    } catch (const std::exception&) {
        links_.host.ReportTrappedError(16, "");
    }
}

void frmQsoEntry::Form_Unload() {
    SaveQsoFormSettings(links_.store, *this);
}

// unloaded_ makes the settings save run once, even when done is called again.
void frmQsoEntry::done(int result) {
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    QDialog::done(result);
}

// raise and activateWindow bring a dialog that is already shown to the front and give it focus.
void frmQsoEntry::ShowWindow() {
    show();
    raise();
    activateWindow();
}

// --- control events ---

void frmQsoEntry::chkEQSL_Click() {
    // Acts only when the box is ticked while the host has no eQSL password; the untick below fires
    // toggled again, which then returns at once because the box is unticked.
    if (!chkEQSL->isChecked() || !links_.host.EqslPassword().empty()) return;
    links_.boxes.Show("Enter your eQSL Personal Info", "eQSL Error", BoxIcon::Exclamation);
    links_.host.ShowEqslAccount();
    chkEQSL->setChecked(false);
}

void frmQsoEntry::StartContact() {
    // QsoStartUtc gives a reference, so this sets the host's start time, which BuildRecord reads
    // back.
    UtcTime& start = links_.host.QsoStartUtc();
    start = links_.host.UtcNow();
    SetText(txtTimeON, HourMinute(start));
}

void frmQsoEntry::txtCallsign_Click() {
    for (QLineEdit* box : {txtCallsign, txtNombre, txtQTH, txtLocator})
        box->clear();
    StartContact();
}

void frmQsoEntry::txtCallsign_Change() {
    try {
        // When the box had to be given the callsign as it shows, that change has run this handler again,
        // which took the callsign.
        if (KeepCallsignAsShown(txtCallsign)) return;
        const std::string text = Text(txtCallsign);
        // An emptied box starts no contact and leaves the last-contact boxes as they were.
        if (text.empty()) return;
        StartContact();
        const PreviousContact previous = links_.host.PreviousContactWith(text);
        // The date shows only when a previous contact was found; the band shows as given, which is
        // empty when there was none.
        SetText(txtUltimaFecha, previous.Callsign.empty() ? "" : previous.Date);
        SetText(txtUltimaBanda, previous.Band);
        for (QLineEdit* box : {txtNombre, txtQTH, txtLocator})
            box->clear();
        links_.host.RestartCallsignLookup();
    } catch (const std::exception&) {
        links_.host.ReportTrappedError(17, "");
    }
}

void frmQsoEntry::txtFrecuencia_Change() {
    QPalette palette = txtFrecuencia->palette();
    // The colour is taken from the host anew on each change of the text.
    palette.setColor(QPalette::Base, ToQColor(links_.host.FrequencyBoxColour()));
    txtFrecuencia->setPalette(palette);
}

void frmQsoEntry::txtLocator_Change() {
    try {
        const std::string locator = Text(txtLocator);
        const std::string own = links_.host.OperatorLocator();
        // The distance is set only when both locators pass; otherwise the box keeps its old text,
        // which BuildRecord then leaves out.
        if (IsValidLocator(locator) == 1 && IsValidLocator(own) == 1)
            SetText(txtDistancia, LocatorDistanceKm(own, locator));
    } catch (const std::exception&) {
        links_.host.ReportTrappedError(14, "");
    }
}

void frmQsoEntry::txtNombre_Click() {
    txtNombre->clear();
}

void frmQsoEntry::txtQTH_Click() {
    txtQTH->clear();
}

void frmQsoEntry::txtLocator_Click() {
    txtLocator->clear();
}

void frmQsoEntry::txtRST_Click() {
    txtRST->clear();
}

std::string frmQsoEntry::BuildRecord() {
    QsoEntryHost& host = links_.host;
    AdifContact c;
    c.txtCallsign = Text(txtCallsign);
    c.txtNombre = Text(txtNombre);
    c.txtQTH = Text(txtQTH);
    c.txtFrecuencia = Text(txtFrecuencia);
    // The box's number divided by 1000 goes to the band lookup, e.g. "14074" gives 14.074.
    c.Band = AdifBandOfFrequency(Val(c.txtFrecuencia) / 1000);
    c.QsoStartUtc = host.QsoStartUtc();
    c.UtcNow = host.UtcNow();
    c.OperatorCallsign = host.OperatorCallsign();
    c.OperatorLocator = host.OperatorLocator();
    c.txtNotas = Text(txtNotas);
    c.CountryWithContinent = host.CountryOfCallsign(c.txtCallsign, 1);
    c.txtRST = Text(txtRST);
    c.MyCountry = host.CountryOfCallsign(c.OperatorCallsign, 0);
    c.txtLocator = Text(txtLocator);
    // A distance is written only as the six characters of a locator give it: a square's is off by up to
    // a hundred kilometres, and whatever the box still shows belongs to another locator.
    c.txtDistancia = IsValidLocator(c.txtLocator) == 1 ? Text(txtDistancia) : "";
    c.chkEQSL = chkEQSL->isChecked();
    return BuildAdifRecord(c);
}

void frmQsoEntry::cmdGenerarADIF_Click() {
    const std::string callsign = Text(txtCallsign);
    // Closed as unloaded, shown or not.
    if (callsign.empty()) {
        // With no callsign, nothing is logged and the dialog closes as rejected.
        done(QDialog::Rejected);
        return;
    }
    // A square of four characters is a locator too; anything else that is no locator is dropped.
    const std::string locator = Text(txtLocator);
    const std::string square = SquareLocator(locator);
    // The cleaned locator is written back before BuildRecord reads it, so the record and the saved
    // settings both get it: "jo60" becomes "JO60", and other text goes through NormaliseLocator.
    SetText(txtLocator, square.empty() ? NormaliseLocator(locator) : square);
    const std::string frequency = Text(txtFrecuencia);
    LoggedContactMemory& memory = links_.memory;
    // The duplicate check is an exact text comparison with the last logged contact, so case and
    // spacing count; the dialog stays open.
    if (callsign == memory.LastLoggedCall && frequency == memory.LastLoggedFrequency) {
        links_.boxes.Show("This QSO is duplicated", "ADIF Notification", BoxIcon::Exclamation);
        return;
    }
    const std::string record = BuildRecord();
    switch (links_.host.AppendAdifRecord(record)) {
        case QsoEntryHost::LogAppend::Logged:
            break;
        case QsoEntryHost::LogAppend::NoLogFile:
            // The fields stay for another try once a log file is chosen.
            links_.host.ChooseAdifFile();
            return;
        case QsoEntryHost::LogAppend::NotWritten:
            // The host has told why; the fields stay for another try once the log can take it.
            return;
    }
    // The eQSL upload happens only after the log has taken the record.
    if (chkEQSL->isChecked()) links_.host.SendEqslUpload(record, Text(txtNotas));
    memory.LastLoggedCall = callsign;
    memory.LastLoggedFrequency = frequency;
    links_.host.MarkLoggedCall(callsign);
    links_.host.ContactLogged(callsign, Text(txtNombre), Text(txtQTH), Text(txtLocator));
    // Callsign, RST and frequency stay; the rest are cleared before done, so Form_Unload saves an
    // empty name, QTH and locator.
    for (QLineEdit* box : {txtNombre, txtQTH, txtLocator, txtNotas, txtDistancia})
        box->clear();
    done(QDialog::Accepted);
}

// --- the settings group ---

void LoadQsoFormSettings(ProfileStore& store, frmQsoEntry& w) {
    const std::string section = store.Section("ADIF");
    const std::optional<std::string> eqsl = store.Read(section, "EQSL", 10);
    // Ticked only when the stored value is numerically 1. Ticking fires chkEQSL_Click, which
    // unticks again when the host has no eQSL password.
    w.chkEQSL->setChecked(eqsl && Val(*eqsl) == 1);
    // A missing key restores an empty box; the stored text is read with a buffer of
    // kRestoredBuffer.
    SetText(w.txtNombre, store.Read(section, "Nombre", kRestoredBuffer).value_or(""));
    SetText(w.txtQTH, store.Read(section, "QTH", kRestoredBuffer).value_or(""));
    SetText(w.txtLocator, store.Read(section, "Locator", kRestoredBuffer).value_or(""));
    const int x = PlaceValue(store, section, "PosicionVentanaX", kDefaultX);
    const int y = PlaceValue(store, section, "PosicionVentanaY", kDefaultY);
    // PlaceOnScreen gets the frame's size along with the stored corner.
    w.move(PlaceOnScreen(x, y, w.frameGeometry().size()));
}

void SaveQsoFormSettings(ProfileStore& store, frmQsoEntry& w) {
    const std::string section = store.Section("ADIF");
    // The same keys that LoadQsoFormSettings reads; the tick is stored as "1" or "0".
    store.Write(section, "EQSL", w.chkEQSL->isChecked() ? "1" : "0");
    store.Write(section, "Nombre", Text(w.txtNombre));
    store.Write(section, "QTH", Text(w.txtQTH));
    store.Write(section, "Locator", Text(w.txtLocator));
    store.Write(section, "PosicionVentanaX", std::to_string(w.x()));
    store.Write(section, "PosicionVentanaY", std::to_string(w.y()));
}

}  // namespace muv

/*
 * Adapters through which the receiver, the transmitter, the keying and rig window, the sound-card
 * window, the error traps, the closing of a received message, the beacon window and the
 * contact-entry window reach the rest of the program. Every method works through the Station
 * reference station_ and hands the call to the member that does the work: the main window, the
 * receiver, the settings, the logbook, the on-line services or a lazily loaded window. Some calls
 * load a window on their first use, since SoundCard(), Statistics() and QsoEntry() create theirs
 * when first asked. Text crossing to the beacon window is turned between the modem's CP1252 and
 * UTF-8 here, while the contact-entry window gets the modem's text unchanged.
 */
#include "session/station_hosts.h"

#include <QPushButton>
#include <QSlider>

#include <QPointer>
#include <QTextBrowser>
#include <filesystem>
#include "common/cp1252.h"
#include "common/message_box.h"
#include "online/web_answer.h"
#include "online/web_requests.h"
#include "platform/qt/qt_text.h"
#include "session/frmMain.h"
#include "session/macro_text.h"
#include "session/station.h"
#include "settings/frmEqslAccount.h"
#include "settings/frmLogDirectories.h"

namespace muv {

// --- the receiver's host ---

int StationReceiverHost::InputDeviceIndex() const {
    // SoundCard() loads the sound-card window on its first call (the chosen language first, then
    // its Form_Load), so asking for the device index can bring the window into being; the index is
    // the position in that window's input list.
    return station_.SoundCard().InputListIndex();
}
void StationReceiverHost::SoundCardFailure(const std::string& message) {
    // The direction tag lets the main window say which side of the card failed; the output's
    // failures come through the transmitter's host with SoundDirection::Output.
    station_.form.SoundCardFailure(frmMain::SoundDirection::Input, message);
}
int32_t StationReceiverHost::CatFrequencyHz() const {
    return station_.rig.CatFrequencyHz();
}
bool StationReceiverHost::CpuCounterAvailable() const {
    return station_.form.CpuCounterAvailable();
}
float StationReceiverHost::ReadCpuLoad() {
    return station_.processorLoad.Read();
}
void StationReceiverHost::SetBeaconReportArmed(bool armed) {
    station_.settings.beacon.ReportArmed = armed;
}
void StationReceiverHost::SetBeaconModesAvailable(bool available) {
    station_.settings.SetBeaconModesAvailable(available);
}
void StationReceiverHost::LookupHeardCallLocator() {
    station_.online.LookupHeardCallLocator();
}
int StationReceiverHost::VolumeSliderValue() const {
    // Reads the main window's slider widget itself, the same widget that the station's
    // volumeSlider adapter wraps.
    return station_.form.sldVolumen->value();
}
bool StationReceiverHost::WaveOutMuted() const {
    // Asks about device 0; a mute state that cannot be read (an empty optional) counts as 0, not
    // muted, and any nonzero value counts as muted.
    return station_.soundMixer.GetWaveOutMute(0).value_or(0) != 0;
}

// --- the transmitter's host ---

void StationTransmitterHost::ResetRxDisplay() {
    station_.receiver.ResetRxDisplay();
}
void StationTransmitterHost::CloseSoundInput() {
    station_.receiver.CloseSoundInput();
}
void StationTransmitterHost::EndTransmission() {
    station_.form.EndTransmission();
}
void StationTransmitterHost::TestToneStopping() {
    station_.form.TestToneStopping();
}
void StationTransmitterHost::ReleasePtt() {
    station_.form.ReleasePtt();
}
void StationTransmitterHost::TestToneStopped() {
    station_.form.TestToneStopped();
}
int StationTransmitterHost::OutputDeviceIndex() const {
    // Like the input index, this can load the sound-card window on its first use; the index is the
    // position in the window's output list.
    return station_.SoundCard().OutputListIndex();
}
void StationTransmitterHost::PrepareMixerForOutput(int flag) {
    // The flag is narrowed to uint8_t, so only its low 8 bits reach the mixer.
    station_.soundMixer.PrepareMixerForOutput(static_cast<uint8_t>(flag));
}
void StationTransmitterHost::SoundCardFailure(const std::string& message) {
    station_.form.SoundCardFailure(frmMain::SoundDirection::Output, message);
}

// --- keying's and the rig window's requests of the main window ---

void StationWindowRequests::FocusTransmitWindow() {
    station_.form.FocusTransmitWindow();
}
void StationWindowRequests::imgONBeacon_Click() {
    station_.form.imgONBeacon_Click();
}
void StationWindowRequests::ShowTuneIdle() {
    station_.form.ShowTuneIdle();
}
void StationWindowRequests::imgScanON_Click() {
    station_.form.imgScanON_Click();
}
void StationWindowRequests::SetFrequencyBoxLocked(bool locked) {
    station_.form.SetFrequencyBoxLocked(locked);
}
void StationWindowRequests::SetScanMenuEnabled(bool enabled) {
    station_.form.SetScanMenuEnabled(enabled);
}
void StationWindowRequests::KeyingFailureTail() {
    // The three requests run in this order through this adapter's own forwarding methods: focus to
    // the transmit window, the beacon button's click handler, then the tune display set to idle.
    FocusTransmitWindow();
    imgONBeacon_Click();
    ShowTuneIdle();
}
void StationWindowRequests::RigFrequencyRead() {
    station_.form.RigFrequencyRead();
}
void StationWindowRequests::StopUnkeyedTransmission() {
    station_.form.StopUnkeyedTransmission();
}
void StationWindowRequests::StopKeyLostTransmission() {
    station_.form.StopKeyLostTransmission();
}
void StationWindowRequests::ShowPttKeyed(bool keyed) {
    station_.form.ShowPttKeyed(keyed);
}

// --- the sound-card window's host ---

void StationSoundCardHost::CancelFrame() {
    station_.receiver.CancelFrame();
}
Timer& StationSoundCardHost::ReceivePumpTimer() {
    return station_.form.tmrRX;
}
bool StationSoundCardHost::SoundInputOpen() const {
    // Only the value 1 counts as open; the start sets SoundInputOpen to 0 before the input is
    // opened.
    return station_.receiver.Input().SoundInputOpen == 1;
}
void StationSoundCardHost::CloseSoundInput() {
    station_.receiver.CloseSoundInput();
}
void StationSoundCardHost::OpenSoundInput() {
    station_.receiver.OpenSoundInput();
}
void StationSoundCardHost::TellNotThere(const std::string& message) {
    station_.form.ShowSoundCardBox(message);
}
std::string StationSoundCardHost::NotThereMark() const {
    // Before any language has filled the texts, the English words.
    const std::string& mark = station_.texts.TxtDeviceNotThere;
    // The texts are empty until a language is applied (the station starts with
    // InterfaceTexts::None()), so an empty mark falls back to a default-built InterfaceTexts,
    // which holds the English words.
    return mark.empty() ? InterfaceTexts().TxtDeviceNotThere : mark;
}

// --- error traps ---

void StationErrorTraps::ReportTrappedError(int number, const std::string& context) {
    // The box names the address that the error report is sent to.
    station_.form.Boxes().Show("Error " + std::to_string(number) + ". Please, notify this error to " +
                                   station_.onlineHost.Servers().bugReportAddress,
                               "Bug detected", BoxIcon::Critical);
    // The code sent with the report is "E", the number, a space and the context: error 13 with
    // context "OpenLog" gives "E13 OpenLog". It is set before SendBugReport so the report carries
    // it.
    station_.online.BugReportCode = "E" + std::to_string(number) + " " + context;
    station_.online.SendBugReport();
}

// --- closing a received message ---

std::string StationMessageServices::ServerLocator() {
    return station_.online.ServerLocator();
}
void StationMessageServices::ClearServerLocator() {
    station_.online.ClearServerLocator();
}
std::string StationMessageServices::OperatorLocator() {
    return station_.settings.OperatorLocator();
}
ColorRef StationMessageServices::MacrosSnLabelColor() {
    return station_.settings.MacrosSnLabelColor();
}
void StationMessageServices::ComprobarRecord(const std::string& distance, double bearing) {
    // Statistics() loads the statistics window on its first use, so closing a received message can
    // create it; the same holds for the shift below.
    station_.Statistics().ComprobarRecord(distance, bearing);
}
void StationMessageServices::ComputarShift(float frequencyShiftHz) {
    station_.Statistics().ComputarShift(frequencyShiftHz);
}
void StationMessageServices::ReportDecodedCallsign(const std::string& locator, const std::string& distance,
                                                   float meanViterbiErrors) {
    station_.online.ReportDecodedCallsign(locator, distance, meanViterbiErrors);
}
uint8_t StationMessageServices::TextMentionsMyCall(const std::string& text) {
    return station_.logbook.TextMentionsMyCall(text, station_.settings.OperatorCallsign());
}
uint8_t StationMessageServices::HighlightNewCountry(const std::string& text) {
    return station_.logbook.HighlightNewCountry(text);
}
PreviousContact StationMessageServices::ShowPreviousContacts(const std::string& text, uint8_t mark) {
    return station_.logbook.ShowPreviousContacts(text, mark);
}
std::string StationMessageServices::CallsignAfterDe(const std::string& text) {
    return station_.logbook.CallsignAfterDe(text);
}
bool StationMessageServices::MensajeParaMiChecked() {
    return station_.settings.MensajeParaMiChecked();
}
bool StationMessageServices::DXCCChecked() {
    return station_.settings.DXCCChecked();
}
bool StationMessageServices::CallsignChecked() {
    return station_.settings.CallsignChecked();
}
void StationMessageServices::AlarmaMensajeParaMi() {
    station_.settings.AlarmaMensajeParaMi();
}
void StationMessageServices::AlarmaDXCC() {
    station_.settings.AlarmaDXCC();
}
void StationMessageServices::AlarmaCallsign() {
    station_.settings.AlarmaCallsign();
}
bool StationMessageServices::NoInternetSelected() {
    return station_.settings.NoInternetSelected();
}
void StationMessageServices::BuildEmailReport(const EmailReportData& report) {
    station_.online.BuildEmailReport(report);
}
void StationMessageServices::CargarNombreYQTHAutomaticamente(const std::string& callsign) {
    // QsoEntry() loads the contact-entry window on its first use, so this lookup can create the
    // window.
    station_.QsoEntry().CargarNombreYQTHAutomaticamente(callsign);
}
void StationMessageServices::BeaconReport() {
    station_.settings.BeaconReport();
}
void StationMessageServices::SetPendingFrequencyChange(uint8_t pending) {
    station_.form.PendingFrequencyChange = pending;
}

// --- the beacon window's host ---

void StationBeaconHost::ReportTrappedError(int number, const std::string& context) {
    // Goes through the station's own error traps, so a beacon error gets the same box and bug
    // report as any other trapped error.
    station_.errorTraps.ReportTrappedError(number, context);
}
void StationBeaconHost::imgONBeacon_Click() {
    station_.form.imgONBeacon_Click();
}
bool StationBeaconHost::BeaconOn() const {
    // The beacon counts as on exactly while the main window's ON image is visible: the display is
    // the state.
    return station_.form.Visible(Control::imgONBeacon);
}
void StationBeaconHost::HoldBeacon() {
    frmMain& f = station_.form;
    f.SetBackColor(Control::txtTemporizadorBeacon, kStatusYellow);
    // Holding sets the countdown to 180 and enables tmrBeacon, and the yellow timer box shows that
    // the beacon waits.
    f.BeaconCountdown = 180;
    f.tmrBeacon.SetEnabled(true);
}
std::string StationBeaconHost::AplicarMacros(const std::string& text) {
    return station_.form.AplicarMacros(text);
}
// The beacon window handles the program's text (UTF-8); the transmit and receive windows hold the
// modem's.
std::string StationBeaconHost::TxText() {
    // The transmit window holds CP1252 text, turned into UTF-8 for the beacon window; SetTxText
    // turns it back with ModemText.
    return Cp1252ToUtf8(station_.form.TxWindow().Text());
}
void StationBeaconHost::SetTxText(const std::string& text) {
    station_.form.TxWindow().SetText(ModemText(text));
}
void StationBeaconHost::cmdTX_RX_Click() {
    station_.form.cmdTX_RX_Click();
}
uint8_t StationBeaconHost::TxRxState() const {
    return station_.shared.TxRxState;
}
std::string StationBeaconHost::RxText() {
    return Cp1252ToUtf8(station_.receiver.RxText());
}
std::string StationBeaconHost::CallsignAfterDe(const std::string& text) {
    return station_.logbook.CallsignAfterDe(text);
}

// --- the contact-entry window's host ---

std::string StationQsoEntryHost::PartnerCallsign() {
    // The box's hint is no callsign.
    const std::string text = FromQString(station_.form.txtDestination->text());
    // The comparison runs on the upper-cased text, so "destination" or "Destination" in the box
    // also gives an empty callsign.
    return Utf8ToUpper(text) == "DESTINATION" ? "" : text;
}
ColorRef StationQsoEntryHost::FrequencyBoxColour() {
    return station_.form.txtFrecuencia->BackColor();
}
UtcTime StationQsoEntryHost::UtcNow() {
    return station_.shared.UtcNow;
}
UtcTime& StationQsoEntryHost::QsoStartUtc() {
    return station_.shared.QsoStartUtc;
}
std::string StationQsoEntryHost::RxText() {
    // Unlike the beacon host's RxText, no conversion to UTF-8 is done here.
    return station_.form.RxWindow().Text();  // the modem's text: the window reads it as such
}
void StationQsoEntryHost::RestartCallsignLookup() {
    Timer& lookup = station_.form.tmrADIFCallsignChange;
    // Disabling before setting the interval and enabling again starts the 250 ms wait anew on each
    // call.
    lookup.SetEnabled(false);
    lookup.SetInterval(250);
    lookup.SetEnabled(true);
}
void StationQsoEntryHost::MarkLoggedCall(const std::string& callsign) {
    station_.logbook.MarkLoggedCall(callsign);
}
std::string StationQsoEntryHost::OperatorCallsign() {
    return station_.settings.OperatorCallsign();
}
std::string StationQsoEntryHost::OperatorLocator() {
    return station_.settings.OperatorLocator();
}
std::string StationQsoEntryHost::EqslPassword() {
    return station_.settings.EqslAccount().Password();
}
void StationQsoEntryHost::ShowEqslAccount() {
    station_.settings.ShowEqslAccount();
}
std::string StationQsoEntryHost::CountryOfCallsign(const std::string& callsign, uint8_t withContinent) {
    return station_.logbook.Countries().CountryOfCallsign(callsign, withContinent);
}
PreviousContact StationQsoEntryHost::PreviousContactWith(const std::string& callsign) {
    // Mark 0 is passed, where the message-closing path passes the mark it got from the text.
    return station_.logbook.ShowPreviousContacts(callsign, 0);
}
QsoEntryHost::LogAppend StationQsoEntryHost::AppendAdifRecord(const std::string& record) {
    const std::string path = station_.settings.AdifPath();
    // The profile's default log is made, with its header, by the first contact logged in it.
    if (station_.settings.AdifPathIsDefault() && !std::filesystem::exists(path)) station_.OpenAdifLog(true);
    const AdifAppendResult appended = station_.logbook.AppendAdifRecord(path, record);
    if (!appended.message.empty())
        station_.form.Boxes().Show(appended.message, appended.title, appended.icon);
    // Only a result of 1 counts as logged; any other result is NoLogFile when the append found no
    // log file and NotWritten otherwise.
    if (appended.result == 1) return LogAppend::Logged;
    return appended.noLogFile ? LogAppend::NoLogFile : LogAppend::NotWritten;
}
void StationQsoEntryHost::ChooseAdifFile() {
    station_.settings.ShowLogDirectories();
    // Shows the log-locations window and then runs its ADIF path button's click handler, as if the
    // operator had pressed it.
    station_.settings.LogDirectories().cmdPathADIF_Click();
}
void StationQsoEntryHost::SendEqslUpload(const std::string& record, const std::string& notes) {
    // The record goes to eQSL's import page; the panel shows the answer for 5 s, as plain text and no
    // more of it than a few kB. The record is already in the log whatever becomes of the upload: a
    // failed upload is told with the contact's callsign and the cause, so that the operator can upload
    // it again.
    frmEqslAccount& account = station_.settings.EqslAccount();
    const std::string url = BuildEqslUploadUrl(station_.onlineHost.Servers().eqsl, record, account.User(),
                                               account.Password(), notes);
    // The callsign is read now and captured by value, so the failure message names this contact
    // even if the entry box changes before the answer comes.
    const std::string callsign = FromQString(station_.QsoEntry().txtCallsign->text());
    frmMain& f = station_.form;
    // The panel is emptied and shown before the request, so an answer from an earlier upload is
    // not left in it.
    f.WebBrowserEQSL->setPlainText(QString());
    f.WebBrowserEQSL->setVisible(true);
    // The QPointer becomes null if the panel widget is destroyed before the answer arrives; the
    // callback then skips writing to it but still shows the failure box.
    QPointer<QTextBrowser> browser(f.WebBrowserEQSL);
    station_.transfers.Get(
        url, [this, browser, callsign](bool ok, int, const std::string& body, const std::string& failure) {
            const std::string shown = ok ? WebAnswerText(body)
                                         : "The contact with " + callsign +
                                               " is in the log, but its upload to eQSL failed: " + failure +
                                               ". Upload it to eQSL again.";
            if (browser) browser->setPlainText(ToQString(shown));
            if (!ok) station_.form.Boxes().Show(shown, "eQSL Error", BoxIcon::Exclamation);
        });
    f.tmrEQSL.SetInterval(5000);
    f.tmrEQSL.SetEnabled(true);
}
void StationQsoEntryHost::ContactLogged(const std::string& callsign, const std::string& name,
                                        const std::string& qth, const std::string& locator) {
    // The callsign server is told of the logged contact with its name, QTH and locator.
    station_.online.CallsignServerRequest(CallsignServerCode::ContactLogged, callsign, name, qth, locator);
}
void StationQsoEntryHost::ReportTrappedError(int number, const std::string& context) {
    // Goes through the station's error traps, which show the box and send the bug report with this
    // number and context.
    station_.errorTraps.ReportTrappedError(number, context);
}

}  // namespace muv

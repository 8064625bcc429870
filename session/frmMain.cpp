// The main window as the rest of the program sees it: its controls by name and id with their text, colour,
// visibility and state, the meters' needles and the timers (WindowControls), the geometry that the screen
// layouts set (ControlGeometry), the waterfall picture, the clock digits and the cursor read-out.
#include <QCloseEvent>
#include <QMenuBar>
#include <QSlider>
#include <QTextBrowser>
#include <stdexcept>

#include "common/vb.h"
#include "receiver/waterfall.h"
#include "session/cursor_readout.h"
#include "session/frmMain.h"
#include "session/meter_needle.h"
#include "session/station.h"

namespace muv {

namespace {

// Each control id paired with its name as text, built from the same macro list as the Control ids
// and in the same order, so an id's value is its index here; ControlName depends on that order.
const std::pair<Control, std::string_view> kControlNames[] = {
#define MUV_CONTROL_NAME(Kind, name) {Control::name, #name},
    MUV_MAIN_WINDOW_CONTROLS(MUV_CONTROL_NAME)
#undef MUV_CONTROL_NAME
};

// Each timer id paired with a pointer to the frmMain member of the same name; GetTimer searches
// this table from the start for a matching id.
const std::pair<TimerId, QtTimer frmMain::*> kTimers[] = {
#define MUV_TIMER_MEMBER(name) {TimerId::name, &frmMain::name},
    MUV_MAIN_WINDOW_TIMERS(MUV_TIMER_MEMBER)
#undef MUV_TIMER_MEMBER
};

// The control's own Visible setting, whatever its container shows.
bool OwnVisible(const QWidget& w) {
    // Reads as hidden only when the widget is hidden and its show or hide was explicit, so a
    // control left visible inside a hidden container still reads as visible.
    return !(w.testAttribute(Qt::WA_WState_Hidden) && w.testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Rounds a value already in pixels before the cast, since the cast alone would drop the fraction
// and turn 12.9 into 12.
int ToPixels(float value) {
    return static_cast<int>(RoundHalfEven(value));
}

}  // namespace

// --- names ---
std::string_view frmMain::ControlName(Control c) {
    // The table is made from the same list as the ids, in their order.
    const auto index = static_cast<size_t>(c);
    // An id past the table's end, such as a value cast from an out-of-range integer, throws
    // instead of reading beyond the table.
    if (index >= std::size(kControlNames)) throw std::invalid_argument("control without a name");
    return kControlNames[index].second;
}

// A name that is not in controls_ gives nullptr; the Require overloads turn that into an
// exception.
QWidget* frmMain::FindControl(std::string_view name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget& frmMain::Require(std::string_view name) const {
    QWidget* w = FindControl(name);
    if (!w) throw std::invalid_argument("no control named " + std::string(name));
    return *w;
}

QWidget& frmMain::Require(Control c) const {
    // The modem sets its boxes and meters many times a second: each id is its member, with no look-up.
    QWidget* w = nullptr;
    // Each case takes the member of the same name; a member still null leads to the exception
    // below.
    switch (c) {
#define MUV_CONTROL_MEMBER(Kind, name) \
    case Control::name:                \
        w = name;                      \
        break;
        MUV_MAIN_WINDOW_CONTROLS(MUV_CONTROL_MEMBER)
#undef MUV_CONTROL_MEMBER
    }
    if (!w) throw std::invalid_argument("no control named " + std::string(ControlName(c)));
    return *w;
}

VbControl& frmMain::RequireControl(Control c) const {
    // A widget that does not derive from VbControl yields null here and throws, rather than being
    // used as a control with caption and colour.
    auto* control = dynamic_cast<VbControl*>(&Require(c));
    if (!control) throw std::invalid_argument("not a window control: " + std::string(ControlName(c)));
    return *control;
}

MeterBox* frmMain::Meter(MeterId meter) const {
    // Ids 1, 2 and 4 to 9 name a meter picture; 3 and any other number give nullptr, which
    // DrawMeterNeedle treats as nothing to draw.
    switch (meter) {
        case 1:
            return pctOffsetFrecuencia;
        case 2:
            return pctJitter;
        case 4:
            return pctErrores;
        case 5:
            return pctSimbolosCoincidentes;
        case 6:
            return pctCPU;
        case 7:
            return pctTramaFinal;
        case 8:
            return pctVumetro;
        case 9:
            return pctRelacionSN;
        default:
            return nullptr;
    }
}

// --- WindowControls ---
std::string frmMain::Text(Control c) const {
    const VbControl& control = RequireControl(c);
    // A control without a caption, such as a picture, reads as an empty string.
    return control.HasCaption() ? FromQString(control.Caption()) : std::string();
}

void frmMain::SetText(Control c, const std::string& text) {
    VbControl& control = RequireControl(c);
    // Setting text on a control without a caption does nothing and raises no error.
    if (control.HasCaption()) control.SetCaption(ToQString(text));
}

ColorRef frmMain::BackColor(Control c) const {
    return RequireControl(c).BackColor();
}

void frmMain::SetBackColor(Control c, ColorRef colour) {
    RequireControl(c).SetBackColor(colour);
}

bool frmMain::Visible(Control c) const {
    return OwnVisible(Require(c));
}

void frmMain::SetVisible(Control c, bool visible) {
    Require(c).setVisible(visible);
    // After any visibility change the switch pictures are read again into the station's shared
    // state, so that state follows what is shown.
    SyncSwitches();
}

void frmMain::SyncSwitches() {
    // Until station_ is set there is nothing to sync, and the call does nothing.
    if (station_) station_->shared.switches = ReadSwitchPictures(*this);
}

bool frmMain::Enabled(Control c) const {
    // Only an explicit setEnabled(false) sets this flag, so a control inside a disabled container
    // still reads as enabled, the same way Visible ignores containers.
    return !Require(c).testAttribute(Qt::WA_ForceDisabled);
}

void frmMain::SetEnabled(Control c, bool enabled) {
    Require(c).setEnabled(enabled);
}

void frmMain::DrawMeterNeedle(MeterId meter, float value) {
    MeterBox* box = Meter(meter);
    if (!box) return;
    // The needle's pivot and end come from the box's current size and the value; the line is drawn
    // 2 pixels wide in black.
    const NeedleLine line = MeterNeedle(box->width(), box->height(), value);
    box->SetNeedle({line.pivotX, line.pivotY}, {line.endX, line.endY}, 2, kBlack);
}

Timer& frmMain::GetTimer(TimerId id) {
    for (const auto& [timerId, member] : kTimers)
        if (timerId == id) return this->*member;
    // Reached only when no entry in kTimers matches the id.
    throw std::invalid_argument("unknown timer");
}

// --- ControlGeometry ---
bool frmMain::InContainer(const QWidget& w) const {
    // A control whose parent is not the client area sits inside a container; its geometry is read
    // and set in twips, while controls directly on the client area use pixels.
    return w.parentWidget() != client_;
}

float frmMain::Left(std::string_view control) const {
    const QWidget& w = Require(control);
    return static_cast<float>(InContainer(w) ? w.x() * kTwipsPerPixel : w.x());
}

float frmMain::Top(std::string_view control) const {
    const QWidget& w = Require(control);
    return static_cast<float>(InContainer(w) ? w.y() * kTwipsPerPixel : w.y());
}

float frmMain::Width(std::string_view control) const {
    const QWidget& w = Require(control);
    return static_cast<float>(InContainer(w) ? w.width() * kTwipsPerPixel : w.width());
}

float frmMain::Height(std::string_view control) const {
    const QWidget& w = Require(control);
    return static_cast<float>(InContainer(w) ? w.height() * kTwipsPerPixel : w.height());
}

void frmMain::SetLeft(std::string_view control, float value) {
    QWidget& w = Require(control);
    // Twips are divided back to pixels and rounded; only the coordinate being set changes, the
    // other keeps its current value.
    w.move(ToPixels(InContainer(w) ? value / kTwipsPerPixel : value), w.y());
}

void frmMain::SetTop(std::string_view control, float value) {
    QWidget& w = Require(control);
    w.move(w.x(), ToPixels(InContainer(w) ? value / kTwipsPerPixel : value));
}

void frmMain::SetWidth(std::string_view control, float value) {
    QWidget& w = Require(control);
    w.resize(ToPixels(InContainer(w) ? value / kTwipsPerPixel : value), w.height());
}

void frmMain::SetHeight(std::string_view control, float value) {
    QWidget& w = Require(control);
    w.resize(w.width(), ToPixels(InContainer(w) ? value / kTwipsPerPixel : value));
}

void frmMain::SetWindowState(int state) {
    // kWindowStateMaximised maximises, 1 minimises, and any other value restores the normal state.
    switch (state) {
        case kWindowStateMaximised:
            setWindowState(Qt::WindowMaximized);
            break;
        case 1:
            setWindowState(Qt::WindowMinimized);
            break;
        default:
            setWindowState(Qt::WindowNoState);
            break;
    }
}

void frmMain::SetClientSize(float width, float height) {
    // The given size excludes the menu bar, so the bar's preferred height is added to the height;
    // the width is used unchanged.
    resize(ToPixels(width), ToPixels(height) + MenuBar->sizeHint().height());
}

// --- helpers ---
void frmMain::AttachWaterfall(const WaterfallImage* image) {
    pctWaterfall->Attach(image);
}

void frmMain::RefreshWaterfall() {
    pctWaterfall->Refresh();
}

void frmMain::FitWaterfallImage() {
    // Needs station_ to be set, since it is dereferenced here without a check.
    WaterfallImage& image = station_->receiver.GetWaterfall().Image;
    // The image is resized to the picture's height, giving one image row per pixel row, then
    // attached again so the picture converts it whole.
    image.Resize(pctWaterfall->height());
    AttachWaterfall(&image);
}

void frmMain::ShowClockDigits(int hour, int minute) {
    // Hour digits in elements 0 and 1, minute digits in 2 and 3.
    const std::string h = Format(hour, "00"), m = Format(minute, "00");
    // Format pads to two digits, so 7:05 gives the digits 0, 7, 0, 5; a character outside 0 to 9
    // leaves that element's picture as it was.
    const char digits[4] = {h[0], h[1], m[0], m[1]};
    for (size_t i = 0; i < 4; ++i)
        if (digits[i] >= '0' && digits[i] <= '9')
            imgFondo[i]->SetPicture(imgNumeros[static_cast<size_t>(digits[i] - '0')]);
}

void frmMain::tmrPosicionCursor_Timer() {
    // The cursor in the picture's own pixels, as the picture's mouse events left it (a pointer elsewhere
    // is outside); the read-out covers only the part inside the window.
    const QPoint cursor = pctWaterfall->Pointer().value_or(QPoint(-1, -1));
    // Without a receiveMode_ callback, entry 1 of the standard mode tables is used.
    const ModeRecord& mode = receiveMode_ ? receiveMode_() : StandardModeTables()[1];
    // Passes the picture's last pixel column and row, and the room from the picture's corner to
    // the client area's edges.
    const std::string readout =
        CursorReadout(cursor.x(), cursor.y(), pctWaterfall->width() - 1, pctWaterfall->height() - 1,
                      client_->width() - pctWaterfall->x(), client_->height() - pctWaterfall->y(),
                      mode.SamplesPerBuffer, mode.CentreHz);
    txtPosicionCursor->setText(ToQString(readout));
}

// --- window events ---
void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base handler runs first; the menu bar then takes its preferred height at the top and the
    // client area fills the rest below it.
    const int menu = MenuBar->sizeHint().height();
    MenuBar->setGeometry(0, 0, width(), menu);
    client_->setGeometry(0, menu, width(), height() - menu);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Form_Unload finishes before the close is accepted.
    Form_Unload();
    event->accept();
}

}  // namespace muv

/*
 * Applies one of the built-in languages to the program's windows. Each row key is split into a
 * window and a control, or into a message kept in InterfaceTexts, and the row's text becomes that
 * control's caption or that message. CaptionOf and SetCaption reach the different caption kinds
 * through one ordered chain of type checks. A full Apply copies the messages before the rows
 * overwrite them, so RewordStatusTexts can swap old message text for new inside captions the
 * program had already written; copied captions come last. ApplyTo does the same for one window and
 * leaves the messages untouched.
 */
#include "session/interface_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "session/controls.h"
#include "texts/text_table.h"

namespace muv {

namespace {

// The view's size is passed along, because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Depth first through the children, not into another window (a dialog that belongs to this one), but
// into menus, which are windows of their own.
QObject* FindNamed(const QObject* parent, const QString& name) {
    for (QObject* child : parent->children()) {
        if (child->objectName() == name) return child;
        auto* widget = qobject_cast<QWidget*>(child);
        // A child's own name is tested before this skip, so a dialog with the searched name is
        // still returned; only its children are passed over.
        if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget)) continue;
        if (QObject* found = FindNamed(child, name)) return found;
    }
    return nullptr;
}

// Widens a shown window to show its whole title, when it shows and whenever the title changes. The
// layout keeps its own say on the smallest size; the operator may still narrow the window.
class TitleFit : public QObject {
public:
    // The property marks a window that already has a filter, so setting its caption again never
    // adds a second one; the filter is parented to the window and is deleted with it.
    static void Keep(QWidget* window) {
        static const char* const kKept = "muvTitleFit";
        if (!window->property(kKept).toBool()) {
            window->setProperty(kKept, true);
            window->installEventFilter(new TitleFit(window));
        }
        Fit(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the show has placed the window, which sets its size last.
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange)
            QMetaObject::invokeMethod(
                this, [window] { Fit(window); }, Qt::QueuedConnection);
        // Returning false lets the window handle every event as usual: the filter only watches.
        return false;
    }

private:
    explicit TitleFit(QObject* parent) : QObject(parent) {}
    static void Fit(QWidget* window) {
        // A window never shown takes its size from its layout when it first shows.
        if (!window->isVisible()) return;
        // Only widens, and never past maximumWidth: a title needing 420 px on a 300 px window with
        // a maximum of 400 gives 400, and a window already 500 px wide is left alone.
        const int needed = std::min(TitleBarWidth(window->windowTitle()), window->maximumWidth());
        if (window->width() < needed) window->resize(needed, window->height());
    }
};

}  // namespace

// "frmMain.cmdTX_RX" gives window frmMain and control cmdTX_RX; "frmRig" gives the window with an
// empty control, meaning its own title; any other key without a dot, such as "TxtVolume", is a
// message.
TextKey SplitTextKey(std::string_view key) {
    const size_t dot = key.find('.');
    if (dot != std::string_view::npos) return {false, key.substr(0, dot), key.substr(dot + 1)};
    if (key.starts_with("frm")) return {false, key, {}};
    return {true, {}, key};
}

// A name that is not listed gives null, and each caller then skips that row.
std::string* MessageOf(InterfaceTexts& texts, std::string_view name) {
    std::pair<std::string_view, std::string*> const messages[] = {
        {"TxtOpenSoundFile", &texts.TxtOpenSoundFile},
        {"TxtFrameAcquisition", &texts.TxtFrameAcquisition},
        {"TxtFinalAcquisition", &texts.TxtFinalAcquisition},
        {"TxtFrequencyShift", &texts.TxtFrequencyShift},
        {"TxtVolume", &texts.TxtVolume},
        {"TxtCpuUsage", &texts.TxtCpuUsage},
        {"TxtCpuUnavailable", &texts.TxtCpuUnavailable},
        {"TxtEmailSent", &texts.TxtEmailSent},
        {"TxtEmailError", &texts.TxtEmailError},
        {"TxtRigOnline", &texts.TxtRigOnline},
        {"TxtDeviceNotThere", &texts.TxtDeviceNotThere},
    };
    for (const auto& [key, message] : messages)
        if (key == name) return message;
    return nullptr;
}

QObject* CaptionControl(QWidget* window, std::string_view name) {
    if (!window) return nullptr;
    // An empty control name stands for the window itself, whose caption is its title.
    if (name.empty()) return window;
    return FindNamed(window, FromUtf8(name));
}

QString CaptionOf(const QObject* control) {
    // The checks run in the same order as SetCaption's, so each control is read and written
    // through the same kind; a VbControl with a caption is handled as that, whatever widget it
    // also is.
    if (const auto* vb = dynamic_cast<const VbControl*>(control); vb && vb->HasCaption())
        return vb->Caption();
    if (const auto* menu = qobject_cast<const QMenu*>(control)) return menu->title();
    if (const auto* item = qobject_cast<const QAction*>(control)) return item->text();
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) return frame->title();
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (const auto* widget = qobject_cast<const QWidget*>(control); widget && widget->isWindow())
        return widget->windowTitle();
    return {};
}

void SetCaption(QObject* control, const QString& text) {
    if (auto* vb = dynamic_cast<VbControl*>(control); vb && vb->HasCaption())
        vb->SetCaption(text);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(text);
    else if (auto* item = qobject_cast<QAction*>(control))
        item->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        frame->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* widget = qobject_cast<QWidget*>(control); widget && widget->isWindow()) {
        widget->setWindowTitle(text);
        // Only a window title gets the fit, so a window renamed by a language widens to show its
        // new title.
        TitleFit::Keep(widget);
    }
}

int TitleBarWidth(const QString& title) {
    const QStyle* style = QApplication::style();
    // Four title bar buttons, each counted as a square of the title bar's height, plus 16 px: a
    // 200 px title and a 30 px bar give 200 + 120 + 16 = 336.
    const int buttons = 4 * style->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + buttons + 16;
}

InterfaceLanguage::InterfaceLanguage(WindowByName windows, InterfaceTexts& texts)
    : windows_(std::move(windows)), texts_(texts) {}

void InterfaceLanguage::Apply(int index) {
    // Copied before SetRows overwrites the messages, so the old texts can still be found in
    // captions afterwards.
    InterfaceTexts before = texts_;
    SetRows(index, {});
    CopyCaptions({});
    RewordStatusTexts(std::move(before));
}

void InterfaceLanguage::ApplyTo(int index, const QWidget& window) {
    const std::string name = window.objectName().toStdString();
    // A window without an object name matches no row.
    if (name.empty()) return;
    SetRows(index, name);
    CopyCaptions(name);
}

QObject* InterfaceLanguage::Target(std::string_view window, std::string_view control) {
    return CaptionControl(windows_(window), control);
}

void InterfaceLanguage::SetRows(int index, std::string_view onlyWindow) {
    // A text the program has no control for (a key mistyped in an edited file) is passed over.
    for (const auto& [key, text] : BuiltInLanguage(index).rows) {
        const TextKey k = SplitTextKey(key);
        if (k.message) {
            // Messages belong to the whole program; a pass over one window leaves them to the full
            // Apply.
            if (!onlyWindow.empty()) continue;
            if (std::string* message = MessageOf(texts_, k.control)) *message = text;
            continue;
        }
        if (!onlyWindow.empty() && k.window != onlyWindow) continue;
        if (QObject* control = Target(k.window, k.control)) SetCaption(control, FromUtf8(text));
    }
}

void InterfaceLanguage::RewordStatusTexts(InterfaceTexts before) {
    // The messages that changed, the longest first: a whole text that starts with another message
    // ("CPU Usage: Not avaiable" with "CPU Usage: ") is taken whole.
    std::vector<std::pair<QString, QString>> changed;
    // Language 1's rows serve here only as the list of message names; their texts are not used.
    for (const auto& [key, text] : BuiltInLanguage(1).rows) {
        const TextKey k = SplitTextKey(key);
        if (!k.message) continue;
        const std::string* from = MessageOf(before, k.control);
        const std::string* to = MessageOf(texts_, k.control);
        // An empty old message would match at the start of every caption, and an unchanged one
        // needs no swap, so both are skipped.
        if (from && to && !from->empty() && *from != *to)
            changed.emplace_back(FromUtf8(*from), FromUtf8(*to));
    }
    if (changed.empty()) return;
    std::stable_sort(changed.begin(), changed.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const auto reworded = [&changed](const QString& text) -> std::optional<QString> {
        // The old text is tried at each offset through the leading spaces: in "  CPU Usage: 12%"
        // with blanks 2, offset 2 matches "CPU Usage: " and gives the two spaces, the new text,
        // then "12%". Only the first match is replaced.
        qsizetype blanks = 0;
        while (blanks < text.size() && text[blanks] == QLatin1Char(' '))
            ++blanks;
        for (const auto& [from, to] : changed)
            for (qsizetype at = 0; at <= blanks; ++at)
                if (QStringView(text).mid(at).startsWith(from))
                    return text.left(at) + to + text.mid(at + from.size());
        return std::nullopt;
    };
    // Every window there is (a language has just reached them all): the status boxes and labels,
    // which hold what the program wrote into them, never what the operator typed.
    std::set<std::string_view> names{"frmMain"};
    for (const auto& [key, text] : BuiltInLanguage(1).rows)
        if (const TextKey k = SplitTextKey(key); !k.message) names.insert(k.window);
    for (std::string_view name : names) {
        QWidget* window = windows_(name);
        if (!window) continue;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // findChildren also reaches dialogs owned by this window; those are skipped here and
            // reached under their own names.
            if (control->window() != window) continue;
            auto* vb = dynamic_cast<VbControl*>(control);
            auto* label = qobject_cast<QLabel*>(control);
            // Only captioned controls and labels are reworded, so boxes holding typed text keep
            // it.
            if (!(vb && vb->HasCaption()) && !label) continue;
            if (const std::optional<QString> text = reworded(CaptionOf(control))) SetCaption(control, *text);
        }
    }
}

void InterfaceLanguage::CopyCaptions(std::string_view onlyTarget) {
    for (const CopiedCaption& copy : kCopiedCaptions) {
        if (!onlyTarget.empty() && onlyTarget != copy.targetWindow) continue;
        // The target's window is reached first, then the source's.
        QWidget* targetWindow = windows_(copy.targetWindow);
        QObject* source = Target(copy.sourceWindow, copy.sourceControl);
        QObject* target = CaptionControl(targetWindow, copy.targetControl);
        // A pair whose source or target cannot be found is skipped. In Apply this runs after
        // SetRows, so the target takes the source's caption in the new language.
        if (source && target) SetCaption(target, CaptionOf(source));
    }
}

}  // namespace muv

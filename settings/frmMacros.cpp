/*
 * Builds the macros dialog, whose macro numbers run from 1 to kMacroCount and index rows_,
 * colours_ and the default tables alike. Each row bundles a clear-first tick, a text box, a title
 * box and the widget that shows the macro's colour. Form_Load puts in the defaults, lets
 * LoadMacros overwrite them with what the profile's "Macros" group holds, then pushes colours and
 * titles to the main window's labels through CopiarColoresMacros. The main window reads composed
 * texts, ticks, colours and names through the per-number accessors. cmdOK_Click stores everything
 * through SaveMacros, tells of texts refused for calling CQ, pushes the labels again and closes.
 */
#include "settings/frmMacros.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <utility>

#include "common/message_box.h"
#include "common/profile_store.h"
#include "common/vb.h"
#include "platform/qt/qt_text.h"
#include "settings/settings_window.h"

namespace muv {

namespace {

constexpr const char* kSection = "Macros";
constexpr size_t kShortBuffer = 20;  // check values, titles, colours
constexpr size_t kTextBuffer = 200;
// The Custom macro's longer size, used both for its box's limit and for its read in kTextKeys.
constexpr size_t kCustomBuffer = 300;
// What the affixes hold: the CQ, CQ DX and CALLx2 macros end with the locator, the E-mail macro starts
// with it, the STATION macro with the program's version.
constexpr const char* kLocatorSuffix = " in<LOCATOR>";
constexpr const char* kEmailPrefix = "<LOCATOR> ";
constexpr const char* kStationPrefix = "Station: <VER>";

// The macro texts, clear-first ticks and titles that "Default Macros" puts in, in the window's order
// (nullptr: left as it is).
struct MacroDefault {
    const char* text;
    // Applied only to rows that have a clear-first tick.
    bool clearFirst;
    const char* title;
};
// Indexed by macro number; entry 0 is never read because every loop starts at 1. A null text or
// title leaves that box as it is, so "Default Macros" only gives some rows a title.
constexpr MacroDefault kDefaults[kMacroCount + 1] = {
    {},
    {"CQ  CQ  de  <MYCALL>  <MYCALL>", true, nullptr},
    {"CQ DX CQ DX more than 4000 Kms de  <MYCALL>  <MYCALL>", true, nullptr},
    {"<DESTINATION> de <MYCALL>", false, "CALL"},
    {"<DESTINATION>  de  <MYCALL>  <MYCALL>", true, "CALLx2"},
    {"My name is <NAME>, my QTH is <QTH>, Locator:<LOCATOR>", false, "ME"},
    {"Mi nombre es <NAME>, mi QTH es <QTH>, Locator:<LOCATOR>", false, "ME2"},
    {"tnx fer MUV QSO, 73. <DESTINATION> de <MYCALL> sk", false, "BYE"},
    {"Gracias compa\xC3\xB1"
     "ero, 73 y buena suerte. <DESTINATION> de <MYCALL> sk",
     false, "BYE2"},
    {nullptr, false, nullptr},
    {"<EMAIL>", false, nullptr},
    {"<SN>", false, nullptr},
    {"RST 599 599", false, "599"},
    {"QSL via e-qsl or direct", false, "QSL"},
    {"QRZ? QRZ? de <MYCALL> pse agn", true, "QRZ?"},
    {nullptr, false, "Custom"},
    {nullptr, false, "RPT"},
};

// "Default Colours", in the window's order.
constexpr ColorRef kDefaultColours[kMacroCount + 1] = {
    0,        26367, 26367, 6723891,  6723891, 8421376,  8421376,  13408767, 13408767,
    16763904, 52479, 65535, 10053222, 13260,   10092492, 12632256, 16776960,
};

// MacroListText joins these with CR LF; Form_Load turns the breaks into line feeds for the box.
const char* const kMacroListLines[] = {
    "My Callsign: <MYCALL>",    "Name:............<NAME>",     "Email:.............<EMAIL>",
    "QTH:...............<QTH>", "Locator:..........<LOCATOR>", "Destination:...<DESTINATION>",
    "S/N:..............<SN>",   "Version:........<VER>",
};

// The system's colour dialog, opened at the point asked.
class ColourDialogChooser : public ColourChooser {
public:
    // Runs the dialog modally; a cancel gives nullopt, so the caller keeps the colour it had.
    std::optional<ColorRef> ChooseColour(ColorRef current, QPoint at, QWidget* parent) override {
        QColorDialog dialog(ToQColor(current), parent);
        dialog.setWindowTitle(QStringLiteral("Colour"));
        // Placed where PlaceOnScreen puts it from the requested point and the dialog's size hint.
        dialog.move(PlaceOnScreen(at.x(), at.y(), dialog.sizeHint()));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return FromQColor(dialog.selectedColor());
    }
};

// Read-only boxes also refuse focus, so tabbing passes over the fixed affixes.
QLineEdit* Box(const char* name, QWidget* parent, int maxLength, bool readOnly = false) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setReadOnly(readOnly);
    if (readOnly) box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel* FixedLabel(const char* name, const char* caption, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    return label;
}

QCheckBox* Check(const char* name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

frmMacros::frmMacros(MacrosWindowLinks links, QWidget* parent) : QDialog(parent), links_(std::move(links)) {
    setObjectName("frmMacros");
    // English caption until the interface language is applied.
    setWindowTitle("Macros");
    // With no chooser in the links the window makes the system dialog one itself; ownChooser_
    // keeps it alive while links_.chooser points at it.
    if (!links_.chooser) {
        ownChooser_ = std::make_unique<ColourDialogChooser>();
        links_.chooser = ownChooser_.get();
    }

    // What the settings file gives back: a longer text or title would come back cut at the next load.
    const int text = static_cast<int>(kTextBuffer) - 1;
    const int title = static_cast<int>(kShortBuffer) - 1;
    chkCQ = Check("chkCQ", this);
    chkCQDX = Check("chkCQDX", this);
    chkCALL = Check("chkCALL", this);
    chkCALL2 = Check("chkCALL2", this);
    chkMe = Check("chkMe", this);
    chkMe2 = Check("chkMe2", this);
    chkBye = Check("chkBye", this);
    chkBye2 = Check("chkBye2", this);
    chkStation = Check("chkStation", this);
    chkEmail = Check("chkEmail", this);
    chkSN = Check("chkSN", this);
    chkRST599 = Check("chkRST599", this);
    chkQSL = Check("chkQSL", this);
    chkQRZ = Check("chkQRZ", this);
    chkCustom = Check("chkCustom", this);
    txtCQ = Box("txtCQ", this, text);
    txtCQDX = Box("txtCQDX", this, text);
    txtCALL = Box("txtCALL", this, text);
    txtCALL2 = Box("txtCALL2", this, text);
    txtMe = Box("txtMe", this, text);
    txtMe2 = Box("txtMe2", this, text);
    txtBye = Box("txtBye", this, text);
    txtBye2 = Box("txtBye2", this, text);
    txtStation = Box("txtStation", this, text);
    txtEmail = Box("txtEmail", this, text);
    txtSN = Box("txtSN", this, text);
    txtRST599 = Box("txtRST599", this, text);
    txtQSL = Box("txtQSL", this, text);
    txtQRZ = Box("txtQRZ", this, text);
    // Only Custom gets the longer limit, matching its kCustomBuffer read.
    txtCustom = Box("txtCustom", this, static_cast<int>(kCustomBuffer) - 1);
    txtCQFinal = Box("txtCQFinal", this, text, true);
    txtCQDXFinal = Box("txtCQDXFinal", this, text, true);
    txtCall2Final = Box("txtCall2Final", this, text, true);
    txtStationPreambulo = Box("txtStationPreambulo", this, text, true);
    txtEmailPreambulo = Box("txtEmailPreambulo", this, text, true);
    // The affixes are set in code and never loaded or stored; MacroText adds them around the typed
    // texts.
    for (QLineEdit* affix : {txtCQFinal, txtCQDXFinal, txtCall2Final})
        affix->setText(QString::fromLatin1(kLocatorSuffix));
    txtEmailPreambulo->setText(QString::fromLatin1(kEmailPrefix));
    txtTituloCall = Box("txtTituloCall", this, title);
    txtTituloCall2 = Box("txtTituloCall2", this, title);
    txtTituloMe = Box("txtTituloMe", this, title);
    txtTituloMe2 = Box("txtTituloMe2", this, title);
    txtTituloBye = Box("txtTituloBye", this, title);
    txtTituloBye2 = Box("txtTituloBye2", this, title);
    txtTituloRST599 = Box("txtTituloRST599", this, title);
    txtTituloQSL = Box("txtTituloQSL", this, title);
    txtTituloQRZ = Box("txtTituloQRZ", this, title);
    txtTituloCustom = Box("txtTituloCustom", this, title);
    txtTituloRepeat = Box("txtTituloRepeat", this, title);
    // Runs once every line edit above exists; the read-only affixes are passed over because the
    // operator cannot type in them.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        if (!box->isReadOnly()) TellWhenCut(box, links_.boxes);
    lblCQ = FixedLabel("lblCQ", "CQ", this);
    lblCQDX = FixedLabel("lblCQDX", "CQ DX", this);
    lblStation = FixedLabel("lblStation", "STATION", this);
    lblEmail = FixedLabel("lblEmail", "@", this);
    lblSN = FixedLabel("lblSN", "S/N", this);
    Label1 = new QLabel("Clear TX", this);
    Label1->setObjectName("Label1");
    txtListaMacros = new QPlainTextEdit(this);
    txtListaMacros->setObjectName("txtListaMacros");
    txtListaMacros->setReadOnly(true);
    txtListaMacros->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdMacrosPorDefecto = new QPushButton("Default Macros", this);
    cmdMacrosPorDefecto->setObjectName("cmdMacrosPorDefecto");
    cmdColoresPorDefecto = new QPushButton("Default Colours", this);
    cmdColoresPorDefecto->setObjectName("cmdColoresPorDefecto");
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");

    // Each row is tick, text, title, colour holder. Rows without a title show their colour on a
    // fixed label, the others on the title box itself, so a click in a title box also opens the
    // colour picker. The Repeat row has only a title.
    rows_[kMacroCQ] = {chkCQ, txtCQ, nullptr, lblCQ};
    rows_[kMacroCQDX] = {chkCQDX, txtCQDX, nullptr, lblCQDX};
    rows_[kMacroCall] = {chkCALL, txtCALL, txtTituloCall, txtTituloCall};
    rows_[kMacroCall2] = {chkCALL2, txtCALL2, txtTituloCall2, txtTituloCall2};
    rows_[kMacroMe] = {chkMe, txtMe, txtTituloMe, txtTituloMe};
    rows_[kMacroMe2] = {chkMe2, txtMe2, txtTituloMe2, txtTituloMe2};
    rows_[kMacroBye] = {chkBye, txtBye, txtTituloBye, txtTituloBye};
    rows_[kMacroBye2] = {chkBye2, txtBye2, txtTituloBye2, txtTituloBye2};
    rows_[kMacroStation] = {chkStation, txtStation, nullptr, lblStation};
    rows_[kMacroEmail] = {chkEmail, txtEmail, nullptr, lblEmail};
    rows_[kMacroSN] = {chkSN, txtSN, nullptr, lblSN};
    rows_[kMacroRST599] = {chkRST599, txtRST599, txtTituloRST599, txtTituloRST599};
    rows_[kMacroQSL] = {chkQSL, txtQSL, txtTituloQSL, txtTituloQSL};
    rows_[kMacroQRZ] = {chkQRZ, txtQRZ, txtTituloQRZ, txtTituloQRZ};
    rows_[kMacroCustom] = {chkCustom, txtCustom, txtTituloCustom, txtTituloCustom};
    rows_[kMacroRepeat] = {nullptr, nullptr, txtTituloRepeat, txtTituloRepeat};

    // One row per macro: its colour holder, its clear-first box, the text between its affixes.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->addWidget(Label1, 0, 1, Qt::AlignCenter);
    // Grid row m holds macro m: column 0 the holder, 1 the tick, 2 a prefix, 3 the text, 4 a
    // suffix; row 0 carries the Clear TX heading.
    for (int m = 1; m <= kMacroCount; ++m) {
        const Row& row = rows_[static_cast<size_t>(m)];
        row.holder->setFixedWidth(90);
        grid->addWidget(row.holder, m, 0);
        if (row.check) grid->addWidget(row.check, m, 1, Qt::AlignCenter);
        if (row.text) grid->addWidget(row.text, m, 3);
        // The filter sends the holder's mouse events to eventFilter, which opens the picker for
        // that row.
        row.holder->installEventFilter(this);
    }
    grid->addWidget(txtStationPreambulo, kMacroStation, 2);
    grid->addWidget(txtEmailPreambulo, kMacroEmail, 2);
    grid->addWidget(txtCQFinal, kMacroCQ, 4);
    grid->addWidget(txtCQDXFinal, kMacroCQDX, 4);
    grid->addWidget(txtCall2Final, kMacroCall2, 4);
    for (QLineEdit* affix : {txtStationPreambulo, txtEmailPreambulo, txtCQFinal, txtCQDXFinal, txtCall2Final})
        affix->setFixedWidth(110);
    grid->setColumnMinimumWidth(2, 110);
    grid->setColumnMinimumWidth(4, 110);
    // The texts take what the window's width leaves them: at its smallest it fits a 1024-pixel screen
    // beside the placeholder list, and made wider it gives the room to them.
    grid->setColumnStretch(3, 1);
    // Every number in this loop must have a text box; the last number is left out, as in
    // Form_Load's cursor loop.
    for (int m = 1; m < kMacroCount; ++m)
        rows_[static_cast<size_t>(m)].text->setMinimumWidth(300);

    auto* side = new QVBoxLayout;
    txtListaMacros->setFixedWidth(230);
    side->addWidget(txtListaMacros, 1);
    side->addWidget(cmdMacrosPorDefecto);
    side->addWidget(cmdColoresPorDefecto);
    side->addWidget(cmdOK);
    auto* all = new QHBoxLayout(this);
    all->addLayout(grid, 1);
    all->addLayout(side);

    connect(cmdMacrosPorDefecto, &QPushButton::clicked, this, [this] { cmdMacrosPorDefecto_Click(); });
    connect(cmdColoresPorDefecto, &QPushButton::clicked, this, [this] { cmdColoresPorDefecto_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

frmMacros::~frmMacros() = default;

void frmMacros::Form_Load() {
    for (QPushButton* button : {cmdOK, cmdMacrosPorDefecto, cmdColoresPorDefecto})
        PaintOkButton(button);
    // Defaults go in first, so any key the profile lacks keeps its default once LoadMacros has
    // run.
    cmdMacrosPorDefecto_Click();
    cmdColoresPorDefecto_Click();
    LoadMacros(links_.store, *this);
    QString list = ToQString(MacroListText());
    list.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // the box breaks lines at a line feed
    // Until this runs the STATION prefix box is empty, and MacroText's STATION text starts with ".
    // ".
    txtStationPreambulo->setText(QString::fromLatin1(kStationPrefix));
    txtListaMacros->setPlainText(list);
    // Long texts show from their start.
    for (int m = 1; m < kMacroCount; ++m)
        TextBox(m)->setCursorPosition(0);
    // Pushes the loaded colours and titles to the main window's labels.
    CopiarColoresMacros();
}

// Ticks are reset on every row that has one; texts and titles only where the default is not null.
void frmMacros::cmdMacrosPorDefecto_Click() {
    for (int m = 1; m <= kMacroCount; ++m) {
        const MacroDefault& d = kDefaults[m];
        const Row& row = RowOf(m);
        if (d.text) row.text->setText(ToQString(d.text));
        if (row.check) row.check->setChecked(d.clearFirst);
        if (d.title) row.title->setText(ToQString(d.title));
    }
}

// SetMacroColour also repaints each holder.
void frmMacros::cmdColoresPorDefecto_Click() {
    for (int m = 1; m <= kMacroCount; ++m)
        SetMacroColour(m, kDefaultColours[m]);
}

void frmMacros::cmdOK_Click() {
    // Saving comes first: a refused text is already back in its box when the message shows, and
    // the labels then get the titles just stored.
    TellMacrosNotKept(links_.boxes, SaveMacros(links_.store, *this));
    CopiarColoresMacros();
    accept();
}

void frmMacros::CopiarColoresMacros() {
    MacroLabels* labels = links_.labels;
    if (!labels) return;
    // Every macro's label gets its colour; only rows with a title box get a caption, and their
    // label shows only while the title is non-empty, so clearing a title hides its label.
    for (int m = 1; m <= kMacroCount; ++m)
        labels->SetLabelColour(MacroLabelNumber(m), MacroColour(m));
    for (int m = 1; m <= kMacroCount; ++m)
        if (const QLineEdit* title = RowOf(m).title)
            labels->SetLabelCaption(MacroLabelNumber(m), FromQString(title->text()));
    for (int m = 1; m <= kMacroCount; ++m)
        if (const QLineEdit* title = RowOf(m).title)
            labels->SetLabelVisible(MacroLabelNumber(m), !title->text().isEmpty());
}

void frmMacros::ShowColourPicker(int macro) {
    if (macro < 1 || macro > kMacroCount) return;
    QWidget* holder = ColourHolder(macro);
    // The holder's bottom-left corner in screen coordinates, so the picker opens just under it.
    const QPoint below = holder->mapToGlobal(QPoint(0, holder->height()));
    // The colour chosen arrives once the picker has been popped up and the number set.
    const std::optional<ColorRef> chosen = links_.chooser->ChooseColour(MacroColour(macro), below, this);
    // Stored after the chooser returns; ApplyPickedColour drops a colour for any other number.
    OpenPickerNumber = static_cast<uint8_t>(macro);
    if (chosen) ApplyPickedColour(macro, *chosen);
}

void frmMacros::ApplyPickedColour(int macro, ColorRef colour) {
    if (macro != OpenPickerNumber) return;
    SetMacroColour(macro, colour);
}

bool frmMacros::eventFilter(QObject* watched, QEvent* event) {
    // Only a release opens the picker, and the event still goes to the base filter, which decides
    // whether it is consumed.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int m = 1; m <= kMacroCount; ++m)
            if (RowOf(m).holder == watched) {
                ShowColourPicker(m);
                break;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ what the main window reads

const frmMacros::Row& frmMacros::RowOf(int macro) const {
    // Numbers outside 1..kMacroCount get this shared default row instead of an index past rows_.
    static const Row none;
    return macro >= 1 && macro <= kMacroCount ? rows_[static_cast<size_t>(macro)] : none;
}

std::string frmMacros::MacroText(int macro) const {
    const auto text = [](const QLineEdit* box) { return FromQString(box->text()); };
    switch (macro) {
        case kMacroCQ:
            // The text plus its fixed suffix: "CQ  CQ  de  <MYCALL>  <MYCALL>" becomes "CQ  CQ  de
            // <MYCALL>  <MYCALL> in<LOCATOR>".
            return text(txtCQ) + text(txtCQFinal);
        case kMacroCQDX:
            return text(txtCQDX) + text(txtCQDXFinal);
        case kMacroCall2:
            return text(txtCALL2) + text(txtCall2Final);
        case kMacroStation:
            // Example: the text "Rig 100W" gives "Station: <VER>. Rig 100W".
            return text(txtStationPreambulo) + ". " + text(txtStation);
        case kMacroEmail:
            return text(txtEmailPreambulo) + text(txtEmail);
        default:
            // Rows without a text box, and numbers out of range, give an empty string.
            return RowOf(macro).text ? text(RowOf(macro).text) : std::string();
    }
}

bool frmMacros::ClearFirst(int macro) const {
    const QCheckBox* box = RowOf(macro).check;
    // False for rows without a tick and for numbers out of range.
    return box && box->isChecked();
}

ColorRef frmMacros::MacroColour(int macro) const {
    // Outside 1..kMacroCount the answer is 0.
    return macro >= 1 && macro <= kMacroCount ? colours_[static_cast<size_t>(macro)] : 0;
}

void frmMacros::SetMacroColour(int macro, ColorRef colour) {
    if (macro < 1 || macro > kMacroCount) return;
    colours_[static_cast<size_t>(macro)] = colour;
    // The holder shows the colour as its style-sheet background, written as a #rrggbb name.
    RowOf(macro).holder->setStyleSheet(QStringLiteral("background-color: %1").arg(ToQColor(colour).name()));
}

QCheckBox* frmMacros::ClearFirstBox(int macro) const {
    return RowOf(macro).check;
}

QLineEdit* frmMacros::TextBox(int macro) const {
    return RowOf(macro).text;
}

QLineEdit* frmMacros::TitleBox(int macro) const {
    return RowOf(macro).title;
}

QWidget* frmMacros::ColourHolder(int macro) const {
    return RowOf(macro).holder;
}

std::string frmMacros::MacroName(int macro) const {
    static const char* const kNames[kMacroCount + 1] = {
        "",        "CQ",     "CQ DX", "CALL", "CALLx2", "ME",  "ME2",    "BYE",    "BYE2",
        "STATION", "E-mail", "S/N",   "599",  "QSL",    "QRZ", "Custom", "Repeat",
    };
    if (macro < 1 || macro > kMacroCount) return {};
    const QLineEdit* title = RowOf(macro).title;
    // A title of blanks only counts as none and gives the fixed name; any other title is returned
    // untrimmed, so " ME " stays " ME ".
    return title && !title->text().trimmed().isEmpty() ? FromQString(title->text()) : kNames[macro];
}

std::string frmMacros::DefaultText(int macro) {
    // Empty for rows whose default leaves the text alone, and for numbers out of range.
    if (macro < 1 || macro > kMacroCount || !kDefaults[macro].text) return {};
    return kDefaults[macro].text;
}

std::string frmMacros::MacroListText() {
    std::string list;
    for (const char* line : kMacroListLines) {
        list += line;
        // Every line, the last too, ends in CR LF.
        list += "\r\n";
    }
    return list;
}

// ------------------------------------------------------------------ the "Macros" group

namespace {

struct CheckKey {
    const char* key;
    int macro;
};
// Every row with a tick has a key here; the Repeat row, which has no tick, has none.
constexpr CheckKey kCheckKeys[] = {
    {"ValorCQ", kMacroCQ},       {"ValorCQDX", kMacroCQDX},     {"ValorCall", kMacroCall},
    {"ValorCall2", kMacroCall2}, {"ValorMe", kMacroMe},         {"ValorMe2", kMacroMe2},
    {"ValorBye", kMacroBye},     {"ValorBye2", kMacroBye2},     {"ValorStation", kMacroStation},
    {"ValorSN", kMacroSN},       {"ValorQSL", kMacroQSL},       {"ValorQRZ", kMacroQRZ},
    {"ValorEmail", kMacroEmail}, {"ValorRST599", kMacroRST599}, {"ValorCustom1", kMacroCustom},
};

// Only titled rows; the five rows with a fixed label have no title key.
constexpr CheckKey kTitleKeys[] = {
    {"TituloCall", kMacroCall},      {"TituloCall2", kMacroCall2},   {"TituloMe", kMacroMe},
    {"TituloMe2", kMacroMe2},        {"TituloBye", kMacroBye},       {"TituloBye2", kMacroBye2},
    {"TituloRST599", kMacroRST599},  {"TituloQSL", kMacroQSL},       {"TituloQRZ", kMacroQRZ},
    {"TituloCustom1", kMacroCustom}, {"TituloRepeat", kMacroRepeat},
};

constexpr CheckKey kColourKeys[] = {
    {"ColorCQ", kMacroCQ},         {"ColorCQDX", kMacroCQDX}, {"ColorCall", kMacroCall},
    {"ColorCall2", kMacroCall2},   {"ColorMe", kMacroMe},     {"ColorMe2", kMacroMe2},
    {"ColorBye", kMacroBye},       {"ColorBye2", kMacroBye2}, {"ColorStation", kMacroStation},
    {"ColorEmail", kMacroEmail},   {"ColorSN", kMacroSN},     {"ColorRST599", kMacroRST599},
    {"ColorQSL", kMacroQSL},       {"ColorQRZ", kMacroQRZ},   {"ColorCustom1", kMacroCustom},
    {"ColorRepeat", kMacroRepeat},
};

struct TextKey {
    const char* key;
    int macro;
    size_t buffer;
    bool cqRule;  // a text that calls CQ is not stored
};
// Key names do not follow the row names: CALL3 holds kMacroCall2's text and CALL16y8 holds
// kMacroCall's. Only CQ, CQ DX and Station are free of the CQ rule.
constexpr TextKey kTextKeys[] = {
    {"S/N", kMacroSN, kTextBuffer, true},           {"CQ DX", kMacroCQDX, kTextBuffer, false},
    {"Me2", kMacroMe2, kTextBuffer, true},          {"Bye2", kMacroBye2, kTextBuffer, true},
    {"QRZ", kMacroQRZ, kTextBuffer, true},          {"RST599", kMacroRST599, kTextBuffer, true},
    {"Station", kMacroStation, kTextBuffer, false}, {"Email", kMacroEmail, kTextBuffer, true},
    {"CQ16y8", kMacroCQ, kTextBuffer, false},       {"CALL3", kMacroCall2, kTextBuffer, true},
    {"CALL16y8", kMacroCall, kTextBuffer, true},    {"ME", kMacroMe, kTextBuffer, true},
    {"BYE16y8", kMacroBye, kTextBuffer, true},      {"Custom16y8", kMacroCustom, kCustomBuffer, true},
    {"QSL16y8", kMacroQSL, kTextBuffer, true},
};

// The order in which loaded titles of "*" become empty.
constexpr int kStarTitles[] = {kMacroCall, kMacroCall2, kMacroMe,     kMacroMe2,    kMacroBye,   kMacroBye2,
                               kMacroQSL,  kMacroQRZ,   kMacroRST599, kMacroCustom, kMacroRepeat};

// A stored whole number, rounded half to even; nullopt when it lies outside [low, high].
std::optional<int64_t> Whole(const std::string& text, double low, double high) {
    const double n = RoundHalfEven(Val(text));
    // Written as a negation so that a NaN is rejected too. For a tick, "0.5" rounds to 0 and is
    // kept, while "1.5" rounds to 2 and is dropped.
    if (!(n >= low && n <= high)) return std::nullopt;
    return static_cast<int64_t>(n);
}

}  // namespace

uint8_t MacroHasNoCq(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The appended blank lets a CQ at the end count: "call cq" becomes "CALL CQ " and gives 0. A
    // CQ at the very start has no blank before it, so "cq test" gives 1.
    upper += ' ';
    return upper.find(" CQ ") == std::string::npos ? 1 : 0;
}

void LoadMacros(ProfileStore& store, frmMacros& w) {
    const std::string section = store.Section(kSection);
    // A check value other than 0 or 1, or a colour beyond the 24 bits of red, green and blue, is left out.
    for (const CheckKey& k : kCheckKeys)
        if (const auto v = store.Read(section, k.key, kShortBuffer))
            if (const auto n = Whole(*v, 0, 1)) w.ClearFirstBox(k.macro)->setChecked(*n == 1);
    // A stored title replaces the default as it stands, "*" included; the last loop turns that
    // mark back into an empty title.
    for (const CheckKey& k : kTitleKeys)
        if (const auto v = store.Read(section, k.key, kShortBuffer))
            w.TitleBox(k.macro)->setText(ToQString(*v));
    for (const CheckKey& k : kColourKeys)
        if (const auto v = store.Read(section, k.key, kShortBuffer))
            if (const auto n = Whole(*v, 0, 0xFFFFFF)) w.SetMacroColour(k.macro, static_cast<ColorRef>(*n));
    for (const TextKey& k : kTextKeys)
        if (const auto v = store.Read(section, k.key, k.buffer)) w.TextBox(k.macro)->setText(ToQString(*v));
    // SaveMacros writes "*" for an empty title, so a title the operator emptied comes back empty
    // after the next load.
    for (int m : kStarTitles)
        if (w.TitleBox(m)->text() == QStringLiteral("*")) w.TitleBox(m)->clear();
}

std::vector<MacroNotKept> SaveMacros(ProfileStore& store, frmMacros& w) {
    const std::string section = store.Section(kSection);
    for (const CheckKey& k : kCheckKeys)
        store.Write(section, k.key, Str(w.ClearFirst(k.macro) ? 1 : 0));
    for (const CheckKey& k : kTitleKeys) {
        const std::string title = FromQString(w.TitleBox(k.macro)->text());
        // An empty title is stored as the "*" mark that LoadMacros clears again.
        store.Write(section, k.key, title.empty() ? "*" : title);
    }
    for (const CheckKey& k : kColourKeys)
        store.Write(section, k.key, Str(w.MacroColour(k.macro)));
    std::vector<MacroNotKept> notKept;
    for (const TextKey& k : kTextKeys) {
        QLineEdit* box = w.TextBox(k.macro);
        const std::string text = FromQString(box->text());
        // A text is stored when its key is free of the CQ rule or when it holds no " CQ " word;
        // any other is refused.
        if (!k.cqRule || MacroHasNoCq(text) == 1) {
            store.Write(section, k.key, text);
            continue;
        }
        // Recorded before the box is reset, so the message quotes the refused text under the name
        // from the title just saved.
        notKept.push_back({k.macro, w.MacroName(k.macro), text});
        // What the next load gives back, so that the button never sends a text that is not stored.
        const std::optional<std::string> stored = store.Read(section, k.key, k.buffer);
        // Falls back to the default text when nothing is stored; for a row whose default leaves
        // the text alone, that is empty.
        box->setText(ToQString(stored ? *stored : frmMacros::DefaultText(k.macro)));
        box->setCursorPosition(0);
    }
    return notKept;
}

void TellMacrosNotKept(MessageBoxes* boxes, const std::vector<MacroNotKept>& notKept) {
    // Nothing is shown without a message link or when every text was stored.
    if (!boxes || notKept.empty()) return;
    // The wording is singular or plural by the count, and each refused macro gets its own line
    // with its name and quoted text.
    const bool one = notKept.size() == 1;
    std::string text = one ? "This macro was not kept" : "These macros were not kept";
    text += ", because only the CQ, CQ DX and STATION macros may call CQ (CQ as a word after a blank):\n";
    for (const MacroNotKept& m : notKept)
        text += "\n" + m.name + ": \"" + m.text + "\"";
    text += one ? "\n\nIt keeps the text it had before." : "\n\nThey keep the texts they had before.";
    boxes->Show(text, "Macros", BoxIcon::Exclamation);
}

}  // namespace muv

/*
 * Tests the macros settings window against an in-memory profile store, fake main-window labels and
 * a scripted colour picker, all held by the fixture so that they outlive each window and several
 * windows in one test share stored values and painted labels. Form_Load fills the boxes from the
 * current profile's section or from defaults and paints the labels. SaveMacros and LoadMacros move
 * values between a window and that section, whose name follows the store's profile suffix. OK
 * stores, paints and closes, while closing any other way does neither.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/private_profile.h"
#include "platform/qt/qt_text.h"
#include "settings/frmMacros.h"
#include "settings/settings_window.h"
#include "test_support/qt_app.h"

namespace muv {
namespace {

// The main window's sixteen labels as the macros window paints them.
struct FakeLabels : MacroLabels {
    // Each label starts from marker values (colour -1, caption "(design)", shown), so a test can
    // tell which labels the window painted and which it left alone.
    struct Label {
        ColorRef colour = -1;
        std::string caption = "(design)";
        bool visible = true;
    };
    // One slot more than kMacroCount, so the main window's label numbers 1 to kMacroCount index
    // directly; at() throws on any other number, so a wrong label number fails the test instead of
    // writing past the array.
    std::array<Label, kMacroCount + 1> labels;
    // Counts paint calls of every kind; tests compare it before and after an action to prove that
    // nothing was painted.
    int calls = 0;
    void SetLabelColour(int label, ColorRef colour) override { labels.at(label).colour = colour, ++calls; }
    void SetLabelCaption(int label, const std::string& caption) override {
        labels.at(label).caption = caption, ++calls;
    }
    void SetLabelVisible(int label, bool visible) override { labels.at(label).visible = visible, ++calls; }
};

// The colour picker: answers from a queue (nothing chosen when it is empty) and records where it opened.
struct FakeChooser : ColourChooser {
    // The offered colour and the position are recorded on every call, including one that ends with
    // nothing chosen.
    std::optional<ColorRef> ChooseColour(ColorRef current, QPoint at, QWidget*) override {
        offered.push_back(current);
        where = at;
        // An empty queue stands for the operator closing the picker without a choice.
        if (answers.empty()) return std::nullopt;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<ColorRef>> answers;
    std::vector<ColorRef> offered;
    QPoint where;
};

// Converts back to std::string, so comparisons with UTF-8 literals (the ñ of Bye2's default, the ·
// of the station text) work byte for byte.
std::string Text(const QLineEdit* box) {
    return FromQString(box->text());
}

class MacrosWindow : public test::QtAppTest {
protected:
    std::unique_ptr<frmMacros> Make() {
        return std::make_unique<frmMacros>(MacrosWindowLinks{store, &labels, &chooser});
    }
    // Make alone leaves the window unloaded; Form_Load is what reads the store and paints the
    // labels.
    std::unique_ptr<frmMacros> Loaded() {
        auto w = Make();
        w->Form_Load();
        return w;
    }
    // A key of the current profile's section, as the store reads it (trimmed).
    std::string Stored(const std::string& key) {
        // Section gives the current profile's section name (suffix "2" gives "Macros2"), and
        // "(missing)" tells an absent key from one stored empty.
        return store.Read(store.Section("Macros"), key, 400).value_or("(missing)");
    }

    MemoryProfileStore store;
    FakeLabels labels;
    FakeChooser chooser;
};

TEST_F(MacrosWindow, AFreshFileShowsTheDefaultsAndPaintsTheMainWindowsLabels) {
    auto w = Loaded();
    EXPECT_EQ(w->windowTitle(), "Macros");
    EXPECT_EQ(Text(w->txtCQ), "CQ  CQ  de  <MYCALL>  <MYCALL>");
    EXPECT_EQ(Text(w->txtCALL2), "<DESTINATION>  de  <MYCALL>  <MYCALL>");
    // The literal is split because 'e' is a hex digit and would otherwise be swallowed into the
    // \xB1 escape.
    EXPECT_EQ(Text(w->txtBye2),
              "Gracias compa\xC3\xB1"
              "ero, 73 y buena suerte. <DESTINATION> de <MYCALL> sk");
    EXPECT_EQ(Text(w->txtQRZ), "QRZ? QRZ? de <MYCALL> pse agn");
    EXPECT_TRUE(Text(w->txtStation).empty() && Text(w->txtCustom).empty());
    // Ticked: CQ, CQ DX, CALLx2 and QRZ.
    for (int m = 1; m < kMacroCount; ++m)
        EXPECT_EQ(w->ClearFirst(m), m == kMacroCQ || m == kMacroCQDX || m == kMacroCall2 || m == kMacroQRZ)
            << m;
    // The Repeat macro has no clear-first box, so the lookup answers nullptr.
    EXPECT_EQ(w->ClearFirstBox(kMacroRepeat), nullptr);
    EXPECT_EQ(Text(w->txtTituloQRZ), "QRZ?");
    EXPECT_EQ(Text(w->txtTituloRepeat), "RPT");
    // RGB packs red in the low byte: 255 + 102 × 256 = 26367, the colour label 1 is painted with
    // below.
    EXPECT_EQ(w->MacroColour(kMacroCQ), RGB(255, 102, 0));
    EXPECT_EQ(w->MacroColour(kMacroBye2), 13408767);
    // 65535 is 0x00FFFF, red and green full with no blue, which is why lblSN's style sheet reads
    // #ffff00.
    EXPECT_EQ(w->MacroColour(kMacroSN), 65535);
    EXPECT_EQ(w->MacroColour(kMacroRepeat), 16776960);
    EXPECT_EQ(w->lblSN->styleSheet(), "background-color: #ffff00");
    EXPECT_EQ(w->cmdColoresPorDefecto->styleSheet(), "background-color: rgb(56, 176, 222)");

    // The affixes, and the texts a click sends.
    EXPECT_TRUE(w->txtCQFinal->isReadOnly() && w->txtStationPreambulo->isReadOnly());
    EXPECT_EQ(w->MacroText(kMacroCQ), "CQ  CQ  de  <MYCALL>  <MYCALL> in<LOCATOR>");
    EXPECT_EQ(w->MacroText(kMacroStation), "Station: <VER>. ");
    EXPECT_EQ(w->MacroText(kMacroEmail), "<LOCATOR> <EMAIL>");
    EXPECT_EQ(w->MacroText(kMacroSN), "<SN>");
    EXPECT_EQ(w->MacroText(kMacroRepeat), "");
    EXPECT_EQ(w->txtListaMacros->toPlainText().split('\n').size(), 9);
    // "My Callsign: " (13) plus "<MYCALL>" (8) plus CR LF (2) is exactly the 23 characters
    // compared.
    EXPECT_EQ(frmMacros::MacroListText().substr(0, 23), "My Callsign: <MYCALL>\r\n");

    // The labels by the main window's numbers: lblCQDX is its 9th, lblRepeat its 16th.
    EXPECT_EQ(labels.labels[1].colour, 26367);
    EXPECT_EQ(labels.labels[9].colour, 26367);
    EXPECT_EQ(labels.labels[6].colour, 65535);
    EXPECT_EQ(labels.labels[16].colour, 16776960);
    EXPECT_EQ(labels.labels[10].caption, "CALLx2");
    EXPECT_EQ(labels.labels[15].caption, "QRZ?");
    EXPECT_EQ(labels.labels[16].caption, "RPT");
    // The five fixed labels keep their own captions.
    for (int label : {1, 5, 6, 9, 13})
        EXPECT_EQ(labels.labels[label].caption, "(design)") << label;
    for (int label = 1; label <= kMacroCount; ++label)
        EXPECT_TRUE(labels.labels[label].visible) << label;
    // The store's text stays empty because a load only reads.
    EXPECT_TRUE(store.Text().empty()) << "loading writes nothing";
}

TEST_F(MacrosWindow, StoredMacrosRoundTripPerProfileAndMissingKeysKeepWhatTheWindowHolds) {
    {
        auto w = Loaded();
        w->txtCustom->setText("tnx <DESTINATION>");
        w->chkCustom->setChecked(true);
        w->chkCQ->setChecked(false);
        w->txtTituloCustom->setText("Thanks");
        w->txtTituloMe->clear();
        w->SetMacroColour(kMacroCustom, RGB(1, 2, 3));
        w->SetMacroColour(kMacroStation, RGB(10, 20, 30));
        w->txtStation->setText(QString::fromUtf8("Rig: FT-817, 5 W, dipole · QRP"));
        SaveMacros(store, *w);

        // Later saves go to [Macros2]; [Macros] keeps the first save.
        store.SetProfileSuffix("2");
        w->txtCustom->setText("second profile");
        w->txtTituloMe->setText("*");  // a title that really is a star
        SaveMacros(store, *w);
    }
    // Numbers are written with a blank before them.
    for (const char* line :
         {"ValorCustom1= 1\r\n", "ValorCQ= 0\r\n", "ColorCustom1= 197121\r\n", "ColorCQ= 26367\r\n"})
        EXPECT_NE(store.Text().find(line), std::string::npos) << line;
    EXPECT_EQ(Stored("TituloMe"), "*");
    store.SetProfileSuffix("");
    // The star in the unsuffixed section is how the emptied TituloMe was stored; both profiles
    // hold the same text for different reasons.
    EXPECT_EQ(Stored("TituloMe"), "*");
    EXPECT_EQ(Stored("ColorCQ"), "26367");
    EXPECT_EQ(Stored("CQ16y8"), "CQ  CQ  de  <MYCALL>  <MYCALL>");
    EXPECT_EQ(Stored("CALL3"), "<DESTINATION>  de  <MYCALL>  <MYCALL>");
    EXPECT_EQ(Stored("ME"), "My name is <NAME>, my QTH is <QTH>, Locator:<LOCATOR>");
    EXPECT_EQ(Stored("Custom16y8"), "tnx <DESTINATION>");
    EXPECT_NE(store.Text().find("[Macros]"), std::string::npos);
    EXPECT_NE(store.Text().find("[Macros2]"), std::string::npos);
    // The read-only affix boxes are never written to the store.
    EXPECT_EQ(store.Text().find("txtCQFinal"), std::string::npos);

    auto w = Loaded();
    EXPECT_EQ(Text(w->txtCustom), "tnx <DESTINATION>");
    EXPECT_TRUE(w->chkCustom->isChecked());
    EXPECT_FALSE(w->chkCQ->isChecked());
    EXPECT_EQ(Text(w->txtTituloCustom), "Thanks");
    EXPECT_TRUE(w->txtTituloMe->text().isEmpty());
    EXPECT_EQ(w->MacroColour(kMacroCustom), RGB(1, 2, 3));
    EXPECT_EQ(w->MacroColour(kMacroStation), RGB(10, 20, 30));
    EXPECT_EQ(Text(w->txtStation), "Rig: FT-817, 5 W, dipole · QRP");
    EXPECT_EQ(labels.labels[8].caption, "Thanks");
    // Label 3 is lblMe; loading an empty title hides it.
    EXPECT_FALSE(labels.labels[3].visible) << "an empty title hides lblMe";

    // A profile switch loads into the window as it stands: profile 2's keys replace, and its star
    // title is empty too.
    store.SetProfileSuffix("2");
    // Only the keys profile 2 holds replace what the window shows; its stored "*" title loads as
    // empty, like a cleared one.
    LoadMacros(store, *w);
    EXPECT_EQ(Text(w->txtCustom), "second profile");
    EXPECT_TRUE(w->txtTituloMe->text().isEmpty());
    // A profile without the section leaves the window as it was.
    store.SetProfileSuffix("5");
    // Profile 5 has no section, so every box, check and colour keeps its current value.
    LoadMacros(store, *w);
    EXPECT_EQ(Text(w->txtCustom), "second profile");
    EXPECT_EQ(w->MacroColour(kMacroCustom), RGB(1, 2, 3));
}

TEST_F(MacrosWindow, StoredValuesAreReadAsTheyComeWithinTheBuffers) {
    const std::string longText(250, 'a');
    store.Write("Macros", "QSL16y8", longText);
    store.Write("Macros", "Custom16y8", longText);
    store.Write("Macros", "ValorQSL", "1");  // without the blank
    store.Write("Macros", "ValorCQ", "0");
    store.Write("Macros", "ValorQRZ", "7");    // no state of a check box
    store.Write("Macros", "ColorQSL", "abc");  // not a number: black
    store.Write("Macros", "ColorQRZ", "-5");   // no colour: ignored
    store.Write("Macros", "TituloQSL", "A title of thirty characters..");
    store.Write("Macros", "TituloRepeat", "");  // empty counts as missing
    auto w = Loaded();
    // QSL is read through a buffer that keeps 199 of the 250 characters, while Custom comes back
    // whole.
    EXPECT_EQ(Text(w->txtQSL), longText.substr(0, 199));
    EXPECT_EQ(Text(w->txtCustom), longText);
    EXPECT_TRUE(w->chkQSL->isChecked());
    EXPECT_FALSE(w->chkCQ->isChecked());
    // With "7" the QRZ box ends ticked, which is also its default.
    EXPECT_TRUE(w->chkQRZ->isChecked());
    // A colour that does not parse as a number reads as 0, black.
    EXPECT_EQ(w->MacroColour(kMacroQSL), 0);
    // A negative colour is dropped and QRZ keeps its default 10092492.
    EXPECT_EQ(w->MacroColour(kMacroQRZ), 10092492);
    // Titles are cut to 19 characters: "A title of thirty c".
    EXPECT_EQ(Text(w->txtTituloQSL), "A title of thirty c");
    // An empty stored title counts as missing, so the default "RPT" stays.
    EXPECT_EQ(Text(w->txtTituloRepeat), "RPT");
}

TEST_F(MacrosWindow, TextsThatCallCqAreStoredOnlyForTheCqAndStationMacros) {
    EXPECT_EQ(MacroHasNoCq("tnx QSO cq test"), 0);
    EXPECT_EQ(MacroHasNoCq("73 es cq"), 0) << "a last word cq in small letters";
    // A CQ is only found after a blank or as a lower-case last word, so one at the very start,
    // inside CQDX or inside a call sign like EA1CQ does not count.
    EXPECT_EQ(MacroHasNoCq("CQ de EA4ABC"), 1) << "no blank before a CQ at the very start";
    EXPECT_EQ(MacroHasNoCq("QRZ CQDX de EA4ABC"), 1);
    EXPECT_EQ(MacroHasNoCq("de EA1CQ k"), 1);
    // An empty text has no CQ.
    EXPECT_EQ(MacroHasNoCq(""), 1);

    auto w = Loaded();
    w->txtBye->setText("73 and CQ CQ");
    w->txtCustom->setText("call cq again");
    w->txtStation->setText("Station for CQ contests");
    w->txtCQ->setText("CQ CQ CQ de <MYCALL>");
    w->txtCQDX->setText("DX only CQ DX");
    SaveMacros(store, *w);
    EXPECT_EQ(Stored("BYE16y8"), "(missing)");
    EXPECT_EQ(Stored("Custom16y8"), "(missing)");
    EXPECT_EQ(Stored("Station"), "Station for CQ contests");
    EXPECT_EQ(Stored("CQ16y8"), "CQ CQ CQ de <MYCALL>");
    EXPECT_EQ(Stored("CQ DX"), "DX only CQ DX");
    // Nothing stored: the box is back at the default that a load gives.
    EXPECT_EQ(Text(w->txtBye), "tnx fer MUV QSO, 73. <DESTINATION> de <MYCALL> sk");
    EXPECT_EQ(Text(w->txtCustom), "");

    // The text stored before stays, and the window shows it again at once.
    w->txtBye->setText("tnx QSO 73");
    SaveMacros(store, *w);
    w->txtBye->setText("tnx QSO 73 CQ again");
    // Each rejected text is reported with its macro's name, while the previously stored text
    // remains in place.
    const std::vector<MacroNotKept> notKept = SaveMacros(store, *w);
    ASSERT_EQ(notKept.size(), 1u);
    EXPECT_EQ(notKept[0].name, "BYE");
    EXPECT_EQ(notKept[0].text, "tnx QSO 73 CQ again");
    EXPECT_EQ(Stored("BYE16y8"), "tnx QSO 73");
    EXPECT_EQ(Text(w->txtBye), "tnx QSO 73");
    // A fresh window from the store confirms the kept text, not the rejected one.
    EXPECT_EQ(Text(Loaded()->txtBye), "tnx QSO 73");
}

TEST_F(MacrosWindow, DefaultsAndPickedColoursChangeOnlyTheWindowUntilOk) {
    auto w = Loaded();
    const int paintedAtLoad = labels.calls;
    w->txtCQ->setText("changed");
    w->chkCQ->setChecked(false);
    w->txtTituloCall->setText("X");
    w->cmdMacrosPorDefecto_Click();
    EXPECT_EQ(Text(w->txtCQ), "CQ  CQ  de  <MYCALL>  <MYCALL>");
    EXPECT_TRUE(w->chkCQ->isChecked());
    EXPECT_EQ(Text(w->txtTituloCall), "CALL");

    // A picker pops up below its holder, from the holder's colour; cancelling changes nothing.
    chooser.answers = {std::nullopt, RGB(9, 8, 7)};
    // The first queued answer is nothing chosen, so Me keeps its default 8421376, yet the picker
    // still counts as the one opened last.
    w->ShowColourPicker(kMacroMe);
    EXPECT_EQ(w->MacroColour(kMacroMe), 8421376);
    EXPECT_EQ(w->OpenPickerNumber, kMacroMe);
    // The picker opens at the holder's bottom-left corner in screen coordinates.
    EXPECT_EQ(chooser.where, w->txtTituloMe->mapToGlobal(QPoint(0, w->txtTituloMe->height())));
    // The release of a mouse button over a holder opens its picker.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), w->lblSN->mapToGlobal(QPointF(3, 3)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the picker has already answered RGB(9, 8, 7) when the
    // checks run.
    QApplication::sendEvent(w->lblSN, &release);
    EXPECT_EQ(chooser.offered.back(), 65535);
    EXPECT_EQ(w->MacroColour(kMacroSN), RGB(9, 8, 7));
    EXPECT_EQ(w->OpenPickerNumber, kMacroSN);
    // A colour for another picker than the one opened last is ignored.
    w->ApplyPickedColour(kMacroCQ, RGB(1, 1, 1));
    EXPECT_EQ(w->MacroColour(kMacroCQ), 26367);
    w->ApplyPickedColour(kMacroSN, RGB(1, 1, 1));
    EXPECT_EQ(w->MacroColour(kMacroSN), RGB(1, 1, 1));

    w->cmdColoresPorDefecto_Click();
    EXPECT_EQ(w->MacroColour(kMacroSN), 65535);
    // Defaults and picks change only the window, so the paint count is unchanged.
    EXPECT_EQ(labels.calls, paintedAtLoad) << "the labels change at OK only";
    EXPECT_TRUE(store.Text().empty());

    // OK stores, paints and closes; the emptied title hides its label.
    w->SetMacroColour(kMacroQSL, RGB(0, 0, 200));
    w->txtTituloQSL->clear();
    bool closed = false;
    // cmdOK_Click closing the dialog is seen through the accepted signal.
    QObject::connect(w.get(), &QDialog::accepted, [&] { closed = true; });
    w->cmdOK_Click();
    EXPECT_TRUE(closed);
    EXPECT_EQ(labels.labels[7].colour, RGB(0, 0, 200));
    EXPECT_FALSE(labels.labels[7].visible);
    // A cleared title is stored as "*", not as an empty value.
    EXPECT_EQ(Stored("TituloQSL"), "*");
    // RGB(0, 0, 200) = 200 × 65536 = 13107200.
    EXPECT_EQ(Stored("ColorQSL"), "13107200");

    // A title given again brings the label back.
    auto again = Loaded();
    // A new window loading the "*" title keeps label 7 hidden until a title is given.
    EXPECT_FALSE(labels.labels[7].visible);
    again->txtTituloQSL->setText("QSL");
    again->cmdOK_Click();
    EXPECT_TRUE(labels.labels[7].visible);
    EXPECT_EQ(labels.labels[7].caption, "QSL");
}

TEST_F(MacrosWindow, ClosingWithoutOkStoresAndPaintsNothing) {
    // The slot builds its window through the factory on first Get.
    WindowSlot<frmMacros> slot([this] { return Make(); });
    frmMacros& w = slot.Get();
    const int painted = labels.calls;
    w.txtCQ->setText("lost");
    w.SetMacroColour(kMacroCQ, RGB(0, 0, 0));
    w.reject();
    // Lets queued events run before the slot is checked; after the reject the slot no longer holds
    // a loaded window, and Get builds a fresh one from the still empty store.
    QApplication::processEvents();
    EXPECT_FALSE(slot.Loaded());
    EXPECT_TRUE(store.Text().empty());
    EXPECT_EQ(labels.calls, painted);
    EXPECT_EQ(Text(slot.Get().txtCQ), "CQ  CQ  de  <MYCALL>  <MYCALL>");
}

// The window as the operator sees it, saved for a look (build folder, frmMacros.png).
TEST_F(MacrosWindow, Screenshot) {
    auto w = Loaded();
    w->txtStation->setText("Rig: 100 W, dipole at 12 m");
    w->resize(w->sizeHint());
    w->show();
    QApplication::processEvents();
    // MUV_SCREENSHOT_DIR is a build-time definition naming the folder the picture is written to.
    const QString path = QDir(QStringLiteral(MUV_SCREENSHOT_DIR)).filePath(QStringLiteral("frmMacros.png"));
    const QPixmap shot = w->grab();
    // A width over 600 guards against grabbing a collapsed window.
    EXPECT_GT(shot.width(), 600);
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

}  // namespace
}  // namespace muv

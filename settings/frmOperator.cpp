/*
 * Runs the operator window: five boxes for callsign, name, e-mail, QTH and locator, laid out
 * beside their labels, with an OK button. Form_Load fills the boxes from the profile's "Operador"
 * group and normalises a valid locator. OK checks the locator, runs the cluster and
 * callsign-server hooks, writes the five boxes back to the same group through one shared key
 * table, and closes. Every callsign change passes through KeepCallsignAsShown.
 */
#include "settings/frmOperator.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <utility>

#include "common/message_box.h"
#include "common/profile_store.h"
#include "logbook/locator.h"
#include "platform/qt/callsign_box.h"
#include "platform/qt/qt_text.h"

namespace muv {

namespace {

// The read width of each "Operador" key. The boxes take one character less, so a box holds at most
// 49.
constexpr size_t kOperatorBuffer = 50;

ClickClearsLineEdit* OperatorBox(const char* name, QWidget* parent) {
    auto* box = new ClickClearsLineEdit(parent);
    box->setObjectName(name);
    // What the settings file gives back: a longer text would come back cut at the next load.
    box->setMaxLength(static_cast<int>(kOperatorBuffer) - 1);
    return box;
}

}  // namespace

frmOperator::frmOperator(OperatorWindowLinks links, QWidget* parent)
    : QDialog(parent), links_(std::move(links)) {
    setObjectName("frmOperator");
    // English captions until the interface language is applied.
    setWindowTitle("Operator");
    txtCallsign = OperatorBox("txtCallsign", this);
    txtName = OperatorBox("txtName", this);
    txtEmail = OperatorBox("txtEmail", this);
    txtQTH = OperatorBox("txtQTH", this);
    txtLocator = OperatorBox("txtLocator", this);
    // Each of the five boxes is handed to TellWhenCut along with the window's message boxes.
    for (QLineEdit* box : {txtCallsign, txtName, txtEmail, txtQTH, txtLocator})
        TellWhenCut(box, &links_.boxes);
    lblCallSign = new QLabel("Callsign", this);
    lblCallSign->setObjectName("lblCallSign");
    lblName = new QLabel("Name", this);
    lblName->setObjectName("lblName");
    Label3 = new QLabel("E-mail", this);
    Label5 = new QLabel("QTH", this);
    Label6 = new QLabel("Locator", this);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");

    auto* grid = new QGridLayout(this);
    int row = 0;
    // Rows 0 to 4 each hold a label in column 0 and its box in column 1. OK lands on row 5,
    // aligned right under the boxes.
    for (auto [label, box] : {std::pair<QLabel*, QLineEdit*>{lblCallSign, txtCallsign},
                              {lblName, txtName},
                              {Label3, txtEmail},
                              {Label5, txtQTH},
                              {Label6, txtLocator}}) {
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }
    grid->addWidget(cmdOK, row, 1, Qt::AlignRight);

    // Every change of the callsign, typed or loaded, passes through the handler.
    connect(txtCallsign, &QLineEdit::textChanged, this, [this] { txtCallsign_Change(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

void frmOperator::Form_Load() {
    LoadOperator(links_.store, *this);
    const std::string locator = Locator();
    // Only a locator that IsValidLocator reports as 1 is normalised on load. Any other text stays
    // exactly as it was stored.
    if (IsValidLocator(locator) == 1) txtLocator->setText(ToQString(NormaliseLocator(locator)));
    PaintOkButton(cmdOK);
}

void frmOperator::txtCallsign_Change() {
    // The operator's own call as it shows, typed, pasted or stored by an older version: every part of the
    // program that sends it or compares a call with it reads this box. The new text runs this handler
    // once more, with nothing to change.
    if (KeepCallsignAsShown(txtCallsign)) return;
    // Reached only when KeepCallsignAsShown returns false. The cursor goes to the end of the text,
    // so for "AB" it is set to 2.
    txtCallsign->setCursorPosition(static_cast<int>(txtCallsign->text().size()));
}

void frmOperator::cmdOK_Click() {
    KeepCallsignAsShown(txtCallsign);
    const std::string locator = Locator();
    // An empty locator is accepted. A non-empty one that fails the check shows the error and
    // returns before anything runs or is stored, so the window stays open.
    if (!locator.empty() && IsValidLocator(locator) != 1) {
        links_.boxes.Show("Locator not valid", "Locator Error", BoxIcon::Critical);
        return;
    }
    txtLocator->setText(ToQString(NormaliseLocator(locator)));
    // Each hook is called only when it is set. Both run before SaveOperator writes the profile.
    if (links_.clusterConnect) links_.clusterConnect();
    if (links_.callsignServerLogin) links_.callsignServerLogin();
    SaveOperator(links_.store, *this);
    accept();
}

std::string frmOperator::Callsign() const {
    return FromQString(txtCallsign->text());
}

std::string frmOperator::Name() const {
    return FromQString(txtName->text());
}

std::string frmOperator::Email() const {
    return FromQString(txtEmail->text());
}

std::string frmOperator::QTH() const {
    return FromQString(txtQTH->text());
}

std::string frmOperator::Locator() const {
    return FromQString(txtLocator->text());
}

namespace {

struct OperatorKey {
    const char* key;
    ClickClearsLineEdit* frmOperator::*box;
};
// Load and save walk this same table, so every box is read and written under one key, in the same
// order.
constexpr OperatorKey kOperatorKeys[] = {{"Callsign", &frmOperator::txtCallsign},
                                         {"Name", &frmOperator::txtName},
                                         {"E-mail", &frmOperator::txtEmail},
                                         {"QTH", &frmOperator::txtQTH},
                                         {"Locator", &frmOperator::txtLocator}};

}  // namespace

void LoadOperator(ProfileStore& store, frmOperator& w) {
    const std::string section = store.Section("Operador");
    for (const OperatorKey& k : kOperatorKeys) {
        // A key that is missing gives nullopt, which empties its box rather than leaving the
        // earlier text.
        const std::optional<std::string> value = store.Read(section, k.key, kOperatorBuffer);
        (w.*k.box)->setText(value ? ToQString(*value) : QString());
    }
}

void SaveOperator(ProfileStore& store, frmOperator& w) {
    const std::string section = store.Section("Operador");
    for (const OperatorKey& k : kOperatorKeys)
        store.Write(section, k.key, FromQString((w.*k.box)->text()));
}

}  // namespace muv

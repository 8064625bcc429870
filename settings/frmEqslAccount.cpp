/*
 * Builds the eQSL account dialog and moves its user name and password between two length-limited
 * boxes and the profile's "EQSL" group. Form_Load fills the boxes through LoadEqslAccount, and
 * cmdOK_Click writes both back through SaveEqslAccount before accepting. The link button hands the
 * site address to the WebPages link.
 */
#include "settings/frmEqslAccount.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <utility>

#include "common/message_box.h"
#include "common/profile_store.h"
#include "platform/qt/qt_text.h"

namespace muv {

namespace {

// The read size of both account keys, and through AccountBox the limit of both boxes.
constexpr size_t kEqslBuffer = 50;

ClickClearsLineEdit* AccountBox(const char* name, QWidget* parent) {
    auto* box = new ClickClearsLineEdit(parent);
    box->setObjectName(name);
    // What the settings file gives back: a longer text would come back cut at the next load.
    box->setMaxLength(static_cast<int>(kEqslBuffer) - 1);
    return box;
}

}  // namespace

frmEqslAccount::frmEqslAccount(EqslAccountWindowLinks links, QWidget* parent)
    : QDialog(parent), links_(std::move(links)) {
    setObjectName("frmEqslAccount");
    // English captions until the interface language is applied.
    setWindowTitle("eQSL");
    txtUsuarioEQSL = AccountBox("txtUsuarioEQSL", this);
    txtPasswordEQSL = AccountBox("txtPasswordEQSL", this);
    // Only the display is masked: Password() and SaveEqslAccount read the box's plain text.
    txtPasswordEQSL->setEchoMode(QLineEdit::Password);
    // Both boxes report a cut text through the same links_.boxes.
    for (QLineEdit* box : {txtUsuarioEQSL, txtPasswordEQSL})
        TellWhenCut(box, links_.boxes);
    lblUser = new QLabel("Username:", this);
    lblUser->setObjectName("lblUser");
    lblPasswordGmail = new QLabel("Password:", this);
    imgEQSL = new QPushButton("eQSL.cc", this);
    imgEQSL->setObjectName("imgEQSL");
    imgEQSL->setFlat(true);
    imgEQSL->setCursor(Qt::PointingHandCursor);
    imgEQSL->setToolTip(kEqslSite);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");

    auto* grid = new QGridLayout(this);
    grid->addWidget(imgEQSL, 0, 0, 1, 2);
    grid->addWidget(lblUser, 1, 0);
    grid->addWidget(txtUsuarioEQSL, 1, 1);
    grid->addWidget(lblPasswordGmail, 2, 0);
    grid->addWidget(txtPasswordEQSL, 2, 1);
    grid->addWidget(cmdOK, 3, 1, Qt::AlignRight);

    connect(imgEQSL, &QPushButton::clicked, this, [this] { imgEQSL_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

void frmEqslAccount::Form_Load() {
    LoadEqslAccount(links_.store, *this);
    // The OK button is painted after the boxes are filled; the load does not touch it.
    PaintOkButton(cmdOK);
}

void frmEqslAccount::imgEQSL_Click() {
    links_.pages.Open(kEqslSite);
}

void frmEqslAccount::cmdOK_Click() {
    SaveEqslAccount(links_.store, *this);
    accept();
}

std::string frmEqslAccount::User() const {
    return FromQString(txtUsuarioEQSL->text());
}

std::string frmEqslAccount::Password() const {
    return FromQString(txtPasswordEQSL->text());
}

void LoadEqslAccount(ProfileStore& store, frmEqslAccount& w) {
    const std::string section = store.Section("EQSL");
    std::optional<std::string> user = store.Read(section, "Usuario", kEqslBuffer);
    // The callsign stands in only when Read gives nothing; the std::function is tested first
    // because the links may leave it unset, and then the box is left empty.
    if (!user && w.links_.operatorCallsign) user = w.links_.operatorCallsign();
    w.txtUsuarioEQSL->setText(ToQString(user.value_or("")));
    const std::optional<std::string> password = store.Read(section, "Password", kEqslBuffer);
    // A missing password empties the box rather than keeping whatever text it held.
    w.txtPasswordEQSL->setText(ToQString(password.value_or("")));
}

void SaveEqslAccount(ProfileStore& store, frmEqslAccount& w) {
    const std::string section = store.Section("EQSL");
    // Whatever the box holds is written, so a callsign that filled it at load is stored from the
    // first OK on.
    store.Write(section, "Usuario", FromQString(w.txtUsuarioEQSL->text()));
    store.Write(section, "Password", FromQString(w.txtPasswordEQSL->text()));
}

}  // namespace muv

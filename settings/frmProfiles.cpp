/*
 * Builds the user-profiles dialog, a grid of eight numbered name boxes with an OK button, and
 * reads and writes the names in the shared "User Profiles" section of the profile store. Form_Load
 * sets every box to its default name first, so LoadProfileNames only replaces boxes that have a
 * stored name. OK refills emptied boxes, renames the profile menu from the boxes and saves all
 * eight names. Boxes and labels use indexes 1 to 8.
 */
#include "settings/frmProfiles.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <utility>

#include "common/profile_store.h"
#include "platform/qt/qt_text.h"
#include "settings/profile_menu.h"

namespace muv {

namespace {

// Read length for a stored name; each box takes one character fewer, so 40 allows 39 characters.
constexpr size_t kNameBuffer = 40;
constexpr const char* kProfilesSection = "User Profiles";

// Profile 3 is stored under key "3".
std::string ProfileKey(int profile) {
    return std::to_string(profile);
}

}  // namespace

frmProfiles::frmProfiles(ProfilesWindowLinks links, QWidget* parent)
    : QDialog(parent), links_(std::move(links)) {
    // Keeps this window's loops and cmdOK_Click's menu loop over the same eight items.
    static_assert(kProfiles == ProfileMenu::kProfiles);
    setObjectName("frmProfiles");
    // English captions until the interface language is applied.
    setWindowTitle("User Profiles");
    lblUsuario = new QLabel("Username:", this);
    lblUsuario->setObjectName("lblUsuario");
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblUsuario, 0, 1);
    for (int i = 1; i <= kProfiles; ++i) {
        Label[i] = new QLabel(QString::number(i), this);
        Label[i]->setObjectName(QString("Label%1").arg(i));
        txtProfiles[i] = new ClickClearsLineEdit(this);
        txtProfiles[i]->setObjectName(QString("txtProfiles%1").arg(i));
        // What the settings file gives back: a longer name would come back cut at the next start.
        txtProfiles[i]->setMaxLength(static_cast<int>(kNameBuffer) - 1);
        TellWhenCut(txtProfiles[i], links_.boxes);
        grid->addWidget(Label[i], i, 0);
        grid->addWidget(txtProfiles[i], i, 1);
    }
    grid->addWidget(cmdOK, kProfiles + 1, 1, Qt::AlignRight);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

std::string frmProfiles::DefaultProfileName(int profile) {
    return "User" + std::to_string(profile);
}

std::string frmProfiles::ProfileName(int profile) const {
    // at() throws std::out_of_range for a profile above 8.
    return FromQString(txtProfiles.at(static_cast<size_t>(profile))->text());
}

void frmProfiles::Form_Load() {
    PaintOkButton(cmdOK);
    for (int i = 1; i <= kProfiles; ++i)
        txtProfiles[i]->setText(ToQString(DefaultProfileName(i)));
    LoadProfileNames(links_.store, *this);
}

void frmProfiles::cmdOK_Click() {
    for (int i = 1; i <= kProfiles; ++i)
        if (txtProfiles[i]->text().isEmpty()) txtProfiles[i]->setText(ToQString(DefaultProfileName(i)));
    for (int i = 1; i <= ProfileMenu::kProfiles; ++i) {
        const std::string name = ProfileName(i);
        links_.menu.SetProfileItemCaption(i, name);
        // Only the ticked profile's name also becomes the menu's own caption.
        if (links_.menu.ProfileItemTicked(i)) links_.menu.SetProfileMenuCaption(name);
    }
    SaveProfileNames(links_.store, *this);
    accept();
}

void LoadProfileNames(ProfileStore& store, frmProfiles& w) {
    for (int i = 1; i <= frmProfiles::kProfiles; ++i) {
        const std::optional<std::string> name = store.Read(kProfilesSection, ProfileKey(i), kNameBuffer);
        // With no stored key, the box keeps the default that Form_Load set.
        if (name) w.txtProfiles[i]->setText(ToQString(*name));
    }
}

void SaveProfileNames(ProfileStore& store, frmProfiles& w) {
    for (int i = 1; i <= frmProfiles::kProfiles; ++i)
        store.Write(kProfilesSection, ProfileKey(i), w.ProfileName(i));
}

}  // namespace muv

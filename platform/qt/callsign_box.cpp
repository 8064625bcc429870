/*
 * Rewrites a callsign box's text to its capitalised one-line form, touching the box only when that
 * form differs.
 */
#include "platform/qt/callsign_box.h"

#include <QLineEdit>
#include <string>

#include "common/cp1252.h"
#include "platform/qt/qt_text.h"

namespace muv {

bool KeepCallsignAsShown(QLineEdit* box) {
    const std::string text = FromQString(box->text());
    const std::string shown = Utf8ToUpper(OneLineText(text));
    // Already in shown form: nothing is set, so a call from the box's own change handling ends
    // after one rewrite.
    if (shown == text) return false;
    box->setText(ToQString(shown));
    box->setCursorPosition(static_cast<int>(box->text().size()));
    return true;
}

}  // namespace muv

/*
 * Shows the operator a message box when a length-limited line edit refuses input because it is
 * full; each box gets one connection, and a flag keeps rejections from stacking boxes.
 */
#include "platform/qt/box_limits.h"

#include <QLineEdit>
#include <QMetaObject>

#include "common/message_box.h"

namespace muv {

void TellWhenCut(QLineEdit* box, MessageBoxes* boxes, std::string what, std::string title) {
    constexpr const char* kLinked = "muvCutTold";
    constexpr const char* kTold = "muvCutBeingTold";
    // The property marks a box already connected, so a second call adds no second handler.
    if (!boxes || box->property(kLinked).toBool()) return;
    box->setProperty(kLinked, true);
    QObject::connect(box, &QLineEdit::inputRejected, box, [=] {
        // A box refuses keys for other reasons too (a validator): only a full one has cut anything.
        if (box->text().size() < box->maxLength() || box->property(kTold).toBool()) return;
        // Set before the queued call, so rejections arriving before the message is shown ask for
        // no other.
        box->setProperty(kTold, true);
        QMetaObject::invokeMethod(
            box,
            [=] {
                boxes->Show(what + " holds at most " + std::to_string(box->maxLength()) +
                                " characters: the rest was left out.",
                            title, BoxIcon::Exclamation);
                // Cleared once Show returns, so a later refusal tells again.
                box->setProperty(kTold, false);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace muv

// Text boxes with a length limit: what goes beyond the limit is left out, and the operator hears of it.
#pragma once

#include <string>

class QLineEdit;

namespace muv {

class MessageBoxes;

// Tells the operator when a text box has left out what went beyond its length (box->maxLength(), read
// when the cut happens, so a limit set later counts): a paste cut short, or a key typed into a full box.
// The box "<what> holds at most N characters: the rest was left out." comes once the text is in, one for
// the keys refused before it shows. A box is linked once; nothing is told without boxes. Every box of
// the program with a length limit is linked through here.
void TellWhenCut(QLineEdit* box, MessageBoxes* boxes, std::string what = "This box",
                 std::string title = "Text Error");

}  // namespace muv

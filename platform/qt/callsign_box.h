// Text boxes that hold a callsign: the operator's own, or a partner's.
#pragma once

class QLineEdit;

namespace muv {

// Gives a callsign box the callsign as it shows: in capitals, and without what shows as nothing
// (OneLineText), whether the text was typed, pasted or put there by the program. What is logged, sent to
// the servers and compared with the operator's own call is then the call the operator sees. Returns true
// when the box's text was replaced (the caret then stands at its end); the change has run the box's
// change handling once more, with the new text.
bool KeepCallsignAsShown(QLineEdit* box);

}  // namespace muv

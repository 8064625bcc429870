// Waiting without a nested event loop: events other than the operator's input run meanwhile (timers,
// sockets, the sound device's progress). A nested loop would return at once once the program has been
// asked to quit; this does not. Nothing that waits for the operator comes up meanwhile (ModalHold):
// what waits here is the program's own work, such as the release of a keyed transmitter.
#pragma once

namespace muv {

void LetEventsRun(int milliseconds);

// While the program's thread waits on a sound library's thread or on a child process, the window keeps
// answering: it is drawn and the window system's questions are answered, but neither the operator's
// input nor the program's timers and sockets run, so that nothing of the program moves on under the
// wait, and nothing that waits for the operator comes up.
void InstallWaitingPump();

}  // namespace muv

// A keeper that runs a rigctld holds a mark for the rig's port for as long as it lives, its rigctld's
// stop included: a listening socket in Linux's abstract namespace, "muv-rig-keeper:PORT". A MUV that
// finds a rigctld answering at a rig's port knows by the mark that a MUV runs it (an earlier MUV's,
// still releasing the rig or stopping rigctld) and that it is not the operator's own, and waits for the
// mark to go. Plain C++: the rig server and muv-rig-keeper both use it.
#pragma once

namespace muv {

// The mark's socket, held open until the keeper ends; -1 when it could not be made (another keeper
// holds the port's mark).
int HoldKeeperMark(int port);

// What ReachKeeperMark gives when a keeper of this user holds the mark but takes no connection now.
constexpr int kKeeperMarkBusy = -2;

// -1 when no keeper of this user holds the port's mark; kKeeperMarkBusy; or a connection to the mark
// (non-blocking, closed on exec), which reads as hung up once that keeper has ended.
int ReachKeeperMark(int port);

}  // namespace muv

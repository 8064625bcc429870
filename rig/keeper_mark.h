// A keeper that runs a rigctld holds a mark for the rig's port for as long as it lives, its rigctld's
// stop included: a listening socket, "muv-rig-keeper-PORT", in a folder that only this account can
// enter: $XDG_RUNTIME_DIR when it is this account's alone, else ${TMPDIR:-/tmp}/muv-UID, else
// ~/.cache/muv, each a real folder (not a link) owned by this account that no other may enter, made when
// it is missing. A MUV that finds a rigctld answering at a rig's port knows by the mark that a MUV of
// this account runs it (an earlier MUV's, still releasing the rig or stopping rigctld) and that it is not
// the operator's own, and waits for the mark to go. No other account can take the mark, answer for it
// or stand in its way. Plain C++: the rig server and muv-rig-keeper both use it.
#pragma once

namespace muv {

// The mark's socket, held open until the keeper ends; -1 when it could not be made (another keeper
// holds the port's mark, or this account has no private folder for it). A mark left behind by a keeper
// that was killed, or held by a process of another account, is taken over.
int HoldKeeperMark(int port);

// What ReachKeeperMark gives when a keeper of this user holds the mark but takes no connection now.
constexpr int kKeeperMarkBusy = -2;

// -1 when no keeper of this user holds the port's mark; kKeeperMarkBusy; or a connection to the mark
// (non-blocking, closed on exec), which reads as hung up once that keeper has ended.
int ReachKeeperMark(int port);

}  // namespace muv

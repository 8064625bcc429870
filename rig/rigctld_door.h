// The way in to the rigctld that muv-rig-keeper runs in a network namespace of its own, where nothing of
// this computer reaches it: the keeper listens at the rig's port on this computer's loopback in rigctld's
// place, lets in only connections whose other end is a socket of the operator's own account, and carries
// each through, both ways, over a connection of its own to rigctld inside that namespace. A connection of
// another account's is closed at once, unanswered.
//
// Bounded, and never waiting: at most kPassages connections at a time (one more is closed at once), at
// most kHeldBytes held for each way of each, and a side that does not take what is held for it is not read
// from until it does; so a client that says nothing, or floods, or reads nothing, costs only its own
// connection. Plain POSIX, driven by the keeper's poll.
#pragma once

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "rig/port_owner.h"

namespace muv {

class RigctldDoor {
public:
    static constexpr size_t kPassages = 32;
    static constexpr size_t kHeldBytes = 64 * 1024;

    RigctldDoor() = default;
    ~RigctldDoor() { Close(); }
    RigctldDoor(const RigctldDoor&) = delete;
    RigctldDoor& operator=(const RigctldDoor&) = delete;

    // Takes 127.0.0.1:port in the network namespace that the keeper is in now, the computer's own, and
    // keeps that namespace's socket tables, by which the owner of each connection is known later. 0, or
    // why it could not.
    int Open(int port);
    bool IsOpen() const { return listener_ >= 0; }
    // From now on connections are taken (once rigctld listens): until then one is refused, as by a port
    // where nothing listens yet.
    void Listen();
    // Closes the door and every connection through it.
    void Close();

    // The descriptors to poll are added to `fds`; Serve then takes the same vector back, polled.
    void Watch(std::vector<pollfd>& fds);
    void Serve(const std::vector<pollfd>& fds);

private:
    // What one side has said that the other has not taken yet.
    struct Flow {
        std::string held;
        bool ended = false;  // the side that says it has closed its end
        bool shut = false;   // and that end has been passed on
    };
    // One connection let in, and its own connection to rigctld.
    struct Passage {
        int client = -1;
        int rigctld = -1;
        bool connecting = true;
        Flow toRigctld;
        Flow toClient;
        bool broken = false;
    };

    void TakeConnections();
    void Pass(Passage& passage, short clientEvents, short rigctldEvents);
    static void Drop(Passage& passage);

    int port_ = 0;
    int listener_ = -1;
    bool listening_ = false;
    std::unique_ptr<ProcSocketTables> tables_;
    std::vector<Passage> passages_;
    size_t first_ = 0;  // where Watch put the door's descriptors
    size_t watched_ = 0;
};

}  // namespace muv

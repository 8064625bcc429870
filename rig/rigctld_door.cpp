#include "rig/rigctld_door.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace muv {

namespace {

// How many waiting connections one turn takes: a flood of them does not hold up the keeper's other work.
constexpr int kTakenAtOnce = 16;

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// rigctld's answers are short lines: each goes on at once rather than waiting for the last one's
// acknowledgement.
void SendAtOnce(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

int RigctldDoor::Open(int port) {
    Close();
    tables_ = std::make_unique<ProcSocketTables>();
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return errno;
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(port);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int why = errno;
        Close();
        return why;
    }
    port_ = port;
    return 0;
}

void RigctldDoor::Listen() {
    if (listener_ >= 0 && !listening_) listening_ = listen(listener_, 16) == 0;
}

void RigctldDoor::Close() {
    for (Passage& passage : passages_)
        Drop(passage);
    passages_.clear();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    listening_ = false;
}

void RigctldDoor::Watch(std::vector<pollfd>& fds) {
    first_ = fds.size();
    watched_ = passages_.size();
    if (listening_) fds.push_back({listener_, POLLIN, 0});
    // A side asked for nothing is left out rather than watched for nothing: it would wake the poll again
    // and again with a hang-up that is not read yet.
    const auto watch = [&fds](int fd, short events) { fds.push_back({events != 0 ? fd : -1, events, 0}); };
    for (const Passage& p : passages_) {
        const auto reading = [](const Flow& flow) { return !flow.ended && flow.held.size() < kHeldBytes; };
        watch(p.client, static_cast<short>((reading(p.toRigctld) ? POLLIN : 0) |
                                           (!p.toClient.held.empty() ? POLLOUT : 0)));
        watch(p.rigctld, static_cast<short>(p.connecting ? POLLOUT
                                                         : (reading(p.toClient) ? POLLIN : 0) |
                                                               (!p.toRigctld.held.empty() ? POLLOUT : 0)));
    }
}

void RigctldDoor::Serve(const std::vector<pollfd>& fds) {
    size_t at = first_;
    const bool knocked = listening_ && at < fds.size() && (fds[at++].revents & POLLIN) != 0;
    for (size_t i = 0; i < watched_ && at + 1 < fds.size(); ++i, at += 2)
        Pass(passages_[i], fds[at].revents, fds[at + 1].revents);
    watched_ = 0;
    for (Passage& passage : passages_)
        if (passage.broken) Drop(passage);
    passages_.erase(
        std::remove_if(passages_.begin(), passages_.end(), [](const Passage& p) { return p.broken; }),
        passages_.end());
    if (knocked) TakeConnections();
}

void RigctldDoor::TakeConnections() {
    std::vector<int> taken;
    for (int n = 0; n < kTakenAtOnce; ++n) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        taken.push_back(fd);
    }
    if (taken.empty()) return;
    // The tables of the computer's own namespace, read once the connections are taken: each connecting
    // socket is there, with its owner, until its process lets go of it.
    const std::vector<ProcSocket> sockets = tables_->Read();
    for (const int client : taken) {
        if (passages_.size() >= kPassages || !PeerOfThisAccount(client, sockets)) {
            close(client);
            continue;
        }
        // Made in the namespace the keeper is in now, rigctld's.
        const int rigctld = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_in address = Loopback(port_);
        const int connected =
            rigctld < 0 ? -1 : connect(rigctld, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (rigctld < 0 || (connected != 0 && errno != EINPROGRESS)) {
            if (rigctld >= 0) close(rigctld);
            close(client);
            continue;
        }
        SendAtOnce(client);
        SendAtOnce(rigctld);
        Passage passage;
        passage.client = client;
        passage.rigctld = rigctld;
        passage.connecting = connected != 0;
        passages_.push_back(std::move(passage));
    }
}

void RigctldDoor::Pass(Passage& p, short clientEvents, short rigctldEvents) {
    // Reads what the side has said while there is room for it; false on a fault.
    const auto take = [](int fd, Flow& flow) {
        char buffer[16384];
        while (!flow.ended && flow.held.size() < kHeldBytes) {
            const ssize_t got = read(fd, buffer, std::min(sizeof buffer, kHeldBytes - flow.held.size()));
            if (got > 0) {
                flow.held.append(buffer, static_cast<size_t>(got));
            } else if (got == 0) {
                flow.ended = true;
            } else if (errno != EINTR) {
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
        }
        return true;
    };
    // Gives the side what it will take of what is held for it, and its end once all is given.
    const auto give = [](int fd, Flow& flow) {
        while (!flow.held.empty()) {
            const ssize_t sent = send(fd, flow.held.data(), flow.held.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                flow.held.erase(0, static_cast<size_t>(sent));
            } else if (sent < 0 && errno != EINTR) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
                break;
            }
        }
        if (flow.ended && flow.held.empty() && !flow.shut) {
            shutdown(fd, SHUT_WR);
            flow.shut = true;
        }
        return true;
    };

    if (p.connecting && rigctldEvents != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(p.rigctld, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            p.broken = true;  // rigctld takes no connection: neither does the door
            return;
        }
        p.connecting = false;
    }
    bool fine = clientEvents == 0 || take(p.client, p.toRigctld);
    if (fine && !p.connecting && rigctldEvents != 0) fine = take(p.rigctld, p.toClient);
    if (fine && !p.connecting) fine = give(p.rigctld, p.toRigctld);
    if (fine) fine = give(p.client, p.toClient);
    p.broken = !fine || (p.toRigctld.shut && p.toClient.shut);
}

void RigctldDoor::Drop(Passage& p) {
    for (int* fd : {&p.client, &p.rigctld}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

}  // namespace muv

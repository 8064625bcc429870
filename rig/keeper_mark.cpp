#include "rig/keeper_mark.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace muv {

namespace {

// The address of the port's mark; its length goes to `length`.
sockaddr_un MarkAddress(int port, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "muv-rig-keeper:" + std::to_string(port);
    // sun_path[0] stays 0: the abstract namespace, where nothing is left behind on the file system.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

}  // namespace

int HoldKeeperMark(int port) {
    socklen_t length = 0;
    const sockaddr_un address = MarkAddress(port, length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ReachKeeperMark(int port) {
    socklen_t length = 0;
    const sockaddr_un address = MarkAddress(port, length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int why = errno;
        close(fd);
        // A full backlog: held, but the holder cannot be asked who it is.
        return why == EAGAIN ? kKeeperMarkBusy : -1;
    }
    // Anyone may take a name in the abstract namespace: only a process of this user counts.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace muv

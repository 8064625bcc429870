#include "rig/keeper_mark.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace muv {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A folder that only this account can enter, open (O_PATH): a folder itself (a link, whoever made it,
// is not followed), this account's, and closed to everyone else; -1 when it is not. `make`: it is made
// when missing.
int OpenPrivateFolder(const std::string& path, bool make) {
    if (path.empty() || path[0] != '/') return -1;
    if (make && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat s {};
    if (fstat(fd, &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == geteuid() && (s.st_mode & 077) == 0)
        return fd;
    close(fd);
    return -1;
}

// The folder where this account's marks are kept, open; -1 when it has none.
int OpenMarkFolder() {
    if (const int fd = OpenPrivateFolder(Environment("XDG_RUNTIME_DIR"), false); fd >= 0) return fd;
    std::string temporary = Environment("TMPDIR");
    if (temporary.empty() || temporary[0] != '/') temporary = "/tmp";
    while (temporary.size() > 1 && temporary.back() == '/')
        temporary.pop_back();
    if (const int fd = OpenPrivateFolder(temporary + "/muv-" + std::to_string(geteuid()), true); fd >= 0)
        return fd;
    // Another account may have taken that name: the home folder is out of its reach.
    std::string home = Environment("HOME");
    if (home.empty())
        if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir) home = user->pw_dir;
    if (home.empty() || home[0] != '/') return -1;
    mkdir((home + "/.cache").c_str(), 0700);
    return OpenPrivateFolder(home + "/.cache/muv", true);
}

// The port's mark in its folder, reached through the folder as opened and checked (however long the
// folder's own path), and the mark's name in it.
struct MarkAddress {
    int folder = -1;
    std::string name;
    sockaddr_un address{};

    explicit MarkAddress(int port)
        : folder(OpenMarkFolder()), name("muv-rig-keeper-" + std::to_string(port)) {
        address.sun_family = AF_UNIX;
        const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    }
    ~MarkAddress() {
        if (folder >= 0) close(folder);
    }
    MarkAddress(const MarkAddress&) = delete;
    MarkAddress& operator=(const MarkAddress&) = delete;

    bool Known() const { return folder >= 0; }
    const sockaddr* Where() const { return reinterpret_cast<const sockaddr*>(&address); }
    static socklen_t Length() { return sizeof(sockaddr_un); }
};

// Who listens at the mark: a connection to it (non-blocking, closed on exec) when a process of this
// account does; -1 when nobody does, or a process of another account, whatever let it into the folder;
// kKeeperMarkBusy when its backlog is full and it cannot be asked.
int ConnectToMark(const MarkAddress& mark) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, mark.Where(), mark.Length()) != 0) {
        const int why = errno;
        close(fd);
        return why == EAGAIN ? kKeeperMarkBusy : -1;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int HoldKeeperMark(int port) {
    const MarkAddress mark(port);
    if (!mark.Known()) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    bool bound = bind(fd, mark.Where(), mark.Length()) == 0;
    if (!bound && errno == EADDRINUSE) {
        // Left behind by a keeper that was killed, or put there by another account: taken over unless a
        // keeper of this account holds it.
        const int holder = ConnectToMark(mark);
        if (holder >= 0) close(holder);
        bound = holder == -1 && unlinkat(mark.folder, mark.name.c_str(), 0) == 0 &&
                bind(fd, mark.Where(), mark.Length()) == 0;
    }
    if (!bound || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ReachKeeperMark(int port) {
    const MarkAddress mark(port);
    return mark.Known() ? ConnectToMark(mark) : -1;
}

}  // namespace muv

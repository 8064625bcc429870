#include "rig/port_owner.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace muv {

namespace {

constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool HexDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// "0100007F:38E0": the kernel prints each 32-bit word of the address, in the order of memory, as a
// number in the machine's own byte order, and then the port.
bool ParseAddress(const std::string& text, bool v6, unsigned char* address, int& port) {
    const size_t colon = text.find(':');
    const size_t words = v6 ? 4 : 1;
    if (colon != words * 8 || text.size() - colon - 1 != 4 || !HexDigits(text.substr(0, colon)) ||
        !HexDigits(text.substr(colon + 1)))
        return false;
    unsigned char bytes[16] = {};
    for (size_t word = 0; word < words; ++word) {
        const uint32_t value =
            static_cast<uint32_t>(std::strtoul(text.substr(word * 8, 8).c_str(), nullptr, 16));
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (v6) {
        std::memcpy(address, bytes, 16);
    } else {
        std::memcpy(address, kMappedPrefix, 12);
        std::memcpy(address + 12, bytes, 4);
    }
    port = static_cast<int>(std::strtol(text.c_str() + colon + 1, nullptr, 16));
    return true;
}

bool Decimal(const std::string& text, unsigned long& value) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return true;
}

// A socket's own address as the tables keep it.
bool Address(const sockaddr_storage& socket, unsigned char* address, int& port) {
    if (socket.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(socket);
        std::memcpy(address, kMappedPrefix, 12);
        std::memcpy(address + 12, &v4.sin_addr, 4);
        port = ntohs(v4.sin_port);
        return true;
    }
    if (socket.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(socket);
        std::memcpy(address, &v6.sin6_addr, 16);
        port = ntohs(v6.sin6_port);
        return true;
    }
    return false;
}

// Whether a socket listening on the address (bound to it, or to every address) takes connections to
// `to`: an IPv4 socket bound to every address takes only IPv4 connections, an IPv6 one either kind.
bool TakesConnectionsTo(const unsigned char* listening, const unsigned char* to) {
    static const unsigned char kAny6[16] = {};
    static const unsigned char kAny4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
    return std::memcmp(listening, to, 16) == 0 || std::memcmp(listening, kAny6, 16) == 0 ||
           (std::memcmp(listening, kAny4, 16) == 0 && std::memcmp(to, kMappedPrefix, 12) == 0);
}

// The two ends of a connected socket, as the tables keep addresses.
struct Ends {
    unsigned char here[16] = {};
    unsigned char there[16] = {};
    int herePort = 0;
    int therePort = 0;

    bool Of(int fd) {
        sockaddr_storage mine{}, theirs{};
        socklen_t mineLength = sizeof mine, theirsLength = sizeof theirs;
        return getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLength) == 0 &&
               getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) == 0 &&
               Address(mine, here, herePort) && Address(theirs, there, therePort);
    }
    // The socket at the other end; none when it is on another computer, or gone.
    const ProcSocket* PeerIn(const std::vector<ProcSocket>& sockets) const {
        const ProcSocket* peer = nullptr;
        for (const ProcSocket& s : sockets)
            if (s.localPort == therePort && s.remotePort == herePort &&
                std::memcmp(s.local, there, 16) == 0 && std::memcmp(s.remote, here, 16) == 0 &&
                s.state != kTcpListening)
                peer = &s;
        return peer;
    }
};

}  // namespace

std::vector<ProcSocket> ParseProcSockets(std::string_view table, bool v6) {
    std::vector<ProcSocket> sockets;
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;  // the heading, or not an entry
        ProcSocket s;
        unsigned long uidValue = 0;
        if (!ParseAddress(local, v6, s.local, s.localPort) ||
            !ParseAddress(remote, v6, s.remote, s.remotePort) || state.size() != 2 || !HexDigits(state) ||
            !Decimal(uid, uidValue) || !Decimal(inode, s.inode))
            continue;
        s.state = static_cast<int>(std::strtol(state.c_str(), nullptr, 16));
        s.uid = static_cast<uid_t>(uidValue);
        sockets.push_back(s);
    }
    return sockets;
}

ProcSocketTables::ProcSocketTables() {
    fds_[0] = open("/proc/self/net/tcp", O_RDONLY | O_CLOEXEC);
    fds_[1] = open("/proc/self/net/tcp6", O_RDONLY | O_CLOEXEC);
}

ProcSocketTables::~ProcSocketTables() {
    for (const int fd : fds_)
        if (fd >= 0) close(fd);
}

std::vector<ProcSocket> ProcSocketTables::Read() const {
    std::vector<ProcSocket> all;
    for (const bool v6 : {false, true}) {
        const int fd = fds_[v6 ? 1 : 0];
        if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) continue;
        std::string text;
        char buffer[16384];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            text.append(buffer, static_cast<size_t>(got));
        }
        const std::vector<ProcSocket> some = ParseProcSockets(text, v6);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

std::vector<ProcSocket> ProcSockets() {
    return ProcSocketTables().Read();
}

bool PeerOfAnotherAccount(int fd) {
    Ends ends;
    if (!ends.Of(fd)) return false;
    const std::vector<ProcSocket> sockets = ProcSockets();
    const ProcSocket* peer = ends.PeerIn(sockets);
    if (!peer) return false;  // on another computer, or gone
    // An accepted connection belongs to the process that accepted it.
    if (peer->inode != 0) return peer->uid != geteuid();
    // One not yet accepted is the listener's: bound to the address itself, else to every address.
    const ProcSocket* listener = nullptr;
    for (const ProcSocket& s : sockets) {
        if (s.state != kTcpListening || s.localPort != ends.therePort ||
            !TakesConnectionsTo(s.local, ends.there))
            continue;
        if (std::memcmp(s.local, ends.there, 16) == 0) return s.uid != geteuid();
        if (!listener || s.uid != geteuid()) listener = &s;
    }
    return listener && listener->uid != geteuid();
}

bool PeerOfThisAccount(int fd, const std::vector<ProcSocket>& sockets) {
    Ends ends;
    if (!ends.Of(fd)) return false;
    const ProcSocket* peer = ends.PeerIn(sockets);
    return peer && peer->inode != 0 && peer->uid == geteuid();
}

std::string HeldByAnotherAccount(const std::string& where) {
    return where + " is held by another account on this computer: MUV does not use it";
}

}  // namespace muv

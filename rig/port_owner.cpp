#include "rig/port_owner.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace muv {

namespace {

constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool HexDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// A whole field as a number in the base; false when it is not one.
template <class T>
bool Number(std::string_view text, T& value, int base) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:38E0": the kernel prints each 32-bit word of the address, in the order of memory, as a
// number in the machine's own byte order, and then the port.
bool ParseAddress(std::string_view text, bool v6, unsigned char* address, int& port) {
    const size_t colon = text.find(':');
    const size_t words = v6 ? 4 : 1;
    if (colon != words * 8 || text.size() - colon - 1 != 4 || !HexDigits(text.substr(0, colon)) ||
        !HexDigits(text.substr(colon + 1)))
        return false;
    unsigned char bytes[16] = {};
    for (size_t word = 0; word < words; ++word) {
        uint32_t value = 0;
        if (!Number(text.substr(word * 8, 8), value, 16)) return false;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (v6) {
        std::memcpy(address, bytes, 16);
    } else {
        std::memcpy(address, kMappedPrefix, 12);
        std::memcpy(address + 12, bytes, 4);
    }
    return Number(text.substr(colon + 1), port, 16);
}

bool Decimal(std::string_view text, unsigned long& value) {
    if (text.size() > 19 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return Number(text, value, 10);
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
    // Whether a socket of the tables is the one at the other end.
    bool IsPeer(const ProcSocket& s) const {
        return s.localPort == therePort && s.remotePort == herePort && std::memcmp(s.local, there, 16) == 0 &&
               std::memcmp(s.remote, here, 16) == 0 && s.state != kTcpListening;
    }
    // The socket at the other end (the last the tables list); none when it is on another computer, or
    // gone.
    const ProcSocket* PeerIn(const std::vector<ProcSocket>& sockets) const {
        const ProcSocket* peer = nullptr;
        for (const ProcSocket& s : sockets)
            if (IsPeer(s)) peer = &s;
        return peer;
    }
};

// One entry of a table's text; false for the heading and for a line that is no entry.
bool ParseProcLine(std::string_view line, bool v6, ProcSocket& s) {
    // slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode
    std::string_view fields[10];
    size_t count = 0;
    for (size_t p = line.find_first_not_of(' '); p != std::string_view::npos && count < 10;
         p = line.find_first_not_of(' ', p)) {
        const size_t q = std::min(line.find(' ', p), line.size());
        fields[count++] = line.substr(p, q - p);
        p = q;
    }
    unsigned long uid = 0;
    if (count < 10 || !ParseAddress(fields[1], v6, s.local, s.localPort) ||
        !ParseAddress(fields[2], v6, s.remote, s.remotePort) || fields[3].size() != 2 || !HexDigits(fields[3]) ||
        !Number(fields[3], s.state, 16) || !Decimal(fields[7], uid) || !Decimal(fields[9], s.inode))
        return false;
    s.uid = static_cast<uid_t>(uid);
    return true;
}

// Calls seen(socket) for each entry of the table open at fd, read from its start in memory of a fixed
// size: the rig's connection looks every time it is made, and allocates nothing for it.
template <class Seen>
void ScanTable(int fd, bool v6, Seen& seen) {
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return;
    char buffer[16384];
    size_t held = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        held += static_cast<size_t>(got);
        size_t start = 0;
        for (;;) {
            const std::string_view rest(buffer + start, held - start);
            const size_t end = rest.find('\n');
            if (end == std::string_view::npos) break;
            ProcSocket s;
            if (ParseProcLine(rest.substr(0, end), v6, s)) seen(s);
            start += end + 1;
        }
        std::memmove(buffer, buffer + start, held - start);
        held -= start;
        if (held == sizeof buffer) held = 0;  // a line longer than the buffer is no entry
    }
}

}  // namespace

std::vector<ProcSocket> ParseProcSockets(std::string_view table, bool v6) {
    std::vector<ProcSocket> sockets;
    size_t at = 0;
    while (at < table.size()) {
        const size_t end = std::min(table.find('\n', at), table.size());
        ProcSocket s;
        if (ParseProcLine(table.substr(at, end - at), v6, s)) sockets.push_back(s);
        at = end + 1;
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
    auto keep = [&all](const ProcSocket& s) { all.push_back(s); };
    for (const bool v6 : {false, true})
        ScanTable(fds_[v6 ? 1 : 0], v6, keep);
    return all;
}

std::vector<ProcSocket> ProcSockets() {
    return ProcSocketTables().Read();
}

bool PeerOfAnotherAccount(int fd) {
    Ends ends;
    if (!ends.Of(fd)) return false;
    const int tables[2] = {open("/proc/self/net/tcp", O_RDONLY | O_CLOEXEC),
                           open("/proc/self/net/tcp6", O_RDONLY | O_CLOEXEC)};
    const auto closed = [&tables] {
        for (const int table : tables)
            if (table >= 0) close(table);
    };
    std::optional<ProcSocket> peer;
    auto findPeer = [&](const ProcSocket& s) {
        if (ends.IsPeer(s)) peer = s;
    };
    for (const bool v6 : {false, true})
        ScanTable(tables[v6 ? 1 : 0], v6, findPeer);
    if (!peer) {  // on another computer, or gone
        closed();
        return false;
    }
    // An accepted connection belongs to the process that accepted it.
    if (peer->inode != 0) {
        closed();
        return peer->uid != geteuid();
    }
    // One not yet accepted is the listener's: bound to the address itself, else to every address.
    std::optional<uid_t> exact, any;
    auto findListener = [&](const ProcSocket& s) {
        if (s.state != kTcpListening || s.localPort != ends.therePort || !TakesConnectionsTo(s.local, ends.there))
            return;
        if (std::memcmp(s.local, ends.there, 16) == 0) {
            if (!exact) exact = s.uid;
        } else if (!any || s.uid != geteuid()) {
            any = s.uid;
        }
    };
    for (const bool v6 : {false, true})
        ScanTable(tables[v6 ? 1 : 0], v6, findListener);
    closed();
    if (exact) return *exact != geteuid();
    return any && *any != geteuid();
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

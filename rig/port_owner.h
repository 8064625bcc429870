// Whose TCP sockets are on this computer, as the kernel lists them in /proc/net/tcp and /proc/net/tcp6: a
// rigctld port on this computer may be held by another account's program, which MUV must never take for
// the operator's rigctld. Plain C++: the rig engine, the rig server and muv-rig-keeper all use it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace muv {

// One socket of the kernel's tables. Addresses are kept as IPv6 addresses, an IPv4 one mapped
// (::ffff:a.b.c.d), so that the two tables compare.
struct ProcSocket {
    unsigned char local[16] = {};
    int localPort = 0;
    unsigned char remote[16] = {};
    int remotePort = 0;
    int state = 0;  // the kernel's TCP state: 1 established, 10 listening
    uid_t uid = 0;
    unsigned long inode = 0;  // 0 for a connection that no process has accepted yet
};

constexpr int kTcpListening = 10;

// The sockets of one table's text (`v6`: the tcp6 table); lines that are not such an entry are skipped.
std::vector<ProcSocket> ParseProcSockets(std::string_view table, bool v6);

// Both tables of the network namespace that this process is in when they are opened, kept open: read
// again later, they still give that namespace's sockets, whichever namespace the process is in by then,
// and its owners' ids as this process's user namespace then numbered them.
class ProcSocketTables {
public:
    ProcSocketTables();
    ~ProcSocketTables();
    ProcSocketTables(const ProcSocketTables&) = delete;
    ProcSocketTables& operator=(const ProcSocketTables&) = delete;

    // Both tables as the kernel gives them now.
    std::vector<ProcSocket> Read() const;

private:
    int fds_[2] = {-1, -1};  // tcp, tcp6
};

// Both tables of this process's network namespace as the kernel gives them now.
std::vector<ProcSocket> ProcSockets();

// Whether the other end of the connected TCP socket is another account's socket on this computer: the
// socket that accepted the connection, or, until one has, the socket listening where the connection went.
// False for a peer on another computer, and when the other end has gone.
bool PeerOfAnotherAccount(int fd);

// Whether the other end of the connected TCP socket, as the tables give the sockets, is a socket of this
// account's on this computer. Only a socket that a process still holds tells its owner: false for one
// that has gone or been let go of (closed at once after connecting), as for a peer on another computer
// and for one of another account.
bool PeerOfThisAccount(int fd, const std::vector<ProcSocket>& sockets);

// What MUV says of a rigctld address (or port) where another account's program answers.
std::string HeldByAnotherAccount(const std::string& where);

}  // namespace muv

// muv-rig-keeper: runs one rigctld for MUV, or guards the operator's own or the serial port that keys the
// transmitter, and sees that the rig is never left keyed.
//
//   muv-rig-keeper PORT RIGCTLD [ARGUMENT...]
//   muv-rig-keeper --guard HOST PORT
//   muv-rig-keeper --line-guard [TEXT]
//   muv-rig-keeper --help, muv-rig-keeper --version   answers and exits, as MUV's other programs do
//
// The first form checks the arguments against rigctld's options (rig/rigctld_options.h) and starts
// RIGCTLD with them and "-T 127.0.0.1 -t PORT", so that the rig is reached on loopback only, and with
// "-vv" unless they set how much rigctld says: then rigctld tells its errors (a serial device it cannot
// open, a rig that does not answer) on its standard error, which is the keeper's. Once
// rigctld listens, the keeper makes sure that none of its listening sockets is bound beyond loopback,
// and stops it when one is. Its standard input is a pipe whose other end only MUV holds: when that end
// closes, MUV has ended or no longer wants the rig, whether it closed the pipe itself or was killed
// outright. MUV also tells the keeper on it, as it tells the guard below, whether the rig may be keyed:
// "1" as it keys the rig and every second while it is keyed, "0" once the rig has confirmed its release.
// A MUV that has said "1" and then nothing for 10 s has stopped or hangs: the keeper releases the rig as
// below but keeps rigctld, and a MUV that goes on finds the rig released. When MUV's end closes, the keeper
// tells rigctld "T 0" until rigctld has taken it and a reading of the PTT asked after that answer says 0
// (for a minute at most), and then stops rigctld. When the last it heard is "0" it only tells rigctld
// "T 0" once more, briefly (another program may have keyed the rig through this rigctld; a reading of the
// PTT may come from rigctld's cache, older than such a keying), and stops rigctld at once: a rig
// released, answering or not, is not held a minute longer, nor its serial port and rigctld's port with it.
// SIGTERM asks for the same.
// For its whole life the keeper holds the port's mark (rig/keeper_mark.h), by which a MUV started
// meanwhile knows the rigctld at the port for one that a MUV runs, not the operator's own. rigctld ends
// with the keeper, however the keeper ends.
//
// rigctld answers whoever connects, and takes no password that holds for one connection only: so it runs in
// a network namespace of its own (an unprivileged user and network namespace, the account's own ids mapped
// to themselves), where nothing of this computer reaches it, and the keeper listens at 127.0.0.1:PORT in its
// place and lets through only connections of the operator's own account (rig/rigctld_door.h). Where no such
// namespace can be made (the system forbids it), or where rigctld must reach its rig over the network (a rig
// that another program serves, or one on the local network), rigctld listens at the port itself, as any
// rigctld does: the keeper says so on its standard error, and "shared network" or "shared ERRNO" on its
// standard input, for MUV to tell the operator that other accounts of this computer can reach it.
//
// The second form runs no rigctld: it guards the operator's own rigctld at HOST:PORT, which MUV uses as
// it is. It holds a connection of its own to that rigctld, and reads lines from its standard input,
// whose other end only MUV holds: "1" as MUV keys the rig through it and every second while it is keyed,
// "0" once the rig has confirmed its release. When that end closes (or SIGTERM comes) after a "1", the
// guard releases the rig as above, for a minute at most, and ends; after a "0" it just ends. Ten seconds
// of silence after a "1" release the rig as well, and the guard goes on.
//
// The third form guards the serial port that MUV keys the transmitter with, which it is given open as its
// descriptor 3: while MUV holds the port open, its RTS and DTR lines, or the DDS box on it, may key the
// transmitter. It hears MUV on its standard input as the guard above does. When that end closes (or
// SIGTERM comes) without a "0" last, it writes TEXT to the port (a DDS box's "KEY OFF\rPTT OFF\r") and
// drops both lines, as MUV's own release does, and ends; after a "0" it ends without touching the port.
// Ten seconds of silence after a "1" release the port as well: the guard then says "released" on its
// standard input, so that a MUV that goes on learns that it has lost its key, and goes on.
//
// Each leaves MUV's session, so that a terminal's hang-up or Ctrl+C reaches MUV and not the rig. None
// tells anything to a program of another account that answers at the port in place of a rigctld.
//
// Exit status: 0 after a release and stop, and at the guard's end; 2 for a bad command line (arguments
// that rigctld must not be given included); 3 when rigctld could not be started or ended by itself; 4
// when rigctld listened beyond loopback and was stopped. The last words are on standard error.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/emergency_release.h"
#include "rig/keeper_mark.h"
#include "rig/port_owner.h"
#include "rig/ptt_refusal.h"
#include "rig/rigctld_door.h"
#include "rig/rigctld_options.h"

namespace {

constexpr int kBadCommandLine = 2;
constexpr int kRigctldEnded = 3;
constexpr int kListenedBeyondLoopback = 4;

volatile sig_atomic_t stopAsked = 0;
bool rigctldReaped = false;  // its process id may then belong to another process

void AskStop(int) {
    stopAsked = 1;
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// One connection to a rigctld, reading whole lines with a time limit.
class Link {
public:
    Link(const std::string& host, int port, int milliseconds) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (const addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
            fd_ = socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd_ < 0) continue;
            if (connect(fd_, a->ai_addr, a->ai_addrlen) != 0 &&
                !(errno == EINPROGRESS && Connected(deadline)))
                Close();
            // Another account's program at the port is no rigctld of the operator's: never told anything.
            else if (muv::PeerOfAnotherAccount(fd_))
                Close();
        }
        freeaddrinfo(found);
    }
    ~Link() { Close(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool Open() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Sends a command and gives the first line of its answer, or nothing on a fault or after the time.
    bool Ask(const std::string& command, std::string& answer, int milliseconds) {
        const std::string line = command + "\n";
        if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return false;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                answer = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!answer.empty() && answer.back() == '\r') answer.pop_back();
                return true;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, MillisecondsLeft(deadline));
            if (ready <= 0) return false;
            char buffer[512];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0 || pending_.size() > 65536) return false;
            pending_.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    bool Connected(Clock::time_point deadline) const {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return false;
        int error = 0;
        socklen_t length = sizeof error;
        return getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::string pending_;
};

// How the rigctld is told to release the rig and asked for its PTT: with a VFO when it was started with
// -o.
struct PttCommands {
    std::string release = "T 0";
    std::string reading = "t";
    bool known = false;

    void SetVfoMode(bool vfo) {
        release = vfo ? "T currVFO 0" : "T 0";
        reading = vfo ? "t currVFO" : "t";
        known = true;
    }
};

// Asks the rigctld whether it wants a VFO in every command, as the rig engine does when it connects.
void LearnVfoMode(Link& link, PttCommands& commands) {
    std::string v;
    if (!link.Ask("\\chk_vfo", v, 2000)) return;
    // "0"/"1", older "CHKVFO n" or "ChkVFO: n"; a very old rigctld rejects the command.
    for (const char* prefix : {"ChkVFO:", "CHKVFO"})
        if (v.rfind(prefix, 0) == 0) v.erase(0, std::strlen(prefix));
    v.erase(0, v.find_first_not_of(' '));
    if (v == "0" || v == "1" || v.rfind("RPRT ", 0) == 0) commands.SetVfoMode(v == "1");
}

// The rigctld whose rig is released: MUV's own, run by the keeper, or the operator's.
struct Target {
    std::string host;
    int port = 0;
    pid_t rigctld = -1;  // -1 for the operator's own
    PttCommands commands;
};

// Whether rigctld's answer is a refusal that says CAT cannot work the PTT at all.
bool CannotWorkPtt(const std::string& answer) {
    if (answer.rfind("RPRT ", 0) != 0) return false;
    const char* code = answer.c_str() + 5;
    char* end = nullptr;
    const long rprt = std::strtol(code, &end, 10);
    return end != code && *end == '\0' && muv::CannotWorkPtt(static_cast<int>(rprt));
}

// "T 0" until rigctld takes it and a reading of the PTT asked after its answer says 0. A rig whose PTT
// cannot be read (the reading is refused) counts as released once "T 0" has been taken: there is
// nothing more to learn from it. A release refused for the moment (a busy rig) is told again; one that
// rigctld cannot carry out at all leaves the reading to decide. The first try goes over the connection
// held, when there is one.
// A release for a MUV that has fallen silent gives way (false) as soon as MUV speaks again on `wake`.
bool ReleasePtt(Target& target, std::unique_ptr<Link>& held, int milliseconds, int wake = -1) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (MillisecondsLeft(deadline) > 0) {
        pollfd woken{wake, POLLIN, 0};
        if (wake >= 0 && poll(&woken, 1, 0) > 0) return false;
        if (target.rigctld > 0 && waitpid(target.rigctld, nullptr, WNOHANG) == target.rigctld) {
            rigctldReaped = true;
            return false;  // nobody left to tell
        }
        std::unique_ptr<Link> link =
            held ? std::move(held) : std::make_unique<Link>(target.host, target.port, 2000);
        if (link->Open()) {
            if (!target.commands.known) LearnVfoMode(*link, target.commands);
            std::string release, reading;
            if (link->Ask(target.commands.release, release, 2000) &&
                (release == "RPRT 0" || CannotWorkPtt(release)) &&
                link->Ask(target.commands.reading, reading, 2000) &&
                (reading == "0" || reading.rfind("RPRT", 0) == 0)) {
                held = std::move(link);  // the guard keeps a connection that works
                return true;
            }
        }
        poll(&woken, 1, 250);  // a pause, cut short when MUV speaks
    }
    return false;
}

// Tells the rig once more, briefly, to release: another program may have keyed it through MUV's rigctld,
// and a reading of the PTT would not tell (rigctld answers it from a cache of its own, which a keying
// through another connection a moment before leaves as it was). A rig that does not answer in time is
// let be.
void ReleaseOnceMore(const Target& target, int milliseconds) {
    Link link(target.host, target.port, milliseconds);
    std::string answer;
    if (link.Open()) link.Ask(target.commands.release, answer, milliseconds);
}

void Stop(pid_t rigctld) {
    if (rigctldReaped) return;
    kill(rigctld, SIGTERM);
    for (int i = 0; i < 30; ++i) {
        if (waitpid(rigctld, nullptr, WNOHANG) == rigctld) return;
        usleep(100 * 1000);
    }
    kill(rigctld, SIGKILL);
    waitpid(rigctld, nullptr, 0);
}

// What a process listens on, as /proc tells: whether it listens on the port, and an address beyond
// loopback that it listens on ("0.0.0.0:4532"), if any.
struct Listening {
    bool onPort = false;
    std::string beyond;
};

std::set<unsigned long> SocketInodes(pid_t pid) {
    std::set<unsigned long> inodes;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return inodes;
    while (const dirent* entry = readdir(dir)) {
        char target[64];
        const ssize_t length = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        target[length] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
    }
    closedir(dir);
    return inodes;
}

Listening ListeningSockets(pid_t pid, int port) {
    Listening found;
    const std::set<unsigned long> inodes = SocketInodes(pid);
    if (inodes.empty()) return found;
    static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static const unsigned char kV6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (const muv::ProcSocket& s : muv::ProcSockets()) {
        if (s.state != muv::kTcpListening || !inodes.count(s.inode)) continue;
        const bool v4 = std::memcmp(s.local, kMappedPrefix, 12) == 0;
        const bool loopback = v4 ? s.local[12] == 127 : std::memcmp(s.local, kV6Loopback, 16) == 0;
        if (s.localPort == port) found.onPort = true;
        if (!loopback && found.beyond.empty()) {
            char text[INET6_ADDRSTRLEN] = "?";
            inet_ntop(v4 ? AF_INET : AF_INET6, v4 ? s.local + 12 : s.local, text, sizeof text);
            found.beyond =
                (v4 ? std::string(text) : "[" + std::string(text) + "]") + ":" + std::to_string(s.localPort);
        }
    }
    return found;
}

// Out of MUV's session, and SIGTERM asks for the end.
void LeaveSession() {
    setsid();
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    struct sigaction stop {};
    stop.sa_handler = AskStop;
    sigaction(SIGTERM, &stop, nullptr);
}

// How long MUV may say nothing while the rig is keyed: it says "1" every second while so, from its
// event loop, which no working MUV holds up for long. Past this it has stopped (Ctrl+Z, SIGSTOP) or
// hangs, and the rig is released.
constexpr std::chrono::seconds kSilenceWhileKeyed{10};

// What MUV says on the keeper's or the guard's standard input, one line at a time: "1" as it keys the
// rig and then every second while it is keyed, "0" once the rig has confirmed its release.
class MuvsWord {
public:
    enum class Said { kNothing, kKeyed, kReleased };

    // Reads what is there; false once MUV's end has closed (or cannot be read any more).
    bool Read(int fd) {
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return false;
        if (got < 0) return true;
        heardAt_ = Clock::now();
        silenceTold_ = false;
        heard_.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = heard_.find('\n')) != std::string::npos; heard_.erase(0, end + 1)) {
            if (heard_.compare(0, end, "1") == 0) said_ = Said::kKeyed;
            if (heard_.compare(0, end, "0") == 0) said_ = Said::kReleased;
        }
        if (heard_.size() > 64) heard_.clear();  // no line of MUV's is that long
        return true;
    }
    Said Last() const { return said_; }
    // True once when MUV, having said that the rig is keyed, has said nothing for kSilenceWhileKeyed.
    bool FellSilent() {
        if (said_ != Said::kKeyed || silenceTold_ || Clock::now() - heardAt_ < kSilenceWhileKeyed)
            return false;
        silenceTold_ = true;
        return true;
    }

private:
    std::string heard_;
    Said said_ = Said::kNothing;
    Clock::time_point heardAt_ = Clock::now();
    bool silenceTold_ = false;
};

// The rig is released for a MUV that has fallen silent while keyed; a MUV that goes on finds it
// released. The release gives way when MUV speaks again.
void ReleaseForSilentMuv(Target& target, std::unique_ptr<Link>& held) {
    std::fprintf(stderr, "muv-rig-keeper: MUV has not answered for %d s with the rig keyed: releasing it\n",
                 static_cast<int>(kSilenceWhileKeyed.count()));
    if (ReleasePtt(target, held, 60 * 1000, STDIN_FILENO) || stopAsked) return;
    pollfd spoke{STDIN_FILENO, POLLIN, 0};
    if (poll(&spoke, 1, 0) == 0)
        std::fprintf(stderr, "muv-rig-keeper: the release for a silent MUV was not confirmed\n");
}

int Usage() {
    std::fprintf(stderr,
                 "usage: muv-rig-keeper PORT RIGCTLD [ARGUMENT...]\n"
                 "       muv-rig-keeper --guard HOST PORT\n"
                 "       muv-rig-keeper --line-guard [TEXT]\n");
    return kBadCommandLine;
}

// The answer to --help, laid out as the other MUV programs lay out theirs.
int Help(const char* program) {
    std::printf(
        "Usage: %1$s port rigctld [argument...]\n"
        "       %1$s --guard host port\n"
        "       %1$s --line-guard [text]\n"
        "Runs one rigctld for MUV, reached from this computer only, or guards the operator's own rigctld or "
        "the serial port that keys the transmitter, and sees that the rig is never left keyed. MUV starts "
        "it: it is not meant to be started by hand.\n"
        "\n"
        "Options:\n"
        "  -h, --help      Displays help on commandline options.\n"
        "  -v, --version   Displays version information.\n"
        "  --guard         Runs no rigctld but guards the one answering at host:port,\n"
        "                  which MUV uses as it is.\n"
        "  --line-guard    Guards the serial port that MUV hands it open as its\n"
        "                  descriptor 3, and writes text to it as it releases it.\n"
        "\n"
        "Arguments:\n"
        "  port            The port at 127.0.0.1 where rigctld is reached.\n"
        "  rigctld         The rigctld to run, followed by its arguments.\n",
        program);
    return 0;
}

int ParsePort(const char* text) {
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || port <= 0 || port > 65535) {
        std::fprintf(stderr, "muv-rig-keeper: '%s' is not a port\n", text);
        return -1;
    }
    return static_cast<int>(port);
}

// Ends a helper child of the keeper's and waits for it: killed, it ends at once.
void Reap(pid_t child) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Writes the whole text to the file; 0, or why not.
int WriteFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int why = written ? 0 : errno;
    close(fd);
    return why;
}

// A user and network namespace of rigctld's own, with nothing but its loopback: made by a child of the
// keeper, so that a system that forbids a step of it leaves the keeper where it was, and then entered by
// the keeper, before it starts rigctld.
class OwnNetwork {
public:
    OwnNetwork() = default;
    ~OwnNetwork() {
        for (const int fd : {user_, net_})
            if (fd >= 0) close(fd);
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    // 0, or why it could not be made.
    int Make() {
        int told[2];
        if (pipe2(told, O_CLOEXEC) != 0) return errno;
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        const pid_t keeper = getpid();
        const pid_t child = fork();
        if (child < 0) {
            const int why = errno;
            close(told[0]);
            close(told[1]);
            return why;
        }
        if (child == 0) {
            close(told[0]);
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != keeper) _exit(127);
            int why = unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : errno;
            // The account keeps its own ids in it; the groups it is in cannot be changed there.
            if (why == 0) why = WriteFile("/proc/self/setgroups", "deny");
            if (why == 0)
                why = WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
            if (why == 0)
                why = WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
            if (why == 0) why = LoopbackUp();
            if (write(told[1], &why, sizeof why) != sizeof why) _exit(1);
            for (;;)
                pause();  // holds the namespaces until the keeper has them
        }
        close(told[1]);
        int why = ETIMEDOUT;
        pollfd answer{told[0], POLLIN, 0};
        if (poll(&answer, 1, 5000) > 0 && read(told[0], &why, sizeof why) != sizeof why) why = ECHILD;
        close(told[0]);
        if (why == 0) {
            const std::string folder = "/proc/" + std::to_string(child) + "/ns/";
            user_ = open((folder + "user").c_str(), O_RDONLY | O_CLOEXEC);
            net_ = open((folder + "net").c_str(), O_RDONLY | O_CLOEXEC);
            if (user_ < 0 || net_ < 0) why = errno;
        }
        Reap(child);
        return why;
    }

    // 0 once the keeper is in it, or why not.
    int Enter() const {
        if (setns(user_, CLONE_NEWUSER) != 0 || setns(net_, CLONE_NEWNET) != 0) return errno;
        return 0;
    }

private:
    static int LoopbackUp() {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        ifreq loopback{};
        std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
        int why = ioctl(fd, SIOCGIFFLAGS, &loopback) == 0 ? 0 : errno;
        loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
        if (why == 0 && ioctl(fd, SIOCSIFFLAGS, &loopback) != 0) why = errno;
        close(fd);
        return why;
    }

    int user_ = -1;
    int net_ = -1;
};

// Whether rigctld, given these words, reaches its rig over the network: a device given as an address
// ("host:port", where a device file is a path), a model whose link is a network one (a rig that another
// program serves, or one on the local network), as rigctld itself lists the model's capabilities (asked
// with a deadline), or state sent to a multicast group. In a network of its own it would reach nothing.
bool ReachesTheNetwork(const char* rigctld, const muv::RigctldWords& words) {
    if (!words.device.empty() && words.device[0] != '/' && words.device.find(':') != std::string::npos)
        return true;
    if (!words.multicast.empty() && words.multicast != "0.0.0.0") return true;
    if (words.model.empty()) return false;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    const pid_t keeper = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (child == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != keeper) _exit(127);
        const int nothing = open("/dev/null", O_RDWR);
        if (nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
            dup2(nothing, STDERR_FILENO);
        }
        dup2(out[1], STDOUT_FILENO);
        execlp(rigctld, rigctld, "-m", words.model.c_str(), "-u", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // "Port type:\tNetwork link", or "UDP Network link".
    const std::string mark = "\nPort type:";
    std::string said = "\n";
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    bool network = false;
    for (;;) {
        const size_t line = said.find(mark);
        if (line != std::string::npos && said.find('\n', line + 1) != std::string::npos) {
            const size_t end = said.find('\n', line + 1);
            network = said.substr(line, end - line).find("Network link") != std::string::npos;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (said.size() > 1024 * 1024 || poll(&p, 1, MillisecondsLeft(deadline)) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        said.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    Reap(child);
    return network;
}

// rigctld listens at the port itself, where other accounts of this computer can reach it: MUV is told
// why, once ("shared network", or "shared" and the error that kept it from a network of its own). why:
// that error, or 0 for a rigctld that reaches its rig over the network.
void TellShared(int why) {
    const std::string line = why == 0 ? "shared network\n" : "shared " + std::to_string(why) + "\n";
    std::fprintf(
        stderr, "muv-rig-keeper: other accounts of this computer can reach rigctld: %s\n",
        why == 0 ? "it reaches its rig over the network"
                 : ("it cannot have a network of its own (" + std::string(std::strerror(why)) + ")").c_str());
    send(STDIN_FILENO, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Runs rigctld and releases its rig when MUV lets go of it.
int Keep(int argc, char* argv[]) {
    if (argc < 3) return Usage();
    const int port = ParsePort(argv[1]);
    if (port < 0) return kBadCommandLine;
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    const muv::RigctldWords checked = muv::CheckRigctldWords(arguments);
    if (!checked.refusal.empty()) {
        std::fprintf(stderr, "muv-rig-keeper: rigctld not started: %s\n", checked.refusal.c_str());
        return kBadCommandLine;
    }
    LeaveSession();
    const int mark = muv::HoldKeeperMark(port);  // held until the keeper ends, closed on rigctld's exec
    (void)mark;

    // rigctld's own network, and the door to it at the port, which is taken in this computer's network
    // before the keeper enters rigctld's.
    muv::RigctldDoor door;
    if (ReachesTheNetwork(argv[2], checked)) {
        TellShared(0);
    } else {
        OwnNetwork own;
        int why = own.Make();
        if (why == 0) {
            if (const int taken = door.Open(port); taken != 0) {
                std::fprintf(stderr, "muv-rig-keeper: cannot listen on 127.0.0.1:%d: %s\n", port,
                             std::strerror(taken));
                return kRigctldEnded;
            }
            why = own.Enter();
            if (why != 0) door.Close();
        }
        if (why != 0) TellShared(why);
    }

    std::vector<std::string> words = {argv[2]};
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (!checked.verbose) words.emplace_back("-vv");  // rigctld's errors, and no more
    for (const char* extra : {"-T", "127.0.0.1", "-t"})
        words.emplace_back(extra);
    words.push_back(std::to_string(port));
    std::vector<char*> args;
    for (std::string& w : words)
        args.push_back(w.data());
    args.push_back(nullptr);

    const pid_t keeper = getpid();
    const pid_t rigctld = fork();
    if (rigctld < 0) {
        std::fprintf(stderr, "muv-rig-keeper: cannot start %s: %s\n", argv[2], std::strerror(errno));
        return kRigctldEnded;
    }
    if (rigctld == 0) {
        // rigctld ends with the keeper, however the keeper ends (killed outright included): left behind,
        // it would hold the rig's port and serial device and pass for the operator's own. A keeper that
        // ended before this was set is seen at once.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != keeper) _exit(127);
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, STDIN_FILENO);
        signal(SIGHUP, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execvp(args[0], args.data());
        std::fprintf(stderr, "muv-rig-keeper: cannot start %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    Target target;
    target.host = "127.0.0.1";
    target.port = port;
    target.rigctld = rigctld;
    target.commands.SetVfoMode(checked.vfoMode);

    // Until rigctld is seen listening on the port, where it listens is looked at often.
    bool listeningChecked = false;
    std::string beyond;
    MuvsWord muv;
    for (;;) {
        int status = 0;
        if (rigctldReaped) {
            std::fprintf(stderr, "muv-rig-keeper: rigctld ended\n");
            return kRigctldEnded;
        }
        if (waitpid(rigctld, &status, WNOHANG) == rigctld) {
            if (WIFEXITED(status))
                std::fprintf(stderr, "muv-rig-keeper: rigctld ended with status %d\n", WEXITSTATUS(status));
            else
                std::fprintf(stderr, "muv-rig-keeper: rigctld ended by signal %d\n", WTERMSIG(status));
            return kRigctldEnded;
        }
        if (stopAsked) break;
        if (!listeningChecked) {
            const Listening listening = ListeningSockets(rigctld, port);
            beyond = listening.beyond;
            if (!beyond.empty()) break;
            listeningChecked = listening.onPort;
            if (listeningChecked) door.Listen();  // the port answers once rigctld does
        }
        std::vector<pollfd> fds = {{STDIN_FILENO, POLLIN, 0}};
        door.Watch(fds);
        const int ready = poll(fds.data(), fds.size(), listeningChecked ? 200 : 50);
        if (ready > 0) {
            if (fds[0].revents != 0 && !muv.Read(STDIN_FILENO)) break;  // MUV's end closed
            door.Serve(fds);
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (muv.FellSilent()) {
            std::unique_ptr<Link> none;
            ReleaseForSilentMuv(target, none);
        }
    }
    // A rig that MUV last said is released is not kept a minute longer (nor its serial port and the
    // rigctld port with it): it is told once more, at once.
    const bool released = muv.Last() == MuvsWord::Said::kReleased;
    if (released) ReleaseOnceMore(target, 1000);
    std::unique_ptr<Link> none;
    if (!released && !ReleasePtt(target, none, (beyond.empty() ? 60 : 5) * 1000))
        std::fprintf(stderr, "muv-rig-keeper: rigctld on port %d did not confirm PTT off\n", port);
    Stop(rigctld);
    // The port answered until rigctld stopped (connections made meanwhile waited for the release).
    door.Close();
    if (beyond.empty()) return 0;
    std::fprintf(stderr, "muv-rig-keeper: rigctld stopped: it listened on %s, beyond this computer\n",
                 beyond.c_str());
    return kListenedBeyondLoopback;
}

// Guards the operator's own rigctld: releases the rig when MUV ends while it has the rig keyed.
int Guard(int argc, char* argv[]) {
    if (argc != 4) return Usage();
    const int port = ParsePort(argv[3]);
    if (port < 0) return kBadCommandLine;
    LeaveSession();
    Target target;
    target.host = argv[2];
    target.port = port;
    auto held = std::make_unique<Link>(target.host, port, 2000);
    if (held->Open())
        LearnVfoMode(*held, target.commands);
    else
        held.reset();

    MuvsWord muv;
    while (!stopAsked) {
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {held ? held->Fd() : -1, POLLIN, 0}};
        const int ready = poll(p, 2, 1000);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            // rigctld never speaks unasked: the connection held has ended.
            if (p[1].revents != 0) held.reset();
            if (p[0].revents != 0 && !muv.Read(STDIN_FILENO)) break;  // MUV's end closed
        }
        if (muv.FellSilent()) ReleaseForSilentMuv(target, held);
    }
    if (muv.Last() == MuvsWord::Said::kKeyed && !ReleasePtt(target, held, 60 * 1000))
        std::fprintf(stderr, "muv-rig-keeper: rigctld at %s port %d did not confirm PTT off\n",
                     target.host.c_str(), port);
    return 0;
}

// Guards the serial port handed over as descriptor 3: releases it when MUV ends, or falls silent, while it
// may be keyed.
int LineGuard(int argc, char* argv[]) {
    constexpr int kPort = STDERR_FILENO + 1;
    if (argc > 3 || fcntl(kPort, F_GETFD) < 0) return Usage();
    const char* text = argc == 3 ? argv[2] : "";
    LeaveSession();
    MuvsWord muv;
    while (!stopAsked) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&p, 1, 1000);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && !muv.Read(STDIN_FILENO)) break;  // MUV's end closed
        if (muv.FellSilent()) {
            std::fprintf(stderr,
                         "muv-rig-keeper: MUV has not answered for %d s with its serial port keyed: "
                         "releasing it\n",
                         static_cast<int>(kSilenceWhileKeyed.count()));
            muv::emergency::ReleaseSerialPort(kPort, text);
            send(STDIN_FILENO, "released\n", 9, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    // The port is keyed from the moment MUV has it open: only a "0" says that MUV released it.
    if (muv.Last() != MuvsWord::Said::kReleased) muv::emergency::ReleaseSerialPort(kPort, text);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Only the first argument can ask: those after a port and rigctld are rigctld's own ("-v" among them).
    if (argc >= 2) {
        const muv::CommandLineQuestion asked = muv::AskedBy(argv[1]);
        if (asked == muv::CommandLineQuestion::kHelp) return Help(argv[0]);
        if (asked == muv::CommandLineQuestion::kVersion) return muv::AnswerVersion(argv[0]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--guard") == 0) return Guard(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--line-guard") == 0) return LineGuard(argc, argv);
    return Keep(argc, argv);
}

// Starting muv-rig-keeper, the helper that sees that the transmitter is never left keyed
// (rig/rig_keeper.cpp), and holding it. Its standard input is one end of a socket pair whose other end only
// MUV holds: on it MUV says "1" while the transmitter is keyed (and every second while it stays so) and "0"
// once it has released it, and the helper may answer. The helper acts when that end closes, however MUV ends,
// and when MUV falls silent while keyed.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <string>
#include <vector>

namespace muv {

// The helper program: beside MUV's own, else where it was built, else on the search path. Tests point it
// elsewhere.
std::string& KeeperPath();

// Starts the helper with the words given (its path first), its standard input from `input`, standard output
// to nothing, standard error to `errors` (-1: MUV's own), `handed` (-1: none) as its descriptor 3, and no
// other descriptor of MUV's. 0, or why it could not be started.
int SpawnKeeper(std::vector<std::string> words, int input, int errors, pid_t& pid, int handed = -1);

// A descriptor that becomes readable when the process has ended; -1 where the system has none.
int OpenPidFd(pid_t pid);

// Waits for a helper that MUV has let go of, so that it leaves no zombie behind; it deletes itself once the
// helper has ended. endFd: OpenPidFd's descriptor (taken over), or -1 to look every second.
class KeeperLeftover : public QObject {
public:
    KeeperLeftover(pid_t pid, int endFd);
    ~KeeperLeftover() override;

private:
    void Reap();
    pid_t pid_;
    int endFd_;
};

// A helper on its socket: started, told whether the transmitter is keyed, heard, and let go of.
class KeeperLifeline {
public:
    KeeperLifeline() = default;
    ~KeeperLifeline() { LetGo(); }
    KeeperLifeline(const KeeperLifeline&) = delete;
    KeeperLifeline& operator=(const KeeperLifeline&) = delete;

    // Starts the helper with the words given (its path first) and, when handed is not -1, that descriptor
    // as its descriptor 3. 0, or why it could not be started.
    int Start(std::vector<std::string> words, int handed = -1);
    bool Running() const { return pid_ >= 0; }
    // "1" or "0"; false when the helper has gone (or none runs).
    bool Tell(bool keyed) const;
    // MUV's end of the socket, on which the helper's answers are read; -1 when none runs.
    int Fd() const { return fd_; }
    // Closes MUV's end: the helper acts on what it was told last and ends. It is awaited for at most
    // waitMilliseconds, and after that without MUV waiting.
    void LetGo(int waitMilliseconds = 0);

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace muv

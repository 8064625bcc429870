/*
 * Starts the rig keeper helper as a child process and sees it reaped. KeeperLifeline holds a
 * socket wired to the child's standard input and writes the keyed state to it. LetGo closes that
 * socket and waits a while for the child to exit. If it is still running, a KeeperLeftover takes
 * the pid and reaps it later, woken by a pidfd or a one-second timer.
 */
#include "platform/qt/keeper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

extern char** environ;

namespace muv {

namespace {

std::string BesideTheProgram() {
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + "/muv-rig-keeper";
        if (QFileInfo(beside).isExecutable()) return beside.toStdString();
    }
#ifdef MUV_RIG_KEEPER_BUILT_AT
    if (QFileInfo(MUV_RIG_KEEPER_BUILT_AT).isExecutable()) return MUV_RIG_KEEPER_BUILT_AT;
#endif
    // Left to posix_spawnp's search path when neither place holds an executable.
    return "muv-rig-keeper";  // on the search path
}

}  // namespace

std::string& KeeperPath() {
    // Looked up once, on the first call; the reference lets callers replace the path.
    static std::string path = BesideTheProgram();
    return path;
}

int SpawnKeeper(std::vector<std::string> words, int input, int errors, pid_t& pid, int handed) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The socket end becomes stdin and stdout goes to /dev/null. Stderr is the given descriptor or
    // stays as it is, and a handed descriptor lands on 3.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    if (handed >= 0) posix_spawn_file_actions_adddup2(&actions, handed, STDERR_FILENO + 1);
    // Nothing else of MUV's: a descriptor that a library left without close-on-exec would otherwise
    // live on in the helper and what it starts.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + (handed >= 0 ? 2 : 1));
    // Returns an error number rather than -1 with errno, zero on success.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

KeeperLeftover::KeeperLeftover(pid_t pid, int endFd) : pid_(pid), endFd_(endFd) {
    if (endFd_ >= 0) {
        auto* notifier = new QSocketNotifier(endFd_, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { Reap(); });
    } else {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { Reap(); });
        poll->start(1000);
    }
}

KeeperLeftover::~KeeperLeftover() {
    if (endFd_ >= 0) close(endFd_);
}

void KeeperLeftover::Reap() {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) deleteLater();
}

// A socket pair rather than a pipe: a helper that has gone cannot end MUV with SIGPIPE when it is told
// something.
int KeeperLifeline::Start(std::vector<std::string> words, int handed) {
    LetGo();
    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of other children; the dup2 onto stdin gives the child its
    // own open copy.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return errno;
    pid_t pid = -1;
    const int failed = SpawnKeeper(std::move(words), ends[0], -1, pid, handed);
    // Once the parent's copy of the child's end is closed, closing fd_ later gives the child end
    // of input.
    close(ends[0]);
    if (failed != 0) {
        close(ends[1]);
        return failed;
    }
    pid_ = pid;
    fd_ = ends[1];
    return 0;
}

bool KeeperLifeline::Tell(bool keyed) const {
    // Non-blocking and without SIGPIPE: a full socket or a gone child yields false instead of a
    // wait or a signal.
    return fd_ >= 0 && send(fd_, keyed ? "1\n" : "0\n", 2, MSG_NOSIGNAL | MSG_DONTWAIT) == 2;
}

void KeeperLifeline::LetGo(int waitMilliseconds) {
    if (pid_ < 0) return;
    close(fd_);
    fd_ = -1;
    const int endFd = OpenPidFd(pid_);
    if (waitMilliseconds > 0) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                if (endFd >= 0) close(endFd);
                pid_ = -1;
                return;
            }
            const qint64 left = waitMilliseconds - waited.elapsed();
            if (left <= 0) break;
            pollfd ended{endFd, POLLIN, 0};
            // Without a pidfd, the wait checks again every 5 ms.
            if (endFd >= 0)
                poll(&ended, 1, static_cast<int>(left));
            else
                usleep(5 * 1000);
        }
    }
    // Still running after the wait: the leftover owns the pidfd and reaps the child later, then
    // deletes itself.
    new KeeperLeftover(pid_, endFd);
    pid_ = -1;
}

}  // namespace muv

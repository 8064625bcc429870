#include "rig/rig_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/cp1252.h"
#include "platform/qt/keeper_process.h"
#include "rig/keeper_mark.h"
#include "rig/port_owner.h"
#include "rig/rigctld_options.h"

namespace muv {

namespace {

// The keeper's back-off after it ends by itself: 1, 2, 4 … seconds, at most a minute.
constexpr int kLongestWaitSeconds = 60;
// How often the keeper or guard hears from MUV while the rig is keyed: well within the silence after
// which it releases the rig (10 s).
constexpr int kAliveMilliseconds = 1000;
// How often a port that another account holds is looked at again.
constexpr int kAskAgainMilliseconds = 2000;
// A server that has run this long starts its back-off afresh.
constexpr int kSettledMilliseconds = 60 * 1000;
// What is kept of what the keeper and rigctld said last.
constexpr size_t kLastWordsBytes = 400;
// The keeper's exit status for arguments that rigctld must not be given, and for a rigctld that listened
// beyond loopback and was stopped: nothing to start again.
constexpr int kKeeperRefused = 2;
constexpr int kKeeperStoppedListening = 4;

// The last line of what was said, without its line end.
std::string LastLine(const std::string& words) {
    std::string text = words;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace

bool RigctldSays::Take(std::string_view bytes) {
    // rigctld's lines are short; the start of a longer one says enough.
    constexpr size_t kLineBytes = 512;
    const std::string before = first_;
    for (const char c : bytes) {
        if (c != '\n') {
            if (line_.size() < kLineBytes) line_.push_back(c);
            continue;
        }
        if (first_.empty() && line_.rfind("muv-rig-keeper:", 0) != 0) {
            std::string text = OneLineText(DecodeText(line_));
            if (Utf8Length(text) > kChars) text = Utf8Left(text, kChars);
            const size_t start = text.find_first_not_of(' ');
            first_ =
                start == std::string::npos ? "" : text.substr(start, text.find_last_not_of(' ') + 1 - start);
        }
        line_.clear();
    }
    return first_ != before;
}

std::vector<std::string> RigctldArguments(const RigServerSetup& setup) {
    std::vector<std::string> args = {"-m", std::to_string(setup.model)};
    if (!setup.device.empty()) args.insert(args.end(), {"-r", setup.device});
    if (setup.speed > 0) args.insert(args.end(), {"-s", std::to_string(setup.speed)});
    if (!setup.ptt.empty()) args.insert(args.end(), {"-P", setup.ptt});
    args.insert(args.end(), setup.extra.begin(), setup.extra.end());
    return args;
}

std::string& RigServer::KeeperPath() {
    return muv::KeeperPath();
}

std::string& RigServer::RigctldPath() {
    static std::string path = "rigctld";
    return path;
}

RigServer::RigServer(QObject* parent) : QObject(parent) {
    awaitEarlier_.setSingleShot(true);
    connect(&awaitEarlier_, &QTimer::timeout, this, [this] { StartUnlessAnswered(); });
    restart_.setSingleShot(true);
    connect(&restart_, &QTimer::timeout, this, [this] { Launch(); });
    settled_.setSingleShot(true);
    settled_.setInterval(kSettledMilliseconds);
    connect(&settled_, &QTimer::timeout, this, [this] { failures_ = 0; });
    alive_.setInterval(kAliveMilliseconds);
    connect(&alive_, &QTimer::timeout, this, [this] { TellAlive(); });
}

RigServer::~RigServer() {
    StatusChange = nullptr;
    Stop();
}

void RigServer::Start(const RigServerSetup& setup) {
    // A refused setup stays refused.
    const bool running = state_ == State::kRunning || state_ == State::kStarting ||
                         state_ == State::kWaitingToRestart || state_ == State::kRefused ||
                         state_ == State::kHeldByAnother;
    if (running && setup == setup_) return;
    Stop();
    setup_ = setup;
    guardHost_ = "127.0.0.1";
    failures_ = 0;
    if (leaving_ && leavingPort_ == setup.port) {
        // The rigctld just let go of would pass for the operator's own, and holds the port.
        SetStatus(State::kStarting, "waiting for the previous rigctld to stop");
        awaitingLeaving_ = connect(leaving_, &QObject::destroyed, this, [this] {
            disconnect(awaitingLeaving_);
            StartUnlessAnswered();
        });
        return;
    }
    StartUnlessAnswered();
}

void RigServer::StartUnlessAnswered() {
    StopAwaitingEarlier();
    // The rigctld at the port is one that an earlier MUV runs, still releasing the rig or stopping: it
    // holds the port and the rig's serial port until its keeper ends, and then this MUV runs its own.
    const int mark = ReachKeeperMark(setup_.port);
    if (mark != -1) {
        SetStatus(State::kStarting, "waiting for the previous rigctld to stop");
        if (mark == kKeeperMarkBusy) {
            awaitEarlier_.start(500);
            return;
        }
        earlierMark_ = mark;
        earlierNotifier_ = new QSocketNotifier(mark, QSocketNotifier::Read, this);
        connect(earlierNotifier_, &QSocketNotifier::activated, this, [this] { StartUnlessAnswered(); });
        return;
    }
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(setup_.port));
    if (probe.waitForConnected(500)) {
        const bool theirs = PeerOfAnotherAccount(static_cast<int>(probe.socketDescriptor()));
        probe.abort();
        if (theirs) {
            // Another account's program holds the port: neither used nor guarded, and MUV's rigctld could
            // not listen there. Once it has gone, MUV runs its own.
            SetStatus(State::kHeldByAnother, HeldByAnotherAccount("Port " + std::to_string(setup_.port)));
            awaitEarlier_.start(kAskAgainMilliseconds);
            return;
        }
        SetStatus(State::kOperatorsOwn, StartGuard());
        return;
    }
    Launch();
}

void RigServer::Guard(const std::string& host, int port) {
    if (state_ == State::kOperatorsOwn && guard_.Running() && setup_.model == 0 && setup_.port == port &&
        guardHost_ == host)
        return;
    Stop();
    setup_ = RigServerSetup{};
    setup_.port = port;
    guardHost_ = host;
    SetStatus(State::kOperatorsOwn, StartGuard());
}

// A rig keyed through a rigctld without its guard would stay keyed if MUV were killed or stopped
// answering: MUV does not key it then, and says why, as it does not key through a serial port without
// its guard.
std::string RigServer::StartGuard() {
    const std::string port = std::to_string(setup_.port);
    const int failed = guard_.Start({KeeperPath(), "--guard", guardHost_, port});
    if (failed != 0)
        return guardHost_ + ":" + port +
               ": MUV does not key the rig through this rigctld, as the guard that releases it when MUV is "
               "killed or stops answering cannot be started (" +
               KeeperPath() + ": " + std::strerror(failed) + ")";
    if (keyed_) TellGuard();
    return {};
}

// The guard releases the rig if the last it heard is that the rig is keyed; it is awaited without MUV
// waiting for it.
void RigServer::StopGuard() {
    guard_.LetGo();
}

void RigServer::RigKeyed(bool keyed) {
    if (keyed == keyed_) return;
    keyed_ = keyed;
    if (keyed_)
        alive_.start();
    else
        alive_.stop();
    TellAlive();
}

void RigServer::TellAlive() {
    if (keeper_ >= 0) TellKeyed(lifeline_);  // a keeper that has gone is seen ending (OnEnded)
    if (!guard_.Running() || TellGuard()) return;
    // The guard has gone: another one takes its place, and is told.
    StopGuard();
    if (std::string why = StartGuard(); !why.empty()) SetStatus(state_, std::move(why));
}

bool RigServer::TellGuard() {
    return guard_.Tell(keyed_);
}

bool RigServer::TellKeyed(int lifeline) const {
    const char* line = keyed_ ? "1\n" : "0\n";
    return send(lifeline, line, 2, MSG_NOSIGNAL | MSG_DONTWAIT) == 2;
}

void RigServer::StopAwaitingEarlier() {
    awaitEarlier_.stop();
    if (earlierNotifier_) {
        // Perhaps from inside its own signal.
        earlierNotifier_->setEnabled(false);
        earlierNotifier_->deleteLater();
        earlierNotifier_ = nullptr;
    }
    if (earlierMark_ >= 0) close(earlierMark_);
    earlierMark_ = -1;
}

void RigServer::Launch() {
    const RigctldWords checked = CheckRigctldWords(RigctldArguments(setup_));
    if (!checked.refusal.empty()) {
        SetStatus(State::kRefused, "rigctld not started: " + checked.refusal);
        return;
    }
    // The keeper's standard input is a socket rather than a pipe, as the guard's is: a keeper that has
    // gone cannot end MUV with SIGPIPE when it is told something.
    int input[2];
    int words[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
        SetStatus(State::kOff, std::string("rigctld cannot be started: ") + std::strerror(errno));
        return;
    }
    if (pipe2(words, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        SetStatus(State::kOff, std::string("rigctld cannot be started: ") + std::strerror(errno));
        return;
    }
    std::vector<std::string> argWords = {KeeperPath(), std::to_string(setup_.port), RigctldPath()};
    for (const std::string& a : RigctldArguments(setup_))
        argWords.push_back(a);
    pid_t pid = -1;
    const int failed = SpawnKeeper(std::move(argWords), input[0], words[1], pid);
    close(input[0]);
    close(words[1]);
    if (failed != 0) {
        close(input[1]);
        close(words[0]);
        SetStatus(State::kOff, "rigctld cannot be started: " + KeeperPath() + ": " + std::strerror(failed));
        return;
    }
    keeper_ = pid;
    lifeline_ = input[1];
    // Told at once whether the rig may be keyed: a keeper told that it is not stops rigctld at once when
    // MUV lets go.
    TellKeyed(lifeline_);
    shared_.clear();
    keeperHeard_.clear();
    keeperSays_ = new QSocketNotifier(lifeline_, QSocketNotifier::Read, this);
    connect(keeperSays_, &QSocketNotifier::activated, this, [this] { HearKeeper(); });
    lastWordsFd_ = words[0];
    fcntl(lastWordsFd_, F_SETFL, O_NONBLOCK);
    lastWords_.clear();
    says_ = RigctldSays();
    lastWordsNotifier_ = new QSocketNotifier(lastWordsFd_, QSocketNotifier::Read, this);
    connect(lastWordsNotifier_, &QSocketNotifier::activated, this, [this] { ReadLastWords(); });
    endFd_ = OpenPidFd(pid);
    if (endFd_ >= 0) {
        endNotifier_ = new QSocketNotifier(endFd_, QSocketNotifier::Read, this);
        connect(endNotifier_, &QSocketNotifier::activated, this, [this] { OnEnded(); });
    }
    settled_.start();
    SetStatus(State::kRunning, "");
}

void RigServer::ReadLastWords() {
    char buffer[512];
    for (;;) {
        const ssize_t got = read(lastWordsFd_, buffer, sizeof buffer);
        if (got > 0) {
            lastWords_.append(buffer, static_cast<size_t>(got));
            if (says_.Take(std::string_view(buffer, static_cast<size_t>(got))) && StatusChange)
                StatusChange();
            if (lastWords_.size() > kLastWordsBytes) lastWords_.erase(0, lastWords_.size() - kLastWordsBytes);
            continue;
        }
        if (got == 0) {
            // The keeper and rigctld are gone (or have closed their error output): without a process
            // descriptor to tell, this is where the end is seen.
            lastWordsNotifier_->setEnabled(false);
            if (endFd_ < 0) OnEnded();
        }
        return;
    }
}

// What the keeper says on its lifeline: "shared network" or "shared ERRNO" when it cannot keep other
// accounts of this computer from its rigctld, and why.
void RigServer::HearKeeper() {
    char buffer[64];
    const ssize_t got = recv(lifeline_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0) {
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) keeperSays_->setEnabled(false);  // gone
        return;
    }
    keeperHeard_.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = keeperHeard_.find('\n')) != std::string::npos; keeperHeard_.erase(0, end + 1)) {
        const std::string line = keeperHeard_.substr(0, end);
        const std::string others = "other accounts of this computer can reach this rigctld, as ";
        if (line == "shared network") {
            shared_ = others + "it reaches its rig over the network";
        } else if (line.rfind("shared ", 0) == 0 && line.size() > 7 && line.size() < 12 &&
                   line.find_first_not_of("0123456789", 7) == std::string::npos) {
            shared_ = others + "this system does not let it have a network of its own (" +
                      std::strerror(std::atoi(line.c_str() + 7)) + ")";
        } else {
            continue;
        }
        if (StatusChange) StatusChange();
    }
    if (keeperHeard_.size() > 64) keeperHeard_.clear();  // no line of the keeper's is that long
}

void RigServer::OnEnded() {
    if (keeper_ < 0) return;
    if (lastWordsFd_ >= 0) ReadLastWords();
    int status = 0;
    waitpid(keeper_, &status, 0);
    keeper_ = -1;
    delete lastWordsNotifier_;
    lastWordsNotifier_ = nullptr;
    delete keeperSays_;
    keeperSays_ = nullptr;
    shared_.clear();
    delete endNotifier_;
    endNotifier_ = nullptr;
    for (int* fd : {&lifeline_, &lastWordsFd_, &endFd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    settled_.stop();
    std::string why = LastLine(lastWords_);
    if (WIFEXITED(status) &&
        (WEXITSTATUS(status) == kKeeperRefused || WEXITSTATUS(status) == kKeeperStoppedListening)) {
        // "muv-rig-keeper: rigctld not started: ...", "muv-rig-keeper: rigctld stopped: ..."
        const std::string keeper = "muv-rig-keeper: ";
        if (why.rfind(keeper, 0) == 0) why.erase(0, keeper.size());
        SetStatus(State::kRefused, why.empty() ? "rigctld not started: muv-rig-keeper refused it" : why);
        return;
    }
    const int seconds = std::min(kLongestWaitSeconds, 1 << std::min(failures_, 6));
    ++failures_;
    if (why.empty()) why = "it ended";
    SetStatus(State::kWaitingToRestart,
              "rigctld stopped (" + why + "); starting it again in " + std::to_string(seconds) + " s");
    restart_.start(seconds * 1000);
}

void RigServer::Stop() {
    StopAwaitingEarlier();
    restart_.stop();
    settled_.stop();
    disconnect(awaitingLeaving_);
    if (keeper_ >= 0) {
        delete lastWordsNotifier_;
        lastWordsNotifier_ = nullptr;
        delete keeperSays_;
        keeperSays_ = nullptr;
        shared_.clear();
        delete endNotifier_;
        endNotifier_ = nullptr;
        close(lifeline_);  // the keeper releases the rig and stops rigctld
        close(lastWordsFd_);
        lifeline_ = lastWordsFd_ = -1;
        leaving_ = new KeeperLeftover(keeper_, endFd_);
        leavingPort_ = setup_.port;
        endFd_ = -1;
        keeper_ = -1;
    }
    StopGuard();
    keyed_ = false;  // what was keyed before is for the keeper or guard let go of to release
    alive_.stop();
    if (state_ != State::kOff) SetStatus(State::kOff, "");
}

void RigServer::SetStatus(State state, std::string status) {
    state_ = state;
    status_ = std::move(status);
    if (StatusChange) StatusChange();
}

}  // namespace muv

// The CAT server of one rig, run by MUV itself: a rigctld on loopback, started through muv-rig-keeper,
// which releases the rig's PTT and stops rigctld when MUV lets go of it or ends in any way, a kill
// included (at once when MUV has told it that the rig is released). A rigctld that already answers at
// the rig's port is the operator's own, unless a keeper holds the port's mark (an earlier MUV's rigctld,
// still stopping: MUV runs its own once that keeper has ended) or it belongs to another account (never
// used: MUV runs its own once the port is free). The operator's own is used as it is and
// never started or stopped here, but guarded by muv-rig-keeper --guard, which releases the rig when
// MUV ends in any way while it has the rig keyed through it; without its guard, MUV does not key it.
// MUV's own rigctld answers the operator's account only (the keeper's door, rig/rigctld_door.h), unless
// the keeper says that it cannot keep it so.
#pragma once

#include <sys/types.h>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/keeper_process.h"

namespace muv {

// How rigctld reaches a rig: Hamlib's model number, the serial device, its speed and PTT method
// (empty: the model's own), and what a rig file adds.
struct RigServerSetup {
    int model = 0;
    std::string device;
    int speed = 0;
    std::string ptt;
    std::vector<std::string> extra;
    int port = 0;

    bool operator==(const RigServerSetup&) const = default;
};

// rigctld's arguments for a rig (without the port and address, which the keeper adds).
std::vector<std::string> RigctldArguments(const RigServerSetup& setup);

// What rigctld says on its standard error, heard in whatever pieces it comes: outside text, kept as plain
// text. The first line said since rigctld started or since its rig last answered, as one line of at most
// kChars characters; lines of the keeper's own ("muv-rig-keeper: ...") are not rigctld's.
class RigctldSays {
public:
    static constexpr size_t kChars = 160;

    // True when the first line has changed.
    bool Take(std::string_view bytes);
    // The rig has answered: what was said before is past.
    void Forget() { first_.clear(); }
    const std::string& First() const { return first_; }

private:
    std::string line_;  // the line being heard, its start only when it is long
    std::string first_;
};

class RigServer : public QObject {
public:
    // kRefused: rigctld is not run with this setup (its arguments, or where rigctld listened); the status
    // says why. kHeldByAnother: a program of another account holds the rig's port; it is never used, and
    // MUV runs its rigctld once the port is free.
    enum class State {
        kOff,
        kOperatorsOwn,
        kStarting,
        kRunning,
        kWaitingToRestart,
        kRefused,
        kHeldByAnother
    };

    explicit RigServer(QObject* parent = nullptr);
    ~RigServer() override;  // stops the server

    // Starts rigctld for the rig unless one answers at the port already; a server already running with
    // another setup is stopped first, and its rigctld's end awaited when the port stays the same.
    void Start(const RigServerSetup& setup);
    // The rig is reached through a rigctld that MUV does not run (on another computer, or for a rig not
    // set up here): it is the operator's own, only guarded.
    void Guard(const std::string& host, int port);
    // Lets go of the rig: the keeper releases the PTT and stops rigctld; MUV does not wait for it. The
    // guard of the operator's own rigctld releases the rig when it was last told that the rig is keyed.
    void Stop();

    // The rig's engine keys the rig through this server's rigctld (true, as the key goes out) or has had
    // its release confirmed (false): the keeper of MUV's rigctld, or the guard of the operator's own, is
    // told, and while the rig is keyed it is told again every second from the event loop. A MUV that
    // stops (Ctrl+Z, SIGSTOP) or whose event loop hangs falls silent, and after 10 s the keeper or guard
    // releases the rig; the engine then finds the key lost.
    void RigKeyed(bool keyed);

    State GetState() const { return state_; }
    // What the server is doing, for the rig's status text; empty while it runs as it should.
    const std::string& Status() const { return status_; }
    // Whether MUV may key the rig through the rigctld: not the operator's own one whose guard cannot be
    // started (the status says so), as a rig keyed through it would stay keyed if MUV were killed.
    bool MayKey() const { return state_ != State::kOperatorsOwn || guard_.Running(); }
    // Why other accounts of this computer can reach MUV's rigctld, when its keeper cannot keep them out;
    // empty when they cannot. StatusChange tells when it changes.
    const std::string& Shared() const { return shared_; }
    // What MUV's rigctld has said since it started or since the rig last answered (its first line, which
    // tells why the rig cannot be reached: a serial device it cannot open, a rig that does not answer);
    // empty when it has said nothing. StatusChange tells when it changes.
    const std::string& RigctldSaid() const { return says_.First(); }
    // The rig has answered through this server's rigctld.
    void RigAnswered() { says_.Forget(); }
    std::function<void()> StatusChange;

    // Where the keeper and rigctld are found (tests point them elsewhere).
    static std::string& KeeperPath();
    static std::string& RigctldPath();

private:
    void Launch();
    void StartUnlessAnswered();
    // Empty, or why MUV does not key the rig through the rigctld guarded.
    std::string StartGuard();
    void StopGuard();
    // Tells the guard whether the rig is keyed; false when the guard has gone.
    bool TellGuard();
    // Tells the keeper or guard on the other end of the lifeline whether the rig is keyed; false when
    // it has gone.
    bool TellKeyed(int lifeline) const;
    // Tells the keeper and the guard again that the rig is keyed: MUV is alive.
    void TellAlive();
    void StopAwaitingEarlier();
    void ReadLastWords();
    void HearKeeper();
    void OnEnded();
    void SetStatus(State state, std::string status);

    RigServerSetup setup_;
    pid_t keeper_ = -1;
    int lifeline_ = -1;  // the write end of the keeper's standard input: only this process holds it
    int lastWordsFd_ = -1;
    int endFd_ = -1;  // readable when the keeper has ended
    // The keeper let go of last, until it has ended (its rigctld may hold the port until then), and the
    // port it was given.
    QPointer<QObject> leaving_;
    int leavingPort_ = 0;
    QMetaObject::Connection awaitingLeaving_;
    // A connection to the mark of an earlier MUV's keeper on the port, which hangs up when it has ended;
    // the timer asks again when the mark is held but takes no connection, or another account holds the
    // port.
    int earlierMark_ = -1;
    QSocketNotifier* earlierNotifier_ = nullptr;
    QTimer awaitEarlier_;
    QSocketNotifier* lastWordsNotifier_ = nullptr;
    QSocketNotifier* keeperSays_ = nullptr;  // the keeper's answers on its lifeline
    std::string keeperHeard_;
    std::string shared_;
    QSocketNotifier* endNotifier_ = nullptr;
    QTimer restart_;
    QTimer settled_;  // a server that has run a while starts its back-off afresh
    int failures_ = 0;
    State state_ = State::kOff;
    std::string status_;
    std::string lastWords_;
    RigctldSays says_;
    // The guard of the operator's own rigctld.
    std::string guardHost_ = "127.0.0.1";
    KeeperLifeline guard_;
    bool keyed_ = false;
    QTimer alive_;  // while keyed
};

}  // namespace muv

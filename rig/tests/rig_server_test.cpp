// The rigctld that MUV runs for a rig, against Hamlib's real rigctld with its dummy rig: started, keyed,
// released and stopped when MUV lets go, started again when it dies, released when the program that
// holds it is killed outright, and never left listening beyond loopback. The operator's own rigctld is
// released too when the program that keyed the rig through it is killed.
#include "rig/rig_server.h"

#include "rig/rig_catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

#include "common/cp1252.h"
#include "rig/rig_engine.h"
#include "test_support/qt_app.h"
#include "test_support/rigctld.h"
#include "test_support/scratch_folder.h"
#include "test_support/waiting_child.h"

extern char** environ;

namespace muv {
namespace {

using test::RigctldPtt;
using test::RigctldSetPtt;

// Starts the keeper with the arguments after its path, its standard input as `actions` sets it; -1
// when it could not be started.
pid_t SpawnKeeper(std::vector<std::string> words, posix_spawn_file_actions_t& actions) {
    const std::string keeper = RigServer::KeeperPath();
    words.insert(words.begin(), keeper);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, keeper.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Another account on this computer (the user "nobody"): a process of its own that does `act` as that
// account and then waits to be killed. -1 when it could not. Given a capability, the process keeps it
// (CAP_DAC_OVERRIDE lets it into every folder, as some services are let in).
pid_t AsAnotherAccount(const std::function<bool()>& act, int capability = -1) {
    return test::StartWaitingChild([&] {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || prctl(PR_SET_KEEPCAPS, 1) != 0 ||
            setuid(65534) != 0)
            return false;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct kept[2] = {};
        if (capability >= 0) kept[0].effective = kept[0].permitted = 1u << capability;
        return syscall(SYS_capset, &header, kept) == 0 && act();
    });
}

// Environment variables set for a test, as they were again afterwards.
class SetEnvironment {
public:
    void Set(const char* name, const std::string& value) {
        Keep(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name) {
        Keep(name);
        unsetenv(name);
    }
    ~SetEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    void Keep(const char* name) {
        const char* value = getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A serial device on which nobody answers, as a radio switched off: a pseudo-terminal whose other end is
// never read.
class DeafDevice {
public:
    DeafDevice() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) name_ = ptsname(master_);
    }
    ~DeafDevice() {
        if (master_ >= 0) close(master_);
    }
    const std::string& Name() const { return name_; }

private:
    int master_ = -1;
    std::string name_;
};

// Whether something listens on the loopback port.
bool Listening(uint16_t port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(300);
}

class RigServerTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        if (!test::Rigctld::Installed()) GTEST_SKIP() << "rigctld is not installed";
        test::EnsureApplication();
        rigctld_ = std::make_unique<test::LoggingRigctld>(folder_.string());
        savedRigctld_ = RigServer::RigctldPath();
        RigServer::RigctldPath() = rigctld_->Path();
        port_ = test::FreePort();
    }
    void TearDown() override {
        if (!savedRigctld_.empty()) RigServer::RigctldPath() = savedRigctld_;
        test::LoggingRigctld::Kill(port_);
        test::TempFolderTest::TearDown();
    }

    RigServerSetup DummyRig() const {
        RigServerSetup setup;
        setup.model = 1;
        setup.ptt = "RIG";
        setup.port = port_;
        return setup;
    }

    // Lets events run until the condition holds, for at most the time given.
    template <typename Condition>
    bool Within(int milliseconds, Condition condition) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > milliseconds) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            usleep(20 * 1000);
        }
        return true;
    }

    std::string LastPttSet() const { return rigctld_->LastPttSet(); }
    // The keeper of a dummy rig at the port, as MUV starts it: its standard input from a pipe whose other
    // end, `held`, stands for MUV (closing it lets go of the rig). -1 when it could not be started.
    pid_t KeeperOnAPipe(int& held) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        const pid_t pid =
            SpawnKeeper({std::to_string(port_), rigctld_->Path(), "-m", "1", "-P", "RIG"}, actions);
        close(ends[0]);
        held = ends[1];
        return pid;
    }

    // An executable shell script in the test's folder; its path.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = Path(name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        QFile::setPermissions(QString::fromStdString(path),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    std::unique_ptr<test::LoggingRigctld> rigctld_;
    std::string savedRigctld_;
    uint16_t port_ = 0;
};

TEST_F(RigServerTest, LettingGoReleasesTheKeyedRigBeforeRigctldStops) {
    RigServer server;
    server.Start(DummyRig());
    ASSERT_TRUE(Within(10000, [&] { return RigctldPtt(port_) == 0; })) << server.Status();
    EXPECT_EQ(server.GetState(), RigServer::State::kRunning);
    ASSERT_TRUE(RigctldSetPtt(port_, true));
    ASSERT_EQ(RigctldPtt(port_), 1);

    server.Stop();
    EXPECT_TRUE(Within(10000, [&] { return test::AskRigctld(port_, "t") == "no answer"; }));
    EXPECT_EQ(LastPttSet(), "0") << server.Status() << "\n" << rigctld_->LogTail();

    // A rigctld that answers at the port already is the operator's: used, and left running.
    test::Rigctld own(port_);
    ASSERT_TRUE(Within(5000, [&] { return RigctldPtt(port_) == 0; }));
    server.Start(DummyRig());  // once the keeper let go of has ended
    EXPECT_TRUE(Within(10000, [&] { return server.GetState() == RigServer::State::kOperatorsOwn; }));
    server.Stop();
    EXPECT_EQ(RigctldPtt(port_), 0);
}

TEST_F(RigServerTest, ARigctldThatDiesIsStartedAgainAndSaysSo) {
    RigServer server;
    std::vector<std::string> statuses;
    server.StatusChange = [&] { statuses.push_back(server.Status()); };
    server.Start(DummyRig());
    ASSERT_TRUE(Within(10000, [&] { return RigctldPtt(port_) == 0; }));

    test::LoggingRigctld::Kill(port_);
    ASSERT_TRUE(Within(5000, [&] { return server.GetState() == RigServer::State::kWaitingToRestart; }));
    EXPECT_NE(server.Status().find("rigctld stopped (muv-rig-keeper: rigctld ended by signal 9)"),
              std::string::npos)
        << server.Status();
    EXPECT_NE(server.Status().find("starting it again in 1 s"), std::string::npos);
    EXPECT_TRUE(Within(10000, [&] { return RigctldPtt(port_) == 0; }));
    EXPECT_EQ(server.GetState(), RigServer::State::kRunning);
    EXPECT_EQ(server.Status(), "");
}

// A descriptor that MUV holds open without close-on-exec (a library's, say) reaches neither the keeper
// nor the rigctld it runs.
TEST_F(RigServerTest, DescriptorsMuvHoldsReachNeitherTheKeeperNorRigctld) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(dup2(ends[0], 300), 300);
    ASSERT_EQ(dup2(ends[1], 301), 301);
    close(ends[0]);
    close(ends[1]);
    const std::string seen = Path("descriptors");
    RigServer::RigctldPath() =
        Script("listing-rigctld", "ls /proc/$$/fd > '" + seen + "'\nexec '" + rigctld_->Path() + "' \"$@\"");
    RigServer server;
    server.Start(DummyRig());
    const bool answered = Within(10000, [&] { return RigctldPtt(port_) == 0; });
    close(300);
    close(301);
    ASSERT_TRUE(answered) << server.Status();
    std::ifstream listing(seen);
    std::vector<std::string> descriptors;
    for (std::string fd; listing >> fd;)
        descriptors.push_back(fd);
    EXPECT_FALSE(descriptors.empty());
    for (const char* held : {"300", "301"})
        EXPECT_EQ(std::count(descriptors.begin(), descriptors.end(), held), 0) << held;
    server.Stop();
}

// A new setup while MUV's rigctld runs: the rigctld let go of still answers at the port for a moment,
// and must not pass for the operator's own; the new one starts once it has gone.
TEST_F(RigServerTest, ANewSetupStartsItsRigctldOnceTheOldOneHasGone) {
    RigServer server;
    server.Start(DummyRig());
    ASSERT_TRUE(Within(10000, [&] { return RigctldPtt(port_) == 0; }));
    RigServerSetup refusing = DummyRig();
    refusing.ptt.clear();  // the dummy's own PTT method: every keying is refused
    server.Start(refusing);
    ASSERT_TRUE(Within(10000, [&] {
        return server.GetState() == RigServer::State::kRunning && RigctldPtt(port_) == 0;
    })) << server.Status();
    EXPECT_FALSE(RigctldSetPtt(port_, true));
}

// MUV lets go of a rig that it never keyed and that does not answer (the radio switched off): its
// rigctld stops at once, and with it the hold on the rig's serial port and on the rigctld port that MUV,
// started again, would use, rather than after a minute of telling a silent rig to release.
TEST_F(RigServerTest, ARigNeverKeyedIsLetGoOfAtOnceThoughItDoesNotAnswer) {
    DeafDevice radio;
    ASSERT_FALSE(radio.Name().empty());
    RigServerSetup setup;
    setup.model = 2014;  // a Kenwood on a serial line
    setup.device = radio.Name();
    setup.port = port_;
    RigServer server;
    server.Start(setup);
    ASSERT_TRUE(Within(15000, [&] { return Listening(port_); })) << server.Status();
    server.Stop();
    EXPECT_TRUE(Within(4000, [&] { return !Listening(port_); }));
}

// MUV, started again, finds the rigctld of the MUV that ran before still at the rig's port (its keeper
// still releasing the rig): that rigctld is MUV's, not the operator's. It is waited for, and then MUV
// runs its own, which goes when MUV lets go.
TEST_F(RigServerTest, AnEarlierMuvsRigctldIsWaitedForNotTakenForTheOperatorsOwn) {
    int held = -1;
    const pid_t earlier = KeeperOnAPipe(held);
    ASSERT_NE(earlier, -1);
    ASSERT_TRUE(Within(10000, [&] { return RigctldPtt(port_) == 0; }));

    RigServer server;
    server.Start(DummyRig());
    EXPECT_EQ(server.GetState(), RigServer::State::kStarting);
    EXPECT_EQ(server.Status(), "waiting for the previous rigctld to stop");
    close(held);  // the earlier MUV has ended: its keeper releases the rig and stops rigctld
    EXPECT_TRUE(Within(10000, [&] { return waitpid(earlier, nullptr, WNOHANG) == earlier; }));
    ASSERT_TRUE(Within(10000, [&] {
        return server.GetState() == RigServer::State::kRunning && RigctldPtt(port_) == 0;
    })) << server.Status();
    server.Stop();
    EXPECT_TRUE(Within(5000, [&] { return !Listening(port_); }));
}

// Another account on the computer takes every name where the keeper's mark could be looked for: the
// abstract socket name, with its backlog full; the private runtime folder named by a link to a folder
// of its own; the temporary folder of this account's name, which it empties of whatever appears in it.
// A process of that account let into this account's folders all the same (by the capability to pass
// over file permissions) listens at the mark's name in the folder where the keeper keeps it. MUV's keeper
// still starts rigctld and holds its mark, by which a second MUV knows that rigctld for MUV's and waits
// for it.
TEST_F(RigServerTest, AnotherAccountNeitherHoldsUpNorTakesTheKeepersMark) {
    if (geteuid() != 0) GTEST_SKIP() << "a second account needs the tests to run as root";
    for (const char* sub : {"tmp", "theirs", "home", "home/.cache", "home/.cache/muv"})
        ASSERT_EQ(mkdir(Path(sub).c_str(), 0700), 0);
    ASSERT_EQ(chmod(Path("tmp").c_str(), 01777), 0);
    const std::string taken = Path("tmp") + "/muv-" + std::to_string(geteuid());
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    ASSERT_EQ(symlink(Path("theirs").c_str(), Path("runtime").c_str()), 0);
    for (const std::string& theirs : {taken, Path("theirs"), Path("runtime")})
        ASSERT_EQ(lchown(theirs.c_str(), 65534, 65534), 0);
    SetEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", Path("runtime"));
    environment.Set("TMPDIR", Path("tmp"));
    environment.Set("HOME", Path("home"));

    const int port = port_;
    const pid_t squatter = AsAnotherAccount([port] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "muv-rig-keeper:" + std::to_string(port);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 0) != 0) return false;
        for (int i = 0; i < 8; ++i) {
            const int caller = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (connect(caller, reinterpret_cast<sockaddr*>(&address), length) != 0) return errno == EAGAIN;
        }
        return false;
    });
    ASSERT_NE(squatter, -1);
    const std::string markFolder = Path("home/.cache/muv");
    const pid_t letIn = AsAnotherAccount(
        [&] {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "muv-rig-keeper-" + std::to_string(port);
            std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
            return chdir(markFolder.c_str()) == 0 &&
                   bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 4) == 0;
        },
        CAP_DAC_OVERRIDE);
    ASSERT_NE(letIn, -1);

    RigServer server;
    server.Start(DummyRig());
    const bool started = Within(10000, [&] { return RigctldPtt(port_) == 0; });
    const pid_t emptier = AsAnotherAccount([&] {
        DIR* folder = opendir(taken.c_str());
        if (!folder) return false;
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.') unlinkat(dirfd(folder), entry->d_name, 0);
        closedir(folder);
        return true;
    });
    RigServer second;
    if (started) second.Start(DummyRig());
    for (const pid_t theirs : {squatter, letIn, emptier}) {
        if (theirs == -1) continue;
        kill(theirs, SIGKILL);
        waitpid(theirs, nullptr, 0);
    }
    ASSERT_NE(emptier, -1);
    ASSERT_TRUE(started) << server.Status();
    EXPECT_EQ(server.GetState(), RigServer::State::kRunning);
    EXPECT_EQ(second.GetState(), RigServer::State::kStarting);
    EXPECT_EQ(second.Status(), "waiting for the previous rigctld to stop");
}

// Hamlib's own client, as another program on this computer runs it against the rigctld at the port (as
// the account "nobody" when asked): its exit status, -1 when it did not end in time.
int Rigctl(uint16_t port, const QStringList& command, bool asAnotherAccount) {
    QStringList words = {"-m", "2", "-r", "127.0.0.1:" + QString::number(port)};
    words += command;
    QProcess rigctl;
    if (asAnotherAccount)
        rigctl.start("setpriv",
                     QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "rigctl"} + words);
    else
        rigctl.start("rigctl", words);
    if (!rigctl.waitForFinished(30000)) {
        rigctl.kill();
        rigctl.waitForFinished();
        return -1;
    }
    return rigctl.exitStatus() == QProcess::NormalExit ? rigctl.exitCode() : -1;
}

// rigctld answers whoever connects, and no password of its holds for one connection only: another account
// on this computer tries to key and retune the rig through MUV's rigctld, with Hamlib's client, and with
// a connection that says its commands and is let go of before the keeper takes it (its socket then no
// longer tells whose it was). Nothing changes: rigctld's PTT and frequency read back through the
// operator's own connections, and rigctld carried out no such command. The operator's own client keys
// and tunes the rig as ever.
TEST_F(RigServerTest, OnlyTheOperatorsAccountReachesMuvsRigctld) {
    if (geteuid() != 0) GTEST_SKIP() << "a second account needs the tests to run as root";
    int held = -1;
    const pid_t keeper = KeeperOnAPipe(held);
    ASSERT_NE(keeper, -1);
    ASSERT_TRUE(Within(10000, [&] { return RigctldPtt(port_) == 0; }));
    const std::string frequency = test::AskRigctld(port_, "f");

    EXPECT_NE(Rigctl(port_, {"T", "1"}, true), 0);
    EXPECT_NE(Rigctl(port_, {"F", "7074000"}, true), 0);
    kill(keeper, SIGSTOP);
    const pid_t hit = AsAnotherAccount([&] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string commands = "T 1\nF 7074000\n";
        const bool said =
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            send(fd, commands.data(), commands.size(), 0) == static_cast<ssize_t>(commands.size());
        close(fd);
        return said;
    });
    kill(keeper, SIGCONT);
    if (hit != -1) {
        kill(hit, SIGKILL);
        waitpid(hit, nullptr, 0);
    }
    EXPECT_NE(hit, -1);
    EXPECT_FALSE(Within(1000, [&] { return RigctldPtt(port_) != 0; }));
    EXPECT_EQ(test::AskRigctld(port_, "f"), frequency);
    EXPECT_TRUE(rigctld_->PttSets().empty() && rigctld_->FrequencySets().empty()) << rigctld_->LogTail();

    EXPECT_EQ(Rigctl(port_, {"F", "7074000"}, false), 0);
    EXPECT_EQ(test::AskRigctld(port_, "f"), "7074000");
    EXPECT_EQ(Rigctl(port_, {"T", "1"}, false), 0);
    EXPECT_EQ(RigctldPtt(port_), 1);
    close(held);
    EXPECT_TRUE(Within(15000, [&] { return waitpid(keeper, nullptr, WNOHANG) == keeper; }));
    EXPECT_EQ(rigctld_->PttSets(), (std::vector<std::string>{"1", "0"}));
}

// A rig that rigctld reaches over the network (here through the operator's own rigctld, with Hamlib's model
// 2): in a network of its own rigctld would reach nothing, so it listens at the port itself, as before, and
// MUV learns that other accounts of this computer can reach it.
TEST_F(RigServerTest, ARigReachedOverTheNetworkIsReachedAsBefore) {
    test::Rigctld own;
    RigServerSetup setup;
    setup.model = 2;
    setup.extra = {"-C", "rig_pathname=" + own.Endpoint()};
    setup.port = port_;
    RigServer server;
    server.Start(setup);
    ASSERT_TRUE(Within(15000, [&] { return test::AskRigctld(port_, "f") == "145000000"; }))
        << server.Status();
    EXPECT_TRUE(Within(5000, [&] {
        return server.Shared() ==
               "other accounts of this computer can reach this rigctld, as it reaches its rig over the "
               "network";
    })) << server.Shared();
    EXPECT_EQ(test::AskRigctld(port_, "F 7074000"), "RPRT 0");
    EXPECT_EQ(own.Ask("f"), "7074000");
}

// The keeper is killed outright (SIGKILL, the out-of-memory killer): its rigctld goes with it, and leaves
// neither the rig's port nor its serial device held by a rigctld that would pass for the operator's own.
TEST_F(RigServerTest, RigctldEndsWithAKeeperKilledOutright) {
    int held = -1;
    const pid_t keeperPid = KeeperOnAPipe(held);
    ASSERT_NE(keeperPid, -1);
    const bool answered = Within(10000, [&] { return RigctldPtt(port_) == 0; });
    kill(keeperPid, SIGKILL);
    waitpid(keeperPid, nullptr, 0);
    close(held);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(Within(5000, [&] { return !Listening(port_); }));
}

// MUV keys the rig and then stops answering (stopped with Ctrl+Z or SIGSTOP, or hung): its event loop
// runs no more. Ten seconds on, the keeper of MUV's rigctld, or the guard of the operator's own, has
// released the rig; MUV, going on, finds the key lost.
TEST_F(RigServerTest, AMuvThatStopsAnsweringWhileKeyedHasItsRigReleased) {
    test::Rigctld own(test::FreePort());
    for (const bool guarded : {false, true}) {
        SCOPED_TRACE(guarded ? "the operator's own rigctld" : "MUV's rigctld");
        const uint16_t port = guarded ? own.Port() : port_;
        RigServer server;
        if (guarded)
            server.Guard("127.0.0.1", port);
        else
            server.Start(DummyRig());
        RigEngine engine;
        engine.SetPollInterval(100);
        engine.KeyedChange = [&](int, bool keyed) { server.RigKeyed(keyed); };
        int keyEvents = 0;  // the key lost, or found again
        engine.KeyStateChange = [&](int) { ++keyEvents; };
        engine.SetEndpoint(1, test::Loopback(port));
        Rig& rig = engine.Rig1();
        ASSERT_TRUE(Within(10000, [&] { return rig.Status() == rigctl::ST_ONLINE; })) << rig.StatusStr();
        rig.SetTx(rigctl::PM_TX);
        ASSERT_TRUE(Within(5000, [&] { return rig.Tx() == rigctl::PM_TX && RigctldPtt(port) == 1; }));
        Within(3000, [] { return false; });  // keyed a while, MUV alive
        ASSERT_EQ(RigctldPtt(port), 1);
        const int eventsWhileAlive = keyEvents;

        // No events from here: MUV has stopped.
        QElapsedTimer stopped;
        stopped.start();
        bool released = false;
        while (!released && stopped.elapsed() < 25000) {
            usleep(200 * 1000);
            released = RigctldPtt(port) == 0;
        }
        ASSERT_TRUE(released);
        EXPECT_GE(stopped.elapsed(), 5000);  // not released while MUV answered

        EXPECT_TRUE(Within(10000, [&] { return keyEvents > eventsWhileAlive; }));
        rig.SetTx(rigctl::PM_RX);
        EXPECT_TRUE(Within(10000, [&] { return !rig.MayBeKeyed(); }));
        server.Stop();
    }
}

// What rigctld says is outside text, heard in pieces as they come: whatever the bytes, what is kept is
// one line of plain UTF-8, of bounded length, without control characters; the keeper's own lines are not
// rigctld's, and what was said before the rig answered is forgotten.
TEST(RigctldSaysTest, AnyBytesGiveOneBoundedLineOfPlainText) {
    RigctldSays says;
    EXPECT_FALSE(
        says.Take("muv-rig-keeper: rigctld ended with status 1\nserial_open: Unable to open /dev/tty"));
    EXPECT_TRUE(says.Take("USB0 - No such file or directory\r\nport_open: status=-6\n"));
    EXPECT_EQ(says.First(), "serial_open: Unable to open /dev/ttyUSB0 - No such file or directory\u21b5");
    EXPECT_FALSE(says.Take("kenwood_open: no response from rig\n"));
    says.Forget();
    EXPECT_TRUE(says.Take("\xe9t\xe9\tgone \x1b[31m<b>red</b>\n"));
    EXPECT_EQ(says.First(), "\u00e9t\u00e9 gone [31m<b>red</b>");

    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        RigctldSays heard;
        std::string bytes(random() % 3000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 7 == 0 ? '\n' : random() % 256);
        for (size_t at = 0; at < bytes.size();) {
            const size_t piece = std::min<size_t>(bytes.size() - at, 1 + random() % 600);
            heard.Take(std::string_view(bytes).substr(at, piece));
            at += piece;
        }
        const std::string& line = heard.First();
        ASSERT_TRUE(IsValidUtf8(line));
        ASSERT_LE(Utf8Length(line), RigctldSays::kChars);
        for (const unsigned char c : line)
            ASSERT_TRUE(c >= 0x20 && c != 0x7f) << round;
    }
}

// The program holding the keeper's pipe is killed with SIGKILL while the rig is keyed: no handler of
// its own runs, and still the keeper releases the rig and then stops rigctld.
TEST_F(RigServerTest, TheRigIsReleasedWhenItsHolderIsKilledOutright) {
    int held = -1;
    const pid_t keeperPid = KeeperOnAPipe(held);
    ASSERT_NE(keeperPid, -1);

    // The holder: a process that has the pipe's other end and nothing else to do.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, held, 3);
    char sleepName[] = "sleep";
    char longTime[] = "600";
    char* sleepArgs[] = {sleepName, longTime, nullptr};
    pid_t holder = -1;
    ASSERT_EQ(posix_spawnp(&holder, "sleep", &actions, nullptr, sleepArgs, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(held);

    ASSERT_TRUE(Within(10000, [&] { return RigctldPtt(port_) == 0; }));
    ASSERT_TRUE(RigctldSetPtt(port_, true));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    int status = -1;
    EXPECT_TRUE(Within(15000, [&] { return waitpid(keeperPid, &status, WNOHANG) == keeperPid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(LastPttSet(), "0");
    EXPECT_EQ(test::AskRigctld(port_, "t"), "no answer");
}

// The rig is busy when MUV lets go: rigctld refuses the release and the reading of the PTT alike. That
// is no release: the keeper tells rigctld again until the rig has taken it, and only then stops it.
TEST_F(RigServerTest, TheKeeperTellsABusyRigAgainUntilItTakesTheRelease) {
    // Its standard input at its end at once: let go of from the start.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string busy =
        Script("busy", std::string("exec python3 ") + MUV_BUSY_RIGCTLD + " '" + Path("heard") + "' 1 \"$@\"");
    const pid_t keeperPid = SpawnKeeper({std::to_string(port_), busy}, actions);
    ASSERT_NE(keeperPid, -1);

    int status = -1;
    ASSERT_TRUE(Within(30000, [&] { return waitpid(keeperPid, &status, WNOHANG) == keeperPid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(Path("heard"));
    std::stringstream heard;
    heard << in.rdbuf();
    EXPECT_EQ(heard.str(), "T 0\nT 0\nreleased\nt\n");
}

// Arguments that end in an option wanting a value would give it MUV's "-T", and rigctld would listen on
// every address: they are refused before anything starts, by MUV and by the keeper alike. A rigctld that
// listens beyond loopback all the same (here one that leaves out the address it is given) is stopped.
// Neither is started again, and the status says why.
TEST_F(RigServerTest, RigctldIsNeverLeftListeningBeyondLoopback) {
    RigServer server;
    RigServerSetup refused = DummyRig();
    refused.extra = {"-v", "-p"};
    server.Start(refused);
    EXPECT_EQ(server.GetState(), RigServer::State::kRefused);
    EXPECT_EQ(server.Status(), "rigctld not started: the option -p needs a value");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const pid_t keeperPid = SpawnKeeper({std::to_string(port_), rigctld_->Path(), "-m", "1", "-p"}, actions);
    ASSERT_NE(keeperPid, -1);
    int status = -1;
    waitpid(keeperPid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(test::AskRigctld(port_, "t"), "no answer");

    const std::string port = std::to_string(port_);
    // It lists a model's capabilities as asked, and otherwise listens where it likes.
    RigServer::RigctldPath() = Script("wide-rigctld",
                                      "case \" $* \" in *\" -u \"*) exec /usr/bin/rigctld \"$@\";; esac\n"
                                      "exec /usr/bin/rigctld -m 1 -P RIG -t " +
                                          port);
    server.Start(DummyRig());
    ASSERT_TRUE(Within(10000, [&] { return server.GetState() == RigServer::State::kRefused; }))
        << server.Status();
    EXPECT_EQ(server.Status().rfind("rigctld stopped: it listened on ", 0), 0u) << server.Status();
    EXPECT_NE(server.Status().find(":" + port + ", beyond this computer"), std::string::npos);
    EXPECT_EQ(test::AskRigctld(port_, "t"), "no answer");
}

// A rigctld already answers at the rig's port: the program that keyed the rig through it (the rig
// window in a process of its own) is killed outright, and the rig is released all the same.
TEST_F(RigServerTest, TheOperatorsRigctldIsReleasedWhenTheProgramThatKeyedItIsKilled) {
    test::Rigctld own(port_);
    ASSERT_TRUE(Within(5000, [&] { return RigctldPtt(port_) == 0; }));
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    holder.setProcessEnvironment(environment);
    holder.start(MUV_KEYED_RIG_HOLDER, {QString::fromStdString(own.Endpoint())});
    while (!holder.canReadLine() && holder.waitForReadyRead(30000)) {
    }
    ASSERT_EQ(holder.readLine().trimmed().toStdString(), "keyed")
        << holder.readAllStandardError().toStdString();
    ASSERT_EQ(RigctldPtt(port_), 1);

    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(Within(2000, [&] { return RigctldPtt(port_) == 0; }));
}

// A rig file that names a serial device: rigctld, run by MUV with the file's arguments, talks to the rig
// on it (a scripted Kenwood on a pseudo-terminal).
TEST_F(RigServerTest, ARigFilesSerialDeviceIsWhereRigctldTalksToTheRig) {
    QProcess rig;
    rig.start("python3", {MUV_SCRIPTED_KENWOOD, QString::fromStdString(Path("heard"))});
    ASSERT_TRUE(
        Within(20000, [&] { return rig.canReadLine() || (rig.waitForReadyRead(100) && rig.canReadLine()); }));
    const std::string device = rig.readLine().trimmed().toStdString();
    const std::optional<RigFile> file =
        ParseRigFile("TS-2000", "# Kenwood TS-2000\n-m 2014 -r " + device + " -s 9600\n");
    ASSERT_TRUE(file.has_value());
    RigServerSetup setup;
    setup.model = file->arguments.model;
    setup.device = file->arguments.device;
    setup.speed = file->arguments.speed;
    setup.port = port_;
    RigServer server;
    server.Start(setup);
    EXPECT_TRUE(Within(15000, [&] { return test::AskRigctld(port_, "f") == "14074000"; })) << server.Status();
    EXPECT_EQ(test::AskRigctld(port_, "F 7074000"), "RPRT 0");
    server.Stop();
    EXPECT_TRUE(Within(10000, [&] {
        std::ifstream in(Path("heard"));
        std::stringstream heard;
        heard << in.rdbuf();
        return heard.str().find("FA00007074000") != std::string::npos;
    }));
    rig.kill();
    rig.waitForFinished();
}

}  // namespace
}  // namespace muv

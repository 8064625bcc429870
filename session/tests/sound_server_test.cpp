// The whole program on a real sound server, as on a desktop: each test starts a PulseAudio daemon of its
// own (two null sinks, "radio" described as "Transceiver", whose monitor is the default source, and
// "speakers" described as "Desk Speakers") at its usual place in a runtime folder of the test's own, with
// a home of the test's own, so that nothing of a user's sound set-up is used or touched. ALSA's
// configuration is the machine's own, as its packages install it: their hooks point ALSA's default
// device at the server while it runs, as on a desktop. A transmission played into the sink is decoded in
// real time; what the program sends, and the alarm's sound, are recorded from the sinks' monitors; the
// volume is what the server reports. Where the sound server cannot start the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_server.h"
#include "platform/wav_file.h"
#include "receiver/offline_receiver.h"
#include "rig/frmRig.h"
#include "session/frmMain.h"
#include "session/program_start.h"
#include "session/station.h"
#include "session/tests/program_run.h"
#include "settings/frmSoundCard.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/qt_app.h"
#include "test_support/recording_fakes.h"
#include "test_support/rigctld.h"
#include "test_support/scratch_folder.h"
#include "test_support/shown_boxes.h"
#include "test_support/silent_socket.h"
#include "transmitter/offline_transmitter.h"

namespace muv {
namespace {

using test::RunUntil;
namespace fs = std::filesystem;

// 14.103 MHz: HF 2000 Hz, where the program sends M1 (16 baud) and receives M1 to M3.
constexpr int kFrequencyEntry = 14;
constexpr int kMode = 1;
const std::string kText = "CQ DE EA1ABC";

// Environment variables set for the test and put back afterwards.
class ScopedEnvironment {
public:
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Runs a program to its end; its exit status, or -1 when it did not start or end in time. What it
// printed goes to `out` when asked for.
int RunToEnd(const QString& program, const QStringList& arguments, int timeoutMs = 5000,
             std::string* out = nullptr) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = p.readAllStandardOutput().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int Pactl(const QStringList& arguments, std::string* out = nullptr) {
    return RunToEnd(QStringLiteral("pactl"), arguments, 5000, out);
}

// The volume of a sink in per cent as the server reports it (its first channel); -1 when it cannot be
// read.
int SinkVolumePercent(const std::string& sink) {
    std::string out;
    if (Pactl({QStringLiteral("get-sink-volume"), QString::fromStdString(sink)}, &out) != 0) return -1;
    const size_t slash = out.find('/');
    const size_t percent = out.find('%', slash);
    if (slash == std::string::npos || percent == std::string::npos) return -1;
    return std::atoi(out.substr(slash + 1, percent - slash - 1).c_str());
}

// What a sink plays, recorded from its monitor from the construction to Stop.
class MonitorRecording {
public:
    MonitorRecording(const std::string& sink, std::string wav) : wav_(std::move(wav)) {
        const QString device = QString::fromStdString("--device=" + sink + ".monitor");
        recorder_.start(QStringLiteral("parecord"), {device, "--rate=48000", "--channels=1", "--format=s16le",
                                                     "--file-format=wav", QString::fromStdString(wav_)});
    }
    // Recording has begun once a quarter of a second of the sink's silence is in the file.
    bool Started() {
        return RunUntil([&] { return fs::exists(wav_) && fs::file_size(wav_) > 44 + kSampleRate / 2; }, 10);
    }
    std::string Errors() { return recorder_.readAllStandardError().toStdString(); }
    bool Stop(std::vector<int16_t>& audio, std::string& error) {
        recorder_.terminate();
        if (!recorder_.waitForFinished(5000)) return error = "parecord is still recording", false;
        return ReadWav48k(wav_, audio, error);
    }

private:
    std::string wav_;
    QProcess recorder_;
};

int Peak(const std::vector<int16_t>& audio) {
    int peak = 0;
    for (int16_t s : audio)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// The sink unloaded from the server, as unplugging its sound card does.
bool Unplug(const std::string& sink) {
    std::string modules;
    if (Pactl({"list", "short", "modules"}, &modules) != 0) return false;
    const size_t at = modules.find("sink_name=" + sink + " ");
    if (at == std::string::npos) return false;
    const size_t line = modules.rfind('\n', at);
    const std::string row = modules.substr(line == std::string::npos ? 0 : line + 1);
    return Pactl({"unload-module", QString::fromStdString(row.substr(0, row.find('\t')))}) == 0;
}

// The streams the server has of the program: "sink-inputs" or "source-outputs", one line each, with
// the device each runs on.
std::string ServerStreams(const char* kind) {
    std::string out;
    if (Pactl({"list", "short", kind}, &out) != 0) return "pactl failed";
    return out;
}

// Closes the first window that comes up waiting for the operator, as the operator would without a choice.
class CloseTheWindowThatOpens {
public:
    CloseTheWindowThatOpens() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                poll_.stop();
                window->close();
            }
        });
        poll_.start(5);
    }

private:
    QTimer poll_;
};

// A pseudo-terminal in place of a serial port, where a DDS box keys the transmitter.
using test::PseudoTerminal;

class SoundServerTest : public test::QtAppTest {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("muv_sound_server_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        const fs::path home = folder_ / "home", runtime = folder_ / "run";
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        env_.Set("HOME", home.string());
        env_.Set("XDG_CONFIG_HOME", (home / ".config").string());
        env_.Set("XDG_RUNTIME_DIR", runtime.string());
        for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_SINK",
                                 "PULSE_SOURCE", "MUV_SOUND_INPUT", "MUV_SOUND_OUTPUT"})
            env_.Set(name, std::nullopt);
        // The sinks run at the modem's rate.
        std::ofstream(folder_ / "radio.pa") << "load-module module-null-sink sink_name=radio rate=48000 "
                                               "sink_properties='device.description=\"Transceiver\"'\n"
                                               "load-module module-null-sink sink_name=speakers rate=48000 "
                                               "sink_properties='device.description=\"Desk Speakers\"'\n"
                                               "load-module module-native-protocol-unix\n"
                                               "set-default-sink radio\n"
                                               "set-default-source radio.monitor\n";

        std::string why;
        if (!StartServer(why)) GTEST_SKIP() << "No PulseAudio sound server here: " << why;
    }

    void TearDown() override {
        if (stopped_) ::kill(static_cast<pid_t>(server_.processId()), SIGCONT);
        station_.reset();  // closes the streams before their server goes
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished();
            }
        }
        fs::remove_all(folder_);
    }

    // The daemon runs as a child that ends with the test's process even when the test crashes.
    bool StartServer(std::string& why) {
        const std::string log = (folder_ / "pulse.log").string();
        server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        server_.start(QStringLiteral("pulseaudio"),
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
                       "--log-target=file:" + QString::fromStdString(log), "-F",
                       QString::fromStdString((folder_ / "radio.pa").string())});
        if (!server_.waitForStarted(5000)) {
            why = "pulseaudio cannot be run: " + server_.errorString().toStdString();
            return false;
        }
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (RunToEnd(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0) return true;
            if (server_.waitForFinished(200)) break;
        }
        std::ifstream in(log);
        why = "pulseaudio did not start or does not answer pactl:\n" +
              server_.readAllStandardError().toStdString() +
              std::string(std::istreambuf_iterator<char>(in), {});
        return false;
    }

    // The program on its own sound devices, the server's default devices chosen in the sound-card window
    // as an operator would, on the frequency where it sends M1.
    frmMain& StartProgram() {
        // A test before in this process may have ended its program, which asks the application to quit;
        // this one, like the program, starts without that.
        test::AsAnEvent([] {});
        station_ = std::make_unique<Station>(ProgramSoundDevices(), &boxes_);
        frmMain& f = station_->form;
        EXPECT_TRUE(Main(f));
        frmSoundCard& card = f.Modules().SoundCard();
        f.mnuTarjetaSonido_Click();
        const int input = card.cboTarjetaSonidoEntrada->findText(QStringLiteral("default"));
        const int output = card.cboTarjetaSonidoSalida->findText(QStringLiteral("default"));
        EXPECT_GE(input, 0);
        EXPECT_GE(output, 0);
        card.cboTarjetaSonidoEntrada->setCurrentIndex(input);
        card.cboTarjetaSonidoSalida->setCurrentIndex(output);
        card.cmdOK_Click();
        f.mnuFrequenciesList_Click(kFrequencyEntry);
        EXPECT_TRUE(RunUntil([&] { return Receiving(); }, 5));
        return f;
    }

    // The output device of that name chosen in the sound-card window, and OK.
    bool ChooseOutput(const QString& name) {
        frmMain& f = station_->form;
        frmSoundCard& card = f.Modules().SoundCard();
        f.mnuTarjetaSonido_Click();
        const int output = card.cboTarjetaSonidoSalida->findText(name);
        if (output < 0) return false;
        card.cboTarjetaSonidoSalida->setCurrentIndex(output);
        card.cmdOK_Click();
        return RunUntil([&] { return Receiving(); }, 5);
    }

    // The input device of that name chosen in the sound-card window, and OK.
    bool ChooseInput(const QString& name) {
        frmMain& f = station_->form;
        frmSoundCard& card = f.Modules().SoundCard();
        f.mnuTarjetaSonido_Click();
        const int input = card.cboTarjetaSonidoEntrada->findText(name);
        if (input < 0) return false;
        card.cboTarjetaSonidoEntrada->setCurrentIndex(input);
        card.cmdOK_Click();
        return RunUntil([&] { return Receiving(); }, 5);
    }

    void Type(const std::string& text) {
        for (char c : text) {
            const int key = c == ' '   ? Qt::Key_Space
                            : c <= '9' ? Qt::Key_0 + (c - '0')
                                       : Qt::Key_A + (c - 'A');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(station_->form.rtfVentanaTX, &press);
        }
    }

    bool Receiving() {
        frmMain& f = station_->form;
        return f.Modules().shared.TxRxState == 0 && f.tmrRX.Enabled() && !f.tmrResetTarjetaSonido.Enabled() &&
               f.Modules().receiver.Input().SoundInputOpen == 1;
    }

    // The receive window shows the text sent, to its end.
    static bool Decoded(frmMain& f) {
        const std::string rx = f.RxWindow().Text();
        const size_t text = rx.find(kText);
        return text != std::string::npos && rx.find(" <STOP>", text) != std::string::npos;
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // The server hangs (stopped: it keeps its connections and answers nothing), or goes on.
    void Hang(bool hung) {
        stopped_ = hung;
        ::kill(static_cast<pid_t>(server_.processId()), hung ? SIGSTOP : SIGCONT);
    }

    fs::path folder_;
    ScopedEnvironment env_;
    QProcess server_;
    std::atomic<bool> stopped_{false};
    test::RecordingBoxes boxes_;
    std::unique_ptr<Station> station_;
};

TEST_F(SoundServerTest, ATransmissionPlayedIntoTheSinkIsDecodedAsItPlays) {
    frmMain& f = StartProgram();
    const std::string wav = Path("played.wav");
    ASSERT_TRUE(WriteWavFile(wav, TransmitToSamples(kMode, kText)));

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=radio"), QString::fromStdString(wav)});
    EXPECT_TRUE(RunUntil([&] { return Decoded(f); }, 40)) << f.RxWindow().Text();
    ASSERT_TRUE(player.state() == QProcess::NotRunning || player.waitForFinished(10000));
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
}

// The server hands the program its audio a third of a second at once, so that most refreshes of the
// level meter (every 100 ms) see none. A steady signal played into the sink reads its level, text and
// needle, at every reading; the mean level of the message it carries (the e-mail report's "Vumeter
// Level") is that level, not pulled towards the floor by the refreshes between; silence reads as the
// floor.
TEST_F(SoundServerTest, TheLevelMeterReadsASteadySignalAtEveryReading) {
    frmMain& f = StartProgram();
    std::vector<int16_t> sound = TransmitToSamples(kMode, kText);
    for (int16_t& s : sound)
        s = static_cast<int16_t>(s / 2);  // 3 dB below full scale
    const std::string wav = Path("half.wav");
    ASSERT_TRUE(WriteWavFile(wav, sound));
    // The needle's tip at -3 dB: 85 on the dial, 117 degrees round from the left.
    const double angle = (270 - 6 * 0.3 * 85) * 3.141592654 / 180;
    const QPointF tip(std::sin(angle) * 61 + 74, std::cos(angle) * 61 + 73);

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=radio"), QString::fromStdString(wav)});
    const auto reads = [&] { return f.Text(Control::txtVU); };
    ASSERT_TRUE(RunUntil([&] { return reads() == "Volume: -3 dB"; }, 10)) << reads();
    // 6 s of readings, well inside the 11 s of sound.
    for (int reading = 1; reading <= 40; ++reading) {
        test::RunEvents(150);
        EXPECT_EQ(reads(), "Volume: -3 dB") << "reading " << reading;
        const QPointF needle = f.pctVumetro->NeedleEnd();
        EXPECT_LT(std::hypot(needle.x() - tip.x(), needle.y() - tip.y()), 1.5)
            << "reading " << reading << ": needle at " << needle.x() << ", " << needle.y();
    }
    ASSERT_TRUE(RunUntil([&] { return Decoded(f); }, 40)) << f.RxWindow().Text();
    // The silence after the sound counts too until the message closes, a second at most of the 11 s.
    const float mean = f.Modules().receiver.FinishMessage().meanLevelDb;
    EXPECT_TRUE(mean > -6 && mean < -2.5) << mean;
    EXPECT_TRUE(RunUntil([&] { return reads() == "Volume: -20 dB"; }, 5)) << reads();
    EXPECT_TRUE(player.state() == QProcess::NotRunning || player.waitForFinished(10000));
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
}

// The output list shows the server's sinks by their descriptions. What the program sends goes to the
// sink chosen there, not to the server's default sink, and the choice is stored by the sink's own name:
// at the next start, with the sink gone, the program says so. The server is not run for a moment twice
// in the middle of the transmission, as on a busy machine: the message is heard whole all the same.
TEST_F(SoundServerTest, WhatTheProgramSendsIsHeardOnTheChosenSinkAlone) {
    ASSERT_EQ(Pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}), 0);
    frmMain& f = StartProgram();
    QComboBox* outputs = f.Modules().SoundCard().cboTarjetaSonidoSalida;
    EXPECT_GE(outputs->findText(QStringLiteral("Desk Speakers")), 0);
    ASSERT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
    EXPECT_EQ(f.Modules().settings.Store().Read("Tarjeta Sonido", "Dispositivo Salida", 256), "radio");
    MonitorRecording radio("radio", Path("radio.wav")), speakers("speakers", Path("speakers.wav"));
    ASSERT_TRUE(radio.Started()) << radio.Errors();
    ASSERT_TRUE(speakers.Started()) << speakers.Errors();

    Type(kText);
    f.cmdTX_RX_Click();
    // Stopped and continued from a thread of the test's own: the program runs on meanwhile.
    std::atomic<bool> calm{false};
    std::jthread busy([this, &calm] {
        for (int moment = 0; moment < 2; ++moment) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            Hang(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            Hang(false);
        }
        calm = true;
    });
    ASSERT_TRUE(RunUntil(
        [&] { return f.Modules().transmitter.TxSentPosition == static_cast<int>(kText.size()); }, 30));
    ASSERT_TRUE(RunUntil([&] { return calm.load(); }, 30));
    EXPECT_EQ(f.Modules().transmitter.TxModeIndex, kMode);
    f.cmdTX_RX_Click();
    ASSERT_TRUE(RunUntil([&] { return Receiving(); }, 30));
    // The end of the transmission still on its way through the server.
    RunUntil([] { return false; }, 1);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;

    std::vector<int16_t> heard, other;
    std::string error;
    ASSERT_TRUE(radio.Stop(heard, error)) << error;
    ASSERT_TRUE(speakers.Stop(other, error)) << error;
    OfflineReceiver rx(SettingsForMode(kMode));
    rx.Decode(heard);
    ASSERT_EQ(rx.Messages().size(), 1u) << rx.Locks() << " locks in " << rx.AudioSeconds() << " s";
    EXPECT_EQ(rx.Messages()[0].mode, kMode);
    EXPECT_NE(rx.Messages()[0].text.find(kText), std::string::npos) << rx.Messages()[0].text;
    EXPECT_EQ(rx.Messages()[0].endReason, "STOP");
    EXPECT_GT(other.size(), heard.size() / 2) << "the default sink was recorded as long";
    EXPECT_EQ(Peak(other), 0) << "the server's default sink heard the transmission";

    // The sink gone at the next start (its card unplugged): told as a device that is not there, by the
    // name the list showed, and not replaced by another unless the operator chooses one in the sound-card
    // window that opens then (closed here without a choice).
    station_.reset();
    std::string modules;
    ASSERT_EQ(Pactl({"list", "short", "modules"}, &modules), 0);
    const size_t line = modules.rfind('\n', modules.find("sink_name=radio"));
    const std::string module = modules.substr(line == std::string::npos ? 0 : line + 1);
    ASSERT_EQ(Pactl({"unload-module", QString::fromStdString(module.substr(0, module.find('\t')))}), 0);
    station_ = std::make_unique<Station>(ProgramSoundDevices(), &boxes_);
    const CloseTheWindowThatOpens closed;
    EXPECT_FALSE(Main(station_->form));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Audio Device Output not available\nTransceiver: no such device");
    EXPECT_EQ(boxes_.shown[0].title, "SoundCard Error");
}

// Ends the test's process with a word when the test has not ended in time: a wait without end fails the
// test instead of holding the run.
class Watchdog {
public:
    explicit Watchdog(int seconds) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                std::fprintf(stderr, "Still waiting after %d s: the program waits on the sound server\n",
                             seconds);
                std::_Exit(1);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// The server slow for a moment, then hung while the program runs. Slow, it still answers within the
// program's deadline: the lists read again show its devices, and one is chosen. Hung, the input that a
// band change reopens does not wait on it for good: the program tells that the sound server does not
// answer, and the lists of the sound-card window that opens then come without ALSA's devices that would
// wait on it. Started again while the server is hung, the program tells the same of the device chosen.
TEST_F(SoundServerTest, AServerSlowOrHungWhileTheProgramRunsHoldsNothingForGood) {
    frmMain& f = StartProgram();
    frmSoundCard& card = f.Modules().SoundCard();
    const Watchdog watchdog(180);

    Hang(true);
    std::jthread goOn([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Hang(false);
    });
    ASSERT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
    goOn.join();

    Hang(true);
    const test::WhenModal window(card, [&] {
        EXPECT_EQ(card.cboTarjetaSonidoEntrada->itemText(0), QStringLiteral("default"));
        for (QComboBox* list : {card.cboTarjetaSonidoEntrada, card.cboTarjetaSonidoSalida})
            for (int i = 1; i < list->count(); ++i)
                EXPECT_TRUE(list->itemText(i) != "default" && list->itemText(i) != "pulse")
                    << list->itemText(i).toStdString();
        test::PressKey(card, Qt::Key_Escape);
    });
    f.mnuFrequenciesList_Click(24);  // EME: the input opens again
    ASSERT_TRUE(RunUntil([&] { return !boxes_.shown.empty(); }, 30));
    EXPECT_EQ(boxes_.shown[0].text,
              "Audio Device Input not available\ndefault: the sound server does not answer");
    ASSERT_TRUE(RunUntil([&] { return f.ProgramEnded(); }, 30));
    EXPECT_TRUE(window.Ran());

    station_.reset();
    station_ = std::make_unique<Station>(ProgramSoundDevices(), &boxes_);
    const CloseTheWindowThatOpens closed;
    EXPECT_FALSE(Main(station_->form));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].text,
              "Audio Device Output not available\nTransceiver: the sound server does not answer");
}

// The real program, run as the operator runs it, in an environment of the test's own: the program's
// settings, data and runtime folders in `folder`, no display (boxes go to standard error, and the program
// ends after them), the rest of the environment as the test's. Its exit status, or -1 when it had not
// ended by the deadline (it is then killed); what it wrote to standard output and error.
struct ProgramRun {
    int status = -1;
    std::string out, said;
};
ProgramRun RunMuv(const fs::path& folder, const QStringList& arguments, int deadlineSeconds,
                  const std::map<QString, QString>& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"MUV_SOUND_INPUT", "MUV_SOUND_OUTPUT", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((folder / "config").string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((folder / "data").string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : extra)
        environment.insert(name, value);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromUtf8(MUV_PROGRAM), arguments);
    ProgramRun run;
    if (!program.waitForStarted(10000)) return run;
    if (program.waitForFinished(deadlineSeconds * 1000)) {
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    } else {
        program.kill();
        program.waitForFinished();
    }
    run.out = program.readAllStandardOutput().toStdString();
    run.said = program.readAllStandardError().toStdString();
    return run;
}

// The program unattended: it takes its picture after two seconds and ends, or ends after its boxes.
ProgramRun StartMuv(const fs::path& folder, int deadlineSeconds,
                    const std::map<QString, QString>& extra = {}) {
    return RunMuv(folder,
                  {QStringLiteral("--screenshot"), QString::fromStdString((folder / "window.png").string()),
                   QStringLiteral("--after"), QStringLiteral("2")},
                  deadlineSeconds, extra);
}

// The rig keyed by CAT through Debian's rigctld, the transmitter on the server's "Transceiver", and the
// server stopped in the middle of a transmission, of the tune tone, and once more with the operator
// cutting the message: the server holds the transmitter keyed no longer than the output's deadline (the
// Emergency Stop not even that), rigctld's PTT goes off while the server is still stopped, the line ends
// as a cut message, and the operator is told that the sound server does not answer.
TEST_F(SoundServerTest, AServerThatHangsInTheMiddleOfATransmissionReleasesTheRig) {
    if (!test::Rigctld::Installed()) GTEST_SKIP() << "no rigctld";
    test::Rigctld rigctld;
    const Watchdog watchdog(240);
    const auto keyedByCat = [&](frmMain& f) {
        frmRig& rig = f.Modules().rig.Window();
        rig.RigReplyTimeoutMs = 500;
        rig.RigPollIntervalMs = 100;
        rig.txtRigctld1->setText(QString::fromStdString(rigctld.Endpoint()));
        rig.optCAT->setChecked(true);
        rig.optCAT_Click();
        rig.chkDisableCAT->setChecked(false);
        rig.chkDisableCAT_Click();
        return RunUntil([&] { return f.Modules().rig.CurrentRigOnline(); }, 8);
    };
    const std::string told =
        "Audio Device Output not available\nTransceiver: the sound server does not answer";
    const auto sendingWhenTheServerHangs = [&](const std::function<void(frmMain&)>& start) -> frmMain& {
        boxes_.shown.clear();
        frmMain& f = StartProgram();
        EXPECT_TRUE(keyedByCat(f));
        EXPECT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
        start(f);
        EXPECT_TRUE(RunUntil([&] { return rigctld.Ask("t") == "1"; }, 5));
        RunUntil([] { return false; }, 1.5);  // on the air a while
        Hang(true);
        return f;
    };
    const auto endsWithTheServerStillHung = [&](frmMain& f) {
        // The sound-card window that opens after the message is closed without a choice: the program
        // ends then.
        const CloseTheWindowThatOpens closed;
        // Released well before the server goes on: its program is still stopped.
        EXPECT_TRUE(RunUntil([&] { return rigctld.Ask("t") == "0"; }, 10)) << "the rig is still keyed";
        EXPECT_TRUE(RunUntil([&] { return !boxes_.shown.empty(); }, 10));
        EXPECT_TRUE(stopped_.load());
        if (!boxes_.shown.empty()) {
            EXPECT_EQ(boxes_.shown[0].text, told);
        }
        EXPECT_EQ(f.Modules().shared.TxRxState, 0);
        const std::string received = f.RxWindow().Text();
        EXPECT_TRUE(RunUntil([&] { return f.ProgramEnded(); }, 30));
        Hang(false);
        station_.reset();
        return received;
    };

    {
        SCOPED_TRACE("a message");
        frmMain& f = sendingWhenTheServerHangs([&](frmMain& f) {
            Type("CQ CQ CQ DE EA1ABC EA1ABC EA1ABC PSE K CQ CQ CQ DE EA1ABC EA1ABC EA1ABC PSE K");
            f.cmdTX_RX_Click();
        });
        EXPECT_NE(endsWithTheServerStillHung(f).find(" <CANCEL>"), std::string::npos);
    }
    {
        SCOPED_TRACE("the tune tone");
        frmMain& f = sendingWhenTheServerHangs([](frmMain& f) { f.imgTuneOFF_Click(); });
        endsWithTheServerStillHung(f);
    }
    {
        SCOPED_TRACE("the Emergency Stop");
        frmMain& f = sendingWhenTheServerHangs([&](frmMain& f) {
            Type("CQ CQ CQ DE EA1ABC EA1ABC EA1ABC PSE K CQ CQ CQ DE EA1ABC EA1ABC EA1ABC PSE K");
            f.cmdTX_RX_Click();
        });
        // Esc, and Yes in the box: released then, without waiting for the output's deadline.
        f.ApplicationActive = [] { return true; };
        boxes_.answers = {BoxAnswer::Yes};
        test::PressKey(f, Qt::Key_Escape);
        EXPECT_TRUE(RunUntil([&] { return !boxes_.shown.empty(); }, 1));
        // Well within the output's deadline, which has not passed.
        EXPECT_TRUE(RunUntil([&] { return rigctld.Ask("t") == "0"; }, 1)) << "the rig is still keyed";
        EXPECT_EQ(f.Modules().shared.TxRxState, 0);
        EXPECT_NE(f.RxWindow().Text().find(" <CANCEL>"), std::string::npos);
        Hang(false);
        station_.reset();
    }
}

// While the program waits on a stopped server (the sound-card window reads its lists, PTT opens the
// output), its window keeps being drawn: asked to draw itself again and again from outside, it does so
// all along, never held for the wait.
TEST_F(SoundServerTest, TheWindowIsDrawnWhileTheProgramWaitsOnAHungServer) {
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> drawn;
    struct Painted : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) seen();
            return false;
        }
    } painted;
    painted.seen = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        drawn.push_back(std::chrono::steady_clock::now());
    };
    // The program's window, asked from outside to draw itself every 50 ms while the wait lasts; the
    // longest time it went undrawn. The wait must really have waited on the server.
    const auto longestUndrawn = [&](frmMain& f, const std::function<void()>& wait) -> int64_t {
        f.installEventFilter(&painted);
        drawn.clear();
        std::atomic<bool> asking{true};
        std::thread asker([&] {
            while (asking) {
                QMetaObject::invokeMethod(
                    &f, [&f] { f.repaint(); }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const auto from = std::chrono::steady_clock::now();
        wait();
        const auto to = std::chrono::steady_clock::now();
        asking = false;
        asker.join();
        f.removeEventFilter(&painted);
        EXPECT_GT(to - from, std::chrono::seconds(2)) << "nothing waited on the server";
        std::lock_guard<std::mutex> lock(mutex);
        std::chrono::steady_clock::duration longest{};
        auto last = from;
        for (const auto& at : drawn) {
            longest = std::max(longest, at - last);
            last = at;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(longest, to - last)).count();
    };
    const auto hungWhileRunning = [&]() -> frmMain& {
        station_.reset();
        Hang(false);
        frmMain& f = StartProgram();
        EXPECT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
        Hang(true);
        RunUntil([] { return false; }, 0.5);  // the lists read before are no answer now
        return f;
    };

    frmMain& listing = hungWhileRunning();
    const int64_t whileListing = longestUndrawn(listing, [&] { listing.mnuTarjetaSonido_Click(); });
    EXPECT_LT(whileListing, 1000) << "the window went undrawn for " << whileListing
                                  << " ms as the lists were read";

    frmMain& keying = hungWhileRunning();
    const CloseTheWindowThatOpens closed;  // the sound-card window that opens after the failure
    const int64_t whileKeying = longestUndrawn(keying, [&] { keying.cmdTX_RX_Click(); });
    EXPECT_LT(whileKeying, 1000) << "the window went undrawn for " << whileKeying
                                 << " ms as the output opened";
}

// The program itself, with a sound server that takes the connection and never answers, on the machine's
// own ALSA configuration: neither the program nor its question whether there is a sound card waits on it
// for good. The program tells that the sound server does not answer, and ends.
TEST(SilentSoundServer, TheProgramTellsItAtItsStartAndEnds) {
    const test::ScratchFolder folder("muv_silent_server");
    const fs::path run = folder.Folder() / "run", home = folder.Folder() / "home";
    fs::create_directories(run);
    fs::create_directories(home);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const test::SilentSocket silent((run / "native").string());
    ASSERT_TRUE(silent.Listening());
    const std::map<QString, QString> environment = {
        {"HOME", QString::fromStdString(home.string())},
        {"XDG_RUNTIME_DIR", QString::fromStdString(run.string())},
        {"PULSE_SERVER", QString::fromStdString(silent.Address())}};

    const ProgramRun asked = RunMuv(folder.Folder(), {QStringLiteral("--has-sound-card")}, 30, environment);
    ASSERT_NE(asked.status, -1) << "--has-sound-card still waiting on the sound server after 30 s";
    EXPECT_EQ(asked.out, "no\n");
    EXPECT_NE(asked.said.find("the sound server does not answer"), std::string::npos) << asked.said;

    const ProgramRun started = StartMuv(folder.Folder(), 60, environment);
    ASSERT_NE(started.status, -1) << "still waiting on the sound server after 60 s";
    EXPECT_GT(silent.Taken(), 0u);
    EXPECT_NE(
        started.said.find("Audio Device Input not available\ndefault: the sound server does not answer"),
        std::string::npos)
        << started.said;
    EXPECT_EQ(started.status, 1);
}

// A sound server of the test's own, at its usual place, stopped (it takes connections and answers
// nothing), and the devices of a working station stored: whatever ALSA's configuration says of the
// server (the machine's own, whose hook points ALSA's default at the server once it takes a connection;
// a user's own; the system's, where the test may write it), the program tells within seconds that the
// server does not answer, and so does its question whether there is a sound card.
TEST_F(SoundServerTest, AHungServerIsToldWithinSecondsWhateverALSAsConfigurationSays) {
    const fs::path config = folder_ / "home" / "config" / "MUV";
    fs::create_directories(config);
    std::ofstream(config / "MUV.ini", std::ios::binary)
        << "[Tarjeta Sonido]\r\nDispositivo Entrada=radio.monitor\r\nDispositivo Salida=radio\r\n"
           "Nombre Dispositivo Entrada=Monitor of Transceiver\r\nNombre Dispositivo Salida=Transceiver\r\n";

    struct Configuration {
        const char* name;
        fs::path file;  // written with the server as ALSA's default for the run, then taken away
    };
    std::vector<Configuration> configurations = {{"the machine's own", {}},
                                                 {"a user's ~/.asoundrc", folder_ / "home" / ".asoundrc"}};
    // The system's own file, where the test may write it and the machine has none of its own.
    if (::geteuid() == 0 && !fs::exists("/etc/asound.conf"))
        configurations.push_back({"/etc/asound.conf", "/etc/asound.conf"});
    for (const Configuration& c : configurations) {
        SCOPED_TRACE(c.name);
        // The connections the runs before left waiting are taken (a stopped server takes no more once
        // its queue is full), and the server stopped again.
        Hang(false);
        ASSERT_TRUE(RunUntil([] { return Pactl({QStringLiteral("info")}) == 0; }, 10));
        Hang(true);
        if (!c.file.empty())
            std::ofstream(c.file) << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
        const ProgramRun asked = RunMuv(folder_ / "home", {QStringLiteral("--has-sound-card")}, 30);
        const ProgramRun started = StartMuv(folder_ / "home", 60);
        if (!c.file.empty()) fs::remove(c.file);
        EXPECT_NE(asked.status, -1) << "--has-sound-card still waiting on the sound server after 30 s";
        EXPECT_NE(asked.said.find("the sound server does not answer"), std::string::npos) << asked.said;
        ASSERT_NE(started.status, -1) << "still waiting on the sound server after 60 s";
        EXPECT_NE(started.said.find("Audio Device Input not available\nMonitor of Transceiver: the sound "
                                    "server does not answer"),
                  std::string::npos)
            << started.said;
        EXPECT_EQ(started.status, 1);
    }
}

// Another account of the computer binds the name of the JACK server's socket (in the shared
// /dev/shm) and never answers: listing ALSA's devices (its "jack" device) and PortAudio's JACK
// interface would wait on it for good. The program and its question still answer within seconds.
TEST(SoundDevicesHeldByAnotherAccount, NeitherTheProgramNorItsQuestionWaitsOnThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another account";
    const test::ScratchFolder folder("muv_jack_socket");
    const fs::path run = folder.Folder() / "run", home = folder.Folder() / "home";
    fs::create_directories(run);
    fs::create_directories(home);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const std::string socket = "/dev/shm/jack_default_" + std::to_string(::geteuid()) + "_0";
    if (fs::exists(socket)) GTEST_SKIP() << socket << " is in use";
    // The other account's silent listener, open to everyone.
    const std::string script = folder.Path("listen.py");
    std::ofstream(script) << "import os, socket, sys, time\n"
                             "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                             "s.bind(sys.argv[1]); os.chmod(sys.argv[1], 0o777); s.listen(64)\n"
                             "held = []\n"
                             "while True: held.append(s.accept()[0])\n";
    fs::permissions(folder.Folder(), fs::perms::all, fs::perm_options::add);
    QProcess other;
    other.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    other.start(QStringLiteral("setpriv"),
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3",
                 QString::fromStdString(script), QString::fromStdString(socket)});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(RunUntil([&] { return fs::exists(socket); }, 10))
        << other.readAllStandardError().toStdString();
    const std::map<QString, QString> environment = {
        {"HOME", QString::fromStdString(home.string())},
        {"XDG_RUNTIME_DIR", QString::fromStdString(run.string())}};

    const ProgramRun asked = RunMuv(folder.Folder(), {QStringLiteral("--has-sound-card")}, 30, environment);
    const ProgramRun started = StartMuv(folder.Folder(), 60, environment);
    other.kill();
    other.waitForFinished();
    fs::remove(socket);
    EXPECT_NE(asked.status, -1) << "--has-sound-card still waiting after 30 s";
    EXPECT_NE(asked.said.find("the sound devices do not answer"), std::string::npos) << asked.said;
    ASSERT_NE(started.status, -1) << "still waiting after 60 s";
    EXPECT_NE(started.said.find("Audio Device Input not available\ndefault: the sound devices do not answer"),
              std::string::npos)
        << started.said;
}

// The sink plugged in again, by the same name and description.
bool PlugInAgain(const std::string& sink, const std::string& description) {
    return Pactl({"load-module", "module-null-sink", QString::fromStdString("sink_name=" + sink),
                  "rate=48000",
                  QString::fromStdString("sink_properties=device.description=" + description)}) == 0;
}

// The sound card the transmitter plays on is unplugged in the middle of a transmission (its sink
// unloaded): the server does not move the program's stream to its other sink, the computer's speakers.
// The transmission stops there, the transmitter keyed by a DDS box is released, and the operator is told
// which device went, by its name in the list. The sound-card window opens then; nothing is transmitted
// while it is up. The card plugged in again is listed when the operator goes to the output list, and
// chosen there with OK it takes the next transmission, keyed anew after the release.
TEST_F(SoundServerTest, ASinkUnpluggedDuringATransmissionStopsItAndIsNotReplaced) {
    const PseudoTerminal box;
    ASSERT_FALSE(box.path.empty());
    env_.Set("MUV_COM3", box.path);
    frmMain& f = StartProgram();
    ASSERT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
    frmRig& rig = f.Modules().rig.Window();
    rig.optDDS->setChecked(true);
    rig.optDDS_Click();
    rig.optDDSManual->setChecked(true);
    rig.txtFrecuenciaUSB->setText(QStringLiteral("14070000"));
    rig.cboCOM->setCurrentIndex(3);

    Type(kText);
    f.cmdTX_RX_Click();
    QStringList lines;
    ASSERT_TRUE(RunUntil([&] { return (lines += box.Lines()).contains(QStringLiteral("KEY ON")); }, 5));
    ASSERT_TRUE(RunUntil([&] { return f.Modules().transmitter.TxSentPosition > 0; }, 10));
    ASSERT_NE(ServerStreams("sink-inputs"), "");
    ASSERT_TRUE(Unplug("radio"));

    frmSoundCard& card = f.Modules().SoundCard();
    QStringList offered;
    const test::WhenModal window(card, [&] {
        // Up after the message, the transmission stopped and the transmitter released.
        EXPECT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(f.Modules().shared.TxRxState, 0);
        lines += box.Lines();
        EXPECT_EQ(lines.mid(lines.lastIndexOf(QStringLiteral("KEY ON")) + 1).filter(QStringLiteral("OFF")),
                  QStringList({"KEY OFF", "PTT OFF"}));
        EXPECT_EQ(ServerStreams("sink-inputs"), "") << "the transmission plays on another sink";
        f.cmdTX_RX_Click();
        test::RunEvents(300);
        EXPECT_EQ(box.Lines(), QStringList()) << "keyed while the window is up";
        EXPECT_EQ(ServerStreams("sink-inputs"), "") << "transmitting while the window is up";

        // The card gone is chosen in the list, marked; no way of confirming takes another device for it.
        EXPECT_EQ(card.cboTarjetaSonidoSalida->currentText().toStdString(), "Transceiver (not there)");
        test::PressKey(card, Qt::Key_Return);
        test::PressKey(card, Qt::Key_Enter);
        card.cmdOK->setFocus();
        test::PressKey(card, Qt::Key_Space);
        QTest::mouseClick(card.cmdOK, Qt::LeftButton);
        test::RunEvents(300);
        EXPECT_TRUE(card.isVisible());
        ASSERT_EQ(boxes_.shown.size(), 5u);
        for (size_t i = 1; i < boxes_.shown.size(); ++i)
            EXPECT_EQ(boxes_.shown[i].text, "Audio Device Output not available\nTransceiver: no such device");
        EXPECT_EQ(f.Modules().settings.Store().Read("Tarjeta Sonido", "Dispositivo Salida", 256), "radio");
        EXPECT_EQ(ServerStreams("sink-inputs"), "") << "the transmitter plays on another sink";
        EXPECT_EQ(box.Lines(), QStringList());

        ASSERT_TRUE(PlugInAgain("radio", "Transceiver"));
        RunUntil([] { return false; }, 0.3);  // the server tells the program of its new sink
        // Tab, from wherever the focus is, to the output list.
        for (int i = 0; i == 0 || (i < 10 && QApplication::focusWidget() != card.cboTarjetaSonidoSalida); ++i)
            test::PressKey(card, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), card.cboTarjetaSonidoSalida);
        for (int i = 0; i < card.cboTarjetaSonidoSalida->count(); ++i)
            offered << card.cboTarjetaSonidoSalida->itemText(i);
        for (int i = 0; i < 10 && card.cboTarjetaSonidoSalida->currentText() != QStringLiteral("Transceiver");
             ++i)
            test::PressKey(card, Qt::Key_Down);
        QTest::mouseClick(card.cmdOK, Qt::LeftButton);
    });
    ASSERT_TRUE(RunUntil([&] { return !boxes_.shown.empty(); }, 3)) << ServerStreams("sink-inputs");
    EXPECT_EQ(boxes_.shown[0].text, "Audio Device Output not available\nTransceiver: the device is gone");
    EXPECT_EQ(boxes_.shown[0].title, "SoundCard Error");
    ASSERT_TRUE(RunUntil([&] { return window.Ran() && !card.isVisible(); }, 10));
    EXPECT_TRUE(offered.contains(QStringLiteral("Transceiver"))) << offered.join('|').toStdString();
    ASSERT_FALSE(f.ProgramEnded());
    EXPECT_EQ(boxes_.shown.size(), 5u);
    EXPECT_EQ(f.Modules().settings.Store().Read("Tarjeta Sonido", "Dispositivo Salida", 256), "radio");
    ASSERT_TRUE(RunUntil([&] { return Receiving(); }, 5));

    // The next transmission, heard on the sink plugged in again.
    MonitorRecording radio("radio", Path("radio.wav"));
    ASSERT_TRUE(radio.Started()) << radio.Errors();
    f.TxWindow().SetText("");
    Type(kText);
    f.cmdTX_RX_Click();
    ASSERT_TRUE(RunUntil([&] { return ServerStreams("sink-inputs") != ""; }, 5));
    ASSERT_TRUE(RunUntil(
        [&] { return f.Modules().transmitter.TxSentPosition == static_cast<int>(kText.size()); }, 30));
    f.cmdTX_RX_Click();
    ASSERT_TRUE(RunUntil([&] { return Receiving(); }, 30));
    RunUntil([] { return false; }, 1);
    lines += box.Lines();
    EXPECT_EQ(lines.count(QStringLiteral("KEY ON")), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines.mid(lines.lastIndexOf(QStringLiteral("KEY ON")) + 1).filter(QStringLiteral("OFF")),
              QStringList({"KEY OFF", "PTT OFF"}));
    EXPECT_EQ(boxes_.shown.size(), 5u) << boxes_.shown.back().text;
    std::vector<int16_t> heard;
    std::string error;
    ASSERT_TRUE(radio.Stop(heard, error)) << error;
    OfflineReceiver rx(SettingsForMode(kMode));
    rx.Decode(heard);
    ASSERT_EQ(rx.Messages().size(), 1u) << rx.Locks() << " locks in " << rx.AudioSeconds() << " s";
    EXPECT_NE(rx.Messages()[0].text.find(kText), std::string::npos) << rx.Messages()[0].text;
}

// The sound card the receiver listens to is unplugged (its sink, and with it the monitor it records,
// unloaded): the server does not move the program's stream to another source, which would hear the
// other device; the operator is told which device went, by its name in the list, and nothing is heard
// while the sound-card window that follows is up. Closed without OK, the window ends the program.
TEST_F(SoundServerTest, ASourceUnpluggedDuringReceptionIsToldAndNotReplaced) {
    frmMain& f = StartProgram();
    ASSERT_TRUE(ChooseInput(QStringLiteral("Monitor of Transceiver")));
    ASSERT_NE(ServerStreams("source-outputs"), "");
    frmSoundCard& card = f.Modules().SoundCard();
    const test::WhenModal window(card, [&] {
        EXPECT_EQ(ServerStreams("source-outputs"), "") << "the receiver records another source";
        test::RunEvents(500);
        EXPECT_EQ(boxes_.shown.size(), 1u) << "told once";
        // The source gone is chosen in the list, marked; OK takes no other source for it.
        EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentText().toStdString(),
                  "Monitor of Transceiver (not there)");
        test::PressKey(card, Qt::Key_Return);
        test::RunEvents(300);
        EXPECT_TRUE(card.isVisible());
        EXPECT_EQ(ServerStreams("source-outputs"), "") << "the receiver records another source";
        ASSERT_EQ(boxes_.shown.size(), 2u);
        EXPECT_EQ(boxes_.shown[1].text,
                  "Audio Device Input not available\nMonitor of Transceiver: no such device");
        test::PressKey(card, Qt::Key_Escape);
    });
    ASSERT_TRUE(Unplug("radio"));

    ASSERT_TRUE(RunUntil([&] { return !boxes_.shown.empty(); }, 3)) << ServerStreams("source-outputs");
    EXPECT_EQ(boxes_.shown[0].text,
              "Audio Device Input not available\nMonitor of Transceiver: the device is gone");
    EXPECT_EQ(boxes_.shown[0].title, "SoundCard Error");
    ASSERT_TRUE(RunUntil([&] { return f.ProgramEnded(); }, 10));
    EXPECT_TRUE(window.Ran());
    EXPECT_EQ(f.ExitCode(), 1);
    EXPECT_EQ(ServerStreams("source-outputs"), "") << "the receiver records another source";
    EXPECT_EQ(boxes_.shown.size(), 2u) << "told once";
    const std::string settings = FileText(SettingsPath());
    EXPECT_NE(settings.find("Dispositivo Entrada=radio.monitor\r\n"), std::string::npos) << settings;
}

// A sound card unplugged while the program does not use it: the transmission that opens its sink next
// is told that the device is gone, as one lost while open is, and plays nowhere else; a source gone
// before its stream opens is told so too.
TEST_F(SoundServerTest, ADeviceGoneBeforeItsStreamOpensIsToldAsGone) {
    frmMain& f = StartProgram();
    ASSERT_TRUE(ChooseInput(QStringLiteral("Monitor of Desk Speakers")));
    ASSERT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
    ASSERT_TRUE(Unplug("radio"));
    test::RunEvents(300);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
    frmSoundCard& card = f.Modules().SoundCard();
    const test::WhenModal window(card, [&] {
        EXPECT_EQ(card.cboTarjetaSonidoSalida->currentText().toStdString(), "Transceiver (not there)");
        EXPECT_EQ(ServerStreams("sink-inputs"), "");
        test::PressKey(card, Qt::Key_Escape);
    });
    Type(kText);
    f.cmdTX_RX_Click();
    ASSERT_TRUE(RunUntil([&] { return !boxes_.shown.empty(); }, 5));
    EXPECT_EQ(boxes_.shown[0].text, "Audio Device Output not available\nTransceiver: the device is gone");
    ASSERT_TRUE(RunUntil([&] { return f.ProgramEnded(); }, 10));
    EXPECT_TRUE(window.Ran());

    const std::shared_ptr<SoundServer> server = SoundServer::Connect();
    ASSERT_NE(server, nullptr);
    ServerSoundInput input(server);
    EXPECT_FALSE(input.OpenDevice("radio.monitor", "Monitor of Transceiver"));
    EXPECT_EQ(input.LastError(), "Monitor of Transceiver: the device is gone");
}

// A device's description is text from outside (a driver's, a Bluetooth device's own name): the list
// shows it on one line without its direction controls, and a long one does not widen the window past
// the screen.
TEST_F(SoundServerTest, DeviceDescriptionsAreShownAsOutsideText) {
    const std::string turned =
        "Radio \xE2\x80\xAE"
        "ecivreS\xE2\x80\xAC"
        " Card";  // U+202E ... U+202C
    const std::string longName(400, 'W');
    ASSERT_EQ(Pactl({"load-module", "module-null-sink", "sink_name=turned",
                     QString::fromStdString("sink_properties='device.description=\"" + turned + "\"'")}),
              0);
    ASSERT_EQ(Pactl({"load-module", "module-null-sink", "sink_name=long",
                     QString::fromStdString("sink_properties=device.description=" + longName)}),
              0);
    frmMain& f = StartProgram();
    frmSoundCard& card = f.Modules().SoundCard();
    f.mnuTarjetaSonido_Click();
    const QComboBox* outputs = card.cboTarjetaSonidoSalida;
    QStringList shown;
    for (int i = 0; i < outputs->count(); ++i)
        shown << outputs->itemText(i);
    EXPECT_TRUE(shown.contains(QStringLiteral("Radio ecivreS Card"))) << shown.join('|').toStdString();
    const QString cut =
        QString::fromStdString(std::string(SoundServer::kDescriptionCharacters - 1, 'W')) + QChar(0x2026);
    EXPECT_TRUE(shown.contains(cut)) << shown.join('|').toStdString();
    card.show();
    test::RunEvents(100);
    EXPECT_LT(card.width(), 1000) << "the window is " << card.width() << " px wide";
    card.close();
}

// While transmitting, the volume slider sets the volume of the sink that the transmitter plays on, as
// the server reports it (not that of the server's default sink), and shows the volume the server
// reports, whoever set it.
TEST_F(SoundServerTest, TheVolumeSliderIsTheVolumeOfTheTransmittersSink) {
    ASSERT_EQ(Pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}), 0);
    frmMain& f = StartProgram();
    ASSERT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
    f.imgTuneOFF_Click();  // the tune tone
    ASSERT_TRUE(RunUntil([&] { return f.Modules().shared.TxRxState != 0 && f.sldVolumen->isVisible(); }, 5));

    f.sldVolumen->setValue(30);
    EXPECT_TRUE(RunUntil([] { return SinkVolumePercent("radio") == 30; }, 3)) << SinkVolumePercent("radio");
    EXPECT_EQ(SinkVolumePercent("speakers"), 100);
    ASSERT_EQ(Pactl({QStringLiteral("set-sink-volume"), QStringLiteral("radio"), QStringLiteral("45%")}), 0);
    EXPECT_TRUE(RunUntil([&] { return f.sldVolumen->value() == 45; }, 3)) << f.sldVolumen->value();
    test::RunEvents(500);
    EXPECT_EQ(SinkVolumePercent("radio"), 45) << "the slider writes back what it shows";

    f.imgTuneON_Click();
    EXPECT_TRUE(RunUntil([&] { return Receiving(); }, 10));
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
}

// The alarm keeps off the sink that the transmitter plays on, whichever of the output list's names
// (the sink's own, or "default" while the sink is the server's default) stands for it: it sounds on
// another sink or not at all.
TEST_F(SoundServerTest, TheAlarmNeverSoundsOnTheTransmittersSink) {
    frmMain& f = StartProgram();
    ASSERT_TRUE(ChooseOutput(QStringLiteral("Transceiver")));
    const auto alarm = [&](const std::string& name, std::vector<int16_t>& radioHeard,
                           std::vector<int16_t>& speakersHeard) {
        MonitorRecording radio("radio", Path(name + "_radio.wav")),
            speakers("speakers", Path(name + "_speakers.wav"));
        ASSERT_TRUE(radio.Started()) << radio.Errors();
        ASSERT_TRUE(speakers.Started()) << speakers.Errors();
        f.Modules().settings.AlarmaDXCC();
        // The tune's 800 ms and the server's delay.
        test::RunEvents(2500);
        std::string error;
        ASSERT_TRUE(radio.Stop(radioHeard, error)) << error;
        ASSERT_TRUE(speakers.Stop(speakersHeard, error)) << error;
    };

    // The transmitter's sink is the server's default: the alarm has nowhere to go.
    std::vector<int16_t> radio, speakers;
    alarm("default_radio", radio, speakers);
    EXPECT_EQ(Peak(radio), 0) << "the alarm went out on the transmitter's sink";
    EXPECT_EQ(Peak(speakers), 0);

    ASSERT_EQ(Pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}), 0);
    RunUntil([] { return false; }, 0.5);  // the server tells the program of its new default
    alarm("default_speakers", radio, speakers);
    EXPECT_EQ(Peak(radio), 0) << "the alarm went out on the transmitter's sink";
    EXPECT_GT(Peak(speakers), 3000) << "the alarm sounds on the other sink";
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
}

// The server holds what the program hands it for a while before it plays it: once the ring has played
// out, the end of the sound is still unheard (the transmitter's key waits for it), and then it is heard.
TEST_F(SoundServerTest, ThePlaybackDeviceCountsWhatTheServerStillHoldsAsUnheard) {
    std::shared_ptr<SoundServer> server = SoundServer::Connect();
    ASSERT_NE(server, nullptr);
    ServerSoundOutput out(server, "MUV test");
    ASSERT_TRUE(out.OpenDevice("radio")) << out.LastError();
    const std::vector<int16_t> sound(kSampleRate / 2, 1000);
    out.Write(0, sound.data(), static_cast<int>(sound.size()));
    const auto until = [](const std::function<bool()>& done, std::chrono::seconds most) {
        for (const auto end = std::chrono::steady_clock::now() + most; !done();
             std::this_thread::sleep_for(std::chrono::microseconds(200)))
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    };
    ASSERT_TRUE(until([&] { return out.PendingSamples() < kSampleRate / 2; }, std::chrono::seconds(10)));
    const int unheard = out.UnheardSamples();
    EXPECT_GT(unheard, out.PendingSamples()) << "the server's delay comes on top of the ring";

    int unheardWhenPlayedOut = 0;
    ASSERT_TRUE(until(
        [&] {
            const bool playedOut = out.PendingSamples() == 0;
            unheardWhenPlayedOut = out.UnheardSamples();
            return playedOut;
        },
        std::chrono::seconds(10)));
    EXPECT_GT(unheardWhenPlayedOut, 0);
    EXPECT_TRUE(until([&] { return out.UnheardSamples() == 0; }, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace muv

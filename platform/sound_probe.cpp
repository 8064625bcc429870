/*
 * Turns the sound system's state into line-based text and back, and runs the separate probe
 * process that writes that text. The probe writes its two parts with WriteServerPart and
 * WriteAlsaPart. ProbeSoundSystem spawns it with its standard output on a pipe, collects what it
 * writes until it ends or the deadline passes, kills it if it has not ended, and hands the text to
 * ReadProbeText. Names and descriptions pass through Word and Unword so that each stays one
 * blank-free word, which lets Split and ReadDevice find fields by position. ReadProbeText fills
 * the picture only from parts whose end line arrived.
 */
#include "platform/sound_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <thread>

#include "common/cp1252.h"
#include "platform/library_thread.h"

// Handed to posix_spawn so that the probe runs with this program's environment.
extern char** environ;

namespace muv {

namespace {

// What is read of the probe at most, and how many devices of each kind are kept: far more than any
// computer has, and little enough that a probe gone wrong costs nothing.
constexpr size_t kMostText = 1 << 20;
constexpr size_t kMostDevices = 512;

// ReadProbeText closes a part only on a line equal to one of these, with nothing else on it.
constexpr std::string_view kServerEnd = "end server";
constexpr std::string_view kAlsaEnd = "end alsa";

// A name or description as one word: bytes that would end it (blanks, line ends, controls) and '%' as
// %XX.
std::string Word(std::string_view text) {
    // Example: "Built-in Audio" becomes "Built-in%20Audio" and "50%" becomes "50%25". Bytes from
    // 0x80 up pass through unchanged, so UTF-8 text stays readable.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string word;
    for (unsigned char c : text) {
        if (c <= ' ' || c == '%' || c == 0x7F) {
            word += '%';
            word += kHex[c >> 4];
            word += kHex[c & 15];
        } else {
            word += static_cast<char>(c);
        }
    }
    return word;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses Word: each %XX with two hex digits becomes one byte, in either letter case. A '%' not
// followed by two hex digits is kept as it is.
std::string Unword(std::string_view word) {
    std::string text;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 2 < word.size() && HexDigit(word[i + 1]) >= 0 &&
            HexDigit(word[i + 2]) >= 0) {
            text += static_cast<char>(HexDigit(word[i + 1]) * 16 + HexDigit(word[i + 2]));
            i += 2;
        } else {
            text += word[i];
        }
    }
    return text;
}

std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        // find gives npos on the last word, and min turns that into the line's end. Empty
        // stretches are skipped, so "a  b" gives two words, not three.
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::optional<long long> Number(std::string_view word) {
    long long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be a number: "12x" and "" are rejected. from_chars accepts a leading
    // '-', which the -1 card and monitor values need.
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

void WriteDevice(std::string& text, const char* kind, const ServerDevice& d, bool sink) {
    text += kind;
    // Field order here must match ReadDevice: index, hardware flag, ALSA card, then the sink- or
    // source-only fields, then name and description last.
    text += ' ' + std::to_string(d.index) + ' ' + (d.hardware ? "1" : "0") + ' ' + std::to_string(d.alsaCard);
    if (sink) {
        text += ' ' + std::to_string(d.volume) + ' ' + (d.muted ? "1" : "0");
    } else {
        // -1 stands for a source that monitors no sink. ReadDevice turns it back into an empty
        // monitorOf.
        text += ' ' + (d.monitorOf ? std::to_string(*d.monitorOf) : std::string("-1"));
    }
    text += ' ' + Word(d.name) + ' ' + Word(d.description) + '\n';
}

// A device line's words after its kind: index, hardware, card, then (volume, muted) for a sink or
// (monitor of) for a source, then name and description.
std::optional<ServerDevice> ReadDevice(const std::vector<std::string_view>& w, bool sink) {
    // The sink count of 8 is kind, index, hardware, card, volume, muted, name, description. A
    // source has one field, "monitor of", in place of volume and muted, which gives 7.
    const size_t count = sink ? 8 : 7;
    if (w.size() != count) return std::nullopt;
    const auto index = Number(w[1]), hardware = Number(w[2]), card = Number(w[3]);
    // The range checks keep the casts below exact: the index must fit uint32_t, and the card must
    // be -1 (none) or fit an int.
    if (!index || *index < 0 || *index > UINT32_MAX || !hardware || !card || *card < -1 || *card > INT_MAX)
        return std::nullopt;
    ServerDevice d;
    d.index = static_cast<uint32_t>(*index);
    d.hardware = *hardware != 0;
    d.alsaCard = static_cast<int>(*card);
    if (sink) {
        const auto volume = Number(w[4]), muted = Number(w[5]);
        if (!volume || !muted) return std::nullopt;
        // A volume outside the range is clamped rather than rejected, so 70000 becomes 65535.
        d.volume = static_cast<int32_t>(std::clamp<long long>(*volume, 0, 65535));
        d.muted = *muted != 0;
    } else {
        const auto monitor = Number(w[4]);
        if (!monitor || *monitor < -1 || *monitor > UINT32_MAX) return std::nullopt;
        if (*monitor >= 0) d.monitorOf = static_cast<uint32_t>(*monitor);
    }
    d.name = Unword(w[count - 2]);
    // An empty or unprintable description falls back to the name.
    d.description = ServerDeviceDescription(Unword(w[count - 1]), d.name);
    // A device without a name is dropped, since it cannot be addressed.
    if (d.name.empty()) return std::nullopt;
    return d;
}

// The probe beside the program, where it is installed (bin/../lib/muv), or as built in the build tree.
std::string FindProbe() {
    char self[PATH_MAX];
    // One byte is left spare because readlink does not terminate the path; the string below is
    // built from the returned length instead.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        const std::string exe(self, static_cast<size_t>(n));
        // The folder keeps its trailing '/'. If no '/' is found, rfind's npos plus one is 0, and
        // the folder is empty.
        const std::string folder = exe.substr(0, exe.rfind('/') + 1);
        for (const std::string& place : {folder + "muv-sound-probe", folder + "../lib/muv/muv-sound-probe"})
            if (::access(place.c_str(), X_OK) == 0) return place;
    }
#ifdef MUV_SOUND_PROBE_BUILT_AT
    // Only the build of this account's own: a path in a build tree names nothing on another computer,
    // where someone else could have put something there.
    struct stat built {};
    if (::stat(MUV_SOUND_PROBE_BUILT_AT, &built) == 0 && (built.st_uid == ::getuid() || built.st_uid == 0) &&
        ::access(MUV_SOUND_PROBE_BUILT_AT, X_OK) == 0)
        return MUV_SOUND_PROBE_BUILT_AT;
#endif
    // Used when neither place beside the executable nor the build tree has an executable probe.
    return "muv-sound-probe";
}

}  // namespace

std::string& SoundProbePath() {
    // Searched once, on first use. The returned reference lets a caller replace the path for every
    // later run.
    static std::string path = FindProbe();
    return path;
}

std::string WriteServerPart(SoundServer::Reach reach, const SoundServer* server) {
    std::string text = "server ";
    text += reach == SoundServer::Reach::Answered ? "answered"
            : reach == SoundServer::Reach::Silent ? "silent"
                                                  : "absent";
    text += '\n';
    // Devices and defaults are written only for a server that answered. The end line is always
    // written, so even "absent" arrives as a whole part.
    if (server && reach == SoundServer::Reach::Answered) {
        text += "default-sink " + Word(server->DefaultSink()) + '\n';
        text += "default-source " + Word(server->DefaultSource()) + '\n';
        for (const ServerDevice& d : server->Sinks())
            WriteDevice(text, "sink", d, true);
        for (const ServerDevice& d : server->Sources())
            WriteDevice(text, "source", d, false);
    }
    text += std::string(kServerEnd) + '\n';
    return text;
}

std::string WriteAlsaPart(const std::vector<std::string>& capture, const std::vector<std::string>& playback,
                          const std::string& defaultPlayback) {
    std::string text = "alsa\n";
    for (const std::string& name : capture)
        text += "capture " + Word(name) + '\n';
    for (const std::string& name : playback)
        text += "playback " + Word(name) + '\n';
    if (!defaultPlayback.empty()) text += "default-playback " + Word(defaultPlayback) + '\n';
    text += std::string(kAlsaEnd) + '\n';
    return text;
}

void ReadProbeText(std::string_view text, SoundPicture& picture) {
    // The text is cut to the same bound the reader collects, so a runaway probe costs at most this
    // much parsing.
    if (text.size() > kMostText) text = text.substr(0, kMostText);
    // Each part is taken only when it came whole: what it held goes into a picture of its own first.
    SoundPicture part;
    enum class In { Nothing, Server, Alsa } in = In::Nothing;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;  // a line cut short is no line
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::vector<std::string_view> w = Split(line);
        if (w.empty()) continue;
        // A new header starts afresh: an unfinished part before it is discarded, for example a
        // server part cut off by an "alsa" line.
        if (w[0] == "server" && w.size() == 2) {
            part = {};
            in = In::Server;
            // Any word other than "answered" or "silent" reads as Absent.
            part.server = w[1] == "answered" ? SoundServer::Reach::Answered
                          : w[1] == "silent" ? SoundServer::Reach::Silent
                                             : SoundServer::Reach::Absent;
        } else if (w[0] == "alsa" && w.size() == 1) {
            part = {};
            in = In::Alsa;
        } else if (in == In::Server && line == kServerEnd) {
            // Only here does the server part reach the picture. The ALSA fields and any part taken
            // earlier stay as they were.
            picture.serverKnown = true;
            picture.server = part.server;
            picture.sinks = std::move(part.sinks);
            picture.sources = std::move(part.sources);
            picture.defaultSink = std::move(part.defaultSink);
            picture.defaultSource = std::move(part.defaultSource);
            in = In::Nothing;
        } else if (in == In::Alsa && line == kAlsaEnd) {
            picture.alsaKnown = true;
            picture.alsaCapture = std::move(part.alsaCapture);
            picture.alsaPlayback = std::move(part.alsaPlayback);
            picture.alsaDefaultPlayback = std::move(part.alsaDefaultPlayback);
            in = In::Nothing;
        } else if (in == In::Server) {
            if (w.size() == 2 && w[0] == "default-sink") {
                part.defaultSink = Unword(w[1]);
            } else if (w.size() == 2 && w[0] == "default-source") {
                part.defaultSource = Unword(w[1]);
            } else if (w[0] == "sink" || w[0] == "source") {
                const bool sink = w[0] == "sink";
                std::vector<ServerDevice>& devices = sink ? part.sinks : part.sources;
                // Lines beyond the bound, and lines ReadDevice rejects, are skipped without ending
                // the part.
                if (devices.size() < kMostDevices)
                    if (std::optional<ServerDevice> d = ReadDevice(w, sink)) devices.push_back(std::move(*d));
            }
        } else if (in == In::Alsa && w.size() == 2) {
            // A name that is empty after being made one-line text is skipped, so it can never
            // become the default either.
            const std::string name = OneLineText(Unword(w[1]));
            if (name.empty()) continue;
            if (w[0] == "capture" && part.alsaCapture.size() < kMostDevices) {
                part.alsaCapture.push_back(name);
            } else if (w[0] == "playback" && part.alsaPlayback.size() < kMostDevices) {
                part.alsaPlayback.push_back(name);
            } else if (w[0] == "default-playback") {
                part.alsaDefaultPlayback = name;
            }
        }
    }
}

SoundPicture ProbeSoundSystem(std::chrono::milliseconds deadline) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + deadline;
    SoundPicture picture;
    int out[2];
    // With close-on-exec, the child keeps only the end duplicated onto its standard output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        picture.trouble = std::string("the sound devices cannot be listed: ") + std::strerror(errno);
        return picture;
    }
    std::string path = SoundProbePath();
    // argv needs char*, hence the mutable copy of the path.
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Closes every other descriptor in the child above standard error, so the probe holds nothing
    // of this program's.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        picture.trouble = "the sound devices cannot be listed: " + path + ": " + std::strerror(failed);
        return picture;
    }
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    std::string text;
    const bool ended = WaitUntil(
        [&] {
            char chunk[4096];
            for (;;) {
                const ssize_t n = ::read(out[0], chunk, sizeof chunk);
                if (n > 0) {
                    // Once the bound is reached, further output is read and thrown away. The pipe
                    // keeps draining and the probe is not stuck writing. The text can pass the
                    // bound by less than one chunk, which ReadProbeText cuts off.
                    if (text.size() < kMostText) text.append(chunk, static_cast<size_t>(n));
                    continue;
                }
                if (n == 0) return true;
                // true ends the wait: end of file, or a read error other than "nothing yet" or an
                // interrupt.
                return errno != EAGAIN && errno != EINTR;
            }
        },
        until);
    ::close(out[0]);
    // The probe is killed only when the wait did not end. Its parts that came whole before that
    // are still read below.
    if (!ended) {
        ::kill(pid, SIGKILL);
        picture.timedOut = true;
        picture.trouble = "the sound system does not answer";
    }
    // Reaped where it cannot hold the program: a process killed inside a device's driver ends only when
    // the driver lets it go.
    int status = 0;
    // WNOHANG returns 0 while the child has not yet been reaped, and only then does a detached
    // thread wait for it.
    if (::waitpid(pid, &status, WNOHANG) == 0)
        std::thread([pid] {
            int ignored = 0;
            ::waitpid(pid, &ignored, 0);
        }).detach();
    // Runs after a timeout too, so a server part that came in time is kept even when ALSA's never
    // arrived.
    ReadProbeText(text, picture);
    return picture;
}

}  // namespace muv

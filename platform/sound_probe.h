// The sound system as it is now, looked at by a process of its own (muv-sound-probe) that is ended at a
// deadline: listing the devices reaches into every plug-in of ALSA's configuration and into the sound
// server, any of which can wait for good (a hung server, a JACK socket that another account holds and
// never answers), and what hangs in a child process is ended with it. The probe writes what it found in
// two parts, the sound server's and ALSA's, each written whole once it is known; a part that does not
// come by the deadline is not known.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound_server.h"

namespace muv {

struct SoundPicture {
    // The sound server's part: whether it answered, and its devices and defaults when it did. Without
    // the part (the probe did not finish it in time), the server is taken for one that does not answer.
    bool serverKnown = false;
    SoundServer::Reach server = SoundServer::Reach::Absent;
    std::vector<ServerDevice> sinks;
    std::vector<ServerDevice> sources;
    std::string defaultSink;
    std::string defaultSource;
    // ALSA's devices as PortAudio lists them, and its default playback device; without the part, ALSA
    // did not answer in time and none of its devices is known.
    bool alsaKnown = false;
    std::vector<std::string> alsaCapture;
    std::vector<std::string> alsaPlayback;
    std::string alsaDefaultPlayback;
    // The probe did not end in time and was ended: the parts that had not come wait on something that
    // does not answer.
    bool timedOut = false;
    // Why a part is missing, for the operator: the probe could not be started, or did not end in time.
    std::string trouble;

    // The server takes connections and does not answer, or its part did not come in time.
    bool ServerSilent() const { return serverKnown ? server == SoundServer::Reach::Silent : timedOut; }
};

// What the probe writes: the two parts as text, one item a line, each part ended by its own end line.
std::string WriteServerPart(SoundServer::Reach reach, const SoundServer* server);
std::string WriteAlsaPart(const std::vector<std::string>& capture, const std::vector<std::string>& playback,
                          const std::string& defaultPlayback);
// Reads what the probe wrote (whole or cut anywhere) into picture: the parts that came whole. Whatever
// the text holds, the lists are bounded and the names and descriptions are kept as text from outside.
void ReadProbeText(std::string_view text, SoundPicture& picture);

// Runs the probe and waits for it at most deadline (letting the program's other events run meanwhile),
// then ends it. The probe is muv-sound-probe beside the program, as built, or as installed.
SoundPicture ProbeSoundSystem(std::chrono::milliseconds deadline);
// How long a look at the sound system may take.
constexpr std::chrono::milliseconds kProbeDeadline{5000};

// Where the probe is run from; a test may point it elsewhere.
std::string& SoundProbePath();

}  // namespace muv

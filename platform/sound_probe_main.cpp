// muv-sound-probe: looks at the sound system for MUV and writes what it found on its standard output,
// the sound server's part and ALSA's part each as soon as it is known. MUV runs it and ends it at a
// deadline, so that whatever in the sound libraries waits for good (a hung sound server, a device or a
// socket that does not answer) waits here and not in MUV. It takes no arguments and reads nothing else.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "platform/portaudio_sound.h"
#include "platform/sound_probe.h"
#include "platform/sound_server.h"

namespace {

std::mutex writing;

// One part, whole, in one go: MUV takes a part only when its end line has come.
void Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(writing);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int main() {
    // Gone with MUV, whatever ends it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    // The two parts are looked for side by side: a server that does not answer holds neither ALSA's.
    std::thread server([] {
        muv::SoundServer::Reach reach = muv::SoundServer::Reach::Absent;
        const std::shared_ptr<muv::SoundServer> connection = muv::SoundServer::Connect(&reach);
        Write(muv::WriteServerPart(reach, connection.get()));
    });
    std::thread alsa([] {
        const std::vector<std::string> capture = muv::CaptureDeviceNames();
        const std::vector<std::string> playback = muv::PlaybackDeviceNames();
        Write(muv::WriteAlsaPart(capture, playback, muv::DefaultPlaybackDeviceName()));
    });
    server.join();
    alsa.join();
    // Nothing to tidy: whatever the libraries would do at the end could wait again.
    std::fflush(stdout);
    ::_exit(0);
}

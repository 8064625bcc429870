// The sound devices the program runs on, as it lists and opens them.
//
// On a desktop with a sound server (PulseAudio, or PipeWire in its place) they are the server's devices,
// by the names it gives them: first "default", the device that the server sends a program's sound to
// (its default sink or source as it is when the device opens), then its sinks or sources, then ALSA's
// devices through PortAudio (the cards that the server leaves alone) but for "default", "pulse" and
// "pipewire", which are the server's default device again. The capture list leaves out the monitors of sound
// cards' own sinks (what the speakers play is no receiver's audio) but keeps those of virtual sinks, which
// carry what a program (an SDR receiver, say) plays into them. Without a sound server they are
// PortAudio's devices as PortAudio lists them. A server that takes the connection and does not answer
// (hung) leaves its "default" alone on the lists, which does not open while it does not answer, and
// ALSA's devices that lead to it off them. A device is stored by the server's own name for it,
// "default" as "default", an ALSA device by its name.
//
// WAV files stand in for the devices when the environment says so: MUV_SOUND_INPUT names a 48 kHz WAV
// file that the input plays at the real pace, over and over; MUV_SOUND_OUTPUT names the WAV file that the
// output writes, taking the buffers at the real pace too. The list of that direction then holds the file
// alone, marked as standing in, so that the device the operator chose is kept for the runs without the file.
// A device's reasons for failing name it as the lists show it.
//
// The devices made here open the device at an index of the list last read (the sound-card window's),
// so that an index is the device the operator saw there whatever has been plugged in since; the mixer
// and the alarm's choice of device go by the same list.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/alarm_player.h"
#include "platform/mixer.h"
#include "platform/sound_device.h"
#include "platform/sound_probe.h"

namespace muv {

class SoundSystem : public std::enable_shared_from_this<SoundSystem> {
public:
    static std::shared_ptr<SoundSystem> Make();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // The devices there are now, in device-index order (the sound server looked for again).
    SoundDeviceList CaptureDevices();
    SoundDeviceList PlaybackDevices();

    // Devices, not yet open, that open at an index of the lists above (-1: the system's default).
    std::unique_ptr<SoundInputDevice> CreateInput();
    std::unique_ptr<SoundOutputDevice> CreateOutput();
    // The mixer of the playback device at an index of the list: a server's sink's volume and mute,
    // with the sources of the sound card under it on the card's ALSA mixer; an ALSA device's card's
    // ALSA mixer. None while the output goes to a file.
    std::unique_ptr<Mixer> CreateMixer();
    // The alarm's playback devices, kept off what the transmitter plays on: transmitterDevice gives
    // the index of the device chosen for the transmitter (-1: none), transmitting whether a
    // transmission runs. No device while the output goes to a file.
    std::unique_ptr<AlarmOutput> CreateAlarmOutput(std::function<int()> transmitterDevice,
                                                   std::function<bool()> transmitting);

    bool InputOnFile() const { return !inputFile_.empty(); }
    bool OutputOnFile() const { return !outputFile_.empty(); }

    // For the devices, the mixer and the alarm, on the list last read (read now if none was).
    enum class Kind { ServerDefault, Server, Alsa, File };
    struct Entry {
        Kind kind;
        std::string shown;
        std::string stored;
    };
    std::optional<Entry> CaptureEntry(int index);
    std::optional<Entry> PlaybackEntry(int index);
    int CaptureCount();
    int PlaybackCount();
    // The playback device that the system sends sound to when none is named, as an index; -1 if none.
    int DefaultPlaybackIndex();
    // What the playback device at an index plays on: the same for two devices that are one (the
    // server's "default" and the sink it stands for); empty for no such device.
    std::string PlaysOn(int index);
    // What the transmitter's output plays on while it is open.
    std::optional<std::string> TransmitterPlaysOn() const;
    // The name of a playback device for the operator: for the server's "default", the sink it stands
    // for now.
    std::string PlaybackDescription(int index);
    // A playback device for the alarm (a stream of its own, never counted as the transmitter's).
    std::unique_ptr<SoundOutputDevice> CreateAlarmDevice();
    // The sound server, when one answers. Asked to look again, it looks for one when the last look
    // found none or the connection has gone, and asks the one connected whether it still answers; a
    // server found not to answer (hung) is not looked for again for kSilenceHolds, so that one start or
    // one reading of the lists waits for it once, within the deadline.
    std::shared_ptr<SoundServer> Server(bool lookAgain);
    // Looks for the server (as Server(true)) before ALSA's devices are reached, which keeps ALSA off
    // a server that does not answer.
    void LookBeforeAlsa();
    // The server was found not to answer (a stream's opening, or its playing, waited on it past the
    // deadline): it is not waited on again for kSilenceHolds.
    void ServerDidNotAnswer();
    // A device failed: the next list is read anew, not from the look before.
    void LookAgainNext();
    // The last look at ALSA's devices waited past the deadline: none of them is opened until a look
    // finds them answering (the program's own thread for them would wait as long).
    bool DevicesSilent() const;
    // Told by the outputs made for the transmitter: what one plays on from its opening (nothing: it
    // has closed).
    void SetPlaying(const void* output, std::optional<std::string> target);

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kSilenceHolds = std::chrono::seconds(10);
    // A look at the sound system serves the lists read together (the capture list, then the playback
    // list) for this long; a device that fails meanwhile has the system looked at again.
    static constexpr Clock::duration kLookHolds = std::chrono::milliseconds(250);

    SoundSystem(std::string inputFile, std::string outputFile);
    SoundDeviceList List(bool capture);
    // The sound system as the probe last found it (looked at again as kLookHolds and kSilenceHolds say).
    const SoundPicture& Look();
    void Silent(bool silent);
    std::optional<Entry> EntryAt(bool capture, int index);

    std::string inputFile_;
    std::string outputFile_;
    std::shared_ptr<SoundServer> server_;
    bool looked_ = false;
    // When the server was last found not to answer.
    std::optional<Clock::time_point> silentSince_;
    std::optional<std::vector<Entry>> capture_;
    std::optional<std::vector<Entry>> playback_;
    std::map<const void*, std::string> playing_;
    std::optional<SoundPicture> picture_;
    Clock::time_point lookedAt_{};
    // ALSA's default playback device, as the last playback list found it.
    std::string playbackDefault_;
};

// True when the sound system has a device to record from (the sound server's, or ALSA's as PortAudio
// lists them), as a look within the deadline finds it; trouble says why none could be known.
bool SoundCardPresent(std::string* trouble = nullptr);

}  // namespace muv

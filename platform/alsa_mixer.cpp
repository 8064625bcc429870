/*
 * Reads and sets volume and mute through ALSA's simple mixer for a playback device picked by its
 * index in a list of PortAudio device names. AlsaMixer turns the index into a card from the name's
 * "(hw:N," ending, or "default" when there is none. MixerOnAlsaThread::Open checks that the card
 * is there and opens the mixer on ALSA's library thread within kDeviceDeadline. Each later get or
 * set is run on that thread by AlsaOpenMixer, which owns the ALSA handle, and one that does not
 * finish in time yields false or nothing. Volumes show as 0..65535 scaled to the control's own
 * range, and mute shows as 1 when the playback switch is off.
 */
#include "platform/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/alsa_server_devices.h"
#include "platform/library_thread.h"
#include "platform/portaudio_sound.h"

namespace muv {

// Worked example: "USB Audio (hw:2,0)" finds "(hw:", reads the digit 2, sees ',' and returns 2. A
// name without "(hw:", with no digit after it, or with a fourth digit (the loop stops after three,
// so "(hw:1234,0)" sees '4') gives -1.
int AlsaCardFromDeviceName(std::string_view name) {
    // PortAudio ends an ALSA device's name with "(hw:card,device)"; a card's own name may hold
    // parentheses too, so the last one counts.
    const size_t open = name.rfind("(hw:");
    if (open == std::string_view::npos) return -1;
    size_t i = open + 4;
    int card = 0;
    const size_t first = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - first < 3)
        card = card * 10 + (name[i++] - '0');
    if (i == first || i >= name.size() || (name[i] != ',' && name[i] != ')')) return -1;
    return card;
}

namespace {

// Owns the snd_mixer_t handle and closes it when destroyed; copying is deleted so no two objects
// close one handle.
class AlsaOpenMixer : public OpenMixer {
public:
    explicit AlsaOpenMixer(snd_mixer_t* handle) : handle_(handle) {}
    ~AlsaOpenMixer() override { snd_mixer_close(handle_); }
    AlsaOpenMixer(const AlsaOpenMixer&) = delete;
    AlsaOpenMixer& operator=(const AlsaOpenMixer&) = delete;

    bool FindMixerControl(MixerLine line, MixerControlType type) override {
        return Element(line, type) != nullptr;
    }

    std::optional<int32_t> GetMixerControlValue(MixerLine line, MixerControlType type) override {
        snd_mixer_elem_t* elem = Element(line, type);
        if (!elem) return std::nullopt;
        // ALSA's playback switch is on while sound plays, so it is inverted here: switch on reads
        // 0 (not muted) and off reads 1. Only the front-left channel is read.
        if (type == MixerControlType::Mute) {
            int on = 0;
            if (snd_mixer_selem_get_playback_switch(elem, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
                return std::nullopt;
            return on ? 0 : 1;
        }
        long min = 0, max = 0, value = 0;
        if (snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0 ||
            snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
            return std::nullopt;
        // A control with an empty or inverted range reads as 0 rather than dividing by zero.
        if (max <= min) return 0;
        // Example: range 0..31 and raw 16 give 16 × 65535 / 31 ≈ 33824.5, which rounds to 33825.
        const double level =
            std::round(static_cast<double>(value - min) * 65535.0 / static_cast<double>(max - min));
        return static_cast<int32_t>(std::clamp(level, 0.0, 65535.0));
    }

    bool SetMixerControlValue(MixerLine line, MixerControlType type, int32_t value) override {
        snd_mixer_elem_t* elem = Element(line, type);
        if (!elem) return false;
        // Any nonzero value turns the switch off on every channel, which mutes it.
        if (type == MixerControlType::Mute)
            return snd_mixer_selem_set_playback_switch_all(elem, value ? 0 : 1) >= 0;
        long min = 0, max = 0;
        if (snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0) return false;
        // The value is clamped to 0..65535 and then scaled into min..max. For example, 32768 on a
        // 0..31 control gives about 15.5, which rounds to 16, and 65535 always lands on max.
        const double level = std::clamp<int32_t>(value, 0, 65535);
        const long raw = min + std::lround(level * static_cast<double>(max - min) / 65535.0);
        return snd_mixer_selem_set_playback_volume_all(elem, raw) >= 0;
    }

private:
    // The first of the line's simple controls that has a control of that type.
    snd_mixer_elem_t* Element(MixerLine line, MixerControlType type) {
        // Names are tried in order and a null entry ends the list. For WaveOut, "Master" is used
        // only when "PCM" is missing or lacks a control of the wanted type. Only index 0 of each
        // name is looked up.
        for (const char* name : Names(line)) {
            if (!name) break;
            snd_mixer_selem_id_t* id = nullptr;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_name(id, name);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_elem_t* elem = snd_mixer_find_selem(handle_, id);
            if (!elem) continue;
            const bool has = type == MixerControlType::Mute ? snd_mixer_selem_has_playback_switch(elem)
                                                            : snd_mixer_selem_has_playback_volume(elem);
            if (has) return elem;
        }
        return nullptr;
    }

    static std::array<const char*, 2> Names(MixerLine line) {
        switch (line) {
            case MixerLine::WaveOut:
                return {"PCM", "Master"};
            case MixerLine::Speakers:
                return {"Master", nullptr};
            case MixerLine::Microphone:
                return {"Mic", nullptr};
            case MixerLine::Line:
                return {"Line", nullptr};
            case MixerLine::CompactDisc:
                return {"CD", nullptr};
            case MixerLine::Synthesizer:
                return {"Synth", nullptr};
        }
        // A line with no case above has no names, so Element finds nothing.
        return {nullptr, nullptr};
    }

    snd_mixer_t* handle_;
};

}  // namespace

AlsaMixer::AlsaMixer(std::vector<std::string> playbackDeviceNames) : names_(std::move(playbackDeviceNames)) {}

// An index outside the list, or a name with no card in it, falls back to ALSA's "default" device;
// otherwise the result is "hw:N".
std::string AlsaMixer::MixerDevice(int number) const {
    int card = -1;
    if (number >= 0 && static_cast<size_t>(number) < names_.size())
        card = AlsaCardFromDeviceName(names_[number]);
    return card >= 0 ? "hw:" + std::to_string(card) : "default";
}

namespace {

// The simple mixer of an ALSA mixer device; null when it cannot be opened. On ALSA's thread.
std::shared_ptr<OpenMixer> OpenSimpleMixer(const std::string& device) {
    KeepAlsaOffSilentServer();
    snd_mixer_t* handle = nullptr;
    if (snd_mixer_open(&handle, 0) < 0) return nullptr;
    // If any step after open fails, the handle is closed here, so only a fully loaded mixer gets
    // wrapped.
    if (snd_mixer_attach(handle, device.c_str()) < 0 ||
        snd_mixer_selem_register(handle, nullptr, nullptr) < 0 || snd_mixer_load(handle) < 0) {
        snd_mixer_close(handle);
        return nullptr;
    }
    return std::make_shared<AlsaOpenMixer>(handle);
}

// An open ALSA mixer worked on ALSA's thread, where whatever of ALSA waits on something outside the
// program waits (ALSA's configuration hooks connect to the sound server). A mixer that does not answer
// in time reads nothing and sets nothing.
class MixerOnAlsaThread : public OpenMixer {
public:
    explicit MixerOnAlsaThread(std::shared_ptr<OpenMixer> mixer) : mixer_(std::move(mixer)) {}
    // The inner mixer is moved into a task posted to ALSA's thread, so the final release, and with
    // it snd_mixer_close, can happen there rather than on the caller's thread. Post does not wait.
    ~MixerOnAlsaThread() override {
        LibraryThread::Alsa().Post([mixer = std::move(mixer_)] {});
    }

    bool FindMixerControl(MixerLine line, MixerControlType type) override {
        // Each call falls back to false or nothing when the thread does not finish within the
        // deadline.
        return Ask<bool>([=](OpenMixer& m) { return m.FindMixerControl(line, type); }).value_or(false);
    }
    std::optional<int32_t> GetMixerControlValue(MixerLine line, MixerControlType type) override {
        return Ask<std::optional<int32_t>>([=](OpenMixer& m) { return m.GetMixerControlValue(line, type); })
            .value_or(std::nullopt);
    }
    bool SetMixerControlValue(MixerLine line, MixerControlType type, int32_t value) override {
        return Ask<bool>([=](OpenMixer& m) { return m.SetMixerControlValue(line, type, value); })
            .value_or(false);
    }

    // Opens the mixer of device on ALSA's thread; null when it cannot be opened or does not answer.
    static std::unique_ptr<OpenMixer> Open(const std::string& device, int cardToLoad) {
        // The result goes through shared storage because the task may still run after Run has
        // given up waiting. The task then writes into memory that outlives this call.
        auto opened = std::make_shared<std::shared_ptr<OpenMixer>>();
        const bool ended = LibraryThread::Alsa().Run(
            [opened, device, cardToLoad] {
                // Asking ALSA for a card that is not there fills stderr with its complaints on every
                // volume tick, so the cards present are checked first.
                if (cardToLoad == -1) {
                    // For the default device, at least one card must exist: snd_card_next from -1
                    // gives the first card, or -1 when there is none.
                    int card = -1;
                    if (snd_card_next(&card) < 0 || card < 0) return;
                } else if (snd_card_load(cardToLoad) != 1) {
                    return;
                }
                *opened = OpenSimpleMixer(device);
            },
            kDeviceDeadline);
        // A timed-out run and a failed open both give null.
        if (!ended || !*opened) return nullptr;
        return std::make_unique<MixerOnAlsaThread>(std::move(*opened));
    }

private:
    template <class T, class F>
    std::optional<T> Ask(F f) {
        // The task holds its own copy of mixer_ and of the answer slot, so a run that is abandoned
        // at the deadline still finds both alive when it runs later.
        auto answer = std::make_shared<std::optional<T>>();
        if (!LibraryThread::Alsa().Run([mixer = mixer_, answer, f] { *answer = f(*mixer); }, kDeviceDeadline))
            return std::nullopt;
        return *answer;
    }

    std::shared_ptr<OpenMixer> mixer_;
};

}  // namespace

std::unique_ptr<OpenMixer> AlsaMixer::Open(int number) {
    // The error is set first and cleared only on success, so every failing path leaves "no mixer".
    error_ = "no mixer";
    const std::string device = MixerDevice(number);
    // The device here is either "default" or "hw:N"; substr(3) drops "hw:" so that stoi reads N.
    auto mixer = MixerOnAlsaThread::Open(device, device == "default" ? -1 : std::stoi(device.substr(3)));
    if (mixer) error_.clear();
    return mixer;
}

std::unique_ptr<OpenMixer> AlsaMixer::OpenCard(int card) {
    // A negative card returns null without touching ALSA. Unlike Open, this path leaves error_
    // unchanged.
    if (card < 0) return nullptr;
    return MixerOnAlsaThread::Open("hw:" + std::to_string(card), card);
}

}  // namespace muv

// An alarm player that records what it is asked to play (the files and the tunes), answers a file with
// the result it is given, and names the device it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/alarm_player.h"

namespace muv::test {

class RecordingPlayer : public AlarmPlayer {
public:
    AlarmFileResult PlayFile(const std::string& path) override {
        files.push_back(path);
        playing = answer == AlarmFileResult::Playing;
        return answer;
    }
    void PlayTones(const std::vector<AlarmTone>& t) override { tunes.push_back(t); }
    void Stop() override {
        playing = false;
        ++stops;
    }
    bool Playing() const override { return playing; }
    void SetLevel(int32_t l) override { level = l; }
    int32_t Level() const override { return level; }
    std::optional<std::string> DeviceName() override { return device; }
    // The file comes to its end by itself.
    void End() {
        playing = false;
        if (FileEnded) FileEnded();
    }

    AlarmFileResult answer = AlarmFileResult::Playing;
    std::vector<std::string> files;
    std::vector<std::vector<AlarmTone>> tunes;
    bool playing = false;
    int stops = 0;
    int32_t level = 65535;
    std::optional<std::string> device = "Speakers (hw:0,0)";
};

}  // namespace muv::test

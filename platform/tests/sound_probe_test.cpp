// The look at the sound system from outside the program: what the probe writes read back, whole or cut
// anywhere, and random or mutated text read without harm; and the thread that the sound libraries run
// on, which gives up on a job at its deadline and takes no more until that job has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "common/cp1252.h"
#include "platform/library_thread.h"
#include "platform/sound_probe.h"

namespace muv {
namespace {

using namespace std::chrono_literals;

// Only parts that came whole are taken, and a name or description comes back as it was written,
// whatever bytes it holds.
TEST(SoundProbeText, PartsComeBackWholeOrNotAtAll) {
    const std::string odd = "Tab\there, line\nbreak, 100% \x01 and \xC3\xA9";
    // The server's part as the probe writes it of a live connection; ALSA's through the probe's writer.
    const std::string serverPart =
        "server answered\ndefault-sink radio\ndefault-source radio.monitor\n"
        "sink 3 1 1 40000 0 radio Transceiver\n"
        "source 4 0 -1 3 radio.monitor Monitor%20of%20Transceiver\nend server\n";
    const std::string alsaPart = WriteAlsaPart({"USB Codec: Audio (hw:1,0)", odd}, {"pulse"}, "default");
    const std::string all = serverPart + alsaPart;

    SoundPicture whole;
    ReadProbeText(all, whole);
    ASSERT_TRUE(whole.serverKnown && whole.alsaKnown);
    EXPECT_EQ(whole.server, SoundServer::Reach::Answered);
    EXPECT_EQ(whole.defaultSink, "radio");
    ASSERT_EQ(whole.sinks.size(), 1u);
    EXPECT_TRUE(whole.sinks[0].hardware && whole.sinks[0].alsaCard == 1 && whole.sinks[0].volume == 40000);
    ASSERT_EQ(whole.sources.size(), 1u);
    EXPECT_EQ(whole.sources[0].description, "Monitor of Transceiver");
    EXPECT_EQ(whole.sources[0].monitorOf, 3u);
    // The names are outside text: shown on one line.
    EXPECT_EQ(whole.alsaCapture, (std::vector<std::string>{"USB Codec: Audio (hw:1,0)", OneLineText(odd)}));
    EXPECT_EQ(whole.alsaDefaultPlayback, "default");

    for (size_t cut = 0; cut < all.size(); ++cut) {
        SoundPicture part;
        ReadProbeText(std::string_view(all).substr(0, cut), part);
        EXPECT_EQ(part.serverKnown, cut >= serverPart.size()) << cut;
        EXPECT_EQ(part.alsaKnown, cut >= all.size()) << cut;
        EXPECT_TRUE(!part.serverKnown || part.sinks.size() == 1u) << cut;
    }
}

// Random and mutated text: nothing crashes or loops, the lists stay bounded, and a part is taken only
// with its end line.
TEST(SoundProbeText, RandomAndMutatedTextIsReadWithoutHarm) {
    std::mt19937 random(7);
    const std::string seed =
        "server answered\ndefault-sink a\nsink 0 0 -1 1 0 a A\nsource 1 0 -1 0 a.monitor M\nend server\n"
        "alsa\ncapture x\nplayback y\ndefault-playback y\nend alsa\n";
    const std::string words[] = {"server ",  "alsa\n", "end server\n", "end alsa\n", "sink ",       "source ",
                                 "capture ", "%",      "%4",           "-1 ",        "4294967296 ", "\n",
                                 " ",        "\xFF"};
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 12);
        for (int e = 0; e < edits; ++e) {
            const size_t at = text.empty() ? 0 : random() % text.size();
            switch (random() % 4) {
                case 0:
                    text.insert(at, words[random() % std::size(words)]);
                    break;
                case 1:
                    if (!text.empty()) text.erase(at, 1 + random() % 8);
                    break;
                case 2:
                    if (!text.empty()) text[at] = static_cast<char>(random());
                    break;
                default:
                    text.insert(at, text.substr(random() % (text.size() + 1), random() % 64));
            }
        }
        if (round % 100 == 0) {
            // A flood of devices.
            for (int i = 0; i < 5000; ++i)
                text += "capture n" + std::to_string(i) + "\n";
            text += "end alsa\n";
        }
        SoundPicture picture;
        ReadProbeText(text, picture);
        EXPECT_LE(picture.alsaCapture.size(), 512u);
        EXPECT_LE(picture.sinks.size(), 512u);
        EXPECT_TRUE(text.find("end server") != std::string::npos || !picture.serverKnown);
        EXPECT_TRUE(text.find("end alsa") != std::string::npos || !picture.alsaKnown);
    }
}

// A job that overruns its deadline is left to finish; until it has, every job fails at once without
// running, and once it has, the thread takes jobs again in order.
TEST(LibraryThread, AJobThatOverrunsHoldsNothingButItself) {
    LibraryThread thread("muv-test");
    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false;
    std::atomic<int> ran{0};
    EXPECT_TRUE(thread.Run([&] { ++ran; }, 5s));
    const auto stuck = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return letGo; });
        ++ran;
    };
    EXPECT_FALSE(thread.Run(stuck, 50ms));
    EXPECT_TRUE(thread.Stuck());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.Run([&] { ran += 100; }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "a call waited behind the stuck job";
    std::atomic<bool> posted{false};
    thread.Post([&] { posted = true; });
    {
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
    }
    released.notify_all();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (thread.Stuck() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(thread.Run([&] { ++ran; }, 5s));
    EXPECT_TRUE(posted);
    EXPECT_EQ(ran, 3) << "a refused job ran";
}

}  // namespace
}  // namespace muv

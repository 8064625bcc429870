// A WAV file of any bytes: the reader holds every size the file claims against its real size, so what
// it reads stays in proportion to the file; what it reads, written out by the program's own writer,
// reads back the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = muv::fuzz::Folder("wav_file");
    const std::string path = folder + "/input.wav", copy = folder + "/copy.wav";
    if (!muv::fuzz::WriteBytes(path, muv::fuzz::Text(data, size))) std::abort();
    muv::WavData read;
    std::string error;
    const bool ok = muv::ReadWavFile(path, read, error);
    std::vector<int16_t> samples48k;
    std::string error48k;
    const bool ok48k = muv::ReadWav48k(path, samples48k, error48k);
    ::unlink(path.c_str());
    MUV_FUZZ_REQUIRE(ok48k == (ok && read.sampleRate == 48000));
    if (!ok) {
        MUV_FUZZ_REQUIRE(!error.empty() && error.starts_with(path));
        return 0;
    }
    if (ok48k) MUV_FUZZ_REQUIRE(samples48k == read.samples);
    MUV_FUZZ_REQUIRE(read.channels == 1 || read.channels == 2);
    // No sample comes from bytes the file does not have: 8-bit mono holds one a byte.
    MUV_FUZZ_REQUIRE(read.samples.size() <= size);

    MUV_FUZZ_REQUIRE(muv::WriteWavFile(copy, read.samples, read.sampleRate, &error));
    muv::WavData again;
    MUV_FUZZ_REQUIRE(muv::ReadWavFile(copy, again, error));
    ::unlink(copy.c_str());
    MUV_FUZZ_REQUIRE(again.channels == 1);
    MUV_FUZZ_REQUIRE(again.sampleRate == read.sampleRate);
    MUV_FUZZ_REQUIRE(again.samples == read.samples);
    return 0;
}

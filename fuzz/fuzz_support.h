// What the fuzz targets share: a property that fails ends the run as a crash does, so that libFuzzer
// keeps the input that broke it; the strict test of UTF-8; the input as text; and files to read it from.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/cp1252.h"

namespace muv::fuzz {

[[noreturn]] inline void PropertyFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "\n==== property failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

// Whether the bytes are well-formed UTF-8: shortest forms, no surrogates, nothing beyond U+10FFFF.
inline bool ValidUtf8(std::string_view s) {
    return IsValidUtf8(s);
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own for the files that the target reads ("muv_<target>_fuzz.XXXXXX" in the
// temporary folder), made at the first call and removed at the exit, its files being removed by then.
inline const std::string& Folder(const char* target) {
    static const std::string folder = [target] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/muv_" + target + "_fuzz.XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { ::rmdir(Folder("").c_str()); });
        return pattern;
    }();
    return folder;
}

// Writes the bytes as the file at path, made or emptied first.
inline bool WriteBytes(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    return ::close(fd) == 0 && ok;
}

}  // namespace muv::fuzz

// A property of the parser under test: when it does not hold, the input is a finding.
#define MUV_FUZZ_REQUIRE(condition) \
    ((condition) ? (void)0 : ::muv::fuzz::PropertyFailed(#condition, __FILE__, __LINE__))

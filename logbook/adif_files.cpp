#include "logbook/adif_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "logbook/adif_tags.h"

namespace muv::adif {

bool EndsInAdi(const std::string& path) {
    return path.size() >= 3 && SameName(std::string_view(path).substr(path.size() - 3), "ADI");
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int ReadOpenFile(int fd, const struct stat& st, size_t maxBytes, AdifBytes& text) {
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return EFBIG;
    // One byte more than the file has finds its end at once; one byte more than allowed shows a file
    // that grew past the limit while it was read.
    text = {};
    text.Reserve(static_cast<size_t>(st.st_size) + 1);
    while (text.size <= maxBytes) {
        if (text.size == text.capacity) text.Reserve(std::min(maxBytes + 1, 2 * text.capacity));
        const ssize_t n = ::pread(fd, text.data.get() + text.size, text.capacity - text.size,
                                  static_cast<off_t>(text.size));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            text = {};
            return error;
        }
        if (n == 0) return 0;
        text.size += static_cast<size_t>(n);
    }
    text = {};
    return EFBIG;
}

}  // namespace muv::adif

/*
 * Marks descriptors close-on-exec so that programs started later do not inherit them; the single
 * range call comes first, and the /proc walk is the fallback.
 */
#include "platform/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace muv {

void KeepDescriptorFromChildren(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    // Sets the flag only when it is missing and keeps the other flags; a failing F_GETFD, as on a
    // closed descriptor, is passed over.
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

bool KeepDescriptorsFromChildren(int first) {
    if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return true;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return false;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips ".", "..", names with trailing text, descriptors below first, and the directory's
        // own descriptor.
        if (end == entry->d_name || *end != '\0' || fd < first || fd == own) continue;
        KeepDescriptorFromChildren(static_cast<int>(fd));
    }
    ::closedir(dir);
    return true;
}

}  // namespace muv

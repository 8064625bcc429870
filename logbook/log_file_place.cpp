#include "logbook/log_file_place.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

namespace muv {

namespace {

// As many links as the kernel follows on one path.
constexpr int kMaxLinks = 40;

// Whether a link may be followed: its owner is the operator or root, none that another account could
// have put there.
bool OwnLink(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// Puts the names of path on names, to be taken from the back in their order. "" and "." name nothing.
void PushNames(std::string_view path, std::vector<std::string>& names) {
    std::vector<std::string> these;
    for (size_t from = 0; from <= path.size();) {
        size_t to = path.find('/', from);
        if (to == std::string_view::npos) to = path.size();
        const std::string_view name = path.substr(from, to - from);
        if (!name.empty() && name != ".") these.emplace_back(name);
        from = to + 1;
    }
    names.insert(names.end(), std::make_move_iterator(these.rbegin()), std::make_move_iterator(these.rend()));
}

}  // namespace

LogFilePlace::~LogFilePlace() {
    if (folder_ >= 0) ::close(folder_);
}

LogFilePlace::LogFilePlace(LogFilePlace&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), name_(std::move(other.name_)) {}

LogFilePlace& LogFilePlace::operator=(LogFilePlace&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0) ::close(folder_);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

int LogFilePlace::Open(int flags, mode_t mode) const {
    return ::openat(folder_, name_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

int FindLogFilePlace(const std::string& path, LogFilePlace& place) {
    place = {};
    if (path.empty()) return ENOENT;
    // The folder reached so far, and the names still to go, the next one last.
    LogFilePlace at;
    const auto start = [&at](bool fromRoot) {
        at = {};
        at.folder_ = ::open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        return at.folder_ >= 0 ? 0 : errno;
    };
    if (const int error = start(path.front() == '/')) return error;
    std::vector<std::string> names;
    PushNames(path, names);
    int links = 0;
    while (!names.empty()) {
        std::string name = std::move(names.back());
        names.pop_back();
        const bool last = names.empty();
        // The entry itself, a link as a link: what is looked at is what is followed.
        const int fd = ::openat(at.folder_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT || !last) return errno;
            at.name_ = std::move(name);  // a file to be made
            place = std::move(at);
            return 0;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string target(PATH_MAX, '\0');
            int error = kOtherAccountsLink;
            if (OwnLink(st)) {
                const ssize_t n =
                    ++links > kMaxLinks ? -1 : ::readlinkat(fd, "", target.data(), target.size());
                error = links > kMaxLinks                         ? ELOOP
                        : n < 0                                   ? errno
                        : static_cast<size_t>(n) == target.size() ? ENAMETOOLONG
                                                                  : 0;
                target.resize(n > 0 ? static_cast<size_t>(n) : 0);
            }
            ::close(fd);
            if (error) return error;
            if (target.empty()) return ENOENT;
            if (target.front() == '/')
                if (const int startError = start(true)) return startError;
            PushNames(target, names);
            continue;
        }
        if (last) {
            ::close(fd);
            at.name_ = std::move(name);
            place = std::move(at);
            return 0;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return ENOTDIR;
        }
        ::close(at.folder_);
        at.folder_ = fd;
    }
    return EISDIR;  // the path names a folder ("/", "logs/.")
}

int OpenLogFile(const std::string& path, int flags, mode_t mode, LogFilePlace& place, int& error) {
    // A link put at the name after it was looked at is not followed (O_NOFOLLOW): the name is looked at
    // again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        error = FindLogFilePlace(path, place);
        if (error) return -1;
        const int fd = place.Open(flags, mode);
        if (fd >= 0) return fd;
        error = errno;
        if (error != ELOOP) return -1;
    }
    return -1;
}

}  // namespace muv

// A log file reached for writing (the ADIF log, a session log) without following a symbolic link that
// another account made. In a folder that other accounts can write to (a club station's shared folder),
// a link that one of them put at a log's name, or in place of a folder on the way to it, would lead the
// program's writes into the operator's own files (~/.profile); the kernel's protection of such folders
// covers only some of them, and none once a path has been resolved by hand. So each link on the way is
// looked at before it is followed: one that the operator (the effective user) or root owns is followed
// as ever (the operator's own link to a log on another disk), any other is not, and the file is not
// written. Hard links are the kernel's to refuse (fs.protected_hardlinks): another account cannot link
// a file that it could not write itself.
#pragma once

#include <sys/types.h>

#include <string>

namespace muv {

// Causes of a failure that no errno names, for ErrorCause: a symbolic link on the way to the file
// belongs to another account; what stands at the file's name is no plain file (a pipe would hold the
// program up).
inline constexpr int kOtherAccountsLink = -1;
inline constexpr int kNotAPlainFile = -2;

// Where a log file is: the folder that holds it, held open (so that nothing put on the way later
// changes which folder it is), and its name there.
class LogFilePlace {
public:
    LogFilePlace() = default;
    ~LogFilePlace();
    LogFilePlace(LogFilePlace&& other) noexcept;
    LogFilePlace& operator=(LogFilePlace&& other) noexcept;
    LogFilePlace(const LogFilePlace&) = delete;
    LogFilePlace& operator=(const LogFilePlace&) = delete;

    bool Found() const { return folder_ >= 0; }
    // The folder, for the *at calls (opened with O_PATH: not for reading or syncing).
    int Folder() const { return folder_; }
    const std::string& Name() const { return name_; }

    // The file there opened with flags (O_NOFOLLOW and O_CLOEXEC added): its descriptor, or -1 and errno.
    int Open(int flags, mode_t mode = 0) const;

private:
    friend int FindLogFilePlace(const std::string& path, LogFilePlace& place);
    int folder_ = -1;
    std::string name_;
};

// Finds the place of the file at path, which need not exist yet. Each symbolic link on the way (in place
// of a folder, or of the file itself) is followed only when the operator or root owns it. 0, an errno,
// or kOtherAccountsLink.
int FindLogFilePlace(const std::string& path, LogFilePlace& place);

// Opens the file at path, found as FindLogFilePlace finds it, with flags (as LogFilePlace::Open): its
// descriptor, or -1 with the cause in error; place is where the file is (or is to be, with ENOENT).
int OpenLogFile(const std::string& path, int flags, mode_t mode, LogFilePlace& place, int& error);

}  // namespace muv

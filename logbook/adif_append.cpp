// Appending to the log: a contact's record added to the file, after what the file left open is closed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "common/cp1252.h"
#include "logbook/adif_encoding.h"
#include "logbook/adif_files.h"
#include "logbook/adif_log.h"
#include "logbook/adif_record.h"
#include "logbook/adif_tags.h"
#include "logbook/log_file_place.h"

namespace muv {

using namespace adif;

namespace {

// Whether the open file, of `size` bytes, ends in the same bytes as tail, a text of that size's last ones.
bool TailIs(int fd, size_t size, std::string_view tail) {
    char last[64];
    const size_t n = std::min(tail.size(), sizeof last);
    if (n == 0) return true;
    return ::pread(fd, last, n, static_cast<off_t>(size - n)) == static_cast<ssize_t>(n) &&
           std::memcmp(last, tail.data() + tail.size() - n, n) == 0;
}

// A log made read-only stays as it is, whoever runs the program: root could still write it.
bool ReadOnlyLog(const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace

std::optional<std::string> AdifLog::ClosingText() const {
    // The text's end, from byte tailStart_ on: all that is needed of it here.
    const std::string_view text = tail_;
    std::string closing;
    bool open = !records_.empty() && !records_.back().ended;
    // A length that the file cannot hold would take in whatever follows, for any reader going by it.
    if (damage_) return std::nullopt;
    if (lastValueShort_ > 0) {
        // The last value runs to the end of the text and lacks bytes: blanks make it as long as it says.
        if (lastValueShort_ > kMaxPaddingBytes) return std::nullopt;
        closing.append(static_cast<size_t>(lastValueShort_), ' ');
    } else if (const size_t cut = text.rfind('<');
               cut != std::string_view::npos && tailStart_ + cut >= lastTagEnd_) {
        // A "<" after the last tag that could still become one: "<", a name, ":" and digits, ":" and a
        // type, each as far as the text goes. It is finished, so that no reader takes it for the start of
        // a tag that runs on into the record.
        CutTag tag;
        if (ReadCutTag(text.substr(cut + 1), tag)) {
            const std::string_view name = tag.name;
            if (!tag.lengthColon && name.size() <= 3 &&
                SameName(name, std::string_view("EOR").substr(0, name.size()))) {
                closing = std::string("EOR").substr(name.size()) + ">";
                open = false;
            } else if (!tag.lengthColon && SameName(name, "EOH")) {
                closing = ">";
                open = false;
            } else {
                if (tag.length > kMaxPaddingBytes) return std::nullopt;
                closing = !tag.lengthColon ? ":0>" : tag.digits == 0 && !tag.typeColon ? "0>" : ">";
                closing.append(static_cast<size_t>(tag.length), ' ');
                open = true;
            }
        }
    }
    const auto endsInLineEnd = [&] {
        return closing.empty() ? text.empty() || text.back() == '\n' : closing.back() == '\n';
    };
    if (open) {
        if (!endsInLineEnd()) closing += "\r\n";
        closing += "<EOR>";
    }
    if (!endsInLineEnd()) closing += "\r\n";
    return closing;
}

AdifAppendResult AdifLog::AppendAdifRecord(const std::string& path, const std::string& record,
                                           const FileWriter& write) {
    AdifAppendResult result;
    // A full disk or a read-only log is no fault of the program: the operator is told what happened
    // and why, and the contact stays in its window for another try.
    const auto failed = [&](const std::string& cause,
                            const std::string& then = "It is kept in the contact window for another try.") {
        result.result = 0;
        result.cause = cause;
        result.message = record.empty() ? "The log '" + path + "' could not be made: " + cause + "."
                                        : "The contact was not logged: '" + path + "' cannot be written (" +
                                              cause + "). " + then;
        result.title = "ADIF File Error";
        result.icon = BoxIcon::Exclamation;
        return result;
    };
    if (!record.empty() && (!EndsInAdi(path) || !Exists(path))) {
        result.message = "ADI file not found";
        result.title = "ADIF File Error";
        result.icon = BoxIcon::Critical;
        result.noLogFile = true;
        return result;
    }

    // A new file starts with the header, and the log in memory with it: a UTF-8 log. The file is reached,
    // made or written, as FindLogFilePlace finds it: never through another account's link.
    LogFilePlace place;
    if (!Exists(path)) {
        const std::string header = AdifHeader() + "\r\n";
        int error = 0;
        const int fd = OpenLogFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666, place, error);
        if (fd < 0) return failed(ErrorCause(error));
        struct stat st {};
        error = WriteAll(fd, header, write);
        if (!error && ::fsync(fd) != 0) error = errno;
        if (!error && ::fstat(fd, &st) != 0) error = errno;
        if (::close(fd) != 0 && !error) error = errno;
        if (error) {
            ::unlinkat(place.Folder(), place.Name().c_str(), 0);
            return failed(ErrorCause(error));
        }
        LoadText(header);
        HoldInFile(path, st);
    }

    if (!record.empty()) {
        // Not blocking: a pipe at the path is refused, not waited for.
        int openError = 0;
        int fd = OpenLogFile(path, O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY, 0, place, openError);
        if (fd < 0 && openError == EACCES && place.Found()) {
            fd = place.Open(O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY);
            if (fd < 0) openError = errno;
        }
        if (fd < 0) {
            // To anyone but root a read-only log does not even open; it is told as read-only all the same.
            struct stat st {};
            if (openError == EACCES && place.Found() &&
                ::fstatat(place.Folder(), place.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                ReadOnlyLog(st))
                return failed("the file is read-only");
            return failed(ErrorCause(openError));
        }
        struct stat st {};
        const int statError = ::fstat(fd, &st) != 0 ? errno : 0;
        if (statError || !S_ISREG(st.st_mode) || ReadOnlyLog(st)) {
            ::close(fd);
            return failed(statError              ? ErrorCause(statError)
                          : !S_ISREG(st.st_mode) ? ErrorCause(kNotAPlainFile)
                                                 : std::string("the file is read-only"));
        }

        // How the file ends is known from the log in memory while that is the file's text; a file
        // changed since (by another logger, say, or another file at the path) is read again, keeping
        // the encoding decided for it.
        const bool sameFile = haveFile_ && st.st_dev == fileDevice_ && st.st_ino == fileInode_;
        bool known = sameFile && static_cast<uint64_t>(st.st_size) == size_ && TailIs(fd, size_, tail_);
        if (!known) {
            try {
                AdifBytes bytes;
                if (ReadOpenFile(fd, st, kMaxFileBytes, bytes) == 0) {
                    const bool windows1252 = windows1252_;
                    LoadBytes(std::move(bytes));
                    HoldInFile(path, st);
                    if (sameFile) windows1252_ = windows1252;
                    known = true;
                }
            } catch (const std::exception&) {
                Clear();
            }
        }
        // What the file left open is closed first. A file that cannot be read (write-only, or larger
        // than any log) only gets a line end, as its end shows.
        std::string block;
        if (known) {
            const std::optional<std::string> closing = ClosingText();
            if (!closing) {
                // No other try can take the contact before the file is mended by hand.
                ::close(fd);
                if (!damage_)
                    return failed("its last value is cut short by more than " +
                                  std::to_string(kMaxPaddingBytes >> 20) + " MB");
                return failed(damage_->Fault(true),
                              "It is kept in the contact window, but the file must be mended there before a "
                              "contact can be added.");
            }
            block = *closing;
        } else {
            char last = '\n';
            if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1) last = '\n';
            if (last != '\n') block = "\r\n";
        }
        const bool closed = !block.empty() && block != "\r\n";
        block += RecordInEncoding(record, windows1252_);
        block += "\r\n";
        int error = WriteAll(fd, block, write);
        if (!error && ::fsync(fd) != 0) error = errno;
        // The file as written: a record that closed what was open changes how the text before it reads,
        // and the whole is read again (a file that can be read, as its end was known).
        struct stat written {};
        AdifBytes again;
        bool readAgain = false;
        if (!error && known && ::fstat(fd, &written) == 0) {
            try {
                readAgain = !closed || ReadOpenFile(fd, written, kMaxFileBytes, again) == 0;
            } catch (const std::exception&) {
                readAgain = false;
            }
        }
        // What part of the record reached the file goes again: the file stays as it was.
        bool restored = !error || ::ftruncate(fd, st.st_size) == 0;
        // The closing may be the first to tell of a failed write (on a network share); the descriptor
        // is gone then, whatever it says.
        if (::close(fd) != 0 && !error) {
            error = errno;
            const int again = place.Open(O_WRONLY | O_NONBLOCK | O_NOCTTY);
            struct stat now {};
            restored = again >= 0 && ::fstat(again, &now) == 0 && now.st_dev == st.st_dev &&
                       now.st_ino == st.st_ino && ::ftruncate(again, st.st_size) == 0;
            if (again >= 0) ::close(again);
        }
        if (error)
            return failed(restored ? ErrorCause(error)
                                   : ErrorCause(error) +
                                         "; part of the record may be left at the end of the file");

        // The record is in the file; the log in memory follows as far as it can.
        const size_t from = size_;
        if (closed) {
            const bool windows1252 = windows1252_;
            try {
                if (readAgain) {
                    LoadBytes(std::move(again));
                    HoldInFile(path, written);
                } else {
                    Clear();
                }
            } catch (const std::exception&) {
                Clear();
            }
            windows1252_ = windows1252;
        } else if (from + block.size() <= std::numeric_limits<uint32_t>::max() / 2) {
            try {
                // A log that no file holds keeps its text, the record with it.
                std::string_view text = block;
                size_t base = from;
                if (path_.empty()) {
                    text_.Append(block);
                    text = text_;
                    base = 0;
                }
                const size_t before = records_.size();
                Read(text.substr(from - base), from, false, false);
                for (size_t i = before; i < records_.size(); ++i)
                    AppendLogText(text, base, records_[i]);
                size_ = from + block.size();
                std::string end = tail_;
                end += block;
                KeepTail(end, tailStart_);
                haveFile_ = known && readAgain;
                fileDevice_ = st.st_dev;
                fileInode_ = st.st_ino;
                fileTime_ = written.st_mtim;
                if (haveFile_ && path_.empty()) HoldInFile(path, written);
            } catch (const std::exception&) {
                haveFile_ = false;
            }
        } else {
            haveFile_ = false;
        }
    }
    result.result = 1;
    return result;
}

}  // namespace muv

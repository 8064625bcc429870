// The log in memory: its bytes, and the fields as read given out and written out again.
#include "logbook/adif_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/cp1252.h"
#include "common/large_pages.h"
#include "logbook/adif_tags.h"

namespace muv {

using namespace adif;

// Grows only, to exactly `bytes`: a new block is taken without being cleared, advised for large
// pages, and the bytes held are copied into it before the old block is let go.
void AdifBytes::Reserve(size_t bytes) {
    if (bytes <= capacity) return;
    std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(bytes);
    AdviseLargePages(more.get(), bytes);
    if (size > 0) std::memcpy(more.get(), data.get(), size);
    data = std::move(more);
    capacity = bytes;
}

void AdifBytes::Append(std::string_view more) {
    // Grows by at least half the capacity so that many small appends copy seldom: with capacity
    // 100 and size 90, appending 20 reserves max(110, 150) = 150.
    if (more.size() > capacity - size) Reserve(std::max(size + more.size(), capacity + capacity / 2));
    // With nothing reserved data is null, and memcpy must not get a null pointer even for zero
    // bytes.
    if (!more.empty()) std::memcpy(data.get() + size, more.data(), more.size());
    size += more.size();
}

std::string AdifDamage::Place() const {
    return (record == 0 ? std::string("the header") : "record " + std::to_string(record)) + " (line " +
           std::to_string(line) + ", byte offset " + std::to_string(offset) + ")";
}

// Without withPlace the place is left out: "its NOTES field declares 9999999999 bytes, more than
// the rest of the file holds".
std::string AdifDamage::Fault(bool withPlace) const {
    return "its " + field + " field " + (withPlace ? "at " + Place() + " " : std::string()) + "declares " +
           std::to_string(declared) + " bytes, more than the rest of the file holds";
}

AdifLog::AdifLog(AdifCountries countries) : countries_(std::move(countries)) {}

// Returns the log to empty, its load settings and countries aside; generation_ goes up rather than
// back, so a holder of LogText sees that it was emptied.
void AdifLog::Clear() {
    text_ = {};
    path_.clear();
    size_ = 0;
    tail_.clear();
    tailStart_ = 0;
    haveFile_ = false;
    fileTime_ = {};
    windows1252_ = false;
    lastTagEnd_ = 0;
    lastValueShort_ = 0;
    damage_.reset();
    records_.clear();
    records_.shrink_to_fit();
    headerFields_.clear();
    headerText_ = {};
    hasHeader_ = false;
    logText_.clear();
    logText_.shrink_to_fit();
    ++generation_;
    knownCountries_.clear();
    callCountries_.clear();
}

void AdifLog::NoteDamage(std::string_view text, size_t base, size_t pos, size_t record,
                         std::string_view field, uint64_t declared) {
    // Only the first damaged length is kept: it is the one the messages name.
    if (damage_) return;
    // Lines count from 1: the line ends before the tag's "<", plus one.
    damage_ = AdifDamage{record, 1 + LineEndsBefore(text, base, pos), pos, std::string(field), declared};
}

size_t AdifLog::LineEndsBefore(std::string_view text, size_t base, size_t pos) const {
    // text starts at byte base of the log's text, so only pos - base of its bytes lie before pos.
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.begin() + (pos - base), '\n'));
    if (base == 0) return lines;
    // No file is being loaded and none is held: the earlier bytes are in text_.
    if (loadFd_ < 0 && path_.empty()) {
        const char* held = text_.data.get();
        return lines + static_cast<size_t>(std::count(held, held + std::min(base, text_.size), '\n'));
    }
    // Those before what is being read are counted in the file, as far as it can be read: the place is
    // only told.
    const int fd =
        loadFd_ >= 0 ? loadFd_ : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A file that cannot be opened leaves only the lines counted in text, so the line told falls
    // short.
    if (fd < 0) return lines;
    std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(size_t{1} << 16);
    // Reads up to base in 64 KiB pieces; EINTR tries again, while an error or the file's end stops
    // the count early.
    for (size_t at = 0; at < base;) {
        const ssize_t n =
            ::pread(fd, piece.get(), std::min(size_t{1} << 16, base - at), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lines += static_cast<size_t>(std::count(piece.get(), piece.get() + n, '\n'));
        at += static_cast<size_t>(n);
    }
    // loadFd_ belongs to the load under way; only a file opened here is closed.
    if (fd != loadFd_) ::close(fd);
    return lines;
}

std::optional<std::string_view> AdifLog::Bytes(size_t from, size_t to, std::string& buffer) const {
    if (path_.empty()) return std::string_view(text_).substr(from, to - from);
    // No file whose text is the log's: nothing is read.
    if (!haveFile_) return std::nullopt;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // The file read or last written, as it was then: any write since changes the time of its last change.
    struct stat st {};
    // Device, inode, size and time of last change must all match what was noted at reading or
    // writing, so a replaced or rewritten file gives nothing rather than another file's bytes.
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == fileDevice_ &&
                st.st_ino == fileInode_ && static_cast<uint64_t>(st.st_size) == size_ &&
                st.st_mtim.tv_sec == fileTime_.tv_sec && st.st_mtim.tv_nsec == fileTime_.tv_nsec;
    if (same) {
        buffer.resize(to - from);
        for (size_t done = 0; same && done < buffer.size();) {
            const ssize_t n =
                ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(from + done));
            if (n < 0 && errno == EINTR) continue;
            // A read that returns 0 before the buffer is full counts as a changed file, as does
            // any error but EINTR.
            same = n > 0;
            if (same) done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    if (!same) return std::nullopt;
    return std::string_view(buffer);
}

std::vector<AdifField> AdifLog::Fields(size_t record) const {
    // at throws std::out_of_range for a record number past RecordCount.
    const Range& range = records_.at(record);
    std::string buffer;
    const std::optional<std::string_view> text = Bytes(range.begin, range.end, buffer);
    if (!text) return {};
    // The range's bytes start at 0 of the buffer, so the whole of it is read.
    return FieldsIn(*text, 0, text->size());
}

std::string AdifLog::FieldValue(size_t record, std::string_view name) const {
    const Range& range = records_.at(record);
    std::string buffer;
    const std::optional<std::string_view> text = Bytes(range.begin, range.end, buffer);
    if (!text) return {};
    std::string_view value;
    bool found = false;
    // Every tag is visited; found keeps the first field of that name, later ones being passed
    // over.
    ForEachTag(*text, 0, text->size(), [&](const Tag& tag, size_t) {
        if (!found && tag.kind == TagKind::Field && SameName(tag.name, name)) {
            value = tag.value;
            found = true;
        }
    });
    return DecodeText(value);
}

std::string AdifLog::HeaderText() const {
    return DecodeText(RawHeaderText());
}

std::string AdifLog::RawHeaderText() const {
    std::string buffer;
    const std::optional<std::string_view> text = Bytes(headerText_.begin, headerText_.end, buffer);
    return text ? std::string(*text) : std::string();
}

std::vector<AdifField> AdifLog::HeaderFields() const {
    std::vector<AdifField> fields;
    std::string buffer;
    // buffer is reused for each stretch; a stretch that cannot be read gives no fields at all,
    // never a part of them.
    for (const Range& stretch : headerFields_) {
        const std::optional<std::string_view> text = Bytes(stretch.begin, stretch.end, buffer);
        if (!text) return {};
        std::vector<AdifField> some = FieldsIn(*text, 0, text->size());
        std::move(some.begin(), some.end(), std::back_inserter(fields));
    }
    return fields;
}

std::string AdifLog::AdifText() const {
    std::string buffer;
    // The whole file is read once; every range then indexes this text directly.
    const std::optional<std::string_view> read = Bytes(0, size_, buffer);
    if (!read) return {};
    const std::string_view text = *read;
    std::string out;
    out.reserve(size_ + size_ / 8);
    // The file's own bytes: a value goes out as it came in, whatever its encoding.
    const auto appendFields = [&](const Range& range) {
        ForEachTag(text, range.begin, range.end, [&](const Tag& tag, size_t) {
            // Only fields are written, each by AppendField with its own bytes; "<EOH>", "<EOR>"
            // and the text between fields are replaced by the fixed line ends below.
            if (tag.kind == TagKind::Field) AppendField(out, tag.name, tag.value, tag.type);
        });
    };
    const std::string_view headerText = text.substr(headerText_.begin, headerText_.end - headerText_.begin);
    // A header goes out when one was read, or when free text stood before the first tag.
    if (hasHeader_ || !headerText.empty()) {
        out += headerText;
        for (const Range& stretch : headerFields_)
            appendFields(stretch);
        out += "<EOH>\r\n\r\n\r\n";
    }
    for (const Range& record : records_) {
        appendFields(record);
        // A last record read without "<EOR>" goes out without one.
        if (record.ended) out += "<EOR>\r\n\r\n";
    }
    return out;
}

}  // namespace muv

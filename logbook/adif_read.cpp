// Reading the log: the file (or a text) read into records, and LogText written along.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "common/cp1252.h"
#include "common/large_pages.h"
#include "common/work_threads.h"
#include "logbook/adif_encoding.h"
#include "logbook/adif_files.h"
#include "logbook/adif_log.h"
#include "logbook/adif_tags.h"

namespace muv {

using namespace adif;

namespace {

// The country look-ups remember this many answers, then start afresh.
constexpr size_t kMaxRemembered = 65536;
// Fields of a record (or header) being read are held until its end up to this many; those of a longer
// one are read again at its end, so that a file of nothing but fields takes no memory beyond its own.
constexpr size_t kMaxHeldFields = 256;

static_assert(AdifLog::kMaxFileBytes < std::numeric_limits<uint32_t>::max() / 2);

// Whether a tag read in text, a piece of the log that more of it follows, reads as it would in the whole
// log. Of a piece, only what comes before its last "<EOR>" or "<EOH>" is kept, and nothing before such a
// tag was read otherwise than the whole log reads it: a tag's head ends before it, a value ends by its
// length or at a "<" beyond that, blanks looked past end at one. Only a length that runs past the end of
// the piece over the tags after it reads otherwise: as damage there, maybe not in the whole.
bool ReadsAlike(const Tag& tag) {
    return !tag.overrun;
}

bool Blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// A field that LogText keeps: its name in capitals, and what LogText does with it.
enum class KnownKind : uint8_t { Plain, Country, Time, Call };
struct KnownField {
    std::string_view name;
    KnownKind kind;
};

constexpr KnownField kKnownFields[] = {{"ADIF_VERS", KnownKind::Plain},
                                       {"PROGRAMID", KnownKind::Plain},
                                       {"PROGRAMVERSION", KnownKind::Plain},
                                       {"NAME", KnownKind::Plain},
                                       {"QTH", KnownKind::Plain},
                                       {"BAND", KnownKind::Plain},
                                       {"FREQ", KnownKind::Plain},
                                       {"QSO_DATE", KnownKind::Plain},
                                       {"TIME_ON", KnownKind::Time},
                                       {"TIME_OFF", KnownKind::Time},
                                       {"OPERATOR", KnownKind::Plain},
                                       {"MY_GRIDSQUARE", KnownKind::Plain},
                                       {"NOTES", KnownKind::Plain},
                                       {"GRIDSQUARE", KnownKind::Plain},
                                       {"DISTANCE", KnownKind::Plain},
                                       {"RST_SENT", KnownKind::Plain},
                                       {"RST_RCVD", KnownKind::Plain},
                                       {"CONT", KnownKind::Plain},
                                       {"MY_COUNTRY", KnownKind::Plain},
                                       {"EQSL_QSL_SENT", KnownKind::Plain},
                                       {"EQSL_QSL_RCVD", KnownKind::Plain},
                                       {"MODE", KnownKind::Plain},
                                       {"CALL", KnownKind::Call},
                                       {"COUNTRY", KnownKind::Country}};
constexpr size_t kLongestKnownName = 14;

// Where a name (of any case) is looked for among the known ones: by its length and its first and last
// letters.
constexpr size_t KnownSlot(size_t length, char first, char last) {
    return (length * 6 + (static_cast<unsigned char>(first) & 0xDFu) * 4 +
            (static_cast<unsigned char>(last) & 0xDFu)) &
           63;
}

// The known field (its index plus one) at each slot; 0 where none is.
constexpr std::array<uint8_t, 64> kKnownSlots = [] {
    std::array<uint8_t, 64> slots{};
    for (size_t i = 0; i < std::size(kKnownFields); ++i) {
        const std::string_view name = kKnownFields[i].name;
        uint8_t& slot = slots[KnownSlot(name.size(), name.front(), name.back())];
        if (slot != 0) throw "two known names share a slot";
        slot = static_cast<uint8_t>(i + 1);
    }
    return slots;
}();

// The field that LogText keeps under this name (in any case), or null.
const KnownField* FindKnownField(std::string_view name) {
    if (name.empty() || name.size() > kLongestKnownName) return nullptr;
    const uint8_t slot = kKnownSlots[KnownSlot(name.size(), name.front(), name.back())];
    if (slot == 0) return nullptr;
    const KnownField& field = kKnownFields[slot - 1];
    if (field.name.size() != name.size()) return nullptr;
    // The known names are of capitals and "_": a name character that differs from one of them in no more
    // than the bit of small letters is that letter in either case (or "_" itself, DEL being no name
    // character).
    unsigned differs = 0;
    for (size_t i = 0; i < name.size(); ++i)
        differs |= (static_cast<unsigned char>(name[i]) ^ static_cast<unsigned char>(field.name[i])) & 0xDFu;
    return differs == 0 ? &field : nullptr;
}

// ASCII as LogText holds it: small letters in capitals, a blank for each line break, "<" and ">".
constexpr std::array<char, 128> kSearchableAscii = [] {
    std::array<char, 128> table{};
    for (size_t c = 0; c < table.size(); ++c)
        table[c] = c >= 'a' && c <= 'z'                             ? static_cast<char>(c - 0x20)
                   : c == '\r' || c == '\n' || c == '<' || c == '>' ? ' '
                                                                    : static_cast<char>(c);
    return table;
}();

void AppendSearchableAscii(std::string& out, std::string_view ascii) {
    const size_t from = out.size();
    out += ascii;
    for (auto c = out.begin() + static_cast<std::ptrdiff_t>(from); c != out.end(); ++c)
        *c = kSearchableAscii[static_cast<unsigned char>(*c) & 0x7F];
}

std::string SearchableValue(std::string_view utf8) {
    std::string text = Utf8ToUpper(utf8);
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '<' || c == '>') c = ' ';
    return text;
}

// Any value as LogText holds it: its bytes read as DecodeText reads them (ASCII as itself), in
// capitals in every script, with no line break, "<" or ">" in it.
void AppendSearchableValue(std::string& out, std::string_view bytes) {
    if (IsAscii(bytes)) {
        AppendSearchableAscii(out, bytes);
        return;
    }
    out += SearchableValue(DecodeText(bytes));
}

bool TypeKept(std::string_view type) {
    return !type.empty() && !(type.size() == 1 && std::strchr("CNTDMcntdm", type[0]));
}

// The type indicator as LogText keeps it: C, N, T, D and M are dropped, others are in capitals.
void AppendSearchableType(std::string& out, std::string_view type) {
    if (!TypeKept(type)) return;
    out += ':';
    const size_t from = out.size();
    out += type;
    for (auto c = out.begin() + static_cast<std::ptrdiff_t>(from); c != out.end(); ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 0x20);
}

// A line of LogText: "<NAME:n:TYPE>", the value and CR LF, n counting the value's bytes (two more with
// seconds, "00" then ending it). The value is searchable already, or ASCII (ascii) to be made so.
// Returns where the value starts in out.
size_t AppendLine(std::string& out, std::string_view name, std::string_view value, bool ascii, bool seconds,
                  std::string_view type) {
    const size_t length = value.size() + (seconds ? 2 : 0);
    const bool typeKept = TypeKept(type);
    char line[256];
    if (name.size() + type.size() + value.size() + 32 > sizeof line) {
        out += '<';
        out += name;
        out += ':';
        out += std::to_string(length);
        AppendSearchableType(out, type);
        out += '>';
        const size_t valueAt = out.size();
        if (ascii) {
            AppendSearchableAscii(out, value);
        } else {
            out += value;
        }
        out += seconds ? "00\r\n" : "\r\n";
        return valueAt;
    }
    // Short lines, nearly all, are put together here and added at once.
    char* p = line;
    *p++ = '<';
    for (const char c : name)
        *p++ = c;
    *p++ = ':';
    p = std::to_chars(p, line + sizeof line, length).ptr;
    if (typeKept) {
        *p++ = ':';
        for (const char c : type)
            *p++ = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
    *p++ = '>';
    const size_t valueAt = out.size() + static_cast<size_t>(p - line);
    if (ascii) {
        for (const char c : value)
            *p++ = kSearchableAscii[static_cast<unsigned char>(c) & 0x7F];
    } else {
        for (const char c : value)
            *p++ = c;
    }
    if (seconds) {
        *p++ = '0';
        *p++ = '0';
    }
    *p++ = '\r';
    *p++ = '\n';
    out.append(line, static_cast<size_t>(p - line));
    return valueAt;
}

// Where the first "<EOR>" tag whose "<" stands in the file's bytes [from, to) ends; none when there is
// none there. A tag is read as the whole file reads it: looking no further than its longest.
std::optional<size_t> EndOfRecordIn(int fd, size_t from, size_t to) {
    constexpr size_t kBlock = size_t{64} << 10;
    std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlock + kMaxTagBytes);
    for (size_t at = from; at < to;) {
        const size_t want = std::min(kBlock, to - at) + kMaxTagBytes;
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, block.get() + got, want - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        const std::string_view text(block.get(), got);
        const size_t scanEnd = std::min(got, to - at);
        Tag tag;
        for (size_t pos = 0; (pos = NextTag(text, pos, scanEnd, got, tag)) != std::string_view::npos; ++pos)
            if (tag.kind == TagKind::EndOfRecord) return at + tag.next;
        if (got < want) break;  // the end of the file
        at += scanEnd;
    }
    return std::nullopt;
}

// Where the stretches of a file of `bytes` that `threads` threads read begin: the first at 0, each other
// one after the first "<EOR>" from where an even share would begin, each at least minBytes long.
std::vector<size_t> StretchStarts(int fd, size_t bytes, size_t threads, size_t minBytes) {
    std::vector<size_t> starts{0};
    const size_t count = std::min(threads, bytes / std::max<size_t>(1, minBytes));
    for (size_t k = 1; k < count; ++k) {
        const size_t from = std::max(k * (bytes / count), starts.back() + minBytes);
        const size_t to = (k + 1) * (bytes / count);
        if (from >= to) continue;
        if (const std::optional<size_t> start = EndOfRecordIn(fd, from, to); start && *start < bytes)
            starts.push_back(*start);
    }
    return starts;
}

}  // namespace

AdifLoadResult AdifLog::LoadLogBook(const std::string& path) {
    Clear();
    if (!EndsInAdi(path) || !Exists(path)) return {};
    const auto failure = [](const std::string& cause) {
        return AdifLoadResult{false, "Error in ADIF file", "ADIF Error", cause};
    };
    try {
        // Not blocking: a pipe or a device at the path is refused, not waited for.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return failure(ErrorCause(errno));
        struct stat st {};
        int error = 0;
        try {
            error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : LoadOpenFile(fd, st);
        } catch (const std::exception&) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        if (error) Clear();
        if (error == EFBIG)
            return failure("the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
        if (error == EINVAL) return failure("it is not a plain file");
        if (error) return failure(ErrorCause(error));
        if (size_ < 2) {
            const bool empty = size_ == 0;
            Clear();
            return failure(empty ? "the file is empty" : "the file is too short");
        }
        HoldInFile(path, st);
        if (damage_) {
            return {true,
                    "The log '" + path + "' is damaged at " + damage_->Place() + ": " +
                        damage_->Fault(false) +
                        ". The contacts after it are read as far as they can be, but no contact can be added "
                        "to the log until the file is mended there.",
                    "ADIF Error", damage_->Fault(false)};
        }
        return {true, "", "", ""};
    } catch (const std::exception& e) {
        Clear();
        return failure(e.what());
    }
}

void AdifLog::LoadText(std::string text) {
    Clear();
    if (text.size() > kMaxFileBytes) return;
    AdifBytes bytes;
    bytes.Append(text);
    LoadBytes(std::move(bytes));
}

void AdifLog::LoadBytes(AdifBytes text) {
    Clear();
    text_ = std::move(text);
    size_ = text_.size;
    ReserveInLargePages(logText_, text_.size + text_.size / 8);
    // Records are seldom shorter than this; a log of shorter ones only makes more room as it goes.
    ReserveInLargePages(records_, text_.size / 256);
    Read(text_, 0, true, true);
    KeepTail(text_, 0);
}

int AdifLog::LoadOpenFile(int fd, const struct stat& st) {
    Clear();
    if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) return EFBIG;
    const auto expected = static_cast<size_t>(st.st_size);
    const auto reserve = [&] {
        ReserveInLargePages(logText_, expected + expected / 8);
        ReserveInLargePages(records_, expected / 256);
    };
    reserve();
    loadFd_ = fd;
    struct Done {
        int& loading;
        ~Done() { loading = -1; }
    } done{loadFd_};
    const std::vector<size_t> starts =
        StretchStarts(fd, expected, WorkThreads(loadThreads_), minLoadStretch_);
    if (starts.size() > 1) {
        const int error = ReadStretches(fd, expected, starts);
        if (error >= 0) {
            loadStretches_ = starts.size();
            return error;
        }
        Clear();
        reserve();
    }
    loadStretches_ = 1;
    ReadState state;
    AdifBytes piece;
    piece.Reserve(std::min(expected + 1, readPiece_));
    return ReadFrom(fd, 0, state, piece);
}

int AdifLog::ReadFrom(int fd, size_t start, ReadState& state, AdifBytes& piece) {
    // The file is read a piece at a time, into the same memory: what the pieces' records and headers
    // are is read from each, the rest (and the few bytes before it that the tail is kept of) going on
    // with the next piece. A piece in which no record or header ends is made larger. One byte more than
    // the file has finds its end at once.
    size_t base = start, from = 0;
    for (;;) {
        bool end = false;
        while (piece.size < piece.capacity && !end) {
            const ssize_t n = ::pread(fd, piece.data.get() + piece.size, piece.capacity - piece.size,
                                      static_cast<off_t>(base + piece.size));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                Clear();
                return error;
            }
            end = n == 0;
            piece.size += static_cast<size_t>(n);
        }
        if (base + piece.size > kMaxFileBytes) {
            Clear();
            return EFBIG;
        }
        const std::string_view text = piece;
        const size_t next = Read(text, base, from, true, true, end, state);
        if (state.stopped) {
            state.stoppedAt = base + next;
            return 0;
        }
        if (end) {
            size_ = base + piece.size;
            KeepTail(text, base);
            return 0;
        }
        if (next == from) {
            piece.Reserve(std::min(2 * piece.capacity, kMaxFileBytes + 1 - base));
            continue;
        }
        const size_t keep = next > kTailBytes ? next - kTailBytes : 0;
        std::memmove(piece.data.get(), piece.data.get() + keep, piece.size - keep);
        piece.size -= keep;
        base += keep;
        from = next - keep;
    }
}

int AdifLog::ReadStretches(int fd, size_t expected, const std::vector<size_t>& starts) {
    const size_t count = starts.size();
    // The first stretch is read into this log, each other one into a log of its own, put after it at the
    // end.
    std::vector<std::unique_ptr<AdifLog>> logs(count);
    std::vector<ReadState> states(count);
    std::vector<int> errors(count, 0);
    std::vector<std::exception_ptr> faults(count);
    // All that the threads need is made here, on this one, so that it goes back to the system once let
    // go: what a thread makes stays with the heap of its own.
    std::vector<AdifBytes> pieces(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t bytes = (k + 1 < count ? starts[k + 1] : std::max(expected, starts[k])) - starts[k];
        pieces[k].Reserve(std::min(bytes + 1, readPiece_));
        AdifLog* log = this;
        if (k > 0) {
            logs[k] = std::make_unique<AdifLog>(countries_);
            log = logs[k].get();
            log->readPiece_ = readPiece_;
            log->loadFd_ = fd;
            ReserveInLargePages(log->logText_, bytes + bytes / 8);
            ReserveInLargePages(log->records_, bytes / 256);
            states[k].firstTag = false;
        }
        if (k + 1 < count) states[k].stopAt = starts[k + 1];
    }
    const auto read = [&](size_t k) {
        try {
            AdifLog& log = k == 0 ? *this : *logs[k];
            errors[k] = log.ReadFrom(fd, starts[k], states[k], pieces[k]);
        } catch (...) {
            faults[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    bool allStarted = true;
    try {
        threads.reserve(count - 1);
        for (size_t k = 1; k < count; ++k)
            threads.emplace_back(read, k);
    } catch (const std::system_error&) {
        allStarted = false;  // no thread to be had: the file is read in one
    }
    if (allStarted) read(0);
    for (std::thread& thread : threads)
        thread.join();
    std::vector<AdifBytes>().swap(pieces);
    if (!allStarted) return -1;
    for (const std::exception_ptr& fault : faults)
        if (fault) std::rethrow_exception(fault);
    for (const int error : errors)
        if (error != 0) return error;

    // Each stretch but the last ended where the next begins: then every "<EOR>" that the stretches begin
    // after is one, and each was read as the whole file reads it. The header is read with the first.
    for (size_t k = 0; k + 1 < count; ++k)
        if (!states[k].stopped || states[k].stoppedAt != starts[k + 1]) return -1;
    if (!states[0].header.empty() || (hasHeader_ && states[0].headerEnd == std::string::npos)) return -1;
    for (size_t k = 1; k < count; ++k)
        if (logs[k]->hasHeader_ || logs[k]->damage_) return -1;

    for (size_t k = 1; k < count; ++k) {
        AdifLog& log = *logs[k];
        records_.insert(records_.end(), log.records_.begin(), log.records_.end());
        logText_ += log.logText_;
        windows1252_ = windows1252_ || log.windows1252_;
        lastTagEnd_ = std::max(lastTagEnd_, log.lastTagEnd_);
        if (k + 1 == count) {
            size_ = log.size_;
            lastValueShort_ = log.lastValueShort_;
            tail_ = std::move(log.tail_);
            tailStart_ = log.tailStart_;
        }
        // Its memory goes back to the system at once (the heap may keep large blocks let go otherwise).
        logs[k].reset();
        ::malloc_trim(0);
    }
    return 0;
}

void AdifLog::HoldInFile(const std::string& path, const struct stat& st) {
    text_ = {};
    path_ = path;
    haveFile_ = true;
    fileDevice_ = st.st_dev;
    fileInode_ = st.st_ino;
    fileTime_ = st.st_mtim;
}

void AdifLog::KeepTail(std::string_view end, size_t endStart) {
    size_t keep = end.size() > kTailBytes ? end.size() - kTailBytes : 0;
    // A "<" after the last tag that may be one cut short is kept with all after it.
    if (const size_t cut = end.rfind('<'); cut != std::string_view::npos && endStart + cut >= lastTagEnd_) {
        CutTag tag;
        if (ReadCutTag(end.substr(cut + 1), tag)) keep = std::min(keep, cut);
    }
    tail_.assign(end.substr(keep));
    tailStart_ = endStart + keep;
}

void AdifLog::Read(std::string_view text, size_t base, bool fileStart, bool writeLogText) {
    ReadState state;
    state.firstTag = fileStart;
    Read(text, base, 0, fileStart, writeLogText, true, state);
}

size_t AdifLog::Read(std::string_view text, size_t base, size_t from, bool fileStart, bool writeLogText,
                     bool last, ReadState& state) {
    const size_t to = text.size();
    size_t pending = std::string::npos;  // where the fields not yet ended by "<EOR>" or "<EOH>" begin
    bool& firstTag = state.firstTag;
    const bool firstTagBefore = firstTag;
    // Where the last record or header read ends: what follows is read again with the next piece.
    size_t stretchEnd = from;
    // While LogText is written along: the pending fields (held while they are few); the header's lines
    // not yet in LogText, and where they go once its "<EOH>" line is there (npos before).
    std::vector<FieldText> fields;
    bool held = true;
    std::string& header = state.header;
    size_t& headerEnd = state.headerEnd;
    const auto range = [base](size_t begin, size_t end, bool ended) {
        return Range{static_cast<uint32_t>(base + begin), static_cast<uint32_t>(base + end), ended};
    };
    // The pending fields, up to `end`: those held, or else read again.
    const auto pendingFields = [&](size_t end) {
        return [&, begin = pending, end](const auto& visit) {
            if (held) {
                for (const FieldText& field : fields)
                    visit(field);
            } else {
                ForEachField(text, begin, end, visit);
            }
        };
    };
    // Whether a value of the pending fields makes the log a Windows-1252 one. It counts once their record
    // or header is read to its end: a piece's end may cut a value, and what is left of it may read
    // otherwise than the whole value does.
    bool pendingWindows1252 = false;
    const auto nextStretch = [&] {
        windows1252_ = windows1252_ || pendingWindows1252;
        pendingWindows1252 = false;
        pending = std::string::npos;
        fields.clear();
        held = true;
    };
    uint64_t lastValueShort = 0;
    const size_t lastTagEnd = ForEachTag(text, from, to, [&](const Tag& tag, size_t pos) {
        // Another reader goes on from there.
        if (base + pos >= state.stopAt) {
            state.stopped = true;
            return false;
        }
        if (!last && !ReadsAlike(tag)) return false;
        if (firstTag) {
            if (!Blank(text.substr(from, pos - from))) headerText_ = range(from, pos, false);
            firstTag = false;
        }
        // Only the last tag can be cut short by the end: by the end of the log in the last piece, else by
        // the end of the piece, the log going on after it.
        const bool cut = tag.next == to && tag.kind == TagKind::Field && tag.length > tag.value.size();
        if (cut) lastValueShort = tag.length - tag.value.size();
        // A length that the file cannot hold: it runs over the tags after it, or too far to be closed.
        if (tag.overrun || (last && cut && lastValueShort > kMaxPaddingBytes))
            NoteDamage(text, base, base + pos, records_.size() + 1, tag.name, tag.length);
        switch (tag.kind) {
            case TagKind::Field:
                if (pending == std::string::npos) pending = pos;
                // One value of Windows-1252 makes the file a Windows-1252 log; a character cut at the
                // end of a value is none.
                if (fileStart && !windows1252_ && !pendingWindows1252 && !tag.ascii)
                    pendingWindows1252 = Windows1252Value(tag.value, cut);
                if (writeLogText && held) {
                    held = fields.size() < kMaxHeldFields;
                    if (held) {
                        fields.push_back({tag.name, tag.type, tag.value});
                    } else {
                        fields.clear();
                    }
                }
                break;
            case TagKind::EndOfRecord:
                if (pending != std::string::npos) records_.push_back(range(pending, pos, true));
                if (writeLogText && pending != std::string::npos) AppendRecordLogText(pendingFields(pos));
                nextStretch();
                stretchEnd = tag.next;
                break;
            case TagKind::EndOfHeader:
                // Fields before "<EOH>" belong to the header, also those of a second header (two files
                // put together).
                hasHeader_ = true;
                if (pending != std::string::npos) headerFields_.push_back(range(pending, pos, true));
                if (damage_ && pending != std::string::npos && damage_->offset >= base + pending)
                    damage_->record = 0;
                if (writeLogText) {
                    // LogText starts with the header's fields, all of them before its one "<EOH>" line,
                    // wherever in the file they stand: a header before every record goes there at
                    // once, the fields of any later one all together at the end.
                    if (pending != std::string::npos) AppendHeaderLogText(header, pendingFields(pos));
                    if (headerEnd == std::string::npos && logText_.empty()) {
                        logText_ += header;
                        logText_ += "<EOH>\r\n";
                        headerEnd = header.size();
                        header.clear();
                    }
                }
                nextStretch();
                stretchEnd = tag.next;
                break;
        }
        return true;
    });
    if (!last || state.stopped) {
        // The fields after the last record or header are read again with the next piece.
        if (stretchEnd == from) {
            firstTag = firstTagBefore;
            if (firstTag) headerText_ = {};
        } else {
            lastTagEnd_ = base + stretchEnd;
        }
        return stretchEnd;
    }
    if (lastTagEnd != std::string_view::npos) lastTagEnd_ = base + lastTagEnd;
    lastValueShort_ = lastValueShort;
    windows1252_ = windows1252_ || pendingWindows1252;
    if (firstTag && !Blank(text.substr(from, to - from))) headerText_ = range(from, to, false);
    if (pending != std::string::npos) {
        records_.push_back(range(pending, to, false));
        if (writeLogText) AppendRecordLogText(pendingFields(to));
    }
    // A tag that the end cuts short, its length too large to be closed with blanks.
    if (lastValueShort == 0) {
        if (const size_t cut = text.rfind('<');
            cut != std::string_view::npos && cut >= from && base + cut >= lastTagEnd_) {
            CutTag tag;
            if (ReadCutTag(text.substr(cut + 1), tag) && tag.length > kMaxPaddingBytes)
                NoteDamage(text, base, base + cut, records_.size() + (pending == std::string::npos ? 1 : 0),
                           tag.name, tag.length);
        }
    }
    if (writeLogText && hasHeader_) {
        if (headerEnd == std::string::npos) {
            logText_.insert(0, header + "<EOH>\r\n");
        } else if (!header.empty()) {
            logText_.insert(headerEnd, header);
        }
    }
    return to;
}

template <typename Visit>
void AdifLog::ForEachField(std::string_view text, size_t from, size_t to, const Visit& visit) {
    ForEachTag(text, from, to, [&](const Tag& tag, size_t) {
        if (tag.kind == TagKind::Field) visit(FieldText{tag.name, tag.type, tag.value});
    });
}

bool AdifLog::CountryKnown(std::string_view name) {
    if (!countries_.CountryTextHolds) return true;
    if (const auto found = knownCountries_.find(name); found != knownCountries_.end()) return found->second;
    if (knownCountries_.size() >= kMaxRemembered) knownCountries_.clear();
    std::string key(name);
    const bool known = countries_.CountryTextHolds(key);
    knownCountries_.emplace(std::move(key), known);
    return known;
}

const std::string& AdifLog::CountryOf(std::string_view callsign) {
    static const std::string none;
    if (!countries_.CountryOfCallsign) return none;
    if (const auto found = callCountries_.find(callsign); found != callCountries_.end()) return found->second;
    if (callCountries_.size() >= kMaxRemembered) callCountries_.clear();
    std::string key(callsign);
    std::string country = SearchableValue(countries_.CountryOfCallsign(key));
    return callCountries_.emplace(std::move(key), std::move(country)).first->second;
}

template <typename FieldSource>
void AdifLog::AppendHeaderLogText(std::string& out, const FieldSource& fields) {
    fields([&](const FieldText& field) {
        const KnownField* known = FindKnownField(field.name);
        if (!known) return;
        value_.clear();
        AppendSearchableValue(value_, field.value);
        AppendLine(out, known->name, value_, false, false, field.type);
    });
}

template <typename FieldSource>
void AdifLog::AppendRecordLogText(const FieldSource& fields) {
    bool any = false, haveCall = false, haveCountry = false;
    size_t callAt = 0, callSize = 0;  // where the first CALL's value stands in LogText
    fields([&](const FieldText& field) {
        const KnownField* known = FindKnownField(field.name);
        if (!known) return;
        // An ASCII value goes straight into LogText; any other is decoded first.
        const bool ascii = IsAscii(field.value);
        if (!ascii || known->kind == KnownKind::Country) {
            value_.clear();
            AppendSearchableValue(value_, field.value);
        }
        if (known->kind == KnownKind::Country) {
            // Only the first country, and only one that the country file holds.
            if (haveCountry || (!value_.empty() && !CountryKnown(value_))) return;
            haveCountry = true;
        }
        const bool direct = ascii && known->kind != KnownKind::Country;
        const std::string_view value = direct ? field.value : std::string_view(value_);
        const bool seconds = known->kind == KnownKind::Time && value.size() == 4;
        const size_t valueAt = AppendLine(logText_, known->name, value, direct, seconds, field.type);
        if (known->kind == KnownKind::Call && !haveCall) {
            haveCall = true;
            callAt = valueAt;
            callSize = value.size();
        }
        any = true;
    });
    if (haveCall && !haveCountry) {
        value_.assign(logText_, callAt, callSize);
        AppendField(logText_, "COUNTRY", CountryOf(value_), {});
    }
    if (any) logText_ += "<EOR>\r\n";
}

void AdifLog::AppendLogText(std::string_view text, size_t base, const Range& range) {
    AppendRecordLogText(
        [&](const auto& visit) { ForEachField(text, range.begin - base, range.end - base, visit); });
}

}  // namespace muv

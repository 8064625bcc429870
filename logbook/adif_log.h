// The contact log: one ADIF file that the program appends a record to for each logged contact, and its
// whole content in memory, read from the file as any logger writes it.
//
// Reading goes by the declared lengths: a value runs for as many bytes as its tag says, whatever it
// holds ("<", ":D", line breaks). Tags are read in any case, with or without a type ("<qso_date:8:d>");
// fields of every name are kept; the header (text, header fields and "<EOH>") may be there or not; line
// ends may be LF or CR LF, or missing at the end. Every field of every record is kept with its name,
// type and value as the file has them, so writing the log out again loses nothing. Some loggers count a
// UTF-8 value's length in characters ("<NAME:4>Иван"): a value whose length in bytes leaves part of it
// before the next field (or ends inside a character), where the same length in characters ends just
// before that field (blanks aside) or the end of the file, is read by characters.
//
// A log keeps one encoding. A log this program starts is UTF-8, its lengths counting bytes. A log that
// holds Windows-1252 values (one that the Windows program wrote) is a Windows-1252 log: a value goes into
// it in Windows-1252 when that set holds it, else in UTF-8, as such logs have always been written. Which one
// a log is, reading tells (Windows1252) and appending keeps, whatever the record brings. Reading takes each
// value on its own all the same (DecodeText: valid UTF-8 with multi-byte characters as UTF-8, anything else
// as Windows-1252), so a log of mixed values reads whole. The values given out, and LogText, are UTF-8; the
// file's own bytes are what the log is written out with again.
//
// A log read from a file is kept in memory as LogText, where each record is in the file, and the file's
// last bytes (what appending needs to know of how it ends); the file's own bytes are not kept. What is
// given out of them (Fields, FieldValue, HeaderText, HeaderFields, AdifText) is read from the file again
// when asked, as long as it is the file as read or last written (the same file, size and time of its
// last change); a log that no file holds (LoadText) keeps its text.
//
// Loading never changes the file, and appending only adds to it. The searchable LogText is built from
// what was read: upper case, one known field per line, each ended by CR LF, every record ended by
// "<EOR>" and CR LF, with the repairs that the look-ups rely on made in memory only (see LogText).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/message_box.h"
#include "logbook/session_log_file.h"

namespace muv {

// One field as the log holds it.
struct AdifField {
    std::string Name;  // as written ("call", "QSO_DATE")
    std::string Type;  // the type indicator ("D" of "<QSO_DATE:8:D>"); "" when none
    // The value as UTF-8: its bytes, as many as declared (fewer only at the end of the file), decoded.
    std::string Value;
};

// The country look-ups that building LogText asks. Without them every country value counts as known
// and no country is found for a callsign.
struct AdifCountries {
    // The country name (without continent) of a CALL value in capitals, "" when none (UTF-8 both).
    std::function<std::string(const std::string& callsign)> CountryOfCallsign;
    // Whether the country file's text, in capitals, holds the name (given in capitals, UTF-8).
    std::function<bool(const std::string& upperCaseName)> CountryTextHolds;
};

// What loading came to. A log that is not there is not a failure: the log is just empty.
struct AdifLoadResult {
    bool loaded = false;
    std::string message;  // for a warning box (BoxIcon::Exclamation) titled `title`; "" for none
    std::string title;
    std::string cause;  // why, in a few words, when it failed
};

// A value's declared length that the file cannot hold: it runs past the end of the file over the tags
// that follow it, or it lacks more than the blanks that close a value cut short (kMaxPaddingBytes).
// Only mending the file by hand undoes it: any reader going by the length takes in all that follows.
struct AdifDamage {
    size_t record = 0;  // the record that holds it, from 1; 0 when it is in the header
    size_t line = 0;    // the line of its tag, from 1
    size_t offset = 0;  // the byte offset in the file of its tag's "<", from 0
    std::string field;  // the field's name as written
    uint64_t declared = 0;

    // "record 2 (line 2, byte offset 45)", or "the header (line ..., byte offset ...)".
    std::string Place() const;
    // "its NOTES field [at <Place>] declares 9999999999 bytes, more than the rest of the file holds".
    std::string Fault(bool withPlace) const;
};

// What appending came to.
struct AdifAppendResult {
    uint8_t result = 0;  // 1 done, 0 refused or failed
    // For the operator, titled `title` ("ADIF File Error"), with `icon`: the refusal "ADI file not
    // found" (critical; noLogFile is then set, and another file is to be chosen), or a file that could
    // not be made or written, naming the file and the cause (exclamation).
    std::string message;
    std::string title;
    BoxIcon icon = BoxIcon::None;
    bool noLogFile = false;
    // Why the file could not be made or written ("No space left on device", "the file is read-only").
    std::string cause;
};

// A log file's bytes, in memory that reading fills without clearing it first.
struct AdifBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    size_t capacity = 0;

    operator std::string_view() const { return {data.get(), size}; }
    // Room for `bytes` in all, in large pages when they fill some; what is held stays.
    void Reserve(size_t bytes);
    void Append(std::string_view more);
};

class AdifLog {
public:
    // Larger files are not taken for a log: nothing is read from them.
    static constexpr size_t kMaxFileBytes = size_t{512} << 20;
    // A log's file is read this much at a time, into the same memory (more at once only where a record
    // is longer): its whole is never in memory as it is read.
    static constexpr size_t kReadPieceBytes = size_t{1} << 20;
    static constexpr size_t kMinReadPieceBytes = 512;

    explicit AdifLog(AdifCountries countries = {});

    // Reads the log at `path` and builds LogText. A path that does not end in "ADI" (in any case), or
    // where nothing is, leaves the log empty without a word. A file that cannot be read, is not a plain
    // file, is shorter than two bytes or larger than kMaxFileBytes gives "Error in ADIF file", titled
    // "ADIF Error", and an empty log. The file is only read: a read-only log loads as any other. A log
    // with a damaged length (Damage) loads, the tags after the damaged value read as they stand, and
    // the message, titled "ADIF Error", says where the file must be mended: "The log '<path>' is damaged
    // at record 2 (line 2, byte offset 45): its NOTES field declares 9999999999 bytes, ...".
    AdifLoadResult LoadLogBook(const std::string& path);
    // How much of a file LoadLogBook reads at a time (kReadPieceBytes unless set, at least
    // kMinReadPieceBytes): tests make it small, so that records and values meet the pieces' ends.
    void SetReadPiece(size_t bytes) { readPiece_ = bytes < kMinReadPieceBytes ? kMinReadPieceBytes : bytes; }
    // A large file is read in stretches, each by a thread of its own (as many at once as WorkThreads
    // gives, unless set), each stretch kMinLoadStretchBytes at least: they begin after an "<EOR>", and
    // where a stretch does not end at the next one's beginning (that "<EOR>" being part of a value), the
    // file is read again in one. Tests make stretches small.
    static constexpr size_t kMinLoadStretchBytes = size_t{4} << 20;
    void SetLoadThreads(size_t threads, size_t minStretchBytes = kMinLoadStretchBytes) {
        loadThreads_ = std::max<size_t>(1, threads);
        minLoadStretch_ = std::max<size_t>(1, minStretchBytes);
    }
    // How many stretches the last load of a file was read in (1: in one).
    size_t LoadStretches() const { return loadStretches_; }
    // The same on a text that no file holds (a text larger than kMaxFileBytes is not taken).
    void LoadText(std::string text);

    // Adds a record (BuildAdifRecord's text) to the log file at `path`, followed by a line end, and to
    // the log in memory. Each of its values goes in in the log's encoding (see Windows1252). What the
    // file left open at its end is closed first (ClosingText), so that the record stands on its own and
    // every byte before it stays as it was. The log in memory is the file as it was last read or
    // written: a file that was changed since (by another logger, say) is read again first; one that
    // cannot be read (write-only, or larger than kMaxFileBytes) only gets a line end first. An empty
    // record only makes sure that the file exists: when nothing is at the path, the file is created
    // with the header (and the log in memory becomes that file). A non-empty record needs a path ending
    // in "ADI" where something exists, else it is refused with "ADI file not found". A failed write
    // (the opening, any write, the flush to the disk, the closing) leaves the file as it was, and the
    // message says that the contact was not logged, and why; the bytes go to the disk through `write`
    // (tests put in one that fails as a full disk does). A log with a damaged length (Damage) takes no
    // record: the message names the place where the file must be mended first. The file is made and
    // written only as FindLogFilePlace finds it: through the operator's own symbolic links, never through
    // another account's (the contact is not logged then, and the message says why).
    AdifAppendResult AppendAdifRecord(const std::string& path, const std::string& record,
                                      const FileWriter& write = nullptr);

    // What the log's text needs at its end before a record can follow it and be read on its own by any
    // reader, nothing before it changing: the rest of a tag cut short ("<EO" gains "R>", "<NAME:6" gains
    // ">" and six blanks, "<NAME" gains ":0>"); blanks up to the declared length of a value cut short, so
    // that readers that go by the length find its end where it says; "<EOR>" for a record left open;
    // and a line end. "" for an empty log, or one that ends in a line end with nothing open. No value
    // when a cut value would need more than kMaxPaddingBytes of blanks: such a length is damage, not a
    // record cut short; none either for a log with a damaged length (Damage).
    std::optional<std::string> ClosingText() const;
    // The first damaged length that reading met (the one whose place the messages name); none when the
    // log has none.
    const std::optional<AdifDamage>& Damage() const { return damage_; }
    static constexpr size_t kMaxPaddingBytes = size_t{1} << 20;

    // Whether the log is a Windows-1252 one: some value, of the header or of a record, is no valid UTF-8
    // but valid Windows-1252 (none of its five unassigned codes), a last character cut short aside: a
    // log that a crash cut inside a character, before or after the next contact closed the cut value
    // with blanks, stays what the rest of it is. Decided by what a load read (an empty or new log is
    // UTF-8) and kept while more records are appended.
    bool Windows1252() const { return windows1252_; }

    // The log as the look-ups search it, in UTF-8: the known fields of the header and of every record
    // (names and values in capitals, in every script; values with line breaks, "<" and ">" turned into
    // blanks so that every field stays on its line and every "<" opens a tag), each as "<TAG:n>VALUE"
    // (n counting the value's bytes here) and CR LF, records ended by "<EOR>" and CR LF. Known are
    // ADIF_VERS, PROGRAMID, PROGRAMVERSION, NAME, QTH, BAND, FREQ, QSO_DATE, TIME_ON, TIME_OFF,
    // OPERATOR, MY_GRIDSQUARE, NOTES, GRIDSQUARE, DISTANCE, RST_SENT, RST_RCVD, CONT, MY_COUNTRY,
    // EQSL_QSL_SENT, EQSL_QSL_RCVD, MODE, CALL and COUNTRY. Type letters C, N, T, D and M are left out
    // (others stay); a four-digit TIME_ON or TIME_OFF gains "00"; a COUNTRY that the country file does
    // not hold, or a second one, is left out; a record with a CALL and no COUNTRY gains one, looked up
    // from the callsign (empty when none is found), before its "<EOR>". A record with no known field is
    // left out. Grows by each appended record.
    const std::string& LogText() const { return logText_; }
    // Changes each time LogText is emptied or replaced; while it stays the same, LogText only grows.
    uint64_t Generation() const { return generation_; }

    // --- the log as read: every field, for look-ups and for writing it out again ---
    // These read a log's file again (see above). A file that is no longer the one read or last written
    // (changed or replaced behind the log's back, or one that cannot be read) gives nothing: no fields,
    // "" for values and texts, rather than the bytes of another file for the records read.
    size_t RecordCount() const { return records_.size(); }
    std::vector<AdifField> Fields(size_t record) const;
    // The value (UTF-8) of the record's first field of that name (any case); "" when it has none.
    std::string FieldValue(size_t record, std::string_view name) const;
    // Whether the record ended with "<EOR>" (only the last one of a file can miss it).
    bool RecordEnded(size_t record) const { return records_[record].ended; }
    bool HasHeader() const { return hasHeader_; }
    // The header's free text before its first tag, as UTF-8 ("" when none).
    std::string HeaderText() const;
    std::vector<AdifField> HeaderFields() const;

    // The whole log as ADIF, one field per line: the header text, the header fields and "<EOH>"
    // (followed by two empty lines), then each record's fields and "<EOR>" (followed by an empty line).
    // Names, types and values are written with the file's own bytes, the lengths being the values' own.
    // A file this program wrote comes out byte for byte as it was.
    std::string AdifText() const;

private:
    struct Range {
        uint32_t begin = 0;
        uint32_t end = 0;
        bool ended = false;
    };
    // A field as read, its views pointing into text_.
    struct FieldText {
        std::string_view name, type, value;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Takes the bytes for the log and reads them (the encoding decided by them); they stay in text_.
    void LoadBytes(AdifBytes text);
    // Reads the log from an open plain file, from its start, a piece at a time; text_ stays empty.
    // Returns 0 or the errno of the failure (EFBIG when larger than kMaxFileBytes); the log is empty then.
    int LoadOpenFile(int fd, const struct stat& st);
    // After a load of the file at `path` (st being what it was when read): the log's text is that file's,
    // and text_ is let go.
    void HoldInFile(const std::string& path, const struct stat& st);
    // Reads the fields of text, the log's text from byte `base` on to its end, into records_ (and, for
    // the start of the file, the header); with writeLogText, LogText is written along, header and
    // records; with fileStart, the encoding is decided too.
    void Read(std::string_view text, size_t base, bool fileStart, bool writeLogText);
    // What reading a log in pieces carries from one piece to the next.
    struct ReadState {
        bool firstTag = true;  // whether no tag was read yet
        // The header's lines not yet in LogText, and where they go once its "<EOH>" line is there (npos
        // before).
        std::string header;
        size_t headerEnd = std::string::npos;
        // Reading ends before the first tag from this byte of the log on, where another reader goes on;
        // stopped once it did, and stoppedAt where the last record or header read before it ends.
        size_t stopAt = std::string::npos;
        bool stopped = false;
        size_t stoppedAt = 0;
    };
    // Reads the file from byte `start` on (the start of a record or of the file, as state says), a piece
    // at a time into `piece`, up to its end or to state.stopAt. Returns 0 or the errno of the failure.
    int ReadFrom(int fd, size_t start, ReadState& state, AdifBytes& piece);
    // Reads the file, of `expected` bytes when it was opened, in stretches beginning at starts (the first
    // at 0), each on a thread of its own, into this log. Returns 0, the errno of a failure, or -1 when the
    // stretches do not read as the whole file does (one did not end where the next begins, or a later one
    // holds a header or a damaged length): the log is then to be read in one.
    int ReadStretches(int fd, size_t expected, const std::vector<size_t>& starts);
    // The same from text[from] on. Unless it is the last piece, text is followed by more of the log:
    // then only the records and headers whose reading the end of the piece cannot change are read,
    // and where the next piece is to go on (where the last of them ends, `from` when none) is returned.
    size_t Read(std::string_view text, size_t base, size_t from, bool fileStart, bool writeLogText, bool last,
                ReadState& state);
    // A record's LogText, from text, the log's text from byte base on.
    void AppendLogText(std::string_view text, size_t base, const Range& range);
    // Calls visit(field) for each field of text[from, to).
    template <typename Visit>
    static void ForEachField(std::string_view text, size_t from, size_t to, const Visit& visit);
    // Keeps of end, the log's text from byte endStart to its end, what ClosingText and appending need:
    // the last bytes, from the last "<" that may be a tag cut short on.
    void KeepTail(std::string_view end, size_t endStart);
    // The log's text [from, to): a view into text_, or read from the file into buffer; none when the file
    // is no longer the one read or cannot be read.
    std::optional<std::string_view> Bytes(size_t from, size_t to, std::string& buffer) const;
    // Line ends in the log's text before byte pos, with text being that text from byte base on.
    size_t LineEndsBefore(std::string_view text, size_t base, size_t pos) const;
    // A record's LogText, or a header's lines into out, from its fields: fields(visit) calls
    // visit(field) for each, in order.
    template <typename FieldSource>
    void AppendRecordLogText(const FieldSource& fields);
    template <typename FieldSource>
    void AppendHeaderLogText(std::string& out, const FieldSource& fields);
    std::string RawHeaderText() const;
    bool CountryKnown(std::string_view name);
    const std::string& CountryOf(std::string_view callsign);
    void Clear();
    // Notes a damaged length whose tag starts at byte pos of the log's text (text being that text from
    // byte base on), unless one was noted before.
    void NoteDamage(std::string_view text, size_t base, size_t pos, size_t record, std::string_view field,
                    uint64_t declared);

    AdifCountries countries_;
    // The log's text while no file holds it (LoadText); else empty, the text being the file's at path_.
    AdifBytes text_;
    std::string path_;
    size_t size_ = 0;  // the log's text's length
    // The text's last bytes (at least 64 of them, as far as it has), from byte tailStart_ on.
    std::string tail_;
    size_t tailStart_ = 0;
    static constexpr size_t kTailBytes = 64;
    size_t readPiece_ = kReadPieceBytes;
    size_t loadThreads_ = 0;  // 0: as WorkThreads gives
    size_t minLoadStretch_ = kMinLoadStretchBytes;
    size_t loadStretches_ = 1;
    int loadFd_ = -1;  // the file being loaded, while it is
    std::vector<Range> records_;
    std::vector<Range> headerFields_;  // the stretches of header fields before each "<EOH>"
    Range headerText_;
    bool hasHeader_ = false;
    bool windows1252_ = false;
    // Where the last tag read ends, and how many bytes its value lacks when the end of the text cut it.
    size_t lastTagEnd_ = 0;
    uint64_t lastValueShort_ = 0;
    std::optional<AdifDamage> damage_;
    // The file the log was read from or last written to (its text then being the log's), when there is
    // one, and the time of its last change then.
    bool haveFile_ = false;
    dev_t fileDevice_ = 0;
    ino_t fileInode_ = 0;
    struct timespec fileTime_ {};
    std::string logText_;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> knownCountries_;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> callCountries_;
    std::string value_;  // a value on its way into LogText
};

}  // namespace muv

#include "logbook/log_lookups.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <thread>

#include "common/cp1252.h"
#include "common/large_pages.h"
#include "common/vb.h"
#include "common/work_threads.h"
#include "logbook/adif_bands.h"
#include "logbook/adif_record.h"

namespace muv {

namespace {

// The band of a contact whose band the log does not tell.
constexpr const char* kUnknownBand = "?";

// Without the blanks and line ends around it.
std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Callsigns are made of these; anything else ends a word.
bool WordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool AllWordCharacters(std::string_view s) {
    return std::all_of(s.begin(), s.end(), WordCharacter);
}

// Whether s[at, at + length) stands as a word of its own: no letter or digit joins it on either side
// (a side of the needle that is no letter or digit needs nothing).
bool WholeWord(std::string_view s, size_t at, size_t length) {
    const bool openStart = !WordCharacter(s[at]) || at == 0 || !WordCharacter(s[at - 1]);
    const size_t end = at + length;
    const bool openEnd = !WordCharacter(s[end - 1]) || end == s.size() || !WordCharacter(s[end]);
    return openStart && openEnd;
}

// A word whose letters are all capitals or all small.
bool OneCase(std::string_view word) {
    bool upper = false, lower = false;
    for (char c : word) {
        upper = upper || (c >= 'A' && c <= 'Z');
        lower = lower || (c >= 'a' && c <= 'z');
    }
    return !(upper && lower);
}

void UpperAsciiInPlace(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string UpperAscii(std::string_view s) {
    std::string u(s);
    UpperAsciiInPlace(u);
    return u;
}

// A callsign as the log holds it: up to its first blank or control character.
std::string_view FirstWord(std::string_view value) {
    const auto end =
        std::find_if(value.begin(), value.end(), [](char c) { return static_cast<uint8_t>(c) < 33; });
    return value.substr(0, static_cast<size_t>(end - value.begin()));
}

// 20261208 as 2026/12/08; what is missing of a shorter date stays empty.
std::string DateWithSlashes(std::string_view date) {
    if (date.empty()) return "";
    const auto part = [date](size_t from, size_t length) {
        return from < date.size() ? std::string(date.substr(from, length)) : std::string();
    };
    return part(0, 4) + "/" + part(4, 2) + "/" + part(6, 2);
}

// Marks words of a received text in the receive window, and gives the operator's caret and selection
// back afterwards. In the window every line end is CR LF; the text may also hold a CR or an LF alone.
class WindowMarks {
public:
    WindowMarks(const ReceiveWindowLink& link, std::string_view text)
        : window_(link.window), text_(text), start_(link.rxMessageStart ? *link.rxMessageStart : 0) {
        if (!window_) return;
        selStart_ = window_->SelStart();
        selLength_ = window_->SelLength();
    }

    // Selects the window's characters of text[position, position + length); false when the window does
    // not hold those characters there.
    bool Select(size_t position, size_t length) {
        if (!window_) return false;
        const int64_t at = int64_t{start_} + static_cast<int64_t>(position) + Shift(position);
        if (at < 0 || at + static_cast<int64_t>(length) > window_->TextLength()) return false;
        moved_ = true;
        window_->SetSelStart(static_cast<int32_t>(at));
        window_->SetSelLength(static_cast<int32_t>(length));
        return UpperAscii(window_->SelText()) == UpperAscii(text_.substr(position, length));
    }

    TextWindow& Window() { return *window_; }

    void Restore() {
        if (!window_ || !moved_) return;
        window_->SetSelStart(selStart_);
        window_->SetSelLength(selLength_);
    }

private:
    // How many characters more the window has before text[position]: one for each CR or LF standing
    // alone, which the window holds as CR LF.
    int64_t Shift(size_t position) {
        if (position < shiftAt_) {
            shiftAt_ = 0;
            shift_ = 0;
        }
        for (; shiftAt_ < position; ++shiftAt_) {
            const char c = text_[shiftAt_];
            if (c == '\r' && (shiftAt_ + 1 >= text_.size() || text_[shiftAt_ + 1] != '\n')) ++shift_;
            if (c == '\n' && (shiftAt_ == 0 || text_[shiftAt_ - 1] != '\r')) ++shift_;
        }
        return shift_;
    }

    TextWindow* window_;
    std::string_view text_;
    int32_t start_;
    int32_t selStart_ = 0;
    int32_t selLength_ = 0;
    bool moved_ = false;
    size_t shiftAt_ = 0;
    int64_t shift_ = 0;
};

}  // namespace

void LogLookups::Words::Reserve(size_t count) {
    words_.reserve(count);
    size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    if (slots > slots_.size()) Rehash(slots);
}

void LogLookups::Words::Prefetch(size_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void LogLookups::Words::PrefetchWord(size_t hash) const {
    if (slots_.empty()) return;
    const Slot& slot = slots_[hash & (slots_.size() - 1)];
    if (slot.word == 0) return;
    const auto* entry = reinterpret_cast<const char*>(&words_[slot.word - 1]);
    __builtin_prefetch(entry);
    __builtin_prefetch(entry + sizeof(Entry) - 1);
}

// The slot of that name, or the empty one where it would go.
size_t LogLookups::Words::SlotOf(std::string_view name, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.word == 0 || (slot.hashTag == tag && words_[slot.word - 1].name == name)) return at;
    }
}

const LogLookups::Word* LogLookups::Words::Find(std::string_view name, size_t hash) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[SlotOf(name, hash)];
    return slot.word == 0 ? nullptr : &words_[slot.word - 1].word;
}

LogLookups::Word& LogLookups::Words::Get(std::string_view name, size_t hash) {
    if (2 * (words_.size() + 1) > slots_.size()) Grow();
    Slot& slot = slots_[SlotOf(name, hash)];
    if (slot.word == 0) {
        words_.push_back(Entry{std::string(name), hash, Word{}});
        slot = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(words_.size())};
    }
    return words_[slot.word - 1].word;
}

void LogLookups::Words::Grow() {
    Rehash(std::max<size_t>(16, 2 * slots_.size()));
}

void LogLookups::Words::Rehash(size_t slots) {
    slots_.assign(slots, Slot{});
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < words_.size(); ++i) {
        size_t at = words_[i].hash & mask;
        while (slots_[at].word != 0)
            at = (at + 1) & mask;
        slots_[at] = Slot{static_cast<uint32_t>(words_[i].hash >> 32), static_cast<uint32_t>(i + 1)};
    }
}

// The first block of memory is about what the index of that much LogText takes; a next one, for contacts
// logged later, is larger.
LogLookups::Index::Index(size_t logTextBytes, size_t records)
    : memory(std::clamp(logTextBytes / 4, size_t{64} << 10, size_t{256} << 20), LargePageBlocks()),
      words(&memory),
      otherBases(&memory),
      loggedCountries(&memory) {
    // Most logs hold each callsign more than once.
    words.Reserve(records / 2);
}

LogLookups::LogLookups(const AdifLog& log, LookupCountries countries)
    : log_(log), countries_(std::move(countries)), index_(std::make_unique<Index>(0, 0)) {}

void LogLookups::SetIndexThreads(size_t threads, size_t minStretchBytes) {
    indexThreads_ = threads;
    minStretchBytes_ = std::max<size_t>(minStretchBytes, 1);
}

void LogLookups::Update() {
    const std::string& text = log_.LogText();
    if (log_.Generation() != generation_ || text.size() < read_) {
        read_ = 0;
        records_ = 0;
        pending_.Clear(0);
        index_.reset();
        index_ = std::make_unique<Index>(text.size(), log_.RecordCount());
        // Only now: an index that could not be made is made again at the next look-up.
        generation_ = log_.Generation();
    }
    if (read_ == text.size()) return;
    // Whole lines only: a line is read once its line end is there.
    const size_t lastLineEnd = text.rfind("\r\n");
    if (lastLineEnd == std::string::npos || lastLineEnd + 2 <= read_) return;
    const size_t end = lastLineEnd + 2;
    try {
        // What is read at once stays within the 32-bit offsets of the contacts read (a log's text is far
        // shorter: this only bounds a session that appends gigabytes).
        while (read_ < end)
            ReadStretches(text,
                          end - read_ <= kMaxReadBytes ? end : RecordsEnd(text, read_ + kMaxReadBytes, end));
    } catch (...) {
        // Whatever went into the index before the failure, the next look-up reads the log afresh.
        generation_ = ~uint64_t{0};
        throw;
    }
}

void LogLookups::ReadStretches(std::string_view text, size_t to) {
    const size_t threads = WorkThreads(indexThreads_);
    const size_t bytes = to - read_;
    // A few stretches for each thread: a thread that other work slows down holds up none of the others,
    // and the first stretches go into the index while the others are still being read.
    const size_t wanted = std::clamp<size_t>(bytes / minStretchBytes_, 1, threads * kStretchesPerThread);
    // Each ends where a record or a header ends (the last where the whole lines end); the first goes on
    // with the record left open at the last update.
    std::vector<Contacts> stretches;
    stretches.reserve(wanted);
    for (size_t from = read_; from < to;) {
        const size_t s = stretches.size();
        Contacts& stretch = stretches.emplace_back();
        stretch.from = from;
        stretch.to =
            s + 1 < wanted ? RecordsEnd(text, std::max(read_ + bytes / wanted * (s + 1), from + 1), to) : to;
        if (s == 0) {
            stretch.open = pending_;
            stretch.base = pending_.start;
        } else {
            stretch.open.Clear(from);
            stretch.base = from;
        }
        from = stretch.to;
    }
    const size_t count = stretches.size();

    // The stretches are read by this thread and by up to threads - 1 more, each taking the next one not
    // taken; this one puts them into the index in order, each as soon as it is read, and reads one more
    // only while the next to go in is still being read. Stretch 0 is this thread's.
    std::vector<std::atomic<bool>> collected(count);
    std::atomic<size_t> next{1};
    // The threads read no further ahead of what went into the index than this many stretches: what they
    // read waits in memory until it goes in.
    const size_t ahead = threads + 1;
    std::atomic<size_t> inIndex{0};
    const auto collect = [&](size_t s) {
        try {
            Collect(text, stretches[s].from, stretches[s].to, stretches[s]);
        } catch (...) {
            stretches[s].failure = std::current_exception();
        }
        collected[s].store(true, std::memory_order_release);
        collected[s].notify_one();
    };
    std::vector<std::thread> workers;
    const auto stopWorkers = [&] {
        next.store(count);
        inIndex.store(count);
        inIndex.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
    };
    try {
        workers.reserve(std::min(threads, count) - 1);
        try {
            while (workers.size() + 1 < std::min(threads, count))
                workers.emplace_back([&] {
                    for (size_t s = next++; s < count; s = next++) {
                        for (size_t in = inIndex.load(); s >= in + ahead && in < count; in = inIndex.load())
                            inIndex.wait(in);
                        collect(s);
                    }
                });
        } catch (...) {
            // No more threads to be had: this one reads more.
        }
        collect(0);
        for (size_t applied = 0; applied < count;) {
            if (collected[applied].load(std::memory_order_acquire)) {
                Contacts& stretch = stretches[applied++];
                if (stretch.failure) std::rethrow_exception(stretch.failure);
                Apply(stretch);
                // Let go at once.
                stretch.contacts = decltype(stretch.contacts)(stretch.contacts.get_allocator());
                stretch.calls = decltype(stretch.calls)(stretch.calls.get_allocator());
                stretch.callsignHashes =
                    decltype(stretch.callsignHashes)(stretch.callsignHashes.get_allocator());
                stretch.names = decltype(stretch.names)(stretch.names.get_allocator());
                inIndex.store(applied);
                inIndex.notify_all();
            } else if (const size_t s = next++; s < count) {
                collect(s);
            } else {
                collected[applied].wait(false, std::memory_order_acquire);
            }
        }
    } catch (...) {
        stopWorkers();
        throw;
    }
    stopWorkers();
    pending_ = std::move(stretches.back().open);
    read_ = to;
}

// Where the first record or header that ends at or after `at` ends: the start of the line after its
// "<EOR>" or "<EOH>" line; `to`, the end of the whole lines, when none ends before it. Every CR LF after
// what was read is a line end (CR LF pairs cannot overlap), so a line starts after each.
size_t LogLookups::RecordsEnd(std::string_view text, size_t at, size_t to) {
    const size_t lineEnd = text.find("\r\n", at >= 2 ? at - 2 : 0);
    for (size_t line = lineEnd == std::string_view::npos ? to : std::min(lineEnd + 2, to); line < to;) {
        const size_t end = text.find("\r\n", line);
        const std::string_view content = text.substr(line, end - line);
        if (content == "<EOR>" || content == "<EOH>") return end + 2;
        line = end + 2;
    }
    return to;
}

namespace {

// Where the line that starts at `from` ends: the first CR LF from there on, as std::string_view::find
// gives it, eight bytes at a time (a log's lines are short).
size_t LineEnd(std::string_view text, size_t from) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
        const char* const data = text.data();
        size_t at = from;
        while (at + 8 <= text.size()) {
            uint64_t bytes;
            std::memcpy(&bytes, data + at, 8);
            const uint64_t diff = bytes ^ (kOnes * '\r');
            // The lowest byte that was a CR has its high bit set (any above it may have it too).
            const uint64_t found = (diff - kOnes) & ~diff & kHighs;
            if (found == 0) {
                at += 8;
                continue;
            }
            at += static_cast<size_t>(std::countr_zero(found)) / 8;
            if (at + 1 < text.size() && data[at + 1] == '\n') return at;
            ++at;
        }
        return text.find("\r\n", at);
    } else {
        return text.find("\r\n", from);
    }
}

// Whether a line can be one that the index reads (see LogLookups::ReadLine): "<EOR>", "<EOH>", or a
// CALL, BAND, FREQ, COUNTRY or QSO_DATE field; most lines are none of these.
bool IndexedLine(const char* line, size_t size) {
    if (size < 5 || line[0] != '<') return false;
    const auto starts = [line](const char* four) { return std::memcmp(line + 1, four, 4) == 0; };
    switch (line[1]) {
        case 'C':
            return starts("CALL") || starts("COUN");
        case 'B':
            return starts("BAND");
        case 'F':
            return starts("FREQ");
        case 'Q':
            return starts("QSO_");
        case 'E':
            return starts("EOR>") || starts("EOH>");
        default:
            return false;
    }
}

}  // namespace

void LogLookups::Collect(std::string_view text, size_t from, size_t to, Contacts& into) {
    // About one contact in every few hundred bytes of a log's text.
    into.contacts.reserve((to - from) / 256 + 1);
    into.calls.reserve((to - from) / 256 + 1);
    into.names.reserve((to - from) / 16 + 1);
    for (size_t pos = from; pos < to;) {
        const size_t end = LineEnd(text, pos);
        if (IndexedLine(text.data() + pos, end - pos)) ReadLine(text, pos, end, into);
        pos = end + 2;
    }
    into.countries = {};
}

void LogLookups::ReadLine(std::string_view text, size_t from, size_t to, Contacts& into) {
    Pending& open = into.open;
    const std::string_view line = text.substr(from, to - from);
    if (line.size() < 2 || line[0] != '<') return;
    if (line == "<EOR>") {
        EndRecord(text, to + 2, into);
        return;
    }
    if (line == "<EOH>") {
        open.Clear(to + 2);  // the header's fields are no contact
        return;
    }
    // "<NAME:n>VALUE": the name ends at the first ":" or ">", the tag at the first ">".
    size_t close = 1;
    while (close < line.size() && line[close] != ':' && line[close] != '>')
        ++close;
    const std::string_view name = line.substr(1, close - 1);
    while (close < line.size() && line[close] != '>')
        ++close;
    if (close == line.size()) return;
    const Span value{from + close + 1, line.size() - close - 1};
    switch (name.size()) {
        case 4:
            if (name == "CALL") {
                open.callsigns.push_back({value.at, FirstWord(line.substr(close + 1)).size()});
            } else if (name == "BAND" && !open.haveBand) {
                open.band = value;
                open.haveBand = true;
            } else if (name == "FREQ" && !open.haveFrequency) {
                open.frequency = value;
                open.haveFrequency = true;
            }
            break;
        case 7:
            if (name == "COUNTRY" && !open.haveCountry) {
                open.country = value;
                open.haveCountry = true;
            }
            break;
        case 8:
            if (name == "QSO_DATE" && !open.haveDate) {
                open.date = value;
                open.haveDate = true;
            }
            break;
        default:
            break;
    }
}

std::string_view LogLookups::Text(const Span& span) const {
    return std::string_view(log_.LogText()).substr(span.at, span.size);
}

// Reads the record just ended into a contact: everything that does not need the index.
void LogLookups::EndRecord(std::string_view text, size_t next, Contacts& into) {
    Pending& open = into.open;
    const auto view = [text](const Span& span) { return text.substr(span.at, span.size); };
    const auto shortSpan = [&into](size_t at, size_t size) {
        return size == 0 ? ShortSpan{}
                         : ShortSpan{static_cast<uint32_t>(at - into.base), static_cast<uint32_t>(size)};
    };
    const auto shortOf = [&](std::string_view part) {
        return shortSpan(static_cast<size_t>(part.data() - text.data()), part.size());
    };
    ReadContact contact{
        shortSpan(open.band.at, open.band.size), shortSpan(open.date.at, open.date.size), {}, 0};
    // Many loggers export the frequency alone: the band is then the one the frequency lies in. A contact
    // whose band cannot be told (a FREQ of 0, one outside every band, or none) is a contact all the
    // same: its band is "?". The file is left as it is.
    if (open.band.size == 0) {
        const char* band = open.haveFrequency ? AdifBandNameOfFrequency(Val(view(open.frequency))) : "";
        if (!*band) band = kUnknownBand;
        const auto known = std::find(into.bandNames.begin(), into.bandNames.end(), band);
        contact.band.at = static_cast<uint32_t>(known - into.bandNames.begin());
        if (known == into.bandNames.end()) into.bandNames.push_back(band);
    }
    for (const Span& call : open.callsigns) {
        const std::string_view callsign = view(call);
        if (callsign.empty()) continue;
        // A callsign with too many "/" has no base: it is found in no text.
        std::string_view base = BaseCallsignOf(callsign);
        const bool byBase = !base.empty() && AllWordCharacters(base);
        // Any other base is searched for in received text, which is Windows-1252: a base that set cannot
        // hold is never received.
        if (!byBase && !FitsCp1252(base)) base = {};
        ReadCall read{shortOf(callsign), 0, 0, byBase ? 1u : 0u, Words::HashOf(byBase ? base : callsign)};
        if (!base.empty()) {
            read.baseFrom = static_cast<uint32_t>(base.data() - callsign.data());
            read.baseSize = static_cast<uint32_t>(base.size()) & 0x7FFFFFFFu;
        }
        if (byBase && base.size() != callsign.size()) into.callsignHashes.push_back(Words::HashOf(callsign));
        into.calls.push_back(read);
        into.names.append(callsign);
        ++contact.calls;
    }
    // Each country once in a stretch is enough for the index.
    const std::string_view country = TrimBlanks(view(open.country));
    if (!country.empty() && into.countries.insert(country).second) contact.country = shortOf(country);
    into.contacts.push_back(contact);
    open.Clear(next);
}

void LogLookups::Apply(const Contacts& read) {
    Index& index = *index_;
    const std::string_view text = log_.LogText();
    const auto span = [&read](ShortSpan s) { return Span{read.base + s.at, s.size}; };
    // The processor is asked ahead for what the calls to come will read: far ahead for the slots of
    // their words, nearer for the words that those slots hold.
    constexpr size_t kSlotsAhead = 16, kWordsAhead = 8;
    size_t slotsAt = 0, slotsHashAt = 0, wordsAt = 0;
    const auto fetchAhead = [&](size_t call) {
        for (const size_t to = std::min(call + kSlotsAhead, read.calls.size()); slotsAt < to; ++slotsAt) {
            const ReadCall& c = read.calls[slotsAt];
            index.words.Prefetch(c.hash);
            if (c.byBase && c.baseSize != c.callsign.size)
                index.words.Prefetch(read.callsignHashes[slotsHashAt++]);
        }
        for (const size_t to = std::min(call + kWordsAhead, read.calls.size()); wordsAt < to; ++wordsAt)
            index.words.PrefetchWord(read.calls[wordsAt].hash);
    };
    size_t call = 0, callsignHash = 0, nameAt = 0;
    for (const ReadContact& contact : read.contacts) {
        Latest latest{records_++, {}, {}, span(contact.date), nullptr};
        if (contact.band.size != 0)
            latest.band = span(contact.band);
        else
            latest.bandName = read.bandNames[contact.band.at];
        for (const size_t last = call + contact.calls; call < last; ++call) {
            fetchAhead(call);
            const ReadCall& c = read.calls[call];
            latest.callsign = span(c.callsign);
            const std::string_view callsign = std::string_view(read.names).substr(nameAt, c.callsign.size);
            nameAt += c.callsign.size;
            const std::string_view base = callsign.substr(c.baseFrom, c.baseSize);
            if (c.byBase) {
                Word& word = index.words.Get(base, c.hash);
                word.base = true;
                word.latest = latest;
                // A callsign that is its own base is that word; any other has a word of its own.
                if (base.size() == callsign.size()) {
                    word.logged = true;
                    continue;
                }
                index.words.Get(callsign, read.callsignHashes[callsignHash++]).logged = true;
            } else {
                if (!base.empty()) index.otherBases[Utf8ToCp1252(base)] = latest;
                index.words.Get(callsign, c.hash).logged = true;
            }
        }
        if (contact.country.size != 0) {
            const std::string_view country =
                text.substr(read.base + contact.country.at, contact.country.size);
            if (index.loggedCountries.find(country) == index.loggedCountries.end())
                index.loggedCountries.emplace(country);
        }
    }
}

PreviousContact LogLookups::ShowPreviousContacts(const std::string& text, uint8_t mark) {
    PreviousContact result;
    RunTrapped(link_.errors, kShowPreviousContactsTrap, text, [&] {
        Update();
        if (log_.LogText().empty()) return;
        const Latest* latest = nullptr;
        WindowMarks marks(link_, text);
        const auto found = [&](size_t position, size_t length, const Latest& contact) {
            if (!latest || contact.record > latest->record) latest = &contact;
            if (mark == 1 && marks.Select(position, length)) marks.Window().SetSelBold(true);
        };

        std::string key;
        for (size_t i = 0; i < text.size();) {
            if (!WordCharacter(text[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < text.size() && WordCharacter(text[end]))
                ++end;
            const std::string_view word = std::string_view(text).substr(i, end - i);
            key.assign(word);
            UpperAsciiInPlace(key);
            if (const Word* known = index_->words.Find(key, Words::HashOf(key));
                known && known->base && OneCase(word))
                found(i, word.size(), known->latest);
            i = end;
        }
        if (!index_->otherBases.empty()) {
            const std::string upper = UpperCaseCp1252(text);
            for (const auto& [base, contact] : index_->otherBases) {
                for (size_t p = upper.find(base); p != std::string::npos; p = upper.find(base, p + 1)) {
                    if (WholeWord(upper, p, base.size()) &&
                        OneCase(std::string_view(text).substr(p, base.size())))
                        found(p, base.size(), contact);
                }
            }
        }
        marks.Restore();
        if (latest)
            result = PreviousContact{std::string(Text(latest->callsign)),
                                     latest->bandName ? latest->bandName : std::string(Text(latest->band)),
                                     DateWithSlashes(Text(latest->date))};
    });
    return result;
}

uint8_t LogLookups::HighlightNewCountry(const std::string& text) {
    uint8_t isNew = 0;
    RunTrapped(link_.errors, kHighlightNewCountryTrap, text, [&] {
        if (!countries_.CallsignAfterDe || !countries_.CountryOfCallsign) return;
        const std::string callsign = countries_.CallsignAfterDe(text + " ");
        if (callsign.empty()) return;
        // A callsign of no known country tells nothing new.
        const std::string country = countries_.CountryOfCallsign(callsign);
        if (country.empty() || CountryInLog(country) == 1) return;
        // The callsign where it was read: the first word after the first "DE ".
        const std::string upper = UpperAscii(text) + " ";
        size_t at = upper.find("DE ");
        if (at != std::string::npos) at = upper.find_first_not_of(' ', at + 3);
        if (at != std::string::npos && upper.compare(at, callsign.size(), UpperAscii(callsign)) == 0) {
            WindowMarks marks(link_, text);
            if (marks.Select(at, callsign.size())) marks.Window().SetSelColor(kRed);
            marks.Restore();
        }
        isNew = 1;
    });
    return isNew;
}

void LogLookups::MarkLoggedCall(const std::string& callsign) {
    TextWindow* window = link_.window;
    // The callsign (UTF-8) is looked for in the receive window's Windows-1252 text, where one that set
    // cannot hold never stands.
    if (!window || callsign.empty() || !FitsCp1252(callsign)) return;
    const std::string needle = UpperCaseCp1252(Utf8ToCp1252(callsign));
    const std::string all = UpperCaseCp1252(window->Text());
    const std::optional<ColorRef> modeColour =
        link_.modeTextColour ? link_.modeTextColour() : std::optional<ColorRef>{};
    const int32_t selStart = window->SelStart();
    const int32_t selLength = window->SelLength();
    bool marked = false;
    for (size_t p = all.find(needle); p != std::string::npos; p = all.find(needle, p + 1)) {
        if (!WholeWord(all, p, needle.size())) continue;
        window->SetSelStart(static_cast<int32_t>(p));
        window->SetSelLength(static_cast<int32_t>(needle.size()));
        window->SetSelBold(true);
        // The red of a new country has done its work once the contact is logged.
        if (modeColour && window->SelColor() == kRed) window->SetSelColor(*modeColour);
        marked = true;
    }
    if (!marked) return;
    window->SetSelStart(selStart);
    window->SetSelLength(selLength);
}

std::string LogLookups::SnBar(const std::string& snText) {
    std::string bar;
    RunTrapped(link_.errors, kSnBarTrap, snText, [&] {
        const double sn = Val(snText);
        // Beyond any bar a line can hold, the conversion overflows.
        const int16_t bars = sn >= -29 ? CInt(sn + 29) : 0;
        bar = std::string(static_cast<size_t>(std::max<int16_t>(bars, 0)), '|') + "_" + snText + "dB";
    });
    return bar;
}

uint8_t LogLookups::CountryInLog(const std::string& countryName) {
    Update();
    const std::string name = Utf8ToUpper(TrimBlanks(countryName));
    if (name.empty()) return 0;
    if (index_->loggedCountries.find(std::string_view(name)) != index_->loggedCountries.end()) return 1;
    // The name as CountryOfCallsign gives it with the continent: "SPAIN (EU)".
    if (name.size() > 5 && name.compare(name.size() - 5, 2, " (") == 0 && name.back() == ')')
        return index_->loggedCountries.find(std::string_view(name).substr(0, name.size() - 5)) !=
                       index_->loggedCountries.end()
                   ? 1
                   : 0;
    return 0;
}

uint8_t LogLookups::CallInLog(const std::string& callsign) {
    Update();
    if (callsign.empty()) return 0;
    const std::string upper = Utf8ToUpper(callsign);
    // The station: any CALL with the same base, whatever portable parts either has.
    const std::string_view base = BaseCallsignOf(upper);
    if (!base.empty() && AllWordCharacters(base)) {
        const Word* word = index_->words.Find(base, Words::HashOf(base));
        if (word && word->base) return 1;
    } else if (!base.empty() && FitsCp1252(base) &&
               index_->otherBases.find(Utf8ToCp1252(base)) != index_->otherBases.end()) {
        return 1;
    }
    // A callsign without a base (too many "/") is found as it was logged.
    const Word* word = index_->words.Find(upper, Words::HashOf(upper));
    return word && word->logged ? 1 : 0;
}

}  // namespace muv

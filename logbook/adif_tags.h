// The log's text read tag by tag, as every part of the log (reading, appending, writing out) reads it:
// "<NAME:n>" or "<NAME:n:T>" and n bytes of value, "<EOR>" and "<EOH>" in any case. For the log's own
// files (adif_*.cpp) only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/cp1252.h"
#include "logbook/adif_log.h"

namespace muv::adif {

// A tag is at most this long from "<" to ">"; a longer one is taken for text.
inline constexpr size_t kMaxTagBytes = 256;
// Ten digits declare up to 9999999999 bytes, far more than any file that is read.
inline constexpr size_t kMaxLengthDigits = 10;

enum class TagKind { Field, EndOfRecord, EndOfHeader };

struct Tag {
    TagKind kind = TagKind::Field;
    std::string_view name, type, value;
    size_t next = 0;      // where the text goes on after the tag and its value
    uint64_t length = 0;  // the value's declared length
    bool ascii = true;    // whether the value is all ASCII
    // Whether the declared length runs past the end of the text over another tag: the value then ends
    // before that tag, and the length is damage.
    bool overrun = false;
};

// The characters a tag's name (or type) may hold.
inline constexpr std::array<bool, 256> kNameCharacters = [] {
    std::array<bool, 256> table{};
    for (unsigned u = '!'; u < 0x7F; ++u)
        table[u] = u != '<' && u != '>' && u != ':' && u != ',' && u != '{' && u != '}';
    return table;
}();

inline bool NameCharacter(char c) {
    return kNameCharacters[static_cast<unsigned char>(c)];
}

// Whether two names are the same, their ASCII letters in any case.
inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
        if (x != y) return false;
    }
    return true;
}

inline bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// For ReadTag, a value text[from, end) of tag.length bytes that may hold bytes beyond ASCII (nonAscii <
// end): whether it does (tag.ascii), and where it ends, by bytes or, as a logger that counts characters
// wrote it, by characters.
[[gnu::noinline]] size_t ValueBeyondAscii(std::string_view text, size_t from, size_t end, size_t limit,
                                          Tag& tag, size_t& nonAscii);

// Reads the tag itself whose "<" is at text[pos], looking no further than limit: "<NAME:n>" or
// "<NAME:n:T>", or "<EOR>" / "<EOH>" in any case; tag.next is where its value starts (or, without one,
// where the text goes on). False when what starts there is no tag.
inline bool ReadTagHead(std::string_view text, size_t pos, size_t limit, Tag& tag) {
    const size_t tagLimit = std::min(limit, pos + kMaxTagBytes);
    size_t i = pos + 1;
    while (i < tagLimit && NameCharacter(text[i]))
        ++i;
    if (i == pos + 1 || i >= tagLimit) return false;
    tag.name = text.substr(pos + 1, i - pos - 1);
    const bool endOfRecord = tag.name.size() == 3 && SameName(tag.name, "EOR");
    const bool endOfHeader = tag.name.size() == 3 && SameName(tag.name, "EOH");
    tag.kind = endOfRecord ? TagKind::EndOfRecord : endOfHeader ? TagKind::EndOfHeader : TagKind::Field;
    tag.type = {};
    tag.value = {};
    if (text[i] == '>') {
        tag.next = i + 1;
        return tag.kind != TagKind::Field;
    }
    if (text[i] != ':') return false;
    const size_t digits = ++i;
    uint64_t length = 0;
    while (i < tagLimit && i - digits < kMaxLengthDigits && text[i] >= '0' && text[i] <= '9')
        length = length * 10 + static_cast<uint64_t>(text[i++] - '0');
    if (i == digits || i >= tagLimit) return false;
    if (text[i] == ':') {
        const size_t type = ++i;
        while (i < tagLimit && NameCharacter(text[i]))
            ++i;
        if (i >= tagLimit) return false;
        tag.type = text.substr(type, i - type);
    }
    if (text[i] != '>') return false;
    tag.length = length;
    tag.next = i + 1;
    return true;
}

// Where the first tag in text[from, limit) starts; npos when none does.
[[gnu::noinline]] size_t NextTag(std::string_view text, size_t from, size_t limit);
// Where the first tag whose "<" stands in text[from, to) starts, its head (ReadTagHead) read into tag
// looking no further than limit; npos when none does.
size_t NextTag(std::string_view text, size_t from, size_t to, size_t limit, Tag& tag);

// Reads the tag whose "<" is at text[pos], looking no further than limit: the tag (ReadTagHead)
// followed by n bytes of value (fewer when the limit comes first). A value of n bytes that leaves
// something before the next field (a character cut in two, or more letters), where n UTF-8 characters
// end cleanly before it, is those n characters, as a logger that counts characters wrote it. A value
// whose length runs past the limit over another tag ends before that tag (tag.overrun): such a length
// is damage, and what follows it is read as the tags it holds. False when what starts there is no tag.
// The reader keeps nonAscii as it goes: from some place before the tag up to it the text is ASCII, and
// there is a byte beyond ASCII or text not looked at yet.
inline bool ReadTag(std::string_view text, size_t pos, size_t limit, Tag& tag, size_t& nonAscii) {
    if (!ReadTagHead(text, pos, limit, tag)) return false;
    if (tag.kind == TagKind::Field) {
        const size_t i = tag.next;
        if (tag.length > limit - i) [[unlikely]] {
            if (const size_t next = NextTag(text, i, limit); next != std::string_view::npos) {
                tag.value = text.substr(i, next - i);
                tag.ascii = IsAscii(tag.value);
                tag.overrun = true;
                tag.next = next;
                return true;
            }
        }
        size_t end = i + static_cast<size_t>(std::min<uint64_t>(tag.length, limit - i));
        if (nonAscii < end) end = ValueBeyondAscii(text, i, end, limit, tag, nonAscii);
        tag.value = text.substr(i, end - i);
        tag.next = end;
    }
    return true;
}

// Calls found(tag, position of its "<") for each tag in text[from, to), in order, until it returns false
// (when it returns a bool). Returns where the last tag that it took ends (npos when there is none).
template <typename Found>
size_t ForEachTag(std::string_view text, size_t from, size_t to, Found&& found) {
    size_t pos = from;
    size_t nonAscii = from;
    size_t last = std::string_view::npos;
    while (pos < to) {
        // The next tag is mostly a line end away: the first bytes are looked at here, the rest by memchr.
        const size_t near = std::min(to, pos + 4);
        while (pos < near && text[pos] != '<')
            ++pos;
        if (pos == near) {
            if (pos == to) break;
            const void* open = std::memchr(text.data() + pos, '<', to - pos);
            if (!open) break;
            pos = static_cast<size_t>(static_cast<const char*>(open) - text.data());
        }
        Tag tag;
        if (!ReadTag(text, pos, to, tag, nonAscii)) {
            ++pos;
            continue;
        }
        if constexpr (std::is_same_v<std::invoke_result_t<Found&, const Tag&, size_t>, bool>) {
            if (!found(tag, pos)) break;
        } else {
            found(tag, pos);
        }
        pos = last = tag.next;
    }
    return last;
}

// What the end of a text left of a tag it cut short after its "<": a name, ":" and digits, ":" and a
// type, each as far as the text goes.
struct CutTag {
    std::string_view name;
    bool lengthColon = false, typeColon = false;
    size_t digits = 0;
    uint64_t length = 0;
};
// Reads rest, all that follows a "<" at the end of a text, as a tag cut short; false when it is none.
bool ReadCutTag(std::string_view rest, CutTag& tag);

// The fields of text[from, to), their values decoded.
std::vector<AdifField> FieldsIn(std::string_view text, size_t from, size_t to);

// A field as a line of ADIF: "<NAME:n:TYPE>", the value and CR LF, n counting the value's bytes.
void AppendField(std::string& out, std::string_view name, std::string_view value, std::string_view type);

}  // namespace muv::adif

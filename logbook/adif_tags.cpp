#include "logbook/adif_tags.h"

#include <charconv>

#include "common/cp1252.h"

namespace muv::adif {

namespace {

// How far ahead of a value the text is looked at for bytes beyond ASCII.
constexpr size_t kAsciiLookAhead = 4096;

// Where the first byte beyond ASCII in text[from, to) is, or `to`: 32 bytes at a time.
size_t NextNonAscii(std::string_view text, size_t from, size_t to) {
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    for (; from + 32 <= to; from += 32) {
        uint64_t words[4];
        std::memcpy(words, text.data() + from, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) break;
    }
    while (from < to && static_cast<unsigned char>(text[from]) < 0x80)
        ++from;
    return from;
}

// Whether text[from, limit) holds nothing but blanks before its next "<" (or its end): a value that ends
// at `from` ends cleanly before the next field.
bool EndsCleanly(std::string_view text, size_t from, size_t limit) {
    while (from < limit && IsBlank(text[from]))
        ++from;
    return from == limit || text[from] == '<';
}

// Where a value of `characters` UTF-8 characters that starts at text[from] ends, when it is valid UTF-8
// ending cleanly before the next field, and holds no "<" beyond `bytesEnd` (where the same length in
// bytes ends): that "<" would begin the next field. 0 when it is not so.
size_t CharacterCountedEnd(std::string_view text, size_t from, uint64_t characters, size_t bytesEnd,
                           size_t limit) {
    size_t end = from;
    for (uint64_t n = 0; n < characters; ++n) {
        if (end >= limit) return 0;
        const auto lead = static_cast<unsigned char>(text[end]);
        if (lead == '<' && end >= bytesEnd) return 0;
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || limit - end < length) return 0;
        end += length;
    }
    if (!EndsCleanly(text, end, limit) || !IsValidUtf8(text.substr(from, end - from))) return 0;
    return end;
}

}  // namespace

size_t ValueBeyondAscii(std::string_view text, size_t from, size_t end, size_t limit, Tag& tag,
                        size_t& nonAscii) {
    // The text is looked at a little ahead, as it is read, not all at once.
    const auto scanFrom = [&](size_t at) {
        nonAscii = NextNonAscii(text, at, std::min(limit, std::max(end, at + kAsciiLookAhead)));
    };
    if (nonAscii < from) {
        scanFrom(from);
    } else if (static_cast<unsigned char>(text[nonAscii]) < 0x80) {
        scanFrom(nonAscii);
    }
    tag.ascii = nonAscii >= end;
    // Only a value beyond ASCII that does not end cleanly can have been counted in characters.
    if (!tag.ascii && tag.length <= limit - from && !EndsCleanly(text, end, limit)) {
        if (const size_t characters = CharacterCountedEnd(text, from, tag.length, end, limit))
            return characters;
    }
    return end;
}

size_t NextTag(std::string_view text, size_t from, size_t limit) {
    Tag tag;
    return NextTag(text, from, limit, limit, tag);
}

size_t NextTag(std::string_view text, size_t from, size_t to, size_t limit, Tag& tag) {
    while (from < to) {
        const void* open = std::memchr(text.data() + from, '<', to - from);
        if (!open) break;
        from = static_cast<size_t>(static_cast<const char*>(open) - text.data());
        if (ReadTagHead(text, from, limit, tag)) return from;
        ++from;
    }
    return std::string_view::npos;
}

bool ReadCutTag(std::string_view rest, CutTag& tag) {
    size_t i = 0;
    while (i < rest.size() && NameCharacter(rest[i]))
        ++i;
    tag.name = rest.substr(0, i);
    if (i < rest.size() && rest[i] == ':') {
        tag.lengthColon = true;
        for (++i; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && tag.digits < kMaxLengthDigits;
             ++i, ++tag.digits)
            tag.length = tag.length * 10 + static_cast<uint64_t>(rest[i] - '0');
        if (i < rest.size() && rest[i] == ':') {
            tag.typeColon = true;
            for (++i; i < rest.size() && NameCharacter(rest[i]);)
                ++i;
        }
    }
    return i == rest.size();
}

std::vector<AdifField> FieldsIn(std::string_view text, size_t from, size_t to) {
    std::vector<AdifField> fields;
    ForEachTag(text, from, to, [&](const Tag& tag, size_t) {
        if (tag.kind == TagKind::Field)
            fields.push_back({std::string(tag.name), std::string(tag.type), DecodeText(tag.value)});
    });
    return fields;
}

void AppendField(std::string& out, std::string_view name, std::string_view value, std::string_view type) {
    out += '<';
    out += name;
    out += ':';
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value.size()).ptr);
    if (!type.empty()) {
        out += ':';
        out += type;
    }
    out += '>';
    out += value;
    out += "\r\n";
}

}  // namespace muv::adif

#include "logbook/adif_encoding.h"

#include "common/cp1252.h"
#include "logbook/adif_tags.h"

namespace muv::adif {

bool ValidCp1252(std::string_view bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D) return false;
    }
    return true;
}

namespace {

// Whether the bytes are valid UTF-8 up to a last character cut short: its first byte and fewer of the
// bytes that follow it than it needs.
bool LastCharacterCut(std::string_view bytes) {
    size_t following = 0;
    size_t lead = bytes.size();
    while (lead > 0 && following < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++following;
    }
    if (lead == 0) return false;
    --lead;
    const auto first = static_cast<unsigned char>(bytes[lead]);
    const size_t needs = first >= 0xC2 && first <= 0xDF   ? 1
                         : first >= 0xE0 && first <= 0xEF ? 2
                         : first >= 0xF0 && first <= 0xF4 ? 3
                                                          : 0;
    return following < needs && IsValidUtf8(bytes.substr(0, lead));
}

}  // namespace

bool Windows1252Value(std::string_view value, bool cutByEnd) {
    if (IsValidUtf8(value) || !ValidCp1252(value)) return false;
    // The blanks that closed a value cut short; a value of the file's own has none after the cut.
    std::string_view cut = value;
    while (!cut.empty() && cut.back() == ' ')
        cut.remove_suffix(1);
    const bool closed = cut.size() < value.size();
    return !((cutByEnd || closed) && LastCharacterCut(cut));
}

std::string RecordInEncoding(std::string_view record, bool windows1252) {
    if (IsAscii(record)) return std::string(record);
    std::string out;
    out.reserve(record.size() + record.size() / 4);
    size_t copied = 0;
    ForEachTag(record, 0, record.size(), [&](const Tag& tag, size_t pos) {
        if (tag.kind != TagKind::Field || tag.ascii) return;
        const std::string decoded = DecodeText(tag.value);
        const std::string value = windows1252 ? EncodeText(decoded) : decoded;
        if (value == tag.value) return;
        out += record.substr(copied, pos - copied);
        out += '<';
        out += tag.name;
        out += ':';
        out += std::to_string(value.size());
        if (!tag.type.empty()) {
            out += ':';
            out += tag.type;
        }
        out += '>';
        out += value;
        copied = tag.next;
    });
    out += record.substr(copied);
    return out;
}

}  // namespace muv::adif

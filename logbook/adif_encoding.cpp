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

bool Windows1252Value(std::string_view value) {
    return !IsValidUtf8(value) && ValidCp1252(value);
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

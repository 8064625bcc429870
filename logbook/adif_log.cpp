// The log in memory: its bytes, and the fields as read given out and written out again.
#include "logbook/adif_log.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/cp1252.h"
#include "common/large_pages.h"
#include "logbook/adif_tags.h"

namespace muv {

using namespace adif;

void AdifBytes::Reserve(size_t bytes) {
    if (bytes <= capacity) return;
    std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(bytes);
    AdviseLargePages(more.get(), bytes);
    if (size > 0) std::memcpy(more.get(), data.get(), size);
    data = std::move(more);
    capacity = bytes;
}

void AdifBytes::Append(std::string_view more) {
    if (more.size() > capacity - size) Reserve(std::max(size + more.size(), capacity + capacity / 2));
    if (!more.empty()) std::memcpy(data.get() + size, more.data(), more.size());
    size += more.size();
}

std::string AdifDamage::Place() const {
    return (record == 0 ? std::string("the header") : "record " + std::to_string(record)) + " (line " +
           std::to_string(line) + ", byte offset " + std::to_string(offset) + ")";
}

std::string AdifDamage::Fault(bool withPlace) const {
    return "its " + field + " field " + (withPlace ? "at " + Place() + " " : std::string()) + "declares " +
           std::to_string(declared) + " bytes, more than the rest of the file holds";
}

AdifLog::AdifLog(AdifCountries countries) : countries_(std::move(countries)) {}

void AdifLog::Clear() {
    text_ = {};
    haveFile_ = false;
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

void AdifLog::NoteDamage(size_t pos, size_t record, std::string_view field, uint64_t declared) {
    if (damage_) return;
    const char* text = text_.data.get();
    const size_t line = 1 + static_cast<size_t>(std::count(text, text + pos, '\n'));
    damage_ = AdifDamage{record, line, pos, std::string(field), declared};
}

std::vector<AdifField> AdifLog::Fields(size_t record) const {
    const Range& range = records_.at(record);
    return FieldsIn(text_, range.begin, range.end);
}

std::string AdifLog::FieldValue(size_t record, std::string_view name) const {
    const Range& range = records_.at(record);
    std::string_view value;
    bool found = false;
    ForEachTag(text_, range.begin, range.end, [&](const Tag& tag, size_t) {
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

std::string_view AdifLog::RawHeaderText() const {
    return std::string_view(text_).substr(headerText_.begin, headerText_.end - headerText_.begin);
}

std::vector<AdifField> AdifLog::HeaderFields() const {
    std::vector<AdifField> fields;
    for (const Range& stretch : headerFields_) {
        const std::vector<AdifField> some = FieldsIn(text_, stretch.begin, stretch.end);
        fields.insert(fields.end(), some.begin(), some.end());
    }
    return fields;
}

std::string AdifLog::AdifText() const {
    std::string out;
    out.reserve(text_.size + text_.size / 8);
    // The file's own bytes: a value goes out as it came in, whatever its encoding.
    const auto appendFields = [&](const Range& range) {
        ForEachTag(text_, range.begin, range.end, [&](const Tag& tag, size_t) {
            if (tag.kind == TagKind::Field) AppendField(out, tag.name, tag.value, tag.type);
        });
    };
    if (hasHeader_ || !RawHeaderText().empty()) {
        out += RawHeaderText();
        for (const Range& stretch : headerFields_)
            appendFields(stretch);
        out += "<EOH>\r\n\r\n\r\n";
    }
    for (const Range& record : records_) {
        appendFields(record);
        if (record.ended) out += "<EOR>\r\n\r\n";
    }
    return out;
}

}  // namespace muv

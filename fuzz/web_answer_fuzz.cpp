// What a web server answers, as any bytes, as the program shows it in its own view: valid UTF-8 no
// longer than the bound (and the mark of a cut), in lines that each show on one line as what they hold
// (no control, line break or bidirectional control of the server's is left), none of them empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/cp1252.h"
#include "fuzz/fuzz_support.h"
#include "online/web_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string shown = muv::WebAnswerText(muv::fuzz::Text(data, size));
    MUV_FUZZ_REQUIRE(muv::fuzz::ValidUtf8(shown));
    MUV_FUZZ_REQUIRE(shown.size() <= muv::kShownWebAnswerBytes + muv::kWebAnswerCut.size());
    std::string_view lines = shown;
    if (lines.ends_with(muv::kWebAnswerCut)) lines.remove_suffix(muv::kWebAnswerCut.size());
    while (!lines.empty()) {
        const size_t end = std::min(lines.find('\n'), lines.size());
        const std::string_view line = lines.substr(0, end);
        MUV_FUZZ_REQUIRE(!line.empty() && muv::OneLineText(line) == line);
        lines.remove_prefix(std::min(end + 1, lines.size()));
    }
    return 0;
}

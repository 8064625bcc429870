#include "online/web_answer.h"

#include <algorithm>
#include <array>

#include "common/cp1252.h"

namespace muv {

namespace {

bool IsPageBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether text[at..] starts with word (lower case), the text's ASCII letters in any case.
bool StartsWithWord(std::string_view text, size_t at, std::string_view word) {
    if (at > text.size() || text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (LowerAscii(text[at + k]) != word[k]) return false;
    return true;
}

bool IsOneOf(std::string_view name, const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Elements that start a block or break the line: the text after them starts a new line.
bool BreaksLine(std::string_view name) {
    static constexpr std::array<std::string_view, 24> kNames = {
        "br", "p",  "div", "tr", "li", "table", "ul",         "ol",     "dl",   "dt",   "dd",    "hr",
        "h1", "h2", "h3",  "h4", "h5", "h6",    "blockquote", "center", "form", "body", "title", "pre"};
    return IsOneOf(name, kNames);
}

// Elements whose content a browser does not show as text.
bool HidesContent(std::string_view name) {
    static constexpr std::array<std::string_view, 4> kNames = {"script", "style", "title", "textarea"};
    return IsOneOf(name, kNames);
}

// A character reference at text[at] ('&'), as UTF-8, and how many bytes it takes; 0 bytes when none
// of those read starts there (the '&' is then a character of its own).
struct Reference {
    std::string utf8;
    size_t length = 0;
};

Reference ReadReference(std::string_view text, size_t at) {
    struct Named {
        std::string_view name, utf8;
    };
    static constexpr Named kNamed[] = {{"amp;", "&"},   {"lt;", "<"},   {"gt;", ">"},
                                       {"quot;", "\""}, {"apos;", "'"}, {"nbsp;", " "}};
    for (const Named& n : kNamed)
        if (StartsWithWord(text, at + 1, n.name)) return {std::string(n.utf8), n.name.size() + 1};
    size_t i = at + 1;
    if (i >= text.size() || text[i] != '#') return {};
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    char32_t code = 0;
    size_t digits = 0;
    for (; i < text.size() && digits < 8; ++i, ++digits) {
        const char c = LowerAscii(text[i]);
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
        if (value < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
    }
    if (digits == 0 || i >= text.size() || text[i] != ';') return {};
    // No character, or none that may stand in a page: the replacement character instead.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    Reference r;
    AppendUtf8(r.utf8, code);
    r.length = i + 1 - at;
    return r;
}

// Where the text goes on after the element whose content is hidden, its start tag ending before `at`:
// after its end tag, or at the end when it has none.
size_t AfterHiddenContent(std::string_view text, size_t at, std::string_view name) {
    for (size_t k = text.find("</", at); k != std::string_view::npos; k = text.find("</", k + 2)) {
        if (!StartsWithWord(text, k + 2, name)) continue;
        const size_t end = text.find('>', k);
        return end == std::string_view::npos ? text.size() : end + 1;
    }
    return text.size();
}

// The page's text as a browser lays it out: lines ended by '\n', a blank for each run of blanks.
std::string PageText(std::string_view page) {
    std::string text;
    text.reserve(page.size());
    bool blank = false, lineEnd = false;
    auto put = [&](std::string_view characters) {
        if (lineEnd) {
            if (!text.empty()) text += '\n';
        } else if (blank && !text.empty() && text.back() != '\n') {
            text += ' ';
        }
        lineEnd = blank = false;
        text += characters;
    };
    for (size_t i = 0; i < page.size();) {
        const char c = page[i];
        if (c == '<') {
            if (StartsWithWord(page, i, "<!--")) {
                const size_t end = page.find("-->", i + 4);
                i = end == std::string_view::npos ? page.size() : end + 3;
                continue;
            }
            size_t j = i + 1;
            const bool closing = j < page.size() && page[j] == '/';
            if (closing) ++j;
            const size_t nameStart = j;
            while (j < page.size() && IsAsciiAlnum(page[j]))
                ++j;
            // "<" before anything but a name, "!" or "?" is a character of the text.
            if (j == nameStart && !(j < page.size() && (page[j] == '!' || page[j] == '?'))) {
                put("<");
                ++i;
                continue;
            }
            std::string name(page.substr(nameStart, j - nameStart));
            std::transform(name.begin(), name.end(), name.begin(), LowerAscii);
            const size_t end = page.find('>', j);
            // A tag that never ends takes the rest of the page.
            if (end == std::string_view::npos) break;
            i = end + 1;
            if (BreaksLine(name)) lineEnd = true;
            if (!closing && HidesContent(name)) {
                i = AfterHiddenContent(page, i, name);
                lineEnd = true;
            }
            continue;
        }
        if (c == '&') {
            const Reference r = ReadReference(page, i);
            if (r.length > 0) {
                put(r.utf8);
                i += r.length;
                continue;
            }
        }
        if (IsPageBlank(c)) {
            blank = true;
            ++i;
            continue;
        }
        // A byte of a character: none of the bytes of a character beyond ASCII is markup.
        put(page.substr(i, 1));
        ++i;
    }
    return text;
}

}  // namespace

std::string WebAnswerText(std::string_view body) {
    const std::string read = Utf8Head(body, kReadWebAnswerBytes);
    const std::string laidOut = PageText(DecodeText(read));
    std::string shown;
    for (size_t start = 0; start <= laidOut.size();) {
        size_t end = laidOut.find('\n', start);
        if (end == std::string::npos) end = laidOut.size();
        std::string line = OneLineText(std::string_view(laidOut).substr(start, end - start));
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            if (!shown.empty()) shown += '\n';
            shown.append(line, first, line.find_last_not_of(' ') + 1 - first);
        }
        start = end + 1;
    }
    const bool cut = shown.size() > kShownWebAnswerBytes || read.size() < body.size();
    if (shown.size() > kShownWebAnswerBytes) shown = Utf8Head(shown, kShownWebAnswerBytes);
    if (cut) shown += kWebAnswerCut;
    return shown;
}

}  // namespace muv

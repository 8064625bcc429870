// What a web server answered, as the program shows it in a view of its own: the text that a browser
// would show of the page, as plain text and no longer than a few kB, so that nothing in the page is
// obeyed or fetched and no answer, however long, takes the window's time to lay out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace muv {

// The most of an answer's text that is shown, in bytes of UTF-8. A longer text is cut there, on a
// character's boundary, and ends in kWebAnswerCut.
inline constexpr std::size_t kShownWebAnswerBytes = 2000;
// The most of an answer that is read for that text; a longer answer is cut there too.
inline constexpr std::size_t kReadWebAnswerBytes = 64 * 1024;
// What ends the text of an answer that goes on beyond what is shown.
inline constexpr std::string_view kWebAnswerCut = "\n\xE2\x80\xA6 (answer cut)";

// The text of an answer page (HTML or plain text, in UTF-8 or Windows-1252) as plain text: markup is
// left out as a browser leaves it out (tags, comments, and what a script, style or title element
// holds), a tag that starts a block or breaks the line ends the line, runs of blanks and line ends in
// the page are one blank, and the character references &amp; &lt; &gt; &quot; &apos; &nbsp; and
// &#n; / &#xh; are read. Each line is shown as OneLineText shows it, without blanks around it; empty
// lines are left out.
std::string WebAnswerText(std::string_view body);

}  // namespace muv

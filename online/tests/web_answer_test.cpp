// A web server's answer as the program shows it: the page's text without its markup, and never more
// than the bound, whatever the server sent.
#include "online/web_answer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/cp1252.h"

namespace muv {
namespace {

using namespace std::string_literals;

TEST(WebAnswerText, ThePagesTextIsShownAndItsMarkupNeverObeyed) {
    // The import page's answer as a browser shows it.
    EXPECT_EQ(
        WebAnswerText("<HTML>\r\n<HEAD><TITLE>Import</TITLE>\r\n<style>body{color:red}</style></HEAD>\r\n"
                      "<BODY>\r\n<!-- result -->Result: 1 out of 1   records\r\n added<BR>\r\n"
                      "<script>alert('x<br>')</script>Warning: A &amp; B &lt;C&gt; &#8364;&#x5A;<br/>"
                      "</BODY></HTML>"),
        "Result: 1 out of 1 records added\nWarning: A & B <C> \xE2\x82\xACZ");
    // Nothing the page names is taken for more than text: an image, a style sheet and a link are
    // left out with their tags; a reference that names nothing, a lone "<" and "&" stay characters.
    EXPECT_EQ(WebAnswerText("<img src=\"/dev/zero\"><link rel=stylesheet href=\"file:///dev/zero\">"
                            "<a href=\"http://example.org/\">1 &lt 2 < 3 & &bogus; &#0; &#xD800;</a>"),
              "1 &lt 2 < 3 & &bogus; \xEF\xBF\xBD \xEF\xBF\xBD");
    // Windows-1252 text reads as such; a line break or a turn of direction inside a line is not obeyed.
    EXPECT_EQ(WebAnswerText("Jos\xE9 added"), "Jos\xC3\xA9 added");
    EXPECT_EQ(WebAnswerText("caf\xC3\xA9 \xE2\x80\xAEshown\x0Bnext"), "caf\xC3\xA9 shown\xE2\x86\xB5next");

    // A long answer is cut on a character's boundary, and says so.
    const std::string euros = std::string(kShownWebAnswerBytes - 1, 'a') + "\xE2\x82\xAC\xE2\x82\xAC";
    EXPECT_EQ(WebAnswerText(euros), std::string(kShownWebAnswerBytes - 1, 'a') + std::string(kWebAnswerCut));
    EXPECT_EQ(WebAnswerText(std::string(kShownWebAnswerBytes, 'a')), std::string(kShownWebAnswerBytes, 'a'));
    // So is one whose text lies beyond what is read of it.
    EXPECT_EQ(WebAnswerText("ok" + std::string(kReadWebAnswerBytes, ' ') + "later"),
              "ok" + std::string(kWebAnswerCut));
    // A tag that never ends takes the rest.
    EXPECT_EQ(WebAnswerText("shown<p class=\"x\nnot shown"), "shown");
}

// Random and mutated pages: whatever the bytes, the text is valid UTF-8 within the bound, holds no
// control character but its line ends and no character that shows as nothing.
TEST(WebAnswerText, RandomAndMutatedAnswersStayBoundedAndPlain) {
    std::mt19937 random(20240917);
    const std::string seeds[] = {
        "<HTML><BODY>Result: 1 out of 1 records added<BR></BODY></HTML>",
        "<html><head><title>x</title><script>var a = '</scr' + 'ipt>';</script></head><body>"
        "<p>Error: &quot;bad&quot; &#x263A;<br>line 2</p><!-- c --></body></html>",
        "Warning: Y=2024 M=09 D=17 Bad record: Duplicate\r\nResult: 0 out of 1 records added\r\n",
        "Jos\xE9 \x80\x81 M\xC3\xA1laga \xE2\x80\xAE \xEF\xBB\xBF",
    };
    const std::string alphabet = "<>/!-&#;x0123456789abp br scriptSTYLE\"'= \r\n\t\x0B\xE2\x80\xAE\xC3"s;
    for (int round = 0; round < 4000; ++round) {
        std::string page;
        switch (random() % 3) {
            case 0:
                for (size_t i = random() % 300; i > 0; --i)
                    page += static_cast<char>(random());
                break;
            case 1:
                for (size_t i = random() % 300; i > 0; --i)
                    page += alphabet[random() % alphabet.size()];
                break;
            default:
                page = seeds[random() % std::size(seeds)];
                for (size_t m = random() % 6; m > 0; --m) {
                    const size_t at = random() % (page.size() + 1);
                    page.insert(at, page.substr(random() % page.size(), random() % 40));
                    if (random() % 2 && at < page.size()) page[at] = alphabet[random() % alphabet.size()];
                }
                break;
        }
        // Now and then a long one, beyond the bound or beyond what is read.
        if (round % 50 == 0) page = std::string(random() % (2 * kReadWebAnswerBytes), 'y') + page;
        const std::string shown = WebAnswerText(page);
        ASSERT_TRUE(IsValidUtf8(shown)) << round;
        ASSERT_LE(shown.size(), kShownWebAnswerBytes + kWebAnswerCut.size()) << round;
        std::string lines = shown;
        std::string::size_type cut = lines.rfind(kWebAnswerCut);
        if (cut != std::string::npos && cut + kWebAnswerCut.size() == lines.size()) lines.resize(cut);
        for (size_t from = 0; !lines.empty() && from <= lines.size();) {
            size_t end = lines.find('\n', from);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(from, end - from);
            ASSERT_EQ(OneLineText(line), line) << round;
            ASSERT_FALSE(line.empty()) << round;
            from = end + 1;
        }
    }
}

}  // namespace
}  // namespace muv

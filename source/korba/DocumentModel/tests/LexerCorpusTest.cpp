// Real-world pages that no one here wrote: the HTML documentation that Debian
// packages install. Every page, tokenised and written back, gives itself again.

#include "DocumentModel/Lexer.h"
#include "InstalledPages.h"
#include "RecordingContext.h"
#include "Rebuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::u16string DecodeUtf8(const std::string& bytes) {
    std::u16string out;
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        auto cont = [&](size_t k) { return i + k < bytes.size() && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80; };
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && cont(1)) {
            cp = ((c & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 14 && cont(1) && cont(2)) {
            cp = ((c & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 30 && cont(1) && cont(2) && cont(3)) {
            cp = ((c & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) | ((bytes[i + 2] & 0x3F) << 6) | (bytes[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else if (cp != 0xFFFF) {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace

TEST(LexerCorpus, InstalledDocumentationPagesComeBackUnchanged) {
    std::vector<std::filesystem::path> pages = testpages::InstalledHtmlPages();
    if (pages.empty()) GTEST_SKIP() << "no HTML documentation installed";
    size_t checked = 0;
    for (const auto& page : pages) {
        std::u16string input = DecodeUtf8(testpages::PageBytes(page));
        testlex::Rebuilder context(input);
        HTMLParser::Lexer lexer(&context, 0);
        context.lexer = &lexer;
        int32_t result = lexer.Run();
        EXPECT_TRUE(result == 0 || result == -1) << page;
        if (context.out != input) {
            size_t at = 0;
            while (at < input.size() && at < context.out.size() && input[at] == context.out[at]) ++at;
            ADD_FAILURE() << page << ": differs at " << at << " near \""
                          << testlex::Narrow(input.substr(at > 40 ? at - 40 : 0, 80).c_str()) << "\"";
        }
        ++checked;
    }
    EXPECT_EQ(checked, pages.size());
}

// Tokenising a 5 MB page, beside libxml2's HTML parser reading the same bytes.
// The lexer alone is measured here (no run tree is built), so the ratio is a
// lower bound of what parsing into runs will cost.

#include "DocumentModel/Lexer.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <string>

namespace {

// A page of ordinary markup, repeated to 5 MB.
std::string MakePage() {
    const std::string block =
        "<div class=\"section\" id=\"s1\"><h2>Heading &amp; more</h2>\n"
        "<p>Some <b>bold</b> and <i>italic</i> text with a <a href=\"page.html#x\" title='link'>link</a>.</p>\n"
        "<!-- a comment -->\n<table border=1><tr><td>cell</td><td align=right>&nbsp;42</td></tr></table>\n"
        "<script type=\"text/javascript\">if (a < b && c > d) { x(); }</script>\n"
        "<ul><li>one<li>two<li>three</ul><br/><img src=\"a.png\" alt=\"\"></div>\n";
    std::string page = "<!DOCTYPE html><html><head><title>t</title></head><body>\n";
    while (page.size() < 5 * 1024 * 1024) page += block;
    return page + "</body></html>\n";
}

const std::string& Page() {
    static const std::string page = MakePage();
    return page;
}

class CountingContext : public IHTMLParserContext {
public:
    explicit CountingContext(const std::u16string& text) : IHTMLParserContext(nullptr), text_(text) {
        SetCharSource(&CountingContext::Read, this);
    }
    int32_t GetCodePage() override { return 65001; }
    bool IsRawTextContent() override { return raw_; }
    bool IsParsedContent() override { return !raw_; }
    bool BeginStartTag(const char16_t* name) override {
        pendingScript_ = name[0] == u's' && name[1] == u'c';
        ++tokens;
        return true;
    }
    bool EndStartTag(const char16_t*) override {
        raw_ = pendingScript_;
        return true;
    }
    bool BeginEndTag(const char16_t*) override {
        raw_ = false;
        ++tokens;
        return true;
    }
    char16_t AddCharacter(char16_t c) override { return c; }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}
    size_t tokens = 0;

private:
    static char16_t Read(void* self) {
        auto* c = static_cast<CountingContext*>(self);
        return c->pos_ < c->text_.size() ? c->text_[c->pos_++] : kEndOfInput;
    }
    const std::u16string& text_;
    size_t pos_ = 0;
    bool raw_ = false, pendingScript_ = false;
};

void BM_Lexer(benchmark::State& state) {
    std::u16string text(Page().begin(), Page().end());
    for (auto _ : state) {
        CountingContext context(text);
        HTMLParser::Lexer lexer(&context, 0);
        benchmark::DoNotOptimize(lexer.Run());
        benchmark::DoNotOptimize(context.tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Page().size()));
}
BENCHMARK(BM_Lexer)->Unit(benchmark::kMillisecond);

void BM_Libxml2HtmlReadMemory(benchmark::State& state) {
    const std::string& page = Page();
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "UTF-8",
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_Libxml2HtmlReadMemory)->Unit(benchmark::kMillisecond);

} // namespace

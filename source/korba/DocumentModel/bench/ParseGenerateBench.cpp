// Parsing a 5 MB page into runs and writing it back, beside libxml2's HTML
// parser building its tree from the same bytes. The write-back must give the
// page's bytes unchanged; a run that does not is reported as an error rather
// than timed. WEBZELL_BENCH_PAGE names a real page to measure instead of the
// made-up one.

#include "DocumentModel/HTMLOutput.h"
#include "DocumentModel/HTMLTreeParserContext.h"
#include "DocumentModel/OutputServices.h"
#include "DocumentModel/TagLibraryServices.h"
#include "../tests/HtmlPageRules.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Blocks of the kinds of markup pages hold: nested sections, tables with
// left-out end tags, lists, forms, entities, comments, scripts and styles,
// attributes in every quoting, stray end tags and misnested inline elements.
std::string MakePage() {
    static const char* const blocks[] = {
        "<div class=\"section\" id=\"s1\"><h2>Heading &amp; more</h2>\n"
        "<p>Some <b>bold</b> and <i>italic</i> text with a <a href=\"page.html#x\" title='link'>link</a>.</p>\n",
        "<!-- a comment -->\n<table border=1><tr><td>cell<td align=right>&nbsp;42</td></tr>\n"
        "<tr><th>head<td>&copy; 2024</table>\n",
        "<script type=\"text/javascript\">if (a < b && c > d) { x(\"</p>\"); }</script>\n",
        "<ul><li>one<li>two <em>stressed</em><li>three</ul><br/><img src=\"a.png\" alt=\"\"></div>\n",
        "<form action=\"/send\" method=post><input type=text name=q value=\"&quot;x&quot;\">"
        "<select name=s><option>a<option selected>b</select></form>\n",
        "<style>p > a { color: red; }</style><p>Stray end tag</span> and <b>mis<i>nested</b> text</i>\n",
        "<pre>  keep   spacing\n\tand tabs &lt;here&gt;\n</pre><hr><dl><dt>term<dd>definition</dl>\n",
        "<p class=intro>Long running paragraph text that carries no markup at all, as articles mostly do, "
        "so the text path of the parser gets its share of the page as well.</p>\n",
    };
    std::string page = "<!DOCTYPE html>\n<html><head><title>Benchmark page</title>"
                       "<meta charset=\"utf-8\"></head><body>\n";
    for (size_t i = 0; page.size() < 5 * 1024 * 1024; ++i) page += blocks[i % std::size(blocks)];
    return page + "</body></html>\n";
}

// The page measured: the made-up one, or a real page read from the file that
// WEBZELL_BENCH_PAGE names (such as a large page of installed documentation).
const char* RealPage() {
    const char* file = std::getenv("WEBZELL_BENCH_PAGE");
    return file && *file ? file : nullptr;
}

std::string ChosenPage() {
    const char* file = RealPage();
    if (!file) return MakePage();
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in || bytes.str().empty()) {
        std::fprintf(stderr, "cannot read the page %s\n", file);
        std::exit(2);
    }
    return bytes.str();
}

const std::string& Page() {
    static const std::string page = ChosenPage();
    return page;
}

// The page's UTF-8 as the UTF-16 the parser reads (the parse driver's
// decoding is not part of the measure); a byte that starts no valid sequence
// stands for itself.
std::u16string Utf16(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        int more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        char32_t c = more == 3 ? b & 0x07u : more == 2 ? b & 0x0Fu : more == 1 ? b & 0x1Fu : b;
        size_t n = 1;
        for (; more > 0 && n <= static_cast<size_t>(more); ++n) {
            if (i + n >= bytes.size() || (static_cast<unsigned char>(bytes[i + n]) & 0xC0) != 0x80) break;
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + n]) & 0x3Fu);
        }
        if (b >= 0x80 && (more == 0 || n != static_cast<size_t>(more) + 1)) {
            text.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
        i += n;
    }
    return text;
}

// The tests' page encoder and document type: tables of entity names, a
// plain HTML document.
using htmlpage::Doc;
using htmlpage::Encoder;

// Enough of HTML's content rules to make the parser repair nesting and imply
// elements the way it does for real pages; an OPTION may leave out its end tag,
// and paragraphs and inline elements hold HTML's phrasing elements, so that a
// real page's markup counts as valid where HTML says it is.
struct HtmlRules : htmlpage::ContentRules {
    HtmlRules() : ContentRules({TagIdFromName(u"OPTION", 0)}) {
        for (TagId id = 0; id < kBuiltinTagCount; ++id) inlineModel_[id] = InlineModel(id);
        for (TagId id : {TagIds::ABBR, TagIds::ACRONYM, TagIds::BDO, TagIds::BIG, TagIds::BUTTON, TagIds::CITE,
                         TagIds::CODE, TagIds::DFN, TagIds::INPUT, TagIds::KBD, TagIds::LABEL, TagIds::Q,
                         TagIds::SAMP, TagIds::SELECT, TagIds::SMALL, TagIds::SUB, TagIds::SUP, TagIds::TEXTAREA,
                         TagIds::TT, TagIds::VAR})
            phrasing_[id] = true;
    }
    bool IsAllowedIn(const DocTypeSpec* d, TagId model, TagId child) const override {
        if (model < kBuiltinTagCount && child < kBuiltinTagCount && inlineModel_[model] && phrasing_[child])
            return true;
        return ContentRules::IsAllowedIn(d, model, child);
    }

private:
    std::bitset<kBuiltinTagCount> inlineModel_, phrasing_;
};

// The program always has its built-in HTML tag library loaded, which gives
// every HTML element its spelling and says attribute names take the profile's
// case. Without one, every element counts as unknown to the libraries: its
// name and every attribute's written form are kept as read, the costliest
// case. The round trip is measured both ways.
class HtmlTagLibrary : public TagLibraryManager {
public:
    HtmlTagLibrary() {
        for (TagId id = 1; id < kBuiltinTagCount; ++id) {
            const char16_t* name = TagNameFromId(id);
            if (!name || !*name) continue;
            std::u16string_view n(name);
            // Element names only: no markers, pseudo-tags or prefixed names.
            if (n.find_first_not_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") != std::u16string_view::npos) continue;
            TagLibraryTag& tag = tags_[id];
            for (char16_t c : n) tag.name.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
            tag.formatContents = true;
            tag.builtinHtmlLibrary = true;
        }
    }
    const TagLibraryTag* GetTagLibraryForTag(const DocTypeSpec*, TagId id) override {
        return id < kBuiltinTagCount && !tags_[id].name.empty() ? &tags_[id] : nullptr;
    }
    const TagLibraryDirective* FindDirective(const DocTypeSpec*, const std::u16string&) override { return nullptr; }

private:
    TagLibraryTag tags_[kBuiltinTagCount];
};

// Installs a tag library for the life of a benchmark.
class LibraryScope {
public:
    explicit LibraryScope(TagLibraryManager* library) : saved_(GetTagLibraryRegistry()) {
        SetTagLibraryRegistry(library);
    }
    ~LibraryScope() { SetTagLibraryRegistry(saved_); }
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;

private:
    TagLibraryManager* saved_;
};

// Freeing a tree of a million small blocks leaves them on the C heap's
// quick-reuse lists; the heap merges them only at the next request for a
// larger block, whoever makes it. Asking for one at the end of each side's
// timed work charges that merging to the side whose frees caused it, not to
// the next one to allocate.
void SettleHeap() {
    void* block = std::malloc(4096);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One parse of the page into runs, its write-back and the tree's destruction,
// with the time of each step.
struct RoundTrip {
    const std::u16string text = Utf16(Page());
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    Encoder encoder;
    HtmlRules rules;
    Doc doc;
    RunFactory factory{"_RunFactory_Bench", 65536};
    double parseMs = 0, generateMs = 0, destroyMs = 0;
    std::string error;  // how the written page differs, when it does

    RoundTrip() { profile.SetLineBreakOverride(10); }

    // False when the page was not written back byte for byte.
    bool Once(benchmark::State* state) {
        auto t0 = Clock::now();
        RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
        {
            HTMLParserContext context(&profile, &rules, &encoder, &factory, &doc);
            context.throwAwayExtraEndTags = 0;  // stray end tags stay, as the source has them
            // The made-up page is valid under the rules here; a real page is
            // read without repair, as a page whose markup the user keeps.
            if (RealPage()) context.fixInvalidNesting = 0;
            context.ParseString(text.c_str(), -1, root, 0, 0);
        }
        parseMs += MsSince(t0);
        auto t1 = Clock::now();
        HTMLOutput out(&profile, &rules, &encoder, &doc, {});
        KorbaStringStream stream;
        RunRange whole;
        whole.Init(root, 1, root, kInnerEnd, 2);
        bool written = out.OutputRange(whole, &stream, 0);
        generateMs += MsSince(t1);
        if (state) state->PauseTiming();
        bool exact = written && stream.text == text;
        if (!exact) {
            size_t at = 0;
            while (at < text.size() && at < stream.text.size() && text[at] == stream.text[at]) ++at;
            // Sixty characters from there, each cut to its low byte: enough to see the place.
            auto near = [at](const std::u16string& t) {
                return std::string(t.begin() + static_cast<ptrdiff_t>(at),
                                   t.begin() + static_cast<ptrdiff_t>(std::min(t.size(), at + 60)));
            };
            error = "the written page differs from the parsed one at character " + std::to_string(at) + ": " +
                    near(text) + " | written: " + near(stream.text);
        }
        if (state) state->ResumeTiming();
        auto t2 = Clock::now();
        factory.DestroyRun(root);
        SettleHeap();
        destroyMs += MsSince(t2);
        return exact;
    }
};

// Round trips for as long as the benchmark asks, stopping at the first
// write-back that differs from the page.
void RunRoundTrips(benchmark::State& state, RoundTrip& trip) {
    for (auto _ : state) {
        if (!trip.Once(&state)) {
            state.SkipWithError(trip.error.c_str());
            break;
        }
    }
}

void BM_ParseAndGenerate(benchmark::State& state) {
    RoundTrip trip;
    RunRoundTrips(state, trip);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Page().size()));
    // Where the time goes: parse, write-back and tree destruction apiece.
    state.counters["parse_ms"] = benchmark::Counter(trip.parseMs, benchmark::Counter::kAvgIterations);
    state.counters["generate_ms"] = benchmark::Counter(trip.generateMs, benchmark::Counter::kAvgIterations);
    state.counters["destroy_ms"] = benchmark::Counter(trip.destroyMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParseAndGenerate)->Unit(benchmark::kMillisecond);

// libxml2's HTML parser building its tree from the page, and the tree freed.
void ReadWithLibxml2(const std::string& page) {
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "UTF-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

void BM_Libxml2HtmlReadMemory(benchmark::State& state) {
    const std::string& page = Page();
    for (auto _ : state) ReadWithLibxml2(page);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_Libxml2HtmlReadMemory)->Unit(benchmark::kMillisecond);

// Both, one after the other in every iteration, so that a busy machine weighs
// on the two alike: the ratio counter is the round trip's time over libxml2's.
void RoundTripOverLibxml2(benchmark::State& state) {
    RoundTrip trip;
    const std::string& page = Page();
    double libxml2Ms = 0;
    for (auto _ : state) {
        if (!trip.Once(nullptr)) {
            state.SkipWithError(trip.error.c_str());
            break;
        }
        auto t = Clock::now();
        ReadWithLibxml2(page);
        SettleHeap();
        libxml2Ms += MsSince(t);
    }
    double oursMs = trip.parseMs + trip.generateMs + trip.destroyMs;
    state.counters["ours_ms"] = benchmark::Counter(oursMs, benchmark::Counter::kAvgIterations);
    state.counters["parse_ms"] = benchmark::Counter(trip.parseMs, benchmark::Counter::kAvgIterations);
    state.counters["generate_ms"] = benchmark::Counter(trip.generateMs, benchmark::Counter::kAvgIterations);
    state.counters["destroy_ms"] = benchmark::Counter(trip.destroyMs, benchmark::Counter::kAvgIterations);
    state.counters["libxml2_ms"] = benchmark::Counter(libxml2Ms, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = libxml2Ms > 0 ? oursMs / libxml2Ms : 0;
}
void BM_RoundTripOverLibxml2(benchmark::State& state) {
    LibraryScope none(nullptr);
    RoundTripOverLibxml2(state);
}
BENCHMARK(BM_RoundTripOverLibxml2)->Unit(benchmark::kMillisecond);

// The same with the HTML tag library the program runs with.
void BM_RoundTripOverLibxml2WithHtmlLibrary(benchmark::State& state) {
    HtmlTagLibrary library;
    LibraryScope installed(&library);
    RoundTripOverLibxml2(state);
}
BENCHMARK(BM_RoundTripOverLibxml2WithHtmlLibrary)->Unit(benchmark::kMillisecond);

// A page opened once in a fresh process: no memory from earlier parses to
// reuse on either side. Run each alone (--benchmark_filter=FirstParse...) to
// compare the two.
void BM_FirstParseOurs(benchmark::State& state) {
    HtmlTagLibrary library;
    LibraryScope installed(&library);
    RoundTrip trip;
    RunRoundTrips(state, trip);
}
BENCHMARK(BM_FirstParseOurs)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_Libxml2HtmlReadMemory)->Name("BM_FirstParseLibxml2")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

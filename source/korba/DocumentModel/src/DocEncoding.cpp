#include "DocumentModel/DocEncoding.h"

#include "DocumentModel/Lexer.h"
#include "DocumentModel/NeighbourServices.h"
#include "TextUtil.h"
#include "base/WideCrt.h"

#include <algorithm>

namespace {

// The code pages offered for documents, with the facts the editor needs of
// each: web charset name, description, family code page, GDI character set,
// fonts and whether browsers know it. The platform has no multi-language
// service of its own, so this table stands in for it.
struct KnownCodePage {
    uint32_t codePage;
    const char16_t* webCharset;
    const char16_t* description;
    uint32_t family;
    int32_t gdiCharSet;
    const char16_t* proportionalFont;
    const char16_t* fixedFont;
    bool browser;
};

const KnownCodePage kKnownCodePages[] = {
    {874, u"windows-874", u"Thai (Windows)", 874, 222, u"Tahoma", u"Courier New", true},
    {932, u"shift_jis", u"Japanese (Shift_JIS)", 932, 128, u"MS PGothic", u"MS Gothic", true},
    {936, u"gb2312", u"Chinese Simplified (GB2312)", 936, 134, u"SimSun", u"NSimSun", true},
    {949, u"ks_c_5601-1987", u"Korean", 949, 129, u"Gulim", u"GulimChe", true},
    {950, u"big5", u"Chinese Traditional (Big5)", 950, 136, u"PMingLiU", u"MingLiU", true},
    {1200, u"utf-16", u"Unicode", 1200, 1, u"Arial", u"Courier New", true},
    {1201, u"unicodeFFFE", u"Unicode (Big-Endian)", 1200, 1, u"Arial", u"Courier New", true},
    {1250, u"windows-1250", u"Central European (Windows)", 1250, 238, u"Times New Roman", u"Courier New", true},
    {1251, u"windows-1251", u"Cyrillic (Windows)", 1251, 204, u"Times New Roman", u"Courier New", true},
    {1252, u"windows-1252", u"Western European (Windows)", 1252, 0, u"Times New Roman", u"Courier New", true},
    {1253, u"windows-1253", u"Greek (Windows)", 1253, 161, u"Times New Roman", u"Courier New", true},
    {1254, u"windows-1254", u"Turkish (Windows)", 1254, 162, u"Times New Roman", u"Courier New", true},
    {1255, u"windows-1255", u"Hebrew (Windows)", 1255, 177, u"Times New Roman", u"Courier New", true},
    {1256, u"windows-1256", u"Arabic (Windows)", 1256, 178, u"Times New Roman", u"Courier New", true},
    {1257, u"windows-1257", u"Baltic (Windows)", 1257, 186, u"Times New Roman", u"Courier New", true},
    {1258, u"windows-1258", u"Vietnamese (Windows)", 1258, 163, u"Times New Roman", u"Courier New", true},
    {10000, u"macintosh", u"Western European (Mac)", 1252, 77, u"Times New Roman", u"Courier New", false},
    {12000, u"utf-32", u"Unicode (UTF-32)", 1200, 1, u"Arial", u"Courier New", false},
    {12001, u"utf-32BE", u"Unicode (UTF-32 Big-Endian)", 1200, 1, u"Arial", u"Courier New", false},
    {20127, u"us-ascii", u"US-ASCII", 1252, 0, u"Times New Roman", u"Courier New", true},
    {20866, u"koi8-r", u"Cyrillic (KOI8-R)", 1251, 204, u"Times New Roman", u"Courier New", true},
    {21866, u"koi8-u", u"Cyrillic (KOI8-U)", 1251, 204, u"Times New Roman", u"Courier New", true},
    {28591, u"iso-8859-1", u"Western European (ISO)", 1252, 0, u"Times New Roman", u"Courier New", true},
    {28592, u"iso-8859-2", u"Central European (ISO)", 1250, 238, u"Times New Roman", u"Courier New", true},
    {28594, u"iso-8859-4", u"Baltic (ISO)", 1257, 186, u"Times New Roman", u"Courier New", true},
    {28595, u"iso-8859-5", u"Cyrillic (ISO)", 1251, 204, u"Times New Roman", u"Courier New", true},
    {28596, u"iso-8859-6", u"Arabic (ISO)", 1256, 178, u"Times New Roman", u"Courier New", true},
    {28597, u"iso-8859-7", u"Greek (ISO)", 1253, 161, u"Times New Roman", u"Courier New", true},
    {28598, u"iso-8859-8", u"Hebrew (ISO-Visual)", 1255, 177, u"Times New Roman", u"Courier New", true},
    {28599, u"iso-8859-9", u"Turkish (ISO)", 1254, 162, u"Times New Roman", u"Courier New", true},
    {28605, u"iso-8859-15", u"Latin 9 (ISO)", 1252, 0, u"Times New Roman", u"Courier New", true},
    {50000, u"x-user-defined", u"User Defined", 1252, 2, u"Arial", u"Courier New", false},
    {50220, u"iso-2022-jp", u"Japanese (JIS)", 932, 128, u"MS PGothic", u"MS Gothic", true},
    {50225, u"iso-2022-kr", u"Korean (ISO)", 949, 129, u"Gulim", u"GulimChe", true},
    {50932, u"_autodetect", u"Japanese (Auto-Select)", 932, 128, u"MS PGothic", u"MS Gothic", true},
    {51932, u"euc-jp", u"Japanese (EUC)", 932, 128, u"MS PGothic", u"MS Gothic", true},
    {51949, u"euc-kr", u"Korean (EUC)", 949, 129, u"Gulim", u"GulimChe", true},
    {52936, u"hz-gb-2312", u"Chinese Simplified (HZ)", 936, 134, u"SimSun", u"NSimSun", true},
    {65001, u"utf-8", u"Unicode (UTF-8)", 1200, 1, u"Arial", u"Courier New", true},
};

bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

std::u16string Trim(std::u16string s) {
    size_t b = 0;
    while (b < s.size() && IsSpace(s[b])) ++b;
    size_t e = s.size();
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

const auto& Hooks() { return DocumentModelHooks(); }

} // namespace

namespace DocEncoding {

EncodingTable& Table() {
    static EncodingTable table;
    if (!table.loaded) table.Load();
    return table;
}

void EncodingTable::Unload() {
    byName.clear();
    byCodePage.clear();
    loaded = false;
}

void EncodingTable::Load() {
    loaded = true;
    const std::map<std::u16string, std::u16string> mapper{{u"ks_c_5601-1987", u"euc-kr"}};
    const std::u16string omit[] = {u"x-user-defined", u"_autodetect"};
    for (const KnownCodePage& k : kKnownCodePages) {
        if (byCodePage.count(k.codePage)) continue;
        std::u16string web = k.webCharset;
        if (std::find(std::begin(omit), std::end(omit), web) != std::end(omit)) continue;
        auto entry = std::make_unique<CCharSetDoc>();
        auto mapped = mapper.find(web);
        entry->charsetName = mapped != mapper.end() ? mapped->second : web;
        entry->description = k.description;
        std::u16string d = entry->description;
        size_t paren = d.find(u'(');
        entry->shortDescription = Trim(paren == std::u16string::npos ? d : d.substr(0, paren));
        entry->shownInMenus = k.browser ? 1 : 0;
        entry->codePage = k.codePage;
        entry->familyCodePage = k.family;
        entry->gdiCharSet = k.gdiCharSet;
        entry->proportionalFont = k.proportionalFont;
        entry->fixedWidthFont = k.fixedFont;
        byName.emplace(dmtext::LowerCopy(entry->charsetName), entry.get());
        byCodePage.emplace(k.codePage, std::move(entry));
    }
    if (auto lookup = Hooks().lookupCharsetCodePage) {
        int cp = lookup(u"gb18030");
        if (cp > 0 && !byCodePage.count(static_cast<uint32_t>(cp))) {
            auto entry = std::make_unique<CCharSetDoc>();
            entry->charsetName = u"gb18030";
            auto key = Hooks().getStringByKey;
            entry->description = entry->shortDescription =
                key ? key("pagePropertiesDialog/gb18030_EncodingName") : u"Chinese Simplified (GB18030)";
            entry->shownInMenus = 1;
            entry->codePage = static_cast<uint32_t>(cp);
            entry->familyCodePage = 936;
            entry->gdiCharSet = 134;
            entry->proportionalFont = entry->fixedWidthFont = u"SimSun-18030";
            byName.emplace(u"gb18030", entry.get());
            byCodePage.emplace(entry->codePage, std::move(entry));
        }
    }
}

} // namespace DocEncoding

const CCharSetDoc* FindByCodePage(uint32_t codePage) {
    auto& t = DocEncoding::Table();
    auto it = t.byCodePage.find(codePage);
    return it == t.byCodePage.end() ? nullptr : it->second.get();
}

int32_t GetGdiCharSet(uint32_t codePage) {
    const CCharSetDoc* e = FindByCodePage(codePage);
    return e ? e->gdiCharSet : 0;
}

std::u16string GetDisplayName(uint32_t codePage) {
    const CCharSetDoc* e = FindByCodePage(codePage);
    return e ? e->shortDescription : u"Western";
}

const CCharSetDoc* FindByGdiCharSet(int32_t gdiCharSet) {
    for (auto& [cp, e] : DocEncoding::Table().byCodePage)
        if (e->gdiCharSet == gdiCharSet) return e.get();
    return nullptr;
}

int32_t CharsetToCodePage(const std::u16string& name) {
    if (name.empty()) return -1;
    auto& t = DocEncoding::Table();
    auto it = t.byName.find(dmtext::LowerCopy(name));
    if (it != t.byName.end()) return static_cast<int32_t>(it->second->codePage);
    auto lookup = Hooks().lookupCharsetCodePage;
    return lookup ? lookup(name) : -1;
}

bool AppendEncodingName(uint32_t codePage, std::u16string& name, std::u16string& label) {
    auto load = Hooks().loadString;
    label = load ? load(11517) : std::u16string();
    if (const CCharSetDoc* e = FindByCodePage(codePage)) {
        name = e->charsetName;
    } else {
        auto web = Hooks().codePageWebCharset;
        name = web ? web(static_cast<int>(codePage)) : std::u16string();
        if (name.empty()) return false;
    }
    label += name;
    return true;
}

bool ParseContentCharset(const std::u16string& text, std::u16string& name, int32_t& codePage) {
    std::u16string lower = dmtext::LowerCopy(text);
    size_t eq = lower.find(u"charset=");
    size_t colon = lower.find(u"charset:");
    size_t at = std::min(eq, colon);
    if (at == std::u16string::npos) return false;
    size_t i = at + 8;
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    std::u16string n = text.substr(i, end - i);
    while (!n.empty() && IsSpace(n.back())) n.pop_back();
    while (!n.empty() && (n.back() == u'\'' || n.back() == u'"')) n.pop_back();
    if (n.empty()) return false;
    int32_t cp = CharsetToCodePage(n);
    if (cp == -1) return false;
    name = n;
    codePage = cp;
    return true;
}

bool ParseXmlDeclEncoding(const std::u16string& text, std::u16string& name, int32_t& codePage) {
    std::u16string lower = dmtext::LowerCopy(text);
    size_t at = lower.find(u"encoding=");
    if (at == std::u16string::npos) return false;
    size_t q = at + 9;
    char16_t quote = q < text.size() ? text[q] : 0;
    size_t i = q + 1, end = i;
    while (end < text.size() && !IsSpace(text[end]) && text[end] != quote) ++end;
    name = i <= text.size() ? text.substr(std::min(i, text.size()), end - std::min(i, text.size())) : u"";
    codePage = CharsetToCodePage(name);
    return codePage != -1;
}

int32_t GetSystemDefaultCodePage() {
    auto charset = Hooks().uiCharSet;
    switch (charset ? charset() : 0) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    default: return 1252;
    }
}

int32_t GetNewDocumentCodePage() {
    auto pref = Hooks().defaultEncodingPreference;
    int cp = pref ? pref() : 65001;
    if (cp > 0 && FindByCodePage(static_cast<uint32_t>(cp))) return cp;
    return GetSystemDefaultCodePage();
}

bool UseDefaultEncodingForUnmarkedFiles() {
    auto pref = Hooks().useDefaultEncodingForUnmarkedFiles;
    return pref ? pref() : true;
}

void BuildEncodingMenuList(std::vector<std::pair<std::u16string, uint32_t>>& list) {
    auto& t = DocEncoding::Table();
    auto shown = [](const CCharSetDoc* e) { return e && e->shownInMenus; };
    if (const CCharSetDoc* utf8 = FindByCodePage(65001); shown(utf8)) list.emplace_back(utf8->description, 65001);
    const uint32_t unicode[] = {1200, 1201, 12000, 12001};
    for (auto& [cp, e] : t.byCodePage)
        if (std::find(std::begin(unicode), std::end(unicode), cp) != std::end(unicode) && shown(e.get()))
            list.emplace_back(e->description, cp);
    std::vector<std::pair<std::u16string, uint32_t>> rest;
    for (auto& [cp, e] : t.byCodePage)
        if (cp != 65001 && std::find(std::begin(unicode), std::end(unicode), cp) == std::end(unicode) &&
            shown(e.get()))
            rest.emplace_back(e->description, cp);
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list.insert(list.end(), rest.begin(), rest.end());
}

// ---------------------------------------------------------------- detecting source

EcodingDetectParserSource::EcodingDetectParserSource() { ResetDetection(); }

EcodingDetectParserSource::EcodingDetectParserSource(IParserTextFile* f) {
    file = f;
    startPosition = f ? f->GetPosition() : 0;
    ResetDetection();
}

int32_t EcodingDetectParserSource::ResetDetection() {
    total = asciiCount = controlCount = utf8Bytes = 0;
    skipCount = guess = utf8State = 0;
    width = 1;
    auto charset = Hooks().uiCharSet;
    bool japanese = charset && charset() == 128;
    guessState = japanese ? 0 : 5;
    return japanese ? 1 : 0;
}

int32_t EcodingDetectParserSource::Fill() {
    if (!file) {
        available = 0;
        return 0;
    }
    // The file's bytes are read whole at the first read: the buffer is sized
    // from what the file holds.
    if (!ownedBuffer) {
        std::u16string whole;
        std::vector<uint8_t> bytes;
        uint8_t chunk[65536];
        for (;;) {
            int64_t n = file->ReadRaw(chunk, sizeof chunk);
            if (n <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
            if (bytes.size() > static_cast<size_t>(INT32_MAX / 2)) break;
        }
        if (!ReplaceOwnedBuffer(static_cast<int32_t>(bytes.size()))) return available = 0;
        std::copy(bytes.begin(), bytes.end(), ownedBuffer);
        available = static_cast<int32_t>(bytes.size());
        return available;
    }
    available = 0;
    return 0;
}

void EcodingDetectParserSource::Rewind() {
    ParserSource::Rewind();
    if (file) {
        std::free(ownedBuffer);
        ownedBuffer = bufferStart = readPointer = nullptr;
        capacity = 0;
    }
    ResetDetection();
}

bool EcodingDetectParserSource::Unget(const char16_t* characters, int32_t count) {
    skipCount = count;
    return ParserSource::Unget(characters, count);
}

char16_t EcodingDetectParserSource::Count(char16_t c) {
    if (c == kEndOfInput) return c;
    if (skipCount > 0) {
        --skipCount;
        return c;
    }
    ++total;
    if (c < 0x80) {
        ++asciiCount;
        if (c < 32 && c != u'\t' && c != u'\n' && c != u'\r') ++controlCount;
    }
    if (guess == 0) {
        switch (guessState) {
        case 0:
            if (c == 0x1B) guess = 1;
            else if ((c >= 0x81 && c <= 0x8D) || (c >= 0x8F && c <= 0x9F)) guess = 2;
            else if (c == 0x8E) guessState = 1;
            else if (c >= 0xA1 && c <= 0xDF) guessState = 4;
            else if (c >= 0xE0 && c <= 0xEF) guessState = 2;
            else if (c >= 0xF0 && c <= 0xFE) guess = 3;
            break;
        case 1:
            if ((c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xA0) || (c >= 0xE0 && c <= 0xFC)) guess = 2;
            break;
        case 2:
            if ((c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xA0)) guess = 2;
            else if (c == 0xFD || c == 0xFE) guess = 3;
            break;
        case 4:
            if (c >= 0xF0 && c <= 0xFE) guess = 3;
            else if (c >= 0xE0 && c <= 0xEF) guessState = 3;
            break;
        case 3:
            if (c >= 0x81 && c <= 0x9F && c != 0x8E) guess = 2;
            else if (c == 0xFD || c == 0xFE) guess = 3;
            break;
        default:
            break;
        }
    }
    bool continuation = c >= 0x80 && c <= 0xBF;
    switch (utf8State) {
    case 0:
        if (c >= 0xC0 && c <= 0xDF) utf8State = 1;
        else if (c >= 0xE0 && c <= 0xEF) utf8State = 2;
        break;
    case 1:
        utf8State = 0;
        if (continuation) utf8Bytes += 2;
        break;
    case 2:
        utf8State = continuation ? 3 : 0;
        break;
    case 3:
        utf8State = 0;
        if (continuation) utf8Bytes += 3;
        break;
    }
    return c;
}

char16_t EcodingDetectParserSource::ReadChar() { return Count(ParserSource::ReadChar()); }

char16_t EcodingDetectParserSource::ReadByte() { return Count(ParserSource::ReadByte()); }

int32_t EcodingDetectParserSource::GetDetectedCodePage() {
    if (total <= 1) return -1;
    if (asciiCount == total && controlCount == 0) {
        auto ui = Hooks().uiCodePage;
        return ui ? ui() : 1252;
    }
    int32_t nonAscii = total - asciiCount;
    if (nonAscii > 0 && static_cast<int64_t>(utf8Bytes) * 100 / nonAscii >= 98) return 65001;
    if (guess == 2) return 932;
    if (guess == 3) return 51932;
    return -1;
}

// ---------------------------------------------------------------- detection context

DocEncodingParseContext::DocEncodingParseContext(HTMLEntityEncoder* e) : IHTMLParserContext(e) {
    dataMode = 0;
    skipOpenProcessingInstructions = 1;
    codePage = GetNewDocumentCodePage();
}

void DocEncodingParseContext::Attach(EcodingDetectParserSource* s) {
    source = s;
    SetCharSource(&ParserSource::ReadFrom, s);
}

bool DocEncodingParseContext::InServerBlock() { return IsGfmlTagId(currentTagId) || serverBlockDepth > 0; }

int32_t DocEncodingParseContext::GetCodePage() {
    auto cp = DocumentModelHooks().encoderCodePage;
    return cp && encoder ? cp(encoder) : codePage;
}

bool DocEncodingParseContext::BeginStartTag(const char16_t* name) {
    currentTagId = TagIdFromName(name, 0);
    if (currentTagId == TagIds::SCRIPT || currentTagId == TagIds::STYLE)
        ++rawDepth;
    else if (dmtext::EqualNoCase(name, u"gfoutput") || dmtext::EqualNoCase(name, u"gfmail"))
        ++serverBlockDepth;
    return true;
}

bool DocEncodingParseContext::BeginEndTag(const char16_t* name) {
    TagId id = TagIdFromName(name, 0);
    if (id == currentTagId) currentTagId = 0;
    if (id == TagIds::SCRIPT || id == TagIds::STYLE) {
        if (rawDepth > 0) --rawDepth;
    } else if (dmtext::EqualNoCase(name, u"gfoutput") || dmtext::EqualNoCase(name, u"gfmail")) {
        if (serverBlockDepth > 0) --serverBlockDepth;
    }
    return true;
}

bool DocEncodingParseContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t*,
                                           const char16_t*) {
    if (currentTagId != TagIds::META || !name || !value) return true;
    int32_t cp = -1;
    if (dmtext::EqualNoCase(name, u"CONTENT")) {
        std::u16string n;
        if (!ParseContentCharset(value, n, cp)) return true;
    } else if (dmtext::EqualNoCase(name, u"charset")) {
        cp = CharsetToCodePage(value);
        if (cp == -1) return true;
    } else {
        return true;
    }
    codePage = cp;
    declared = 1;
    return false;  // the first declaration decides: stop reading
}

bool DocEncodingParseContext::AddDirective(int32_t, const char16_t* text, int64_t length, bool) {
    if (!text || length < 14) return true;
    std::u16string t(text, static_cast<size_t>(length));
    if (!dmtext::StartsWithNoCase(t, u"<?xml") && !dmtext::StartsWithNoCase(t, u"xml")) return true;
    if (dmtext::LowerCopy(t).find(u"encoding=") == std::u16string::npos) return true;
    std::u16string n;
    int32_t cp = -1;
    ParseXmlDeclEncoding(t, n, cp);
    codePage = cp;
    declared = 1;
    return true;
}

int32_t DocEncodingParseContext::UngetChars(const char16_t* characters, int32_t count) {
    return source ? source->Unget(characters, count) : 0;
}

namespace {

int32_t DetectEncoding(DocEncodingParseContext& context, bool* declaredOut) {
    if (declaredOut) *declaredOut = false;
    context.codePage = GetSystemDefaultCodePage();
    if (auto set = DocumentModelHooks().setEncoderCodePage; set && context.encoder)
        set(context.encoder, context.codePage);
    context.rawDepth = 0;
    context.currentTagId = 0;
    context.declared = 0;
    {
        HTMLParser::Lexer lexer(&context, 0);
        lexer.Run();
    }
    if (declaredOut) *declaredOut = context.declared != 0;
    if ((!context.declared || context.codePage == -1) && context.source) {
        int32_t cp = context.source->GetDetectedCodePage();
        if (cp != -1) {
            context.codePage = cp;
            context.detected = 1;
            return cp;
        }
    }
    return context.codePage;
}

std::string ToUtf8(const std::u16string& s) { return wcrt::Utf16ToUtf8(s); }

} // namespace

int32_t DetectStringEncoding(DocEncodingParseContext& context, const std::u16string& text, bool* declared) {
    EcodingDetectParserSource source;
    if (!text.empty()) source.SetBuffer16(text.data(), static_cast<int32_t>(text.size()));
    context.Attach(&source);
    int32_t cp = DetectEncoding(context, declared);
    if (!text.empty() && !context.declared && context.autoDetect) {
        if (auto detect = DocumentModelHooks().detectCodePage) {
            int32_t found = detect(ToUtf8(text));
            if (found != -1) cp = context.codePage = found;
            context.detected = found != -1;
        }
    }
    context.Attach(nullptr);
    return cp;
}

int32_t DetectFileEncoding(DocEncodingParseContext& context, IParserTextFile* file, bool* declared) {
    EcodingDetectParserSource source(file);
    context.Attach(&source);
    int32_t cp = DetectEncoding(context, declared);
    context.Attach(nullptr);
    return cp;
}

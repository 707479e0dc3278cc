#include "Utility/StringTables.h"

#include "Utility/ConfigFileFind.h"
#include "Utility/ConfigFileOps.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FileCache.h"
#include "Utility/SimpleParser.h"
#include "Utility/UtilityServices.h"
#include "base/FileApi.h"
#include "base/WideCrt.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// One named set. Texts live in an arena that only grows, so a pointer handed out stays
// valid when a later definition replaces the text under its key.
struct StringMaps {
    StringMaps() { keys.reserve(20000); }
    std::unordered_map<std::u16string, const char16_t*> keys;
    std::unordered_map<uint32_t, const char16_t*> ids;
    std::deque<std::u16string> arena;

    const char16_t* Keep(const char16_t* text)
    {
        arena.emplace_back(text ? text : u"");
        return arena.back().c_str();
    }
    void SetKey(const std::u16string& key, const char16_t* text) { keys[key] = Keep(text); }
    void SetId(uint32_t id, const char16_t* text) { ids[id] = Keep(text); }
};

using SetTable = std::map<std::u16string, std::unique_ptr<StringMaps>>;

std::unique_ptr<SetTable> g_sets;
// Sets emptied out of the table; their texts may still be in use until FreeStringTables.
std::vector<std::unique_ptr<StringMaps>> g_retired;
bool g_dictionariesLoaded = false;
bool g_tablesLoaded = false;
StringLocalizer* g_localizer = nullptr;

StringMaps& GetSet(const char16_t* name)
{
    if (!g_sets) g_sets = std::make_unique<SetTable>();
    auto& slot = (*g_sets)[name ? name : kDefaultStringSet];
    if (!slot) slot = std::make_unique<StringMaps>();
    return *slot;
}

bool IsDecimal(const char16_t* text)
{
    if (!text || !*text) return false;
    for (const char16_t* p = text; *p; ++p) {
        if (*p < u'0' || *p > u'9') return false;
    }
    return true;
}

uint32_t ParseDecimal(const char16_t* text)
{
    return wcrt::wcstoul16(text, nullptr, 10);
}

void EnsureDictionaries()
{
    if (!g_dictionariesLoaded) LoadStringDictionaries();
}

void EnsureTables()
{
    if (!g_tablesLoaded) LoadStringTables();
}

// Translation of the localiser; empty when there is none.
std::u16string Translate(const std::string& utf8Key)
{
    if (!g_localizer) return {};
    std::u16string translated = g_localizer->Translate(utf8Key.c_str());
    if (translated == wcrt::Utf8ToUtf16(utf8Key)) return {};
    return translated;
}

bool EndsWithSlash(const char16_t* trailer)
{
    if (!trailer) return false;
    std::u16string_view t(trailer);
    while (!t.empty() && (t.back() == u' ' || t.back() == u'\t' || t.back() == u'\r' || t.back() == u'\n'))
        t.remove_suffix(1);
    return !t.empty() && t.back() == u'/';
}

// ----------------------------------------------------------------------------- table parsing

class StringParserContext : public SimpleParser {
public:
    StringParserContext(StringMaps& set, CArchive& records, std::vector<std::u16string>* messages)
        : SimpleParser(nullptr, false), m_set(set), m_records(records), m_messages(messages)
    {
    }

protected:
    enum Kind { other, stringTag, ifTag, elseTag };

    void OnError(const char16_t* message, const char16_t*, int, int, int) override
    {
        // String tables show nothing; the messages are only kept for whoever asked.
        if (m_messages) m_messages->emplace_back(message ? message : u"");
    }

    static Kind Classify(const char16_t* name)
    {
        std::u16string_view n(name ? name : u"");
        if (n == u"string") return stringTag;
        if (n == u"if") return ifTag;
        if (n == u"else") return elseTag;
        return other;
    }

    bool BeginStartTag(const char16_t* name) override
    {
        SimpleParser::BeginStartTag(name);
        m_kind = Classify(name);
        m_name = name ? name : u"";
        switch (m_kind) {
        case stringTag:
            if (m_skip == 0) {
                OpenElement(GetCurrentTagId(), name, false);
                m_id.clear();
                m_value.clear();
            }
            break;
        case ifTag:
            OpenElement(GetCurrentTagId(), name, false);
            m_condition = true;
            break;
        case elseTag:
            if (m_openNames.empty() || m_openNames.back() != u"if") {
                ReportError(u"<else> tags can only be used in <if> tags");
                return false;
            }
            break;
        case other:
            break;
        }
        return true;
    }

    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t*, const char16_t*) override
    {
        if (!name) return true;
        std::u16string_view n(name);
        std::u16string v = value ? value : u"";
        if (m_kind == stringTag && m_skip == 0) {
            if (n == u"id") m_id = v;
            else if (n == u"value") m_value = v;
        } else if (m_kind == ifTag) {
            if (n == u"product" && v != u"webzell") m_condition = false;
            if (n == u"platform" && v != u"windows") m_condition = false;
        }
        return true;
    }

    bool EndStartTag(const char16_t* trailer) override
    {
        TagId id = GetCurrentTagId();
        SimpleParser::EndStartTag(trailer);
        switch (m_kind) {
        case ifTag:
            m_conditions.push_back(m_condition);
            m_elseSeen.push_back(false);
            if (!m_condition) ++m_skip;
            if (EndsWithSlash(trailer)) return EndIf(id);
            break;
        case elseTag:
            if (m_elseSeen.empty()) break;
            if (m_elseSeen.back()) {
                ReportError(u"two <else/> tags in the same <if> tag");
                return false;
            }
            m_elseSeen.back() = true;
            if (m_conditions.back()) ++m_skip;
            else --m_skip;
            break;
        case stringTag:
            if (m_skip != 0) break;
            Define();
            if (EndsWithSlash(trailer)) return CloseElement(id, m_name.c_str());
            break;
        case other:
            break;
        }
        m_kind = other;
        return true;
    }

    bool BeginEndTag(const char16_t* name) override
    {
        SimpleParser::BeginEndTag(name);
        Kind kind = Classify(name);
        if (kind == stringTag && m_skip == 0) return CloseElement(GetCurrentTagId(), name);
        if (kind == ifTag) return EndIf(GetCurrentTagId());
        return true;
    }

private:
    bool EndIf(TagId id)
    {
        if (!CloseElement(id, u"if")) return false;
        if (m_conditions.empty()) return true;
        if (m_conditions.back() == m_elseSeen.back()) --m_skip;
        m_conditions.pop_back();
        m_elseSeen.pop_back();
        return true;
    }

    void Define()
    {
        if (m_id.empty()) ReportError(u"missing or empty \"id\" attribute in <string/> tag");
        if (IsDecimal(m_id.c_str())) {
            uint32_t id = ParseDecimal(m_id.c_str());
            if (id <= 65535) ReportError(u"string id is in the range reserved for resources (0-65535)");
            else if (m_set.ids.count(id)) ReportError(u"string id collides with a previously defined string");
            m_set.SetId(id, m_value.c_str());
            m_records << 1 << static_cast<int>(id) << CString(m_value.c_str());
        } else {
            if (m_set.keys.count(m_id)) ReportError(u"string id collides with a previously defined string");
            m_set.SetKey(m_id, m_value.c_str());
            m_records << 2 << CString(m_id.c_str()) << CString(m_value.c_str());
        }
    }

    StringMaps& m_set;
    CArchive& m_records;
    std::vector<std::u16string>* m_messages;
    Kind m_kind = other;
    std::u16string m_name;
    std::u16string m_id;
    std::u16string m_value;
    bool m_condition = true;
    std::vector<bool> m_conditions;
    std::vector<bool> m_elseSeen;
    int m_skip = 0;
};

} // namespace

// ------------------------------------------------------------------------------- localiser

void SetStringLocalizer(StringLocalizer* localizer) { g_localizer = localizer; }
StringLocalizer* GetStringLocalizer() { return g_localizer; }

// ------------------------------------------------------------------------------- loading

bool ParseStringTable(const char16_t* text, const char16_t* sourceName, const char16_t* setName,
                      std::u16string& records, std::vector<std::u16string>* messages)
{
    CMemFile memory(1024);
    bool parsed;
    {
        CArchive archive(&memory, CArchive::store, 4096);
        StringParserContext context(GetSet(setName), archive, messages);
        parsed = context.Parse(text, sourceName);
        archive.Close();
    }
    ULONGLONG length = memory.GetLength();
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    memory.SeekToBegin();
    if (length) memory.Read(bytes.data(), static_cast<UINT>(length));
    // Two bytes a character, little-endian; the records always have an even length.
    records.clear();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        records.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return parsed;
}

bool ParseStringTable(const char16_t* text, const char16_t* sourceName, const char16_t* setName,
                      std::u16string& records)
{
    return ParseStringTable(text, sourceName, setName, records, nullptr);
}

bool LoadStringTableFromCache(const std::u16string& records, const char16_t* setName)
{
    std::vector<BYTE> bytes;
    bytes.reserve(records.size() * 2);
    for (char16_t c : records) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    if (bytes.empty()) return true;
    StringMaps& set = GetSet(setName);
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive archive(&memory, CArchive::load);
    auto usedUp = [&] { return archive.IsBufferEmpty() && memory.GetPosition() >= memory.GetLength(); };
    try {
        while (!usedUp()) {
            int type = 0;
            archive >> type;
            if (type == 1) {
                int id = 0;
                CString value;
                archive >> id >> value;
                set.SetId(static_cast<uint32_t>(id), value);
            } else if (type == 2) {
                CString key, value;
                archive >> key >> value;
                set.SetKey(key.GetStdString(), value);
            } else {
                return false;
            }
        }
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

void LoadStringTableFile(const char16_t* path, const char16_t* fileName, const char16_t* setName)
{
    FILETIME time{};
    ConfigGetFileTimes(path, nullptr, nullptr, &time);
    CString cached;
    if (FileCacheLookup(path, time, u"strings", cached) && !cached.IsEmpty()) {
        LoadStringTableFromCache(cached.GetStdString(), setName);
        return;
    }
    CString text;
    try {
        ConfigFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        file.ReadAllText(text, true);
    } catch (CFileException* e) {
        e->Delete();
        return;
    }
    std::u16string records;
    ParseStringTable(text, fileName, setName, records);
    FileCacheStore(path, time, u"strings", records.c_str(), static_cast<int>(records.size()));
}

void LoadStringTableFileOnce(const char16_t* path, const char16_t* fileName, const char16_t* setName)
{
    if (!g_sets || g_sets->count(setName ? setName : kDefaultStringSet)) return;
    LoadStringTableFile(path, fileName, setName);
}

bool LoadStringDictionaries()
{
    if (g_dictionariesLoaded) return false;
    g_dictionariesLoaded = true;
    CString appFolder;
    appFolder.LoadString(437);
    CString folder = GetUtilityServices().GetProgramFolder();
    if (!appFolder.IsEmpty()) folder += appFolder + u"\\";
    folder += u"Resources\\";
    if (g_localizer) {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(CString(folder + u"*.zbin"), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                CString name(data.cFileName);
                if (name.Find(u"_mac") >= 0) continue;
                if (name.GetLength() < 5 || name.Right(5).CompareNoCase(u".zbin") != 0) continue;
                g_localizer->AddDictionary(folder + name);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
    }
    if (!g_tablesLoaded) LoadStringTables();
    return true;
}

void LoadStringTables()
{
    if (g_tablesLoaded) return;
    g_tablesLoaded = true;
    CString folder = GetConfigSharedFolder() + u"Strings\\";
    ConfigFileFind find(CString(folder + u"*.xml"));
    for (bool more = find.FindFile(); more; more = find.FindNextFile()) {
        if (find.IsDirectory()) continue;
        CString name = find.GetFileName();
        if (name.GetLength() < 4 || name.Right(4).CompareNoCase(u".xml") != 0) continue;
        LoadStringTableFile(folder + name, name, kDefaultStringSet);
    }
}

void ResetStringTables()
{
    if (!g_sets) return;
    for (auto& entry : *g_sets) g_retired.push_back(std::move(entry.second));
    g_sets->clear();
}

void FreeStringTables()
{
    g_sets.reset();
    g_retired.clear();
}

void ResetStringTablesForTesting()
{
    FreeStringTables();
    g_dictionariesLoaded = false;
    g_tablesLoaded = false;
}

// ------------------------------------------------------------------------------- lookups

bool GetStringByKey(CString& text, const char16_t* key)
{
    EnsureDictionaries();
    text.Empty();
    if (!key) return false;
    std::u16string translated = Translate(wcrt::Utf16ToUtf8(key));
    if (!translated.empty()) {
        text = translated.c_str();
        return true;
    }
    StringMaps& set = GetSet(kDefaultStringSet);
    auto it = set.keys.find(key);
    if (it == set.keys.end()) return false;
    text = it->second;
    return true;
}

const char16_t* GetStringPtrByKeyInSet(const char16_t* key, const char16_t* setName)
{
    if (!key) return u"";
    if (IsDecimal(key)) return GetStringPtrById(ParseDecimal(key), kDefaultStringSet);
    EnsureDictionaries();
    EnsureTables();
    StringMaps& set = GetSet(setName);
    auto it = set.keys.find(key);
    if (it != set.keys.end()) return it->second;
    CString text;
    if (!GetStringByKey(text, key)) return u"";
    set.SetKey(key, text);
    return set.keys[key];
}

const char16_t* GetStringPtrByKey(const char16_t* key) { return GetStringPtrByKeyInSet(key, kDefaultStringSet); }

const char16_t* GetStringPtrByKeyOr(const char16_t* key, const char16_t* fallback)
{
    const char16_t* text = GetStringPtrByKey(key);
    return *text ? text : fallback;
}

bool GetStringByKeyInSet(CString& text, const char16_t* key, const char16_t* setName)
{
    if (setName && wcrt::wcsicmp16(setName, kDefaultStringSet) != 0) {
        text = GetStringPtrByKeyInSet(key, setName);
        return !text.IsEmpty();
    }
    return GetStringByKey(text, key);
}

bool GetStringByUtf8Key(const char* key, CString& text)
{
    EnsureDictionaries();
    text.Empty();
    if (!key) return false;
    std::u16string translated = Translate(key);
    if (!translated.empty()) {
        text = translated.c_str();
        return true;
    }
    StringMaps& set = GetSet(kDefaultStringSet);
    auto it = set.keys.find(wcrt::Utf8ToUtf16(key));
    if (it == set.keys.end()) return false;
    text = it->second;
    return true;
}

const char16_t* GetStringPtrById(uint32_t id, const char16_t* setName)
{
    if (id > 65535) {
        EnsureTables();
        StringMaps& set = GetSet(setName);
        auto it = set.ids.find(id);
        return it != set.ids.end() ? it->second : u"";
    }
    StringMaps& set = GetSet(setName);
    auto it = set.ids.find(id);
    if (it != set.ids.end()) return it->second;
    CString text;
    text.LoadString(id);
    set.SetId(id, text);
    return set.ids[id];
}

bool GetStringById(CString& text, uint32_t id)
{
    text = GetStringPtrById(id, kDefaultStringSet);
    return !text.IsEmpty();
}

// ------------------------------------------------------------------------------- formatting

namespace {

struct Conversion {
    size_t start = 0;  // in the cleaned format
    size_t end = 0;
    int stars = 0;
    char kind = '?';   // i integer, c character, s string, f floating, p pointer, n count
    bool wide64 = false;
    int number = -1;
};

struct Slot {
    int stars[2] = {0, 0};
    long long integer = 0;
    double floating = 0;
    const void* pointer = nullptr;
};

char Classify(char16_t type)
{
    switch (type) {
    case u'd': case u'i': case u'o': case u'u': case u'x': case u'X': return 'i';
    case u'c': case u'C': return 'c';
    case u's': case u'S': return 's';
    case u'e': case u'f': case u'g': case u'G': return 'f';
    case u'p': return 'p';
    case u'n': return 'n';
    default: return '?';
    }
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Scans the conversions and removes the "^n" suffixes. True when a suffix was seen.
bool ScanFormat(const char16_t* format, std::u16string& cleaned, std::vector<Conversion>& conversions)
{
    bool requested = false;
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            cleaned.push_back(*p++);
            continue;
        }
        if (p[1] == u'%') {
            cleaned += u"%%";
            p += 2;
            continue;
        }
        Conversion conv;
        conv.start = cleaned.size();
        cleaned.push_back(*p++);
        while (*p && std::u16string_view(u" +-0#*").find(*p) != std::u16string_view::npos) {
            if (*p == u'*') ++conv.stars;
            cleaned.push_back(*p++);
        }
        while (IsDigit(*p)) cleaned.push_back(*p++);
        if (*p == u'.') {
            cleaned.push_back(*p++);
            if (*p == u'*') {
                ++conv.stars;
                cleaned.push_back(*p++);
            } else {
                while (IsDigit(*p)) cleaned.push_back(*p++);
            }
        }
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            conv.wide64 = true;
            cleaned += u"I64";
            p += 3;
        } else if (*p == u'h' || *p == u'l') {
            cleaned.push_back(*p++);
        } else if (*p == u'F' || *p == u'N') {
            ++p;  // far and near pointer sizes mean nothing here
        } else if (*p == u'L') {
            cleaned.push_back(*p++);
        }
        if (!*p) {
            conv.end = cleaned.size();
            conversions.push_back(conv);
            break;
        }
        conv.kind = Classify(*p);
        cleaned.push_back(*p++);
        conv.end = cleaned.size();
        if (*p == u'^') {
            requested = true;
            if (IsDigit(p[1])) {
                ++p;
                int number = 0;
                while (IsDigit(*p)) {
                    if (number < 1000) number = number * 10 + (*p - u'0');
                    ++p;
                }
                conv.number = number;
            }
        }
        conversions.push_back(conv);
    }
    return requested;
}

std::u16string FormatOne(const std::u16string& chunk, const Conversion& conv, const Slot& slot)
{
    const char16_t* f = chunk.c_str();
    auto call = [&](auto value) {
        switch (conv.stars) {
        case 0: return wcrt::Format(f, value);
        case 1: return wcrt::Format(f, slot.stars[0], value);
        default: return wcrt::Format(f, slot.stars[0], slot.stars[1], value);
        }
    };
    switch (conv.kind) {
    case 'i':
        if (conv.wide64) return call(slot.integer);
        return call(static_cast<int>(slot.integer));
    case 'c': return call(static_cast<int>(slot.integer));
    case 'f': return call(slot.floating);
    default: return call(slot.pointer);
    }
}

} // namespace

void FormatWithArgumentOrderV(CString& text, const char16_t* format, va_list args)
{
    text.Empty();
    if (!format) return;
    std::u16string cleaned;
    std::vector<Conversion> conversions;
    bool requested = ScanFormat(format, cleaned, conversions);

    bool reorder = requested && conversions.size() >= 2 && conversions.size() <= 16;
    int slots = 0;
    if (reorder) {
        std::vector<bool> seen(conversions.size(), false);
        for (const Conversion& conv : conversions) {
            if (conv.kind == '?' || conv.number < 0 || conv.number >= static_cast<int>(conversions.size()) ||
                seen[conv.number] || conv.stars > 2) {
                reorder = false;
                break;
            }
            seen[conv.number] = true;
            slots += 1 + conv.stars;
        }
        if (slots > 32) reorder = false;
    }
    if (!reorder) {
        text.FormatV(cleaned.c_str(), args);
        return;
    }

    // Take the arguments in the order of their numbers, each as its conversion reads it.
    std::vector<Slot> values(conversions.size());
    std::vector<size_t> byNumber(conversions.size());
    for (size_t k = 0; k < conversions.size(); ++k) byNumber[conversions[k].number] = k;
    for (size_t j = 0; j < conversions.size(); ++j) {
        const Conversion& conv = conversions[byNumber[j]];
        Slot& slot = values[byNumber[j]];
        for (int s = 0; s < conv.stars; ++s) slot.stars[s] = va_arg(args, int);
        switch (conv.kind) {
        case 'i': slot.integer = conv.wide64 ? va_arg(args, long long) : va_arg(args, int); break;
        case 'c': slot.integer = va_arg(args, int); break;
        case 'f': slot.floating = va_arg(args, double); break;
        default: slot.pointer = va_arg(args, const void*); break;
        }
    }

    std::u16string out;
    size_t at = 0;
    for (size_t k = 0; k < conversions.size(); ++k) {
        const Conversion& conv = conversions[k];
        if (conv.start > at) out += wcrt::Format(cleaned.substr(at, conv.start - at).c_str());
        out += FormatOne(cleaned.substr(conv.start, conv.end - conv.start), conv, values[k]);
        at = conv.end;
    }
    if (at < cleaned.size()) out += wcrt::Format(cleaned.substr(at).c_str());
    text = out.c_str();
}

void FormatWithArgumentOrderArgs(CString& text, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatWithArgumentOrderV(text, format, args);
    va_end(args);
}

void FormatStringByKeyArgs(CString& text, const char16_t* key, ...)
{
    CString format;
    if (!GetStringByKey(format, key)) {
        text.Empty();
        return;
    }
    va_list args;
    va_start(args, key);
    FormatWithArgumentOrderV(text, format, args);
    va_end(args);
}

void FormatStringByIdArgs(CString& text, uint32_t id, ...)
{
    CString format = GetStringPtrById(id, kDefaultStringSet);
    va_list args;
    va_start(args, id);
    FormatWithArgumentOrderV(text, format, args);
    va_end(args);
}

int MessageBoxByKey(const char16_t* key, UINT flags)
{
    CString text;
    GetStringByKey(text, key);
    return GetUtilityServices().AppMessageBox(text, flags);
}

int FormatMessageBoxByKeyArgs(const char16_t* key, UINT flags, ...)
{
    CString format, text;
    if (GetStringByKey(format, key)) {
        va_list args;
        va_start(args, flags);
        FormatWithArgumentOrderV(text, format, args);
        va_end(args);
    }
    return GetUtilityServices().AppMessageBox(text, flags);
}

// ------------------------------------------------------------------------------- folder names

void GetFolderDisplayName(CString& name, const char16_t* folderPath)
{
    name.Empty();
    CString folder(folderPath ? folderPath : u"");
    CString withSlash = folder;
    if (withSlash.IsEmpty() || withSlash[withSlash.GetLength() - 1] != u'\\') withSlash += u'\\';
    for (const char16_t* file : {u"_folderinfo.txt", u"_foldername.txt"}) {
        CString line;
        if (ReadConfigFirstLine(withSlash + file, line)) {
            line.Trim();
            if (!line.IsEmpty()) {
                name = line;
                return;
            }
        }
    }

    CString key = folder;
    key.MakeLower();
    key.Replace(u'\\', u'/');
    if (!key.IsEmpty() && key[key.GetLength() - 1] == u'/') key = key.Left(key.GetLength() - 1);
    int at = key.Find(u"/configuration/", 1);
    if (at > 0) key = key.Mid(at);
    key = CString(u"foldername") + key;
    CString text = GetStringPtrByKeyInSet(key, kDefaultStringSet);
    if (!text.IsEmpty() && text != key) {
        name = text;
        return;
    }

    CString trimmed = folder;
    if (!trimmed.IsEmpty() && trimmed[trimmed.GetLength() - 1] == u'\\') trimmed = trimmed.Left(trimmed.GetLength() - 1);
    int slash = trimmed.ReverseFind(u'\\');
    name = slash >= 0 ? trimmed.Mid(slash + 1) : trimmed;
}

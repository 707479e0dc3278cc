#include "Utility/LinkFileSelection.h"

#include "Utility/StringTables.h"

#include "base/FileApi.h"
#include "base/LastError.h"
#include "resources/ResourceLoader.h"

#include <mutex>

namespace {

const char16_t* const kSpecA = u"*.gif;*.jpg;*.jpeg;*.png;*.svg;*.psd|GIFf;JPEG;PNG ;8BIM";
const char16_t* const kSpecB = u"*.jpg;*.jpeg|JPEG";
const char16_t* const kSpecC = u"*.png|PNG ";
const char16_t* const kSpecD = u"*.gif|GIFf";
const char16_t* const kSpecE = u"*.psd|8BIM";
const char16_t* const kSpecF = u"*.psd;*.png|8BIM;PNG ";
const char16_t* const kSpecG = u"*.htm;*.html|TEXT";
const char16_t* const kSpecH = u"*.cgi|TEXT";
const char16_t* const kSpecI =
    u"*.asp;*.aspx;*.ascx;*.gfm;*.gfml;*.cs;*.css;*.htm;*.html;*.jsp;*.php;*.php3;*.php4;*.vb;*.gif;*.jpg;*.svg;"
    u"*.png|GIFf;JPEG;TEXT;PNG ";
const char16_t* const kSpecJ = u"*.map|****";
const char16_t* const kSpecK = u"*.class|****";
const char16_t* const kSpecL = u"*.ocx|****";
const char16_t* const kSpecM = u"*.js;*.vbs|****";
const char16_t* const kSpecN = u"*.dcr;*.dir;*.dxr|****";
const char16_t* const kSpecO = u"*.aam|****";
const char16_t* const kSpecP = u"*.spl;*.swf;*.swt|****";
const char16_t* const kSpecQ = u"*.fla|SPA ";
const char16_t* const kSpecR = u"*.css|TEXT";
const char16_t* const kSpecS = u"*.xml;*.rss|TEXT";
const char16_t* const kAllFiles = u"*.*|****";

struct FilterEntry {
    UINT descriptionId;
    const char16_t* patterns;
};

struct KindRow {
    UINT titleId;            // 0: the title is a key
    const char16_t* titleKey;
    FilterEntry entries[3];
    bool save;
    const char16_t* extension;
};

const KindRow kKinds[26] = {
    {14044, nullptr, {{14028, kSpecA}}, false, nullptr},
    {14068, nullptr, {{14028, kSpecA}}, false, nullptr},
    {14069, nullptr, {{14028, kSpecA}}, true, u".gif"},
    {0, u"images/saveWebImage", {}, true, nullptr},
    {0, u"images/openPixmoraFile", {{14028, kSpecE}}, false, nullptr},
    {14065, nullptr, {{14066, kSpecC}}, false, nullptr},
    {0, u"images/chooseOriginalAssetFile", {{14028, kSpecF}}, false, nullptr},
    {14042, nullptr, {{14027, kSpecG}}, false, nullptr},
    {14045, nullptr, {{14030, kSpecI}}, false, nullptr},
    {14047, nullptr, {}, false, nullptr},
    {14043, nullptr, {{14029, kSpecJ}}, false, nullptr},
    {14036, nullptr, {{14029, kSpecJ}}, true, nullptr},
    {14046, nullptr, {{14031, kSpecK}}, false, nullptr},
    {14039, nullptr, {{14001, kSpecL}}, false, nullptr},
    {14041, nullptr, {}, false, nullptr},
    {14048, nullptr, {{14054, kSpecN}, {14053, kSpecO}, {14055, kSpecP}}, false, nullptr},
    {14049, nullptr, {{14037, kSpecM}}, false, nullptr},
    {14051, nullptr, {{14060, kSpecR}}, false, nullptr},
    {14064, nullptr, {{14060, kSpecR}}, true, u".css"},
    {14042, nullptr, {{14027, kSpecH}}, false, nullptr},
    {14052, nullptr, {{14062, kSpecS}}, false, nullptr},
    {14050, nullptr, {{14054, kSpecN}}, false, nullptr},
    {14070, nullptr, {{14055, kSpecP}}, false, nullptr},
    {14050, nullptr, {{14054, kSpecN}, {14055, kSpecP}}, false, nullptr},
    {14073, nullptr, {{14072, kSpecQ}}, false, nullptr},
    {14040, nullptr, {}, false, nullptr},
};

CString LoadText(UINT id)
{
    return CString(res::LoadString(id).c_str());
}

// The extension of a link or path: from the last '.' after the last separator, dot included.
CString ExtensionOf(const CString& text)
{
    const std::u16string s = static_cast<const char16_t*>(text);
    const size_t slash = s.find_last_of(u"/\\");
    const size_t dot = s.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return CString();
    std::u16string ext = s.substr(dot);
    const size_t cut = ext.find_first_of(u"?#");
    if (cut != std::u16string::npos)
        ext.resize(cut);
    return CString(ext.c_str());
}

std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return s;
}

struct FolderMemory {
    std::mutex lock;
    CString folders[kBrowseKindCount];
    CString last;
};

FolderMemory& Memory()
{
    static FolderMemory* memory = new FolderMemory;
    return *memory;
}

int Slot(int kind)
{
    if (kind == 11)
        return 10;
    return (kind >= 0 && kind < kBrowseKindCount) ? kind : -1;
}

CopyPrompts*& InstalledPrompts()
{
    static CopyPrompts* prompts = nullptr;
    return prompts;
}

CopyPrompts& Prompts()
{
    static CopyPrompts defaults;
    return InstalledPrompts() ? *InstalledPrompts() : defaults;
}

} // namespace

void AddFileFilter(FileTypeFilter& filter, const char16_t* description, const char16_t* filterPatterns)
{
    const std::u16string spec = filterPatterns ? filterPatterns : u"";
    const size_t bar = spec.rfind(u'|');
    const std::u16string patterns = bar == std::u16string::npos ? spec : spec.substr(0, bar);
    filter.text += description ? description : u"";
    filter.text += u" (";
    filter.text += patterns.c_str();
    filter.text += u")|";
    filter.text += spec.c_str();
    filter.text += u"|";
    ++filter.count;
}

void AddFileFilterById(FileTypeFilter& filter, UINT descriptionId, const char16_t* patterns)
{
    AddFileFilter(filter, LoadText(descriptionId), patterns);
}

void AddAllFilesFilter(FileTypeFilter& filter, UINT descriptionId)
{
    AddFileFilterById(filter, descriptionId, kAllFiles);
    filter.text += u"|";
}

BrowseKindSetup GetBrowseKindSetup(int kind, const CString& currentLink, const CString* customItems, int customCount)
{
    BrowseKindSetup setup;
    if (kind == 26) {
        for (int i = 0; i < customCount; ++i) {
            std::u16string item = static_cast<const char16_t*>(customItems[i]);
            if (item.empty())
                continue;
            if (item.back() == u'|')
                item.pop_back();
            std::u16string description, patterns = item;
            const size_t open = item.find(u" (");
            if (open != std::u16string::npos) {
                description = item.substr(0, open);
                patterns = item.substr(open + 2);
            }
            const size_t close = patterns.find(u")|");
            if (close != std::u16string::npos)
                patterns = patterns.substr(close + 2);
            AddFileFilter(setup.filter, description.c_str(), patterns.c_str());
        }
        return setup;
    }
    if (kind < 0 || kind > 25)
        return setup;
    const KindRow& row = kKinds[kind];
    if (row.titleKey)
        GetStringByKey(setup.title, row.titleKey);
    else
        setup.title = LoadText(row.titleId);
    setup.saveDialog = row.save;
    if (row.extension)
        setup.defaultExtension = row.extension;
    if (kind == 3) {
        const std::u16string ext = Lower(static_cast<const char16_t*>(ExtensionOf(currentLink)));
        const char16_t* spec = kSpecB;
        if (ext == u".png")
            spec = kSpecC;
        else if (ext == u".gif")
            spec = kSpecD;
        AddFileFilterById(setup.filter, 14028, spec);
        setup.defaultExtension = ExtensionOf(currentLink);
        return setup;
    }
    for (const FilterEntry& entry : row.entries)
        if (entry.patterns)
            AddFileFilterById(setup.filter, entry.descriptionId, entry.patterns);
    AddAllFilesFilter(setup.filter, 14002);
    setup.extraOption = kind == 7 || kind == 8 || kind == 22 || kind == 23 || kind == 25;
    return setup;
}

CString GetRememberedBrowseFolder(int kind)
{
    const int slot = Slot(kind);
    if (slot < 0)
        return CString();
    std::lock_guard<std::mutex> guard(Memory().lock);
    return Memory().folders[slot];
}

void SetRememberedBrowseFolder(int kind, const CString& folder)
{
    const int slot = Slot(kind);
    if (slot < 0)
        return;
    std::lock_guard<std::mutex> guard(Memory().lock);
    Memory().folders[slot] = folder;
}

CString GetLastBrowseFolder()
{
    std::lock_guard<std::mutex> guard(Memory().lock);
    return Memory().last;
}

void SetLastBrowseFolder(const CString& folder)
{
    std::lock_guard<std::mutex> guard(Memory().lock);
    Memory().last = folder;
}

void RememberBrowseFolder(int kind, int memoryMode, const CString& folder)
{
    SetLastBrowseFolder(folder);
    if (memoryMode != 2)
        SetRememberedBrowseFolder(kind, folder);
}

CString RecallBrowseFolder(int kind, int memoryMode)
{
    return memoryMode == 0 ? GetRememberedBrowseFolder(kind) : CString();
}

bool IsFileOfMediaKind(const char16_t* path, int kind)
{
    if (!path || !*path)
        return false;
    const char16_t* spec = kind == 21 ? kSpecN : kind == 22 ? kSpecP : kind == 24 ? kSpecQ : nullptr;
    if (!spec)
        return false;
    const std::u16string ext = Lower(static_cast<const char16_t*>(ExtensionOf(CString(path))));
    if (ext.empty())
        return false;
    std::u16string patterns = spec;
    patterns = patterns.substr(0, patterns.find(u'|'));
    // Whole patterns only: "*.sw" must not match "*.swf".
    const std::u16string wanted = u"*" + ext;
    size_t start = 0;
    while (start <= patterns.size()) {
        const size_t end = patterns.find(u';', start);
        const std::u16string one = patterns.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (one == wanted)
            return true;
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool CopyPrompts::ConfirmReplace(const CString&) { return false; }
void CopyPrompts::ShowCopyError(const CString&) {}
void SetCopyPrompts(CopyPrompts* prompts) { InstalledPrompts() = prompts; }

namespace {

std::u16string FolderOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string NameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string NotePath(const std::u16string& path)
{
    return FolderOf(path) + u"_notes\\" + NameOf(path).substr(0, 27) + u".mno";
}

} // namespace

bool CopyFileWithDesignNote(const char16_t* source, const char16_t* destination, bool detailedErrors)
{
    const std::u16string from = source ? source : u"";
    std::u16string to = destination ? destination : u"";
    if (ExtensionOf(CString(to.c_str())).IsEmpty()) {
        const CString ext = ExtensionOf(CString(from.c_str()));
        if (!ext.IsEmpty()) {
            to += static_cast<const char16_t*>(ext);
            const DWORD attributes = GetFileAttributesW(to.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !Prompts().ConfirmReplace(CString(to.c_str())))
                return false;
        }
    }
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        const std::u16string note = NotePath(from);
        if (GetFileAttributesW(note.c_str()) != INVALID_FILE_ATTRIBUTES)
            CopyFileW(note.c_str(), NotePath(to).c_str(), FALSE);
        return true;
    }
    const DWORD error = GetLastError();
    const CString reason = error <= 14 ? LoadText(14008 + error) : LoadText(14024);
    CString message;
    message.Format(u"%s\n\n%s %d: %s", static_cast<const char16_t*>(LoadText(14007)),
                   static_cast<const char16_t*>(LoadText(14023)), static_cast<int>(error),
                   static_cast<const char16_t*>(reason));
    if (detailedErrors) {
        message += u"\n\n";
        message += LoadText(14003);
    }
    Prompts().ShowCopyError(message);
    return false;
}

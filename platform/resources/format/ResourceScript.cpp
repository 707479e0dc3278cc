#include "resources/ResourceScript.h"

#include "base/WideCrt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace res {

namespace {

// Window and control style names the scripts may use, with the platform's values.
const std::map<std::string, uint32_t>& StyleNames()
{
    static const std::map<std::string, uint32_t> names = {
        {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000u}, {"WS_CHILD", 0x40000000u},
        {"WS_MINIMIZE", 0x20000000u}, {"WS_VISIBLE", 0x10000000u}, {"WS_DISABLED", 0x08000000u},
        {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u},
        {"WS_MAXIMIZE", 0x01000000u}, {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u},
        {"WS_DLGFRAME", 0x00400000u}, {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u},
        {"WS_SYSMENU", 0x00080000u}, {"WS_THICKFRAME", 0x00040000u}, {"WS_GROUP", 0x00020000u},
        {"WS_TABSTOP", 0x00010000u}, {"WS_MINIMIZEBOX", 0x00020000u}, {"WS_MAXIMIZEBOX", 0x00010000u},
        {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_3DLOOK", 0x04}, {"DS_FIXEDSYS", 0x08},
        {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200},
        {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
        {"ES_LEFT", 0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4},
        {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20},
        {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80}, {"ES_NOHIDESEL", 0x100},
        {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2},
        {"BS_AUTOCHECKBOX", 0x3}, {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5},
        {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7}, {"BS_USERBUTTON", 0x8},
        {"BS_AUTORADIOBUTTON", 0x9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20},
        {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200},
        {"BS_CENTER", 0x300}, {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00},
        {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
        {"SS_LEFT", 0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3},
        {"SS_BLACKRECT", 0x4}, {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7},
        {"SS_GRAYFRAME", 0x8}, {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC},
        {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11},
        {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100},
        {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000},
        {"SS_PATHELLIPSIS", 0x8000},
        {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
        {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
        {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
        {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800},
        {"LBS_DISABLENOSCROLL", 0x1000}, {"LBS_NOSEL", 0x4000},
        {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3},
        {"CBS_OWNERDRAWFIXED", 0x10}, {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40},
        {"CBS_OEMCONVERT", 0x80}, {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200},
        {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
        {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
        {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
        {"WS_EX_ACCEPTFILES", 0x10}, {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80},
        {"WS_EX_WINDOWEDGE", 0x100}, {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400},
        {"WS_EX_RIGHT", 0x1000}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000},
        {"WS_EX_APPWINDOW", 0x40000},
    };
    return names;
}

// Ids every dialog shares; scripts may use them, the generated header leaves them to the
// window layer, which defines them.
const std::map<std::string, int64_t>& PredefinedSymbols()
{
    static const std::map<std::string, int64_t> names = {
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
        {"IDYES", 6}, {"IDNO", 7},    {"IDCLOSE", 8}, {"IDHELP", 9},  {"IDC_STATIC", -1},
    };
    return names;
}

const std::map<std::string, std::string>& ControlClasses()
{
    static const std::map<std::string, std::string> names = {
        {"button", "Button"},   {"edit", "Edit"},         {"static", "Static"},
        {"listbox", "ListBox"}, {"combobox", "ComboBox"}, {"scrollbar", "ScrollBar"},
    };
    return names;
}

const std::map<std::string, uint16_t>& MenuFlagNames()
{
    static const std::map<std::string, uint16_t> names = {
        {"grayed", ResMenuGrayed},       {"disabled", ResMenuDisabled},
        {"checked", ResMenuChecked},     {"default", ResMenuDefault},
        {"menubreak", ResMenuBreak},     {"menubarbreak", ResMenuBarBreak},
        {"rightjustify", ResMenuRightJustify},
    };
    return names;
}

constexpr uint32_t kControlDefaultStyle = 0x40000000u | 0x10000000u; // WS_CHILD | WS_VISIBLE

struct Token {
    bool quoted = false;
    std::string text; // UTF-8; escapes resolved for quoted tokens
};

bool IsIdentifier(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// Symbols are upper case, so that a misspelt lower-case flag is an error, not a new name.
bool IsSymbolName(const std::string& s)
{
    return IsIdentifier(s) && std::none_of(s.begin(), s.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c));
    });
}

bool ParseNumber(const std::string& s, int64_t& value)
{
    if (s.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || end != s.c_str() + s.size())
        return false;
    value = v;
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    out += wcrt::Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(cp)));
}

} // namespace

struct ResourceScriptCompiler::Parser {
    ResourceScriptCompiler& c;
    std::string file;
    std::string baseFolder;
    int line = 0;
    bool ok = true;

    void Error(const std::string& message)
    {
        c.m_errors.push_back({file, line, message});
        ok = false;
    }

    // Splits one line into tokens. False (with an error) on a broken quoted text.
    bool Tokenize(const std::string& text, std::vector<Token>& tokens)
    {
        tokens.clear();
        size_t i = 0;
        while (i < text.size()) {
            unsigned char ch = static_cast<unsigned char>(text[i]);
            if (ch == ' ' || ch == '\t' || ch == '\r') {
                ++i;
                continue;
            }
            if (ch == '#')
                break;
            Token t;
            if (ch == '"') {
                t.quoted = true;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    char c2 = text[i++];
                    if (c2 == '"') {
                        closed = true;
                        break;
                    }
                    if (c2 != '\\') {
                        t.text += c2;
                        continue;
                    }
                    if (i >= text.size())
                        break;
                    char e = text[i++];
                    switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 'r': t.text += '\r'; break;
                    case 't': t.text += '\t'; break;
                    case '\\': t.text += '\\'; break;
                    case '"': t.text += '"'; break;
                    case 'u': {
                        std::string hex = text.substr(i, 4);
                        int64_t v = 0;
                        if (hex.size() != 4 || !std::all_of(hex.begin(), hex.end(), ::isxdigit) ||
                            !ParseNumber("0x" + hex, v)) {
                            Error("\\u needs four hexadecimal digits");
                            return false;
                        }
                        AppendUtf8(t.text, static_cast<uint32_t>(v));
                        i += 4;
                        break;
                    }
                    default:
                        Error(std::string("unknown escape \\") + e);
                        return false;
                    }
                }
                if (!closed) {
                    Error("text without its closing quote");
                    return false;
                }
            } else {
                while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
                       text[i] != '"' && text[i] != '#')
                    t.text += text[i++];
            }
            tokens.push_back(std::move(t));
        }
        return true;
    }

    // <id> [SYMBOL] at tokens[pos]; advances pos.
    bool ReadId(const std::vector<Token>& t, size_t& pos, int64_t& id, const std::string& kind,
                bool allowSymbolDefinition = true)
    {
        if (pos >= t.size() || t[pos].quoted) {
            Error("an id is missing");
            return false;
        }
        const std::string& s = t[pos].text;
        if (ParseNumber(s, id)) {
            ++pos;
            if (allowSymbolDefinition && pos < t.size() && !t[pos].quoted && IsSymbolName(t[pos].text) &&
                !StyleNames().count(t[pos].text)) {
                if (!DefineSymbol(t[pos].text, id, kind))
                    return false;
                ++pos;
            }
            return true;
        }
        if (IsIdentifier(s) && LookupSymbol(s, id)) {
            ++pos;
            return true;
        }
        Error("'" + s + "' is neither a number nor a known symbol");
        return false;
    }

    bool LookupSymbol(const std::string& name, int64_t& value)
    {
        auto pre = PredefinedSymbols().find(name);
        if (pre != PredefinedSymbols().end()) {
            value = pre->second;
            return true;
        }
        for (const ScriptSymbol& s : c.m_symbols)
            if (s.name == name) {
                value = s.value;
                return true;
            }
        return false;
    }

    bool DefineSymbol(const std::string& name, int64_t value, const std::string& kind)
    {
        int64_t existing;
        if (LookupSymbol(name, existing)) {
            if (existing != value) {
                Error("symbol " + name + " is " + std::to_string(existing) + " already, not " +
                      std::to_string(value));
                return false;
            }
            return true; // the same command id named again (menus share commands)
        }
        c.m_symbols.push_back({name, value, kind});
        return true;
    }

    bool CheckRange(int64_t id, int64_t lo, int64_t hi, const char* what)
    {
        if (id < lo || id > hi) {
            Error(std::string(what) + " id " + std::to_string(id) + " is outside " +
                  std::to_string(lo) + ".." + std::to_string(hi));
            return false;
        }
        return true;
    }

    bool Define(uint32_t type, int64_t id)
    {
        auto key = std::make_pair(type, static_cast<uint32_t>(id));
        if (std::find(c.m_defined.begin(), c.m_defined.end(), key) != c.m_defined.end()) {
            Error("resource " + std::to_string(id) + " of this kind is defined twice");
            return false;
        }
        c.m_defined.push_back(key);
        return true;
    }

    bool ReadInt16(const std::vector<Token>& t, size_t& pos, int16_t& out)
    {
        int64_t v;
        if (pos >= t.size() || t[pos].quoted || !ParseNumber(t[pos].text, v) || v < INT16_MIN || v > INT16_MAX) {
            Error("a coordinate (number) is missing or out of range");
            return false;
        }
        out = static_cast<int16_t>(v);
        ++pos;
        return true;
    }

    bool ReadRect(const std::vector<Token>& t, size_t& pos, int16_t& x, int16_t& y, int16_t& cx, int16_t& cy)
    {
        return ReadInt16(t, pos, x) && ReadInt16(t, pos, y) && ReadInt16(t, pos, cx) && ReadInt16(t, pos, cy);
    }

    // Style flags from pos to the end: names or numbers, "-NAME" clears.
    bool ReadStyles(const std::vector<Token>& t, size_t pos, uint32_t& style)
    {
        for (; pos < t.size(); ++pos) {
            std::string s = t[pos].text;
            if (t[pos].quoted) {
                Error("unexpected text \"" + s + "\" among style flags");
                return false;
            }
            bool clear = !s.empty() && s[0] == '-';
            if (clear)
                s.erase(0, 1);
            std::vector<std::string> parts;
            std::stringstream ss(s);
            for (std::string part; std::getline(ss, part, '|');)
                if (!part.empty())
                    parts.push_back(part);
            for (const std::string& part : parts) {
                uint32_t bits;
                int64_t n;
                auto it = StyleNames().find(part);
                if (it != StyleNames().end())
                    bits = it->second;
                else if (ParseNumber(part, n) && n >= 0 && n <= 0xFFFFFFFFll)
                    bits = static_cast<uint32_t>(n);
                else {
                    Error("unknown style flag " + part);
                    return false;
                }
                style = clear ? (style & ~bits) : (style | bits);
            }
        }
        return true;
    }

    bool ReadText(const std::vector<Token>& t, size_t& pos, std::u16string& out, const char* what)
    {
        if (pos >= t.size() || !t[pos].quoted) {
            Error(std::string(what) + " needs a quoted text");
            return false;
        }
        out = wcrt::Utf8ToUtf16(t[pos].text);
        ++pos;
        return true;
    }

    bool ReadFileBytes(const std::string& relative, std::vector<uint8_t>& bytes)
    {
        if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos) {
            Error("image path '" + relative + "' must be relative, with '/' separators");
            return false;
        }
        std::stringstream ss(relative);
        for (std::string part; std::getline(ss, part, '/');)
            if (part == "..") {
                Error("image path '" + relative + "' leaves the script's folder");
                return false;
            }
        std::string path = baseFolder.empty() ? relative : baseFolder + "/" + relative;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Error("cannot read image " + path);
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (bytes.size() < 8 || std::memcmp(bytes.data(), kPng, 8) != 0) {
            Error("image " + path + " is not a PNG file");
            return false;
        }
        c.m_inputs.push_back(path);
        return true;
    }

    // ---- statements -------------------------------------------------------------------------

    std::istringstream* in = nullptr;

    bool NextLine(std::vector<Token>& tokens)
    {
        std::string text;
        while (std::getline(*in, text)) {
            ++line;
            if (!Tokenize(text, tokens))
                continue;
            if (!tokens.empty())
                return true;
        }
        return false;
    }

    static bool IsKeyword(const std::vector<Token>& t, const char* word)
    {
        return !t.empty() && !t[0].quoted && t[0].text == word;
    }

    void ParseStrings()
    {
        std::vector<Token> t;
        int64_t lastId = -1;
        std::u16string lastText;
        auto flush = [&] {
            if (lastId >= 0)
                c.m_bundle.AddString(static_cast<uint32_t>(lastId), lastText);
            lastId = -1;
        };
        int startLine = line;
        while (NextLine(t)) {
            if (IsKeyword(t, "end")) {
                flush();
                return;
            }
            size_t pos = 0;
            if (t[0].quoted) {
                if (lastId < 0) {
                    Error("continued text without a string before it");
                    continue;
                }
            } else {
                flush();
                int64_t id;
                if (!ReadId(t, pos, id, "string") || !CheckRange(id, 0, 0xFFFF, "string") ||
                    !Define(kTypeString, id))
                    continue;
                if (pos >= t.size() || !t[pos].quoted) {
                    Error("string " + std::to_string(id) + " needs a quoted text");
                    continue;
                }
                lastId = id;
                lastText.clear();
            }
            for (; pos < t.size(); ++pos) {
                if (!t[pos].quoted) {
                    Error("unexpected '" + t[pos].text + "' after the text");
                    break;
                }
                lastText += wcrt::Utf8ToUtf16(t[pos].text);
            }
        }
        flush();
        line = startLine;
        Error("strings block without its end");
    }

    bool ParseMenuItems(std::vector<ResMenuItem>& items, int depth)
    {
        std::vector<Token> t;
        int startLine = line;
        while (NextLine(t)) {
            if (IsKeyword(t, "end"))
                return true;
            ResMenuItem item;
            size_t pos = 1;
            if (IsKeyword(t, "separator")) {
                item.flags = ResMenuSeparator;
                if (t.size() > 1)
                    Error("a separator takes nothing after it");
                items.push_back(item);
                continue;
            }
            bool popup = IsKeyword(t, "popup");
            if (!popup && !IsKeyword(t, "item")) {
                Error("expected item, popup, separator or end in a menu, found '" + t[0].text + "'");
                continue;
            }
            if (!ReadText(t, pos, item.text, popup ? "popup" : "item"))
                continue;
            int64_t id = 0;
            bool hasId = pos < t.size() && !t[pos].quoted && !MenuFlagNames().count(t[pos].text);
            if (!popup && !hasId) {
                Error("a menu item needs a command id");
                continue;
            }
            if (hasId && (!ReadId(t, pos, id, "command") || !CheckRange(id, 0, 0xFFFFFFFFll, "command")))
                continue;
            item.id = static_cast<uint32_t>(id);
            bool flagsOk = true;
            for (; pos < t.size(); ++pos) {
                auto it = MenuFlagNames().find(t[pos].text);
                if (t[pos].quoted || it == MenuFlagNames().end()) {
                    Error("unknown menu flag '" + t[pos].text + "'");
                    flagsOk = false;
                    break;
                }
                item.flags |= it->second;
            }
            if (!flagsOk)
                continue;
            if (popup) {
                item.flags |= ResMenuPopup;
                if (depth >= 16) {
                    Error("menus nest too deep");
                    return false;
                }
                if (!ParseMenuItems(item.items, depth + 1))
                    return false;
            }
            items.push_back(std::move(item));
        }
        line = startLine;
        Error("menu block without its end");
        return false;
    }

    void ParseMenu(const std::vector<Token>& head)
    {
        size_t pos = 1;
        int64_t id;
        bool good = ReadId(head, pos, id, "menu") && CheckRange(id, 1, 0xFFFF, "menu") && Define(kTypeMenu, id);
        if (good && pos < head.size())
            Error("unexpected '" + head[pos].text + "' after the menu id");
        ResMenu menu;
        if (ParseMenuItems(menu.items, 0) && good)
            c.m_bundle.AddMenu(static_cast<uint32_t>(id), menu);
    }

    void ParseDialog(const std::vector<Token>& head)
    {
        size_t pos = 1;
        int64_t id = 0;
        ResDialog d;
        bool good = ReadId(head, pos, id, "dialog") && CheckRange(id, 1, 0xFFFF, "dialog") &&
                    Define(kTypeDialog, id) && ReadRect(head, pos, d.x, d.y, d.cx, d.cy);
        if (good && pos < head.size())
            Error("unexpected '" + head[pos].text + "' after the dialog rectangle");
        std::vector<Token> t;
        int startLine = line;
        while (NextLine(t)) {
            if (IsKeyword(t, "end")) {
                if (good)
                    c.m_bundle.AddDialog(static_cast<uint32_t>(id), d);
                return;
            }
            size_t p = 1;
            if (IsKeyword(t, "caption")) {
                ReadText(t, p, d.caption, "caption");
            } else if (IsKeyword(t, "class")) {
                ReadText(t, p, d.className, "class");
            } else if (IsKeyword(t, "font")) {
                int16_t points = 0;
                if (ReadInt16(t, p, points) && ReadText(t, p, d.fontFace, "font")) {
                    if (points <= 0)
                        Error("font size must be positive");
                    d.fontPointSize = static_cast<uint16_t>(points);
                }
            } else if (IsKeyword(t, "style")) {
                ReadStyles(t, 1, d.style);
            } else if (IsKeyword(t, "exstyle")) {
                ReadStyles(t, 1, d.exStyle);
            } else if (IsKeyword(t, "control")) {
                ResDialogControl ctl;
                ctl.style = kControlDefaultStyle;
                if (p >= t.size()) {
                    Error("control needs a class");
                    continue;
                }
                if (t[p].quoted) {
                    ctl.className = wcrt::Utf8ToUtf16(t[p].text);
                } else {
                    auto it = ControlClasses().find(t[p].text);
                    if (it == ControlClasses().end()) {
                        Error("unknown control class '" + t[p].text + "' (quote other class names)");
                        continue;
                    }
                    ctl.className = wcrt::Utf8ToUtf16(it->second);
                }
                ++p;
                int64_t cid;
                if (!ReadId(t, p, cid, "control") || !CheckRange(cid, -1, 0xFFFF, "control"))
                    continue;
                ctl.id = static_cast<int32_t>(cid);
                if (!ReadText(t, p, ctl.text, "control") || !ReadRect(t, p, ctl.x, ctl.y, ctl.cx, ctl.cy) ||
                    !ReadStyles(t, p, ctl.style))
                    continue;
                if (ctl.id != -1 && d.FindControl(ctl.id)) {
                    Error("control id " + std::to_string(ctl.id) + " appears twice in dialog " + std::to_string(id));
                    continue;
                }
                d.controls.push_back(std::move(ctl));
            } else {
                Error("unexpected '" + t[0].text + "' in a dialog");
            }
        }
        line = startLine;
        Error("dialog block without its end");
    }

    void ParseImage(const std::vector<Token>& t, uint32_t type, const char* kind)
    {
        size_t pos = 1;
        int64_t id;
        if (!ReadId(t, pos, id, kind) || !CheckRange(id, 1, 0xFFFF, kind) || !Define(type, id))
            return;
        if (pos >= t.size() || !t[pos].quoted) {
            Error(std::string(kind) + " needs a quoted file path");
            return;
        }
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(t[pos].text, bytes))
            return;
        if (pos + 1 < t.size()) {
            Error("unexpected '" + t[pos + 1].text + "' after the file path");
            return;
        }
        c.m_bundle.Add(type, static_cast<uint32_t>(id), std::move(bytes));
    }

    bool Run(const std::string& text)
    {
        std::istringstream stream(text);
        in = &stream;
        std::vector<Token> t;
        while (NextLine(t)) {
            if (t[0].quoted) {
                Error("a statement cannot start with a text");
            } else if (t[0].text == "strings") {
                if (t.size() > 1)
                    Error("'strings' takes nothing after it");
                ParseStrings();
            } else if (t[0].text == "menu") {
                ParseMenu(t);
            } else if (t[0].text == "dialog") {
                ParseDialog(t);
            } else if (t[0].text == "bitmap") {
                ParseImage(t, kTypeBitmap, "bitmap");
            } else if (t[0].text == "icon") {
                ParseImage(t, kTypeIcon, "icon");
            } else if (t[0].text == "cursor") {
                ParseImage(t, kTypeCursor, "cursor");
            } else if (t[0].text == "png") {
                ParseImage(t, kTypePng, "png");
            } else {
                Error("unknown statement '" + t[0].text + "'");
            }
        }
        in = nullptr;
        return ok;
    }
};

ResourceScriptCompiler::ResourceScriptCompiler() = default;

bool ResourceScriptCompiler::AddFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        m_errors.push_back({hostPath, 0, "cannot read the script"});
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_inputs.push_back(hostPath);
    size_t slash = hostPath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash);
    return AddText(text, hostPath, folder);
}

bool ResourceScriptCompiler::AddText(const std::string& text, const std::string& name, const std::string& baseFolder)
{
    Parser p{*this, name, baseFolder};
    std::string body = text;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        body.erase(0, 3);
    return p.Run(body);
}

std::string ResourceScriptCompiler::IdsHeader() const
{
    std::string out =
        "// Resource ids of the program's resource bundle. Generated from the resource scripts\n"
        "// by the resource compiler: edit the scripts, not this file.\n"
        "#pragma once\n\n";
    for (const ScriptSymbol& s : m_symbols)
        out += "#define " + s.name + " " + std::to_string(s.value) + "\n";
    return out;
}

} // namespace res

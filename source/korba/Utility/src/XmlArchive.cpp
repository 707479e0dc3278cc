#include "Utility/XmlArchive.h"

#include "DocumentModel/HTMLParserContext.h"
#include "DocumentModel/Lexer.h"
#include "Utility/MellFile.h"
#include "Utility/URLHelpers.h"
#include "Utility/UtilityServices.h"
#include "base/WideCrt.h"
#include "framework/CFile.h"
#include "framework/Exceptions.h"

#include <algorithm>
#include <initializer_list>

namespace Serialization {

namespace {

// Message-box style of a file error report: an OK button and the exclamation icon.
constexpr UINT kFileErrorBoxStyle = 0x0000 | 0x0030;

bool NamesEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string ToUtf8(const char16_t* text) { return wcrt::Utf16ToUtf8(text ? text : u""); }
std::u16string ToUtf16(const std::string& text) { return wcrt::Utf8ToUtf16(text); }

XmlNode* CreateCompound(const std::string& name) { return new XmlNode(name, true); }
XmlNode* CreateString(const std::string& name) { return new XmlNode(name, false); }

} // namespace

// ------------------------------------------------------------------------------------ nodes

XmlNode* XmlNode::GetChildAt(int index) const
{
    return index >= 0 && index < GetChildCount() ? m_children[index].get() : nullptr;
}

XmlNode* XmlNode::FindChild(const std::string& name, int index) const
{
    for (const auto& child : m_children) {
        if (NamesEqual(child->GetName(), name) && index-- == 0) return child.get();
    }
    return nullptr;
}

int XmlNode::CountChildren(const std::string& name) const
{
    return static_cast<int>(std::count_if(m_children.begin(), m_children.end(),
                                          [&](const auto& child) { return NamesEqual(child->GetName(), name); }));
}

XmlNode* XmlNode::AddChild(XmlNode* child)
{
    if (!child) return nullptr;
    child->m_parent = this;
    m_children.emplace_back(child);
    return child;
}

// ------------------------------------------------------------------------------------ factory

XmlArchiveFactory& XmlArchiveFactory::Get()
{
    static XmlArchiveFactory* factory = [] {
        auto* f = new XmlArchiveFactory;
        f->Register(kindCompound, &CreateCompound);
        for (int32_t kind = 1; kind < kXmlValueKindCount; ++kind) f->Register(kind, &CreateString);
        return f;
    }();
    return *factory;
}

bool XmlArchiveFactory::Register(int32_t kind, Creator creator)
{
    return m_creators.emplace(kind, creator).second;
}

XmlNode* XmlArchiveFactory::Create(int32_t kind, const std::string& name) const
{
    auto it = m_creators.find(kind);
    return it == m_creators.end() || !it->second ? nullptr : it->second(name);
}

// ------------------------------------------------------------------------------------ iterator

XmlNode* XmlArchiveIterator::Enter(const std::string& name, int32_t kind, int index)
{
    if (m_mode == 1) {
        XmlNode* node = XmlArchiveFactory::Get().Create(kind, name);
        if (!node) return nullptr;
        if (m_current) {
            m_current->AddChild(node);
        } else {
            delete *m_rootSlot;
            *m_rootSlot = node;
        }
        return m_current = node;
    }
    if (!*m_rootSlot) return nullptr;
    XmlNode* found = nullptr;
    // Below an element that was missing nothing can be found.
    if (m_misses == 0) {
        if (m_current) found = m_current->FindChild(name, index);
        else if (NamesEqual((*m_rootSlot)->GetName(), name)) found = *m_rootSlot;
    }
    if (!found) {
        ++m_misses;
        return nullptr;
    }
    return m_current = found;
}

int XmlArchiveIterator::CountChildren(const std::string& name)
{
    return m_current ? m_current->CountChildren(name) : 0;
}

XmlNode* XmlArchiveIterator::Leave(const std::string&, int32_t, int)
{
    if (m_mode == 0 && m_misses > 0) {
        --m_misses;
        return nullptr;
    }
    if (!m_current) return nullptr;
    m_current = m_current->GetParent();
    return m_current;
}

// ------------------------------------------------------------------------------------ words

const XmlArchive::WordTable* XmlArchive::TableFor(int32_t kind)
{
    using Words = std::initializer_list<std::pair<int32_t, const char16_t*>>;
    static const std::map<int32_t, WordTable> tables = [] {
        std::map<int32_t, WordTable> t;
        auto add = [&t](int32_t kind, Words words) {
            WordTable& table = t[kind];
            for (const auto& [value, word] : words) {
                table.words[value] = word;
                table.values[word] = value;
            }
        };
        add(kindBoolean, {{0, u"FALSE"}, {1, u"TRUE"}});
        add(kindSettingScope, {{0, u"SITE"}, {1, u"DOCUMENT"}});
        add(kindServerAccess, {{0, u"ftp"}, {1, u"lan"}, {2, u"none"}, {3, u"sourcecontrol"}, {4, u"webdav"}});
        add(kindTriState, {{0, u"0"}, {1, u"1"}, {2, u"2"}});
        add(kindServerType, {{1, u"webserver"}, {2, u"appserver"}});
        add(kindAlignment, {{0, u"left"}, {1, u"right"}, {2, u"center"}});
        add(kindEncryptionMode, {{0, u"ENCRYPTION_ONLY"}, {1, u"TRUSTED_CERTIFICATE"}});
        add(kindStyleSheetLocation, {{0, u"sameFolder"}, {1, u"specificFolder"}, {2, u"segmentPath"}});
        add(kindCompassUse, {{0, u"compassConfigFile"}, {1, u"compassManualConfig"}, {2, u"compassInstalledFiles"}});
        add(kindBourbonUse,
            {{0, u"bourbonBuiltInFiles"}, {1, u"bourbonUsingCustomFiles"}, {2, u"bourbonUsingInstalledFiles"}});
        add(kindNeatUse, {{0, u"bourbonNeatBuiltInFiles"},
                          {1, u"bourbonNeatUsingCustomFiles"},
                          {2, u"bourbonNeatUsingInstalledFiles"}});
        add(kindBittersUse, {{0, u"bourbonBittersBuiltInFiles"},
                             {1, u"bourbonBittersUsingCustomFiles"},
                             {2, u"bourbonBittersUsingInstalledFiles"}});
        return t;
    }();
    auto it = tables.find(kind);
    return it == tables.end() ? nullptr : &it->second;
}

bool XmlArchive::WordForValue(int32_t kind, int32_t value, std::u16string& word)
{
    const WordTable* table = TableFor(kind);
    if (!table) return false;
    auto it = table->words.find(value);
    if (it == table->words.end()) return false;
    word = it->second;
    return true;
}

bool XmlArchive::ValueForWord(int32_t kind, const std::u16string& word, int32_t& value)
{
    const WordTable* table = TableFor(kind);
    if (!table) return false;
    auto it = table->values.find(word);
    if (it == table->values.end()) return false;
    value = it->second;
    return true;
}

std::u16string XmlArchive::LookupWord(int32_t kind, int32_t value) const
{
    std::u16string word;
    if (!WordForValue(kind, value, word)) throw ConversionException("value without a word");
    return word;
}

int32_t XmlArchive::LookupValue(int32_t kind, const std::u16string& word) const
{
    int32_t value = 0;
    if (!ValueForWord(kind, word, value)) throw ConversionException("word without a value");
    return value;
}

// ------------------------------------------------------------------------------------ archive

XmlArchive::XmlArchive(const char16_t* path, int mode, bool inMemory)
    : m_mode(mode), m_inMemory(inMemory), m_path(path ? path : u"")
{
    XmlArchiveFactory::Get();
}

XmlArchive::~XmlArchive() { delete m_root; }

XmlArchiveIterator* XmlArchive::CreateIterator(int mode)
{
    if (mode == 1 || (mode == 0 && m_root)) return new XmlArchiveIterator(mode, &m_root);
    return nullptr;
}

bool XmlArchive::Convert(int32_t kind, TypedValue* typed, XmlNode* node)
{
    if (kind == kindCompound || kind >= kXmlValueKindCount || kind < 0) return true;
    if (!typed || !node || node->IsCompound() || typed->kind != kind) return false;
    try {
        if (kind == kindInteger) {
            if (m_mode == 1) {
                node->text = wcrt::Format(u"%d", typed->number);
            } else {
                // Decimal digits after white space and a sign, up to the first other character.
                const char16_t* p = node->text.c_str();
                while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
                bool negative = *p == u'-';
                if (*p == u'-' || *p == u'+') ++p;
                int64_t value = 0;
                while (*p >= u'0' && *p <= u'9') {
                    value = value * 10 + (*p++ - u'0');
                    if (value > 0x80000000LL) value = 0x80000000LL;
                }
                if (negative) value = -value;
                typed->number = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
            }
        } else if (kind == kindString) {
            CString out;
            if (m_mode == 1) {
                CString escaped(typed->text.c_str());
                escaped.Replace(u"%", u"%25");
                EscapeURLString(escaped, out, kEscapeAlways | kEscapeCodePageBytes | kNoServerMarkup, 65001);
                node->text = out.GetStdString();
            } else {
                UnescapeURLString(node->text.c_str(), out, nullptr, -1,
                                  kEscapeAlways | kEscapeCodePageBytes | kNoServerMarkup);
                typed->text = out.GetStdString();
            }
        } else if (m_mode == 1) {
            int32_t value = typed->number;
            if (kind == kindBoolean && (value < 0 || value > 255)) throw ConversionException("not a byte");
            node->text = LookupWord(kind, value);
        } else {
            typed->number = LookupValue(kind, node->text);
        }
    } catch (const ConversionException&) {
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------ writing

namespace {

void WriteNode(const XmlNode* node, int depth, std::u16string& out)
{
    if (!node->IsCompound()) {
        out += u" " + ToUtf16(node->GetName()) + u"=\"" + node->text + u"\"";
        return;
    }
    for (int i = 0; i < depth; ++i) out += u"    ";
    out += u"<" + ToUtf16(node->GetName());
    bool hasCompound = false;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const XmlNode* child = node->GetChildAt(i);
        if (child->IsCompound()) hasCompound = true;
        else WriteNode(child, depth, out);
    }
    if (hasCompound) {
        out += u">\r\n";
        for (int i = 0; i < node->GetChildCount(); ++i) {
            const XmlNode* child = node->GetChildAt(i);
            if (child->IsCompound()) WriteNode(child, depth + 1, out);
        }
        out += u"</" + ToUtf16(node->GetName()) + u">";
    } else {
        out += u"/>";
    }
    out += u"\r\n";
}

} // namespace

std::u16string XmlArchive::WriteDocument(const XmlNode* root)
{
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";
    if (root) WriteNode(root, 0, text);
    return text;
}

bool XmlArchive::Close()
{
    if (m_mode != 1) return true;
    m_text = WriteDocument(m_root);
    if (m_inMemory) return true;
    QZFile file(65001);
    CFileException error;
    if (!file.Open(m_path.c_str(), CFile::modeCreate | CFile::modeWrite, &error)) {
        CString message = error.GetErrorMessage();
        if (message.IsEmpty()) message = CString(u"Cannot write ") + m_path.c_str();
        GetUtilityServices().AppMessageBox(message, kFileErrorBoxStyle);
        return false;
    }
    try {
        file.WriteText(m_text.c_str(), static_cast<int>(m_text.size()), false);
        file.Close();
    } catch (CException* e) {
        CString message = e->GetErrorMessage();
        e->Delete();
        GetUtilityServices().AppMessageBox(message, kFileErrorBoxStyle);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------ reading

namespace {

// Builds the node tree from the lexer's tokens: each element a compound node, each of its
// attributes a string node. Stray end tags are passed over; a second top-level element stops
// the walk.
class TreeBuildingContext : public IHTMLParserContext {
public:
    TreeBuildingContext(const std::u16string& text) : IHTMLParserContext(nullptr), m_text(text)
    {
        SetCharSource(&TreeBuildingContext::Read, this);
    }

    XmlNode* root = nullptr;

    int32_t GetCodePage() override { return 65001; }
    bool LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) override
    {
        static const struct {
            const char16_t* name;
            char16_t character;
        } names[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
        std::u16string_view rest(text ? text : u"");
        for (const auto& entry : names) {
            if (rest.substr(0, std::char_traits<char16_t>::length(entry.name)) == entry.name) {
                *outCharacter = entry.character;
                *outName = entry.name;
                return true;
            }
        }
        return IHTMLParserContext::LookupNamedEntity(text, outCharacter, outName);
    }
    bool BeginStartTag(const char16_t* name) override
    {
        XmlNode* node = XmlArchiveFactory::Get().Create(kindCompound, ToUtf8(name));
        if (!node) return false;
        if (!root) {
            root = node;
        } else if (m_current) {
            m_current->AddChild(node);
        } else {
            delete node;
            return false;
        }
        m_current = node;
        return true;
    }
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t*, const char16_t*) override
    {
        if (!m_current || !name) return true;
        XmlNode* node = XmlArchiveFactory::Get().Create(kindString, ToUtf8(name));
        if (!node) return true;
        node->text = value ? value : u"";
        m_current->AddChild(node);
        return true;
    }
    bool EndStartTag(const char16_t* trailer) override
    {
        bool empty = trailer && std::u16string_view(trailer).find(u'/') != std::u16string_view::npos;
        if (empty && m_current) m_current = m_current->GetParent();
        return true;
    }
    bool AbandonStartTag(const char16_t*, bool) override
    {
        if (m_current) m_current = m_current->GetParent();
        return true;
    }
    bool BeginEndTag(const char16_t* name) override
    {
        std::string n = ToUtf8(name);
        for (XmlNode* node = m_current; node; node = node->GetParent()) {
            if (NamesEqual(node->GetName(), n)) {
                m_current = node->GetParent();
                break;
            }
        }
        return true;
    }
    char16_t AddCharacter(char16_t character) override { return character; }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}

private:
    static char16_t Read(void* object)
    {
        auto* self = static_cast<TreeBuildingContext*>(object);
        return self->m_at < self->m_text.size() ? self->m_text[self->m_at++] : kEndOfInput;
    }

    const std::u16string& m_text;
    size_t m_at = 0;
    XmlNode* m_current = nullptr;
};

} // namespace

XmlNode* XmlArchive::ReadDocument(const std::u16string& text)
{
    TreeBuildingContext context(text);
    {
        HTMLParser::Lexer lexer(&context, HTMLParser::LexNoServerMarkup);
        lexer.Run();
    }
    return context.root;
}

bool XmlArchive::Open()
{
    if (m_mode != 0 || m_loaded) return false;
    CString text;
    {
        QZFile file(65001);
        CFileException error;
        if (!file.Open(m_path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error)) return false;
        try {
            file.ReadAllText(text);
            file.Close();
        } catch (CException* e) {
            e->Delete();
            return false;
        }
    }
    delete m_root;
    m_root = ReadDocument(text.GetStdString());
    m_loaded = true;
    return true;
}

} // namespace Serialization

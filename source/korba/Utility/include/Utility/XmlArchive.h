// The XML form of a settings archive (site definitions exported to a site file and imported
// again). The archive keeps a tree of named nodes: compound nodes become elements, string
// nodes become their attributes. Every value is held as text; Convert moves one value between
// a caller's typed value and the archive's string node, through word tables for the
// enumerated kinds.
#pragma once

#include "framework/CString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Serialization {

// Value kinds: 0 compound, 1 boolean, 2 integer, 3 string, 4 to 14 enumerations.
enum XmlValueKind : int32_t {
    kindCompound = 0,
    kindBoolean = 1,
    kindInteger = 2,
    kindString = 3,
    kindSettingScope = 4,
    kindServerAccess = 5,
    kindTriState = 6,
    kindServerType = 7,
    kindAlignment = 8,
    kindEncryptionMode = 9,
    kindStyleSheetLocation = 10,
    kindCompassUse = 11,
    kindBourbonUse = 12,
    kindNeatUse = 13,
    kindBittersUse = 14,
};
constexpr int32_t kXmlValueKindCount = 15;

// A node of the archive's tree: compound (an element) or string (an attribute).
class XmlNode {
public:
    XmlNode(std::string name, bool compound) : m_name(std::move(name)), m_compound(compound) {}
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    const std::string& GetName() const { return m_name; }
    bool IsCompound() const { return m_compound; }
    XmlNode* GetParent() const { return m_parent; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    XmlNode* GetChildAt(int index) const;
    // The index-th child (from 0) among those with the name, compared without regard to case.
    XmlNode* FindChild(const std::string& name, int index) const;
    int CountChildren(const std::string& name) const;
    // Takes ownership; returns the child.
    XmlNode* AddChild(XmlNode* child);

    std::u16string text;  // string nodes only

private:
    std::string m_name;
    bool m_compound;
    XmlNode* m_parent = nullptr;
    std::vector<std::unique_ptr<XmlNode>> m_children;
};

// A value on the caller's side of Convert.
struct TypedValue {
    explicit TypedValue(int32_t kind) : kind(kind) {}
    int32_t kind;
    int32_t number = 0;   // booleans (a byte), integers and enumerations
    std::u16string text;  // strings
};

class ConversionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the archive's nodes by kind: kind 0 compound, every other registered kind a string
// node with an empty text.
class XmlArchiveFactory {
public:
    using Creator = XmlNode* (*)(const std::string& name);
    // The one factory of the archive, with kinds 0 to 14 registered.
    static XmlArchiveFactory& Get();
    // False (the first creator stays) when the kind is registered already.
    bool Register(int32_t kind, Creator creator);
    // Null for an unregistered kind.
    XmlNode* Create(int32_t kind, const std::string& name) const;

private:
    std::map<int32_t, Creator> m_creators;
};

// Walks or builds the archive's tree. Mode 1 builds, 0 reads.
class XmlArchiveIterator {
public:
    XmlArchiveIterator(int mode, XmlNode** rootSlot) : m_mode(mode), m_rootSlot(rootSlot) {}
    virtual ~XmlArchiveIterator() = default;

    virtual XmlNode* Enter(const std::string& name, int32_t kind, int index);
    virtual XmlNode* EnterFirst(const std::string& name, int32_t kind) { return Enter(name, kind, 0); }
    virtual int CountChildren(const std::string& name);
    virtual XmlNode* Leave(const std::string& name, int32_t kind, int index);
    virtual XmlNode* Current() { return m_current; }
    virtual int IsStoring() { return m_mode; }

private:
    int m_mode;
    XmlNode* m_current = nullptr;
    XmlNode** m_rootSlot;
    int32_t m_misses = 0;
};

class XmlArchive {
public:
    // mode 1 stores (Close writes the file), 0 loads (Open reads it). In memory, Close keeps
    // the text instead of writing it.
    XmlArchive(const char16_t* path, int mode, bool inMemory);
    virtual ~XmlArchive();
    XmlArchive(const XmlArchive&) = delete;
    XmlArchive& operator=(const XmlArchive&) = delete;

    // Reads the file once (loading only); false when it cannot be read or was read before.
    virtual bool Open();
    // Writes the file (storing only); false, after the file error is shown, when it cannot
    // be written.
    virtual bool Close();
    // Owned by the caller; null for mode 0 without a tree, or any mode but 0 and 1.
    virtual XmlArchiveIterator* CreateIterator(int mode);
    // One value between the caller's value and the archive's string node, in the direction
    // of the archive's mode. False, with the target unchanged, for a value or word outside
    // the kind's table or a node of another type.
    virtual bool Convert(int32_t kind, TypedValue* typed, XmlNode* node);
    virtual int IsStoring() const { return m_mode; }

    XmlNode* GetRoot() const { return m_root; }
    // The text Close produced in memory.
    const std::u16string& GetText() const { return m_text; }
    bool IsLoaded() const { return m_loaded; }

    // The XML text of a tree; exposed for the site export's preview.
    static std::u16string WriteDocument(const XmlNode* root);
    // Builds the tree of an XML text (elements and their attributes; text is dropped).
    // Null when the text holds no element.
    static XmlNode* ReadDocument(const std::u16string& text);

    // Word tables: false when the kind has no table or the table lacks the value or word.
    static bool WordForValue(int32_t kind, int32_t value, std::u16string& word);
    static bool ValueForWord(int32_t kind, const std::u16string& word, int32_t& value);

private:
    struct WordTable {
        std::map<int32_t, std::u16string> words;
        std::map<std::u16string, int32_t> values;
    };
    static const WordTable* TableFor(int32_t kind);
    // Throw ConversionException for what the table lacks.
    std::u16string LookupWord(int32_t kind, int32_t value) const;
    int32_t LookupValue(int32_t kind, const std::u16string& word) const;

    int m_mode;
    bool m_loaded = false;
    bool m_inMemory;
    std::u16string m_text;
    XmlNode* m_root = nullptr;
    std::u16string m_path;
};

} // namespace Serialization

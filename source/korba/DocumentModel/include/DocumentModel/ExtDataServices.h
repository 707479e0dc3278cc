#pragma once
// What reading extension data needs from its neighbours: the records of the
// extension-data tree (kept by server behaviours) and the reader of localised
// strings that configuration files may hold. The owners install these at
// start-up; until then no record can be made and strings are read as written.

#include <cstdint>

class ExtData;  // one element, attribute or comment of an extension data file
class IHTMLParserContext;

// Flags of an extension-data record.
enum : uint32_t {
    ExtDataCDATA = 0x1,
    ExtDataAttribute = 0x2,
    ExtDataEmptyElement = 0x4,
    ExtDataComment = 0x8,
};

struct ExtDataServices {
    // New records; null when none can be made.
    ExtData* (*createRecord)(uint64_t id, const char16_t* value, ExtData* parent, bool isAttribute) = nullptr;
    ExtData* (*createComment)(const char16_t* text, ExtData* parent) = nullptr;
    void (*addChild)(ExtData* parent, ExtData* child, int flag) = nullptr;
    void (*appendText)(ExtData* record, const char16_t* text) = nullptr;
    void (*addFlags)(ExtData* record, uint32_t flags) = nullptr;
    ExtData* (*getParent)(const ExtData* record) = nullptr;
    // Wraps a context in the reader of localised strings; the caller deletes
    // the wrapper, which hands the inner context its character source back.
    IHTMLParserContext* (*wrapLocalizedStrings)(IHTMLParserContext* inner) = nullptr;
};

ExtDataServices& ExtDataHooks();

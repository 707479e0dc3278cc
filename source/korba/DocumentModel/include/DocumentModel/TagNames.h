#pragma once
// Tag and attribute ids: the built-in name tables, lookups both ways, and the
// registries of names the tables do not know (server tags, XML vocabularies,
// custom attributes). Custom ids live only as long as the process.

#include <cstdint>
#include <string>
#include <vector>

using TagId = uint64_t;
using AttrId = uint64_t;

constexpr TagId kBuiltinTagCount = 298;
constexpr TagId FirstCustomTagId = 4096;
constexpr AttrId kBuiltinAttrCount = 417;
constexpr AttrId FirstCustomAttrId = 65536;
constexpr TagId kTagIdListEnd = static_cast<TagId>(-1);

// Tag ids the model code names directly.
namespace TagIds {
enum : TagId {
    Invalid = 0, A = 1, ABBR = 2, ACRONYM = 4, ADDRESS = 7, ALTERNATINGITEMTEMPLATE = 8,
    ARTICLE = 12, ASIDE = 13, ASP_DATAGRID = 14, ASP_DATALIST = 15, B = 17, BDO = 21,
    BIG = 23, BLOCKQUOTE = 26, BODY = 28, BQ = 29, BR = 30, BUTTON = 32, CAPTION = 33,
    CENTER = 34, CITE = 39, CODE = 44, DD = 66, DFN = 72, DIR = 73, DIV = 74, DL = 75,
    DT = 77, EDITITEMTEMPLATE = 79, EM = 80, FIELDSET = 84, FOOTER = 88,
    FOOTERTEMPLATE = 89, FORM = 90, H1 = 97, H2 = 98, H3 = 99, H4 = 100, H5 = 101,
    H6 = 102, HEAD = 103, HEADER = 104, HEADERTEMPLATE = 105, HGROUP = 106, HR = 107,
    HTML = 109, I = 110, ILAYER = 119, IMG = 120, INPUT = 123, ITEMTEMPLATE = 131,
    KBD = 132, LABEL = 135, LAYER = 137, LI = 140, LINK = 141, MAIN = 142, MAP = 143,
    MENU = 145, META = 150, VX_BEGINLOCK = 151, VX_DECORATION = 153, VX_EDITABLE = 157,
    VX_ENDLOCK = 158, VX_LIBITEM = 160, VX_TABBEDOUTLINE = 162, VX_TEMPLATE = 163,
    VX_TOGGLEVISIBILITY = 164, VXTemplate_Editable = 168, VXTemplate_If = 170,
    VXTemplate_IfClause = 171, VXTemplate_MultipleIf = 173, VXTemplate_PassthroughIf = 176,
    VXTemplate_PassthroughIfClause = 177, VXTemplate_PassthroughMultipleIf = 178,
    VXTemplate_PassthroughRepeat = 179, VXTemplate_Repeat = 180,
    VXTInstance_Editable = 181, VXTInstance_FileInstance = 182,
    VXTInstance_Repeat = 184, VXTInstance_RepeatEntry = 185, NAV = 187,
    OBJECT = 197, OL = 198, P = 204, PRE = 210, Q = 214, SAMP = 222, SCRIPT = 225,
    SECTION = 228, SELECT = 229, SELECTEDITEMTEMPLATE = 230, SEPARATORTEMPLATE = 232,
    SMALL = 236, SPAN = 239, STRONG = 246, STYLE = 247, SUB = 248, SUP = 249,
    TABLE = 254, TBODY = 257, TD = 258, TEXTAREA = 260, TH = 262, TR = 267, TT = 269,
    UL = 271, VAR = 276, CustomObj = 279, ImeInline = 280, LibItem = 281,
    XtremorLine = 282, Any = 283,
};
}

// Attribute ids the model code names directly.
namespace AttrIds {
enum : AttrId {
    Invalid = 0, ABBR = 1, data_liveedit_tagid = 102, id = 162, OUTLINEID = 260,
    SRC = 326, STYLE = 331, TEMPLATE = 339, ABSOLUTELY_POSITIONED = 380,
    END_TAG_TRAILER = 384, LIST_DUMMY_MARKER = 392, OMIT_END_TAG = 395,
    OMIT_START_TAG = 396, ORIG_END_TAG_NAME = 397, ORIG_START_TAG_NAME = 398,
    RELATIVELY_POSITIONED = 400, START_TAG_TRAILER = 401, TEXT_ENTITY_NAME = 403,
    showEditButton = 413,
    EMIT_WITHOUT_ENTITY_ENCODING = 383, XML_CDATA_TAG = 408, XML_INVALID = 409,
    CLASS = 45, FOR = 138, NAME = 217, ORIG = 258, OUTLINE = 259, TYPE = 352, VALUE = 361,
    qzunclosed_end_tag = 103,
    // Auxiliary marks the parser and the generators share.
    GEN_OBJ_SUBRUNS = 385, KEEP_END_TAG_DURING_PARSING = 389, LAYOUT_TABLE = 390,
    LINE_NUMBER = 391, PARA_COLLAPSIBLE = 399, START_TAG_TRAILER_ADDED = 402,
    UNCLOSED_DIRECTIVE = 404, XML_DUMMY_TAG = 410, DBL_BYTE_NBSP = 411, LAYOUT_CELL = 412,
    IECC_DIRECTIVE_START = 414, IECC_DIRECTIVE_END = 415, IECC_DIRECTIVE_FULL = 416,
};
}

TagId TagIdFromName(const char16_t* name, int caseSensitive);
TagId TagIdFromName(const std::u16string& name, int caseSensitive);
// Null for ids without a name (298..4095, unregistered custom ids).
const char16_t* TagNameFromId(TagId id);
const char16_t* TagIdToMarkupName(TagId id);
std::u16string TagIdToLowerMarkupName(TagId id);
// Ids of a comma-separated list of names, ending with kTagIdListEnd. Items are
// taken as they stand (no trimming); empty items are skipped.
std::vector<TagId> TagIdListFromString(const std::u16string& text);

AttrId AttrIdFromName(const char16_t* name, int caseSensitive, int registerName);
AttrId AttrIdFromName(const std::u16string& name, int caseSensitive, int registerName);
AttrId AttrIdFromNameRegistering(const char16_t* name, int caseSensitive);
AttrId AttrIdFromNameNoCase(const char16_t* name, int registerName);
const char16_t* AttrNameFromId(AttrId id);
const char16_t* AttrNameFromId2(AttrId id);
std::u16string AttrNameFromIdLower(AttrId id);

bool IsNoTagId(TagId id);
bool IsTemplateTagId(TagId id);
bool IsTemplateInstanceTagId(TagId id);
bool IsGfmlTagId(TagId id);
bool IsGfmlTagName(const char16_t* name);
bool IsVxPrefixedTagId(TagId id);
bool IsXslStylesheetRootTagId(TagId id);
bool IsBuiltinTagName(const char16_t* name);
bool IsTagLibraryTagId(TagId id, int acceptTabbedOutline);
bool IsInvalidMarkupHighlighted(TagId tagId, int code);

// Empties both custom-name registries (application start-up and exit).
void ResetCustomNameRegistries();

#pragma once
// Server-markup definitions the lexer consults: directive start strings (server
// language blocks between a start and an end string) in a trie over ASCII, and
// the additional tag definitions of server tags. The tag-library loader fills
// both while it loads the definitions; the lexer only reads them.

#include "DocumentModel/TagNames.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ThirdPartyDirective {
    TagId kindId = 0;  // a tag id of 4096 or more, reported as the directive kind
    bool detect_in_attribute = false;
    bool detect_in_attribute_only = false;
    bool end_string_optional = false;
    std::u16string startString;
    std::u16string endString;
    std::u16string serverModel;  // empty: every server model
    // Quoted blocks inside the directive: start string -> end string (an empty
    // end string closes the block at the end of the line).
    std::map<std::u16string, std::u16string> quotedBlocks;
    bool blockStarts[128] = {};
};

class ThirdPartyDirectiveList {
public:
    struct DirectiveTrieNode {
        uint16_t next[128] = {};
        std::vector<const ThirdPartyDirective*> definitions;
    };

    ThirdPartyDirectiveList();

    // Takes a definition; its start string must be ASCII.
    bool Add(ThirdPartyDirective definition);
    void Clear();
    bool Empty() const { return directives_.empty(); }

    const DirectiveTrieNode& Node(uint16_t index) const { return nodes_[index]; }
    // The first definition of the node whose server model is empty or equal.
    const ThirdPartyDirective* DefinitionFor(uint16_t node, const std::u16string& serverModel) const;
    bool RootHasEntry(char16_t c) const { return c < 128 && nodes_[0].next[c] != 0; }
    // Whether some start string begins with '<' followed by c.
    bool LtNodeHasEntry(char16_t c) const;
    bool OtherStarts() const { return otherStarts_; }
    // ASCII characters that are neither special to the lexer nor the first
    // character of a start string.
    bool IsPlain(char16_t c) const { return c < 128 && plain_[c]; }
    void RegisterSpecialChars(const char16_t* chars);

private:
    void RebuildPlain();

    std::vector<DirectiveTrieNode> nodes_;
    std::vector<std::unique_ptr<ThirdPartyDirective>> directives_;
    bool otherStarts_ = false;
    bool special_[128] = {};
    bool plain_[128] = {};
};

// What the tag definitions say of a server tag.
struct AdditionalTagDefinition {
    bool parseAttributes = true;
    bool detect_in_attribute = false;
    bool isEmpty = true;
};

ThirdPartyDirectiveList& DirectiveStartTable();
// Length of the server-markup directive that starts at text[i] (to its closing
// delimiter, or to the end of the text without one); 0 when none starts there.
int64_t ServerMarkupLengthAt(const char16_t* text, int64_t i, int64_t count);
// Definitions by tag name (compared without case).
void SetAdditionalTagDefinition(const std::u16string& name, const AdditionalTagDefinition& definition);
const AdditionalTagDefinition* FindAdditionalTagDefinition(const std::u16string& name);
void ClearAdditionalTagDefinitions();

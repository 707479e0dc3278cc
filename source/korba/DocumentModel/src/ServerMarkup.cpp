#include "DocumentModel/ServerMarkup.h"

#include "TextUtil.h"

ThirdPartyDirectiveList::ThirdPartyDirectiveList() { Clear(); }

void ThirdPartyDirectiveList::Clear() {
    nodes_.assign(1, DirectiveTrieNode{});
    directives_.clear();
    otherStarts_ = false;
    RebuildPlain();
}

bool ThirdPartyDirectiveList::Add(ThirdPartyDirective definition) {
    if (definition.startString.empty()) return false;
    for (char16_t c : definition.startString)
        if (c >= 128) return false;
    for (const auto& [start, end] : definition.quotedBlocks)
        if (!start.empty() && start[0] < 128) definition.blockStarts[start[0]] = true;
    directives_.push_back(std::make_unique<ThirdPartyDirective>(std::move(definition)));
    const ThirdPartyDirective* d = directives_.back().get();
    uint16_t node = 0;
    for (char16_t c : d->startString) {
        if (!nodes_[node].next[c]) {
            nodes_.push_back(DirectiveTrieNode{});
            nodes_[node].next[c] = static_cast<uint16_t>(nodes_.size() - 1);
        }
        node = nodes_[node].next[c];
    }
    nodes_[node].definitions.push_back(d);
    if (d->startString[0] != u'<') otherStarts_ = true;
    RebuildPlain();
    return true;
}

const ThirdPartyDirective* ThirdPartyDirectiveList::DefinitionFor(uint16_t node, const std::u16string& model) const {
    for (const ThirdPartyDirective* d : nodes_[node].definitions)
        if (d->serverModel.empty() || d->serverModel == model) return d;
    return nullptr;
}

bool ThirdPartyDirectiveList::LtNodeHasEntry(char16_t c) const {
    uint16_t lt = nodes_[0].next[u'<'];
    return lt && c < 128 && nodes_[lt].next[c] != 0;
}

void ThirdPartyDirectiveList::RegisterSpecialChars(const char16_t* chars) {
    for (; chars && *chars; ++chars)
        if (*chars < 128) special_[*chars] = true;
    RebuildPlain();
}

void ThirdPartyDirectiveList::RebuildPlain() {
    for (int c = 0; c < 128; ++c) plain_[c] = !special_[c] && nodes_[0].next[c] == 0;
}

ThirdPartyDirectiveList& DirectiveStartTable() {
    static ThirdPartyDirectiveList table;
    return table;
}

namespace {
std::unordered_map<std::u16string, AdditionalTagDefinition>& TagDefinitions() {
    static std::unordered_map<std::u16string, AdditionalTagDefinition> map;
    return map;
}
} // namespace

void SetAdditionalTagDefinition(const std::u16string& name, const AdditionalTagDefinition& definition) {
    TagDefinitions()[dmtext::LowerCopy(name)] = definition;
}

const AdditionalTagDefinition* FindAdditionalTagDefinition(const std::u16string& name) {
    auto& map = TagDefinitions();
    if (map.empty()) return nullptr;
    auto it = map.find(dmtext::LowerCopy(name));
    return it == map.end() ? nullptr : &it->second;
}

void ClearAdditionalTagDefinitions() { TagDefinitions().clear(); }

int64_t ServerMarkupLengthAt(const char16_t* text, int64_t i, int64_t count) {
    const ThirdPartyDirectiveList& table = DirectiveStartTable();
    if (i >= count || text[i] >= 128 || !table.RootHasEntry(text[i])) return 0;
    uint16_t node = 0;
    const ThirdPartyDirective* match = nullptr;
    int64_t matchEnd = i;
    for (int64_t j = i; j < count && text[j] < 128; ++j) {
        node = table.Node(node).next[text[j]];
        if (!node) break;
        if (const ThirdPartyDirective* d = table.DefinitionFor(node, u"")) {
            match = d;
            matchEnd = j + 1;
        }
    }
    if (!match) return 0;
    std::u16string_view rest(text + matchEnd, static_cast<size_t>(count - matchEnd));
    size_t close = match->endString.empty() ? std::u16string_view::npos : rest.find(match->endString);
    return close == std::u16string_view::npos ? count - i
                                              : static_cast<int64_t>(matchEnd - i + close + match->endString.size());
}

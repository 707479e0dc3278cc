#include "DocumentModel/CrossTagAttrLibrary.h"

#include "DocumentModel/Lexer.h"
#include "DocumentModel/NeighbourServices.h"
#include "TextUtil.h"

#include <string>

std::shared_ptr<AttrInfo> AttrInfoArray::FindByName(const std::u16string& name) const {
    for (const auto& item : items_)
        if (dmtext::EqualNoCase(item->name, name)) return item;
    return nullptr;
}

void CrossTagAttrGroupInfo::AddAttribute(const std::u16string& groupName, const std::u16string& attrName,
                                         const std::u16string& type, bool caseSensitive, bool allowMultipleValues) {
    if (attrName.size() >= 2 && attrName[0] == u'$' && attrName[1] == u'$') return;
    std::shared_ptr<AttrInfo> info = attributes.FindByName(attrName);
    if (!info) {
        info = std::make_shared<AttrInfo>();
        info->name = info->displayName = attrName;
        auto key = DocumentModelHooks().getStringByKey;
        std::string k = "tagLibrary/attributeCategories/";
        for (char16_t c : groupName) k.push_back(c < 128 ? static_cast<char>(c) : '?');
        info->category = key ? key(k.c_str()) : groupName;
        attributes.Append(info);
    }
    if (info->type.empty()) info->type = type;
    info->caseSensitive |= caseSensitive ? 1 : 0;
    info->allowMultipleValues |= allowMultipleValues ? 1 : 0;
    if (!caseSensitive) {
        auto upper = DocumentModelHooks().attrsUpperCase;
        std::u16string shown = attrName;
        bool up = upper && upper();
        for (auto& c : shown) c = up ? dmtext::Upper(c) : dmtext::Lower(c);
        info->displayName = shown;
    }
}

void CrossTagAttrGroupInfo::AddOption(const std::u16string& attrName, const std::u16string& value) {
    std::shared_ptr<AttrInfo> info = attributes.FindByName(attrName);
    if (!info) return;
    auto greater = [&value](const std::u16string& existing) {
        return dmtext::LowerCopy(existing) > dmtext::LowerCopy(value);
    };
    auto it = info->options.begin();
    while (it != info->options.end() && !greater(*it)) ++it;
    info->options.insert(it, value);
}

void CrossTagAttrLibrary::AddGroup(std::unique_ptr<CrossTagAttrGroupInfo> group) {
    std::u16string id = group->id;
    groups_[id] = std::move(group);
}

const CrossTagAttrGroupInfo* CrossTagAttrLibrary::Group(const std::u16string& id) const {
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : it->second.get();
}

void CrossTagAttrLibrary::LoadText(const std::u16string& text) {
    CrossTagAttrParserContext context(this);
    struct Source {
        const std::u16string* text;
        size_t pos = 0;
        static char16_t Read(void* self) {
            auto* s = static_cast<Source*>(self);
            return s->pos < s->text->size() ? (*s->text)[s->pos++] : kEndOfInput;
        }
    } source{&text};
    context.SetCharSource(&Source::Read, &source);
    HTMLParser::Lexer lexer(&context, 0);
    lexer.Run();
}

void CrossTagAttrLibrary::Load() {
    if (loaded) return;
    if (auto files = DocumentModelHooks().crossTagAttrFiles)
        for (const std::u16string& text : files()) LoadText(text);
    loaded = true;
}

void CrossTagAttrLibrary::ApplyToTag(ITagLibraryEntry* tag) {
    Load();
    if (!tag) return;
    std::u16string name = tag->Name();
    for (const auto& [id, group] : groups_) {
        if (!group->HasTag(name)) continue;
        for (const auto& attr : group->attributes.Items()) {
            tag->AddAttribute(attr->name, attr->type, attr->caseSensitive, attr->allowMultipleValues, attr->entityEncode);
            tag->SetAttributeCategory(attr->name, group->name);
            if (dmtext::EqualNoCase(attr->type, u"Enumerated") && tag->FindAttribute(attr->name))
                for (const auto& option : attr->options) tag->AddAttributeOption(attr->name, option);
        }
    }
}

namespace {
std::unique_ptr<CrossTagAttrLibrary>& LibraryHolder() {
    static std::unique_ptr<CrossTagAttrLibrary> library;
    return library;
}
} // namespace

CrossTagAttrLibrary* GetCrossTagAttrLibrary() {
    auto& holder = LibraryHolder();
    if (!holder) holder = std::make_unique<CrossTagAttrLibrary>();
    return holder.get();
}

void DestroyCrossTagAttrLibrary() { LibraryHolder().reset(); }

// ---------------------------------------------------------------- the file reader

CrossTagAttrParserContext::CrossTagAttrParserContext(CrossTagAttrLibrary* library)
    : IHTMLParserContext(nullptr), library_(library) {
    dataMode = 1;
}

CrossTagAttrParserContext::~CrossTagAttrParserContext() = default;

bool CrossTagAttrParserContext::BeginStartTag(const char16_t* name) {
    element_ = dmtext::LowerCopy(name ? name : u"");
    if (element_ == u"attribgroup") {
        pending_ = std::make_unique<CrossTagAttrGroupInfo>();
        current_ = pending_.get();
        groupName_.clear();
        groupId_.clear();
    } else if (element_ == u"attrib") {
        attrName_.clear();
        attrType_.clear();
        show_ = true;
        caseSensitive_ = allowMultiple_ = false;
    }
    return true;
}

bool CrossTagAttrParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t*,
                                             const char16_t*) {
    std::u16string n = name ? dmtext::LowerCopy(name) : std::u16string();
    std::u16string v = value ? value : u"";
    if (element_ == u"attribgroup" && current_) {
        if (n == u"name") {
            groupName_ = v;
            current_->SetName(v);
        } else if (n == u"id") {
            groupId_ = v;
            current_->SetId(v);
        }
    } else if (element_ == u"tag" && current_ && n == u"name") {
        current_->tags.insert(v);
    } else if (element_ == u"attrib") {
        if (!name) {
            if (dmtext::EqualNoCase(v, u"noshow")) show_ = false;
        } else if (n == u"name") {
            attrName_ = v;
        } else if (n == u"type") {
            attrType_ = v;
        } else if (n == u"casesensitive") {
            caseSensitive_ = dmtext::EqualNoCase(v, u"yes");
        } else if (n == u"allowmultiplevalues") {
            allowMultiple_ = dmtext::EqualNoCase(v, u"yes");
        }
    } else if (element_ == u"attriboption" && current_ && n == u"value") {
        current_->AddOption(attrName_, v);
    }
    return true;
}

bool CrossTagAttrParserContext::EndStartTag(const char16_t*) {
    if (element_ == u"attribgroup" && pending_) {
        library_->AddGroup(std::move(pending_));
    } else if (element_ == u"attrib" && current_ && !attrName_.empty() && show_) {
        current_->AddAttribute(groupName_, attrName_, attrType_, caseSensitive_, allowMultiple_);
    }
    return true;
}

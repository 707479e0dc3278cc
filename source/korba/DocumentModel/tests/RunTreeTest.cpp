#include "DocumentModel/Run.h"
#include "DocumentModel/RunRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

RunText* Text(const char16_t* s) {
    auto* t = new RunText();
    if (s) t->InsertText(0, s, -1);
    return t;
}

RunTag* Tag(TagId id) { return new RunTag(id, nullptr, nullptr); }

std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// Frees a tree built with new in these tests, children first.
void Free(Run* r) {
    if (!r) return;
    if (r->translation) Free(r->translation);
    while (Run* c = r->RawFirstChild()) {
        c->Unlink();
        Free(c);
    }
    delete r;
}

} // namespace

TEST(RunText, ClassificationFollowsTheCharacters) {
    RunText* t = Text(u"a");
    EXPECT_EQ(t->tagId, TextClassContent);
    EXPECT_EQ(t->InsertText(0, u"   ", -1), 3);
    EXPECT_EQ(t->tagId, TextClassContent);
    EXPECT_EQ(t->DeleteText(3, 1), 1);
    EXPECT_EQ(t->tagId, TextClassWhitespace);
    EXPECT_EQ(t->DeleteText(0, -1), 3);
    EXPECT_EQ(t->length, 0);
    EXPECT_EQ(t->tagId, TextClassWhitespace);
    // Entity runs keep their class whatever the characters.
    t->tagId = TextClassEntity;
    t->InsertText(-1, u" ", -1);
    EXPECT_EQ(t->tagId, TextClassEntity);
    delete t;
}

TEST(RunText, InsertDeleteAndSpans) {
    RunText* t = Text(u"abcd");
    t->stateFlags = 0xFFFF;
    struct Case {
        int64_t offset, count, result;
    } deletes[] = {{2, 5, 0}, {-1, 1, 0}, {5, 1, 0}, {1, 0, 0}};
    for (auto& c : deletes) EXPECT_EQ(t->DeleteText(c.offset, c.count), c.result);
    EXPECT_EQ(t->stateFlags & 0x9u, 0u);
    EXPECT_EQ(t->InsertText(-1, u"ef", -1), 2);
    EXPECT_EQ(t->Text(), u"abcdef");
    EXPECT_EQ(t->InsertText(9, u"x", 1), 0);
    EXPECT_EQ(t->Text(), u"abcdef");
    EXPECT_EQ(t->InsertText(2, u"XYZ", 2), 2);
    EXPECT_EQ(t->Text(), u"abXYcdef");
    EXPECT_GE(t->capacity, t->length);

    const char16_t* chars = nullptr;
    EXPECT_EQ(t->GetTextSpan(2, &chars, 3), 3);
    EXPECT_EQ(std::u16string(chars, 3), u"XYc");
    EXPECT_EQ(t->GetTextSpan(6, &chars, 10), 2);
    EXPECT_EQ(t->GetTextSpan(-5, &chars, 1), 0);
    EXPECT_EQ(t->CountCharsAfter(6), 2);
    EXPECT_EQ(t->CountCharsAfter(8), 0);
    EXPECT_EQ(t->AdvanceOffset(2, 1), 3);
    EXPECT_EQ(t->AdvanceOffset(7, 1), -1);
    EXPECT_EQ(t->AdvanceOffset(-1, 1), -1);
    delete t;

    RunText empty;
    EXPECT_EQ(empty.GetTextSpan(0, &chars, 1), 0);
    EXPECT_EQ(chars, nullptr);
}

TEST(RunText, WhitespaceQueriesAndWords) {
    RunText* t = Text(u"  ab-cd ef");
    EXPECT_TRUE(t->IsWhitespaceBefore(2));
    EXPECT_FALSE(t->IsWhitespaceBefore(3));
    EXPECT_FALSE(t->IsWhitespaceBefore(40));
    EXPECT_TRUE(t->IsWhitespaceAfter(9));
    EXPECT_FALSE(t->IsWhitespaceAfter(-2));
    EXPECT_EQ(t->CountNonSpace(), 7);
    EXPECT_EQ(t->RecountFormatNonSpace(), 0);
    EXPECT_EQ(t->nonSpaceCount, 7);

    int64_t cursor = 0;
    const char16_t* start = nullptr;
    char16_t at = 0, after = 0;
    EXPECT_EQ(t->NextWord(cursor, &start, &at, &after), 3);  // "ab-" keeps its hyphen
    EXPECT_EQ(at, u' ');
    EXPECT_EQ(after, u'-');
    EXPECT_EQ(std::u16string(start, 3), u"ab-");
    EXPECT_EQ(t->NextWord(cursor, &start, &at, &after), 2);
    EXPECT_EQ(after, u' ');
    EXPECT_EQ(t->NextWord(cursor, &start, &at, &after), 2);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(t->NextWord(cursor, &start, &at, &after), 0);
    EXPECT_EQ(cursor, -1);
    delete t;
}

TEST(RunDirective, TextEditing) {
    RunDirective d;
    d.InsertText(0, u"abcd");
    d.stateFlags = 0xF;
    d.InsertText(-1, u"e");  // appending keeps the flags
    EXPECT_EQ(d.stateFlags, 0xFu);
    EXPECT_EQ(d.DeleteText(2, 5), 3);
    EXPECT_EQ(d.text, u"ab");
    EXPECT_EQ(d.stateFlags, 0x6u);
    EXPECT_EQ(d.DeleteText(9, 1), 0);
    EXPECT_EQ(d.InsertText(1, u""), 0);
    RunInvalidMarkup m;
    m.SetMessage(u"bad\x01\ttag\x7f!");
    EXPECT_EQ(m.message, u"badtag!");
    EXPECT_EQ(m.code, -1);
}

TEST(RunTree, LinkingAndRawNavigation) {
    RunList* root = new RunList(RunKindList, 0, nullptr, nullptr);
    RunTag* p = Tag(TagIds::P);
    RunText* a = Text(u"a");
    RunText* b = Text(u"b");
    RunText* c = Text(u"c");
    Run::AppendChild(root, p);
    Run::AppendChild(p, b);
    Run::PrependChild(p, a);
    c->InsertAfter(b);
    EXPECT_EQ(p->GetFirstChild(), a);
    EXPECT_EQ(p->GetLastChild(), c);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(c->GetPreviousSibling(), b);
    EXPECT_EQ(a->GetPreviousSibling(), nullptr);
    EXPECT_EQ(c->GetNextSibling(), nullptr);
    EXPECT_EQ(c->GetParent(), p);
    EXPECT_EQ(c->GetRoot(), root);
    EXPECT_EQ(root->GetRoot(), root);
    EXPECT_EQ(c->GetAncestorLevel(root), 2);
    EXPECT_EQ(c->GetAncestorLevel(a), 0);
    EXPECT_EQ(c->GetParentTag(), p);

    b->Unlink();
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(b->GetRoot(), nullptr);
    EXPECT_EQ(a->GetNextSibling(), c);
    Run::InsertAfterInContainer(p, b, nullptr);
    EXPECT_EQ(p->GetFirstChild(), b);
    EXPECT_EQ(Run::RemoveLastChild(p), c);
    EXPECT_EQ(Run::RemoveFirstChild(p), b);
    EXPECT_EQ(p->GetFirstChild(), a);
    delete b;
    delete c;

    // A destroyed list leaves its children in its place, in order.
    RunText* after = Text(u"z");
    Run::AppendChild(root, after);
    Run::AppendChild(p, Text(u"q"));
    delete p;
    std::u16string seen;
    for (::Run* r = root->GetFirstChild(); r; r = r->GetNextSibling()) {
        seen += AsText(r)->Text();
        EXPECT_EQ(r->parent, root);
    }
    EXPECT_EQ(seen, u"aqz");
    Free(root);
}

TEST(RunTree, TranslatedNavigation) {
    // root: [x, owner(translation: [t1, t2]), emptyOwner(translation: []), y]
    RunList* root = new RunList(RunKindList, 0, nullptr, nullptr);
    RunText* x = Text(u"x");
    RunTag* owner = Tag(TagIds::SPAN);
    RunTag* emptyOwner = Tag(TagIds::SPAN);
    RunText* y = Text(u"y");
    for (::Run* r : {static_cast<::Run*>(x), static_cast<::Run*>(owner), static_cast<::Run*>(emptyOwner),
                   static_cast<::Run*>(y)})
        Run::AppendChild(root, r);
    owner->translation = new RunList(RunKindList, 0, nullptr, nullptr);
    owner->translation->translationOwner = owner;
    RunText* t1 = Text(u"t1");
    RunText* t2 = Text(u"t2");
    Run::AppendChild(owner->translation, t1);
    Run::AppendChild(owner->translation, t2);
    emptyOwner->translation = new RunList(RunKindList, 0, nullptr, nullptr);
    emptyOwner->translation->translationOwner = emptyOwner;

    {
        TranslatedTreeModeScope scope(1);
        EXPECT_EQ(x->GetNextSibling(), t1);
        EXPECT_EQ(t1->GetNextSibling(), t2);
        EXPECT_EQ(t2->GetNextSibling(), y);  // the empty translation hides its owner
        EXPECT_EQ(y->GetPreviousSibling(), t2);
        EXPECT_EQ(t1->GetPreviousSibling(), x);
        EXPECT_EQ(t1->GetParent(), root);
        EXPECT_EQ(t2->GetRoot(), root);
        EXPECT_EQ(owner->translation->GetFirstChild(), t1);
        EXPECT_EQ(t1->GetTranslationOwnerOrSelf(), owner);
    }
    EXPECT_EQ(TranslatedTreeMode, 0);
    EXPECT_EQ(x->GetNextSibling(), owner);
    EXPECT_EQ(t2->GetNextSibling(), nullptr);
    EXPECT_EQ(t1->GetParent(), owner->translation);
    EXPECT_EQ(x->GetTranslationOwnerOrSelf(), x);
    RunText* source = Text(u"s");
    Run::AppendChild(owner, source);
    EXPECT_EQ(source->GetTranslationAbove(), owner->translation);
    EXPECT_EQ(t1->GetTranslationAbove(), t1);
    Free(root);
}

TEST(RunTree, AttributesPreferTranslatedValues) {
    RunTag* img = Tag(TagIds::IMG);
    SetRunAttributeString(img->attrs, 326, u"a.gif");
    EXPECT_EQ(Str(img->GetAttr(326, u"d", false)), u"a.gif");
    EXPECT_EQ(img->GetAttr(326, u"d", true), nullptr);
    EXPECT_EQ(Str(img->GetAttr(9, u"d", false)), u"d");
    RunAuxAttrs::SetString(img->auxAttrs, TranslatedAttrId(326), u"b.gif");
    EXPECT_EQ(Str(img->GetAttr(326, u"d", false)), u"b.gif");
    for (const char16_t* null : {u"VX:NULL", u"vx:null", u"Vx:NuLl"}) {
        RunAuxAttrs::SetString(img->auxAttrs, TranslatedAttrId(326), null);
        EXPECT_EQ(Str(img->GetAttr(326, u"d", false)), u"d");
    }
    EXPECT_EQ(Str(img->GetAttrByName(u"src", u"d")), u"d");
    bool translatable = true;
    img->SetAttrString(326, u"c.gif", &translatable);
    EXPECT_FALSE(translatable);
    EXPECT_EQ(Str(img->GetAttr(326, u"d", false)), u"c.gif");
    img->RemoveAttr(326);
    EXPECT_EQ(Str(img->GetAttr(326, u"d", false)), u"d");

    RunTag* tmpl = Tag(TagIds::VX_TEMPLATE);
    SetRunAttributeString(tmpl->attrs, AttrIds::SRC, u"t.dwt");
    SetRunAttributeString(img->attrs, AttrIds::TEMPLATE, u"u.dwt");
    EXPECT_EQ(tmpl->GetTemplateName(), u"t.dwt");
    EXPECT_EQ(img->GetTemplateName(), u"u.dwt");
    delete img;
    delete tmpl;
}

TEST(RunTree, ElementClassification) {
    ::Run hr(RunKindEmptyTag, TagIds::HR, nullptr, nullptr, 1);
    ::Run br(RunKindEmptyTag, TagIds::BR, nullptr, nullptr, 1);
    ::Run a(RunKindEmptyTag, TagIds::A, nullptr, nullptr, 1);
    RunTag div(TagIds::DIV, nullptr, nullptr), span(TagIds::SPAN, nullptr, nullptr),
        item(TagIds::ITEMTEMPLATE, nullptr, nullptr), td(TagIds::TD, nullptr, nullptr);
    EXPECT_TRUE(hr.IsBlockElement(false));
    EXPECT_FALSE(hr.IsInlineElement(false));
    EXPECT_FALSE(br.IsBlockElement(false));
    EXPECT_TRUE(br.IsInlineElement(false));
    EXPECT_TRUE(a.IsInlineElement(false));
    EXPECT_TRUE(div.IsBlockElement(false));
    EXPECT_TRUE(span.IsInlineElement(false));
    EXPECT_TRUE(item.IsBlockElement(false));
    EXPECT_FALSE(item.IsInlineElement(true));
    EXPECT_TRUE(td.IsBoxContainer());
    EXPECT_FALSE(div.IsLayoutContainer());
    RunAuxAttrs::SetString(div.auxAttrs, AttrIds::ABSOLUTELY_POSITIONED, u"");
    EXPECT_TRUE(div.IsLayoutContainer());
}

TEST(RunTree, AncestorSearches) {
    RunTag* editable = Tag(TagIds::VX_EDITABLE);
    RunTag* table = Tag(TagIds::TABLE);
    RunTag* outer = Tag(TagIds::OBJECT);
    RunTag* inner = Tag(TagIds::OBJECT);
    RunText* t = Text(u"x");
    Run::AppendChild(editable, table);
    Run::AppendChild(table, outer);
    Run::AppendChild(outer, inner);
    Run::AppendChild(inner, t);
    TagId set[] = {TagIds::TABLE, TagIds::DIV, kTagIdListEnd};
    TagId stop[] = {TagIds::OBJECT, kTagIdListEnd};
    EXPECT_EQ(t->FindEditableRegion(), editable);
    EXPECT_TRUE(t->IsInsideTemplateRegion());
    EXPECT_FALSE(editable->IsInsideTemplateRegion());
    EXPECT_EQ(t->FindAncestorInSet(set), table);
    EXPECT_EQ(t->FindAncestorInSetUnless(set, stop), nullptr);
    EXPECT_EQ(t->FindAncestorTagUnless(TagIds::TABLE, TagIds::DIV), table);
    EXPECT_EQ(t->FindAncestorTagUnlessInSet(TagIds::VX_EDITABLE, stop), nullptr);
    EXPECT_EQ(t->FindOutermostObjectTag(), outer);
    EXPECT_EQ(inner->FindOutermostObjectTag(), outer);
    EXPECT_EQ(t->FindAncestorOfKind(RunKindTag), inner);
    EXPECT_EQ(table->FindAncestorTag(TagIds::TABLE), nullptr);
    Free(editable);
}

TEST(RunTree, CopiesResetFormatStateAndRegister) {
    RunText* t = Text(u"abc");
    t->formatState = ExistedAtFormat | KeepTagNameCase | FormatTolerant;
    t->stateFlags = 0x00050003;
    t->diffMarks = DiffSame;
    RunAuxAttrs::SetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, u"&amp;");
    RunText* deep = new RunText(*t, 1, 7, 2);
    RunText* shallow = new RunText(*t, 0, 0, 0);
    EXPECT_EQ(deep->formatState, NeedsFormat | KeepTagNameCase);
    EXPECT_EQ(deep->stateFlags, 0x00050000u);
    EXPECT_EQ(deep->diffMarks, 0);
    EXPECT_EQ(deep->Text(), u"abc");
    EXPECT_EQ(deep->serial.generation, 7u);
    EXPECT_EQ(deep->pinCount, 2);
    EXPECT_EQ(shallow->length, 0);
    EXPECT_TRUE(deep->IsEntity(u"&AMP;") == false);  // only entity-class runs are entities
    deep->tagId = TextClassEntity;
    EXPECT_TRUE(deep->IsEntity(u"&AMP;"));
    EXPECT_TRUE(IsLiveRun(deep));
    delete deep;
    EXPECT_FALSE(IsLiveRun(deep));
    delete shallow;
    delete t;
}

TEST(RunTree, WhitespaceMarksOnLinking) {
    // root: [word, ws1, ws2, tag]; removing `word` marks the white-space chain after it.
    RunList* root = new RunList(RunKindList, 0, nullptr, nullptr);
    RunText* word = Text(u"word");
    RunText* ws1 = Text(u" ");
    RunText* ws2 = Text(u"\n");
    RunTag* tag = Tag(TagIds::B);
    for (::Run* r : {static_cast<::Run*>(word), static_cast<::Run*>(ws1), static_cast<::Run*>(ws2), static_cast<::Run*>(tag)})
        Run::AppendChild(root, r);
    for (::Run* r = root->GetFirstChild(); r; r = r->GetNextSibling()) r->formatState = ExistedAtFormat;
    word->Unlink();
    EXPECT_TRUE(ws1->formatState & WhitespaceChanged);
    EXPECT_TRUE(ws2->formatState & WhitespaceChanged);
    EXPECT_TRUE(tag->formatState & WhitespaceChanged);

    // Linking text next to text changes whether it is joined.
    ws1->formatState = ws2->formatState = ExistedAtFormat;
    RunText* joined = Text(u"x");
    joined->formatState = ExistedAtFormat;
    Run::PrependChild(root, joined);  // joined before ws1: no text with content next to it
    EXPECT_FALSE(joined->formatState & WhitespaceChanged);
    RunText* other = Text(u"y");
    other->formatState = ExistedAtFormat;
    Run::PrependChild(root, other);
    EXPECT_TRUE(other->formatState & WhitespaceChanged);
    EXPECT_TRUE(joined->formatState & WhitespaceChanged);
    delete word;
    Free(root);
}

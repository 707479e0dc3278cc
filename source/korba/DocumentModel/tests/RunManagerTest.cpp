#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/RunManager.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {

Run* documentRoot = nullptr;
Run* RootOf(IKorbaDoc*) { return documentRoot; }
bool BlockTags(uint64_t id) { return id == TagIds::DIV || id == TagIds::P; }

struct ManagerTest : ::testing::Test {
    using Run = ::Run;
    RunFactory factory{"_RunFactory_Test", 65536};
    DocumentModelServices saved = DocumentModelHooks();
    IKorbaDoc* doc = reinterpret_cast<IKorbaDoc*>(0x1000);  // only passed back to the root hook
    KorbaRunManager manager{doc};
    RunList* root = nullptr;

    void SetUp() override {
        DocumentModelHooks().documentRootRun = RootOf;
        DocumentModelHooks().isBlockOrBlockContainerTag = BlockTags;
        manager.RegisterBuiltInHandlers();
    }
    void TearDown() override {
        EXPECT_EQ(manager.DetachAllHandlers(), S_OK);
        if (root) factory.DestroyRun(root);
        DocumentModelHooks() = saved;
        documentRoot = nullptr;
    }
    void Document(std::initializer_list<std::pair<AttrId, const char16_t*>> inputs) {
        root = Root(factory, {});
        for (auto& [attr, value] : inputs) {
            RunEmptyTag* input = factory.CreateEmptyTag(TagIds::INPUT, nullptr, nullptr, 0);
            SetRunAttributeString(input->attrs, attr, value);
            Run::AppendChild(root, input);
        }
        documentRoot = root;
    }
};

constexpr AttrId kName = 217;

} // namespace

TEST_F(ManagerTest, UniqueNames) {
    Document({{kName, u"Input"}, {kName, u"Input2"}, {AttrIds::id, u"email"}});
    std::u16string out;
    EXPECT_EQ(manager.MakeUniqueName(TagIds::INPUT, u"Input", u"", out), S_OK);
    EXPECT_EQ(out, u"Input3");
    EXPECT_EQ(manager.MakeUniqueName(TagIds::INPUT, u"Input", u"", out), S_OK);
    EXPECT_EQ(out, u"Input3");  // names are not recorded
    EXPECT_EQ(manager.MakeUniqueName(TagIds::INPUT, u"free", u"", out), S_FALSE);
    EXPECT_EQ(out, u"free");
    // A taken id with a base: the base first (while base1 is free), then base2.
    EXPECT_EQ(manager.MakeUniqueId(TagIds::INPUT, u"email", u"Field", out), S_OK);
    EXPECT_EQ(out, u"Field");
    EXPECT_EQ(manager.MakeUniqueId(TagIds::INPUT, u"email", u"Field", out), S_OK);
    EXPECT_EQ(out, u"Field2");  // ids are recorded
    EXPECT_EQ(manager.MakeUniqueName(TagIds::P, u"x", u"", out), static_cast<HRESULT>(0x80004001u));
    EXPECT_EQ(out, u"x");
}

TEST_F(ManagerTest, NamesWithOneTaken) {
    Document({{kName, u"Input"}, {kName, u"Input1"}});
    std::u16string out;
    manager.MakeUniqueName(TagIds::INPUT, u"Input", u"", out);
    EXPECT_EQ(out, u"Input2");
}

TEST_F(ManagerTest, LabelsAndRegistration) {
    root = Root(factory, {E(135), E(135)});
    SetRunAttributeString(Child(root, 0)->attrs, 138, u"label");
    SetRunAttributeString(Child(root, 1)->attrs, 138, u"label2");
    documentRoot = root;
    std::u16string out;
    EXPECT_EQ(manager.MakeUniqueLabelFor(TagIds::INPUT, u"label", u"", out), S_OK);
    EXPECT_EQ(out, u"label3");

    KorbaInputTagHandler second(doc);
    int32_t cookie = -1;
    TagId id = 0;
    second.AddRef();  // held by this test
    EXPECT_EQ(manager.RegisterHandler(u"INPUT", &second, &cookie, &id), E_FAIL);
    EXPECT_EQ(manager.RegisterHandler(u"SELECT", &second, &cookie, &id), S_OK);
    EXPECT_EQ(id, TagIds::SELECT);
    EXPECT_EQ(manager.UnregisterHandler(&second, cookie), S_OK);
    EXPECT_EQ(manager.UnregisterHandler(&second, cookie), E_FAIL);
    EXPECT_EQ(manager.RegisterHandler(u"P", &second, nullptr, &id), S_FALSE);
}

TEST_F(ManagerTest, LibraryItemsAreClassified) {
    auto classify = [&](std::initializer_list<Spec> content) {
        RunObject* item = factory.CreateObject(TagIds::LibItem, nullptr, nullptr);
        for (const Spec& s : content) Run::AppendChild(item, Make(factory, s));
        EXPECT_EQ(manager.ClassifyObjectRun(item), S_OK);
        TagId model = item->modelTagId;
        factory.DestroyRun(item);
        return model;
    };
    EXPECT_EQ(classify({E(TagIds::DIV, {E(TagIds::FORM)})}), TagIds::FORM);
    EXPECT_EQ(classify({E(TagIds::DIV), T(u"x")}), 291u);  // }BODY{
    EXPECT_EQ(classify({T(u"x"), E(TagIds::B)}), 297u);    // }TEXT{
}

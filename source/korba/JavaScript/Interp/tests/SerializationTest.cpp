#include "Interp/Serialization.h"

#include "ScriptFixture.h"

#include <js/JSON.h>

#include <memory>

namespace {

using namespace Serialization;

std::string U8(const std::u16string& s) { return vxjs::Utf16ToUtf8(s); }

TEST(SerializationNode, ChildrenByNameInAnyCase) {
  Node root("site");
  root.AddChild(new Node("Server"));
  root.AddChild(new Node("other"));
  Node* second = root.AddChild(new Node("SERVER"));
  EXPECT_EQ(root.AddChild(nullptr), nullptr);
  EXPECT_EQ(second->GetParent(), &root);
  EXPECT_EQ(root.FindChild("server", 1), second);
  EXPECT_EQ(root.FindChild("Server", 2), nullptr);
  EXPECT_EQ(root.CountChildren("server"), 2);
  EXPECT_EQ(root.GetChildCount(), 3);
  EXPECT_EQ(root.GetChildAt(1)->GetName(), "other");
  EXPECT_EQ(root.GetChildAt(3), nullptr);
  EXPECT_EQ(root.GetChildAt(-1), nullptr);
}

Node* MakeA(const std::string& n) { return new Node("A:" + n); }
Node* MakeB(const std::string& n) { return new Node("B:" + n); }

TEST(SerializationFactory, FirstCreatorStays) {
  struct Tag {};
  Factory<Tag> f;
  EXPECT_TRUE(f.Register(2, MakeA));
  EXPECT_FALSE(f.Register(2, MakeB));
  std::unique_ptr<Node> n(f.Create(2, "x"));
  EXPECT_EQ(n->GetName(), "A:x");
  EXPECT_EQ(f.Create(3, "x"), nullptr);

  // The generic factory knows every kind, with empty values.
  for (int32_t kind = 0; kind < kKindCount; ++kind) {
    std::unique_ptr<Node> made(GenericArchiveFactory().Create(kind, "v"));
    ASSERT_NE(made, nullptr) << kind;
    EXPECT_EQ(made->GetName(), "v");
  }
  EXPECT_EQ(GenericArchiveFactory().Create(kKindCount, "v"), nullptr);
  std::unique_ptr<Node> text(GenericArchiveFactory().Create(kText, "t"));
  ASSERT_NE(dynamic_cast<ValueNode<kText>*>(text.get()), nullptr);
  EXPECT_TRUE(static_cast<ValueNode<kText>*>(text.get())->value.empty());
  EXPECT_FALSE(GenericArchiveFactory().Register(kText, MakeA));
}

// ---- a settings model, written into the in-memory archive and moved into script objects --

struct Model {
  std::unique_ptr<SerModelNode> root;
  Model() {
    root = std::make_unique<SerModelNode>("site", kContainer, false);
    root->AddChild(new SerModelNode("name", kText, false));
    root->AddChild(new SerModelNode("accessMethod", kAccessMethod, false));
    root->AddChild(new SerModelNode("tags", kText, true));  // a repeated value leaf
    auto* servers = root->AddChild(new SerModelNode("servers", kContainer, false));
    auto* server = servers->AddChild(new SerModelNode("server", kContainer, true));
    server->AddChild(new SerModelNode("host", kText, false));
    server->AddChild(new SerModelNode("relativeTo", kRelativeTo, false));
    server->AddChild(new SerModelNode("serverKind", kServerKind, false));
    server->AddChild(new SerModelNode("ssl", kSslAuthMode, false));
    server->AddChild(new SerModelNode("secure", kBoolean, false));
    server->AddChild(new SerModelNode("compass", kCompassConfig, false));
  }
};

// The transfer routine as the site layer runs it (first archive read, second written).
void TransferChildren(const SerModelNode* model, ArchiveIterator& in, ArchiveIterator& out,
                      Archive& target) {
  for (int i = 0; i < model->GetChildCount(); ++i) {
    auto* child = static_cast<const SerModelNode*>(model->GetChildAt(i));
    for (int index = 0;; ++index) {
      if (!in.EnterNode(child->GetName(), child->GetKind(), index)) {
        in.LeaveNode();
        break;
      }
      out.EnterNode(child->GetName(), child->GetKind(), index);
      target.TransferValue(child->GetKind(), in.GetCurrentNode(), out.GetCurrentNode());
      TransferChildren(child, in, out, target);
      in.LeaveNode();
      out.LeaveNode();
      if (!child->IsRepeated()) break;
    }
  }
}

void Transfer(const SerModelNode* model, Archive& first, Archive& second) {
  first.Begin();
  second.Begin();
  std::unique_ptr<ArchiveIterator> in(first.CreateIterator(0));
  std::unique_ptr<ArchiveIterator> out(second.CreateIterator(1));
  if (in && out && in->EnterNode(model->GetName(), model->GetKind()) &&
      out->EnterNode(model->GetName(), model->GetKind()))
    TransferChildren(model, *in, *out, second);
  first.End();
  second.End();
}

template <EBasicSerializationType K>
void Put(ArchiveIterator& w, const char* name, ValueOf<K> v) {
  auto* n = dynamic_cast<ValueNode<K>*>(w.EnterNode(name, K));
  ASSERT_NE(n, nullptr);
  n->value = v;
  w.LeaveNode();
}

void WriteSite(GenRepArchive& a, const char* rootName) {
  std::unique_ptr<ArchiveIterator> w(a.CreateIterator(1));
  ASSERT_NE(w, nullptr);
  w->EnterNode(rootName, kContainer);
  Put<kText>(*w, "name", u"Intranet");
  Put<kAccessMethod>(*w, "accessMethod", 7);
  Put<kText>(*w, "tags", u"t1");
  w->EnterNode("servers", kContainer);
  const char16_t* hosts[] = {u"one.example", u"two.example", u"three.example"};
  for (int i = 0; i < 3; ++i) {
    w->EnterNode("server", kContainer);
    Put<kText>(*w, "host", hosts[i]);
    Put<kRelativeTo>(*w, "relativeTo", i == 0 ? 1 : 5);
    Put<kServerKind>(*w, "serverKind", i + 1);
    Put<kSslAuthMode>(*w, "ssl", i);
    Put<kBoolean>(*w, "secure", i % 2);
    Put<kCompassConfig>(*w, "compass", 2);
    w->LeaveNode();
  }
  w->LeaveNode();
  w->LeaveNode();
}

class ScriptArchive : public ScriptFixture {
 protected:
  std::string Json(JS::HandleObject obj) {
    JS::RootedValue v(cx, JS::ObjectOrNullValue(obj));
    std::u16string out;
    EXPECT_TRUE(JS_Stringify(cx, &v, nullptr, JS::NullHandleValue,
                             [](const char16_t* buf, uint32_t len, void* data) {
                               static_cast<std::u16string*>(data)->append(buf, len);
                               return true;
                             },
                             &out));
    return U8(out);
  }
};

TEST_F(ScriptArchive, SiteIntoScriptObjects) {
  Model model;
  GenRepArchive source(0);
  WriteSite(source, "site");
  JS::RootedObject result(cx);
  JsArchive target(cx, &result, 1, model.root.get());
  Transfer(model.root.get(), source, target);
  ASSERT_NE(result.get(), nullptr);
  vxjs::FullGC(cx);
  EXPECT_EQ(Json(result),
            "{\"name\":\"Intranet\",\"accessMethod\":\"unknown\",\"servers\":{\"server\":["
            "{\"host\":\"one.example\",\"relativeTo\":\"DOCUMENT\",\"serverKind\":\"webserver\","
            "\"ssl\":\"ENCRYPTION_ONLY\",\"secure\":0},"
            "{\"host\":\"two.example\",\"relativeTo\":\"SITE\",\"serverKind\":\"appserver\","
            "\"ssl\":\"SSLAuthMode_TRUSTED_CERTIFICATE\",\"secure\":1},"
            "{\"host\":\"three.example\",\"relativeTo\":\"SITE\",\"serverKind\":\"unknown\","
            "\"ssl\":\"VALID_CERTIFICATE\",\"secure\":0}]}}");
}

TEST_F(ScriptArchive, RootNameThatDiffersTransfersNothing) {
  Model model;
  GenRepArchive source(0);
  WriteSite(source, "other");
  JS::RootedObject result(cx);
  JsArchive target(cx, &result, 1, model.root.get());
  Transfer(model.root.get(), source, target);
  EXPECT_EQ(result.get(), nullptr);
}

TEST_F(ScriptArchive, ValueTransfersThatAreRefused) {
  Model model;
  JS::RootedObject result(cx);
  JsArchive reading(cx, &result, 0, model.root.get());
  ValueNode<kText> text("name");
  ValueNode<kInteger> number("name");
  DualNode dual(static_cast<const SerModelNode*>(model.root->FindChild("name", 0)), nullptr, -1);
  EXPECT_FALSE(reading.TransferValue(kText, &text, &dual));  // read mode

  JsArchive writing(cx, &result, 1, model.root.get());
  std::unique_ptr<ArchiveIterator> it(writing.CreateIterator(1));
  ASSERT_NE(it->EnterNode("SITE", kContainer), nullptr);  // names in any case
  Node* name = it->EnterNode("name", kText);
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(writing.TransferValue(kText, &number, name));  // wrong value kind
  EXPECT_FALSE(writing.TransferValue(kText, nullptr, name));
  EXPECT_TRUE(writing.TransferValue(kText, &text, name));
  it->LeaveNode();
  // Misses nest and are undone one by one; nothing is current meanwhile.
  EXPECT_EQ(it->EnterNode("nothing", kText), nullptr);
  EXPECT_EQ(it->EnterNode("name", kText), nullptr);
  EXPECT_EQ(it->GetCurrentNode(), nullptr);
  EXPECT_EQ(it->LeaveNode(), nullptr);
  EXPECT_EQ(it->LeaveNode(), nullptr);
  EXPECT_NE(it->GetCurrentNode(), nullptr);
  EXPECT_EQ(it->CountChildren("name"), 0);

  JsArchive noModel(cx, &result, 1, nullptr);
  EXPECT_EQ(noModel.CreateIterator(1), nullptr);
}

TEST(GenericArchive, IteratorsAndMisses) {
  GenRepArchive a(1);
  EXPECT_EQ(a.CreateIterator(0), nullptr);  // nothing to read yet
  EXPECT_EQ(a.CreateIterator(2), nullptr);
  {
    std::unique_ptr<ArchiveIterator> w(a.CreateIterator(1));
    EXPECT_EQ(w->EnterNode("x", kKindCount), nullptr);  // no creator for that kind
    EXPECT_EQ(w->GetCurrentNode(), nullptr);
    w->EnterNode("root", kContainer);
    w->EnterNode("a", kContainer);
    Put<kInteger>(*w, "n", 5);
    w->LeaveNode();
    w->EnterNode("b", kContainer);
    w->LeaveNode();
    EXPECT_EQ(w->CountChildren("A"), 1);
  }
  std::unique_ptr<ArchiveIterator> r(a.CreateIterator(0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->EnterNode("ROOT", kContainer), a.GetRoot());
  EXPECT_EQ(r->EnterNode("missing", kContainer), nullptr);
  // Below a miss nothing is found, even a name the current node does have.
  EXPECT_EQ(r->EnterNode("a", kContainer), nullptr);
  EXPECT_EQ(r->LeaveNode(), nullptr);
  EXPECT_EQ(r->LeaveNode(), nullptr);
  EXPECT_EQ(r->GetCurrentNode(), a.GetRoot());
  Node* n = (r->EnterNode("a", kContainer), r->EnterNode("n", kInteger));
  ASSERT_NE(dynamic_cast<ValueNode<kInteger>*>(n), nullptr);
  EXPECT_EQ(static_cast<ValueNode<kInteger>*>(n)->value, 5);
  EXPECT_FALSE(a.TransferValue(kInteger, n, n));
}

}  // namespace

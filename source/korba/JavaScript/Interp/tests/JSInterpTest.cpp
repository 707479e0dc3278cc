#include "Interp/JSInterp.h"

#include "Interp/ScriptErrors.h"
#include "Interp/ScriptStrings.h"
#include "vxjs/Native.h"
#include "vxjs/Script.h"
#include "vxjs/Value.h"

#include <gtest/gtest.h>

#include <js/PropertyAndElement.h>

#include <string>
#include <vector>

namespace {

std::string U8(const std::u16string& s) { return vxjs::Utf16ToUtf8(s); }

// A module's class added through the start notification, as modules do with static objects.
const vxjs::ClassDef kLateClass{"LateClass"};
std::vector<std::string> gToldOrder;
JSObject* InitLateClass(JSContext* cx, JS::HandleObject global) {
  gToldOrder.push_back("late");
  return vxjs::InitClass(cx, global, nullptr, kLateClass);
}
JsClassIniter gLateIniter(InitLateClass);
JSObject* InitNothing(JSContext* cx, JS::HandleObject global) {
  gToldOrder.push_back("nothing");
  return nullptr;
}
JsClassIniter gNothingIniter(InitNothing);

VXJS_NATIVE(webzellVersion) { return vxjs::NewStringValue(cx, u"12.0", rval); }
const JSFunctionSpec kWebzellFns[] = {VXJS_FN("getVersion", webzellVersion, 0), JS_FS_END};
const vxjs::ClassDef kWebzell = [] {
  vxjs::ClassDef d{"Webzell"};
  d.fns = kWebzellFns;
  return d;
}();

VXJS_NATIVE(alertNative) { return true; }
const JSFunctionSpec kWindowFns[] = {VXJS_FN("alert", alertNative, 0), JS_FS_END};

class ScriptHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplyScriptClass("Webzell", &kWebzell);
    SupplyWindowFunctions(kWindowFns);
    SetSilkTestPreferenceReader([] { return 0; });
  }
  void SetUp() override {
    cx = GetContext();
    ASSERT_NE(cx, nullptr);
    ClearErrorState();
  }
  void TearDown() override {
    SetLongRunningPrompt(nullptr);
    SetBranchGuardSettings(BranchGuardSettings());
    SetCollectionRequest(nullptr);
    ClearErrorState();
  }
  std::string Eval(const std::u16string& text) {
    JS::RootedValue v(cx);
    EXPECT_EQ(vxjs::ExecScript(cx, nullptr, text, "host.js", 1, &v), vxjs::RunResult::Ok)
        << U8(CurrentErrorState().errorText);
    std::string out;
    vxjs::ToUtf8(cx, v, out);
    return out;
  }
  JSContext* cx = nullptr;
};

TEST_F(ScriptHost, StartsOnFirstRequestWithTheMasterWindow) {
  EXPECT_TRUE(IsJSInitialised());
  EXPECT_STREQ(vxjs::ClassName(GetGlobalObject()), "Window");
  EXPECT_EQ(Eval(u"(window === this) + ',' + typeof alert + ',' + typeof Date"),
            "true,function,function");
}

TEST_F(ScriptHost, ClassesInOrderWithTheirParents) {
  const auto& rows = ScriptClassTable();
  ASSERT_EQ(rows.size(), 60u);
  // Without the preference the test-automation class is left out; the rest keep their order.
  EXPECT_EQ(FindPrototype("SilkTest"), nullptr);
  EXPECT_EQ(Eval(u"typeof SilkTest"), "undefined");
  const auto& protos = RootedPrototypes();
  ASSERT_EQ(protos.size(), 59u + 2u);  // and the two classes added through the notification
  EXPECT_EQ(protos[0]->get(), FindPrototype("Node"));
  EXPECT_EQ(protos[49]->get(), FindPrototype("VXDB"));
  EXPECT_EQ(protos[58]->get(), FindPrototype("NodeList"));
  // A registration without a prototype leaves an entry that is not rooted.
  EXPECT_EQ(protos[59]->get(), nullptr);
  EXPECT_FALSE(protos[59]->IsRooted());
  EXPECT_TRUE(protos[60]->IsRooted());

  struct Chain {
    const char16_t* script;
    const char* expected;
  };
  const Chain chains[] = {
      {u"Object.getPrototypeOf(Element.prototype) === Object.getPrototypeOf(Document.prototype)",
       "true"},
      {u"Object.getPrototypeOf(Object.getPrototypeOf(Element.prototype)) === Node.prototype",
       "true"},
      {u"Object.getPrototypeOf(QZBrowserControl.prototype) === Element.prototype", "true"},
      {u"Object.getPrototypeOf(Select.prototype) === Element.prototype", "true"},
      {u"Object.getPrototypeOf(QZBrowser.prototype) === EventTarget.prototype", "true"},
      {u"Object.getPrototypeOf(Webzell.prototype) === Object.prototype", "true"},
      {u"new Webzell().getVersion()", "12.0"},
      {u"Object.prototype.toString.call(new LateClass())", "[object LateClass]"},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(U8(c.script));
    EXPECT_EQ(Eval(c.script), c.expected);
  }
  // Two classes share the name EventTarget: the global name is the later one (browser
  // controls), and the document-node one stays reachable as a parent.
  EXPECT_NE(FindPrototype("EventTarget", 0), FindPrototype("EventTarget", 1));
  EXPECT_EQ(FindPrototype("ComponentPanelInspector", 1) != nullptr, true);
}

TEST_F(ScriptHost, NotificationOrderAndShutdownAndRestart) {
  struct Counter : JSShutdownBroadcaster::Listener {
    int told = 0;
    void* Told(JSContext*) override {
      ++told;
      return nullptr;
    }
  } counter;
  GetJSShutdownBroadcaster().Connect(&counter);
  gToldOrder.clear();
  ShutDownScriptEngine();
  EXPECT_FALSE(IsJSInitialised());
  EXPECT_EQ(counter.told, 1);
  GetJSShutdownBroadcaster().Disconnect(&counter);
  EXPECT_TRUE(RootedPrototypes().empty());
  ShutDownScriptEngine();  // a second tear-down finds nothing to do
  EXPECT_EQ(counter.told, 1);

  cx = GetContext();
  ASSERT_NE(cx, nullptr);
  // The most recently connected listener first.
  EXPECT_EQ(gToldOrder, (std::vector<std::string>{"nothing", "late"}));
  EXPECT_EQ(Eval(u"new Webzell().getVersion()"), "12.0");
}

TEST(ScriptBroadcaster, StopsAtTheFirstAnswer) {
  struct L : JsBroadcaster<int>::Listener {
    L(std::vector<int>& log, int id, void* answer) : log(log), id(id), answer(answer) {}
    void* Told(int) override {
      log.push_back(id);
      return answer;
    }
    std::vector<int>& log;
    int id;
    void* answer;
  };
  std::vector<int> log;
  int token = 0;
  L a(log, 1, nullptr), b(log, 2, &token), c(log, 3, nullptr);
  JsBroadcaster<int> bc;
  bc.Connect(&a);
  bc.Connect(&b);
  bc.Connect(&c);
  EXPECT_EQ(bc.Tell(0), &token);
  EXPECT_EQ(log, (std::vector<int>{3, 2}));
}

int gAsked = 0;
bool gAnswer = true;
int gCollections = 0;

TEST_F(ScriptHost, LongRunningGuardCountsTicks) {
  SetBranchGuardSettings({3, 5});
  SetLongRunningPrompt([](const std::u16string& q) {
    ++gAsked;
    return gAnswer;
  });
  SetCollectionRequest([](JSContext*) { ++gCollections; });
  gAsked = 0;
  gCollections = 0;
  gAnswer = true;
  ResetRunBranchCounter();
  uint64_t before = BranchCallbackCount();
  // Exactly the limit goes through without a question; the next call asks.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(JSBranchCallback(cx));
  EXPECT_EQ(gAsked, 0);
  EXPECT_TRUE(JSBranchCallback(cx));
  EXPECT_EQ(gAsked, 1);
  // Yes: another full allowance before the next question.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(JSBranchCallback(cx));
  EXPECT_EQ(gAsked, 1);
  gAnswer = false;
  EXPECT_FALSE(JSBranchCallback(cx));
  EXPECT_EQ(gAsked, 2);
  EXPECT_EQ(U8(CurrentErrorState().errorMessage), U8(LoadScriptString(ScriptStrings::kStoppedByUser)));
  // Every fourth call of the process asks for a collection, whatever the runs.
  uint64_t calls = BranchCallbackCount() - before;
  EXPECT_EQ(calls, 12u);
  uint64_t expected = 0;
  for (uint64_t n = before + 1; n <= before + calls; ++n) expected += (n & 3) == 0;
  EXPECT_EQ(uint64_t(gCollections), expected);
}

TEST_F(ScriptHost, RunawayScriptStoppedByTheUser) {
  SetBranchGuardSettings({0, 2});
  std::u16string question;
  static std::u16string* asked = &question;
  SetLongRunningPrompt([](const std::u16string& q) {
    *asked = q;
    return false;
  });
  ResetRunBranchCounter();
  JS::RootedValue v(cx);
  EXPECT_EQ(vxjs::ExecScript(cx, nullptr, u"var n = 0;\nwhile (true) { try { ++n; } catch (e) {} }",
                             "loop.js", 1, &v),
            vxjs::RunResult::Stopped);
  EXPECT_NE(U8(question).find("loop.js"), std::string::npos);
  const ScriptErrorState& s = CurrentErrorState();
  EXPECT_EQ(U8(s.errorMessage), U8(LoadScriptString(ScriptStrings::kStoppedByUser)));
  EXPECT_EQ(U8(s.errorFile), "loop.js");
  EXPECT_EQ(s.errorLine, 2);
  EXPECT_EQ(Eval(u"'still usable'"), "still usable");
}

TEST_F(ScriptHost, IdleCollectsOnlyAfterAScriptRan) {
  JsIdleRecipientRun();
  EXPECT_FALSE(ScriptRanSinceIdle());
  MarkScriptRan();
  EXPECT_TRUE(ScriptRanSinceIdle());
  JsIdleRecipientRun();
  EXPECT_FALSE(ScriptRanSinceIdle());
  CollectGarbageNow();
}

TEST(ScriptHostSingleton, CreatedOnDemandAndDeleted) {
  JSInterp* a = GetJSInterp();
  EXPECT_EQ(a, GetJSInterp());
  EXPECT_EQ(a->runDepth, 0);
  DeleteJSInterp();
  EXPECT_NE(GetJSInterp(), nullptr);
  DeleteJSInterp();
}

}  // namespace

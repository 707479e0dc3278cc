#include "vxjs/Class.h"
#include "vxjs/Engine.h"
#include "vxjs/Native.h"
#include "vxjs/Root.h"
#include "vxjs/Script.h"
#include "vxjs/Value.h"

#include <gtest/gtest.h>

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace {

std::vector<vxjs::ErrorInfo> gReports;
std::vector<std::string> gMessages;

void Collect(JSContext*, const char* message, const vxjs::ErrorInfo* report) {
  if (report) gReports.push_back(*report);
  gMessages.push_back(message ? message : "");
}

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vxjs::Start());
    cx = vxjs::Cx();
    vxjs::SetReporter(Collect);
    gReports.clear();
    gMessages.clear();
  }
  void TearDown() override {
    vxjs::SetInterruptHandler(nullptr);
    vxjs::SetReporter(nullptr);
  }
  vxjs::RunResult Run(const std::u16string& text, JS::MutableHandleValue rval,
                      JS::HandleObject scope = nullptr, const char* file = "test.js",
                      unsigned line = 1) {
    return vxjs::ExecScript(cx, scope, text, file, line, rval);
  }
  std::u16string RunText(const std::u16string& text, JS::HandleObject scope = nullptr) {
    JS::RootedValue v(cx);
    EXPECT_EQ(Run(text, &v, scope), vxjs::RunResult::Ok) << vxjs::Utf16ToUtf8(text);
    std::u16string out;
    EXPECT_TRUE(vxjs::ToText(cx, v, out));
    return out;
  }
  JSContext* cx = nullptr;
};

// ---- natives used by the tests -----------------------------------------------------------

int gCalls = 0;
VXJS_NATIVE(countCall) {
  ++gCalls;
  // Allocates on every call, so that a leak per call would show.
  std::u16string text;
  if (argc > 0 && !vxjs::ToText(cx, JS::HandleValue::fromMarkedLocation(&argv[0]), text)) return false;
  return vxjs::NewStringValue(cx, text + u"!", rval);
}

VXJS_NATIVE(failWithMessage) {
  vxjs::ReportError(cx, u"native refused %s");
  return false;
}

VXJS_NATIVE(failSilently) { return false; }

VXJS_NATIVE(whoIsThis) {
  rval.setObjectOrNull(self);
  return true;
}

const JSFunctionSpec kTestFns[] = {
    VXJS_FN("countCall", countCall, 1),
    VXJS_FN("failWithMessage", failWithMessage, 0),
    VXJS_FN("failSilently", failSilently, 0),
    VXJS_FN("whoIsThis", whoIsThis, 0),
    JS_FS_END,
};

void DefineTestFns(JSContext* cx) {
  ASSERT_TRUE(JS_DefineFunctions(cx, vxjs::GlobalHandle(), kTestFns));
}

long ResidentKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// ---- tests -------------------------------------------------------------------------------

TEST_F(Engine, GlobalIsWindowWithStandardClasses) {
  EXPECT_STREQ(vxjs::ClassName(vxjs::Global()), "Window");
  EXPECT_EQ(RunText(u"typeof Map + ',' + typeof JSON + ',' + [1,2,3].join('-')"),
            u"function,object,1-2-3");
}

TEST_F(Engine, StringsKeepEveryUnit) {
  const std::u16string samples[] = {u"", u"plain", std::u16string(u"a\0b", 3), u"\xD83D\xDE00 \x00E9",
                                    u"\xD800 lone"};
  for (const auto& s : samples) {
    JS::RootedValue v(cx);
    ASSERT_TRUE(vxjs::NewStringValue(cx, s, &v));
    std::u16string back;
    ASSERT_TRUE(vxjs::ToText(cx, v, back));
    EXPECT_EQ(back, s);
  }
  EXPECT_EQ(vxjs::Utf8ToUtf16(vxjs::Utf16ToUtf8(u"\xD83D\xDE00\x00E9x")), u"\xD83D\xDE00\x00E9x");
}

TEST_F(Engine, NativeCalledAMillionTimesDoesNotGrow) {
  DefineTestFns(cx);
  // The collection test mode collects at every boundary; a shorter loop shows the same.
  const int n = vxjs::GcTorture() ? 2000 : 1000000;
  JS::RootedValue v(cx);
  const std::u16string loop = u"var r; for (var i = 0; i < N; ++i) r = countCall('x' + i); r";
  auto withN = [&](int count) {
    std::u16string t = loop;
    t.replace(t.find(u"N"), 1, vxjs::Utf8ToUtf16(std::to_string(count)));
    return t;
  };
  ASSERT_EQ(Run(withN(n / 10), &v), vxjs::RunResult::Ok);  // warm up the heap and the JIT
  vxjs::FullGC(cx);
  long before = ResidentKb();
  uint32_t heapBefore = JS_GetGCParameter(cx, JSGC_BYTES);
  size_t rootsBefore = vxjs::RootBase::LiveCount();
  gCalls = 0;
  ASSERT_EQ(Run(withN(n), &v), vxjs::RunResult::Ok);
  EXPECT_EQ(gCalls, n);
  std::u16string last;
  ASSERT_TRUE(vxjs::ToText(cx, v, last));
  EXPECT_EQ(last, u"x" + vxjs::Utf8ToUtf16(std::to_string(n - 1)) + u"!");
  vxjs::FullGC(cx);
  long after = ResidentKb();
  uint32_t heapAfter = JS_GetGCParameter(cx, JSGC_BYTES);
  EXPECT_EQ(vxjs::RootBase::LiveCount(), rootsBefore);
  EXPECT_LT(double(heapAfter), double(heapBefore) + 1024 * 1024)
      << "script heap grew from " << heapBefore << " to " << heapAfter << " bytes";
#if !defined(__SANITIZE_ADDRESS__)
  // (The address sanitizer holds freed memory back on purpose, so only without it.)
  EXPECT_LT(after - before, 8 * 1024) << "resident memory grew from " << before << " to " << after
                                      << " kB";
#endif
}

struct ErrorCase {
  const char* name;
  std::u16string text;
  vxjs::RunResult result;
  const char* message;  // expected to be contained; null: no report
  unsigned line;
};

TEST_F(Engine, ScriptErrorsBecomeReportsWithFileAndLine) {
  DefineTestFns(cx);
  const ErrorCase cases[] = {
      {"syntax", u"var a = 1;\nvar b = ;\n", vxjs::RunResult::Error, "expected expression", 12},
      {"reference", u"\n\nundefinedThing();", vxjs::RunResult::Error, "undefinedThing", 13},
      {"thrown string", u"throw 'plain text';", vxjs::RunResult::Error, "plain text", 11},
      {"native message", u"\nfailWithMessage();", vxjs::RunResult::Error, "native refused %s", 12},
      {"native silent", u"failSilently(); 1", vxjs::RunResult::Stopped, nullptr, 0},
      {"silent not catchable", u"try { failSilently(); } catch (e) {} 1", vxjs::RunResult::Stopped,
       nullptr, 0},
      {"caught is no error", u"try { null.x; } catch (e) {} 1", vxjs::RunResult::Ok, nullptr, 0},
      {"recursion", u"function f() { return f() + 1; } f();", vxjs::RunResult::Error,
       "too much recursion", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gReports.clear();
    JS::RootedValue v(cx);
    EXPECT_EQ(vxjs::ExecScript(cx, nullptr, c.text, "errors.js", 11, &v), c.result);
    EXPECT_FALSE(JS_IsExceptionPending(cx));
    if (!c.message) {
      EXPECT_TRUE(gReports.empty());
      continue;
    }
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_NE(vxjs::Utf16ToUtf8(gReports[0].message).find(c.message), std::string::npos)
        << vxjs::Utf16ToUtf8(gReports[0].message);
    EXPECT_EQ(gReports[0].filename, "errors.js");
    EXPECT_EQ(gReports[0].lineno, c.line);
  }
  // The engine is still usable afterwards.
  EXPECT_EQ(RunText(u"6 * 7"), u"42");
}

TEST_F(Engine, EntryPointsRefuseOtherThreads) {
  vxjs::RunResult result = vxjs::RunResult::Ok;
  std::thread other([&] {
    // Only the run result is touched off the engine's thread: no handle, no value.
    result = vxjs::ExecScript(cx, nullptr, u"1", "t.js", 1, JS::MutableHandleValue::fromMarkedLocation(nullptr));
  });
  other.join();
  EXPECT_EQ(result, vxjs::RunResult::Stopped);
  EXPECT_TRUE(vxjs::OnEngineThread());
  EXPECT_EQ(RunText(u"'fine'"), u"fine");
}

TEST_F(Engine, SyntaxErrorCarriesTheSourceLine) {
  JS::RootedValue v(cx);
  EXPECT_EQ(Run(u"x = 1;\nif (x) { y = ;\n", &v), vxjs::RunResult::Error);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0].lineno, 2u);
  EXPECT_EQ(gReports[0].linebuf, u"if (x) { y = ;");
  EXPECT_EQ(gReports[0].token, u";");
}

TEST_F(Engine, CallFunctionByNameAndMissingFunction) {
  JS::RootedValue v(cx);
  ASSERT_EQ(Run(u"function twice(a) { return a * 2; }", &v), vxjs::RunResult::Ok);
  JS::RootedValueArray<1> args(cx);
  args[0].setInt32(21);
  EXPECT_EQ(vxjs::CallFunctionName(cx, vxjs::GlobalHandle(), "twice", args, &v), vxjs::RunResult::Ok);
  EXPECT_EQ(v.toInt32(), 42);
  EXPECT_EQ(vxjs::CallFunctionName(cx, vxjs::GlobalHandle(), "absent", args, &v),
            vxjs::RunResult::Error);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_NE(vxjs::Utf16ToUtf8(gReports[0].message).find("absent is not a function"), std::string::npos);
}

TEST_F(Engine, RootsKeepValuesAcrossCollections) {
  vxjs::Root<JSObject*> obj("test object");
  vxjs::Root<JS::Value> str("test string");
  EXPECT_FALSE(obj.IsRooted());
  {
    JS::RootedValue v(cx);
    ASSERT_EQ(Run(u"({ name: 'kept' })", &v), vxjs::RunResult::Ok);
    obj = &v.toObject();
    JS::RootedValue s(cx);
    ASSERT_TRUE(vxjs::NewStringValue(cx, u"young string", &s));
    str = s.get();
  }
  EXPECT_TRUE(obj.IsRooted());
  EXPECT_EQ(vxjs::RootBase::LiveCount("test object"), 1u);
  for (int i = 0; i < 3; ++i) vxjs::FullGC(cx);
  JS::RootedValue name(cx);
  ASSERT_TRUE(JS_GetProperty(cx, obj.handle(), "name", &name));
  std::u16string t;
  ASSERT_TRUE(vxjs::ToText(cx, name, t));
  EXPECT_EQ(t, u"kept");
  ASSERT_TRUE(vxjs::ToText(cx, str.handle(), t));
  EXPECT_EQ(t, u"young string");
  obj.Unroot();
  EXPECT_EQ(obj.get(), nullptr);
  EXPECT_EQ(vxjs::RootBase::LiveCount("test object"), 0u);
}

TEST_F(Engine, DocumentWindowIsTheScopeOfItsScripts) {
  DefineTestFns(cx);
  int docA = 0, docB = 0;
  vxjs::Root<JSObject*> a(vxjs::NewWindow(cx, &docA), "window A");
  vxjs::Root<JSObject*> b(vxjs::NewWindow(cx, &docB), "window B");
  ASSERT_TRUE(a.get() && b.get());
  EXPECT_STREQ(vxjs::ClassName(a.get()), "Window");
  EXPECT_EQ(vxjs::Private(a.get()), &docA);
  RunText(u"var shared = 'global';");
  EXPECT_EQ(RunText(u"var v = 'a'; function fa() { return v + shared; } fa()", a.handle()), u"aglobal");
  EXPECT_EQ(RunText(u"typeof v + typeof fa", b.handle()), u"undefinedundefined");
  EXPECT_EQ(RunText(u"whoIsThis() === this", a.handle()), u"true");
  JS::RootedValue v(cx);
  ASSERT_TRUE(JS_GetProperty(cx, a.handle(), "v", &v));
  EXPECT_TRUE(v.isString());
}

bool gAnswerStop = true;
int gTicks = 0;
bool CountTicks(JSContext*) {
  ++gTicks;
  return !(gAnswerStop && gTicks >= 3);
}

TEST_F(Engine, InterruptStopsARunawayScriptUncatchably) {
  gTicks = 0;
  vxjs::SetInterruptHandler(CountTicks);
  JS::RootedValue v(cx);
  EXPECT_EQ(Run(u"try { for (;;) {} } catch (e) {} 'not reached'", &v), vxjs::RunResult::Stopped);
  EXPECT_GE(gTicks, 3);
  EXPECT_TRUE(gReports.empty()) << vxjs::Utf16ToUtf8(gReports[0].message);
  EXPECT_EQ(vxjs::RunDepth(), 0);
  gAnswerStop = false;
  EXPECT_EQ(RunText(u"'runs again'"), u"runs again");
  gAnswerStop = true;
}

// ---- classes -----------------------------------------------------------------------------

struct Thing {
  int scale = 0;
  static int finalized;
};
int Thing::finalized = 0;

enum { kScale = 1, kLeftAlone = 2, kFixed = 3 };

bool ThingGet(JSContext* cx, JS::HandleObject self, int id, JS::MutableHandleValue vp) {
  auto* t = static_cast<Thing*>(vxjs::Private(self));
  switch (id) {
    case kScale:
      if (t && t->scale) vp.setInt32(t->scale);  // else: leave the stored value alone
      return true;
    case kFixed:
      vp.setInt32(7);
      return true;
    default:
      return true;
  }
}

bool ThingSet(JSContext* cx, JS::HandleObject self, int id, JS::MutableHandleValue vp) {
  auto* t = static_cast<Thing*>(vxjs::Private(self));
  if (id == kScale && vp.isInt32() && vp.toInt32() < 0) {
    vxjs::ReportError(cx, u"scale must not be negative");
    return false;
  }
  if (id == kScale && t && vp.isInt32()) t->scale = vp.toInt32();
  return true;
}

VXJS_NATIVE(thingParentName) {
  JSObject* p = vxjs::Parent(self);
  return vxjs::NewStringValue(cx, vxjs::Utf8ToUtf16(p ? vxjs::ClassName(p) : "none"), rval);
}

VXJS_NATIVE(thingCtor) {
  vxjs::SetPrivate(self, new Thing);
  return true;
}

const vxjs::PropDef kThingProps[] = {
    {"scale", kScale, vxjs::kEnumerate},
    {"leftAlone", kLeftAlone, vxjs::kEnumerate},
    {"fixed", kFixed, vxjs::kReadOnly},
    {nullptr, 0, 0},
};
const JSFunctionSpec kThingFns[] = {VXJS_FN("parentName", thingParentName, 0), JS_FS_END};

void FinalizeThing(void* p) {
  ++Thing::finalized;
  delete static_cast<Thing*>(p);
}

const vxjs::ClassDef kThing = [] {
  vxjs::ClassDef d{"Thing"};
  d.ctor = thingCtor;
  d.props = kThingProps;
  d.getProp = ThingGet;
  d.setProp = ThingSet;
  d.fns = kThingFns;
  d.finalize = FinalizeThing;
  return d;
}();

struct PropCase {
  const char* script;
  const char16_t* expected;
};

TEST_F(Engine, ClassWithPrivateParentAndTinyIds) {
  vxjs::Root<JSObject*> proto(vxjs::InitClass(cx, vxjs::GlobalHandle(), nullptr, kThing), "proto");
  ASSERT_TRUE(proto.get());
  const PropCase cases[] = {
      {"var t = new Thing(); t.scale", u"undefined"},
      {"t.scale = 3; t.scale", u"3"},                          // the hook answers
      {"t.leftAlone", u"undefined"},                            // nothing stored yet
      {"t.leftAlone = 'kept'; t.leftAlone", u"kept"},          // the last value assigned
      {"t.fixed = 9; t.fixed", u"7"},                           // read-only: ignored
      {"Object.prototype.toString.call(t)", u"[object Thing]"},
      {"t instanceof Thing", u"true"},
      {"Object.keys(Object.getPrototypeOf(t)).indexOf('scale') >= 0", u"true"},
      {"try { t.scale = -1; 'no' } catch (e) { e.message }", u"scale must not be negative"},
      {"t.scale", u"3"},
      {"var u = new Thing(); u.leftAlone", u"undefined"},       // stored values are per instance
      {"t.parentName()", u"none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(RunText(vxjs::Utf8ToUtf16(c.script)), c.expected);
  }
  JS::RootedValue t(cx);
  ASSERT_EQ(Run(u"t", &t), vxjs::RunResult::Ok);
  JS::RootedObject tobj(cx, &t.toObject());
  EXPECT_TRUE(vxjs::IsInstance(tobj, kThing));
  EXPECT_EQ(static_cast<Thing*>(vxjs::Private(tobj))->scale, 3);
  vxjs::SetParent(tobj, vxjs::Global());
  EXPECT_EQ(RunText(u"t.parentName()"), u"Window");

  // The document an object belongs to is found up its parents.
  int doc = 0;
  vxjs::Root<JSObject*> win(vxjs::NewWindow(cx, &doc), "window");
  vxjs::Root<JSObject*> child(vxjs::NewInstance(cx, kThing, tobj, nullptr), "child");
  EXPECT_EQ(vxjs::NearestDocumentWindow(child.get()), nullptr);  // the master window is no document
  vxjs::SetParent(tobj, win.get());
  EXPECT_EQ(vxjs::NearestDocumentWindow(child.get()), win.get());
  EXPECT_EQ(vxjs::Private(vxjs::NearestDocumentWindow(child.get())), &doc);
  vxjs::SetParent(tobj, child.get());  // a cycle ends the walk
  EXPECT_EQ(vxjs::NearestDocumentWindow(child.get()), nullptr);
}

// A subclass with a tiny id of the same number as one of its parent's.
bool SubGet(JSContext* cx, JS::HandleObject self, int id, JS::MutableHandleValue vp) { return true; }
const vxjs::PropDef kSubProps[] = {{"own", kScale, 0}, {nullptr, 0, 0}};
const vxjs::ClassDef kSubThing = [] {
  vxjs::ClassDef d{"SubThing"};
  d.props = kSubProps;
  d.getProp = SubGet;
  return d;
}();

TEST_F(Engine, SubclassesKeepInheritedAndOwnValuesApart) {
  vxjs::Root<JSObject*> proto(vxjs::InitClass(cx, vxjs::GlobalHandle(), nullptr, kThing), "proto");
  vxjs::Root<JSObject*> sub(vxjs::InitClass(cx, vxjs::GlobalHandle(), proto.handle(), kSubThing),
                            "sub proto");
  ASSERT_TRUE(sub.get());
  EXPECT_EQ(RunText(u"var s = new SubThing(); s.leftAlone = 'inherited'; s.own = 'own'; "
                    u"s.leftAlone + ',' + s.own + ',' + (s instanceof Thing)"),
            u"inherited,own,true");
}

TEST_F(Engine, FinalizerFreesPrivateData) {
  vxjs::Root<JSObject*> proto(vxjs::InitClass(cx, vxjs::GlobalHandle(), nullptr, kThing), "proto");
  Thing::finalized = 0;
  RunText(u"for (var i = 0; i < 100; ++i) new Thing(); 0");
  vxjs::FullGC(cx);
  vxjs::FullGC(cx);
  EXPECT_GE(Thing::finalized, 100);
}

// Catch-all: unknown names read as "attr:<name>" until assigned; assignments are recorded.
std::vector<std::string> gSets;
bool ElemGetAny(JSContext* cx, JS::HandleObject self, JS::HandleId id, JS::MutableHandleValue vp) {
  if (!id.isString() || !vp.isUndefined()) return true;
  JS::RootedString s(cx, id.toString());
  std::u16string name;
  if (!vxjs::CopyString(cx, s, name)) return false;
  return vxjs::NewStringValue(cx, u"attr:" + name, vp);
}
bool ElemSetAny(JSContext* cx, JS::HandleObject self, JS::HandleId id, JS::MutableHandleValue vp) {
  if (!id.isString()) return true;
  JS::RootedString s(cx, id.toString());
  std::u16string name;
  if (!vxjs::CopyString(cx, s, name)) return false;
  if (name == u"locked") {
    vxjs::ReportError(cx, u"locked is locked");
    return false;
  }
  gSets.push_back(vxjs::Utf16ToUtf8(name));
  if (vp.isString()) {
    std::u16string v;
    if (!vxjs::ToText(cx, vp, v)) return false;
    return vxjs::NewStringValue(cx, v + u"*", vp);  // the hook may change what is stored
  }
  return true;
}
std::vector<std::string> gAddsDeletes;
bool ElemAddOrDel(JSContext* cx, JS::HandleObject self, JS::HandleId id, JS::MutableHandleValue vp,
                  const char* what) {
  if (!id.isString()) return true;
  JS::RootedString s(cx, id.toString());
  std::u16string name;
  if (!vxjs::CopyString(cx, s, name)) return false;
  std::u16string value;
  if (!vxjs::ToText(cx, vp, value)) return false;
  gAddsDeletes.push_back(std::string(what) + " " + vxjs::Utf16ToUtf8(name) + "=" +
                         vxjs::Utf16ToUtf8(value));
  return name != u"keepme" || std::string(what) != "del" ? true
                                                          : (vxjs::ReportError(cx, u"kept"), false);
}
bool ElemAddAny(JSContext* cx, JS::HandleObject self, JS::HandleId id, JS::MutableHandleValue vp) {
  return ElemAddOrDel(cx, self, id, vp, "add");
}
bool ElemDelAny(JSContext* cx, JS::HandleObject self, JS::HandleId id, JS::MutableHandleValue vp) {
  return ElemAddOrDel(cx, self, id, vp, "del");
}
VXJS_NATIVE(elemTag) { return vxjs::NewStringValue(cx, u"P", rval); }
const JSFunctionSpec kElemFns[] = {VXJS_FN("tag", elemTag, 0), JS_FS_END};
const vxjs::PropDef kElemProps[] = {{"scale", kScale, 0}, {nullptr, 0, 0}};
const vxjs::ClassDef kElem = [] {
  vxjs::ClassDef d{"Element", vxjs::ClassKind::CatchAll};
  d.getAny = ElemGetAny;
  d.setAny = ElemSetAny;
  d.addAny = ElemAddAny;
  d.delAny = ElemDelAny;
  d.fns = kElemFns;
  d.props = kElemProps;
  d.finalize = FinalizeThing;
  return d;
}();

TEST_F(Engine, CatchAllHooksSeeEveryProperty) {
  vxjs::Root<JSObject*> proto(vxjs::InitClass(cx, vxjs::GlobalHandle(), nullptr, kElem), "proto");
  ASSERT_TRUE(proto.get());
  Thing::finalized = 0;
  auto* priv = new Thing;
  vxjs::Root<JSObject*> el(vxjs::NewInstance(cx, kElem, vxjs::GlobalHandle(), priv), "element");
  ASSERT_TRUE(el.get());
  EXPECT_STREQ(vxjs::ClassName(el.get()), "Element");
  EXPECT_EQ(vxjs::Private(el.get()), priv);
  EXPECT_EQ(vxjs::Parent(el.get()), vxjs::Global());
  ASSERT_TRUE(JS_DefineProperty(cx, vxjs::GlobalHandle(), "el", el.handle(), 0));
  gSets.clear();
  const PropCase cases[] = {
      {"el.align", u"attr:align"},
      {"el.align = 'left'; el.align", u"left*"},
      {"el.tag()", u"P"},
      {"el.scale = 5; el.scale", u"5"},
      {"try { el.locked = 1; 'no' } catch (e) { e.message }", u"locked is locked"},
      {"typeof el.locked", u"string"},
      {"Object.prototype.toString.call(el)", u"[object Element]"},
      {"el instanceof Element", u"true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(RunText(vxjs::Utf8ToUtf16(c.script)), c.expected);
  }
  EXPECT_EQ(gSets, (std::vector<std::string>{"align", "scale"}));
  gAddsDeletes.clear();
  const PropCase more[] = {
      {"el.id = 'a'; el.id = 'b'; delete el.id; typeof el.id", u"string"},  // attr:id again
      {"el.keepme = 1; try { delete el.keepme; } catch (e) { e.message }", u"kept"},
      {"el.keepme", u"1"},
  };
  for (const auto& c : more) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(RunText(vxjs::Utf8ToUtf16(c.script)), c.expected);
  }
  EXPECT_EQ(gAddsDeletes, (std::vector<std::string>{"add id=a", "del id=b*", "add keepme=1",
                                                    "del keepme=1"}));
  ASSERT_TRUE(JS_DeleteProperty(cx, vxjs::GlobalHandle(), "el"));
  el.Unroot();
  vxjs::FullGC(cx);
  vxjs::FullGC(cx);
  EXPECT_EQ(Thing::finalized, 1);
}

// Arrays with a class of their own: NodeList-style arrays and an array behind hooks.
VXJS_NATIVE(listItem) {
  JS::RootedValue v(cx);
  if (!JS_GetElement(cx, self, 0, &v)) return false;
  rval.set(v);
  return true;
}
const JSFunctionSpec kListFns[] = {VXJS_FN("item", listItem, 1), JS_FS_END};
const vxjs::ClassDef kList = [] {
  vxjs::ClassDef d{"NodeList", vxjs::ClassKind::ArrayLike};
  d.fns = kListFns;
  return d;
}();
int gIndexWrites = 0;
bool OptionsSetAny(JSContext* cx, JS::HandleObject self, JS::HandleId id, JS::MutableHandleValue vp) {
  if (id.isInt()) ++gIndexWrites;
  return true;
}
const vxjs::ClassDef kOptions = [] {
  vxjs::ClassDef d{"OptionsArray", vxjs::ClassKind::ArrayCatchAll};
  d.setAny = OptionsSetAny;
  return d;
}();

TEST_F(Engine, ArrayClasses) {
  vxjs::Root<JSObject*> lp(vxjs::InitClass(cx, vxjs::GlobalHandle(), nullptr, kList), "proto");
  vxjs::Root<JSObject*> op(vxjs::InitClass(cx, vxjs::GlobalHandle(), nullptr, kOptions), "proto");
  ASSERT_TRUE(lp.get() && op.get());
  int owner = 0;
  vxjs::Root<JSObject*> list(vxjs::NewInstance(cx, kList, nullptr, nullptr), "list");
  vxjs::Root<JSObject*> options(vxjs::NewInstance(cx, kOptions, nullptr, &owner), "options");
  ASSERT_TRUE(list.get() && options.get());
  EXPECT_EQ(vxjs::Private(options.get()), &owner);
  ASSERT_TRUE(JS_DefineProperty(cx, vxjs::GlobalHandle(), "list", list.handle(), 0));
  ASSERT_TRUE(JS_DefineProperty(cx, vxjs::GlobalHandle(), "options", options.handle(), 0));
  gIndexWrites = 0;
  const PropCase cases[] = {
      {"list.push('a', 'b'); list.item()", u"a"},
      {"Array.isArray(list) + ',' + (list instanceof NodeList) + ',' + list.length", u"true,true,2"},
      {"Object.prototype.toString.call(list)", u"[object NodeList]"},
      {"options[0] = 'x'; options[1] = 'y'; options.length", u"2"},
      {"Array.isArray(options) + ',' + (options instanceof OptionsArray) + ',' + options.join('')",
       u"true,true,xy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(RunText(vxjs::Utf8ToUtf16(c.script)), c.expected);
  }
  EXPECT_EQ(gIndexWrites, 2);
}

// Scripts carry their document; natives find it through every kind of call.
int gDocOne = 0, gDocTwo = 0;
VXJS_NATIVE(whichDoc) {
  void* p = vxjs::ScriptedCallerPrivate(cx);
  rval.setInt32(p == &gDocOne ? 1 : p == &gDocTwo ? 2 : 0);
  return true;
}
const JSFunctionSpec kDocFns[] = {VXJS_FN("whichDoc", whichDoc, 0), JS_FS_END};

TEST_F(Engine, RunningScriptCarriesItsDocument) {
  ASSERT_TRUE(JS_DefineFunctions(cx, vxjs::GlobalHandle(), kDocFns));
  vxjs::Root<JSObject*> one(vxjs::NewWindow(cx, &gDocOne), "one");
  vxjs::Root<JSObject*> two(vxjs::NewWindow(cx, &gDocTwo), "two");
  JS::RootedValue v(cx);
  ASSERT_EQ(vxjs::ExecScript(cx, two.handle(), u"function askTwo() { return whichDoc(); }", "two.htm",
                             1, &v, &gDocTwo),
            vxjs::RunResult::Ok);
  JS::RootedValue twoVal(cx, JS::ObjectValue(*two.get()));
  ASSERT_TRUE(JS_SetProperty(cx, one.handle(), "other", twoVal));
  struct Row {
    const char16_t* script;
    const char16_t* expected;
  };
  const Row rows[] = {
      {u"whichDoc()", u"1"},
      {u"eval('whichDoc()')", u"1"},
      {u"new Function('return whichDoc()')()", u"1"},
      {u"[0].map(function () { return whichDoc(); })[0]", u"1"},
      {u"other.askTwo()", u"2"},  // the innermost script is the other document's
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(vxjs::Utf16ToUtf8(r.script));
    ASSERT_EQ(vxjs::ExecScript(cx, one.handle(), r.script, "one.htm", 1, &v, &gDocOne),
              vxjs::RunResult::Ok);
    std::u16string t;
    ASSERT_TRUE(vxjs::ToText(cx, v, t));
    EXPECT_EQ(t, r.expected);
  }
  EXPECT_EQ(vxjs::ScriptedCallerPrivate(cx), nullptr);
}

TEST_F(Engine, StopDropsRootsAndARestartWorks) {
  vxjs::Root<JSObject*> held("held across stop");
  {
    JS::RootedValue v(cx);
    ASSERT_EQ(Run(u"({})", &v), vxjs::RunResult::Ok);
    held = &v.toObject();
  }
  vxjs::Stop();
  EXPECT_FALSE(held.IsRooted());
  EXPECT_EQ(held.get(), nullptr);
  ASSERT_TRUE(vxjs::Start());
  cx = vxjs::Cx();
  vxjs::SetReporter(Collect);
  EXPECT_EQ(RunText(u"'again'"), u"again");
}

}  // namespace

namespace {

int gSideEffects = 0;
VXJS_NATIVE(sideEffect) {
  ++gSideEffects;
  return true;
}
const JSFunctionSpec kSideFns[] = {VXJS_FN("sideEffect", sideEffect, 0), JS_FS_END};

class DefineOnCompile : public Engine {};

TEST_F(DefineOnCompile, OnlyTopLevelDeclarationsAndNothingRuns) {
  ASSERT_TRUE(JS_DefineFunctions(cx, vxjs::GlobalHandle(), kSideFns));
  struct Row {
    const char* name;
    const char16_t* page;
    const char16_t* check;     // evaluated in the window afterwards
    const char16_t* expected;
  };
  const Row rows[] = {
      {"declaration among statements", u"sideEffect();\nfunction f() { return 'f'; }\nsideEffect();",
       u"f()", u"f"},
      {"block function (annex B)", u"if (true) { function inBlock() {} }", u"typeof inBlock",
       u"undefined"},
      {"nested declaration", u"function outer() { function inner() {} }",
       u"typeof outer + typeof inner", u"functionundefined"},
      {"function expressions", u"var g = function named() {};", u"typeof g + typeof named",
       u"undefinedundefined"},
      {"the last of two wins", u"function twice() { return 1; }\nfunction twice() { return 2; }",
       u"twice()", u"2"},
      {"let, const and class stay out", u"let l = 1; const c = 2; class K {}\nfunction withLet() {}",
       u"typeof l + typeof c + typeof K + typeof withLet", u"undefinedundefinedundefinedfunction"},
      {"strict page keeps strict functions", u"'use strict';\nfunction whoAmI() { return this; }",
       u"whoAmI.call(undefined) === undefined", u"true"},
      {"sloppy page", u"function sloppyThis() { return typeof this; }", u"sloppyThis.call(undefined)",
       u"object"},
      {"generators and async functions", u"function* gen() {}\nasync function later() {}",
       u"typeof gen + typeof later", u"functionfunction"},
      {"a page that starts with a comment closer", u"-->\nfunction afterCloser() { return 3; }",
       u"afterCloser()", u"3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int doc = 0;
    vxjs::Root<JSObject*> win(vxjs::NewWindow(cx, &doc), "window");
    gSideEffects = 0;
    EXPECT_EQ(vxjs::DefineFunctionsOnCompile(cx, win.handle(), r.page, "page.htm", 10),
              vxjs::RunResult::Ok);
    EXPECT_EQ(gSideEffects, 0);
    EXPECT_EQ(RunText(r.check, win.handle()), r.expected);
  }
  EXPECT_TRUE(gReports.empty());
}

TEST_F(DefineOnCompile, LinesAndErrors) {
  int doc = 0;
  vxjs::Root<JSObject*> win(vxjs::NewWindow(cx, &doc), "window");
  // An error inside a defined function names the page's own line.
  ASSERT_EQ(vxjs::DefineFunctionsOnCompile(cx, win.handle(),
                                           u"var x;\n\nfunction fails() {\n  missingName();\n}",
                                           "page.htm", 40),
            vxjs::RunResult::Ok);
  JS::RootedValue v(cx);
  EXPECT_EQ(Run(u"fails()", &v, win.handle()), vxjs::RunResult::Error);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0].filename, "page.htm");
  EXPECT_EQ(gReports[0].lineno, 43u);

  // A syntax error is reported at its line and defines nothing.
  gReports.clear();
  EXPECT_EQ(vxjs::DefineFunctionsOnCompile(cx, win.handle(), u"function ok() {}\nfunction (", "bad.htm", 5),
            vxjs::RunResult::Error);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0].filename, "bad.htm");
  EXPECT_EQ(gReports[0].lineno, 6u);
  EXPECT_EQ(RunText(u"typeof ok", win.handle()), u"undefined");

  // A name the window will not take is skipped; the others are defined.
  gReports.clear();
  ASSERT_TRUE(JS_DefineProperty(cx, win.handle(), "locked", 1, JSPROP_READONLY | JSPROP_PERMANENT));
  EXPECT_EQ(vxjs::DefineFunctionsOnCompile(cx, win.handle(), u"function locked() {}\nfunction free() {}",
                                           "page.htm", 1),
            vxjs::RunResult::Ok);
  EXPECT_EQ(RunText(u"typeof locked + typeof free", win.handle()), u"numberfunction");
  EXPECT_TRUE(gReports.empty());
}

TEST_F(DefineOnCompile, SwitchIsLookedUpThroughThePrototype) {
  int doc = 0;
  vxjs::Root<JSObject*> win(vxjs::NewWindow(cx, &doc), "window");
  EXPECT_FALSE(vxjs::WantsFunctionsOnCompile(cx, win.handle()));
  RunText(u"VX_defineFunctionsOnCompile = true; 0");  // on the master window
  EXPECT_TRUE(vxjs::WantsFunctionsOnCompile(cx, win.handle()));
  RunText(u"delete VX_defineFunctionsOnCompile; 0");
}

}  // namespace

namespace {

class CompiledBytes : public Engine {};

TEST_F(CompiledBytes, StoredScriptRunsWithoutCompilingAgain) {
  std::vector<uint8_t> windowBytes, globalBytes;
  ASSERT_TRUE(vxjs::CompileToBytes(cx, u"var stored = 'from bytes';\nfunction storedFn() { return stored; }",
                                   "cached.js", 1, true, windowBytes));
  ASSERT_TRUE(vxjs::CompileToBytes(cx, u"'global ' + typeof Map", "g.js", 1, false, globalBytes));
  int doc = 0;
  vxjs::Root<JSObject*> win(vxjs::NewWindow(cx, &doc), "window");
  JS::RootedValue v(cx);
  bool refused = true;
  EXPECT_EQ(vxjs::ExecBytes(cx, win.handle(), windowBytes, "cached.js", 1, &v, &refused),
            vxjs::RunResult::Ok);
  EXPECT_FALSE(refused);
  EXPECT_EQ(RunText(u"storedFn()", win.handle()), u"from bytes");
  EXPECT_EQ(vxjs::ExecBytes(cx, nullptr, globalBytes, "g.js", 1, &v, &refused), vxjs::RunResult::Ok);
  std::u16string t;
  ASSERT_TRUE(vxjs::ToText(cx, v, t));
  EXPECT_EQ(t, u"global function");

  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
    bool window;
  };
  std::vector<uint8_t> damaged = windowBytes;
  for (size_t i = 8; i < damaged.size() && i < 40; ++i) damaged[i] ^= 0x5A;  // the build id
  std::vector<uint8_t> cut(windowBytes.begin(), windowBytes.begin() + windowBytes.size() / 2);
  const Bad bads[] = {
      {"other scope kind", windowBytes, false},
      {"damaged build id", damaged, true},
      {"cut short", cut, true},
      {"empty", {}, true},
  };
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.name);
    refused = false;
    EXPECT_EQ(vxjs::ExecBytes(cx, b.window ? win.handle() : nullptr, b.bytes, "cached.js", 1, &v,
                              &refused),
              vxjs::RunResult::Stopped);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(JS_IsExceptionPending(cx));
  }
  EXPECT_TRUE(gReports.empty());

  std::vector<uint8_t> none;
  EXPECT_FALSE(vxjs::CompileToBytes(cx, u"var = ;", "broken.js", 3, true, none));
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0].lineno, 3u);
}

}  // namespace

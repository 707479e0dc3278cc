#include "Interp/JSArrayProxy.h"
#include "Interp/ScriptRegExp.h"

#include "ScriptFixture.h"

#include <js/PropertyAndElement.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string U8(const std::u16string& s) { return vxjs::Utf16ToUtf8(s); }
std::string Join(const std::vector<std::u16string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + U8(v[i]);
  return out;
}

class ScriptRegExp : public ScriptFixture {};

TEST_F(ScriptRegExp, LiteralMatches) {
  struct Row {
    const char16_t* text;
    const char16_t* literal;
    int32_t start;
    int32_t length;
    int32_t matchStart;
    const char* captures;
  };
  const Row rows[] = {
      {u"xABC", u"/a(b)c/i", 0, 3, 1, "B"},
      {u"xyz", u"//", 2, 0, 2, ""},                  // empty pattern: length 0 at the start
      {u"xyz", u"//", -1, 0, 0, ""},                 // -1 means 0
      {u"abcabc", u"/abc/", 1, 3, 3, ""},            // from the start index on
      {u"abc", u"/b/g", 2, -1, -7, ""},              // nothing after the start
      {u"a1b2", u"/([a-z])(x)?(\\d)/", 1, 2, 2, "b||2"},  // a group not taking part is empty
      {u"one\ntwo", u"/^two$/m", 0, 3, 4, ""},
      {u"path/to/file", u"/o\\/f/", 0, 3, 6, ""},  // the last slash ends the pattern
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.literal));
    int32_t at = -7;
    std::vector<std::u16string> caps{u"stale"};
    EXPECT_EQ(RegExpMatchLiteral(r.text, r.literal, r.start, &at, &caps), r.length);
    EXPECT_EQ(at, r.matchStart);
    if (r.length >= 0) {
      EXPECT_EQ(Join(caps), r.captures);
    }
  }
}

TEST_F(ScriptRegExp, FailedCompileIsLoggedAndAnswersMinusTwo) {
  char tmpl[] = "/tmp/webzell-re-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  SetJSLogFolder(tmpl);
  int32_t at = 0;
  EXPECT_EQ(RegExpMatchLiteral(u"(", u"/(/", 0, &at, nullptr), -2);
  EXPECT_EQ(U8(CurrentErrorState().errorMessage).empty(), false);
  std::ifstream f(std::string(tmpl) + "/QZ JavaScript.log");
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_NE(s.str().find("Regular Expression Failed to Compile\r\n\tpattern: ("), std::string::npos);
  SetJSLogFolder("");
  std::filesystem::remove_all(tmpl);

  JSRootedNameValue re;
  EXPECT_FALSE(re.Compile(u"(", u""));
  EXPECT_EQ(re.Status(), -2);
  EXPECT_EQ(re.Match(u"(", 0, &at, nullptr), -1);
  EXPECT_TRUE(re.Compile(u"\\(", u""));
  EXPECT_EQ(re.Status(), 0);
  EXPECT_EQ(re.Match(u"x(", 0, &at, nullptr), 1);
}

TEST_F(ScriptRegExp, CopyCompilesOnFirstMatchAndSurvivesCollections) {
  JSRootedNameValue original;
  ASSERT_TRUE(original.CompileGlobal(u"b+", true));
  JSRootedNameValue copy;
  copy.CopyFrom(original);
  EXPECT_FALSE(copy.HasExpression());
  EXPECT_EQ(copy.Flags(), u"g");
  vxjs::FullGC(cx);
  int32_t at = 0;
  EXPECT_EQ(copy.Match(u"abbbc", 0, &at, nullptr), 3);
  EXPECT_EQ(at, 1);
  EXPECT_TRUE(copy.HasExpression());
  EXPECT_EQ(original.Match(u"abbbc", 0, &at, nullptr), 3);

  JSRootedNameValue neverCompiled;
  JSRootedNameValue copyOfNothing;
  copyOfNothing.CopyFrom(neverCompiled);
  EXPECT_EQ(copyOfNothing.Match(u"x", 0, &at, nullptr), -1);
}

TEST_F(ScriptRegExp, NativeMatchesLeaveTheScriptsLastMatchAlone) {
  JS::RootedValue v(cx);
  ASSERT_TRUE(Eval(u"/q(u)/.exec('aqua'); 0", &v));
  int32_t at = 0;
  EXPECT_EQ(RegExpMatchLiteral(u"zzz", u"/z/", 0, &at, nullptr), 1);
  ASSERT_TRUE(Eval(u"RegExp.lastMatch + RegExp.$1", &v));
  std::string text;
  ASSERT_TRUE(vxjs::ToUtf8(cx, v, text));
  EXPECT_EQ(text, "quu");
}

// ---- arrays ------------------------------------------------------------------------------

class ScriptArrays : public ScriptFixture {
 protected:
  std::string Describe(JS::HandleObject arr) {
    JS::RootedValue a(cx, JS::ObjectValue(*arr));
    JS_SetProperty(cx, vxjs::GlobalHandle(), "made", a);
    JS::RootedValue v(cx);
    EXPECT_TRUE(Eval(u"Array.isArray(made) + ':' + made.length + ':' + "
                     u"made.map(function (e) { return typeof e == 'object' ? "
                     u"e.name + '=' + e.val : typeof e + ' ' + e; }).join(',') + ':' + "
                     u"(1 in made ? 'set' : 'unset')",
                     &v));
    std::string out;
    vxjs::ToUtf8(cx, v, out);
    return out;
  }
};

TEST_F(ScriptArrays, FromNativeLists) {
  const size_t rootsBefore = vxjs::RootBase::LiveCount("JSArrayProxy");
  {
    JSArrayProxy p(cx, std::vector<std::u16string>{u"a", u"b", u"c"});
    EXPECT_EQ(vxjs::RootBase::LiveCount("JSArrayProxy"), rootsBefore + 1);
    vxjs::FullGC(cx);
    EXPECT_EQ(Describe(p.Handle()), "true:3:string a,string b,string c:set");
  }
  EXPECT_EQ(vxjs::RootBase::LiveCount("JSArrayProxy"), rootsBefore);
  {
    JSArrayProxy p(cx, std::vector<int32_t>{4, -5});
    EXPECT_EQ(Describe(p.Handle()), "true:2:number 4,number -5:set");
  }
  {
    JSArrayProxy p(cx, std::list<std::u16string>{u"x", u"y"});
    EXPECT_EQ(Describe(p.Handle()), "true:2:string x,string y:set");
  }
  {
    JSArrayProxy p(cx, std::vector<std::pair<std::u16string, bool>>{{u"n1", true}, {u"n2", false}});
    EXPECT_EQ(Describe(p.Handle()), "true:2:n1=true,n2=false:set");
  }
  {
    JSArrayProxy p(cx, std::vector<std::pair<std::u16string, int>>{{u"first", 1}, {u"second", 2}});
    EXPECT_EQ(Describe(p.Handle()), "true:2:string first,string second:set");
  }
  {
    CStringArray a;
    a.Add(CString(u"fa"));
    a.Add(CString(u"fb"));
    JSArrayProxy p(cx, a);
    EXPECT_EQ(Describe(p.Handle()), "true:2:string fa,string fb:set");
    CStringList l;
    l.AddTail(CString(u"la"));
    JSArrayProxy q(cx, l);
    EXPECT_EQ(Describe(q.Handle()), "true:1:string la:unset");
    CDWordArray d;
    d.Add(7);
    d.Add(4000000000u);
    JSArrayProxy r(cx, d);
    EXPECT_EQ(Describe(r.Handle()), "true:2:number 7,number 4000000000:set");
  }
  {
    CString withZero(u"a\0b", 3);
    JS::RootedString s(cx, CStringToJSString(cx, withZero));
    CString back;
    JSStringToCString(s, back);
    EXPECT_EQ(back.GetLength(), 3);
    EXPECT_TRUE(back == withZero);
  }
  {
    JSArrayProxy p(cx, size_t(4));
    EXPECT_EQ(Describe(p.Handle()), "true:4:,,,:unset");
    JS::RootedObject o(cx, vxjs::NewPlainObject(cx));
    EXPECT_TRUE(p.SetObject(0, o));
    EXPECT_TRUE(p.SetString(1, u"s"));
    EXPECT_EQ(Describe(p.Handle()), "true:4:undefined=undefined,string s,,:set");
  }
}

TEST_F(ScriptArrays, ElementWithoutScriptObjectIsLeftUnset) {
  JSArrayProxy p(cx, 3, [&](size_t i, JS::MutableHandleValue v) {
    if (i == 1) return true;  // this node has no script object
    JSObject* o = vxjs::NewPlainObject(cx);
    if (!o) return false;
    v.setObject(*o);
    return true;
  });
  EXPECT_EQ(Describe(p.Handle()), "true:3:undefined=undefined,,undefined=undefined:unset");
}

TEST_F(ScriptArrays, TooLongMakesNoArray) {
  JSArrayProxy p(cx, size_t(JSArrayProxy::kMaxLength) + 1);
  EXPECT_EQ(p.GetArray(), nullptr);
  EXPECT_FALSE(p.SetString(0, u"x"));
}

TEST(ScriptArgumentList, SplitsTopLevelArguments) {
  struct Row {
    const char16_t* text;
    int32_t start;
    std::vector<std::pair<std::u16string, int32_t>> args;  // text, start
  };
  const Row rows[] = {
      {u"a, 'b,c', f(1,2)", 10, {{u"a", 10}, {u" 'b,c'", 12}, {u" f(1,2)", 19}}},
      {u"a,,b", 0, {{u"a", 0}, {u"", 2}, {u"b", 3}}},
      {u"x /* , */ ,y", 0, {{u"x /* , */ ", 0}, {u"y", 11}}},
      {u"'it\\'s,'", 0, {{u"'it\\'s,'", 0}}},
      {u"a // note, more\n, b", -1, {{u"a // note, more\n", -1}, {u" b", -1}}},
      {u"g(\"(\", x), y", 0, {{u"g(\"(\", x)", 0}, {u" y", 10}}},
      {u"a,", 0, {{u"a", 0}}},
      {u"", 0, {}},
      {u"'open, quote", 0, {{u"'open, quote", 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.text));
    JSArgumentList list(r.text, r.start);
    ASSERT_EQ(list.size(), r.args.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].text, r.args[i].first);
      EXPECT_EQ(list[i].start, r.args[i].second);
      EXPECT_EQ(list[i].length, int32_t(r.args[i].first.size()));
    }
  }
  JSArgumentList list(u"a, b ,c", -1);
  list[1].text = std::u16string(1, u'B');
  list.Join();
  EXPECT_EQ(list.Text(), u"a,B,c");
}

}  // namespace

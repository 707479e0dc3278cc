#include "Interp/ConvertJSArgs.h"

#include "ScriptFixture.h"
#include "vxjs/Native.h"

#include <functional>
#include <limits>
#include <sstream>

// A document node stand-in: objects carrying isNode: true have a node.
class Run {};

namespace {

Run gNode;
Run* ResolveTestNode(JSContext* cx, JS::HandleObject obj) {
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, obj, "isNode", &v)) return nullptr;
  return v.isTrue() ? &gNode : nullptr;
}

std::string U8(const std::u16string& s) { return vxjs::Utf16ToUtf8(s); }

// Each case converts the script argument list with its own format and prints the outputs.
using Converter = std::function<bool(JSContext*, unsigned, JS::Value*, std::string&)>;
struct Case {
  const char* name;
  const char16_t* args;  // script expressions, evaluated into the argument values
  Converter convert;
  bool ok;
  const char* outputs;
  const char* message;  // expected exception message; "" for none
};

std::string Join(const std::vector<std::u16string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + U8(v[i]);
  return out;
}
template <class T>
std::string JoinNum(const std::vector<T>& v) {
  std::ostringstream out;
  for (size_t i = 0; i < v.size(); ++i) out << (i ? "|" : "") << v[i];
  return out.str();
}

const Case kCases[] = {
    {"optional string keeps its value", u"'a'",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::u16string a, b = u"kept";
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%S %*S", &a, &b);
       out = U8(a) + "," + U8(b);
       return ok;
     },
     true, "a,kept", ""},
    {"required after optional without arguments", u"",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::u16string a, b;
       return ConvertJSArgs(cx, argc, argv, u"conv", u"%*S %S", &a, &b);
     },
     false, "", "conv: a required argument is missing."},
    {"d rounds half up", u"2.5, -2.5, '7', {}, 3e10, -0.4",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 9;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%d %d %d %d %d %d", &a, &b, &c, &d, &e, &f);
       out = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
             std::to_string(d) + "," + std::to_string(e) + "," + std::to_string(f);
       return ok;
     },
     true, "3,-2,7,-2147483648,-2147483648,0", ""},
    {"d conversion that throws", u"5, { valueOf() { throw new Error('no'); } }",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       int32_t a = 0, b = 0;
       return ConvertJSArgs(cx, argc, argv, u"conv", u"%d,%d", &a, &b);
     },
     false, "", "conv: argument 2 has the wrong type."},
    {"null with and without 0", u"null, null",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::u16string a = u"kept", b = u"kept";
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%0S %S", &a, &b);
       out = U8(a) + "," + U8(b);
       return ok;
     },
     true, "kept,null", ""},
    {"string array", u"[1, 'a', null]",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::vector<std::u16string> v;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%@S", &v);
       out = Join(v);
       return ok;
     },
     true, "1|a|null", ""},
    {"string array skips what does not convert", u"['a', { toString() { throw 1; } }, 'b']",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::vector<std::u16string> v;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%@S", &v);
       out = Join(v);
       return ok;
     },
     true, "a|b", ""},
    {"integer array with a double", u"[1, 2.5]",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::vector<int32_t> v;
       return ConvertJSArgs(cx, argc, argv, u"conv", u"%@d", &v);
     },
     false, "", ""},
    {"number arrays", u"[1, 2, 3], [0.5, 2]",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::vector<int32_t> a;
       std::vector<double> b;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%@d %@f", &a, &b);
       out = JoinNum(a) + "," + JoinNum(b);
       return ok;
     },
     true, "1|2|3,0.5|2", ""},
    {"array argument that is not an array", u"'text'",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::vector<std::u16string> v;
       return ConvertJSArgs(cx, argc, argv, u"conv", u"%@S", &v);
     },
     false, "", "conv: argument 1 has the wrong type."},
    {"optional null array with 0", u"'x', null",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::u16string s;
       std::vector<std::u16string> v{u"kept"};
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%S %*0@S", &s, &v);
       out = U8(s) + "," + Join(v);
       return ok;
     },
     true, "x,kept", ""},
    {"required node missing", u"({ isNode: false })",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       Run* node = nullptr;
       return ConvertJSArgs(cx, argc, argv, u"conv", u"%R%*B", &node, static_cast<int32_t*>(nullptr));
     },
     false, "", "conv: argument 1 has the wrong type."},
    {"nodes", u"({ isNode: true }), 'no object', ({ isNode: true })",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       Run* a = nullptr;
       Run* b = &gNode;
       Run* c = nullptr;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%N %N %R", &a, &b, &c);
       out = std::string(a == &gNode ? "node" : "null") + "," + (b ? "node" : "null") + "," +
             (c == &gNode ? "node" : "null");
       return ok;
     },
     true, "node,null,node", ""},
    {"objects and wrappers", u"5, null",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       JS::RootedObject a(cx), b(cx);
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%O, %*O", &a, &b);
       out = a ? vxjs::ClassName(a) : "null";
       return ok;
     },
     false, "", "conv: argument 2 has the wrong type."},
    {"booleans, doubles, surplus arguments", u"'', 'x', '1.5', 4, 5",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       int32_t a = 7;
       bool b = false;
       double f = 0;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%B %B %f", &a, &b, &f);
       std::ostringstream s;
       s << a << "," << b << "," << f;
       out = s.str();
       return ok;
     },
     true, "0,1,1.5", ""},
    {"unknown letters consume an argument; SW is S", u"'skipped', 'b', 'c'",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       std::u16string b, c;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%x %SW, %*0S", &b, &c);
       out = U8(b) + "," + U8(c);
       return ok;
     },
     true, "b,c", ""},
    {"framework string and arrays", u"'t\\0u', ['a', 2], [3, 4]",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       CString t;
       CStringArray texts;
       CArray<int, int> numbers;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%S %@S %@d", &t, &texts, &numbers);
       out = std::to_string(t.GetLength()) + "," + std::to_string(texts.GetSize()) +
             U8(std::u16string(texts[1].GetString())) + "," + std::to_string(numbers[0] + numbers[1]);
       return ok;
     },
     true, "3,22,7", ""},
    {"optional run-out skips every later optional", u"1",
     [](JSContext* cx, unsigned argc, JS::Value* argv, std::string& out) {
       int32_t a = 0, b = 8;
       int32_t c = 9;
       bool ok = ConvertJSArgs(cx, argc, argv, u"conv", u"%d %*d %*B", &a, &b, &c);
       out = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
       return ok;
     },
     true, "1,8,9", ""},
};

class ConvertArgs : public ScriptFixture {};

TEST_F(ConvertArgs, FormatTable) {
  SetScriptNodeResolver(ResolveTestNode);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    JS::RootedValue list(cx);
    ASSERT_TRUE(Eval(u"[" + std::u16string(c.args) + u"]", &list));
    JS::RootedObject arr(cx, &list.toObject());
    uint32_t n = 0;
    ASSERT_TRUE(vxjs::ArrayLength(cx, arr, n));
    JS::RootedValueVector argv(cx);
    for (uint32_t i = 0; i < n; ++i) {
      JS::RootedValue v(cx);
      ASSERT_TRUE(JS_GetElement(cx, arr, i, &v));
      ASSERT_TRUE(argv.append(v));
    }
    std::string out;
    bool ok = c.convert(cx, n, argv.begin(), out);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.outputs);
    }
    EXPECT_EQ(TakeExceptionMessage(), c.message);
  }
  SetScriptNodeResolver(nullptr);
}

// The conversion from a native called by a script: the message reaches the script as an
// exception it can catch.
VXJS_NATIVE(needsTwo) {
  std::u16string a;
  int32_t b = 0;
  if (!ConvertJSArgs(cx, argc, argv, u"needsTwo", u"%S,%d", &a, &b)) return false;
  return vxjs::NewStringValue(cx, a + u"#" + vxjs::Utf8ToUtf16(std::to_string(b)), rval);
}
const JSFunctionSpec kFns[] = {VXJS_FN("needsTwo", needsTwo, 2), JS_FS_END};

TEST_F(ConvertArgs, FromAScript) {
  ASSERT_TRUE(JS_DefineFunctions(cx, vxjs::GlobalHandle(), kFns));
  JS::RootedValue v(cx);
  ASSERT_TRUE(Eval(u"needsTwo('x', 4.5) + ';' + "
                   u"(function () { try { needsTwo('x'); } catch (e) { return e.message; } })()",
                   &v));
  std::string text;
  ASSERT_TRUE(vxjs::ToUtf8(cx, v, text));
  EXPECT_EQ(text, "x#5;needsTwo: a required argument is missing.");
}

}  // namespace

#include "Interp/ScriptErrors.h"

#include "ScriptFixture.h"

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string U8(const std::u16string& s) { return vxjs::Utf16ToUtf8(s); }

class ScriptErrors : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    char tmpl[] = "/tmp/webzell-jslog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    SetJSLogFolder(dir_ + "/Logs");
  }
  void TearDown() override {
    SetJSLogFolder("");
    std::filesystem::remove_all(dir_);
    ScriptFixture::TearDown();
  }
  std::string Log() {
    std::ifstream f(dir_ + "/Logs/QZ JavaScript.log", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string dir_;
};

vxjs::ErrorInfo Report(const char16_t* message, const char* file, unsigned line,
                       const char16_t* linebuf = u"") {
  vxjs::ErrorInfo r;
  r.message = message;
  r.filename = file;
  r.lineno = line;
  r.linebuf = linebuf;
  return r;
}

TEST_F(ScriptErrors, TwoErrorsInOneRunKeepTheFirstAsTheState) {
  vxjs::ErrorInfo first = Report(u"first failed", "a.js", 3, u"bad();");
  vxjs::ErrorInfo second = Report(u"second failed", "b.js", 9);
  ErrorReporter(cx, nullptr, &first);
  ErrorReporter(cx, nullptr, &second);
  const ScriptErrorState& s = CurrentErrorState();
  EXPECT_EQ(U8(s.errorFile), "a.js");
  EXPECT_EQ(s.errorLine, 3);
  EXPECT_EQ(U8(s.errorMessage), "first failed");
  EXPECT_EQ(U8(s.errorText),
            "At line 3 of file \"a.js\":\nbad();\nfirst failed\n"
            "At line 9 of file \"b.js\":\nsecond failed\n");
}

TEST_F(ScriptErrors, EntryShapes) {
  struct Row {
    const char* name;
    const char* message;           // 8-bit message or null
    bool withReport;
    vxjs::ErrorInfo report;
    const char* text;              // the entry appended to the error text
  };
  const Row rows[] = {
      {"no file: framed by line breaks", nullptr, true, Report(u"lost somewhere", "", 0),
       "\nlost somewhere\n"},
      {"message only", "plain message", false, {}, "\nplain message\n"},
      {"line 0", nullptr, true, Report(u"at load", "c.js", 0), "JavaScript error in c.js:\nat load\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearErrorState();
    ErrorReporter(cx, r.message, r.withReport ? &r.report : nullptr);
    EXPECT_EQ(U8(CurrentErrorState().errorText), r.text);
  }
}

TEST_F(ScriptErrors, ScriptFailureReachesTheStateWithFileAndLine) {
  JS::RootedValue v(cx);
  EXPECT_FALSE(Eval(u"var ok = 1;\n\nnoSuchFunction();", &v, "ext/Command.js"));
  const ScriptErrorState& s = CurrentErrorState();
  EXPECT_EQ(U8(s.errorFile), "ext/Command.js");
  EXPECT_EQ(s.errorLine, 3);
  EXPECT_NE(U8(s.errorMessage).find("noSuchFunction"), std::string::npos);
  EXPECT_NE(Log().find("JS Error: \r\n\t"), std::string::npos);
  EXPECT_NE(Log().find("\r\n\tfilename: ext/Command.js\r\n\tlineno: 3\r\n"), std::string::npos);
}

TEST_F(ScriptErrors, LogEntryOfASyntaxErrorShowsLineAndToken) {
  JS::RootedValue v(cx);
  EXPECT_FALSE(Eval(u"if (a) { b = ; }", &v, "s.js"));
  std::string log = Log();
  EXPECT_NE(log.find("\r\n\tline: if (a) { b = ; }\r\n\tat: ; }\r\n"), std::string::npos) << log;
}

TEST_F(ScriptErrors, WarningsAreLoggedOnceAndLeaveNoError) {
  JS::RootedValue v(cx);
  EXPECT_TRUE(Eval(u"function f() { return\n 1; }\nf();", &v, "warn.js"));
  EXPECT_TRUE(CurrentErrorState().errorText.empty());
  std::string log = Log();
  size_t first = log.find("unreachable code after return statement");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("unreachable code", first + 1), std::string::npos) << log;
}

TEST_F(ScriptErrors, LogStartsEmptyEveryRun) {
  std::filesystem::create_directories(dir_ + "/Logs");
  std::ofstream(dir_ + "/Logs/QZ JavaScript.log") << "entries of an earlier run\n";
  WriteJSLog(u"first\nsecond");
  EXPECT_EQ(Log(), "first\r\nsecond\r\n");
  WriteJSLog(u"third");
  EXPECT_EQ(Log(), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(ScriptErrors, LogThatCannotOpenIsSkippedAndRetried) {
  std::filesystem::create_directories(dir_ + "/Logs/QZ JavaScript.log");  // a folder in the way
  WriteJSLog(u"lost");
  EXPECT_EQ(GetJSLogFile(), nullptr);
  std::filesystem::remove_all(dir_ + "/Logs/QZ JavaScript.log");
  WriteJSLog(u"kept");
  EXPECT_EQ(Log(), "kept\r\n");
}

TEST_F(ScriptErrors, ExtensionErrorMessage) {
  const std::u16string title = u"Insert Table.htm";
  struct Row {
    const char* name;
    const char16_t* errorText;
    const char* expected;
  };
  const Row rows[] = {
      {"no errors", u"", "While executing objectTag in Insert Table.htm, an error occurred."},
      {"error in the document",
       u"At line 2 of file \"Insert Table.htm\":\nboom\n",
       "While executing objectTag in Insert Table.htm, the following JavaScript error(s) "
       "occurred:\n\nAt line 2 of file \"Insert Table.htm\":\nboom\n"},
      {"error elsewhere", u"\nboom\n",
       "While executing objectTag in Insert Table.htm, a JavaScript error occurred in another "
       "file:\n\n\nboom\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptErrorState state;
    state.errorText = r.errorText;
    ScriptErrorState old;
    SwapErrorState(old, state);
    std::u16string out;
    FormatExtensionError(&title, u"objectTag", out);
    EXPECT_EQ(U8(out), r.expected);
    EXPECT_TRUE(CurrentErrorState().errorText.empty());
  }
  // Without a document the state stays.
  vxjs::ErrorInfo r = Report(u"kept", "k.js", 1);
  ErrorReporter(cx, nullptr, &r);
  std::u16string out = u"old";
  FormatExtensionError(nullptr, u"objectTag", out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(CurrentErrorState().errorText.empty());
}

TEST_F(ScriptErrors, PendingExceptionsAndTheFallbackMessage) {
  struct Row {
    const char* name;
    const char16_t* script;
    const char* message;
    bool hasText;
  };
  const Row rows[] = {
      {"error object", u"throw new TypeError('typed')", "typed", true},
      {"thrown string: fallback only", u"throw 'text'", "fallback", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearErrorState();
    JS::RootedValue v(cx);
    JS::CompileOptions opts(cx);
    JS::SourceText<char16_t> src;
    ASSERT_TRUE(src.init(cx, r.script, std::char_traits<char16_t>::length(r.script),
                         JS::SourceOwnership::Borrowed));
    EXPECT_FALSE(JS::Evaluate(cx, opts.setFileAndLine("p.js", 1), src, &v));
    ASSERT_TRUE(JS_IsExceptionPending(cx));
    ReportPendingException(cx, u"fallback");
    EXPECT_FALSE(JS_IsExceptionPending(cx));
    EXPECT_EQ(U8(CurrentErrorState().errorMessage), r.message);
    EXPECT_EQ(!CurrentErrorState().errorText.empty(), r.hasText);
  }
}

TEST_F(ScriptErrors, ThawingSkipsOnlyError41) {
  thawingScripts = true;
  vxjs::ErrorInfo xdr = Report(u"can't XDR class Foo", "c.js", 1);
  xdr.errorNumber = 41;
  vxjs::ErrorInfo other = Report(u"other", "c.js", 2);
  other.errorNumber = 40;
  ErrorReporter(cx, nullptr, &xdr);
  EXPECT_TRUE(CurrentErrorState().errorText.empty());
  ErrorReporter(cx, nullptr, &other);
  thawingScripts = false;
  EXPECT_EQ(U8(CurrentErrorState().errorMessage), "other");
  EXPECT_NE(Log().find("can't XDR class Foo"), std::string::npos);
}

TEST_F(ScriptErrors, SaverKeepsNestedErrorsApart) {
  vxjs::ErrorInfo outer = Report(u"outer", "o.js", 1);
  vxjs::ErrorInfo inner = Report(u"inner", "i.js", 2);
  ErrorReporter(cx, nullptr, &outer);
  ScriptErrorState collected;
  {
    StScriptErrorStateSaver saver;
    EXPECT_TRUE(CurrentErrorState().errorText.empty());
    ErrorReporter(cx, nullptr, &inner);
    saver.End(&collected);
  }
  EXPECT_EQ(U8(collected.errorMessage), "inner");
  EXPECT_EQ(U8(CurrentErrorState().errorMessage), "outer");
  {
    StScriptErrorStateSaver saver;  // the destructor restores as well
    ErrorReporter(cx, nullptr, &inner);
  }
  EXPECT_EQ(U8(CurrentErrorState().errorFile), "o.js");
}

TEST_F(ScriptErrors, ReportErrorFormatIsTakenLiterally) {
  JS::RootedValue v(cx);
  JSReportErrorFormat(cx, u"%s failed at %d%%s", u"copy", 4);
  EXPECT_EQ(TakeExceptionMessage(), "copy failed at 4%s");
}

}  // namespace

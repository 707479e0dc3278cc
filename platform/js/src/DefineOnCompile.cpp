// Defining a page's function declarations without running the page.
//
// The script is compiled with a statement that throws in front and run against a scratch
// object: instantiating the script binds exactly its top-level function declarations to
// real functions (vars and block functions stay undefined), then the throw stops it before
// any statement of the page runs. Each function found is compiled again on its own, from its
// exact text, against the window.
#include "vxjs/Script.h"

#include "vxjs/Value.h"

#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>

namespace vxjs {
namespace {

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF || c == 0xA0;
}

// The position just after a leading "use strict" directive, or npos when there is none.
size_t AfterStrictDirective(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  for (std::u16string_view d : {std::u16string_view(u"'use strict'"), std::u16string_view(u"\"use strict\"")}) {
    if (text.substr(i, d.size()) == d) return i + d.size();
  }
  return std::u16string_view::npos;
}

JSScript* CompileIn(JSContext* cx, std::u16string_view text, const char* file, unsigned line,
                    bool strict) {
  JS::CompileOptions options(cx);
  options.setFileAndLine(file ? file : "", line);
  options.setNonSyntacticScope(true);
  if (strict) options.setForceStrictMode();
  JS::SourceText<char16_t> source;
  if (!source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed)) return nullptr;
  return JS::Compile(cx, options, source);
}

}  // namespace

bool WantsFunctionsOnCompile(JSContext* cx, JS::HandleObject window) {
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, window, "VX_defineFunctionsOnCompile", &v)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return v.isTrue();
}

RunResult DefineFunctionsOnCompile(JSContext* cx, JS::HandleObject window, std::u16string_view text,
                                   const char* file, unsigned line) {
  if (!OnEngineThread()) return RunResult::Stopped;
  Boundary(cx);
  size_t directiveEnd = AfterStrictDirective(text);
  bool strict = directiveEnd != std::u16string_view::npos;
  std::u16string probe;
  unsigned probeLine = line;
  if (strict) {
    // Only the directive's line gains a few columns; every line keeps its number.
    probe.assign(text.substr(0, directiveEnd));
    probe += u";throw 0;";
    probe.append(text.substr(directiveEnd));
  } else {
    probe = u"throw 0;\n";
    probe.append(text);
    probeLine = line > 0 ? line - 1 : 0;
  }

  JS::RootedScript script(cx, CompileIn(cx, probe, file, probeLine, false));
  if (!script) return ReportPendingException(cx) ? RunResult::Error : RunResult::Stopped;

  JS::RootedObject scratch(cx, JS_NewObjectWithGivenProto(cx, nullptr, nullptr));
  if (!scratch) return ReportPendingException(cx) ? RunResult::Error : RunResult::Stopped;
  JS::RootedObjectVector env(cx);
  if (!env.append(scratch)) return RunResult::Stopped;
  JS::RootedValue ignored(cx);
  {
    RunScope run(cx);
    if (JS_ExecuteScript(cx, env, script, &ignored)) return RunResult::Ok;  // cannot happen
  }
  JS::RootedValue thrown(cx);
  if (!JS_GetPendingException(cx, &thrown)) return RunResult::Stopped;
  if (!thrown.isInt32() || thrown.toInt32() != 0) {
    ReportPendingException(cx);
    return RunResult::Error;
  }
  JS_ClearPendingException(cx);

  JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
  if (!JS_Enumerate(cx, scratch, &ids)) {
    JS_ClearPendingException(cx);
    return RunResult::Ok;
  }
  JS::RootedValue value(cx);
  JS::RootedFunction fun(cx);
  JS::RootedString source(cx);
  JS::RootedScript defining(cx);
  JS::RootedObjectVector windowEnv(cx);
  if (!windowEnv.append(window)) return RunResult::Stopped;
  for (size_t i = 0; i < ids.length(); ++i) {
    if (!JS_GetPropertyById(cx, scratch, ids[i], &value) || !value.isObject() ||
        !JS::IsCallable(&value.toObject())) {
      JS_ClearPendingException(cx);
      continue;
    }
    fun = JS_ValueToFunction(cx, value);
    if (!fun) {
      JS_ClearPendingException(cx);
      continue;
    }
    JSScript* fs = JS_GetFunctionScript(cx, fun);
    unsigned fline = fs ? JS_GetScriptBaseLineNumber(cx, fs) : line;
    source = JS_DecompileFunction(cx, fun);
    std::u16string ftext;
    if (!source || !CopyString(cx, source, ftext)) {
      JS_ClearPendingException(cx);
      continue;
    }
    defining = CompileIn(cx, ftext, file, fline, strict);
    RunScope run(cx);
    if (!defining || !JS_ExecuteScript(cx, windowEnv, defining, &ignored)) {
      // A definition the window refuses (a read-only name, say) is left out.
      JS_ClearPendingException(cx);
    }
  }
  return RunResult::Ok;
}

}  // namespace vxjs

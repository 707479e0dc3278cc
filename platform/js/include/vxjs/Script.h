// Compiling and running script text, calling script functions, and turning script
// failures into error reports at these entry points.
#pragma once

#include "vxjs/Engine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxjs {

// An error report, copied out of the engine.
struct ErrorInfo {
  std::u16string message;     // the report's own message (UTF-16)
  std::string filename;       // empty when the report has no file
  unsigned lineno = 0;
  unsigned column = 0;
  std::u16string linebuf;     // the offending source line; only syntax errors carry one
  std::u16string token;       // the line from the offending token on, when there is a line
  unsigned errorNumber = 0;
  bool isWarning = false;
};

// The host's reporter: message is the 8-bit (UTF-8) text or null, report null or a report.
using Reporter = void (*)(JSContext* cx, const char* message, const ErrorInfo* report);
void SetReporter(Reporter reporter);
Reporter GetReporter();

enum class RunResult {
  Ok,        // ran to its end
  Error,     // failed with an exception; it has been reported and cleared
  Stopped,   // ended without an exception (a native or the guard stopped it)
};

// Hands a pending exception to the reporter and clears it, as the engine does with an
// exception nobody caught: error objects give their own report, other thrown values a
// report "uncaught exception: <value>" with the place they were thrown. Returns false when
// nothing was pending.
bool ReportPendingException(JSContext* cx);
// An error object's own report; false for any other value.
bool ErrorFromException(JSContext* cx, JS::HandleValue exn, ErrorInfo& out);
// Reports a message literally (no format) as a script error: an Error exception carrying
// the running script's file and line.
void ReportError(JSContext* cx, std::u16string_view message);
void ReportErrorUtf8(JSContext* cx, const char* message);

// Runs text in a scope object. With the global (or null) as scope the text is a global
// script; with any other object the script sees that object first, then the global (how
// document scripts run in their window). Compile errors are reported like run-time ones.
// scriptPrivate (an even address, or null) stays with the compiled script: natives find it
// through ScriptedCallerPrivate while this script, or anything it calls, runs.
RunResult ExecScript(JSContext* cx, JS::HandleObject scope, std::u16string_view text,
                     const char* file, unsigned line, JS::MutableHandleValue rval,
                     void* scriptPrivate = nullptr);
// The private of the innermost running script (also inside eval, new Function and
// callbacks), or null.
void* ScriptedCallerPrivate(JSContext* cx);

// Calls the function stored under name on obj. A missing or non-callable property is an
// error reported as "<name> is not a function".
RunResult CallFunctionName(JSContext* cx, JS::HandleObject obj, const char* name,
                           const JS::HandleValueArray& args, JS::MutableHandleValue rval);
RunResult CallFunctionValue(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue fn,
                            const JS::HandleValueArray& args, JS::MutableHandleValue rval);

// While a page script is compiled into a window whose VX_defineFunctionsOnCompile is true,
// its named top-level function declarations are defined on the window and nothing of the
// script runs. Each function keeps its own text, file, line and strictness. A syntax error
// is reported (Error) and defines nothing; a definition the window refuses is skipped.
RunResult DefineFunctionsOnCompile(JSContext* cx, JS::HandleObject window, std::u16string_view text,
                                   const char* file, unsigned line);
// The window's VX_defineFunctionsOnCompile, looked up like any property (prototype included).
bool WantsFunctionsOnCompile(JSContext* cx, JS::HandleObject window);

// Compiled scripts kept outside the engine (a cache on disk) and run later without compiling
// again. forWindow: the script will run in a document window rather than the global. The
// bytes only fit this engine build and the same kind of scope: bytes of another build, of the
// other scope kind, or damaged bytes are refused (refused set, nothing reported) and the
// caller compiles the text again.
bool CompileToBytes(JSContext* cx, std::u16string_view text, const char* file, unsigned line,
                    bool forWindow, std::vector<uint8_t>& out);
RunResult ExecBytes(JSContext* cx, JS::HandleObject scope, const std::vector<uint8_t>& bytes,
                    const char* file, unsigned line, JS::MutableHandleValue rval, bool* refused,
                    void* scriptPrivate = nullptr);

// Collections on request.
void MaybeGC(JSContext* cx);
void FullGC(JSContext* cx);

}  // namespace vxjs

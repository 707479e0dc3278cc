#include "vxjs/Script.h"

#include "vxjs/Value.h"
#include "EngineInternal.h"

#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/Exception.h>
#include <js/SourceText.h>
#include <js/ScriptPrivate.h>

#include <string>

namespace vxjs {
namespace {
Reporter gReporter = nullptr;
}

void SetReporter(Reporter reporter) { gReporter = reporter; }
Reporter GetReporter() { return gReporter; }

namespace detail {
void CopyReport(const JSErrorReport* report, ErrorInfo& out) {
  out = ErrorInfo();
  if (report->message()) out.message = Utf8ToUtf16(report->message().c_str());
  if (report->filename) out.filename = report->filename;
  out.lineno = report->lineno;
  out.column = report->column;
  out.errorNumber = report->errorNumber;
  out.isWarning = report->isWarning();
  if (report->linebuf() && report->linebufLength()) {
    out.linebuf.assign(report->linebuf(), report->linebufLength());
    size_t at = report->tokenOffset();
    if (at < out.linebuf.size()) out.token = out.linebuf.substr(at);
  }
}
}  // namespace detail

bool ReportPendingException(JSContext* cx) {
  if (!JS_IsExceptionPending(cx)) return false;
  JS::ExceptionStack exn(cx);
  if (!JS::StealPendingExceptionStack(cx, &exn)) return false;
  JS::ErrorReportBuilder builder(cx);
  bool built = builder.init(cx, exn, JS::ErrorReportBuilder::WithSideEffects);
  // Building the report may run script (a toString) that throws in turn; that failure has
  // nothing more to say.
  JS_ClearPendingException(cx);
  if (!built || !builder.report()) {
    if (gReporter) gReporter(cx, "uncaught exception", nullptr);
    return true;
  }
  ErrorInfo info;
  detail::CopyReport(builder.report(), info);
  if (info.message.empty() && builder.toStringResult())
    info.message = Utf8ToUtf16(builder.toStringResult().c_str());
  if (gReporter) gReporter(cx, nullptr, &info);
  return true;
}

bool ErrorFromException(JSContext* cx, JS::HandleValue exn, ErrorInfo& out) {
  if (!exn.isObject()) return false;
  JS::RootedObject obj(cx, &exn.toObject());
  JSErrorReport* report = JS_ErrorFromException(cx, obj);
  if (!report) return false;
  detail::CopyReport(report, out);
  return true;
}

void ReportError(JSContext* cx, std::u16string_view message) {
  ReportErrorUtf8(cx, Utf16ToUtf8(message).c_str());
}

void ReportErrorUtf8(JSContext* cx, const char* message) {
  JS_ReportErrorUTF8(cx, "%s", message);
}

namespace {
RunResult Finish(JSContext* cx, bool ok) {
  if (ok) return RunResult::Ok;
  if (ReportPendingException(cx)) return RunResult::Error;
  return RunResult::Stopped;
}
}  // namespace

RunResult ExecScript(JSContext* cx, JS::HandleObject scope, std::u16string_view text,
                     const char* file, unsigned line, JS::MutableHandleValue rval,
                     void* scriptPrivate) {
  if (!OnEngineThread()) return RunResult::Stopped;
  RunScope run(cx);
  Boundary(cx);
  rval.setUndefined();
  bool global = !scope || scope == GlobalHandle();
  JS::CompileOptions options(cx);
  options.setFileAndLine(file ? file : "", line);
  options.setNonSyntacticScope(!global);
  JS::SourceText<char16_t> source;
  if (!source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed))
    return Finish(cx, false);
  JS::RootedScript script(cx, JS::Compile(cx, options, source));
  if (!script) return Finish(cx, false);
  if (scriptPrivate) JS::SetScriptPrivate(script, JS::PrivateValue(scriptPrivate));
  Boundary(cx);
  if (global) return Finish(cx, JS_ExecuteScript(cx, script, rval));
  JS::RootedObjectVector env(cx);
  if (!env.append(scope)) return Finish(cx, false);
  return Finish(cx, JS_ExecuteScript(cx, env, script, rval));
}

RunResult CallFunctionName(JSContext* cx, JS::HandleObject obj, const char* name,
                           const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  if (!OnEngineThread()) return RunResult::Stopped;
  JS::RootedValue fn(cx);
  Boundary(cx);
  if (!JS_GetProperty(cx, obj, name, &fn)) return Finish(cx, false);
  if (!fn.isObject() || !JS::IsCallable(&fn.toObject())) {
    JS_ReportErrorUTF8(cx, "%s is not a function", name);
    return Finish(cx, false);
  }
  return CallFunctionValue(cx, obj, fn, args, rval);
}

RunResult CallFunctionValue(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue fn,
                            const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  if (!OnEngineThread()) return RunResult::Stopped;
  RunScope run(cx);
  Boundary(cx);
  rval.setUndefined();
  return Finish(cx, JS_CallFunctionValue(cx, thisObj, fn, args, rval));
}

void* ScriptedCallerPrivate(JSContext* cx) {
  JS::Value v = JS::GetScriptedCallerPrivate(cx);
  return v.isUndefined() ? nullptr : v.toPrivate();
}

void MaybeGC(JSContext* cx) { JS_MaybeGC(cx); }
void FullGC(JSContext* cx) { JS_GC(cx); }

}  // namespace vxjs

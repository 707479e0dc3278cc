#include "vxjs/Script.h"

#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/ScriptPrivate.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>

#include <cstring>

namespace vxjs {
namespace {

// Our header in front of the engine's bytes: a mark and the scope kind. Eight bytes keep the
// engine's part aligned as decoding requires.
constexpr char kMark[4] = {'V', 'X', 'S', '1'};
constexpr size_t kHeader = 8;

void Options(JS::CompileOptions& o, const char* file, unsigned line, bool forWindow) {
  o.setFileAndLine(file ? file : "", line);
  o.setNonSyntacticScope(forWindow);
}

}  // namespace

bool CompileToBytes(JSContext* cx, std::u16string_view text, const char* file, unsigned line,
                    bool forWindow, std::vector<uint8_t>& out) {
  if (!OnEngineThread()) return false;
  Boundary(cx);
  JS::CompileOptions options(cx);
  Options(options, file, line, forWindow);
  JS::SourceText<char16_t> source;
  if (!source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed)) {
    ReportPendingException(cx);
    return false;
  }
  RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, options, source);
  if (!stencil) {
    ReportPendingException(cx);
    return false;
  }
  JS::TranscodeBuffer buffer;
  if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(cx);
    return false;
  }
  out.assign(kHeader, 0);
  std::memcpy(out.data(), kMark, sizeof kMark);
  out[4] = forWindow ? 1 : 0;
  out.insert(out.end(), buffer.begin(), buffer.end());
  return true;
}

RunResult ExecBytes(JSContext* cx, JS::HandleObject scope, const std::vector<uint8_t>& bytes,
                    const char* file, unsigned line, JS::MutableHandleValue rval, bool* refused,
                    void* scriptPrivate) {
  if (refused) *refused = false;
  if (!OnEngineThread()) return RunResult::Stopped;
  rval.setUndefined();
  bool global = !scope || scope == GlobalHandle();
  auto refuse = [&] {
    if (refused) *refused = true;
    JS_ClearPendingException(cx);
    return RunResult::Stopped;
  };
  if (bytes.size() <= kHeader || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0 ||
      bytes[4] != (global ? 0 : 1))
    return refuse();
  RunScope run(cx);
  Boundary(cx);
  JS::CompileOptions options(cx);
  Options(options, file, line, !global);
  JS::DecodeOptions decodeOptions(options);
  JS::TranscodeRange range(bytes.data() + kHeader, bytes.size() - kHeader);
  JS::Stencil* raw = nullptr;
  if (JS::DecodeStencil(cx, decodeOptions, range, &raw) != JS::TranscodeResult::Ok || !raw)
    return refuse();
  RefPtr<JS::Stencil> stencil(already_AddRefed<JS::Stencil>{raw});  // takes over the reference
  JS::InstantiateOptions instantiate(options);
  JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, instantiate, stencil));
  if (!script) return refuse();
  if (scriptPrivate) JS::SetScriptPrivate(script, JS::PrivateValue(scriptPrivate));
  bool ok;
  if (global) {
    ok = JS_ExecuteScript(cx, script, rval);
  } else {
    JS::RootedObjectVector env(cx);
    ok = env.append(scope) && JS_ExecuteScript(cx, env, script, rval);
  }
  if (ok) return RunResult::Ok;
  return ReportPendingException(cx) ? RunResult::Error : RunResult::Stopped;
}

}  // namespace vxjs

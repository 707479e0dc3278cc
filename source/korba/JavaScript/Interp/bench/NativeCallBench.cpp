// Cost of a native called from a script loop, with and without argument conversion.
#include "Interp/ConvertJSArgs.h"
#include "Interp/JSInterp.h"
#include "vxjs/Native.h"
#include "vxjs/Script.h"
#include "vxjs/Value.h"

#include <benchmark/benchmark.h>

#include <js/PropertyAndElement.h>

#include <string>

namespace {

VXJS_NATIVE(bare) { return true; }

VXJS_NATIVE(converting) {
  std::u16string name;
  int32_t index = 0;
  int32_t flag = 0;
  if (!ConvertJSArgs(cx, argc, argv, u"converting", u"%S, %d %*B", &name, &index, &flag)) return false;
  rval.setInt32(index + int32_t(name.size()));
  return true;
}

VXJS_NATIVE(returningText) { return vxjs::NewStringValue(cx, u"a returned text", rval); }

const JSFunctionSpec kFns[] = {
    VXJS_FN("bare", bare, 0),
    VXJS_FN("converting", converting, 3),
    VXJS_FN("returningText", returningText, 0),
    JS_FS_END,
};

void Loop(benchmark::State& state, const char16_t* call) {
  JSContext* cx = GetContext();
  JS_DefineFunctions(cx, vxjs::GlobalHandle(), kFns);
  std::u16string text = u"for (var i = 0; i < 10000; ++i) ";
  text += call;
  JS::RootedValue v(cx);
  for (auto _ : state) vxjs::ExecScript(cx, nullptr, text, "bench.js", 1, &v);
  state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_BareNative(benchmark::State& s) { Loop(s, u"bare();"); }
void BM_ConvertingNative(benchmark::State& s) { Loop(s, u"converting('name', i, true);"); }
void BM_NativeReturningText(benchmark::State& s) { Loop(s, u"returningText();"); }

BENCHMARK(BM_BareNative);
BENCHMARK(BM_ConvertingNative);
BENCHMARK(BM_NativeReturningText);

}  // namespace

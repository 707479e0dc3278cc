// Natives in the host's form: (context, this object, argument count, argument values,
// result slot) -> bool. The result slot starts as undefined. A native fails either with an
// error reported (the script sees an exception) or without one, which ends the running
// script and every script below it uncatchably.
//
// The engine calls natives through one trampoline per native, made at compile time:
//   static const JSFunctionSpec fns[] = { VXJS_FN("getTokens", getTokens, 2), JS_FS_END };
#pragma once

#include "vxjs/Engine.h"

#include <js/CallArgs.h>
#include <js/PropertySpec.h>

namespace vxjs {

using Native = bool (*)(JSContext* cx, JS::HandleObject self, unsigned argc, JS::Value* argv,
                        JS::MutableHandleValue rval);

namespace detail {
bool CallNative(JSContext* cx, unsigned argc, JS::Value* vp, Native fn);
}

template <Native F>
bool Trampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
  return detail::CallNative(cx, argc, vp, F);
}

// Defines a native on an object under a UTF-16 or narrow name.
JSFunction* DefineFunction(JSContext* cx, JS::HandleObject obj, const char* name, JSNative fn,
                           unsigned nargs, unsigned attrs = 0);

}  // namespace vxjs

#define VXJS_FN(name, fn, nargs) JS_FN(name, ::vxjs::Trampoline<fn>, nargs, 0)
#define VXJS_NATIVE(fn)                                                          \
  bool fn(JSContext* cx, JS::HandleObject self, unsigned argc, JS::Value* argv, \
          JS::MutableHandleValue rval)

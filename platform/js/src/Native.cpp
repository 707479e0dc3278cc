#include "vxjs/Native.h"

#include <js/PropertyAndElement.h>

namespace vxjs {
namespace detail {

bool CallNative(JSContext* cx, unsigned argc, JS::Value* vp, Native fn) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject self(cx);
  if (!args.computeThis(cx, &self)) return false;
  args.rval().setUndefined();
  Boundary(cx);
  return fn(cx, self, args.length(), args.array(), args.rval());
}

}  // namespace detail

JSFunction* DefineFunction(JSContext* cx, JS::HandleObject obj, const char* name, JSNative fn,
                           unsigned nargs, unsigned attrs) {
  Boundary(cx);
  return JS_DefineFunction(cx, obj, name, fn, nargs, attrs);
}

}  // namespace vxjs

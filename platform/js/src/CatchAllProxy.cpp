// Objects whose class hooks see every property get and set: a proxy in front of a plain
// target. The target holds what scripts stored; its prototype is the class prototype, so
// methods and tiny-id properties work as on any instance.
#include "ClassInternal.h"
#include "EngineInternal.h"

#include <js/Proxy.h>
#include <js/Wrapper.h>
#include <js/PropertyAndElement.h>
#include <js/Object.h>
#include <js/Array.h>

namespace vxjs::detail {
namespace {

const char kFamily = 0;

class CatchAllHandler final : public js::ForwardingProxyHandler {
 public:
  constexpr CatchAllHandler() : js::ForwardingProxyHandler(&kFamily) {}

  bool get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue receiver, JS::HandleId id,
           JS::MutableHandleValue vp) const override {
    if (!js::ForwardingProxyHandler::get(cx, proxy, receiver, id, vp)) return false;
    ClassRecord* rec = RecordOf(JS::GetClass(proxy));
    if (!rec || !rec->def->getAny) return true;
    JS::RootedValue before(cx, vp);
    Boundary(cx);
    if (!rec->def->getAny(cx, proxy, id, vp)) return false;
    if (vp.get() == before.get()) return true;
    // What the hook answered replaces the stored value of an own data property, as the
    // engine of old wrote a hook's result back into the property's slot.
    JS::RootedObject target(cx, js::GetProxyTargetObject(proxy));
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> desc(cx);
    if (!JS_GetOwnPropertyDescriptorById(cx, target, id, &desc)) return false;
    if (desc.isSome() && desc->isDataDescriptor() && desc->writable())
      return JS_SetPropertyById(cx, target, id, vp);
    return true;
  }

  bool set(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue v,
           JS::HandleValue receiver, JS::ObjectOpResult& result) const override {
    JS::RootedValue value(cx, v);
    ClassRecord* rec = RecordOf(JS::GetClass(proxy));
    if (rec && rec->def->addAny) {
      JS::RootedObject target(cx, js::GetProxyTargetObject(proxy));
      bool has = false;
      if (!JS_HasOwnPropertyById(cx, target, id, &has)) return false;
      if (!has) {
        Boundary(cx);
        if (!rec->def->addAny(cx, proxy, id, &value)) return false;
      }
    }
    if (rec && rec->def->setAny) {
      Boundary(cx);
      if (!rec->def->setAny(cx, proxy, id, &value)) return false;
    }
    return js::ForwardingProxyHandler::set(cx, proxy, id, value, receiver, result);
  }

  bool delete_(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
               JS::ObjectOpResult& result) const override {
    ClassRecord* rec = RecordOf(JS::GetClass(proxy));
    if (rec && rec->def->delAny) {
      JS::RootedObject target(cx, js::GetProxyTargetObject(proxy));
      JS::RootedValue value(cx);
      if (!JS_GetPropertyById(cx, target, id, &value)) return false;
      Boundary(cx);
      if (!rec->def->delAny(cx, proxy, id, &value)) return false;
    }
    return js::ForwardingProxyHandler::delete_(cx, proxy, id, result);
  }

  const char* className(JSContext* cx, JS::HandleObject proxy) const override {
    return JS::GetClass(proxy)->name;
  }

  bool finalizeInBackground(const JS::Value& priv) const override { return false; }

  void finalize(JS::GCContext* gcx, JSObject* proxy) const override {
    ClassRecord* rec = RecordOf(JS::GetClass(proxy));
    if (!rec || !rec->def->finalize) return;
    JS::Value v = js::GetProxyReservedSlot(proxy, kPrivateSlot);
    if (!v.isUndefined() && v.toPrivate()) rec->def->finalize(v.toPrivate());
  }
};

const CatchAllHandler kHandler;

}  // namespace

JSClass MakeProxyClass(const char* name) {
  static const JSClass shape = PROXY_CLASS_DEF("", JSCLASS_HAS_RESERVED_SLOTS(kProxySlots));
  JSClass c = shape;
  c.name = name;
  return c;
}

JSObject* NewCatchAll(JSContext* cx, ClassRecord* rec, JS::HandleObject proto, bool arrayTarget) {
  JS::RootedObject target(cx);
  if (arrayTarget) {
    // Array.isArray looks through a proxy to its target, so scripts see an array.
    target = JS::NewArrayObject(cx, 0);
    if (!target || !JS_SetPrototype(cx, target, proto)) return nullptr;
  } else {
    target = JS_NewObjectWithGivenProto(cx, nullptr, proto);
  }
  if (!target) return nullptr;
  JS::RootedValue tv(cx, JS::ObjectValue(*target));
  js::ProxyOptions options;
  options.setClass(&rec->proxyCls);
  return js::NewProxyObject(cx, &kHandler, tv, proto, options);
}

}  // namespace vxjs::detail

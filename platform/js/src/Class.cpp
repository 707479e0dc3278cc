#include "vxjs/Class.h"

#include "vxjs/Root.h"
#include "vxjs/Value.h"
#include "ClassInternal.h"
#include "EngineInternal.h"

#include <jsfriendapi.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/Proxy.h>
#include <js/Symbol.h>
#include <js/Array.h>
#include <js/Realm.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vxjs {
namespace detail {
namespace {

// Records live for the whole process: objects refer to their JSClass, and a class may be
// registered again in a later context.
std::map<const ClassDef*, std::unique_ptr<ClassRecord>>& Records() {
  static auto* r = new std::map<const ClassDef*, std::unique_ptr<ClassRecord>>;
  return *r;
}
std::vector<ClassRecord*>& InOrder() {
  static auto* v = new std::vector<ClassRecord*>;
  return *v;
}
std::unordered_map<const JSClass*, ClassRecord*>& ByClass() {
  static auto* m = new std::unordered_map<const JSClass*, ClassRecord*>;
  return *m;
}

void FinalizeHost(JS::GCContext*, JSObject* obj) {
  ClassRecord* rec = RecordOf(JS::GetClass(obj));
  if (!rec || !rec->def->finalize) return;
  void* priv = JS::GetMaybePtrFromReservedSlot<void>(obj, kPrivateSlot);
  if (priv) rec->def->finalize(priv);
}

}  // namespace

ClassRecord* RecordOf(const JSClass* c) {
  auto& m = ByClass();
  auto it = m.find(c);
  return it == m.end() ? nullptr : it->second;
}

ClassRecord* RecordFor(const ClassDef& def) {
  auto& recs = Records();
  auto it = recs.find(&def);
  if (it != recs.end()) return it->second.get();
  auto rec = std::make_unique<ClassRecord>();
  rec->def = &def;
  rec->ops = JSClassOps{};
  if (def.finalize) rec->ops.finalize = FinalizeHost;
  uint32_t flags = JSCLASS_HAS_RESERVED_SLOTS(kHostFixedSlots + def.extraSlots);
  if (def.finalize) flags |= JSCLASS_FOREGROUND_FINALIZE;
  rec->cls = JSClass{def.name, flags, &rec->ops, nullptr, nullptr, nullptr};
  bool proxied = def.kind == ClassKind::CatchAll || def.kind == ClassKind::ArrayCatchAll;
  if (proxied) rec->proxyCls = MakeProxyClass(def.name);
  ClassRecord* raw = rec.get();
  raw->index = int(InOrder().size());
  InOrder().push_back(raw);
  ByClass()[&raw->cls] = raw;
  if (proxied) ByClass()[&raw->proxyCls] = raw;
  recs.emplace(&def, std::move(rec));
  return raw;
}

void ForgetClasses() {
  for (auto& [def, rec] : Records()) {
    rec->proto.Unroot();
    rec->staticStore.Unroot();
  }
}

JSObject* StoreOf(JSContext* cx, JS::HandleObject obj, bool create) {
  if (!obj) return nullptr;
  const JSClass* c = JS::GetClass(obj);
  ClassRecord* rec = RecordOf(c);
  if (!rec) return nullptr;
  bool proxy = js::IsProxy(obj);
  JS::Value v = proxy ? js::GetProxyReservedSlot(obj, kStoreSlot) : JS::GetReservedSlot(obj, kStoreSlot);
  if (v.isObject()) return &v.toObject();
  if (!create) return nullptr;
  JSObject* store = JS_NewObjectWithGivenProto(cx, nullptr, nullptr);
  if (!store) return nullptr;
  if (proxy) js::SetProxyReservedSlot(obj, kStoreSlot, JS::ObjectValue(*store));
  else JS::SetReservedSlot(obj, kStoreSlot, JS::ObjectValue(*store));
  return store;
}

namespace {

unsigned EngineAttrs(unsigned flags) {
  unsigned a = 0;
  if (flags & kEnumerate) a |= JSPROP_ENUMERATE;
  if (flags & kPermanent) a |= JSPROP_PERMANENT;
  return a;
}

// The stored value of a tiny-id property lives in the instance's store under an index made
// of the defining class and the id, so a subclass's own ids never meet its parent's.
uint32_t StoreIndex(const ClassRecord* rec, int tinyId) {
  return uint32_t(rec->index) * 256u + uint32_t(tinyId + 128);
}

JSObject* StoreForAccessor(JSContext* cx, JS::HandleObject self, ClassRecord* rec, bool isStatic,
                           bool create) {
  if (isStatic) {
    if (!rec->staticStore.get() && create) {
      JSObject* s = JS_NewObjectWithGivenProto(cx, nullptr, nullptr);
      if (!s) return nullptr;
      rec->staticStore = s;
    }
    return rec->staticStore.get();
  }
  // Instances of subclasses inherit the property and keep its value in their own store.
  if (!self || !RecordOf(JS::GetClass(self))) return nullptr;
  return StoreOf(cx, self, create);
}

bool TinyAccessor(JSContext* cx, unsigned argc, JS::Value* vp, bool setter) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JSObject* callee = &args.callee();
  int tiny = js::GetFunctionNativeReserved(callee, 0).toInt32();
  int32_t packed = js::GetFunctionNativeReserved(callee, 1).toInt32();
  bool isStatic = packed & 1;
  ClassRecord* rec = RecordAt(packed >> 1);
  JS::RootedObject self(cx, args.thisv().isObject() ? &args.thisv().toObject() : nullptr);
  JS::RootedValue v(cx);
  JS::RootedObject store(cx, StoreForAccessor(cx, self, rec, isStatic, setter));
  if (setter) {
    v = args.get(0);
  } else if (store && !JS_GetElement(cx, store, StoreIndex(rec, tiny), &v)) {
    return false;
  }
  Boundary(cx);
  TinyHook hook = setter ? rec->def->setProp : rec->def->getProp;
  if (hook && !hook(cx, self, tiny, &v)) return false;
  if (!store && !setter) store = StoreForAccessor(cx, self, rec, isStatic, true);
  if (store && !JS_SetElement(cx, store, StoreIndex(rec, tiny), v)) return false;
  if (setter) args.rval().setUndefined();
  else args.rval().set(v);
  return true;
}

bool TinyGetter(JSContext* cx, unsigned argc, JS::Value* vp) { return TinyAccessor(cx, argc, vp, false); }
bool TinySetter(JSContext* cx, unsigned argc, JS::Value* vp) { return TinyAccessor(cx, argc, vp, true); }

bool DefineTinyProps(JSContext* cx, JS::HandleObject on, ClassRecord* rec, const PropDef* props,
                     bool isStatic) {
  if (!props) return true;
  for (const PropDef* p = props; p->name; ++p) {
    JS::RootedObject getter(cx, JS_GetFunctionObject(
                                    js::NewFunctionWithReserved(cx, TinyGetter, 0, 0, p->name)));
    if (!getter) return false;
    js::SetFunctionNativeReserved(getter, 0, JS::Int32Value(p->tinyId));
    js::SetFunctionNativeReserved(getter, 1, JS::Int32Value(rec->index * 2 + (isStatic ? 1 : 0)));
    JS::RootedObject setter(cx);
    if (!(p->flags & kReadOnly)) {
      setter = JS_GetFunctionObject(js::NewFunctionWithReserved(cx, TinySetter, 1, 0, p->name));
      if (!setter) return false;
      js::SetFunctionNativeReserved(setter, 0, JS::Int32Value(p->tinyId));
      js::SetFunctionNativeReserved(setter, 1, JS::Int32Value(rec->index * 2 + (isStatic ? 1 : 0)));
    }
    if (!JS_DefineProperty(cx, on, p->name, getter, setter, EngineAttrs(p->flags))) return false;
  }
  return true;
}

bool Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The class is found through the constructor's prototype, whose class is the host class.
  JS::RootedObject callee(cx, &args.callee());
  JS::RootedValue protoVal(cx);
  if (!JS_GetProperty(cx, callee, "prototype", &protoVal)) return false;
  if (!protoVal.isObject()) {
    JS_ReportErrorUTF8(cx, "constructor without prototype");
    return false;
  }
  JS::RootedObject proto(cx, &protoVal.toObject());
  ClassRecord* rec = RecordOf(JS::GetClass(proto));
  if (!rec) {
    JS_ReportErrorUTF8(cx, "constructor of an unknown class");
    return false;
  }
  JS::RootedObject self(cx, NewInstance(cx, *rec->def, nullptr, nullptr, proto));
  if (!self) return false;
  args.rval().setObject(*self);
  if (!rec->def->ctor) return true;
  JS::RootedValue ignored(cx);
  Boundary(cx);
  if (!rec->def->ctor(cx, self, args.length(), args.array(), &ignored)) return false;
  args.rval().setObject(*self);
  return true;
}

}  // namespace

ClassRecord* RecordAt(int index) {
  auto& all = InOrder();
  return index >= 0 && size_t(index) < all.size() ? all[size_t(index)] : nullptr;
}

}  // namespace detail

using detail::ClassRecord;

JSObject* InitClass(JSContext* cx, JS::HandleObject obj, JS::HandleObject parentProto,
                    const ClassDef& def) {
  ClassRecord* rec = detail::RecordFor(def);
  Boundary(cx);
  JS::RootedObject parent(cx, parentProto);
  bool arrayKind = def.kind == ClassKind::ArrayLike || def.kind == ClassKind::ArrayCatchAll;
  if (!parent && arrayKind) {
    parent = JS::GetRealmArrayPrototype(cx);
    if (!parent) return nullptr;
  }
  JS::RootedObject proto(cx, JS_InitClass(cx, obj, parent, &rec->cls, detail::Construct,
                                          def.ctorArgs, nullptr, def.fns, nullptr, def.staticFns));
  if (!proto) return nullptr;
  if (!detail::DefineTinyProps(cx, proto, rec, def.props, false)) return nullptr;
  if (def.staticProps) {
    JS::RootedObject ctor(cx, JS_GetConstructor(cx, proto));
    if (!ctor || !detail::DefineTinyProps(cx, ctor, rec, def.staticProps, true)) return nullptr;
  }
  // "[object Name]" from Object.prototype.toString, as host objects always answered.
  JS::RootedId tag(cx, JS::PropertyKey::Symbol(
                           JS::GetWellKnownSymbol(cx, JS::SymbolCode::toStringTag)));
  JS::RootedValue name(cx);
  if (!NewStringValue(cx, Utf8ToUtf16(def.name), &name) ||
      !JS_DefinePropertyById(cx, proto, tag, name, JSPROP_READONLY))
    return nullptr;
  rec->proto = proto.get();
  return proto;
}

JSObject* Prototype(const ClassDef& def) {
  ClassRecord* rec = detail::RecordFor(def);
  return rec->proto.get();
}

JSObject* NewInstance(JSContext* cx, const ClassDef& def, JS::HandleObject parent, void* priv,
                      JS::HandleObject protoArg) {
  ClassRecord* rec = detail::RecordFor(def);
  Boundary(cx);
  JS::RootedObject proto(cx, protoArg ? protoArg.get() : rec->proto.get());
  JS::RootedObject obj(cx);
  switch (def.kind) {
    case ClassKind::CatchAll:
    case ClassKind::ArrayCatchAll:
      obj = detail::NewCatchAll(cx, rec, proto, def.kind == ClassKind::ArrayCatchAll);
      break;
    case ClassKind::ArrayLike:
      obj = JS::NewArrayObject(cx, 0);
      if (!obj || !JS_SetPrototype(cx, obj, proto)) return nullptr;
      return obj;  // an array has no room for private data or a parent
    default:
      obj = JS_NewObjectWithGivenProto(cx, &rec->cls, proto);
      break;
  }
  if (!obj) return nullptr;
  SetPrivate(obj, priv);
  SetParent(obj, parent);
  return obj;
}

const ClassDef* HostClassOf(JSObject* obj) {
  if (!obj) return nullptr;
  ClassRecord* rec = detail::RecordOf(JS::GetClass(obj));
  return rec ? rec->def : nullptr;
}

bool IsInstance(JSObject* obj, const ClassDef& def) { return HostClassOf(obj) == &def; }

namespace {
enum class SlotKind { None, Native, Proxy };
SlotKind KindOf(JSObject* obj) {
  if (!obj) return SlotKind::None;
  const JSClass* c = JS::GetClass(obj);
  if (detail::IsWindowClass(c)) return SlotKind::Native;
  if (!detail::RecordOf(c)) return SlotKind::None;
  return js::IsProxy(obj) ? SlotKind::Proxy : SlotKind::Native;
}
JS::Value ReadSlot(JSObject* obj, unsigned n) {
  switch (KindOf(obj)) {
    case SlotKind::Native: return JS::GetReservedSlot(obj, n);
    case SlotKind::Proxy: return js::GetProxyReservedSlot(obj, n);
    default: return JS::UndefinedValue();
  }
}
void WriteSlot(JSObject* obj, unsigned n, const JS::Value& v) {
  switch (KindOf(obj)) {
    case SlotKind::Native: JS::SetReservedSlot(obj, n, v); break;
    case SlotKind::Proxy: js::SetProxyReservedSlot(obj, n, v); break;
    default: break;
  }
}
}  // namespace

void* Private(JSObject* obj) {
  JS::Value v = ReadSlot(obj, detail::kPrivateSlot);
  return v.isUndefined() ? nullptr : v.toPrivate();
}

void SetPrivate(JSObject* obj, void* priv) {
  WriteSlot(obj, detail::kPrivateSlot, priv ? JS::PrivateValue(priv) : JS::UndefinedValue());
}

JSObject* Parent(JSObject* obj) {
  JS::Value v = ReadSlot(obj, detail::kParentSlot);
  return v.isObject() ? &v.toObject() : nullptr;
}

void SetParent(JSObject* obj, JSObject* parent) {
  WriteSlot(obj, detail::kParentSlot, parent ? JS::ObjectValue(*parent) : JS::UndefinedValue());
}

JS::Value ClassSlot(JSObject* obj, unsigned n) {
  if (!HostClassOf(obj)) return JS::UndefinedValue();
  return ReadSlot(obj, detail::kHostFixedSlots + n);
}

void SetClassSlot(JSObject* obj, unsigned n, const JS::Value& v) {
  if (HostClassOf(obj)) WriteSlot(obj, detail::kHostFixedSlots + n, v);
}

bool IsDocumentWindow(JSObject* obj) {
  return obj && JS::GetClass(obj) == detail::DocWindowClass();
}

JSObject* NearestDocumentWindow(JSObject* obj) {
  // Parents are set by host code; a cycle must not hang the lookup.
  for (int depth = 0; obj && depth < 256; ++depth, obj = Parent(obj))
    if (IsDocumentWindow(obj)) return obj;
  return nullptr;
}

JSObject* NewWindow(JSContext* cx, void* priv) {
  Boundary(cx);
  JS::RootedObject win(cx, JS_NewObjectWithGivenProto(cx, detail::DocWindowClass(), GlobalHandle()));
  if (!win) return nullptr;
  SetPrivate(win, priv);
  return win;
}

}  // namespace vxjs

// Host classes: private data, a parent object, properties served by class hooks through
// small integer ids ("tiny ids"), and classes whose hooks see every property (catch-all).
//
// Tiny-id properties keep what the engine of old kept for them: a stored value per
// instance. A get hook receives the stored value (the last value assigned, else undefined)
// and may leave it alone; whatever the hook leaves in the value is stored again and is what
// the script reads. A set hook receives the assigned value; when it succeeds the (possibly
// changed) value is stored.
#pragma once

#include "vxjs/Engine.h"
#include "vxjs/Native.h"

#include <js/Class.h>
#include <js/PropertySpec.h>

#include <cstdint>

namespace vxjs {

using TinyHook = bool (*)(JSContext* cx, JS::HandleObject self, int tinyId,
                          JS::MutableHandleValue vp);
using AnyHook = bool (*)(JSContext* cx, JS::HandleObject self, JS::HandleId id,
                         JS::MutableHandleValue vp);
using FinalizeHook = void (*)(void* priv);

enum PropFlags : unsigned {
  kEnumerate = 1,
  kReadOnly = 2,
  kPermanent = 4,
};

struct PropDef {
  const char* name;   // null ends a table
  int8_t tinyId;
  unsigned flags;     // PropFlags
};

enum class ClassKind {
  WithPrivate,    // ordinary objects with private data and a parent
  CatchAll,       // every property get and set passes the class's getAny/setAny hooks
  ArrayLike,      // real arrays with the class's prototype (which inherits Array.prototype);
                  // no private data, no parent
  ArrayCatchAll,  // an array behind catch-all hooks: an array to scripts, with private data
};

struct ClassDef {
  const char* name;
  ClassKind kind = ClassKind::WithPrivate;
  unsigned extraSlots = 0;          // the class's own reserved slots, after private and parent
  Native ctor = nullptr;            // null: a constructor that does nothing and succeeds
  unsigned ctorArgs = 0;
  const PropDef* props = nullptr;
  TinyHook getProp = nullptr;       // tiny-id hooks
  TinyHook setProp = nullptr;
  AnyHook getAny = nullptr;         // catch-all hooks (CatchAll, ArrayCatchAll)
  AnyHook setAny = nullptr;
  AnyHook addAny = nullptr;         // before a property the object does not have is added
  AnyHook delAny = nullptr;         // before a property is deleted; vp holds its value
  const JSFunctionSpec* fns = nullptr;
  const PropDef* staticProps = nullptr;
  const JSFunctionSpec* staticFns = nullptr;
  FinalizeHook finalize = nullptr;  // runs during collection: host memory only, no engine calls
};

// Registers the class on obj (its constructor becomes a property of obj) and returns the
// prototype, or null with the exception pending. The caller roots the prototype. Array
// kinds inherit Array.prototype when no parent prototype is given.
JSObject* InitClass(JSContext* cx, JS::HandleObject obj, JS::HandleObject parentProto,
                    const ClassDef& def);
// The prototype made by the last InitClass of def, null before.
JSObject* Prototype(const ClassDef& def);
// A new instance with the class's prototype (or proto when given), parent and private data.
JSObject* NewInstance(JSContext* cx, const ClassDef& def, JS::HandleObject parent, void* priv,
                      JS::HandleObject proto = nullptr);

// The host class of an object, or null for engine objects.
const ClassDef* HostClassOf(JSObject* obj);
bool IsInstance(JSObject* obj, const ClassDef& def);

// Private data and parent of host-class objects (and of windows); null for other objects.
void* Private(JSObject* obj);
void SetPrivate(JSObject* obj, void* priv);
JSObject* Parent(JSObject* obj);
void SetParent(JSObject* obj, JSObject* parent);
// The class's own reserved slots, numbered from 0.
JS::Value ClassSlot(JSObject* obj, unsigned n);
void SetClassSlot(JSObject* obj, unsigned n, const JS::Value& v);

// Windows: the master window is the global; document windows are objects of the same class
// name whose prototype is the global.
JSObject* NewWindow(JSContext* cx, void* priv);
bool IsDocumentWindow(JSObject* obj);
// The document window an object belongs to: itself, or the nearest one up its parents; null
// when the chain reaches no document window (the master window is not one).
JSObject* NearestDocumentWindow(JSObject* obj);

}  // namespace vxjs

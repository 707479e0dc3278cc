// Host class records, shared by the class builder and the catch-all proxy unit.
#pragma once

#include "vxjs/Class.h"
#include "vxjs/Root.h"

namespace vxjs::detail {

struct ClassRecord {
  const ClassDef* def = nullptr;
  int index = 0;
  JSClassOps ops{};
  JSClass cls{};        // the prototype's class, and the instances' unless catch-all
  JSClass proxyCls{};   // catch-all instances
  Root<JSObject*> proto{"class prototype"};
  Root<JSObject*> staticStore{"class static values"};
};

ClassRecord* RecordFor(const ClassDef& def);
ClassRecord* RecordOf(const JSClass* c);
ClassRecord* RecordAt(int index);
// The object holding an instance's stored tiny-id values (made when create is set).
JSObject* StoreOf(JSContext* cx, JS::HandleObject obj, bool create);

// Catch-all instances: proxies over a plain target whose prototype is the class prototype.
constexpr unsigned kProxySlots = 5;  // private, parent, store, two class slots
JSClass MakeProxyClass(const char* name);
JSObject* NewCatchAll(JSContext* cx, ClassRecord* rec, JS::HandleObject proto, bool arrayTarget);

}  // namespace vxjs::detail

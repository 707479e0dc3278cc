// Shared between the adapter's own units; not part of its interface.
#pragma once

#include "vxjs/Engine.h"
#include "vxjs/Script.h"

#include <js/ErrorReport.h>

namespace vxjs::detail {

// Reserved slots of every host object (windows, host classes, catch-all proxies).
constexpr unsigned kPrivateSlot = 0;
constexpr unsigned kParentSlot = 1;
// Host classes with tiny-id properties keep the stored values in an object in this slot.
constexpr unsigned kStoreSlot = 2;
constexpr unsigned kFirstClassSlot = 2;      // windows: private and parent only
constexpr unsigned kHostFixedSlots = 3;      // host classes: private, parent, store

const JSClass* DocWindowClass();
bool IsWindowClass(const JSClass* c);

void CopyReport(const JSErrorReport* report, ErrorInfo& out);
// Forgets the prototypes of the classes registered in the context being destroyed.
void ForgetClasses();

}  // namespace vxjs::detail

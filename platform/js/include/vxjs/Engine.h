// The script engine: one context for the process, its master "Window" global, the guard
// against scripts that run too long and the collection test mode.
//
// Engine headers come in here on purpose: every file that touches script values includes
// this, and only those files.
#pragma once

#include <jsapi.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace vxjs {

struct EngineOptions {
  // A hard cap on the garbage-collected heap. The engine treats this as a limit, not as a
  // collection threshold, so it must be far above what any script needs.
  uint32_t heapCapBytes = 1u << 30;
  // Heap growth (in MB) after which the engine starts a collection by itself.
  uint32_t gcTriggerMegabytes = 8;
  size_t nativeStackQuota = 1u << 20;
  // While any script runs, the watchdog wakes the interrupt handler once per tick.
  std::chrono::milliseconds watchdogTick{100};
};

// Starts the engine on first call (process set-up once, then a context and the master
// global). Later calls return true at once. False when the context could not be made.
bool Start(const EngineOptions& options = {});
// Unroots every live Root, destroys the global and the context. The process-wide engine
// set-up stays: the engine cannot be set up a second time in one process, so a later Start
// only makes a new context.
void Stop();
bool IsStarted();

JSContext* Cx();
// The context belongs to the thread that started the engine; the entry points refuse calls
// from any other thread (the engine does not check this itself).
bool OnEngineThread();
// The master window: the global object of class "Window" carrying the standard classes.
JSObject* Global();
JS::HandleObject GlobalHandle();

// The class of the master window and of document windows (private data, parent).
const JSClass* WindowClass();

// ---- collection test mode ---------------------------------------------------------------
// With the mode on (environment WEBZELL_JS_GC_TORTURE=1 at start, or SetGcTorture) every
// adapter boundary runs a full, non-incremental collection, which moves every young object
// and string: a value held unrooted across a boundary then points at freed memory.
bool GcTorture();
void SetGcTorture(bool on);
// A boundary: collects in the test mode, does nothing otherwise.
void Boundary(JSContext* cx);
uint64_t BoundaryCollections();

// ---- runs and the long-running guard ----------------------------------------------------
// Entry points count nested runs; while the count is above zero the watchdog thread asks
// the engine to call the interrupt handler once per tick.
class RunScope {
 public:
  explicit RunScope(JSContext* cx);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};
int RunDepth();

// The handler decides whether the script goes on (true) or stops without an exception
// (false, which ends every script on the stack).
using InterruptHandler = bool (*)(JSContext* cx);
void SetInterruptHandler(InterruptHandler handler);
// Calls the handler as a tick would; for tests and for hosts that drive ticks themselves.
bool DeliverTick(JSContext* cx);

// The running script's file name and line, empty and 0 when no script runs.
bool ScriptedCaller(JSContext* cx, std::string& file, unsigned& line);

}  // namespace vxjs

#include "vxjs/Engine.h"

#include "vxjs/Root.h"
#include "vxjs/Script.h"
#include "EngineInternal.h"

#include <js/BuildId.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Realm.h>
#include <js/GlobalObject.h>
#include <js/Stack.h>
#include <js/Warnings.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace vxjs {
namespace {

// Window objects carry the private data (slot 0) and parent (slot 1) like every host class.
const JSClass kGlobalWindowClass = {"Window", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(0),
                                    &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};
static_assert(detail::kPrivateSlot < JSCLASS_GLOBAL_APPLICATION_SLOTS &&
              detail::kParentSlot < JSCLASS_GLOBAL_APPLICATION_SLOTS);

const JSClassOps kDocWindowOps = {};
const JSClass kDocWindowClass = {"Window", JSCLASS_HAS_RESERVED_SLOTS(detail::kFirstClassSlot),
                                 &kDocWindowOps, nullptr, nullptr, nullptr};

bool gProcessReady = false;
JSContext* gCx = nullptr;
JS::Realm* gOldRealm = nullptr;
JS::PersistentRootedObject* gGlobal = nullptr;
bool gTorture = false;
std::atomic<uint64_t> gBoundaryCollections{0};
InterruptHandler gInterrupt = nullptr;
int gRunDepth = 0;
std::thread::id gEngineThread;

// The watchdog asks for an interrupt once per tick while a run is in progress.
struct Watchdog {
  std::mutex m;
  std::condition_variable cv;
  std::thread thread;
  bool quit = false;
  bool active = false;
  std::chrono::milliseconds tick{100};
  JSContext* cx = nullptr;

  void Run() {
    std::unique_lock<std::mutex> lock(m);
    while (!quit) {
      if (!active) {
        cv.wait(lock);
        continue;
      }
      cv.wait_for(lock, tick);
      if (active && !quit) JS_RequestInterruptCallback(cx);
    }
  }
  void Begin(JSContext* c, std::chrono::milliseconds t) {
    cx = c;
    tick = t;
    quit = false;
    active = false;
    thread = std::thread([this] { Run(); });
  }
  void SetActive(bool on) {
    { std::lock_guard<std::mutex> lock(m); active = on; }
    cv.notify_all();
  }
  void End() {
    { std::lock_guard<std::mutex> lock(m); quit = true; }
    cv.notify_all();
    if (thread.joinable()) thread.join();
  }
};
Watchdog gWatchdog;

bool BuildIdOp(JS::BuildIdCharVector* id) {
  static const char kId[] = "webzell-vxjs-mozjs-102";
  return id->append(kId, sizeof kId - 1);
}

// Set when the handler stops a script: the engine then warns "Script terminated by
// timeout", which is not the host's message to give (the handler reports its own).
bool gStopping = false;
// The last warning of the current outermost run.
ErrorInfo gLastWarning;

bool OnInterrupt(JSContext* cx) {
  bool goOn = gInterrupt ? gInterrupt(cx) : true;
  if (!goOn) gStopping = true;
  return goOn;
}

void OnWarning(JSContext* cx, JSErrorReport* report) {
  if (gStopping) {
    gStopping = false;
    return;
  }
  Reporter r = GetReporter();
  if (!r || !report) return;
  ErrorInfo info;
  detail::CopyReport(report, info);
  info.isWarning = true;
  // The parser warns once when it skims a function and again when it compiles it.
  ErrorInfo& last = gLastWarning;
  if (info.message == last.message && info.filename == last.filename &&
      info.lineno == last.lineno && info.column == last.column)
    return;
  last = info;
  r(cx, nullptr, &info);
}

void ShutDownAtExit() {
  Stop();
  JS_ShutDown();
}

bool EnvTorture() {
  const char* v = std::getenv("WEBZELL_JS_GC_TORTURE");
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

bool Start(const EngineOptions& options) {
  if (gCx) return true;
  if (!gProcessReady) {
    if (!JS_Init()) return false;
    JS::SetProcessBuildIdOp(BuildIdOp);
    gProcessReady = true;
    gTorture = gTorture || EnvTorture();
    std::atexit(ShutDownAtExit);
  }
  JSContext* cx = JS_NewContext(options.heapCapBytes);
  if (!cx) return false;
  if (!JS::InitSelfHostedCode(cx)) {
    JS_DestroyContext(cx);
    return false;
  }
  JS_SetNativeStackQuota(cx, options.nativeStackQuota);
  JS_SetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD, options.gcTriggerMegabytes);
  // Tenured objects never move: host code of old keeps raw object pointers across calls
  // more often than anyone can audit, and compaction is the only thing that moves them.
  JS_SetGCParameter(cx, JSGC_COMPACTING_ENABLED, 0);

  JS::RealmOptions realmOptions;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalWindowClass, nullptr,
                                                 JS::FireOnNewGlobalHook, realmOptions));
  if (!global) {
    JS_DestroyContext(cx);
    return false;
  }
  gOldRealm = JS::EnterRealm(cx, global);
  if (!JS::InitRealmStandardClasses(cx)) {
    JS::LeaveRealm(cx, gOldRealm);
    global = nullptr;
    JS_DestroyContext(cx);
    return false;
  }
  gCx = cx;
  gEngineThread = std::this_thread::get_id();
  gGlobal = new JS::PersistentRootedObject(cx, global);
  JS_AddInterruptCallback(cx, OnInterrupt);
  JS::SetWarningReporter(cx, OnWarning);
  gWatchdog.Begin(cx, options.watchdogTick);
  return true;
}

void Stop() {
  if (!gCx) return;
  gWatchdog.End();
  RootBase::UnrootAll();
  detail::ForgetClasses();
  delete gGlobal;
  gGlobal = nullptr;
  JS::LeaveRealm(gCx, gOldRealm);
  JSContext* cx = gCx;
  gCx = nullptr;
  gRunDepth = 0;
  JS_DestroyContext(cx);
}

bool IsStarted() { return gCx != nullptr; }
JSContext* Cx() { return gCx; }
bool OnEngineThread() { return gCx && std::this_thread::get_id() == gEngineThread; }
JSObject* Global() { return gGlobal ? gGlobal->get() : nullptr; }
JS::HandleObject GlobalHandle() {
  static JSObject* const kNull = nullptr;
  return gGlobal ? JS::HandleObject(*gGlobal) : JS::HandleObject::fromMarkedLocation(&kNull);
}
const JSClass* WindowClass() { return &kGlobalWindowClass; }

bool GcTorture() { return gTorture; }
void SetGcTorture(bool on) { gTorture = on; }
void Boundary(JSContext* cx) {
  if (!gTorture || !cx) return;
  if (JS::RuntimeHeapIsBusy()) return;
  ++gBoundaryCollections;
  JS_GC(cx);
}
uint64_t BoundaryCollections() { return gBoundaryCollections; }

RunScope::RunScope(JSContext* cx) {
  if (gRunDepth++ == 0) {
    gLastWarning = ErrorInfo();
    gWatchdog.SetActive(true);
  }
}
RunScope::~RunScope() {
  if (--gRunDepth == 0) {
    gWatchdog.SetActive(false);
    gStopping = false;
  }
}
int RunDepth() { return gRunDepth; }

void SetInterruptHandler(InterruptHandler handler) { gInterrupt = handler; }
bool DeliverTick(JSContext* cx) { return OnInterrupt(cx); }

bool ScriptedCaller(JSContext* cx, std::string& file, unsigned& line) {
  file.clear();
  line = 0;
  JS::AutoFilename name;
  if (!JS::DescribeScriptedCaller(cx, &name, &line)) return false;
  if (name.get()) file = name.get();
  return true;
}

namespace detail {
const JSClass* DocWindowClass() { return &kDocWindowClass; }
bool IsWindowClass(const JSClass* c) { return c == &kGlobalWindowClass || c == &kDocWindowClass; }
}  // namespace detail

}  // namespace vxjs

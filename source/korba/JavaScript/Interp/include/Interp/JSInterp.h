// The script host's engine: started on first use, one context and one master "Window"
// global for the process, every script class registered in a fixed order, the guard
// against scripts that run too long, and the tear-down at exit.
#pragma once

#include "Interp/ScriptValues.h"
#include "vxjs/Class.h"

#include <cstdint>
#include <string>
#include <vector>

// What the engine-start notification passes, in this order.
struct JSInitParams {
  JSContext* cx;
  JS::HandleObject global;
  JS::HandleObject eventTargetProto;  // document-node EventTarget
  JS::HandleObject elementProto;
  JS::HandleObject webzellProto;      // the application object's class
  JS::HandleObject browserProto;      // QZBrowser
};

// A notification with listeners told from the most recently connected to the oldest; the
// first listener answering non-null ends it.
template <class Params>
class JsBroadcaster {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void* Told(Params params) = 0;
  };
  void Connect(Listener* l) { listeners_.push_back(l); }
  void Disconnect(Listener* l) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (*it == l) {
        listeners_.erase(it);
        return;
      }
  }
  void* Tell(Params params) {
    for (size_t i = listeners_.size(); i-- > 0;)
      if (void* answer = listeners_[i]->Told(params)) return answer;
    return nullptr;
  }
  size_t Count() const { return listeners_.size(); }

 private:
  std::vector<Listener*> listeners_;
};

using JSInitBroadcaster = JsBroadcaster<const JSInitParams&>;
using JSShutdownBroadcaster = JsBroadcaster<JSContext*>;
JSInitBroadcaster& GetJSInitBroadcaster();
JSShutdownBroadcaster& GetJSShutdownBroadcaster();

// Adds one script class when the engine starts. Modules make these as static objects.
class JsClassIniter : public JSInitBroadcaster::Listener {
 public:
  using InitFn = JSObject* (*)(JSContext* cx, JS::HandleObject global);
  explicit JsClassIniter(InitFn fn);
  ~JsClassIniter() override;
  void* Told(const JSInitParams& params) override;

 private:
  InitFn fn_;
};

// ---- the script classes ------------------------------------------------------------------
// The classes registered at start, in order. A module supplies its class's definition
// (natives, properties, hooks) before the engine starts; a class nobody supplied is
// registered with its name and parent only.
struct ScriptClassRow {
  const char* name;
  int parentRow;  // 1-based row of the parent class, 0 for none
};
const std::vector<ScriptClassRow>& ScriptClassTable();
// occurrence picks among rows of the same name (EventTarget, ComponentPanelInspector).
void SupplyScriptClass(const char* name, const vxjs::ClassDef* def, int occurrence = 0);
// Methods defined on the master window and the template functions on the global.
void SupplyWindowFunctions(const JSFunctionSpec* fns);
void SupplyTemplateClasses(const vxjs::ClassDef* templateInstance, const vxjs::ClassDef* repeatEntry,
                           const JSFunctionSpec* templateFunctions);
// The integer preference "SilkTest" of "General Preferences"; read once, at the first start.
void SetSilkTestPreferenceReader(int (*reader)());

// ---- start, context, tear-down -----------------------------------------------------------
bool js_Init();
// The context, starting the engine first when there is none; null only when start-up failed.
JSContext* GetContext();
bool IsJSInitialised();
JSObject* GetGlobalObject();
// The prototypes every registration returned (null entries stay unrooted), in order.
const std::vector<JSRoot<JSObject*>*>& RootedPrototypes();
JSObject* FindPrototype(const char* className, int occurrence = 0);
// Tears the engine down (from the release of the last document script objects at exit).
void ShutDownScriptEngine();

// Native extension libraries terminate before the prototypes go and are unloaded after
// the context; their loader installs these.
void SetNativeLibraryHooks(void (*terminate)(), void (*unload)());

void MarkScriptRan();
bool ScriptRanSinceIdle();
// Asks the engine for a collection when a context exists.
void CollectGarbageNow();
// The idle work: a collection when a script ran since the last idle time. Registered with
// the idle processor under kJsIdleLabel at the lowest runnable priority.
void JsIdleRecipientRun();
constexpr const char* kJsIdleLabel = "jsIdleRecpient";
constexpr int32_t kJsIdlePriority = -2147483647;
constexpr uint32_t kJsIdleMinimum = 1000;
constexpr uint32_t kJsIdleInterval = 10000;

// ---- the long-running guard --------------------------------------------------------------
// The engine calls the guard once per watchdog tick while a script runs. Every
// (collectMask + 1)th call of the process asks for a collection; after promptAfter calls in
// one run the user is asked whether the script may go on.
struct BranchGuardSettings {
  uint32_t collectMask = 0;
  uint32_t promptAfter = 100;  // ticks of 100 ms: ten seconds
};
void SetBranchGuardSettings(const BranchGuardSettings& s);
// Yes/No question; true lets the script go on. Without one installed scripts go on.
void SetLongRunningPrompt(bool (*ask)(const std::u16string& message));
void SetCollectionRequest(void (*collect)(JSContext* cx));
// The guard itself (what a tick calls); false stops the running script.
bool JSBranchCallback(JSContext* cx);
void ResetRunBranchCounter();
uint64_t BranchCallbackCount();

// ---- the host singleton ------------------------------------------------------------------
class JSInterp {
 public:
  int32_t runDepth = 0;
  void* closeWindowRequest = nullptr;
  int32_t quitRequest = 0;
  int32_t quitWithoutAskingRequest = 0;
  int32_t selectedDocSwitchDepth = 0;
  int32_t designEditable = 0;
};
JSInterp* GetJSInterp();
void DeleteJSInterp();

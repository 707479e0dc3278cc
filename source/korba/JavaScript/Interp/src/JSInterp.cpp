#include "Interp/JSInterp.h"

#include "Interp/ScriptErrors.h"
#include "Interp/ScriptStrings.h"
#include "base/WideCrt.h"
#include "vxjs/Script.h"
#include "vxjs/Value.h"

#include <js/PropertyAndElement.h>

#include <cstring>
#include <memory>

namespace {

const std::vector<ScriptClassRow> kRows = {
    {"Node", 0},
    {"EventTarget", 1},
    {"Element", 2},
    {"Document", 2},
    {"EventTarget", 0},
    {"QZBrowser", 5},
    {"QZBrowserControl", 3},
    {"DocumentSource", 2},
    {"Text", 2},
    {"Comment", 2},
    {"Form", 3},
    {"FormElt", 3},
    {"FormBut", 3},
    {"Option", 3},
    {"Select", 3},
    {"TxtArea", 3},
    {"Layer", 3},
    {"CSS", 3},
    {"Image", 3},
    {"Plugin", 3},
    {"OptionsArray", 0},
    {"Navigator", 0},
    {"Webzell", 0},
    {"Site", 0},
    {"HTTP", 0},
    {"ServerModel", 0},
    {"DynamicDataDialog", 0},
    {"ElementCSSInlineStyle", 0},
    {"HTMLInspector", 0},
    {"TreeControl", 3},
    {"event", 0},
    {"Attr", 2},
    {"TagLibrary", 0},
    {"PopupMenu", 0},
    {"CodeHints", 0},
    {"OutputPanel", 0},
    {"ReportsDialog", 0},
    {"SearchPanel", 0},
    {"CSSStyleProps", 0},
    {"CSSStylePalette", 0},
    {"BehaviorPalette", 0},
    {"ObjectPalette", 0},
    {"CSSRuleTracker", 0},
    {"PSDExtract", 0},
    {"NodeService", 0},
    {"vmq", 0},
    {"DevicePreview", 0},
    {"QJLib", 0},
    {"QJX", 0},
    {"SilkTest", 0},
    {"VXDB", 0},
    {"ServerBehaviorInspector", 0},
    {"DataBindingInspector", 0},
    {"VXJB", 0},
    {"ComponentPanelInspector", 0},
    {"ComponentPanelInspector", 0},
    {"WebServices", 0},
    {"CodeBehindMgr", 0},
    {"VXXSLT", 0},
    {"NodeList", 0},
};
constexpr int kSilkTestRow = 50;

struct State {
  std::vector<const vxjs::ClassDef*> supplied = std::vector<const vxjs::ClassDef*>(kRows.size());
  // Classes nobody supplied are registered from these, one per row.
  std::vector<vxjs::ClassDef> plain;
  const JSFunctionSpec* windowFns = nullptr;
  const vxjs::ClassDef* templateInstance = nullptr;
  const vxjs::ClassDef* repeatEntry = nullptr;
  const JSFunctionSpec* templateFns = nullptr;
  int (*silkReader)() = nullptr;
  int silkTest = -1;  // not read yet
  void (*terminateLibraries)() = nullptr;
  void (*unloadLibraries)() = nullptr;

  bool initialised = false;
  std::unique_ptr<JSRoot<JSObject*>> global;
  std::vector<JSRoot<JSObject*>*> prototypes;
  // Row -> index into prototypes, for the notification's parameters and parents.
  std::vector<int> rowProto = std::vector<int>(kRows.size(), -1);

  bool scriptRanSinceIdle = false;
  uint64_t branchCount = 0;
  uint64_t runBranchCount = 0;
  BranchGuardSettings guard;
  bool (*ask)(const std::u16string&) = nullptr;
  void (*collect)(JSContext*) = nullptr;

  State() {
    plain.reserve(kRows.size());
    for (const auto& r : kRows) plain.push_back(vxjs::ClassDef{r.name});
  }
};

State& S() {
  static State* s = new State;
  return *s;
}

JSInterp* gInterp = nullptr;

void AppendPrototype(JSObject* proto) {
  // A failed registration leaves an entry that is not rooted.
  auto* root = new JSRoot<JSObject*>("JSRoot<>");
  *root = proto;
  S().prototypes.push_back(root);
}

void ReleasePrototypes() {
  for (auto* r : S().prototypes) delete r;
  S().prototypes.clear();
  std::fill(S().rowProto.begin(), S().rowProto.end(), -1);
}

JS::HandleObject RowProto(int row) {
  static JSObject* const kNull = nullptr;
  int i = row > 0 ? S().rowProto[size_t(row - 1)] : -1;
  if (i < 0) return JS::HandleObject::fromMarkedLocation(&kNull);
  return S().prototypes[size_t(i)]->handle();
}

void Collect(JSContext* cx) {
  if (S().collect) S().collect(cx);
  else vxjs::MaybeGC(cx);
}

bool RegisterClasses(JSContext* cx, JS::HandleObject global) {
  State& s = S();
  if (s.silkTest < 0) s.silkTest = s.silkReader ? s.silkReader() : 0;
  for (size_t i = 0; i < kRows.size(); ++i) {
    int row = int(i) + 1;
    if (row == kSilkTestRow && s.silkTest != 1) continue;
    const vxjs::ClassDef& def = s.supplied[i] ? *s.supplied[i] : s.plain[i];
    JSObject* proto = vxjs::InitClass(cx, global, RowProto(kRows[i].parentRow), def);
    if (!proto) JS_ClearPendingException(cx);
    s.rowProto[i] = int(s.prototypes.size());
    AppendPrototype(proto);
  }
  // The template classes inherit from fresh plain objects.
  for (const vxjs::ClassDef* def : {s.templateInstance, s.repeatEntry}) {
    if (!def) continue;
    JS::RootedObject parent(cx, vxjs::NewPlainObject(cx));
    JSObject* proto = parent ? vxjs::InitClass(cx, global, parent, *def) : nullptr;
    if (!proto) JS_ClearPendingException(cx);
    AppendPrototype(proto);
  }
  if (s.templateFns && !JS_DefineFunctions(cx, global, s.templateFns)) return false;
  return true;
}

}  // namespace

// ---- notifications -----------------------------------------------------------------------

JSInitBroadcaster& GetJSInitBroadcaster() {
  static auto* b = new JSInitBroadcaster;
  return *b;
}

JSShutdownBroadcaster& GetJSShutdownBroadcaster() {
  static auto* b = new JSShutdownBroadcaster;
  return *b;
}

JsClassIniter::JsClassIniter(InitFn fn) : fn_(fn) { GetJSInitBroadcaster().Connect(this); }
JsClassIniter::~JsClassIniter() { GetJSInitBroadcaster().Disconnect(this); }

void* JsClassIniter::Told(const JSInitParams& params) {
  AppendPrototype(fn_ ? fn_(params.cx, params.global) : nullptr);
  if (JS_IsExceptionPending(params.cx)) JS_ClearPendingException(params.cx);
  return nullptr;
}

// ---- class table -------------------------------------------------------------------------

const std::vector<ScriptClassRow>& ScriptClassTable() { return kRows; }

void SupplyScriptClass(const char* name, const vxjs::ClassDef* def, int occurrence) {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (std::strcmp(kRows[i].name, name) == 0 && occurrence-- == 0) {
      S().supplied[i] = def;
      return;
    }
}

void SupplyWindowFunctions(const JSFunctionSpec* fns) { S().windowFns = fns; }

void SupplyTemplateClasses(const vxjs::ClassDef* templateInstance,
                           const vxjs::ClassDef* repeatEntry, const JSFunctionSpec* fns) {
  S().templateInstance = templateInstance;
  S().repeatEntry = repeatEntry;
  S().templateFns = fns;
}

void SetSilkTestPreferenceReader(int (*reader)()) { S().silkReader = reader; }
void SetNativeLibraryHooks(void (*terminate)(), void (*unload)()) {
  S().terminateLibraries = terminate;
  S().unloadLibraries = unload;
}

// ---- start and tear-down -----------------------------------------------------------------

bool js_Init() {
  State& s = S();
  if (s.initialised) return true;
  if (!vxjs::Start()) return false;
  JSContext* cx = vxjs::Cx();
  s.global = std::make_unique<JSRoot<JSObject*>>("JSInterp js_Init");
  *s.global = vxjs::Global();
  JS::HandleObject global = s.global->handle();
  JS::RootedValue self(cx, JS::ObjectValue(*global));
  if (!JS_DefineProperty(cx, global, "window", self, JSPROP_ENUMERATE | JSPROP_READONLY) ||
      (s.windowFns && !JS_DefineFunctions(cx, global, s.windowFns))) {
    ShutDownScriptEngine();
    return false;
  }
  vxjs::SetReporter(ErrorReporter);
  vxjs::SetInterruptHandler(JSBranchCallback);
  if (!RegisterClasses(cx, global)) {
    ShutDownScriptEngine();
    return false;
  }
  // Rows 2, 3, 23 and 6: EventTarget (document nodes), Element, Webzell, QZBrowser.
  JSInitParams params{cx, global, RowProto(2), RowProto(3), RowProto(23), RowProto(6)};
  GetJSInitBroadcaster().Tell(params);
  s.initialised = true;
  return true;
}

JSContext* GetContext() {
  if (!S().initialised && !js_Init()) return nullptr;
  return vxjs::Cx();
}

bool IsJSInitialised() { return S().initialised; }
JSObject* GetGlobalObject() { return S().global ? S().global->get() : nullptr; }
const std::vector<JSRoot<JSObject*>*>& RootedPrototypes() { return S().prototypes; }

JSObject* FindPrototype(const char* className, int occurrence) {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (std::strcmp(kRows[i].name, className) == 0 && occurrence-- == 0) {
      int p = S().rowProto[i];
      return p < 0 ? nullptr : S().prototypes[size_t(p)]->get();
    }
  return nullptr;
}

void ShutDownScriptEngine() {
  State& s = S();
  if (!s.initialised && !s.global) return;
  JSContext* cx = vxjs::Cx();
  if (s.terminateLibraries) s.terminateLibraries();
  ReleasePrototypes();
  if (cx) GetJSShutdownBroadcaster().Tell(cx);
  s.global.reset();
  vxjs::SetInterruptHandler(nullptr);
  // The engine's process-wide set-up stays until the process exits: it cannot be set up
  // twice in one process.
  vxjs::Stop();
  if (s.unloadLibraries) s.unloadLibraries();
  s.initialised = false;
}

void MarkScriptRan() { S().scriptRanSinceIdle = true; }
bool ScriptRanSinceIdle() { return S().scriptRanSinceIdle; }

void CollectGarbageNow() {
  if (JSContext* cx = vxjs::Cx()) vxjs::MaybeGC(cx);
}

void JsIdleRecipientRun() {
  if (!S().scriptRanSinceIdle) return;
  CollectGarbageNow();
  S().scriptRanSinceIdle = false;
}

// ---- the long-running guard --------------------------------------------------------------

void SetBranchGuardSettings(const BranchGuardSettings& g) { S().guard = g; }
void SetLongRunningPrompt(bool (*ask)(const std::u16string&)) { S().ask = ask; }
void SetCollectionRequest(void (*collect)(JSContext*)) { S().collect = collect; }
void ResetRunBranchCounter() { S().runBranchCount = 0; }
uint64_t BranchCallbackCount() { return S().branchCount; }

bool JSBranchCallback(JSContext* cx) {
  State& s = S();
  if ((++s.branchCount & s.guard.collectMask) == 0) Collect(cx);
  if (++s.runBranchCount <= s.guard.promptAfter) return true;
  s.runBranchCount = 0;

  std::string file;
  unsigned line = 0;
  vxjs::ScriptedCaller(cx, file, line);
  std::u16string name = file.empty() ? LoadScriptString(ScriptStrings::kUnknownScript)
                                     : vxjs::Utf8ToUtf16(file);
  std::u16string question =
      wcrt::Format(LoadScriptString(ScriptStrings::kLongRunning).c_str(), name.c_str());
  if (!s.ask || s.ask(question)) return true;

  // Stopping here ends every script on the stack; no script may catch it, so the message
  // goes straight to the reporter with the place the script was stopped.
  vxjs::ErrorInfo report;
  report.message = LoadScriptString(ScriptStrings::kStoppedByUser);
  report.filename = file;
  report.lineno = line;
  if (vxjs::Reporter r = vxjs::GetReporter()) r(cx, nullptr, &report);
  return false;
}

// ---- the singleton -----------------------------------------------------------------------

JSInterp* GetJSInterp() {
  if (!gInterp) gInterp = new JSInterp;
  return gInterp;
}

void DeleteJSInterp() {
  delete gInterp;
  gInterp = nullptr;
}

#include "Interp/ScriptErrors.h"

#include "Interp/ScriptStrings.h"
#include "base/WideCrt.h"
#include "vxjs/Value.h"

#include <sys/stat.h>

#include <cstdarg>

bool thawingScripts = false;

namespace {

ScriptErrorState gState;
std::string gLogFolder;
FILE* gLog = nullptr;

// The engine's number for "can't XDR class", which restoring compiled scripts may raise
// for classes that are registered later.
constexpr unsigned kErrorCantXdrClass = 41;

std::u16string FromUtf8(const char* s) { return s ? vxjs::Utf8ToUtf16(s) : std::u16string(); }

}  // namespace

void SetJSLogFolder(const std::string& hostFolder) {
  if (hostFolder == gLogFolder) return;
  CloseJSLog();
  gLogFolder = hostFolder;
}

FILE* GetJSLogFile() {
  if (gLog || gLogFolder.empty()) return gLog;
  ::mkdir(gLogFolder.c_str(), 0777);
  // Truncated at the first entry of a run: the log only ever holds the current run.
  gLog = std::fopen((gLogFolder + "/QZ JavaScript.log").c_str(), "wb");
  return gLog;
}

void CloseJSLog() {
  if (gLog) std::fclose(gLog);
  gLog = nullptr;
}

void WriteJSLog(const std::u16string& text) {
  FILE* f = GetJSLogFile();
  if (!f) return;
  std::string out;
  for (char c : vxjs::Utf16ToUtf8(text)) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  out += "\r\n";
  std::fwrite(out.data(), 1, out.size(), f);
  std::fflush(f);
}

void LogScriptError(JSContext* cx, const std::u16string& message, const vxjs::ErrorInfo* report) {
  if (message.empty() && !report) return;
  std::u16string entry = u"JS Error: ";
  if (report) {
    entry += u"\n\t";
    entry += report->message.empty() ? message : report->message;
    if (!report->filename.empty()) {
      entry += u"\n\tfilename: " + FromUtf8(report->filename.c_str());
      entry += u"\n\tlineno: " + vxjs::Utf8ToUtf16(std::to_string(report->lineno));
    }
    if (!report->linebuf.empty()) entry += u"\n\tline: " + report->linebuf;
    if (!report->token.empty()) entry += u"\n\tat: " + report->token;
  } else {
    entry += message;
  }
  WriteJSLog(entry);
}

void ErrorReporter(JSContext* cx, const char* message, const vxjs::ErrorInfo* report) {
  std::u16string msg = FromUtf8(message);
  LogScriptError(cx, msg, report);
  if (report && thawingScripts && report->errorNumber == kErrorCantXdrClass) return;
  // The engine warns about code that runs fine (unreachable code after a return, ...);
  // such warnings go to the log only, so a run that succeeded leaves no error behind.
  if (report && report->isWarning) return;

  if (report && !report->message.empty() && gState.errorText.empty()) {
    gState.errorMessage = report->message;
  } else if (message && (gState.errorText.empty() || gState.errorMessage.empty())) {
    gState.errorMessage = msg;
  }

  // Each entry shows its own report's message; the state's message stays the first one.
  std::u16string own = report && !report->message.empty() ? report->message : msg;
  std::u16string entry;
  if (report && !report->filename.empty()) {
    std::u16string file = FromUtf8(report->filename.c_str());
    if (gState.errorText.empty()) {
      gState.errorFile = file;
      gState.errorLine = int32_t(report->lineno);
    }
    std::u16string line = report->linebuf;
    if (!line.empty()) line += u"\n";
    if (report->lineno == 0) {
      entry = wcrt::Format(LoadScriptString(ScriptStrings::kErrorNoLine).c_str(), file.c_str(),
                           line.c_str(), own.c_str());
    } else {
      entry = wcrt::Format(LoadScriptString(ScriptStrings::kErrorAtLine).c_str(),
                           int(report->lineno), file.c_str(), line.c_str(), own.c_str());
    }
  } else {
    entry = u"\n";
    if (!own.empty()) entry += own + u"\n";
  }
  gState.errorText += entry;
}

void ReportPendingException(JSContext* cx, const char16_t* fallbackMessage) {
  if (!JS_IsExceptionPending(cx)) return;
  JS::RootedValue exn(cx);
  if (!JS_GetPendingException(cx, &exn)) return;
  if (fallbackMessage && gState.errorText.empty()) gState.errorMessage = fallbackMessage;
  vxjs::ErrorInfo info;
  // Only error objects carry a report; a thrown string or number leaves the fallback.
  bool isError = vxjs::ErrorFromException(cx, exn, info);
  JS_ClearPendingException(cx);
  if (isError) ErrorReporter(cx, nullptr, &info);
}

void JSReportErrorFormat(JSContext* cx, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = wcrt::FormatV(format, args);
  va_end(args);
  vxjs::ReportError(cx, text);
}

void FormatExtensionError(const std::u16string* documentTitle, const std::u16string& functionName,
                          std::u16string& out) {
  if (!documentTitle) {
    out.clear();
    return;
  }
  uint32_t id = ScriptStrings::kExtensionErrorNone;
  if (!gState.errorText.empty())
    id = gState.errorText.find(*documentTitle) != std::u16string::npos
             ? ScriptStrings::kExtensionErrorInDoc
             : ScriptStrings::kExtensionErrorOther;
  out = wcrt::Format(LoadScriptString(id).c_str(), functionName.c_str(), documentTitle->c_str());
  out += gState.errorText;
  ClearErrorState();
}

const ScriptErrorState& CurrentErrorState() { return gState; }
void ClearErrorState() { gState = ScriptErrorState(); }

void TakeErrorState(ScriptErrorState& out) {
  out = std::move(gState);
  gState = ScriptErrorState();
}

void SwapErrorState(ScriptErrorState& saved, const ScriptErrorState& replacement) {
  saved = gState;
  gState = replacement;
}

StScriptErrorStateSaver::StScriptErrorStateSaver() { TakeErrorState(saved_); }

StScriptErrorStateSaver::~StScriptErrorStateSaver() {
  if (!restored_) End();
}

void StScriptErrorStateSaver::End(ScriptErrorState* collected) {
  if (restored_) return;
  restored_ = true;
  ScriptErrorState mine;
  SwapErrorState(mine, saved_);
  if (collected) *collected = std::move(mine);
}

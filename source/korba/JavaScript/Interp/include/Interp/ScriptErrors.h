// Script errors: the process-wide error state of the current run, the error reporter that
// fills it, the script log "QZ JavaScript.log" and the functions natives report through.
#pragma once

#include "vxjs/Script.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct ScriptErrorState {
  std::u16string errorText;     // every formatted report of the run, in order
  std::u16string errorFile;     // file of the first report that had one
  int32_t errorLine = 0;
  std::u16string errorMessage;  // message of the first report
};

// Set while compiled scripts are restored from the cache: error 41 is then logged only.
extern bool thawingScripts;

// The reporter the engine's failures arrive at; message is 8-bit (UTF-8) text or null.
void ErrorReporter(JSContext* cx, const char* message, const vxjs::ErrorInfo* report);
void LogScriptError(JSContext* cx, const std::u16string& message, const vxjs::ErrorInfo* report);
// When an exception is pending: records the fallback message (when given and nothing was
// collected yet), reports an error object's own report and clears the exception.
void ReportPendingException(JSContext* cx, const char16_t* fallbackMessage);

// Formats printf-style (wide "%s" takes UTF-16 text) and reports the result literally as a
// script error; the native then returns false.
void JSReportErrorFormat(JSContext* cx, const char16_t* format, ...);

// Builds the message for a failed extension call and clears the error state. Without a
// document title (null) the text is emptied and the state left alone.
void FormatExtensionError(const std::u16string* documentTitle, const std::u16string& functionName,
                          std::u16string& out);

const ScriptErrorState& CurrentErrorState();
void ClearErrorState();
void TakeErrorState(ScriptErrorState& out);
void SwapErrorState(ScriptErrorState& saved, const ScriptErrorState& replacement);

// Keeps the errors of a nested evaluation apart from the caller's.
class StScriptErrorStateSaver {
 public:
  StScriptErrorStateSaver();
  ~StScriptErrorStateSaver();
  StScriptErrorStateSaver(const StScriptErrorStateSaver&) = delete;
  StScriptErrorStateSaver& operator=(const StScriptErrorStateSaver&) = delete;
  // Gives the errors collected since construction and puts the saved state back.
  void End(ScriptErrorState* collected = nullptr);

 private:
  ScriptErrorState saved_;
  bool restored_ = false;
};

// ---- the script log ----------------------------------------------------------------------
// The log lives in the "Logs" folder of the user's configuration folder; the configuration
// layer names that folder's host path here. Until it does, nothing is logged.
void SetJSLogFolder(const std::string& hostFolder);
// Appends one entry (UTF-8, CR LF line ends) and flushes.
void WriteJSLog(const std::u16string& text);
// The open log, or null when it cannot be opened (tried again on the next call).
FILE* GetJSLogFile();
// Closes the log (at exit; a later entry opens and truncates it again).
void CloseJSLog();

// Crash reports: when the program crashes (a fatal signal), a text report is written into the
// "CrashLogs" folder of the user's configuration folder as "Webzell crash log (N).mdmp", N one
// above the largest number present. At most five numbered reports are kept (the oldest goes
// first), and at most one report is written per run.
//
// The report holds the signal, the faulting address, the thread, the stack frames and the line
// "Webzell version <a.b.c.d>". Writing it uses only calls that are safe inside a signal
// handler; everything that needs memory or the configuration is prepared beforehand.
#pragma once

#include "framework/CString.h"

struct CrashContext {
    int signalNumber = 0;
    const void* faultAddress = nullptr;
};

// The per-user configuration folder (the shared configuration folder while no user folder is
// known) followed by "CrashLogs"; the folder is created when missing. False when none is known.
bool GetCrashLogFolder(CString& path);

// Takes the folder and the version text now ("1.2.3" becomes "1.2.3.0"), so that a crash later
// needs nothing that could fail inside a signal handler. Called again, it takes them afresh.
void PrepareCrashReports(const char* version);

// Prepares, then catches SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on a stack of their own:
// the report is written and the signal goes on to end the process as it would have. Install
// before starting libraries that handle some of these faults themselves (the script engine
// does), so that they see their faults first and pass the rest on to us.
bool InstallCrashHandlers(const char* version);

// Writes one report (the first call of the run only). True when a report was written; a
// report that could not be written completely is removed.
bool WriteCrashDump(const CrashContext* context);

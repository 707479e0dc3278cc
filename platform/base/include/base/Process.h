// Processes and the environment in the shape of the Win32 calls.
//
// Programs start from an argument vector handed to the host as it stands: no shell and no
// command line is ever built, so no argument can turn into another command. Process handles
// live in the common handle table and are waited on with WaitForSingleObject (base/Sync.h).
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr DWORD STILL_ACTIVE = 259;

DWORD GetCurrentProcessId();
// The id of the process behind a handle; 0 with ERROR_INVALID_HANDLE.
DWORD GetProcessId(HANDLE process);
// STILL_ACTIVE while the process runs. A process ended by a signal reports 128 + the signal
// number, unless it was ended by TerminateProcess, which sets the code it was given.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// Environment. Names match exactly first, then without regard to case, as programs written
// for Windows expect ("Path" finds PATH). A few Windows variables the host does not have
// (APPDATA, TEMP, TMP, USERPROFILE, ALLUSERSPROFILE, PROGRAMDATA, SystemDrive)
// answer with the folders of PlatformConfig in internal form.
//
// Returns the length without the terminator; when the buffer is too small, the size needed
// including the terminator; 0 with ERROR_ENVVAR_NOT_FOUND when unset.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable. Names may not be empty or hold '='.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces each %NAME% of a set variable by its value; other text, unknown names included,
// stays as it is. Returns the size needed including the terminator (a larger value than
// 'size' means the buffer was too small and holds nothing useful); 0 on bad arguments.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

namespace win {

std::u16string ExpandEnvironmentStrings(std::u16string_view source);
// Empty and false when the variable is unset.
bool GetEnvironmentVariable(std::u16string_view name, std::u16string& value);

struct ProcessOptions {
    // Internal path of the child's working folder; empty: this process's current folder.
    std::u16string workingFolder;
    // Variables set (or, with an empty value and 'remove', removed) for the child only.
    struct Variable {
        std::u16string name;
        std::u16string value;
        bool remove = false;
    };
    std::vector<Variable> environment;
    // Standard input, output and error to /dev/null instead of this process's own.
    bool discardOutput = false;
    // Host descriptors (pipe ends, open files) to give the child as its standard input,
    // output and error; -1 keeps the default above. One descriptor may serve several.
    // They are duplicated into the child; the caller still owns and closes its own.
    int stdInput = -1;
    int stdOutput = -1;
    int stdError = -1;
    // Start in a session of its own, owned by nobody here: no handle, nothing to wait for,
    // and it keeps running when this process ends.
    bool detached = false;
};

// Starts 'program' with 'arguments' (argv[1..]; argv[0] is the host path of the program, or
// its bare name). Arguments are passed as UTF-8; paths among them are the caller's to map.
// 'program' is an internal path, or a bare name looked up in the folders of PATH (absolute
// ones only, never the current folder). Returns a process handle (nullptr for a detached
// start) and the id in *processId. On failure returns nullptr, *processId 0, with
// GetLastError: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT,
// ERROR_DIRECTORY (working folder), ERROR_INVALID_PARAMETER.
HANDLE StartProcess(std::u16string_view program, const std::vector<std::u16string>& arguments,
                    const ProcessOptions& options = {}, DWORD* processId = nullptr);
// Windows command-line texts, for the places where one is stored or handed on as text (the
// hand-over to a running instance, a configured tool's argument text). They are only ever
// split into an argument vector here, never given to a shell.
//
// One argument quoted as the C runtime of Windows reads it back: unchanged when it has no
// blank, tab or quote and is not empty; else in quotes, with quotes escaped as \" and the
// backslashes before a quote (or before the closing quote) doubled.
std::u16string QuoteArgument(std::u16string_view argument);
// The arguments quoted and joined with single blanks.
std::u16string BuildCommandLine(const std::vector<std::u16string>& arguments);
// Splits a command-line text by the C runtime's rules: blanks and tabs separate arguments
// outside quotes; 2n backslashes before a quote give n backslashes and the quote opens or
// closes a quoted part; 2n+1 give n backslashes and a literal quote; other backslashes are
// literal; "" inside a quoted part is a literal quote. With 'firstIsProgram' the first
// argument follows the rule for the program name: up to the next quote when it starts with
// one, else up to the first blank, with no escapes.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine, bool firstIsProgram = false);

// Detached start; true when the program was started.
bool StartDetachedProcess(std::u16string_view program, const std::vector<std::u16string>& arguments,
                          const ProcessOptions& options = {}, DWORD* processId = nullptr);

} // namespace win

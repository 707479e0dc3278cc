#include "Fundament/LibraryStartup.h"

namespace VX {

int MemoryLeakChecking::s_savedReportMode = 0;

// The loader of this system never searches the current folder: every library we build
// carries RUNPATH "$ORIGIN" only (set by the build, checked by a test), and the program
// loads plug-ins with dlopen by full path only. There is no process-wide search mode to
// switch, so the guarantee is kept by those rules and this call has nothing left to do.
// It stays the first call of every entry point so that the order of start-up is the same
// everywhere.
void SecureSearchPaths() {}

bool IsInAfxAssert()
{
    return false;
}

void MemoryLeakChecking::Enable() {}

void MemoryLeakChecking::Disable() {}

namespace {

__attribute__((constructor)) void OnLibraryLoad()
{
    SecureSearchPaths();
}

__attribute__((destructor)) void OnLibraryUnload()
{
    SecureSearchPaths();
    MemoryLeakChecking::Disable();
}

} // namespace

} // namespace VX

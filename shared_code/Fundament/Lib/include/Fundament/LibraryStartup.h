// Start-up of every deliverable and the debugging hooks of Fundament.
#pragma once

#include "Fundament/FundamentExport.h"

namespace VX {

// Keeps libraries from being loaded out of the current folder. Called first by every
// program's entry point and by this library's load notification.
FUNDAMENT_API void SecureSearchPaths();

// Assertion reporting is not hooked in this system: always false.
FUNDAMENT_API bool IsInAfxAssert();

// Memory-leak reporting switches. They have no effect in this system.
class FUNDAMENT_API MemoryLeakChecking {
public:
    static void Enable();
    static void Disable();

private:
    static int s_savedReportMode;
};

} // namespace VX

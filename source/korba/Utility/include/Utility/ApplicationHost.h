// The few facts of the running application that background work needs: which thread is the
// user-interface thread, whether the application is exiting, and the main window that posted
// completion messages go to. The application object records them at start-up and exit.
#pragma once

#include "base/WinTypes.h"

namespace apphost {

// Records the calling thread as the user-interface thread (the application's main thread).
void SetUIThread();
// True on the recorded user-interface thread; false everywhere while none is recorded.
bool IsUIThread();

// The exiting flag; readable from any thread.
void SetApplicationExiting(bool exiting);
bool IsApplicationExiting();

// The main window (null while there is none).
void SetMainWindow(HWND window);
HWND GetMainWindow();

} // namespace apphost

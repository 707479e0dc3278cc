#include "Utility/ApplicationHost.h"

#include <atomic>
#include <thread>

namespace apphost {
namespace {

struct State {
    std::atomic<bool> hasUIThread{false};
    std::atomic<std::thread::id> uiThread{};
    std::atomic<bool> exiting{false};
    std::atomic<HWND> mainWindow{nullptr};
};

State& Get()
{
    static State* state = new State;   // read by worker threads up to process exit
    return *state;
}

} // namespace

void SetUIThread()
{
    Get().uiThread = std::this_thread::get_id();
    Get().hasUIThread = true;
}

bool IsUIThread()
{
    return Get().hasUIThread && Get().uiThread.load() == std::this_thread::get_id();
}

void SetApplicationExiting(bool exiting) { Get().exiting = exiting; }
bool IsApplicationExiting() { return Get().exiting; }

void SetMainWindow(HWND window) { Get().mainWindow = window; }
HWND GetMainWindow() { return Get().mainWindow; }

} // namespace apphost

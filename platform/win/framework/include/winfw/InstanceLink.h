// Hand-over between two running instances of the program: a top-level window published
// under its class name can be found from another process of the same user, which sends it a
// registered message (by name) with an atom text, and gets the window's answer back. This is
// what FindWindow + SendMessage of a registered message with a global atom do between
// processes on Windows.
//
// Each published window listens on a local socket in the user's private runtime folder; a
// connection from another user is refused (checked with the peer's credentials).
#pragma once

#include "win/Windows.h"

#include <memory>
#include <optional>
#include <string>

// Global atoms: per process here; their texts travel with a hand-over.
constexpr ATOM MAXINTATOM = 0xC000;
ATOM GlobalAddAtom(LPCWSTR text);
ATOM GlobalFindAtom(LPCWSTR text);
UINT GlobalGetAtomName(ATOM atom, LPWSTR buffer, int size);
ATOM GlobalDeleteAtom(ATOM atom); // 0 when deleted (or unknown), as the system answers

namespace wz {

// Makes 'hwnd' discoverable under 'className' until Unpublish or the window's destruction.
// False when another live instance already published that class (or no socket could be
// made); the caller then is the second instance.
bool PublishWindow(HWND hwnd, LPCWSTR className);
void UnpublishWindow(LPCWSTR className);

// A window of another process found by class name.
class RemoteWindow {
public:
    static std::optional<RemoteWindow> Find(LPCWSTR className);

    // Sends the registered message 'messageName' (registered in the receiving process by
    // the same name). When 'atomText' is given it is added there as a global atom and the atom
    // goes in the parameter 'atomInWParam' says; the atom is deleted after the answer. At most
    // 255 characters of atom text are carried, as a global atom holds. Returns false (and
    // leaves *result alone) when the window is gone, refused or does not answer in time.
    bool Send(LPCWSTR messageName, WPARAM wParam, LPARAM lParam, LRESULT* result,
              const std::u16string* atomText = nullptr, bool atomInWParam = true, DWORD timeoutMs = 5000) const;

    const std::string& SocketPath() const { return m_path; }

private:
    std::string m_path;
};

} // namespace wz

// Command targets: message maps declared per class as tables of type-checked entries, the
// command-routing virtual and the update-handler request (CCmdUI).
//
//   class CMyView : public CView {
//       WZ_MESSAGE_MAP()
//       void OnEditCopy();
//       void OnUpdateEditCopy(CCmdUI* ui);
//   };
//   WZ_DEFINE_MESSAGE_MAP(CMyView, CView,
//       wz::on<WM_SIZE>(&CMyView::OnSize),
//       wz::command(ID_EDIT_COPY, &CMyView::OnEditCopy),
//       wz::update(ID_EDIT_COPY, &CMyView::OnUpdateEditCopy))
//
// A class's map is searched before its base's; inside one map the first matching entry wins.
#pragma once

#include "framework/CObject.h"
#include "win/Windows.h"

#include <functional>
#include <type_traits>
#include <vector>

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

// Codes of the routing virtual OnCmdMsg besides control-notification codes.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int CN_NOTIFY_BASE = 0x10000; // OnCmdMsg code for WM_NOTIFY: CN_NOTIFY_BASE | (code & 0xFFFF)

#ifndef WEBZELL_NMHDR_DEFINED
#define WEBZELL_NMHDR_DEFINED
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
#endif

namespace wz {

enum class EntryKind {
    Message,        // a window message, cracked or raw
    Registered,     // a registered message compared at dispatch
    Command,        // WM_COMMAND / routed command with code 0 (menus, accelerators, buttons)
    CommandEx,      // as Command, the handler may decline so routing continues
    Update,         // update request (CCmdUI)
    Control,        // WM_COMMAND from a control with a given notification code
    Notify,         // WM_NOTIFY with a given code
    ReflectMessage, // a message reflected back to the control that caused it
    ReflectControl, // a control notification reflected to the control
    ReflectNotify,  // a WM_NOTIFY reflected to the control
};

// Arguments of a WM_NOTIFY handler.
struct NotifyCall {
    NMHDR* header;
    LRESULT* result;
};

struct MapEntry {
    EntryKind kind = EntryKind::Message;
    UINT message = 0;               // Message, ReflectMessage
    UINT messageLast = 0;           // with it, those kinds take message..messageLast
    const UINT* registered = nullptr; // Registered: filled by RegisterWindowMessage, maybe late
    UINT code = 0;                  // Control, Notify and their reflections
    UINT first = 0, last = 0;       // id range of command-like entries
    // Message kinds: the cracked call, returning the message result.
    std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM)> onMessage;
    // Command-like kinds: id, then CCmdUI* (updates) or NotifyCall* (notifications). Returns
    // FALSE only when a declining handler (CommandEx) passed the command on.
    std::function<BOOL(CCmdTarget*, UINT, void*)> onCommand;

    bool MatchesId(UINT id) const { return id >= first && id <= last; }
    bool TakesMessage(UINT m) const { return messageLast ? m >= message && m <= messageLast : m == message; }
};

struct MessageMap {
    const MessageMap* (*base)(); // null for the root
    std::vector<MapEntry> entries;
};

// Answer of a "do you have a handler?" query through OnCmdMsg.
struct HandlerInfo {
    CCmdTarget* target = nullptr;
    const MapEntry* entry = nullptr;
};

namespace detail {
template <class T, class B>
T* As(B* p)
{
    return static_cast<T*>(p);
}
} // namespace detail

// A fixed private message: LRESULT handler(WPARAM, LPARAM).
template <class T>
MapEntry message(UINT msg, LRESULT (T::*pmf)(WPARAM, LPARAM))
{
    MapEntry e;
    e.kind = EntryKind::Message;
    e.message = msg;
    e.onMessage = [pmf](CCmdTarget* t, WPARAM w, LPARAM l) { return (detail::As<T>(t)->*pmf)(w, l); };
    return e;
}

// A registered message, compared at dispatch so that registration may happen after the map.
template <class T>
MapEntry registered(const UINT* msg, LRESULT (T::*pmf)(WPARAM, LPARAM))
{
    MapEntry e;
    e.kind = EntryKind::Registered;
    e.registered = msg;
    e.onMessage = [pmf](CCmdTarget* t, WPARAM w, LPARAM l) { return (detail::As<T>(t)->*pmf)(w, l); };
    return e;
}

template <class T>
MapEntry command(UINT id, void (T::*pmf)())
{
    MapEntry e;
    e.kind = EntryKind::Command;
    e.first = e.last = id;
    e.onCommand = [pmf](CCmdTarget* t, UINT, void*) { (detail::As<T>(t)->*pmf)(); return TRUE; };
    return e;
}

template <class T>
MapEntry commandRange(UINT first, UINT last, void (T::*pmf)(UINT))
{
    MapEntry e;
    e.kind = EntryKind::Command;
    e.first = first;
    e.last = last;
    e.onCommand = [pmf](CCmdTarget* t, UINT id, void*) { (detail::As<T>(t)->*pmf)(id); return TRUE; };
    return e;
}

template <class T>
MapEntry commandEx(UINT id, BOOL (T::*pmf)(UINT))
{
    MapEntry e;
    e.kind = EntryKind::CommandEx;
    e.first = e.last = id;
    e.onCommand = [pmf](CCmdTarget* t, UINT i, void*) { return (detail::As<T>(t)->*pmf)(i); };
    return e;
}

template <class T>
MapEntry commandRangeEx(UINT first, UINT last, BOOL (T::*pmf)(UINT))
{
    MapEntry e = commandEx(first, pmf);
    e.last = last;
    return e;
}

template <class T>
MapEntry update(UINT id, void (T::*pmf)(CCmdUI*))
{
    MapEntry e;
    e.kind = EntryKind::Update;
    e.first = e.last = id;
    e.onCommand = [pmf](CCmdTarget* t, UINT, void* x) {
        (detail::As<T>(t)->*pmf)(static_cast<CCmdUI*>(x));
        return TRUE;
    };
    return e;
}

template <class T>
MapEntry updateRange(UINT first, UINT last, void (T::*pmf)(CCmdUI*))
{
    MapEntry e = update(first, pmf);
    e.last = last;
    return e;
}

template <class T>
MapEntry control(UINT code, UINT id, void (T::*pmf)())
{
    MapEntry e;
    e.kind = EntryKind::Control;
    e.code = code;
    e.first = e.last = id;
    e.onCommand = [pmf](CCmdTarget* t, UINT, void*) { (detail::As<T>(t)->*pmf)(); return TRUE; };
    return e;
}

template <class T>
MapEntry controlRange(UINT code, UINT first, UINT last, void (T::*pmf)(UINT))
{
    MapEntry e;
    e.kind = EntryKind::Control;
    e.code = code;
    e.first = first;
    e.last = last;
    e.onCommand = [pmf](CCmdTarget* t, UINT id, void*) { (detail::As<T>(t)->*pmf)(id); return TRUE; };
    return e;
}

template <class T>
MapEntry notify(UINT code, UINT id, void (T::*pmf)(NMHDR*, LRESULT*))
{
    MapEntry e;
    e.kind = EntryKind::Notify;
    e.code = code;
    e.first = e.last = id;
    e.onCommand = [pmf](CCmdTarget* t, UINT, void* x) {
        auto* n = static_cast<NotifyCall*>(x);
        (detail::As<T>(t)->*pmf)(n->header, n->result);
        return TRUE;
    };
    return e;
}

template <class T>
MapEntry notifyRange(UINT code, UINT first, UINT last, void (T::*pmf)(UINT, NMHDR*, LRESULT*))
{
    MapEntry e;
    e.kind = EntryKind::Notify;
    e.code = code;
    e.first = first;
    e.last = last;
    e.onCommand = [pmf](CCmdTarget* t, UINT id, void* x) {
        auto* n = static_cast<NotifyCall*>(x);
        (detail::As<T>(t)->*pmf)(id, n->header, n->result);
        return TRUE;
    };
    return e;
}

// Reflected notifications, handled by the control itself.
template <class T>
MapEntry controlReflect(UINT code, void (T::*pmf)())
{
    MapEntry e = control(code, 0, pmf);
    e.kind = EntryKind::ReflectControl;
    e.first = 0;
    e.last = 0xFFFFFFFFu;
    return e;
}

template <class T>
MapEntry notifyReflect(UINT code, void (T::*pmf)(NMHDR*, LRESULT*))
{
    MapEntry e = notify(code, 0, pmf);
    e.kind = EntryKind::ReflectNotify;
    e.first = 0;
    e.last = 0xFFFFFFFFu;
    return e;
}

} // namespace wz

// Declares the map of a class (in its body); the matching WZ_DEFINE_MESSAGE_MAP goes in one
// source file. Leaves the class body in public access.
#define WZ_MESSAGE_MAP()                                   \
public:                                                    \
    static const wz::MessageMap* ThisMap();                \
    const wz::MessageMap* GetMessageMap() const override;

#define WZ_DEFINE_MESSAGE_MAP(class_name, base_name, ...)                          \
    const wz::MessageMap* class_name::ThisMap()                                    \
    {                                                                              \
        static const wz::MessageMap map{&base_name::ThisMap, {__VA_ARGS__}};       \
        return &map;                                                               \
    }                                                                              \
    const wz::MessageMap* class_name::GetMessageMap() const { return class_name::ThisMap(); }

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    static const wz::MessageMap* ThisMap();
    virtual const wz::MessageMap* GetMessageMap() const;

    // Routes a command (code CN_COMMAND or a control-notification code), an update request
    // (CN_UPDATE_COMMAND_UI, extra = CCmdUI*) or a notification (CN_NOTIFY_BASE | code,
    // extra = wz::NotifyCall*). With 'query' set nothing is called: the handler found is
    // reported. The base searches its own map chain only; derived targets add their route.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query);

    // Wait cursor for long operations: 1 begins, -1 ends, 0 restores after a message box.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Looks a message up in the map chain: the first entry of the most derived map that
    // matches. Registered-message entries are compared against their current value.
    const wz::MapEntry* FindMessageEntry(UINT message) const;
    // Looks up a command-like entry for OnCmdMsg's (id, code).
    const wz::MapEntry* FindCommandEntry(UINT id, int code, const wz::MapEntry* after = nullptr) const;
};

// An update request for one command: a menu item, a bar pane or button, a dialog control.
// Handlers call Enable/SetCheck/SetRadio/SetText; the sender applies them to its item.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;     // the menu of the item, or null
    CMenu* m_pSubMenu = nullptr;  // set when the item opens a submenu
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;     // the window of a bar or dialog item, or null
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1); // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCWSTR text);
    // The handler leaves the decision to the next target on the route.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes the request to 'target'. When no handler touched the enabled state and
    // 'disableIfNoHandler' is set, the item is enabled exactly when some target on the route
    // has a command handler for the id. Returns TRUE when a handler answered.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

#include "winfw/CmdTarget.h"

#include "winfw/Menu.h"
#include "winfw/WinApp.h"
#include "winfw/Wnd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const wz::MessageMap* CCmdTarget::ThisMap()
{
    static const wz::MessageMap map{nullptr, {}};
    return &map;
}

const wz::MessageMap* CCmdTarget::GetMessageMap() const { return ThisMap(); }

const wz::MapEntry* CCmdTarget::FindMessageEntry(UINT message) const
{
    for (const wz::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const wz::MapEntry& e : map->entries) {
            if (e.kind == wz::EntryKind::Message && e.TakesMessage(message)) return &e;
            if (e.kind == wz::EntryKind::Registered && e.registered && *e.registered != 0 &&
                *e.registered == message)
                return &e;
        }
    }
    return nullptr;
}

static bool MatchesCommand(const wz::MapEntry& e, UINT id, int code)
{
    if (!e.MatchesId(id)) return false;
    switch (e.kind) {
    case wz::EntryKind::Command:
    case wz::EntryKind::CommandEx:
        return code == CN_COMMAND;
    case wz::EntryKind::Update:
        return code == CN_UPDATE_COMMAND_UI;
    case wz::EntryKind::Control:
        return code >= 0 && code < CN_NOTIFY_BASE && static_cast<UINT>(code) == e.code;
    case wz::EntryKind::Notify:
        return (code & CN_NOTIFY_BASE) != 0 && static_cast<UINT>(code & 0xFFFF) == (e.code & 0xFFFF);
    default:
        return false;
    }
}

const wz::MapEntry* CCmdTarget::FindCommandEntry(UINT id, int code, const wz::MapEntry* after) const
{
    bool passed = after == nullptr;
    for (const wz::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const wz::MapEntry& e : map->entries) {
            if (!passed) {
                if (&e == after) passed = true;
                continue;
            }
            if (MatchesCommand(e, id, code)) return &e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query)
{
    for (const wz::MapEntry* e = FindCommandEntry(id, code); e; e = FindCommandEntry(id, code, e)) {
        if (query) {
            query->target = this;
            query->entry = e;
            return TRUE;
        }
        if (e->kind == wz::EntryKind::Update) {
            auto* ui = static_cast<CCmdUI*>(extra);
            ui->m_bContinueRouting = FALSE;
            e->onCommand(this, id, extra);
            // A handler that passed the decision on counts as not handling it here.
            return !ui->m_bContinueRouting;
        }
        if (e->onCommand(this, id, extra)) return TRUE;
        // A declining handler: look further down this chain, then let routing go on.
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}

// ---------------------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu) {
        if (m_pSubMenu) return; // items that open submenus are left alone
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // Moving focus off a control that is about to be disabled keeps the keyboard usable.
        if (!on && ::GetFocus() == m_pOther->m_hWnd) {
            if (HWND parent = ::GetParent(m_pOther->m_hWnd)) ::SetFocus(parent);
        }
        m_pOther->EnableWindow(on);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu) {
        if (m_pSubMenu) return;
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    // Bars and dialog items derive their own request classes for check states.
}

void CCmdUI::SetRadio(BOOL on)
{
    SetCheck(on ? 1 : 0);
    if (m_pMenu && !m_pSubMenu) {
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        if (state != 0xFFFFFFFFu) {
            CString text;
            m_pMenu->GetMenuString(m_nIndex, text, MF_BYPOSITION);
            // Keep the radio flag with the check so the item shows a bullet.
            ::ModifyMenu(m_pMenu->m_hMenu, m_nIndex,
                         MF_BYPOSITION | (state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR)) |
                             (on ? MF_CHECKED | MFT_RADIOCHECK : 0),
                         m_nID, text.GetString());
        }
    }
}

void CCmdUI::SetText(LPCWSTR text)
{
    if (m_pMenu) {
        if (m_pSubMenu) return;
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        if (state == 0xFFFFFFFFu) return;
        ::ModifyMenu(m_pMenu->m_hMenu, m_nIndex,
                     MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MFT_RADIOCHECK)),
                     m_nID, text);
    } else if (m_pOther) {
        CString current = m_pOther->GetWindowTextString();
        if (current != CString(text ? text : u"")) m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target) return TRUE;
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!m_bEnableChanged && disableIfNoHandler) {
        wz::HandlerInfo info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

// Input contexts and composition messages.
#include "Core.h"
#include "win/Imm.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace win::core {

namespace {

struct InputContext {
    HIMC handle = nullptr;
    HWND hwnd = nullptr;
    bool open = true;
    bool composing = false;
    DWORD candidates = 0; // bit n: candidate list n is open
    std::u16string comp;
    std::u16string result;
    int cursor = 0;
    int delta = 0;
    COMPOSITIONFORM form{};
    CANDIDATEFORM candidate{};
    LOGFONTW font{};
};

std::mutex g_imeMutex;
std::map<HWND, InputContext>& Contexts()
{
    static auto* m = new std::map<HWND, InputContext>;
    return *m;
}
uintptr_t g_nextContext = 0x60000000;

InputContext* ContextOf(HWND hwnd)
{
    if (!IsWindow(hwnd)) return nullptr;
    std::lock_guard lock(g_imeMutex);
    auto& c = Contexts()[hwnd];
    if (!c.handle) {
        g_nextContext += 0x10;
        c.handle = reinterpret_cast<HIMC>(g_nextContext);
        c.hwnd = hwnd;
    }
    return &c;
}

InputContext* ContextByHandle(HIMC imc)
{
    std::lock_guard lock(g_imeMutex);
    for (auto& [h, c] : Contexts())
        if (c.handle == imc) return &c;
    return nullptr;
}

InputMsg Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    InputMsg m;
    m.msg = MSG{hwnd, msg, wp, lp, static_cast<DWORD>(NowMs()), G().cursor};
    return m;
}

constexpr LPARAM kCompFlags = GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS | GCS_DELTASTART;
constexpr LPARAM kResultFlags = GCS_RESULTSTR | GCS_RESULTCLAUSE;

// Ends the composition with 'result' (empty: cancelled) by sending the messages at once, as an
// input method does when the program asks it to complete or cancel.
void Finish(InputContext& c, std::u16string result)
{
    HWND h = c.hwnd;
    if (DWORD open = std::exchange(c.candidates, 0)) {
        SendMessage(h, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, open);
        if (!IsWindow(h)) { // the window went, and its context with it
            host::ImeReset();
            return;
        }
    }
    c.result = result;
    c.comp.clear();
    c.cursor = 0;
    c.delta = 0;
    c.composing = false;
    SendMessage(h, WM_IME_COMPOSITION, result.empty() ? 0 : result.front(), result.empty() ? 0 : kResultFlags);
    if (IsWindow(h)) SendMessage(h, WM_IME_ENDCOMPOSITION, 0, 0);
    host::ImeReset();
}

} // namespace

void ImeMessages(HWND target, const RawInput& raw, std::vector<InputMsg>& out)
{
    InputContext* c = ContextOf(target);
    if (!c || !c->open) return;
    if (raw.kind == RawInput::ImeCandidates) {
        // The input method shows or hides its list of conversions for the composition under way.
        if (!c->composing || raw.down == ((c->candidates & 1) != 0)) return;
        c->candidates ^= 1;
        out.push_back(Message(target, WM_IME_NOTIFY, raw.down ? IMN_OPENCANDIDATE : IMN_CLOSECANDIDATE, 1));
        return;
    }
    // A composition that ends takes its candidate lists with it.
    bool ending = raw.kind == RawInput::ImeCommit || raw.text.empty();
    if (ending && c->candidates) out.push_back(Message(target, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, std::exchange(c->candidates, 0)));
    if (raw.kind == RawInput::ImeCommit) {
        if (!c->composing) out.push_back(Message(target, WM_IME_STARTCOMPOSITION, 0, 0));
        c->result = raw.text;
        c->comp.clear();
        c->cursor = 0;
        c->delta = 0;
        c->composing = false;
        out.push_back(Message(target, WM_IME_COMPOSITION, raw.text.empty() ? 0 : raw.text.front(), kResultFlags));
        out.push_back(Message(target, WM_IME_ENDCOMPOSITION, 0, 0));
        return;
    }
    if (raw.text.empty()) {
        if (!c->composing) return;
        c->comp.clear();
        c->result.clear();
        c->composing = false;
        out.push_back(Message(target, WM_IME_COMPOSITION, 0, 0));
        out.push_back(Message(target, WM_IME_ENDCOMPOSITION, 0, 0));
        return;
    }
    if (!c->composing) {
        out.push_back(Message(target, WM_IME_STARTCOMPOSITION, 0, 0));
        c->composing = true;
        c->comp.clear();
    }
    size_t same = 0;
    while (same < c->comp.size() && same < raw.text.size() && c->comp[same] == raw.text[same]) ++same;
    c->delta = static_cast<int>(same);
    c->comp = raw.text;
    c->result.clear();
    c->cursor = std::clamp(raw.delta, 0, static_cast<int>(raw.text.size()));
    out.push_back(Message(target, WM_IME_COMPOSITION, raw.text.back(), kCompFlags));
}

void ImeForget(HWND hwnd)
{
    std::lock_guard lock(g_imeMutex);
    Contexts().erase(hwnd);
}

LRESULT ImeDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_IME_COMPOSITION && (lParam & GCS_RESULTSTR)) {
        // A window that does not take compositions itself gets the result as characters.
        InputContext* c = ContextOf(hwnd);
        std::u16string result = c ? c->result : std::u16string();
        for (char16_t ch : result) SendMessage(hwnd, WM_IME_CHAR, ch, 1);
        return 0;
    }
    if (msg == WM_IME_CHAR) PostMessage(hwnd, WM_CHAR, wParam, lParam);
    return 0;
}

} // namespace win::core

using namespace win::core;

HIMC ImmGetContext(HWND hwnd)
{
    InputContext* c = ContextOf(hwnd);
    return c ? c->handle : nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC imc) { return imc ? TRUE : FALSE; }

HIMC ImmAssociateContext(HWND hwnd, HIMC imc)
{
    InputContext* c = ContextOf(hwnd);
    if (!c) return nullptr;
    HIMC old = c->handle;
    (void)imc; // each window keeps its own context
    return old;
}

LONG ImmGetCompositionString(HIMC imc, DWORD index, LPVOID buffer, DWORD bufferLength)
{
    InputContext* c = ContextByHandle(imc);
    if (!c) return IMM_ERROR_GENERAL;
    auto give = [&](const void* data, size_t bytes) -> LONG {
        if (!buffer || bufferLength == 0) return static_cast<LONG>(bytes);
        size_t n = std::min<size_t>(bytes, bufferLength);
        std::memcpy(buffer, data, n);
        return static_cast<LONG>(n);
    };
    switch (index) {
    case GCS_COMPSTR: return give(c->comp.data(), c->comp.size() * sizeof(char16_t));
    case GCS_RESULTSTR: return give(c->result.data(), c->result.size() * sizeof(char16_t));
    case GCS_COMPATTR: {
        std::vector<BYTE> attrs(c->comp.size(), ATTR_INPUT);
        return give(attrs.data(), attrs.size());
    }
    case GCS_COMPCLAUSE: {
        DWORD clauses[2] = {0, static_cast<DWORD>(c->comp.size())};
        return c->comp.empty() ? 0 : give(clauses, sizeof clauses);
    }
    case GCS_RESULTCLAUSE: {
        DWORD clauses[2] = {0, static_cast<DWORD>(c->result.size())};
        return c->result.empty() ? 0 : give(clauses, sizeof clauses);
    }
    case GCS_CURSORPOS: return c->cursor;
    case GCS_DELTASTART: return c->delta;
    case GCS_COMPREADSTR:
    case GCS_COMPREADATTR:
    case GCS_COMPREADCLAUSE:
    case GCS_RESULTREADSTR:
    case GCS_RESULTREADCLAUSE: return 0;
    default: return IMM_ERROR_GENERAL;
    }
}

BOOL ImmSetCompositionString(HIMC imc, DWORD index, LPVOID comp, DWORD compLength, LPVOID, DWORD)
{
    InputContext* c = ContextByHandle(imc);
    if (!c || index != SCS_SETSTR) return FALSE;
    std::u16string text;
    if (comp) text.assign(static_cast<const char16_t*>(comp), compLength / sizeof(char16_t));
    HWND h = c->hwnd;
    if (!c->composing) {
        c->composing = true;
        SendMessage(h, WM_IME_STARTCOMPOSITION, 0, 0);
        if (!(c = ContextByHandle(imc))) return FALSE;
    }
    c->comp = text;
    c->delta = 0;
    c->cursor = static_cast<int>(text.size());
    SendMessage(h, WM_IME_COMPOSITION, text.empty() ? 0 : text.back(), kCompFlags);
    return TRUE;
}

BOOL ImmNotifyIME(HIMC imc, DWORD action, DWORD index, DWORD)
{
    InputContext* c = ContextByHandle(imc);
    if (!c) return FALSE;
    if (action == NI_OPENCANDIDATE || action == NI_CLOSECANDIDATE) {
        // Lists 0 to 3 of a composition under way; opening an open list or closing a closed one
        // does nothing.
        if (!c->composing || index > 3) return FALSE;
        DWORD bit = 1u << index;
        bool open = action == NI_OPENCANDIDATE;
        if (open == ((c->candidates & bit) != 0)) return FALSE;
        c->candidates ^= bit;
        SendMessage(c->hwnd, WM_IME_NOTIFY, open ? IMN_OPENCANDIDATE : IMN_CLOSECANDIDATE, bit);
        return TRUE;
    }
    if (action != NI_COMPOSITIONSTR)
        return (action == NI_SELECTCANDIDATESTR || action == NI_CHANGECANDIDATELIST) && c->candidates != 0;
    switch (index) {
    case CPS_COMPLETE:
        if (!c->composing) return FALSE;
        if (c->comp.empty()) {
            Finish(*c, u"");
            return TRUE;
        }
        Finish(*c, c->comp);
        return TRUE;
    case CPS_CANCEL:
        if (!c->composing) return FALSE;
        Finish(*c, u"");
        return TRUE;
    case CPS_CONVERT:
    case CPS_REVERT: return c->composing ? TRUE : FALSE;
    default: return FALSE;
    }
}

BOOL ImmGetOpenStatus(HIMC imc)
{
    InputContext* c = ContextByHandle(imc);
    return c && c->open;
}

BOOL ImmSetOpenStatus(HIMC imc, BOOL open)
{
    InputContext* c = ContextByHandle(imc);
    if (!c) return FALSE;
    if (!open && c->composing) Finish(*c, u"");
    if ((c = ContextByHandle(imc))) c->open = open != FALSE;
    return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC imc, COMPOSITIONFORM* form)
{
    InputContext* c = ContextByHandle(imc);
    if (!c || !form) return FALSE;
    c->form = *form;
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC imc, COMPOSITIONFORM* form)
{
    InputContext* c = ContextByHandle(imc);
    if (!c || !form) return FALSE;
    *form = c->form;
    return TRUE;
}

BOOL ImmSetCandidateWindow(HIMC imc, CANDIDATEFORM* form)
{
    InputContext* c = ContextByHandle(imc);
    if (!c || !form) return FALSE;
    c->candidate = *form;
    return TRUE;
}

BOOL ImmSetCompositionFont(HIMC imc, LOGFONTW* font)
{
    InputContext* c = ContextByHandle(imc);
    if (!c || !font) return FALSE;
    c->font = *font;
    return TRUE;
}

LRESULT ImmEscape(HKL, HIMC, UINT, LPVOID) { return 0; }

HKL GetKeyboardLayout(DWORD)
{
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(GetKeyboardLayoutLanguage()) * 0x10001u);
}

void win::InjectComposition(const std::u16string& preedit, int cursor)
{
    RawInput r;
    r.kind = RawInput::ImePreedit;
    r.text = preedit;
    r.delta = cursor;
    PushRawInput(r);
}

void win::InjectCandidateList(bool open)
{
    RawInput r;
    r.kind = RawInput::ImeCandidates;
    r.down = open;
    PushRawInput(r);
}

void win::InjectCommit(const std::u16string& text)
{
    RawInput r;
    r.kind = RawInput::ImeCommit;
    r.text = text;
    PushRawInput(r);
}

// The composition window of the focused window, for the host's input-method placement.
bool win::core::ImeCursorRect(HWND hwnd, RECT& rc)
{
    std::lock_guard lock(g_imeMutex);
    auto it = Contexts().find(hwnd);
    if (it == Contexts().end() || it->second.form.dwStyle == CFS_DEFAULT) return false;
    const auto& f = it->second.form;
    rc = (f.dwStyle & CFS_RECT) ? f.rcArea : RECT{f.ptCurrentPos.x, f.ptCurrentPos.y, f.ptCurrentPos.x + 1, f.ptCurrentPos.y + 16};
    if (f.dwStyle & (CFS_POINT | CFS_FORCE_POSITION)) rc = RECT{f.ptCurrentPos.x, f.ptCurrentPos.y, f.ptCurrentPos.x + 1, f.ptCurrentPos.y + 16};
    return true;
}

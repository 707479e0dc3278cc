// The drag loop. A hidden window of ours holds the capture so that every mouse message of the
// drag reaches the loop wherever the pointer is; keys are read whichever window has the focus.
// Drags crossing the program's edge go through the window system's host (win/HostDragDrop.h).
#include "win/DragDrop.h"

#include "Pixels.h"

#include "base/CodePage.h"
#include "base/PathMapping.h"
#include "win/Environment.h"
#include "win/HostDragDrop.h"
#include "win/ImageList.h"
#include "winfw/Clipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

std::map<HWND, IDropTarget*>& Targets()
{
    static std::map<HWND, IDropTarget*> targets;
    return targets;
}

IDropTarget* TargetAt(POINT screen, HWND* owner)
{
    auto& targets = Targets();
    for (auto it = targets.begin(); it != targets.end();) {
        if (!IsWindow(it->first)) it = targets.erase(it); // the window went without revoking
        else ++it;
    }
    for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
        auto it = targets.find(h);
        if (it != targets.end()) {
            *owner = h;
            return it->second;
        }
    }
    *owner = nullptr;
    return nullptr;
}

// The window at a screen point that takes dropped files (or its nearest ancestor that does).
HWND FileAcceptorAt(POINT screen)
{
    for (HWND h = WindowFromPoint(screen); h; h = GetParent(h))
        if (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return h;
    return nullptr;
}

DWORD KeyState()
{
    DWORD s = 0;
    if (GetKeyState(VK_LBUTTON) < 0) s |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) s |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) s |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) s |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) s |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0) s |= 0x20; // MK_ALT
    return s;
}

LRESULT TrackerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

HWND MakeTracker()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TrackerProc;
        wc.lpszClassName = u"WzDragTracker";
        RegisterClassEx(&wc);
    });
    return CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, u"WzDragTracker", u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                          nullptr, nullptr, nullptr);
}

// The names of a CF_HDROP block from its first name on: terminated names up to an empty one.
// 'size' bounds the reading (SIZE_MAX for blocks known to be well formed); a list that runs past
// it gives nothing.
std::vector<std::u16string> NamesAt(const uint8_t* base, size_t size, bool wide)
{
    std::vector<std::u16string> files;
    std::u16string name;
    for (size_t at = 0;;) {
        char16_t c;
        if (wide) {
            if (at > size || size - at < 2) return {};
            std::memcpy(&c, base + at, sizeof c);
            at += 2;
        } else {
            if (at >= size) return {};
            c = base[at++];
        }
        if (c) {
            name.push_back(c);
        } else if (name.empty()) {
            return files;
        } else {
            files.push_back(std::move(name));
            name.clear();
        }
    }
}

// The drag image as premultiplied pixel rows.
std::vector<uint32_t> ImagePixels(HIMAGELIST image, int cx, int cy)
{
    std::vector<uint32_t> px;
    if (cx <= 0 || cy <= 0) return px;
    BITMAPINFO bmi = winctl::TopDown32(cx, cy);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) return px;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    ImageList_Draw(image, 0, dc, 0, 0, ILD_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    px.resize(static_cast<size_t>(cx) * cy);
    GetDIBits(nullptr, bmp, 0, static_cast<UINT>(cy), px.data(), &bmi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    return px;
}

// The data of a drag of ours while the desktop carries it: when the pointer comes back to our
// windows, our targets get the object itself rather than its copy in the desktop's terms.
IDataObject* g_outgoing = nullptr;

std::u16string FormatName(CLIPFORMAT f)
{
    char16_t name[256] = {};
    int n = GetClipboardFormatName(f, name, 256);
    return std::u16string(name, static_cast<size_t>(std::max(n, 0)));
}

// A data object in the desktop's terms.
win::HostDragData ToHost(IDataObject* data)
{
    win::HostDragData d;
    std::vector<uint8_t> bytes;
    for (CLIPFORMAT f : data->Formats()) {
        bytes.clear();
        if (data->GetData(f, bytes) != S_OK) continue;
        if (f == CF_HDROP) {
            for (const std::u16string& file : win::FilesOfDropData(bytes)) {
                std::string host;
                if (win::WinPathToHost(file, host)) d.files.push_back(host);
            }
        } else if (f == CF_UNICODETEXT) {
            std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
            d.text = text.substr(0, text.find(u'\0'));
            d.hasText = true;
        } else if (f == CF_TEXT && !d.hasText) {
            std::string text(bytes.begin(), bytes.end());
            text = text.substr(0, text.find('\0'));
            // 8-bit text is in the system's ANSI code page.
            int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
            d.text.assign(static_cast<size_t>(std::max(n, 0)), u'\0');
            if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), d.text.data(), n);
            d.hasText = true;
        } else if (f >= 0xC000) {
            std::u16string name = FormatName(f);
            if (name.empty()) continue;
            if (name == u"HTML Format") {
                std::string fragment;
                if (wz::ParseHtmlClipboard(std::string(bytes.begin(), bytes.end()), fragment)) {
                    d.html = fragment;
                    d.hasHtml = true;
                }
            } else {
                d.custom.emplace_back(name, bytes);
            }
        }
    }
    return d;
}

// The desktop's data as a data object of ours.
std::unique_ptr<win::MemoryDataObject> FromHost(const win::HostDragData& d)
{
    auto obj = std::make_unique<win::MemoryDataObject>();
    if (!d.files.empty()) {
        std::vector<std::u16string> files;
        for (const std::string& f : d.files) {
            std::u16string w = win::HostPathToWin(f);
            if (!w.empty()) files.push_back(w);
        }
        if (!files.empty()) obj->Set(CF_HDROP, win::DropFilesData(files));
    }
    if (d.hasText) {
        const auto* p = reinterpret_cast<const uint8_t*>(d.text.c_str());
        obj->Set(CF_UNICODETEXT, std::vector<uint8_t>(p, p + (d.text.size() + 1) * sizeof(char16_t)));
    }
    if (d.hasHtml) {
        std::string html = wz::MakeHtmlClipboard(d.html);
        obj->Set(static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"HTML Format")), std::vector<uint8_t>(html.begin(), html.end()));
    }
    for (const auto& [name, bytes] : d.custom)
        if (UINT f = RegisterClipboardFormat(name.c_str())) obj->Set(static_cast<CLIPFORMAT>(f), bytes);
    return obj;
}

// The drag's way over the targets: DragLeave and DragEnter as the pointer goes from one window
// to another, DragOver while it stays.
struct TargetWalk {
    IDropTarget* target = nullptr;
    HWND window = nullptr;

    // 'key' is the window the pointer is over for the drag ('t' its target, or null for a window
    // that takes the drag otherwise); both null over nothing. Answers the target's effect, or
    // 'allowed' where there is no target.
    DWORD MoveTo(HWND key, IDropTarget* t, IDataObject* data, DWORD keys, POINT pt, DWORD allowed)
    {
        DWORD eff = allowed;
        POINTL p{pt.x, pt.y};
        if (key != window) {
            if (target) target->DragLeave();
            target = t;
            window = key;
            if (target && target->DragEnter(data, keys, p, &eff) != S_OK) eff = DROPEFFECT_NONE;
        } else if (target) {
            if (target->DragOver(keys, p, &eff) != S_OK) eff = DROPEFFECT_NONE;
        }
        return eff;
    }

    void Leave()
    {
        if (target) target->DragLeave();
        target = nullptr;
        window = nullptr;
    }
};

// Other programs' drags over our windows, offered to the registered targets and, for files, to
// the windows that accept them.
class DesktopDrops : public win::HostDropSink {
public:
    DWORD DragEnter(const win::HostDragData& data, POINT pt, DWORD keys, DWORD allowed) override
    {
        Reset();
        m_own = FromHost(data);
        m_files = win::FilesOfDropData(Bytes(CF_HDROP));
        return Over(pt, keys, allowed);
    }

    DWORD DragOver(POINT pt, DWORD keys, DWORD allowed) override { return Data() ? Over(pt, keys, allowed) : 0; }

    void DragLeave() override { Reset(); }

    DWORD Drop(const win::HostDragData& data, POINT pt, DWORD keys, DWORD allowed) override
    {
        if (!Data()) {
            m_own = FromHost(data);
            m_files = win::FilesOfDropData(Bytes(CF_HDROP));
        }
        // Where the last move left it, the drop goes without another DragOver.
        HWND under = nullptr;
        IDropTarget* target = TargetAt(pt, &under);
        HWND key = target ? under : (!m_files.empty() ? FileAcceptorAt(pt) : nullptr);
        DWORD eff = key && key == m_walk.window ? m_last : Over(pt, keys, allowed);
        DWORD taken = DROPEFFECT_NONE;
        if (m_walk.target && eff) {
            POINTL p{pt.x, pt.y};
            if (m_walk.target->Drop(Data(), keys, p, &eff) == S_OK) taken = eff & allowed;
            m_walk.target = nullptr; // dropped: no leave follows
        } else if (m_acceptor && eff) {
            if (win::DropFiles(pt, m_files)) taken = DROPEFFECT_COPY;
        }
        Reset();
        return taken;
    }

private:
    IDataObject* Data() const { return g_outgoing ? g_outgoing : m_own.get(); }

    std::vector<uint8_t> Bytes(CLIPFORMAT f) const
    {
        std::vector<uint8_t> b;
        if (Data()) Data()->GetData(f, b);
        return b;
    }

    DWORD Over(POINT pt, DWORD keys, DWORD allowed)
    {
        HWND under = nullptr;
        IDropTarget* target = TargetAt(pt, &under);
        HWND acceptor = !target && !m_files.empty() ? FileAcceptorAt(pt) : nullptr;
        DWORD eff = m_walk.MoveTo(target ? under : acceptor, target, Data(), keys, pt, allowed);
        m_acceptor = acceptor;
        if (!m_walk.target && m_acceptor) eff = (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : (allowed & (DROPEFFECT_MOVE | DROPEFFECT_LINK));
        if (!m_walk.target && !m_acceptor) eff = DROPEFFECT_NONE;
        m_last = eff & allowed;
        return m_last;
    }

    void Reset()
    {
        m_walk.Leave();
        m_acceptor = nullptr;
        m_last = DROPEFFECT_NONE;
        m_own.reset();
        m_files.clear();
    }

    std::unique_ptr<win::MemoryDataObject> m_own;
    std::vector<std::u16string> m_files;
    TargetWalk m_walk;
    HWND m_acceptor = nullptr;
    DWORD m_last = DROPEFFECT_NONE;
};

void InstallDesktopDrops()
{
    static DesktopDrops drops;
    if (win::CurrentHostDropSink() != &drops) win::SetHostDropSink(&drops);
}

} // namespace

namespace {
thread_local int t_oleInits = 0;
} // namespace

HRESULT OleInitialize(void*) { return t_oleInits++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize()
{
    if (t_oleInits > 0) --t_oleInits;
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target)
{
    if (!target) return E_INVALIDARG;
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    auto& targets = Targets();
    if (targets.count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
    targets[hwnd] = target;
    InstallDesktopDrops();
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd)
{
    auto& targets = Targets();
    auto it = targets.find(hwnd);
    if (it == targets.end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    targets.erase(it);
    return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    if (!data || !source || !effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    HWND tracker = MakeTracker();
    if (!tracker) return E_FAIL;
    HCURSOR oldCursor = GetCursor();

    TargetWalk walk;
    DWORD lastEffect = DROPEFFECT_NONE;
    // The drag starts where the message that began it happened (the button press), not where
    // the pointer may have gone since.
    DWORD pos = GetMessagePos();
    POINT pt{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    HWND origin = WindowFromPoint(pt);
    SetCapture(tracker);
    HRESULT result = S_OK;

    // The pointer left our windows: the desktop's drag carries on with the data, and ends ours.
    auto handOver = [&]() {
        if (!win::CanRunHostDrag()) return false;
        win::HostDragData d = ToHost(data);
        if (d.Empty()) return false;
        // Our drag image goes with the drag: the desktop shows it, ours hides meanwhile.
        bool imageShown = win::DragImageWindow() != nullptr;
        POINT hot{};
        if (HIMAGELIST image = ImageList_GetDragImage(nullptr, &hot)) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(image, &cx, &cy);
            d.image = ImagePixels(image, cx, cy);
            d.imageWidth = cx;
            d.imageHeight = cy;
            d.hotSpot = hot;
        }
        if (imageShown) ImageList_DragShowNolock(FALSE);
        g_outgoing = data;
        DWORD taken = DROPEFFECT_NONE;
        bool ran = win::RunHostDrag(origin, d, okEffects, &taken);
        g_outgoing = nullptr;
        if (imageShown) ImageList_DragShowNolock(TRUE);
        if (!ran) return false;
        *effect = taken & okEffects;
        result = taken ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
        // The desktop took the button's release; ours still holds it down. The release goes to
        // the tracker, which holds the mouse, and is taken here (with any other mouse input of
        // the drag) so the key state follows.
        POINT at;
        GetCursorPos(&at);
        for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
            if (GetKeyState(vk) < 0) win::InjectMouseButton(vk, false, at);
        MSG m;
        while (PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
        // The source learns that the drag is over, as it would from the button's release here
        // (it ends its drag image then).
        source->QueryContinueDrag(FALSE, KeyState());
        return true;
    };

    auto track = [&](DWORD keys) {
        HWND under = nullptr;
        IDropTarget* target = TargetAt(pt, &under);
        DWORD eff = walk.MoveTo(under, target, data, keys, pt, okEffects);
        if (!walk.target) eff = DROPEFFECT_NONE;
        lastEffect = eff & (okEffects | DROPEFFECT_SCROLL);
        if (!walk.target && !WindowFromPoint(pt) && handOver()) return;
        if (source->GiveFeedback(lastEffect & ~DROPEFFECT_SCROLL) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(win::DragCursorFor(lastEffect & ~DROPEFFECT_SCROLL));
    };

    // A target that scrolls while the pointer rests on its edge is asked again at every tick,
    // so it goes on scrolling without the pointer moving.
    constexpr UINT_PTR kScrollTick = 1;
    SetTimer(tracker, kScrollTick, 50, nullptr);
    track(KeyState());
    MSG msg;
    while (result == S_OK) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            result = DRAGDROP_S_CANCEL;
            break;
        }
        bool escape = false;
        bool moved = false;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            pt = msg.pt;
            moved = true;
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN ||
                   msg.message == WM_SYSKEYUP) {
            escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
            moved = true; // a modifier change may change the effect
        } else if (msg.message == WM_TIMER && msg.hwnd == tracker && msg.wParam == kScrollTick) {
            if (!(lastEffect & DROPEFFECT_SCROLL)) continue;
            moved = true;
        } else if (msg.message == WM_CAPTURECHANGED || (GetCapture() != tracker)) {
            escape = true; // someone took the mouse away: the drag cannot go on
        } else {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        DWORD keys = KeyState();
        HRESULT go = source->QueryContinueDrag(escape, keys);
        if (go == DRAGDROP_S_DROP) {
            if (walk.target && (lastEffect & ~DROPEFFECT_SCROLL) != DROPEFFECT_NONE) {
                DWORD eff = lastEffect & ~DROPEFFECT_SCROLL;
                POINTL p{pt.x, pt.y};
                if (walk.target->Drop(data, keys, p, &eff) != S_OK) eff = DROPEFFECT_NONE;
                *effect = eff & okEffects;
                walk.target = nullptr; // dropped: no leave follows
            } else {
                *effect = DROPEFFECT_NONE;
            }
            walk.Leave();
            result = DRAGDROP_S_DROP;
        } else if (go == DRAGDROP_S_CANCEL || FAILED(go)) {
            walk.Leave();
            result = FAILED(go) ? go : DRAGDROP_S_CANCEL;
        } else if (moved) {
            track(keys);
        }
    }
    walk.Leave(); // handed over to the desktop while over nothing of ours
    KillTimer(tracker, kScrollTick);
    if (GetCapture() == tracker) ReleaseCapture();
    DestroyWindow(tracker);
    SetCursor(oldCursor);
    return result;
}

namespace win {

HRESULT MemoryDataObject::GetData(CLIPFORMAT format, std::vector<uint8_t>& data)
{
    auto it = m_data.find(format);
    if (it == m_data.end()) return DV_E_FORMATETC;
    data = it->second;
    return S_OK;
}

HRESULT MemoryDataObject::QueryGetData(CLIPFORMAT format) { return m_data.count(format) ? S_OK : DV_E_FORMATETC; }

std::vector<CLIPFORMAT> MemoryDataObject::Formats()
{
    std::vector<CLIPFORMAT> out;
    for (auto& [f, d] : m_data) out.push_back(f);
    return out;
}

HRESULT DefaultDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (!(keyState & m_button)) return DRAGDROP_S_DROP;
    return S_OK;
}

HCURSOR DragCursorFor(DROPEFFECT effect) { return LoadCursor(nullptr, effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW); }

std::vector<uint8_t> DropFilesData(const std::vector<std::u16string>& files, POINT pt, bool nonClient)
{
    DROPFILES head{static_cast<DWORD>(sizeof(DROPFILES)), pt, nonClient ? TRUE : FALSE, TRUE};
    std::u16string names;
    for (const std::u16string& f : files) {
        if (f.empty()) continue; // an empty name would end the list
        names += f.substr(0, f.find(u'\0'));
        names.push_back(u'\0');
    }
    names.push_back(u'\0');
    std::vector<uint8_t> out(sizeof head + names.size() * sizeof(char16_t));
    std::memcpy(out.data(), &head, sizeof head);
    std::memcpy(out.data() + sizeof head, names.data(), names.size() * sizeof(char16_t));
    return out;
}

std::vector<std::u16string> FilesOfDropData(const std::vector<uint8_t>& data)
{
    DROPFILES head{};
    if (data.size() < sizeof head) return {};
    std::memcpy(&head, data.data(), sizeof head);
    if (head.pFiles < sizeof head || head.pFiles >= data.size()) return {};
    return NamesAt(data.data() + head.pFiles, data.size() - head.pFiles, head.fWide != 0);
}

} // namespace win

// Dropped files --------------------------------------------------------------------------------

namespace {

// The blocks of WM_DROPFILES messages not yet released, so DragFinish frees only those.
std::mutex g_dropMutex;
std::map<const void*, std::vector<uint8_t>>& DropBlocks()
{
    static std::map<const void*, std::vector<uint8_t>> blocks;
    return blocks;
}

const DROPFILES* Head(HDROP drop) { return reinterpret_cast<const DROPFILES*>(drop); }

// The names of a block we can only trust to be well formed (our own, or CF_HDROP data that the
// program locked): read up to the empty name.
std::vector<std::u16string> NamesOf(HDROP drop)
{
    {
        std::lock_guard lock(g_dropMutex);
        auto it = DropBlocks().find(drop);
        if (it != DropBlocks().end()) return win::FilesOfDropData(it->second);
    }
    const DROPFILES* head = Head(drop);
    return NamesAt(reinterpret_cast<const uint8_t*>(drop) + head->pFiles, SIZE_MAX, head->fWide != 0);
}

} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    if (!IsWindow(hwnd)) return;
    LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
    if (accept) InstallDesktopDrops();
}

UINT DragQueryFile(HDROP drop, UINT index, LPWSTR buffer, UINT size)
{
    if (!drop) return 0;
    std::vector<std::u16string> names = NamesOf(drop);
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (index >= names.size()) return 0;
    const std::u16string& name = names[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    size_t n = std::min<size_t>(name.size(), size - 1);
    std::copy(name.begin(), name.begin() + static_cast<long>(n), buffer);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* pt)
{
    if (!drop || !pt) return FALSE;
    *pt = Head(drop)->pt;
    return !Head(drop)->fNC;
}

void DragFinish(HDROP drop)
{
    std::lock_guard lock(g_dropMutex);
    DropBlocks().erase(drop);
}

namespace win {

bool DropFiles(POINT screen, const std::vector<std::u16string>& files)
{
    if (files.empty()) return false;
    HWND h = FileAcceptorAt(screen);
    if (!h) return false;
    POINT client = screen;
    ScreenToClient(h, &client);
    RECT rc;
    GetClientRect(h, &rc);
    std::vector<uint8_t> block = DropFilesData(files, client, !PtInRect(&rc, client));
    HDROP drop;
    {
        std::lock_guard lock(g_dropMutex);
        drop = reinterpret_cast<HDROP>(block.data());
        DropBlocks()[drop] = std::move(block); // the vector's buffer moves with it
    }
    if (!PostMessage(h, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        DragFinish(drop);
        return false;
    }
    return true;
}

} // namespace win

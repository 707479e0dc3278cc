// In-process drag and drop shaped on OLE's: a data object offered by a source, targets
// registered per window, and DoDragDrop's loop, which takes the mouse, tells targets of the
// pointer entering, moving over, leaving and dropping, and asks the source whether to go on
// (Esc cancels, releasing the button drops) and how to show the effect. The loop runs on the
// window system's GetMessage, so device input (real or injected by tests) drives it.
// Objects are owned by their callers: a target stays registered until RevokeDragDrop or the
// window's destruction.
//
// The program's edge: other programs' drags over our windows are offered to the same targets
// (files as CF_HDROP, text as CF_UNICODETEXT, HTML as "HTML Format", our private formats by
// name), and to windows that accept files as WM_DROPFILES; a drag of ours whose pointer leaves
// our windows goes on as the desktop's drag with the same data, and comes back to our targets
// when the pointer does.
#pragma once

#include "base/WinTypes.h"
#include "win/WinUser.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000u;

constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);

using CLIPFORMAT = WORD;

struct POINTL {
    LONG x;
    LONG y;
};

// The data a drag carries, by format.
class IDataObject {
public:
    virtual ~IDataObject() = default;
    virtual HRESULT GetData(CLIPFORMAT format, std::vector<uint8_t>& data) = 0;
    virtual HRESULT QueryGetData(CLIPFORMAT format) = 0; // S_OK or DV_E_FORMATETC
    virtual std::vector<CLIPFORMAT> Formats() = 0;
};

class IDropSource {
public:
    virtual ~IDropSource() = default;
    // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL to end.
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    // DRAGDROP_S_USEDEFAULTCURSORS to leave the cursor to the loop, S_OK when set here.
    virtual HRESULT GiveFeedback(DROPEFFECT effect) = 0;
};

class IDropTarget {
public:
    virtual ~IDropTarget() = default;
    // 'effect' comes in as the effects the source allows and goes out as the one the target
    // would take here (DROPEFFECT_NONE refuses). 'pt' is in screen coordinates.
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
};

// OLE's per-thread start and end. Drag and drop and the clipboard work without them here; the
// calls are counted so that the first answers S_OK and the later ones S_FALSE, as callers expect.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// Runs the drag. DRAGDROP_S_DROP when the button was released (*effect is what the target
// took, DROPEFFECT_NONE over no target or a refusing one), DRAGDROP_S_CANCEL when the source
// cancelled (Esc by default); E_INVALIDARG for missing objects.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);

// Files dropped on windows that accept them (DragAcceptFiles): WM_DROPFILES carries an HDROP that
// the receiver reads with DragQueryFile and releases with DragFinish. An HDROP points at a
// DROPFILES block followed by the names (UTF-16, each terminated, an empty one ending the list),
// the layout of CF_HDROP data, so the locked data of a dropped CF_HDROP is read the same way.
struct HDROP__;
using HDROP = HDROP__*;
struct DROPFILES {
    DWORD pFiles; // offset of the first name from the block's start
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files; a null buffer: the length of name 'index'; otherwise
// the characters copied (at most size-1, terminated).
UINT DragQueryFile(HDROP drop, UINT index, LPWSTR buffer, UINT size);
inline UINT DragQueryFileW(HDROP d, UINT i, LPWSTR b, UINT s) { return DragQueryFile(d, i, b, s); }
BOOL DragQueryPoint(HDROP drop, POINT* pt); // client coordinates of the drop; TRUE in the client area
void DragFinish(HDROP drop);

namespace win {

// Files dropped from outside the program at a screen point: WM_DROPFILES is posted to the
// window there that accepts files (or its nearest ancestor that does). False when none does.
bool DropFiles(POINT screen, const std::vector<std::u16string>& files);

// CF_HDROP data for files (internal paths), and the files of such data (nothing when it is not
// well formed: it may come from anywhere).
std::vector<uint8_t> DropFilesData(const std::vector<std::u16string>& files, POINT pt = POINT{0, 0}, bool nonClient = false);
std::vector<std::u16string> FilesOfDropData(const std::vector<uint8_t>& data);

// A data object holding bytes per format, for sources that have their data at hand.
class MemoryDataObject : public IDataObject {
public:
    void Set(CLIPFORMAT format, std::vector<uint8_t> data) { m_data[format] = std::move(data); }
    HRESULT GetData(CLIPFORMAT format, std::vector<uint8_t>& data) override;
    HRESULT QueryGetData(CLIPFORMAT format) override;
    std::vector<CLIPFORMAT> Formats() override;

private:
    std::map<CLIPFORMAT, std::vector<uint8_t>> m_data;
};

// The source most drags need: Esc cancels, releasing the left (or right) button drops, and the
// loop shows its standard cursors.
class DefaultDropSource : public IDropSource {
public:
    explicit DefaultDropSource(DWORD button = MK_LBUTTON) : m_button(button) {}
    HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT GiveFeedback(DROPEFFECT) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    DWORD m_button;
};

// The cursor the loop showed last for an effect (IDC_NO for none, IDC_ARROW otherwise).
HCURSOR DragCursorFor(DROPEFFECT effect);

} // namespace win

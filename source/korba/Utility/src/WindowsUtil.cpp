#include "Utility/WindowsUtil.h"

#include "Utility/UtilityServices.h"
#include "Utility/WorkspaceUsage.h"

#include <unistd.h>

namespace {

DpiHelper* g_dpiHelper = nullptr;
WindowContextServices g_defaultContextServices;
WindowContextServices* g_contextServices = nullptr;

bool IsEmptyRect(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

// DpiHelper ------------------------------------------------------------------------------

DpiHelper::DpiHelper()
{
    windows8_ = IsWindows8OrLater() ? 1 : 0;
    windows81_ = IsWindows81OrLater() ? 1 : 0;
}

DpiHelper* DpiHelper::Instance()
{
    if (!g_dpiHelper) g_dpiHelper = new DpiHelper();
    return g_dpiHelper;
}

void DpiHelper::Release()
{
    delete g_dpiHelper;
    g_dpiHelper = nullptr;
}

POINT DpiHelper::GetPhysicalCursorPosition() const
{
    POINT pt{0, 0};
    // The window system reports the cursor in physical pixels already.
    GetCursorPos(&pt);
    if (windows8_ && windows81_ && logicalToPhysical_) logicalToPhysical_(nullptr, &pt);
    return pt;
}

void GetScreenPixelColor(POINT point, COLORREF& color)
{
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    COLORREF c = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    color = RGB(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Clip scopes ----------------------------------------------------------------------------

ClipRectScope::ClipRectScope(HDC hdc, const RECT& rect) : hdc_(hdc)
{
    savedRegion_ = CreateRectRgn(0, 0, 0, 0);
    hadRegion_ = GetClipRgn(hdc_, savedRegion_) == 1;
    newRegion_ = CreateRectRgnIndirect(&rect);
    SelectClipRgn(hdc_, newRegion_);
}

ClipRectScope::~ClipRectScope()
{
    SelectClipRgn(hdc_, hadRegion_ ? savedRegion_ : nullptr);
    DeleteObject(savedRegion_);
    DeleteObject(newRegion_);
}

void OffsetRectByDCOrigin(HDC hdc, RECT& rect)
{
    POINT viewport{0, 0};
    POINT window{0, 0};
    GetViewportOrgEx(hdc, &viewport);
    GetWindowOrgEx(hdc, &window);
    OffsetRect(&rect, viewport.x - window.x, viewport.y - window.y);
}

ClipRegionScope::ClipRegionScope(ClippedDC& dc, const RECT& rect) : dc_(dc)
{
    savedClipRect_ = dc_.clipRect;
    if (IsEmptyRect(rect)) return;

    RECT clip = rect;
    if (!IsEmptyRect(dc_.clipRect)) {
        RECT both;
        if (!IntersectRect(&both, &rect, &dc_.clipRect)) both = RECT{1, 1, 1, 1};
        clip = both;
    }
    SaveRegion();
    dc_.clipRect = clip;
    OffsetRectByDCOrigin(dc_.hdc, clip);
    newRegion_ = CreateRectRgnIndirect(&clip);
    SelectClipRgn(dc_.hdc, newRegion_);
    active_ = true;
}

ClipRegionScope::ClipRegionScope(ClippedDC& dc) : dc_(dc)
{
    savedClipRect_ = dc_.clipRect;
    SaveRegion();
    active_ = true;
}

void ClipRegionScope::SaveRegion()
{
    savedRegion_ = CreateRectRgn(0, 0, 0, 0);
    hadRegion_ = GetClipRgn(dc_.hdc, savedRegion_) == 1;
}

ClipRegionScope::~ClipRegionScope()
{
    if (active_) SelectClipRgn(dc_.hdc, hadRegion_ ? savedRegion_ : nullptr);
    if (savedRegion_) DeleteObject(savedRegion_);
    if (newRegion_) DeleteObject(newRegion_);
    dc_.clipRect = savedClipRect_;
}

// Halftone tint --------------------------------------------------------------------------

int PaintHalftoneTint(HDC hdc, const RECT& rect, COLORREF color)
{
    // A monochrome checkerboard: set bits take the background colour, clear bits the text
    // colour. Masking with (colour on set bits, white elsewhere) and then merging with (colour
    // on set bits, black elsewhere) turns the set-bit pixels into the colour and keeps the rest.
    // The two passes are the AND and OR mix modes applied to the brush; region fills of the
    // window system always copy the brush, so the passes use the same operations as pattern
    // raster operations over the rectangle.
    constexpr DWORD kMaskPattern = 0x00A000C9;   // destination AND pattern
    constexpr DWORD kMergePattern = 0x00FA0089;  // destination OR pattern
    static const WORD kCheckerboard[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA,
                                          0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kCheckerboard);
    HBRUSH halftone = CreatePatternBrush(pattern);

    HGDIOBJ oldBrush = SelectObject(hdc, halftone);
    COLORREF oldBk = GetBkColor(hdc);
    COLORREF oldText = GetTextColor(hdc);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    SetBkColor(hdc, color);
    SetTextColor(hdc, RGB(255, 255, 255));
    PatBlt(hdc, rect.left, rect.top, width, height, kMaskPattern);

    SetTextColor(hdc, RGB(0, 0, 0));
    PatBlt(hdc, rect.left, rect.top, width, height, kMergePattern);

    SetBkColor(hdc, oldBk);
    SetTextColor(hdc, oldText);
    SelectObject(hdc, oldBrush);
    DeleteObject(halftone);
    DeleteObject(pattern);
    return 1;
}

// Context services -----------------------------------------------------------------------

int WindowContextServices::AppMessageBox(const char16_t* text, UINT type, UINT helpId)
{
    (void)helpId;
    return GetUtilityServices().AppMessageBox(text, type);
}

void SetWindowContextServices(WindowContextServices* services)
{
    g_contextServices = services;
}

WindowContextServices& GetWindowContextServices()
{
    return g_contextServices ? *g_contextServices : g_defaultContextServices;
}

int MessageBoxWithoutActiveView(const char16_t* text, UINT type, UINT helpId)
{
    WindowContextServices& services = GetWindowContextServices();
    void* view = services.GetMainFrameActiveView();
    services.SetMainFrameActiveView(nullptr);
    int result = services.AppMessageBox(text, type, helpId);
    services.SetMainFrameActiveView(view);
    return result;
}

CString GetFocusContextName(bool checkPanels, bool skipFiles)
{
    WindowContextServices& services = GetWindowContextServices();

    HWND focus = GetFocus();
    if (focus && checkPanels) {
        int id = services.GetWorkspacePanelId(focus);
        if (id >= 0) {
            CString name = services.GetPanelName(id);
            if (!name.IsEmpty()) return name;
        }
    }

    if (HWND bridgeFocus = services.GetBridgeFocusWindow()) {
        if (!skipFiles) {
            HWND files = services.GetFilesPanelWindow();
            if (files && (files == bridgeFocus || IsChild(files, bridgeFocus))) return CString(u"site");
        }
        if (checkPanels) {
            int id = services.GetBridgePanelId(bridgeFocus);
            if (id >= 0) {
                CString name = services.GetPanelName(id);
                if (!name.IsEmpty()) return name;
            }
        }
    }

    return GetActiveViewContextName();
}

CString GetActiveViewContextName()
{
    WindowContextServices& services = GetWindowContextServices();
    WindowContextServices::ViewKind kind = WindowContextServices::ViewKind::Other;
    HWND view = nullptr;
    if (!services.GetActiveDocumentView(kind, view)) return CString(u"none");

    using Kind = WindowContextServices::ViewKind;
    if (kind == Kind::CodeView) return CString(u"textView");
    if (kind == Kind::DesignView || kind == Kind::FramesetView) return CString(u"document");
    if (view && services.IsPreviewBar(GetParent(view))) return CString(u"document");
    if (kind == Kind::BrowserView) return CString(u"browser");
    return CString(u"none");
}

// Modal dialogs --------------------------------------------------------------------------

HWND FindModalDialogWindow(HWND mainFrame)
{
    if (!mainFrame) return nullptr;
    constexpr LONG kModalFrameStyle = 0x80;
    const DWORD self = static_cast<DWORD>(getpid());
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != self || !IsWindowVisible(w)) continue;
        if (GetWindowLong(w, GWL_STYLE) & kModalFrameStyle) return w;
    }
    return nullptr;
}

bool IsMainWindowDisabled()
{
    HWND main = GetWindowContextServices().GetMainWindow();
    if (!main) return false;
    return !IsWindowEnabled(main);
}

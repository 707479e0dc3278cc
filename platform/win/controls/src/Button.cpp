// "Button", "Static" and "msctls_progress32": the small controls, and the class registration.
#include "ControlCommon.h"

#include "win/ImageList.h"

#include <algorithm>
#include <mutex>

namespace winctl {

std::u16string WindowText(HWND h)
{
    int n = GetWindowTextLength(h);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    int got = GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}

std::u16string StripMnemonic(const std::u16string& text, char16_t* mnemonic)
{
    std::u16string out;
    if (mnemonic) *mnemonic = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && mnemonic && !*mnemonic) *mnemonic = text[i];
        }
        out += text[i];
    }
    return out;
}

HBRUSH ControlBrush(HWND h, HDC dc, UINT ctlColorMsg, int sysColor)
{
    // The DC starts with the default colours, so that whatever the parent sets while answering
    // stays for the control to draw with.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(sysColor));
    HWND parent = GetParent(h);
    HBRUSH b = nullptr;
    if (parent)
        b = reinterpret_cast<HBRUSH>(
            SendMessage(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
    return b ? b : GetSysColorBrush(sysColor);
}

namespace {

struct ButtonState {
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;
    bool focus = false;
    bool tracking = false;
    HFONT font = nullptr;
    HANDLE image = nullptr; // BM_SETIMAGE: the caller's bitmap or icon
    WPARAM imageType = 0;   // 0 bitmap, 1 icon
};
StateMap<ButtonState> g_buttons;

SIZE StaticImageSize(DWORD type, HANDLE image);
void DrawStaticImage(HWND h, HDC dc, DWORD style, HANDLE image, const RECT& rc);

// DrawText flags of a button's text: BS_LEFT/RIGHT/CENTER and BS_TOP/BOTTOM/VCENTER over the
// type's own alignment; BS_MULTILINE wraps.
UINT ButtonTextFormat(DWORD style, UINT defaultAlign)
{
    UINT fmt = defaultAlign;
    switch (style & BS_CENTER) {
    case BS_LEFT: fmt = DT_LEFT; break;
    case BS_RIGHT: fmt = DT_RIGHT; break;
    case BS_CENTER: fmt = DT_CENTER; break;
    default: break;
    }
    if (style & BS_MULTILINE) return fmt | DT_WORDBREAK;
    switch (style & BS_VCENTER) {
    case BS_TOP: return fmt | DT_TOP | DT_SINGLELINE;
    case BS_BOTTOM: return fmt | DT_BOTTOM | DT_SINGLELINE;
    default: return fmt | DT_VCENTER | DT_SINGLELINE;
    }
}

// The button's image centred in 'area', or, beside a text, at the area's left; the text's room
// is what remains.
void DrawButtonContent(HWND h, HDC dc, ButtonState* s, const std::u16string& text, RECT area, UINT fmt)
{
    DWORD style = Style(h);
    if (s->image) {
        DWORD kind = s->imageType == 1 ? SS_ICON : SS_BITMAP;
        if (style & (BS_BITMAP | BS_ICON)) {
            DrawStaticImage(h, dc, kind | SS_CENTERIMAGE, s->image, area);
            return;
        }
        SIZE sz = StaticImageSize(kind, s->image);
        RECT imageArea{area.left, area.top, area.left + sz.cx, area.bottom};
        DrawStaticImage(h, dc, kind | SS_CENTERIMAGE, s->image, imageArea);
        area.left += sz.cx + 3;
    }
    if (style & BS_MULTILINE) {
        // Wrapped text is placed vertically by its measured height.
        RECT calc = area;
        DrawText(dc, text.c_str(), -1, &calc, fmt | DT_CALCRECT);
        int free = (area.bottom - area.top) - (calc.bottom - calc.top);
        if ((style & BS_VCENTER) == BS_BOTTOM) area.top += free;
        else if ((style & BS_VCENTER) != BS_TOP) area.top += free / 2;
    }
    DrawText(dc, text.c_str(), -1, &area, fmt);
}

DWORD ButtonType(HWND h) { return Style(h) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

UINT OwnerDrawState(HWND h, const ButtonState* s)
{
    return (s->pushed ? ODS_SELECTED : 0) | (s->focus ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
}

// An owner-drawn button has its parent draw a press or a focus change at once, naming what
// changed, as parents that draw only what changed expect; nothing is left for WM_PAINT.
void DrawOwnerChange(HWND h, const ButtonState* s, UINT action)
{
    if (!IsWindowVisible(h)) return;
    HDC dc = GetDC(h);
    RECT rc;
    GetClientRect(h, &rc);
    SendDrawItem(h, ODT_BUTTON, 0, OwnerDrawState(h, s), dc, rc, 0, action);
    ReleaseDC(h, dc);
}

void PaintButton(HWND h, HDC dc, ButtonState* s)
{
    RECT rc;
    GetClientRect(h, &rc);
    DWORD style = Style(h);
    DWORD type = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(h);
    if (type == BS_OWNERDRAW) {
        SendDrawItem(h, ODT_BUTTON, 0, OwnerDrawState(h, s), dc, rc);
        return;
    }
    if (s->font) SelectObject(dc, s->font);
    HBRUSH bg = ControlBrush(h, dc, type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                             COLOR_BTNFACE);
    FillRect(dc, &rc, bg);
    SetBkMode(dc, TRANSPARENT);
    // Push buttons keep the button text colour; check boxes, radio buttons and group boxes write
    // in what the parent chose while answering WM_CTLCOLORSTATIC.
    bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    else if (push) SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    std::u16string text = WindowText(h);
    if (push) {
        RECT edge = rc;
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&edge, -1, -1);
        }
        DrawEdge(dc, &edge, s->pushed || s->check == BST_CHECKED ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT t = rc;
        InflateRect(&t, -3, -3);
        if (s->pushed) OffsetRect(&t, 1, 1);
        DrawButtonContent(h, dc, s, text, t, ButtonTextFormat(style, DT_CENTER));
        if (s->focus) {
            RECT f = rc;
            InflateRect(&f, -4, -4);
            DrawFocusRect(dc, &f);
        }
        return;
    }
    if (type == BS_GROUPBOX) {
        RECT frame = rc;
        frame.top += 6;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        RECT t{rc.left + 8, rc.top, rc.right - 8, rc.top + 13};
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        DrawText(dc, text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE);
        return;
    }
    // Check boxes and radio buttons: a 13x13 box, the text beside it.
    int mid = (rc.top + rc.bottom) / 2;
    bool left = (style & BS_LEFTTEXT) != 0;
    RECT box{left ? rc.right - 13 : rc.left, mid - 6, left ? rc.right : rc.left + 13, mid + 7};
    FillRect(dc, &box, GetSysColorBrush(s->pushed ? COLOR_BTNFACE : COLOR_WINDOW));
    if (IsRadio(type)) {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (s->check) {
            RECT dot = box;
            InflateRect(&dot, -4, -4);
            FillRect(dc, &dot, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    } else {
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        if (s->check) {
            RECT mark = box;
            InflateRect(&mark, -3, -3);
            FillRect(dc, &mark, GetSysColorBrush(s->check == BST_INDETERMINATE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        }
    }
    RECT t{left ? rc.left : rc.left + 17, rc.top, left ? rc.right - 17 : rc.right, rc.bottom};
    DrawButtonContent(h, dc, s, text, t, ButtonTextFormat(style, DT_LEFT));
    if (s->focus) DrawFocusRect(dc, &t);
}

void Clicked(HWND h, ButtonState* s)
{
    DWORD type = ButtonType(h);
    switch (type) {
    case BS_AUTOCHECKBOX:
        SendMessage(h, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        SendMessage(h, BM_SETCHECK, (s->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        CheckRadioInGroup(h);
        break;
    default:
        break;
    }
    NotifyParent(h, BN_CLICKED);
}

} // namespace

void CheckRadioInGroup(HWND h)
{
    HWND parent = GetParent(h);
    SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
    if (!parent) return;
    for (HWND other = GetNextDlgGroupItem(parent, h, FALSE); other && other != h;
         other = GetNextDlgGroupItem(parent, other, FALSE)) {
        DWORD t = Style(other) & BS_TYPEMASK;
        if (t == BS_AUTORADIOBUTTON && SendMessage(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ButtonState* s = g_buttons.Get(h);
    switch (msg) {
    case WM_NCDESTROY:
        g_buttons.Drop(h);
        break;
    case WM_GETDLGCODE: {
        DWORD type = ButtonType(h);
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        PaintButton(h, dc, s);
        return 0;
    }
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_SETFOCUS:
        s->focus = true;
        if (ButtonType(h) == BS_OWNERDRAW) DrawOwnerChange(h, s, ODA_FOCUS);
        else InvalidateRect(h, nullptr, TRUE);
        if (Style(h) & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        if (s->pushed) SendMessage(h, BM_SETSTATE, FALSE, 0);
        if (s->tracking && GetCapture() == h) ReleaseCapture();
        s->tracking = false;
        if (ButtonType(h) == BS_OWNERDRAW) DrawOwnerChange(h, s, ODA_FOCUS);
        else InvalidateRect(h, nullptr, TRUE);
        if (Style(h) & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (ButtonType(h) == BS_OWNERDRAW || IsRadio(ButtonType(h)) || (Style(h) & BS_NOTIFY)) {
            NotifyParent(h, BN_DBLCLK);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (ButtonType(h) == BS_GROUPBOX) return 0;
        SetCapture(h);
        s->tracking = true;
        if (GetFocus() != h) SetFocus(h);
        SendMessage(h, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking && GetCapture() == h) {
            RECT rc;
            GetClientRect(h, &rc);
            bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            if (inside != s->pushed) SendMessage(h, BM_SETSTATE, inside, 0);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            bool fire = s->pushed;
            s->tracking = false;
            SendMessage(h, BM_SETSTATE, FALSE, 0);
            if (GetCapture() == h) ReleaseCapture();
            if (fire) Clicked(h, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s->tracking) {
            s->tracking = false;
            SendMessage(h, BM_SETSTATE, FALSE, 0);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && !s->tracking) SendMessage(h, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_KEYUP:
        if (wp == VK_SPACE && s->pushed && !s->tracking) {
            SendMessage(h, BM_SETSTATE, FALSE, 0);
            Clicked(h, s);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case BM_GETCHECK:
        return static_cast<LRESULT>(s->check);
    case BM_SETCHECK: {
        DWORD type = ButtonType(h);
        WPARAM v = wp;
        if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
        if (!IsCheck(type) && !IsRadio(type) && !(Style(h) & BS_PUSHLIKE)) return 0;
        if (v != s->check) {
            s->check = v;
            InvalidateRect(h, nullptr, TRUE);
        }
        // A checked radio button is the group's tab stop, as the dialog manager expects.
        if (IsRadio(type)) {
            LONG_PTR st = GetWindowLongPtr(h, GWL_STYLE);
            SetWindowLongPtr(h, GWL_STYLE, v ? (st | WS_TABSTOP) : (st & ~static_cast<LONG_PTR>(WS_TABSTOP)));
        }
        return 0;
    }
    case BM_GETSTATE:
        return static_cast<LRESULT>(s->check) | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if ((wp != 0) != s->pushed) {
            s->pushed = wp != 0;
            if (ButtonType(h) == BS_OWNERDRAW) DrawOwnerChange(h, s, ODA_SELECT);
            else InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR st = GetWindowLongPtr(h, GWL_STYLE);
        st = (st & ~static_cast<LONG_PTR>(0xFFFF)) | static_cast<LONG_PTR>(wp & 0xFFFF);
        SetWindowLongPtr(h, GWL_STYLE, st);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case BM_SETIMAGE: {
        if (wp > 1) return 0;
        HANDLE old = s->imageType == wp ? s->image : nullptr;
        s->image = reinterpret_cast<HANDLE>(lp);
        s->imageType = wp;
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return s->imageType == wp ? reinterpret_cast<LRESULT>(s->image) : 0;
    case BM_CLICK: {
        if (!IsWindowEnabled(h)) return 0;
        RECT rc;
        GetClientRect(h, &rc);
        LPARAM at = MAKELPARAM(rc.right / 2, rc.bottom / 2);
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessage(h, WM_LBUTTONUP, 0, at);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Static ----------------------------------------------------------------------------------------

namespace {
// DrawText flags for the text styles: SS_SIMPLE and SS_LEFTNOWORDWRAP keep one line per line
// of text, cut at the right edge; the ellipsis styles shorten a text that does not fit.
UINT StaticTextFormat(DWORD style)
{
    DWORD type = style & SS_TYPEMASK;
    UINT fmt = DT_EXPANDTABS;
    if (type == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFT) fmt |= DT_LEFT | DT_WORDBREAK;
    else if (type == SS_SIMPLE) fmt |= DT_LEFT | DT_SINGLELINE;
    else fmt |= DT_LEFT; // SS_LEFTNOWORDWRAP
    if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    if (style & SS_EDITCONTROL) fmt |= DT_EDITCONTROL;
    if (style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: fmt = (fmt & ~DT_WORDBREAK) | DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: fmt = (fmt & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: fmt = (fmt & ~DT_WORDBREAK) | DT_WORD_ELLIPSIS; break;
    default: break;
    }
    return fmt;
}

struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr; // SS_BITMAP: an HBITMAP, SS_ICON: an HICON; the caller's
};
StateMap<StaticState> g_statics;

constexpr WPARAM kImageBitmap = 0, kImageIcon = 1; // STM_SETIMAGE's kinds

SIZE StaticImageSize(DWORD type, HANDLE image)
{
    if (!image) return SIZE{0, 0};
    if (type == SS_ICON) {
        ICONINFO ii{};
        if (!GetIconInfo(static_cast<HICON>(image), &ii)) return SIZE{0, 0};
        BITMAP bm{};
        GetObject(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
        return SIZE{bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    }
    BITMAP bm{};
    GetObject(image, sizeof bm, &bm);
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void DrawStaticImage(HWND h, HDC dc, DWORD style, HANDLE image, const RECT& rc)
{
    DWORD type = style & SS_TYPEMASK;
    SIZE sz = StaticImageSize(type, image);
    if (!sz.cx || !sz.cy) return;
    // At the top left, or centred in the control with SS_CENTERIMAGE.
    int x = rc.left, y = rc.top;
    if (style & SS_CENTERIMAGE) {
        x = rc.left + (rc.right - rc.left - sz.cx) / 2;
        y = rc.top + (rc.bottom - rc.top - sz.cy) / 2;
    }
    if (type == SS_ICON) {
        DrawIconEx(dc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, image);
    BITMAP bm{};
    GetObject(image, sizeof bm, &bm);
    if (bm.bmBitsPixel == 32) {
        // 32-bit bitmaps carry premultiplied alpha, as loaded images do.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc, x, y, sz.cx, sz.cy, mem, 0, 0, sz.cx, sz.cy, blend);
    } else {
        BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    (void)h;
}
} // namespace

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    StaticState* s = g_statics.Get(h);
    DWORD style = Style(h);
    switch (msg) {
    case WM_NCDESTROY:
        g_statics.Drop(h);
        break;
    case WM_NCHITTEST:
        // Labels let clicks through to what lies beneath unless they ask to be told.
        return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case STM_SETIMAGE:
    case STM_SETICON: {
        DWORD type = style & SS_TYPEMASK;
        WPARAM kind = msg == STM_SETICON ? kImageIcon : wp;
        if ((kind == kImageIcon) != (type == SS_ICON) || (kind == kImageBitmap) != (type == SS_BITMAP)) return 0;
        HANDLE image = msg == STM_SETICON ? reinterpret_cast<HANDLE>(wp) : reinterpret_cast<HANDLE>(lp);
        HANDLE old = s->image;
        s->image = image;
        // The control takes the image's size unless it centres the image in itself.
        SIZE sz = StaticImageSize(type, image);
        if (!(style & SS_CENTERIMAGE) && sz.cx && sz.cy)
            SetWindowPos(h, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
        return (wp == kImageIcon) == ((style & SS_TYPEMASK) == SS_ICON) ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_GETICON:
        return (style & SS_TYPEMASK) == SS_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        RECT rc;
        GetClientRect(h, &rc);
        DWORD type = style & SS_TYPEMASK;
        if (type == SS_OWNERDRAW) {
            SendDrawItem(h, ODT_STATIC, 0, IsWindowEnabled(h) ? 0 : ODS_DISABLED, dc, rc);
        } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
            int c = type == SS_BLACKRECT ? COLOR_WINDOWFRAME : type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_WINDOW;
            FillRect(dc, &rc, GetSysColorBrush(c));
        } else if (type == SS_BITMAP || type == SS_ICON) {
            FillRect(dc, &rc, ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
            DrawStaticImage(h, dc, style, s->image, rc);
        } else if (type == SS_ETCHEDHORZ) {
            RECT line{rc.left, rc.top, rc.right, rc.top + 2};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        } else {
            FillRect(dc, &rc, ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
            if (s->font) SelectObject(dc, s->font);
            SetBkMode(dc, TRANSPARENT);
            if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            UINT fmt = StaticTextFormat(style);
            std::u16string text = WindowText(h);
            DrawText(dc, text.c_str(), -1, &rc, fmt);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Progress ---------------------------------------------------------------------------------------

namespace {
struct ProgressState {
    int low = 0, high = 100, pos = 0, step = 10;
    bool marquee = false;
    int phase = 0; // where the marquee block is, 0 to 99; the position stays as it was set
    COLORREF bar = CLR_DEFAULT, background = CLR_DEFAULT;
};

HBRUSH ProgressBrush(COLORREF colour, int sysColor, HBRUSH& made)
{
    if (colour == CLR_DEFAULT) return GetSysColorBrush(sysColor);
    made = CreateSolidBrush(colour);
    return made;
}
StateMap<ProgressState> g_progress;
} // namespace

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ProgressState* s = g_progress.Get(h);
    auto setPos = [&](int pos) {
        int old = s->pos;
        s->pos = std::clamp(pos, std::min(s->low, s->high), std::max(s->low, s->high));
        if (old != s->pos) InvalidateRect(h, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    };
    switch (msg) {
    case WM_NCDESTROY:
        g_progress.Drop(h);
        break;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        LRESULT old = MAKELRESULT(s->low, s->high);
        if (msg == PBM_SETRANGE) {
            s->low = static_cast<int>(LOWORD(static_cast<uintptr_t>(lp)));
            s->high = static_cast<int>(HIWORD(static_cast<uintptr_t>(lp)));
        } else {
            s->low = static_cast<int>(wp);
            s->high = static_cast<int>(lp);
        }
        setPos(s->pos);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE:
        if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{s->low, s->high};
        return wp ? s->low : s->high;
    case PBM_SETPOS:
        return setPos(static_cast<int>(wp));
    case PBM_DELTAPOS:
        return setPos(s->pos + static_cast<int>(wp));
    case PBM_GETPOS:
        return s->pos;
    case PBM_SETSTEP: {
        int old = s->step;
        s->step = static_cast<int>(wp);
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end wraps to the start, as a repeating activity bar does.
        int old = s->pos;
        int next = s->pos + s->step;
        if (next > s->high) next = s->low + (next - s->high);
        if (next < s->low) next = s->high - (s->low - next);
        setPos(next);
        return old;
    }
    case PBM_GETSTEP:
        return s->step;
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        COLORREF& slot = msg == PBM_SETBARCOLOR ? s->bar : s->background;
        COLORREF old = slot;
        slot = static_cast<COLORREF>(lp);
        InvalidateRect(h, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    case PBM_GETBARCOLOR:
        return static_cast<LRESULT>(s->bar);
    case PBM_GETBKCOLOR:
        return static_cast<LRESULT>(s->background);
    case PBM_SETMARQUEE:
        s->marquee = wp != 0;
        if (s->marquee) SetTimer(h, 1, lp ? static_cast<UINT>(lp) : 30, nullptr);
        else KillTimer(h, 1);
        return TRUE;
    case WM_TIMER:
        if (wp == 1 && s->marquee) {
            s->phase = (s->phase + 1) % 100;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH madeBk = nullptr, madeBar = nullptr;
        FillRect(dc, &rc, ProgressBrush(s->background, COLOR_BTNFACE, madeBk));
        // Along the bar: left to right, or bottom to top with PBS_VERTICAL.
        bool vertical = (Style(h) & PBS_VERTICAL) != 0;
        int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
        int from = 0, to = 0;
        if (s->marquee) {
            int w = length / 4;
            from = (length + w) * s->phase / 100 - w;
            to = from + w;
        } else if (s->high != s->low) {
            to = MulDiv(length, s->pos - s->low, s->high - s->low);
        }
        RECT bar = vertical ? RECT{rc.left, rc.bottom - to, rc.right, rc.bottom - from} : RECT{rc.left + from, rc.top, rc.left + to, rc.bottom};
        IntersectRect(&bar, &bar, &rc);
        FillRect(dc, &bar, ProgressBrush(s->bar, COLOR_HIGHLIGHT, madeBar));
        if (madeBk) DeleteObject(madeBk);
        if (madeBar) DeleteObject(madeBar);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

void RegisterControlClassesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct Entry {
            const char16_t* name;
            WNDPROC proc;
            UINT style;
            int extra;
            int background;
        };
        const Entry entries[] = {
            {WC_BUTTON, ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC, 0, 0},
            {WC_STATIC, StaticProc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
            {WC_EDIT, EditProc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
            {WC_LISTBOX, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
            {WC_COMBOBOX, ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, 0},
            {u"ComboLBox", ComboListProc, CS_DBLCLKS | CS_SAVEBITS, 0, 0},
            {u"ComboBoxEx32", ComboBoxExProc, CS_DBLCLKS, 0, 0},
            {PROGRESS_CLASS, ProgressProc, CS_HREDRAW | CS_VREDRAW, 0, 0},
            {u"tooltips_class32", TooltipProc, CS_SAVEBITS | CS_DBLCLKS, 0, 0},
            {u"SysHeader32", HeaderProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, 0},
            {u"SysListView32", ListViewProc, CS_DBLCLKS, 0, 0},
            {u"SysTreeView32", TreeViewProc, CS_DBLCLKS, 0, 0},
            {u"msctls_statusbar32", StatusBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, 0},
            {u"msctls_updown32", UpDownProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, 0},
            {u"SysTabControl32", TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, 0},
            {WC_DIALOG, DialogProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, COLOR_BTNFACE + 1},
        };
        for (const Entry& e : entries) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.style = e.style | CS_GLOBALCLASS;
            wc.lpfnWndProc = e.proc;
            wc.cbWndExtra = e.extra;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.hbrBackground = e.background ? reinterpret_cast<HBRUSH>(static_cast<intptr_t>(e.background)) : nullptr;
            wc.lpszClassName = e.name;
            RegisterClassEx(&wc);
        }
    });
}

} // namespace winctl

void InitCommonControls() { winctl::RegisterControlClassesOnce(); }

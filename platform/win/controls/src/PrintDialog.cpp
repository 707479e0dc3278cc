// The print dialog over the system's printers, and the settings blocks it hands back.
#include "FileDialogCore.h"

#include "win/CommDlg.h"
#include "win/Environment.h"
#include "winfw/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace winctl;

namespace {

DEVMODEW DefaultMode(const std::u16string& printer)
{
    DEVMODEW m{};
    size_t n = std::min<size_t>(printer.size(), 31);
    std::copy_n(printer.begin(), n, m.dmDeviceName);
    m.dmSpecVersion = 0x0401;
    m.dmSize = sizeof m;
    m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLLATE;
    m.dmOrientation = DMORIENT_PORTRAIT;
    m.dmPaperSize = DMPAPER_A4;
    m.dmCopies = 1;
    m.dmPrintQuality = 300;
    m.dmYResolution = 300;
    return m;
}

std::u16string DeviceNameOf(const DEVMODEW& m)
{
    size_t n = 0;
    while (n < 32 && m.dmDeviceName[n]) ++n;
    return std::u16string(m.dmDeviceName, n);
}

std::u16string Fold(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// The system's spelling of a printer name, or empty when there is no such printer.
std::u16string Known(const std::vector<std::u16string>& printers, const std::u16string& name)
{
    for (const auto& p : printers)
        if (Fold(p) == Fold(name)) return p;
    return {};
}

// The printer a DEVNAMES block names; empty when the block is not well formed.
std::u16string ReadDevNames(HGLOBAL block)
{
    SIZE_T size = GlobalSize(block);
    auto* base = static_cast<const char16_t*>(GlobalLock(block));
    std::u16string name;
    if (base && size >= sizeof(DEVNAMES)) {
        DEVNAMES dn;
        std::memcpy(&dn, base, sizeof dn);
        size_t chars = size / sizeof(char16_t);
        for (size_t i = dn.wDeviceOffset; i < chars && base[i]; ++i) name += base[i];
    }
    if (base) GlobalUnlock(block);
    return name;
}

HGLOBAL MakeDevNames(const std::u16string& printer, bool isDefault)
{
    const std::u16string driver = u"winspool", port;
    size_t header = sizeof(DEVNAMES) / sizeof(char16_t);
    size_t chars = header + driver.size() + 1 + printer.size() + 1 + port.size() + 1;
    HGLOBAL block = GlobalAlloc(GHND, chars * sizeof(char16_t));
    auto* base = static_cast<char16_t*>(GlobalLock(block));
    if (!base) return block;
    DEVNAMES dn;
    dn.wDriverOffset = static_cast<WORD>(header);
    dn.wDeviceOffset = static_cast<WORD>(dn.wDriverOffset + driver.size() + 1);
    dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + printer.size() + 1);
    dn.wDefault = isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(base, &dn, sizeof dn);
    std::copy(driver.begin(), driver.end(), base + dn.wDriverOffset);
    std::copy(printer.begin(), printer.end(), base + dn.wDeviceOffset);
    GlobalUnlock(block);
    return block;
}

HGLOBAL MakeDevMode(const DEVMODEW& mode)
{
    HGLOBAL block = GlobalAlloc(GHND, sizeof mode);
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, &mode, sizeof mode);
        GlobalUnlock(block);
    }
    return block;
}

struct PrintState {
    PRINTDLGW* pd;
    std::vector<std::u16string> printers;
    std::u16string printer;
    DEVMODEW mode;
    bool selection = false;
    int copies = 1;
};

res::ResDialogControl Item(const char16_t* cls, int id, const char16_t* text, int16_t x, int16_t y, int16_t cx,
                           int16_t cy, DWORD style)
{
    return {WS_VISIBLE | style, 0, x, y, cx, cy, id, cls, text};
}

res::ResDialog Layout()
{
    res::ResDialog t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = 212;
    t.cy = 106;
    t.caption = u"Print";
    t.fontPointSize = 8;
    t.fontFace = u"MS Shell Dlg";
    t.controls = {
        Item(WC_STATIC, 1093, u"&Printer:", 8, 9, 40, 10, SS_LEFT),
        Item(WC_COMBOBOX, kPrinterControl, u"", 50, 7, 154, 80, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP),
        Item(WC_BUTTON, 1072, u"Print range", 8, 26, 110, 52, BS_GROUPBOX),
        Item(WC_BUTTON, kPrintAllControl, u"&All", 16, 40, 94, 12, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP),
        Item(WC_BUTTON, kPrintSelectionControl, u"&Selection", 16, 56, 94, 12, BS_AUTORADIOBUTTON),
        Item(WC_STATIC, 1092, u"&Copies:", 126, 30, 70, 10, SS_LEFT),
        Item(WC_EDIT, kCopiesControl, u"", 126, 42, 40, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP),
        Item(WC_BUTTON, IDOK, u"OK", 100, 86, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP),
        Item(WC_BUTTON, IDCANCEL, u"Cancel", 154, 86, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
    };
    return t;
}

INT_PTR PrintProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* s = reinterpret_cast<PrintState*>(GetWindowLongPtr(h, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(h, DWLP_USER, lp);
        s = reinterpret_cast<PrintState*>(lp);
        HWND combo = GetDlgItem(h, kPrinterControl);
        for (const auto& p : s->printers) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
        SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s->printer.c_str()));
        DWORD flags = s->pd->Flags;
        bool noSelection = (flags & (PD_NOSELECTION | PD_PRINTSETUP)) != 0;
        CheckRadioButton(h, kPrintAllControl, kPrintSelectionControl,
                         s->selection && !noSelection ? kPrintSelectionControl : kPrintAllControl);
        EnableWindow(GetDlgItem(h, kPrintSelectionControl), !noSelection);
        if (flags & PD_PRINTSETUP) EnableWindow(GetDlgItem(h, kPrintAllControl), FALSE);
        SetDlgItemInt(h, kCopiesControl, static_cast<UINT>(s->copies), FALSE);
        SendDlgItemMessage(h, kCopiesControl, EM_LIMITTEXT, 4, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            BOOL ok = FALSE;
            UINT copies = GetDlgItemInt(h, kCopiesControl, &ok, FALSE);
            if (!ok || copies < 1 || copies > 9999) {
                // A number of copies the printer cannot make: the field is selected to be retyped.
                MessageBeep(MB_ICONEXCLAMATION);
                HWND field = GetDlgItem(h, kCopiesControl);
                SendMessage(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
                SendMessage(field, EM_SETSEL, 0, -1);
                return TRUE;
            }
            s->copies = static_cast<int>(copies);
            s->selection = IsDlgButtonChecked(h, kPrintSelectionControl) == BST_CHECKED;
            HWND combo = GetDlgItem(h, kPrinterControl);
            LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
            if (index >= 0 && static_cast<size_t>(index) < s->printers.size()) {
                const std::u16string& chosen = s->printers[static_cast<size_t>(index)];
                if (chosen != s->printer) s->mode = DefaultMode(chosen); // another printer's settings
                s->printer = chosen;
            }
            EndDialog(h, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(h, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

BOOL PrintDlg(PRINTDLGW* pd)
{
    SetCommonDialogError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLGW)) {
        SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    PrintState s;
    s.pd = pd;
    s.printers = win::PrinterNames();
    if (s.printers.empty()) {
        SetCommonDialogError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    s.printer = s.printers.front();
    s.mode = DefaultMode(s.printer);
    bool useModeCopies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0;

    if (pd->Flags & PD_RETURNDEFAULT) {
        if (pd->hDevMode || pd->hDevNames) {
            SetCommonDialogError(PDERR_RETDEFFAILURE);
            return FALSE;
        }
    } else {
        // Start from the caller's printer and settings, when that printer is still there.
        std::u16string wanted;
        DEVMODEW given{};
        bool haveMode = false;
        if (pd->hDevMode && GlobalSize(pd->hDevMode) >= sizeof(DEVMODEW)) {
            if (const void* p = GlobalLock(pd->hDevMode)) {
                std::memcpy(&given, p, sizeof given);
                haveMode = true;
                GlobalUnlock(pd->hDevMode);
            }
        }
        if (pd->hDevNames) wanted = ReadDevNames(pd->hDevNames);
        if (wanted.empty() && haveMode) wanted = DeviceNameOf(given);
        if (std::u16string known = Known(s.printers, wanted); !known.empty()) {
            s.printer = known;
            s.mode = haveMode ? given : DefaultMode(known);
            s.mode.dmSize = sizeof(DEVMODEW);
        }
        s.selection = (pd->Flags & PD_SELECTION) != 0;
        s.copies = useModeCopies ? std::max<int>(1, s.mode.dmCopies) : std::max<int>(1, pd->nCopies);
        res::ResDialog layout = Layout();
        INT_PTR r = DialogBoxIndirectParam(nullptr, layout, pd->hwndOwner, PrintProc, reinterpret_cast<LPARAM>(&s));
        if (r == -1) {
            SetCommonDialogError(PDERR_SETUPFAILURE);
            return FALSE;
        }
        if (r != IDOK) return FALSE;
        pd->Flags &= ~(PD_SELECTION | PD_PAGENUMS);
        if (s.selection) pd->Flags |= PD_SELECTION;
        if (useModeCopies) {
            s.mode.dmCopies = static_cast<short>(s.copies);
            s.mode.dmFields |= DM_COPIES;
            pd->nCopies = 1;
        } else {
            pd->nCopies = static_cast<WORD>(s.copies);
        }
    }

    // The blocks the caller gave are replaced by new ones.
    if (pd->hDevMode) GlobalFree(pd->hDevMode);
    if (pd->hDevNames) GlobalFree(pd->hDevNames);
    pd->hDevMode = MakeDevMode(s.mode);
    pd->hDevNames = MakeDevNames(s.printer, s.printer == s.printers.front());
    pd->hDC = nullptr;
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd->hDC = CreateDC(u"winspool", s.printer.c_str(), nullptr, &s.mode);
        if (!pd->hDC) {
            SetCommonDialogError(PDERR_CREATEICFAILURE);
            return FALSE;
        }
    }
    return TRUE;
}

// The print dialog: default settings without a dialog, starting from the caller's printer and
// settings, what OK hands back, and refusals.
#include "TestParent.h"

#include "win/CommDlg.h"
#include "win/Environment.h"
#include "winfw/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ctltest;
namespace wt = win::testing;

namespace {

struct Printers {
    explicit Printers(std::vector<std::u16string> names) { win::SetPrinterNames(std::move(names)); }
    ~Printers() { win::SetPrinterNames({u"PDF"}); }
};

DEVMODEW ModeOf(HGLOBAL block)
{
    DEVMODEW m{};
    EXPECT_GE(GlobalSize(block), sizeof m);
    std::memcpy(&m, GlobalLock(block), sizeof m);
    GlobalUnlock(block);
    return m;
}

std::u16string DeviceOf(HGLOBAL names, WORD* isDefault = nullptr)
{
    auto* base = static_cast<const char16_t*>(GlobalLock(names));
    DEVNAMES dn;
    std::memcpy(&dn, base, sizeof dn);
    std::u16string device(base + dn.wDeviceOffset);
    GlobalUnlock(names);
    if (isDefault) *isDefault = dn.wDefault;
    return device;
}

HGLOBAL NamesFor(const std::u16string& printer)
{
    // A block as another program (or an earlier run) kept it: header, driver, device, port.
    std::u16string body = std::u16string(4, u'\0') + u"winspool" + u'\0' + printer + u'\0' + u'\0';
    DEVNAMES dn{4, static_cast<WORD>(4 + 9), static_cast<WORD>(4 + 9 + printer.size() + 1), 0};
    HGLOBAL h = GlobalAlloc(GHND, body.size() * sizeof(char16_t));
    auto* p = static_cast<char16_t*>(GlobalLock(h));
    std::copy(body.begin(), body.end(), p);
    std::memcpy(p, &dn, sizeof dn);
    GlobalUnlock(h);
    return h;
}

void Release(PRINTDLGW& pd)
{
    if (pd.hDC) DeleteDC(pd.hDC);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    pd.hDC = nullptr;
    pd.hDevMode = pd.hDevNames = nullptr;
}

} // namespace

TEST(PrintDialog, DefaultSettingsComeBackWithoutADialog)
{
    wt::Environment env;
    bool ran = false;
    win::QueueDialogStep([&](HWND) {
        ran = true;
        wt::KeyPress(VK_ESCAPE);
    });
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_FALSE(ran);
    win::ClearDialogSteps();
    ASSERT_NE(pd.hDevMode, nullptr);
    ASSERT_NE(pd.hDevNames, nullptr);
    EXPECT_EQ(pd.hDC, nullptr);
    DEVMODEW m = ModeOf(pd.hDevMode);
    EXPECT_EQ(m.dmSize, 220);
    EXPECT_EQ(std::u16string(m.dmDeviceName), u"PDF");
    WORD isDefault = 0;
    EXPECT_EQ(DeviceOf(pd.hDevNames, &isDefault), u"PDF");
    EXPECT_EQ(isDefault, DN_DEFAULTPRN);
    // Asking for the defaults while holding settings is refused.
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
    Release(pd);

    {
        Printers none({});
        pd.Flags = PD_RETURNDEFAULT;
        EXPECT_FALSE(PrintDlg(&pd));
        EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
    }
    pd.lStructSize = 12;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST(PrintDialog, StartsFromTheCallersPrinterAndHandsBackTheChoice)
{
    wt::Environment env;
    Parent owner;
    Printers two({u"PDF", u"Proofs"});
    DEVMODEW kept{};
    std::u16string proofs = u"Proofs";
    std::copy(proofs.begin(), proofs.end(), kept.dmDeviceName);
    kept.dmSize = sizeof kept;
    kept.dmFields = DM_ORIENTATION | DM_COPIES;
    kept.dmOrientation = DMORIENT_LANDSCAPE;
    kept.dmCopies = 2;
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner.hwnd;
    pd.hDevMode = GlobalAlloc(GHND, sizeof kept);
    std::memcpy(GlobalLock(pd.hDevMode), &kept, sizeof kept);
    GlobalUnlock(pd.hDevMode);
    pd.hDevNames = NamesFor(u"proofs");
    pd.Flags = PD_SELECTION | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    win::QueueDialogStep([&](HWND dlg) {
        EXPECT_FALSE(IsWindowEnabled(owner.hwnd));
        EXPECT_EQ(TextOf(GetDlgItem(dlg, kPrinterControl)), u"Proofs");
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintSelectionControl), BST_CHECKED);
        EXPECT_EQ(TextOf(GetDlgItem(dlg, kCopiesControl)), u"2") << "copies from the settings";
        SetDlgItemText(dlg, kCopiesControl, u"3");
        wt::KeyPress(VK_RETURN);
    });
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_TRUE(pd.Flags & PD_SELECTION);
    EXPECT_EQ(pd.nCopies, 1) << "the copies went into the settings";
    DEVMODEW m = ModeOf(pd.hDevMode);
    EXPECT_EQ(m.dmCopies, 3);
    EXPECT_EQ(m.dmOrientation, DMORIENT_LANDSCAPE) << "the printer's own settings are kept";
    WORD isDefault = 1;
    EXPECT_EQ(DeviceOf(pd.hDevNames, &isDefault), u"Proofs");
    EXPECT_EQ(isDefault, 0);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_GT(GetDeviceCaps(pd.hDC, HORZRES), GetDeviceCaps(pd.hDC, VERTRES)) << "a landscape page";
    DeleteDC(pd.hDC);
    pd.hDC = nullptr;

    // Another printer: its own settings; without the settings flag the copies come back here.
    pd.Flags = PD_NOSELECTION;
    win::QueueDialogStep([&](HWND dlg) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kPrintSelectionControl)));
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintAllControl), BST_CHECKED);
        SendDlgItemMessage(dlg, kPrinterControl, CB_SETCURSEL, 0, 0);
        SetDlgItemText(dlg, kCopiesControl, u"2");
        wt::KeyPress(VK_RETURN);
    });
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_FALSE(pd.Flags & PD_SELECTION);
    EXPECT_EQ(pd.nCopies, 2);
    EXPECT_EQ(DeviceOf(pd.hDevNames), u"PDF");
    EXPECT_EQ(ModeOf(pd.hDevMode).dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(pd.hDC, nullptr);

    // No copies at all cannot be printed: OK is refused; Cancel leaves everything as it was.
    HGLOBAL modeBefore = pd.hDevMode;
    win::QueueDialogStep([&](HWND dlg) {
        SetDlgItemText(dlg, kCopiesControl, u"0");
        wt::KeyPress(VK_RETURN);
    });
    win::QueueDialogStep([&](HWND dlg) {
        EXPECT_TRUE(IsWindowVisible(dlg)) << "still open";
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kCopiesControl));
        wt::KeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.hDevMode, modeBefore);
    EXPECT_EQ(pd.nCopies, 2);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    Release(pd);
}

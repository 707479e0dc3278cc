// Message boxes: a dialog built in code with the text, a mark for the icon and the button set
// of the type, run on the dialog manager's modal loop; scripted answers for tests.
#include "ControlCommon.h"

#include <algorithm>
#include <functional>
#include <deque>

namespace winctl {
void MarkMessageBox(HWND dlg);

namespace {

struct BoxData {
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    std::vector<int> buttons;
    HWND owner = nullptr;
};

std::deque<win::MessageBoxStep> g_answers;

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

std::vector<int> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

const char16_t* ButtonText(int id)
{
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"&Abort";
    case IDRETRY: return u"&Retry";
    case IDIGNORE: return u"&Ignore";
    case IDYES: return u"&Yes";
    case IDNO: return u"&No";
    case IDTRYAGAIN: return u"&Try Again";
    case IDCONTINUE: return u"&Continue";
    case IDHELP: return u"Help";
    default: return u"";
    }
}

const char16_t* IconMark(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return u"X";
    case MB_ICONQUESTION: return u"?";
    case MB_ICONEXCLAMATION: return u"!";
    case MB_ICONASTERISK: return u"i";
    default: return nullptr;
    }
}

INT_PTR BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* data = reinterpret_cast<BoxData*>(GetWindowLongPtr(h, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtr(h, DWLP_USER, lp);
        return TRUE;
    case WM_COMMAND: {
        if (!data) return FALSE;
        int id = LOWORD(wp);
        if (id == IDHELP) {
            if (data->owner) SendMessage(data->owner, WM_HELP, 0, 0);
            return TRUE;
        }
        bool present = std::find(data->buttons.begin(), data->buttons.end(), id) != data->buttons.end();
        // Esc and the close box cancel only a box that can be cancelled; a lone OK takes them as OK.
        if (id == IDCANCEL && !present) {
            if ((data->type & MB_TYPEMASK) == MB_OK) EndDialog(h, IDOK);
            return TRUE;
        }
        if (present) EndDialog(h, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find(u'\n', start);
        std::u16string line = text.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        out.push_back(line);
        if (nl == std::u16string::npos) break;
        start = nl + 1;
    }
    return out;
}

} // namespace

bool RunMessageBoxAnswer(HWND dialog)
{
    if (g_answers.empty()) return false;
    auto* data = reinterpret_cast<BoxData*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (!data) return false;
    win::MessageBoxStep step = std::move(g_answers.front());
    g_answers.pop_front();
    int id = step(win::MessageBoxInfo{dialog, data->text, data->caption, data->type});
    if (id == 0) return true;
    if (HWND button = GetDlgItem(dialog, id)) {
        PostMessage(button, BM_CLICK, 0, 0);
    } else {
        // An answer the box has no button for is pressed the way a keyboard would: Esc.
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return true;
}

} // namespace winctl

using namespace winctl;

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    BoxData data;
    data.text = text ? text : u"";
    data.caption = caption ? caption : u"Error";
    data.type = type;
    data.buttons = ButtonsOf(type);
    data.owner = owner;
    std::vector<int> shown = data.buttons;
    if (type & MB_HELP) shown.push_back(IDHELP);

    // Layout in dialog units: the icon mark, the text lines, a row of 50x14 buttons.
    std::vector<std::u16string> lines = Lines(data.text);
    size_t longest = 0;
    for (auto& l : lines) longest = std::max(longest, l.size());
    bool icon = IconMark(type) != nullptr;
    int textX = icon ? 32 : 8;
    int textW = static_cast<int>(std::min<size_t>(std::max<size_t>(longest, 1), 90)) * 4;
    int textH = static_cast<int>(lines.size()) * 8 + 4;
    int buttonsW = static_cast<int>(shown.size()) * 54;
    int width = std::max(textX + textW + 8, buttonsW + 12);
    int height = std::max(textH, icon ? 24 : 0) + 16 + 14 + 8;

    res::ResDialog t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    t.cx = static_cast<int16_t>(width);
    t.cy = static_cast<int16_t>(height);
    t.caption = data.caption;
    if (icon) {
        t.controls.push_back({WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0, 8, 8, 16, 16, kIconId, u"Static", IconMark(type)});
    }
    t.controls.push_back({WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, static_cast<int16_t>(textX), 8,
                          static_cast<int16_t>(textW), static_cast<int16_t>(textH), kTextId, u"Static", data.text});
    size_t defIndex = std::min<size_t>(((type & MB_DEFMASK) >> 8), shown.size() - 1);
    int bx = (width - buttonsW) / 2 + 2;
    int by = height - 14 - 8;
    for (size_t i = 0; i < shown.size(); ++i) {
        DWORD style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        t.controls.push_back({style, 0, static_cast<int16_t>(bx + 54 * static_cast<int>(i)), static_cast<int16_t>(by), 50, 14,
                              shown[i], u"Button", ButtonText(shown[i])});
    }
    HWND dlg = CreateDialogIndirectParam(nullptr, t, owner, BoxProc, reinterpret_cast<LPARAM>(&data));
    if (!dlg) return 0;
    MarkMessageBox(dlg);
    // The default button has the focus and answers Enter.
    HWND def = GetDlgItem(dlg, shown[defIndex]);
    SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(shown[defIndex]), 0);
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(def), TRUE);
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: MessageBeep(MB_ICONHAND); break;
    case MB_ICONQUESTION: MessageBeep(MB_ICONQUESTION); break;
    case MB_ICONEXCLAMATION: MessageBeep(MB_ICONEXCLAMATION); break;
    case MB_ICONASTERISK: MessageBeep(MB_ICONASTERISK); break;
    default: break;
    }
    return static_cast<int>(RunModal(dlg, owner));
}

namespace win {
void QueueMessageBoxAnswer(int buttonId)
{
    g_answers.push_back([buttonId](const MessageBoxInfo&) { return buttonId; });
}
void QueueMessageBoxStep(MessageBoxStep step) { g_answers.push_back(std::move(step)); }
void ClearMessageBoxAnswers() { g_answers.clear(); }
size_t PendingMessageBoxAnswers() { return g_answers.size(); }
} // namespace win

// Input method: composition messages, the context's strings, completing and cancelling, and
// compositions arriving from Qt.
#include "TestWindows.h"
#include "win/HostWidgets.h"
#include "win/Imm.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QWidget>

#include <string>
#include <vector>

using namespace wintest;

namespace {

struct Recorder {
    std::vector<std::string> log;
    std::u16string chars;
    bool handleResult = false;
    Handler handler()
    {
        return [this](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            auto str = [&](DWORD kind) {
                HIMC imc = ImmGetContext(h);
                char16_t buf[32] = {};
                LONG n = ImmGetCompositionString(imc, kind, buf, sizeof buf);
                ImmReleaseContext(h, imc);
                std::string s;
                for (LONG i = 0; i < n / 2; ++i) s += std::to_string(static_cast<int>(buf[i])) + ";";
                return s;
            };
            switch (m) {
            case WM_IME_STARTCOMPOSITION: log.push_back("start"); break;
            case WM_IME_ENDCOMPOSITION: log.push_back("end"); break;
            case WM_IME_COMPOSITION:
                if (lp & GCS_RESULTSTR) log.push_back("result " + str(GCS_RESULTSTR));
                else if (lp & GCS_COMPSTR) log.push_back("comp " + str(GCS_COMPSTR));
                else log.push_back("empty");
                if (handleResult) return 0;
                break;
            case WM_IME_NOTIFY:
                if (wp == IMN_OPENCANDIDATE || wp == IMN_CLOSECANDIDATE)
                    log.push_back((wp == IMN_OPENCANDIDATE ? "open " : "close ") + std::to_string(lp));
                break;
            case WM_CHAR: chars += static_cast<char16_t>(wp); break;
            default: break;
            }
            return std::nullopt;
        };
    }
};

// UTF-16 units as the recorder prints them.
std::string Units(const std::u16string& s)
{
    std::string r;
    for (char16_t c : s) r += std::to_string(static_cast<int>(c)) + ";";
    return r;
}

} // namespace

class Ime : public WinTest {};

TEST_F(Ime, PreeditThenCommitGivesTheCompositionSequenceAndCharacters)
{
    Recorder rec;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, rec.handler());
    SetFocus(w);
    win::InjectComposition(u"\u304b", 1);
    win::InjectCommit(u"\u6f22\u5b57");
    env.PumpUntilIdle();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"start", "comp " + Units(u"\u304b"), "result " + Units(u"\u6f22\u5b57"), "end"}));
    EXPECT_EQ(rec.chars, u"\u6f22\u5b57") << "left to the default procedure, the result becomes characters";
    DestroyWindow(w);
}

TEST_F(Ime, CompletingAndCancellingAnOpenComposition)
{
    struct Case {
        DWORD action;
        std::vector<std::string> during;
        std::u16string chars;
    } cases[] = {{CPS_COMPLETE, {"result " + Units(u"\u304b\u306a"), "end"}, u"\u304b\u306a"}, {CPS_CANCEL, {"empty", "end"}, u""}};
    for (auto& k : cases) {
        Recorder rec;
        HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, rec.handler());
        SetFocus(w);
        win::InjectComposition(u"\u304b\u306a", 2);
        env.PumpUntilIdle();
        rec.log.clear();
        HIMC imc = ImmGetContext(w);
        EXPECT_EQ(ImmGetCompositionString(imc, GCS_CURSORPOS, nullptr, 0), 2);
        EXPECT_TRUE(ImmNotifyIME(imc, NI_COMPOSITIONSTR, k.action, 0));
        EXPECT_EQ(rec.log, k.during) << "the messages come during the call";
        EXPECT_FALSE(ImmNotifyIME(imc, NI_COMPOSITIONSTR, k.action, 0)) << "nothing open any more";
        ImmReleaseContext(w, imc);
        env.PumpUntilIdle();
        EXPECT_EQ(rec.chars, k.chars);
        DestroyWindow(w);
    }
}

TEST_F(Ime, QtInputMethodEventsReachTheFocusedWindow)
{
    Recorder rec;
    rec.handleResult = true;
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, top, rec.handler());
    SetFocus(child);
    auto* host = static_cast<QWidget*>(win::HostWidgetOf(top));
    ASSERT_TRUE(host);
    QInputMethodEvent preedit(QString::fromUtf8("\xe3\x81\x8b"), {});
    QCoreApplication::sendEvent(host, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xe6\xbc\xa2"));
    QCoreApplication::sendEvent(host, &commit);
    env.PumpUntilIdle();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"start", "comp " + Units(u"\u304b"), "result " + Units(u"\u6f22"), "end"}));
    EXPECT_TRUE(rec.chars.empty()) << "a window that takes the result itself gets no characters";
    DestroyWindow(top);
}

TEST_F(Ime, CandidateListsOpenAndCloseWithinAComposition)
{
    Recorder rec;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, rec.handler());
    SetFocus(w);
    // The input method's list: only while composing, once per change, closed by the commit.
    win::InjectCandidateList(true);
    env.PumpUntilIdle();
    EXPECT_TRUE(rec.log.empty()) << "no list without a composition";
    win::InjectComposition(u"\u304b\u3093\u3058", 3);
    win::InjectCandidateList(true);
    win::InjectCandidateList(true);
    win::InjectCommit(u"\u6f22\u5b57");
    env.PumpUntilIdle();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"start", "comp " + Units(u"\u304b\u3093\u3058"), "open 1", "close 1",
                                                 "result " + Units(u"\u6f22\u5b57"), "end"}));

    // The program opens and closes lists itself; cancelling closes what is open.
    rec.log.clear();
    HIMC imc = ImmGetContext(w);
    EXPECT_FALSE(ImmNotifyIME(imc, NI_OPENCANDIDATE, 0, 0)) << "nothing is being composed";
    win::InjectComposition(u"\u304b", 1);
    env.PumpUntilIdle();
    rec.log.clear();
    EXPECT_TRUE(ImmNotifyIME(imc, NI_OPENCANDIDATE, 0, 0));
    EXPECT_FALSE(ImmNotifyIME(imc, NI_OPENCANDIDATE, 0, 0)) << "already open";
    EXPECT_TRUE(ImmNotifyIME(imc, NI_CLOSECANDIDATE, 0, 0));
    EXPECT_TRUE(ImmNotifyIME(imc, NI_OPENCANDIDATE, 1, 0));
    EXPECT_FALSE(ImmNotifyIME(imc, NI_OPENCANDIDATE, 4, 0)) << "lists 0 to 3 only";
    EXPECT_TRUE(ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"open 1", "close 1", "open 2", "close 2", "empty", "end"}));
    ImmReleaseContext(w, imc);
    DestroyWindow(w);
}

// Dialog objects of the application framework: CDialog over the dialog manager (modal and
// modeless, templates from the resource bundle or in memory) and dialog data exchange.
// A CDialog subclasses its dialog window when it receives WM_INITDIALOG, so its message map
// sees everything after that; OK and Cancel end it unless the map handles them.
#pragma once

#include "framework/CString.h"
#include "resources/ResourceData.h"
#include "win/Dialogs.h"
#include "winfw/Wnd.h"

#include <functional>

class CDialog;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    bool m_bEditLastControl = false;

    HWND PrepareCtrl(int id);     // the control, remembered for a failing validation
    HWND PrepareEditCtrl(int id); // the same, for edits (their text is selected on failure)
    // Ends the exchange as failed: focus goes back to the last control prepared.
    [[noreturn]] void Fail();
};

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT idTemplate, CWnd* parent = nullptr) : m_nIDTemplate(idTemplate), m_pParentWnd(parent) {}
    // A template in memory instead of a bundle id; the template must outlive the dialog.
    explicit CDialog(const res::ResDialog* dialogTemplate, CWnd* parent = nullptr)
        : m_pTemplate(dialogTemplate), m_pParentWnd(parent)
    {
    }

    virtual INT_PTR DoModal();
    // A dialog made without a template runs modally from one in memory (kept by the caller
    // until DoModal returns).
    BOOL InitModalIndirect(const res::ResDialog* dialogTemplate, CWnd* parent = nullptr)
    {
        if (!dialogTemplate) return FALSE;
        m_pTemplate = dialogTemplate;
        m_nIDTemplate = 0;
        if (parent) m_pParentWnd = parent;
        return TRUE;
    }
    BOOL Create(UINT idTemplate, CWnd* parent = nullptr);
    BOOL CreateIndirect(const res::ResDialog& dialogTemplate, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    // Moves data between the controls and the members; FALSE when a validation failed (the
    // user has been told, and the control has the focus).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    const res::ResDialog* m_pTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDHelp = 0;

protected:
    friend INT_PTR CDialogInitProc(HWND, UINT, WPARAM, LPARAM);
    HWND OwnerWindow() const;
    bool LoadTemplate(res::ResDialog& t) const;
    bool m_modal = false;
};

// A dialog that may have a background colour of its own: the dialog and its static texts,
// check boxes and radio buttons are drawn on it.
class CDialogEx : public CDialog {
    WZ_MESSAGE_MAP()
public:
    using CDialog::CDialog;
    ~CDialogEx() override;
    void SetBackgroundColor(COLORREF color, BOOL repaint = TRUE);
    BOOL OnEraseBkgnd(CDC* dc) override;

protected:
    LRESULT OnCtlColor(WPARAM dc, LPARAM control);
    HBRUSH m_brBack = nullptr;
    COLORREF m_clrBack = 0;
};

// Runs 'exchange' (a DoDataExchange) on 'dx' for dialogs and form views alike: FALSE when a
// validation failed (the user has been told, and the control has the focus).
BOOL RunDataExchange(CDataExchange& dx, const std::function<void(CDataExchange*)>& exchange);

// Exchange functions. Text: strings and numbers (numbers that do not parse fail with a
// message); check boxes (0, 1, 2); a radio group by the index of its checked button (-1 for
// none), starting at the group's first button; list and combo selections by index or text.
// Binds 'control' (an object of a control class) to the dialog's control 'id' the first time: the
// object takes the control's window over, so its message map and virtuals see its messages.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);

// Makes AfxMessageBox and CWnd::MessageBox show the dialog manager's message boxes (with their
// scripted answers in tests) instead of answering without a window.
void AfxUseDialogMessageBoxes();

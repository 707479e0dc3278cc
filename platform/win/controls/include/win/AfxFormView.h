// The framework's form view: a view whose window is a child dialog made from a template (of the
// resource bundle or in memory), scrolled like any scroll view when the frame is smaller than
// the form. Its controls exchange data with the members through DoDataExchange and the DDX_*
// functions of AfxDialog.h; the dialog manager gives it Tab, arrow and mnemonic navigation.
#pragma once

#include "win/AfxDialog.h"
#include "winfw/DocView.h"

class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
    WZ_MESSAGE_MAP()
public:
    explicit CFormView(UINT idTemplate) : m_nIDTemplate(idTemplate) {}
    // A template in memory instead of a bundle id; the template must outlive the view.
    explicit CFormView(const res::ResDialog* dialogTemplate) : m_pTemplate(dialogTemplate) {}

    // Makes the form as a child of 'parent' at 'rc' with the template's controls; 'context' (a
    // CCreateContext) joins it to its document as a view.
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                void* context = nullptr) override;

    virtual void DoDataExchange(CDataExchange* dx);
    // Moves data between the controls and the members; FALSE when a validation failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Loads the controls from the members, then the scroll view's first update.
    void OnInitialUpdate() override;
    void OnDraw(CDC*) override {}
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    UINT m_nIDTemplate = 0;
    const res::ResDialog* m_pTemplate = nullptr;

protected:
    friend INT_PTR CFormViewInitProc(HWND, UINT, WPARAM, LPARAM);
    // Keeps the control that had the focus, so that coming back to the view restores it.
    void SaveFocusControl();
    HWND m_hWndFocus = nullptr;
};

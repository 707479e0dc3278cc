// The framework's file dialog object. Classic style runs GetOpenFileName/GetSaveFileName with
// the object's OPENFILENAME (m_ofn) and turns the dialog's notifications into the virtuals
// OnInitDone, OnFileNameChange, OnFolderChange, OnTypeChange and OnFileNameOK. The newer style
// keeps an item dialog (win/ShellDialogs.h) beside m_ofn: ApplyOFNToShellDialog and
// UpdateOFNFromShellDialog copy between the two, DoModal shows it and maps its events onto the
// same virtuals, and callers may customise it or show it themselves through its interfaces.
// m_hWnd is the dialog window while it is up: the file-name box is its control 1148, the
// file-type box control 1136.
#pragma once

#include "framework/CString.h"
#include "framework/CollectionBase.h"
#include "win/AfxDialog.h"
#include "win/CommDlg.h"
#include "win/ShellDialogs.h"

#include <vector>

class CFileDialog : public CDialog {
public:
    // 'filter' is "Description|*.a;*.b|...|" ('|' becomes the separator of m_ofn.lpstrFilter).
    explicit CFileDialog(BOOL openFileDialog, LPCWSTR defExt = nullptr, LPCWSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                         CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    ~CFileDialog() override;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK or IDCANCEL.
    INT_PTR DoModal() override;

    OPENFILENAMEW m_ofn{};
    BOOL m_bOpenFileDialog;
    CString m_strFilter;

    // The chosen name: the full path, its name part, extension (without the dot), the name
    // without extension, and the folder. While the dialog is up they describe the name being
    // confirmed (OnFileNameOK) or the text in the name box.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // Several names (OFN_ALLOWMULTISELECT): walk them as full paths.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // While the dialog is up.
    void SetControlText(int id, LPCWSTR text);
    void HideControl(int id);
    void SetDefExt(LPCWSTR ext);

    // The newer style (null in the classic style). The caller releases what it gets.
    BOOL IsVistaStyle() const { return m_pIFileDialog != nullptr; }
    IFileOpenDialog* GetIFileOpenDialog();
    IFileSaveDialog* GetIFileSaveDialog();
    IFileDialogCustomize* GetIFileDialogCustomize();
    void ApplyOFNToShellDialog();
    void UpdateOFNFromShellDialog();

protected:
    // TRUE keeps the dialog open (the name is refused).
    virtual BOOL OnFileNameOK() { return FALSE; }
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}
    // The newer style's custom controls.
    virtual void OnItemSelected(DWORD, DWORD) {}
    virtual void OnButtonClicked(DWORD) {}
    virtual void OnCheckButtonToggled(DWORD, BOOL) {}
    virtual void OnControlActivating(DWORD) {}

    std::vector<char16_t> m_fileBuffer; // m_ofn.lpstrFile points here unless a caller points it elsewhere
    std::u16string m_defExt;
    IFileDialog* m_pIFileDialog = nullptr;

private:
    bool m_confirming = false; // inside OnFileNameOK: the names are the ones being confirmed
    friend UINT_PTR CFileDialogHook(HWND, UINT, WPARAM, LPARAM);
    friend class CFileDialogSink;
    std::vector<std::u16string> Paths() const;
};

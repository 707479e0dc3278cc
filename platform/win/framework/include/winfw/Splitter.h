// A splitter: a grid of panes (views) separated by bars the user drags. Pane ids are
// AFX_IDW_PANE_FIRST + 16 * row + column; the frame's active view is the active pane.
#pragma once

#include "winfw/DocView.h"
#include "winfw/WinApp.h"

#include <vector>

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
    WZ_MESSAGE_MAP()
public:
    CSplitterWnd() = default;

    // A fixed grid of rows x columns, created as a child of 'parent' with the given id.
    virtual BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                              UINT id = AFX_IDW_PANE_FIRST);
    virtual BOOL CreateView(int row, int col, CRuntimeClass* viewClass, SIZE initialSize, CCreateContext* context);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void SetRowInfo(int row, int ideal, int min);
    void SetColumnInfo(int col, int ideal, int min);
    void GetRowInfo(int row, int& current, int& min) const;
    void GetColumnInfo(int col, int& current, int& min) const;
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    BOOL IsChildPane(CWnd* wnd, int* row, int* col) const;
    virtual CWnd* GetActivePane(int* row = nullptr, int* col = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* wnd = nullptr);
    virtual void RecalcLayout();

    // Bar geometry: the width of a splitter bar and the border kept around panes.
    int m_cxSplitter = 7, m_cySplitter = 7;
    int m_cxBorder = 0, m_cyBorder = 0;

    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnPaint() override;
    void OnCaptureChanged(CWnd* wnd) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    struct RowColInfo {
        int minSize = 0;
        int idealSize = 0;
        int currentSize = 0;
    };
    // The bar under a point: (true, index) for a column bar, (false, index) for a row bar.
    bool HitBar(CPoint pt, bool& vertical, int& index) const;
    int m_nRows = 0, m_nCols = 0;
    std::vector<RowColInfo> m_rows, m_cols;
    bool m_tracking = false;
    bool m_trackVertical = false;
    int m_trackIndex = -1;
    int m_trackOffset = 0;
};

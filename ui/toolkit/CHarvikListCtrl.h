#pragma once
// A CCustomListCtrl with in-place editing of a cell or a column heading, click hit tests that
// also answer below the last row, and a selection mark of its own that outlives the control's.
#include <memory>
#include <string>

#include "ui/toolkit/CCustomListCtrl.h"

namespace ui {

class CDynEditBox;

class CHarvikListCtrl : public CCustomListCtrl {
public:
    // The row that stands for a column's heading in beginEdit.
    static constexpr int kHeadingRow = -2;
    // The control id of the in-place edit box, as its reports carry it.
    static constexpr unsigned kEditBoxId = 274;

    explicit CHarvikListCtrl(QWidget* parent = nullptr);
    ~CHarvikListCtrl() override;

    // Inserts a column once: an index already among the columns is returned unchanged.
    int insertColumn(int column, const std::string& heading, int format, int width, int subItem, bool addTip,
                     const char* tip) override;
    bool getMissingText(std::string& text, int item, int flag) override;
    virtual void setSelectionMark(int row);
    // Lays out the work areas of lists that have them; nothing here.
    virtual void updateWorkAreas();

    // Opens an in-place edit of a cell, or of column's heading for kHeadingRow.
    void beginEdit(int row, int column);
    bool isEditing() const { return m_editing; }
    CDynEditBox* editBox() const { return m_editBox.get(); }
    // The text of the current or last edit; after an accepted edit, the new text.
    std::string getEditText() const { return m_editText; }

    // The column under x (area coordinates); -1 and false when none. Remembered as the last hit.
    bool columnFromX(int& column, int x);
    int lastHitColumn() const { return m_hitColumn; }
    // The row at y, counting on past the last row as if the list went on (within bounds).
    bool rowFromY(int& row, int x, int y) const;
    // The control's mark and true; when it has none, the stored mark and false.
    bool getSelectionMark(int& row) const;

    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Click handlers of the lists built on this one; each ends with the list's own handling.
    virtual void onLeftButtonDown(QMouseEvent* event);
    virtual void onRightButtonDown(QMouseEvent* event);
    // The click rules of the derived lists. Left: mark the row hit (or none) and remember the
    // column. Right: the same, and no mark when the control's own mark ended up elsewhere.
    void markingLeftClick(QMouseEvent* event);
    void markingRightClick(QMouseEvent* event);

    void endEdit();
    void cancelEdit();

private:
    void closeEditBox();

    int m_highestColumn = -1;
    std::string m_editText;
    std::unique_ptr<CDynEditBox> m_editBox;
    int m_hitColumn = -1;
    int m_storedMark = -1;
    int m_editRow = 0;
    int m_editColumn = 0;
    bool m_editing = false;
};

} // namespace ui

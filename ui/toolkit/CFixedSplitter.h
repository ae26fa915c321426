#pragma once
// A static splitter of rows and columns whose bars can be fixed: the group overview's rows of
// meter panes (fixed, a thin bar) and the power view's two lists (movable).
//
// Each pane sits in a cell; the columns are shared by all rows, as in a grid: dragging a
// column's bar in one row moves it in every row. A fixed splitter ignores drags on its bars
// and never changes the cursor over them, so the panes keep their sizes.
//
//   CFixedSplitter splitter(false, 2);
//   splitter.createStatic(parent, rows, 2);
//   splitter.createView(0, 0, header, {headerWidth, rowHeight});
//   splitter.createView(0, 1, pane, {paneWidth, rowHeight});
//
// A cell's size is the size it was given; the last row and the last column take what is left.
#include <vector>

#include <QSize>
#include <QWidget>

class QSplitter;

namespace ui {

class CFixedSplitter : public QWidget {
public:
    // A bar width above 0 is the width of every bar; 0 keeps the platform's width.
    CFixedSplitter(bool movable, int barWidth, QWidget* parent = nullptr);

    // Lays out rows x columns empty cells inside the parent (the splitter fills it and follows
    // its size when the parent has no layout of its own); false for
    // fewer than one row or column or when called twice.
    bool createStatic(QWidget* parent, int rows, int columns);
    // Puts the pane into the cell with its first size; the splitter owns it from then on.
    // False when the cell does not exist or holds a pane already.
    bool createView(int row, int column, QWidget* pane, QSize size);
    // The pane of a cell; null when there is none.
    QWidget* getPane(int row, int column) const;
    // The cell's pane takes the keyboard focus.
    void setActivePane(int row, int column);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return m_columns; }
    bool isMovable() const { return m_movable; }
    int barWidth() const;
    // The widths of the columns and the heights of the rows as they stand.
    std::vector<int> columnWidths() const;
    std::vector<int> rowHeights() const;

private:
    void resizeEvent(QResizeEvent* event) override;
    // A drag in one row moved its columns: every other row takes the same widths.
    void alignColumns(QSplitter* moved);
    void fixBars(QSplitter* splitter);

    bool m_movable;
    int m_barWidth;
    int m_columns = 0;
    QSplitter* m_vertical = nullptr;
    std::vector<QSplitter*> m_rows;
    std::vector<std::vector<QWidget*>> m_cells;
    std::vector<int> m_firstHeights;
    std::vector<int> m_firstWidths;
};

} // namespace ui

#pragma once
// The report-style list under every list of the program (devices, channels, power groups). It
// draws every row itself: its own background, column, cell and alternate-row colours, its own
// grid lines, Tahoma text shortened with "...", images in chosen columns and progress bars
// inside cells; its header (CAdvHeaderCtrl) paints itself in flat mode, columns can be hidden,
// and column widths are kept in the profile.
//
// Built on QTableView with a model of its own; the view supplies scrolling, the selection and
// the header, the list paints the rows. Coordinates of rows and cells are those of the area
// below the header (the viewport), which is where the rows live.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTableView>

#include "ui/platform/Colorref.h"
#include "ui/platform/ImageList.h"
#include "ui/platform/Rect.h"
#include "ui/platform/Wnd.h"

class QProgressBar;

namespace ui {

class CAdvHeaderCtrl;
class CustomListModel;
class Dc;

// Rectangle kinds of getItemRect and getSubItemRect.
enum : int { LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2 };
// Column justification.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2, LVCFMT_JUSTIFYMASK = 3 };
// Extended styles the list reacts to.
enum : unsigned { LVS_EX_GRIDLINES = 0x1, LVS_EX_TRACKSELECT = 0x8 };

// The record a header right click fills; WM_APP_HEADER_RCLICK carries its address, valid until
// the next right click in the header.
struct ListHeaderClick {
    WndHandle list = 0;
    int item = -1;
    int subItem = -1;
    QPoint point;        // the point hit-tested in the list
    QPoint mousePosition; // the click in screen coordinates
};

class CCustomListCtrl : public QTableView, public Wnd {
public:
    // The owner of an owner-data list: it answers for the text and image of every cell when the
    // list paints, so the list itself holds nothing but the number of items. Called on the
    // user-interface thread.
    class ICellSource {
    public:
        virtual ~ICellSource() = default;
        // False when the cell has nothing to show; an image below 0 means none.
        virtual bool getCell(int item, int subItem, std::string& text, int& image) = 0;
    };

    // Orders two items by their item data; the data of sortItems is passed on.
    using CompareFunc = int (*)(LPARAM first, LPARAM second, LPARAM data);

    explicit CCustomListCtrl(QWidget* parent = nullptr);
    ~CCustomListCtrl() override;

    virtual bool getItemRect(int item, Rect& rect, int code) const;
    virtual bool getSubItemRect(int item, int subItem, int code, Rect& rect) const;
    virtual bool sortItems(CompareFunc compare, LPARAM data, int sortColumn, bool ascending);
    // Each returns the new item's index, or -1.
    virtual int insertItem(int item, const std::string& text, int image, LPARAM data);
    virtual int insertItem(int item, const std::string& text, int image);
    virtual int insertItem(int item, const std::string& text);
    virtual bool deleteItem(int item);
    virtual bool deleteAllItems();
    // Texts from the string table; tipId -1 adds no tip, an empty tip string uses the heading.
    virtual int insertColumnRes(int column, unsigned headingId, int format, int width, int subItem,
                                bool addTip, int tipId);
    // The new column's index, or -1. With addTip the heading gets a tool tip: the tip text, or
    // the heading when there is none.
    virtual int insertColumn(int column, const std::string& heading, int format, int width, int subItem,
                             bool addTip, const char* tip);
    virtual bool setColumnWidth(int column, int width);
    // Removes the last column (the lists add and drop trailing group columns only).
    bool deleteLastColumn();
    virtual void setBkColor(COLORREF colour);
    virtual COLORREF getBkColor() const;
    // Nested: painting resumes when every suspension has been lifted.
    virtual void setRedraw(bool on);
    // The tool tip over an item's icon; none in a plain list.
    virtual bool getMissingText(std::string& text, int item, int flag);

    // Owner data: from now on the list shows count items whose cells the source gives; each
    // cell draws its own image in column 0 and in the image columns. Not owned.
    void setOwnerData(ICellSource* source) { m_cellSource = source; }
    bool isOwnerData() const { return m_cellSource != nullptr; }
    // Sets the number of owner-data items; the selection and marks are cleared.
    void setItemCount(int count);
    // Repaints the items first to last.
    void redrawItems(int first, int last);

    // Items and columns.
    int getItemCount() const;
    int getColumnCount() const;
    bool setItemText(int item, int subItem, const std::string& text);
    std::string getItemText(int item, int subItem) const;
    bool setItemData(int item, LPARAM data);
    LPARAM getItemData(int item) const;
    bool setItemImage(int item, int image);
    int getItemImage(int item) const;
    // A small image in front of the text of a column from 1 (sub-item images); -1 removes it.
    bool setSubItemImage(int item, int subItem, int image);
    // In owner data, the image the owner gives for the cell (also for column 0).
    int getSubItemImage(int item, int subItem) const;
    int getColumnWidth(int column) const;
    int getColumnFormat(int column) const;
    bool getColumnText(int column, std::string& text) const;
    bool setColumnText(int column, const std::string& text);
    // The columns in display order.
    std::vector<int> getColumnOrderArray() const;

    // Rows, hit tests, selection.
    int getTopIndex() const;
    // The row under a point of the row area, or -1.
    int hitTest(const QPoint& point) const;
    // The row and column under a point; false when no row is hit.
    bool subItemHitTest(const QPoint& point, int& item, int& subItem) const;
    bool isSelected(int item) const;
    std::vector<int> getSelectedItems() const;
    void setItemSelected(int item, bool selected);
    // The control's selection mark (the anchor of keyboard and mouse selection); -1 when none.
    int getControlSelectionMark() const { return m_selectionMark; }
    void setControlSelectionMark(int item) { m_selectionMark = item; }
    // The item hot-tracked under the mouse; -1 when none.
    void setHotItem(int item);
    int getHotItem() const { return m_hotItem; }
    unsigned getExtendedStyle() const { return m_extendedStyle; }
    void setExtendedStyle(unsigned style);

    // Columns shown and hidden.
    bool showColumn(int column, bool show);
    bool isColumnHidden(int column) const;
    bool getColumnRect(int column, Rect& rect) const;
    void saveColumnWidths(unsigned long listId) const;
    void loadColumnWidths(unsigned long listId);

    // Colours.
    void addColumnColor(int firstColumn, int lastColumn, COLORREF colour);
    void setCellColor(int column, int row, COLORREF colour);
    void setCellTextColor(int column, int row, COLORREF colour);
    void clearColumnColors(bool redraw);
    void clearCellColors(bool redraw);
    void clearCellTextColors(bool redraw);
    // A negative colour derives the shade from the background.
    void setAlternateRowColor(bool on, long colour);
    void setTextColor(COLORREF colour);
    COLORREF getTextColor() const { return m_textColour; }
    // Refused while the list draws the standard grid lines (LVS_EX_GRIDLINES).
    bool setGridLines(bool on, bool dotted, bool redraw);
    // A negative colour stands for COLOR_GRAYTEXT.
    void setGridLineColor(long colour, bool redraw);
    // The colours a cell is drawn with, when neither selected nor focused.
    COLORREF cellBackground(int column, int row) const;
    COLORREF cellTextColor(int column, int row) const;

    // Images: the normal list for image columns, the small one elsewhere.
    void setImageColumn(int column);
    void setImageList(std::shared_ptr<const ImageList> normal, std::shared_ptr<const ImageList> small);

    // The tip over an item's icon at a point of the row area; none elsewhere.
    std::optional<std::string> itemTipAt(const QPoint& point);

    // Progress bars inside cells.
    void setProgress(int item, int subItem, int lower, int upper, int heightPercent);
    void setProgressPos(int item, int position);
    // The bar of an item; null when none (for tests and the views' own checks).
    QProgressBar* progressBar(int item) const;

    // Header look and the sort mark.
    void setFlatScrollBars(bool on);
    bool isFlat() const { return m_flat; }
    void setHeaderColors(COLORREF text, COLORREF fill, COLORREF frame, long background, int rounding);
    void setSortIndicator(int column, bool ascending);
    int getSortColumn() const { return m_sortColumn; }
    bool isSortAscending() const { return m_sortAscending; }
    CAdvHeaderCtrl* advHeader() const { return m_header; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;

    // The nearest enclosing window that takes messages; null when none.
    Wnd* parentWnd() const;
    CustomListModel& listModel() const { return *m_model; }

private:
    friend class CAdvHeaderCtrl;

    struct ColumnColour {
        int first;
        int last;
        COLORREF colour;
    };
    struct CellColour {
        int column;
        int row;
        COLORREF colour;
    };
    struct ProgressEntry;

    void drawRow(Dc& dc, int row, const Rect& bounds) const;
    void eraseBackground(Dc& dc) const;
    COLORREF alternateColour() const;
    COLORREF gridColour() const;
    COLORREF headerBackground() const;
    void placeProgressBar(ProgressEntry& entry) const;
    void placeProgressBars();
    void applyScrollBarColours();
    // Hidden columns keep width 0 even when their divider is dragged.
    void collapseHiddenColumns();
    void shiftItemKeyedState(int from, int by);
    void redraw();

    CustomListModel* m_model;
    CAdvHeaderCtrl* m_header;
    ICellSource* m_cellSource = nullptr;
    std::vector<ColumnColour> m_columnColours;
    std::vector<CellColour> m_cellColours;
    std::vector<CellColour> m_cellTextColours;
    COLORREF m_background;
    COLORREF m_textColour;
    bool m_alternate = true;
    long m_alternateColour = -1;
    bool m_gridLines = false;
    bool m_gridDotted = false;
    long m_gridColour = -1;
    bool m_flat = false;
    COLORREF m_headerText = RGB(220, 230, 255);
    COLORREF m_headerFill = RGB(64, 64, 128);
    COLORREF m_headerFrame = RGB(16, 16, 32);
    long m_headerBackground = -1;
    int m_headerRounding = 4;
    std::map<int, int> m_hiddenColumns;  // column -> remembered width
    std::vector<int> m_imageColumns;
    std::shared_ptr<const ImageList> m_normalImages;
    std::shared_ptr<const ImageList> m_smallImages;
    std::map<int, std::unique_ptr<ProgressEntry>> m_progress;
    std::map<int, std::string> m_headingTips;  // column -> tip text
    int m_redrawSuspended = 0;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    int m_selectionMark = -1;
    int m_hotItem = -1;
    unsigned m_extendedStyle = 0;
    ListHeaderClick m_headerClick;
};

} // namespace ui

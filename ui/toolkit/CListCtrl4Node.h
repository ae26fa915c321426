#pragma once
// The control of the device and power-group lists: one row dragged onto another under the
// rule of its owner, scrolling by itself while the drag is near the top or bottom, the Delete
// key told to the parent, and the names of the two clipboard formats for nodes.
#include <memory>
#include <vector>

#include <QCursor>

#include "ui/toolkit/CHarvikListCtrl.h"

class QLabel;

namespace ui {

class CListCtrl4Node : public CHarvikListCtrl {
public:
    // What may be dragged where, decided by the owning view.
    class IDragAndDropCtrl {
    public:
        virtual ~IDragAndDropCtrl() = default;
        virtual bool canDrag(int row) = 0;
        virtual bool canDrop(int sourceRow, int targetRow) = 0;
        virtual void drop(int sourceRow, int targetRow) = 0;
    };

    // The clipboard is the owning view's own; these names tell its two kinds of entry apart.
    static constexpr const char* kCopyFormat = "List Control Node Copy";
    static constexpr const char* kCutFormat = "List Control Node Cut";

    // The controller is not owned and may be null (nothing can be dragged then).
    explicit CListCtrl4Node(IDragAndDropCtrl* dragControl, QWidget* parent = nullptr);
    ~CListCtrl4Node() override;

    unsigned copyFormat() const { return m_copyFormat; }
    unsigned cutFormat() const { return m_cutFormat; }

    void updateWorkAreas() override;
    const std::vector<Rect>& workAreas() const { return m_workAreas; }

    bool isDragging() const { return m_dragging; }
    int dragSource() const { return m_sourceRow; }
    int dragTarget() const { return m_targetRow; }

    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    void onLeftButtonDown(QMouseEvent* event) override;
    void onRightButtonDown(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Starts a drag of the row when the controller allows it; true when it started.
    bool beginDrag(int row);
    void updateTarget(const QPoint& point);
    void endDrag(bool dropIt);
    void autoScroll();
    // Which edge zone a point of the area lies in: -1 top, 1 bottom, 0 neither.
    int zoneOf(const QPoint& point) const;
    void moveDragImage(const QPoint& point);

    unsigned m_copyFormat;
    unsigned m_cutFormat;
    int m_zoneHeight;
    int m_scrollPeriodMs = 100;
    bool m_dragging = false;
    std::unique_ptr<QLabel> m_dragImage;
    QPoint m_hotSpot;
    QCursor m_previousCursor;
    int m_targetRow = -1;
    int m_sourceRow = -1;
    IDragAndDropCtrl* m_dragControl;
    // Where a left press landed, to tell a drag from a click; -1 when no row.
    int m_pressRow = -1;
    QPoint m_pressPoint;
    QPoint m_lastMousePoint;
    std::vector<Rect> m_workAreas;
};

} // namespace ui

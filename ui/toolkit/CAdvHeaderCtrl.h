#pragma once
// The header of a CCustomListCtrl: painted by the program in flat mode (rounded column boxes,
// its own sort triangles), tool tips over headings, a right click reported to the list's
// parent, hidden columns kept shut while dividers are dragged, and the parent told to lay
// itself out again while and after a divider moves.
#include <optional>
#include <string>

#include <QHeaderView>

namespace ui {

class CCustomListCtrl;

class CAdvHeaderCtrl : public QHeaderView {
public:
    explicit CAdvHeaderCtrl(CCustomListCtrl& list);

    // The tip of the heading under a point of the header; none for a column without one.
    std::optional<std::string> headingTipAt(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void paintFlat();
    void relayoutParent(bool post);

    CCustomListCtrl& m_list;
    bool m_dividerDrag = false;
};

} // namespace ui

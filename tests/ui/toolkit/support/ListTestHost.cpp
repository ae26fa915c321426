/*
 * Fills a list control and drives it with real Qt mouse events sent to its viewport, in whose
 * coordinates cellCentre gives its points. pressAt, dragMoveTo and releaseAt in turn make up a
 * drag.
 */
#include "tests/ui/toolkit/support/ListTestHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace uitest {

void fillList(ui::CCustomListCtrl& list, const std::vector<std::string>& headings,
              const std::vector<std::vector<std::string>>& rows)
{
    for (size_t column = 0; column < headings.size(); ++column)
        list.insertColumn(static_cast<int>(column), headings[column], ui::LVCFMT_LEFT, 80,
                          static_cast<int>(column), false, nullptr);
    for (size_t row = 0; row < rows.size(); ++row) {
        // The other cells go to the index insertItem returns, not to the loop's row; at(0) throws
        // on a row without texts.
        const int item = list.insertItem(static_cast<int>(row), rows[row].at(0), -1, static_cast<ui::LPARAM>(row));
        for (size_t column = 1; column < rows[row].size(); ++column)
            list.setItemText(item, static_cast<int>(column), rows[row][column]);
    }
}

QPoint cellCentre(const ui::CCustomListCtrl& list, int row, int column)
{
    ui::Rect cell;
    list.getSubItemRect(row, column, ui::LVIR_LABEL, cell);
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

void pressAt(ui::CCustomListCtrl& list, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(list.viewport(), button, modifiers, point);
}

void releaseAt(ui::CCustomListCtrl& list, Qt::MouseButton button, QPoint point)
{
    QTest::mouseRelease(list.viewport(), button, {}, point);
}

void clickAt(ui::CCustomListCtrl& list, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(list.viewport(), button, modifiers, point);
}

void dragMoveTo(ui::CCustomListCtrl& list, QPoint point)
{
    // A move has no button of its own, hence NoButton, while the held left button goes into the
    // buttons state.
    QMouseEvent move(QEvent::MouseMove, point, list.viewport()->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
}

void activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    // The result is dropped on purpose: a window still inactive after 2000 ms fails nothing here.
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&window, 2000);
}

} // namespace uitest

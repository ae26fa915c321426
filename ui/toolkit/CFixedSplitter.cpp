/*
 * Builds a grid out of nested Qt splitters: one vertical splitter holds a horizontal one for each
 * row, and each of these holds the cells. createStatic sets up the grid with empty placeholders
 * and must succeed before createView can swap panes in. The wanted sizes live in m_firstHeights
 * and m_firstWidths; createView and drags write them, and resizeEvent turns them into real sizes
 * through fillLast. Column widths are one list for all rows, so alignColumns repeats a drag in the
 * other rows.
 */
#include "ui/toolkit/CFixedSplitter.h"

#include <algorithm>
#include <numeric>

#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace ui {

namespace {

// Sizes that keep every cell but the last at its wanted size, the last taking the rest.
QList<int> fillLast(const std::vector<int>& wanted, int total, int barWidth)
{
    QList<int> sizes;
    int used = 0;
    for (size_t i = 0; i + 1 < wanted.size(); ++i) {
        sizes.append(wanted[i]);
        used += wanted[i];
    }
    // There is one bar fewer than there are cells. For wanted {100, 50}, a total of 300 and bars
    // of 2, used is 100 and the last cell gets 300 - 100 - 2 = 198; its wanted 50 is not read.
    // When the total is too small the last cell gets 0, not a negative size.
    const int bars = barWidth * static_cast<int>(wanted.size() - 1);
    sizes.append(std::max(0, total - used - bars));
    return sizes;
}

} // namespace

CFixedSplitter::CFixedSplitter(bool movable, int barWidth, QWidget* parent)
    : QWidget(parent), m_movable(movable), m_barWidth(barWidth)
{
}

bool CFixedSplitter::createStatic(QWidget* parent, int rows, int columns)
{
    // m_vertical doubles as the mark that the grid exists, so a second call changes nothing.
    if (m_vertical || rows < 1 || columns < 1)
        return false;
    setParent(parent);
    m_columns = columns;
    m_vertical = new QSplitter(Qt::Vertical, this);
    m_vertical->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_vertical);
    for (int row = 0; row < rows; ++row) {
        auto* line = new QSplitter(Qt::Horizontal, m_vertical);
        line->setChildrenCollapsible(false);
        for (int column = 0; column < columns; ++column)
            line->addWidget(new QWidget(line));
        fixBars(line);
        connect(line, &QSplitter::splitterMoved, this, [this, line] { alignColumns(line); });
        m_vertical->addWidget(line);
        m_rows.push_back(line);
    }
    fixBars(m_vertical);
    connect(m_vertical, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_vertical->sizes();
        m_firstHeights.assign(sizes.begin(), sizes.end());
    });
    m_cells.assign(rows, std::vector<QWidget*>(columns, nullptr));
    m_firstHeights.assign(rows, 0);
    m_firstWidths.assign(columns, 0);
    if (parent) {
        // The splitter fills its parent and follows its size.
        if (!parent->layout()) {
            auto* fill = new QVBoxLayout(parent);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(this);
        }
        resize(parent->size());
        show();
    }
    return true;
}

void CFixedSplitter::fixBars(QSplitter* splitter)
{
    if (m_barWidth > 0)
        splitter->setHandleWidth(m_barWidth);
    // Handle 0 lies before the first widget and is not shown, so the bars start at 1.
    for (int i = 1; i < splitter->count(); ++i) {
        QSplitterHandle* bar = splitter->handle(i);
        if (!m_movable) {
            // A disabled bar takes no drag; without a cursor of its own it shows the parent's.
            bar->setEnabled(false);
            bar->unsetCursor();
        }
    }
}

bool CFixedSplitter::createView(int row, int column, QWidget* pane, QSize size)
{
    if (!pane || row < 0 || column < 0 || row >= rowCount() || column >= m_columns || m_cells[row][column])
        return false;
    QSplitter* line = m_rows[row];
    QWidget* placeholder = line->widget(column);
    line->replaceWidget(column, pane);
    delete placeholder;
    fixBars(line);
    m_cells[row][column] = pane;
    // The last pane given to a column sets its width, while a row keeps the tallest height:
    // heights of 20 and then 16 leave the row at 20.
    m_firstWidths[column] = size.width();
    m_firstHeights[row] = std::max(m_firstHeights[row], size.height());
    // The handler does not read its event, so a null one serves to lay out again.
    resizeEvent(nullptr);
    return true;
}

QWidget* CFixedSplitter::getPane(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= m_columns)
        return nullptr;
    return m_cells[row][column];
}

void CFixedSplitter::setActivePane(int row, int column)
{
    if (QWidget* pane = getPane(row, column))
        pane->setFocus(Qt::OtherFocusReason);
}

int CFixedSplitter::barWidth() const
{
    return m_vertical ? m_vertical->handleWidth() : m_barWidth;
}

std::vector<int> CFixedSplitter::columnWidths() const
{
    if (m_rows.empty())
        return {};
    const QList<int> sizes = m_rows.front()->sizes();
    return {sizes.begin(), sizes.end()};
}

std::vector<int> CFixedSplitter::rowHeights() const
{
    if (!m_vertical)
        return {};
    const QList<int> sizes = m_vertical->sizes();
    return {sizes.begin(), sizes.end()};
}

void CFixedSplitter::resizeEvent(QResizeEvent*)
{
    if (!m_vertical)
        return;
    m_vertical->setSizes(fillLast(m_firstHeights, height(), barWidth()));
    const QList<int> widths = fillLast(m_firstWidths, width(), barWidth());
    for (QSplitter* line : m_rows)
        line->setSizes(widths);
}

void CFixedSplitter::alignColumns(QSplitter* moved)
{
    const QList<int> sizes = moved->sizes();
    // Kept so that the next resizeEvent starts from the dragged widths and not from those given to
    // createView. setSizes emits no splitterMoved, so the other rows do not call back here.
    m_firstWidths.assign(sizes.begin(), sizes.end());
    for (QSplitter* line : m_rows)
        if (line != moved)
            line->setSizes(sizes);
}

} // namespace ui

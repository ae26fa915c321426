/*
 * Builds a two-column grid in which the first row pairs the group header with the group pane and
 * every later row pairs a channel header with a channel pane, then keeps all panes on one group.
 * The constructor lays out the grid and fixes the number of rows; the initial update starts the
 * panes and picks the group, and later document changes repeat that choice. On WM_DESTROY the pane
 * windows go before the splitter that holds them, and the group's raw address is written to the
 * profile, where the next view looks for it.
 */
#include "ui/views/CGroupView.h"

#include <climits>

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include "document/TarnixDoc.h"
#include "ui/platform/Profile.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CFixedSplitter.h"
#include "ui/views/CAmpChTextView.h"
#include "ui/views/CAmpChView.h"
#include "ui/views/CAmpGroupTextView.h"
#include "ui/views/CAmpGroupView.h"

namespace ui {

namespace {
constexpr int kBarWidth = 2;
constexpr int kChannelHeader = 3500;  // "ChLeftBackgrnd"
constexpr int kGroupHeader = 3000;    // "GrpLeftBackgrnd"
constexpr int kChannelStrip = 3509;   // "ChRightBackgrnd"
// Room kept free below the rows on the screen (title, menu and tool bars).
constexpr int kFrameAllowance = 80;
constexpr char kGroupViewSection[] = "GroupView";
constexpr char kSelectedEntry[] = "Selected Group";

// Only the rectangle filled in by the pool is used; the bitmap itself is not needed here.
QSize skinSize(int id)
{
    Rect rect;
    getBitmapPool()->getBitmap(id, &rect);
    return {rect.width(), rect.height()};
}
} // namespace

CGroupView::CGroupView(CDocumentBase* document, QWidget* parent) : CFormView(kTemplate, document, parent)
{
    createRows();
}

CTarnixDoc* CGroupView::getTarnixDoc() const { return dynamic_cast<CTarnixDoc*>(getDocument()); }

CFixedSplitter* CGroupView::getSplitter() const { return m_splitter; }

bool CGroupView::createRows()
{
    // The blank form templates know nothing of the skin: the header column and the rows take
    // their sizes from the skin's header backgrounds.
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Both kinds of header share one column, so the wider background sets its width.
    const int headerWidth = std::max(skinSize(kChannelHeader).width(), skinSize(kGroupHeader).width());
    // The extra scroll bar height leaves room for a pane's horizontal bar below its strips.
    const int groupRowHeight = skinSize(kGroupHeader).height() + scrollBar;
    // Kept at 1 or more because the row count below divides by it.
    const int channelRowHeight = std::max(1, skinSize(kChannelHeader).height() + scrollBar);
    const QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect(0, 0, 1024, 768);
    const int paneWidth = desktop.width() - headerWidth;
    // With a desktop height of 1040, a group row of 200 and channel rows of 300, (1040 - 200 - 80)
    // / 300 gives 2, so there are 3 rows: the group row and two channel rows. When none fits, 2
    // rows still leave one channel row.
    const int fitting = (desktop.height() - groupRowHeight - kFrameAllowance) / channelRowHeight;
    const int rows = fitting < 1 ? 2 : fitting + 1;
    const int stripWidth = std::max(1, skinSize(kChannelStrip).width());
    // The strips that fit beside a vertical scroll bar; at least 1, or every row would start at
    // the same member.
    const int perRow = std::max(1, (paneWidth - scrollBar) / stripWidth);

    m_splitter = new CFixedSplitter(false, kBarWidth);
    if (!m_splitter->createStatic(this, rows, 2))
        return false;
    auto* groupHeader = new CAmpGroupTextView(getDocument());
    m_groupPane = new CAmpGroupView(getDocument());
    m_splitter->createView(0, 0, groupHeader, {headerWidth, groupRowHeight});
    m_splitter->createView(0, 1, m_groupPane, {paneWidth, groupRowHeight});
    groupHeader->onInitialUpdate();
    m_groupPane->setHeader(groupHeader);
    groupHeader->linkPane(m_groupPane);

    int start = 0;
    for (int row = 1; row < rows; ++row) {
        auto* header = new CAmpChTextView(getDocument());
        auto* pane = new CAmpChView(getDocument());
        m_splitter->createView(row, 0, header, {headerWidth, channelRowHeight});
        m_splitter->createView(row, 1, pane, {paneWidth, channelRowHeight});
        // The ranges are half open. With perRow 10 and 4 rows, the channel rows get 0 to 10, 10 to
        // 20 and 20 to INT_MAX, so the last row takes all members left over.
        pane->setMemberRange(start, row + 1 == rows ? INT_MAX : start + perRow);
        start += perRow;
        header->onInitialUpdate();  // builds its buttons while its number is still 0
        // The number becomes part of the header's profile entry names, so it has to be set before
        // the hide flags are read.
        header->setViewNumber(row);
        header->linkPane(pane);
        pane->setHeader(header);
        pane->setGroupAllView(this, row);
        m_channelPanes.push_back(pane);
    }
    // Posted, not done here, so that the pane is activated only after the constructor has
    // finished.
    postMessage(handle(), WM_APP_INIT);
    return true;
}

void CGroupView::onInitialUpdate()
{
    if (m_groupPane)
        m_groupPane->onInitialUpdate();
    for (CAmpChView* pane : m_channelPanes)
        pane->onInitialUpdate();
    // Comes last, since it hands the group to panes that must already be initialised.
    selectGroup(getGroupToShow());
}

bool CGroupView::selectGroup(const tagPROP_ADDR_BF& group)
{
    // An address that is no channel group leaves the old selection and the panes untouched.
    if (!isChannelGroupAddr(group))
        return false;
    m_selected = group;
    if (m_groupPane)
        m_groupPane->selectGroup(group);
    for (CAmpChView* pane : m_channelPanes)
        pane->selectGroup(group);
    return true;
}

// Tries in turn the selected group, the subnet group of the selected bridge or node, the group
// stored in the profile and the first group listed; with no groups the address is empty.
tagPROP_ADDR_BF CGroupView::getGroupToShow()
{
    CTarnixDoc* document = getTarnixDoc();
    if (!document)
        return {};
    CVorUzuFacade& facade = document->getFacade();
    const tagPROP_ADDR_BF selection = document->getSelection();
    if (isChannelGroupAddr(selection))
        return selection;
    // A bridge, or a node below one: its subnet's group.
    tagPROP_ADDR_BF subnetGroup;
    if (selection.bridge() != 0 && selection.propIndex() == 0 &&
        facade.getSubnetGroup(subnetGroup, makeBridgeAddr(selection.bridge())))
        return subnetGroup.nodeAddr();
    CSTLVector<tagPROP_ADDR_BF> groups;
    facade.getGroups(groups);
    // The stored address counts only if it is still in the list, so a group deleted since then is
    // passed over.
    const tagPROP_ADDR_BF stored(static_cast<uint32_t>(Profile::getInt(kGroupViewSection, kSelectedEntry, 0)));
    for (int32_t i = 0; i < groups.size(); ++i)
        if (groups[i] == stored)
            return stored;
    return groups.size() > 0 ? groups[0] : tagPROP_ADDR_BF{};
}

// Only the channel panes are told; the group pane keeps its focus.
void CGroupView::clearFocusExcept(const tagPROP_ADDR_BF& key)
{
    for (CAmpChView* pane : m_channelPanes)
        pane->clearPaneFocusExcept(key);
}

void CGroupView::onViewChange(IView*, int kind, const tagPROP_ADDR_BF&)
{
    // A configuration change can remove the shown group, so it repeats the whole choice just as a
    // new selection does.
    if (kind == E_CONFIG_CHANGED || kind == E_SELECTION_CHANGED)
        selectGroup(getGroupToShow());
}

LRESULT CGroupView::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APP_INIT:
        if (m_splitter)
            m_splitter->setActivePane(0, 1);
        return 0;
    case WM_DESTROY:
        // The panes leave the poll engine and the headers keep their flags while all is whole.
        if (m_splitter) {
            for (int row = 0; row < m_splitter->rowCount(); ++row)
                for (int column = 0; column < m_splitter->columnCount(); ++column)
                    if (auto* window = dynamic_cast<Wnd*>(m_splitter->getPane(row, column)))
                        window->destroyWindow();
            delete m_splitter;
        }
        // The view can still get document notifications after this, so no pointer to a destroyed
        // pane may remain; the QPointer to the splitter clears itself.
        m_channelPanes.clear();
        m_groupPane = nullptr;
        Profile::writeInt(kGroupViewSection, kSelectedEntry, static_cast<int>(m_selected.raw));
        return CFormView::onMessage(message, wParam, lParam);
    default:
        return CFormView::onMessage(message, wParam, lParam);
    }
}

} // namespace ui

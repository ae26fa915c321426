/*
 * A refresh clears the list, searches the network, sorts what it found, fills the rows, preselects
 * and then sets the buttons. Rows, m_bridges and m_selection are tied together by index, so
 * sorting or dropping bridges has to happen before the rows are filled, and all three are cleared
 * together. Clicks and Space change only m_selection; the tick images and button states are then
 * set again from it. Derived dialogs step in through the virtual QueryBridges, preselectBridges
 * and SelectBridgeRow.
 */
#include "app/CBridgeSelectionDlg.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>

#include "app/BlockingCall.h"
#include "app/CMessageDlg.h"
#include "app/ResourceText.h"
#include "app/WaitCursor.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/platform/ImageList.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace {

// Icons of the image list, in the order of CBridgeSelectionDlg::Image.
constexpr unsigned kListIcons[] = {402, 395, 450, 421, 454, 455, 403, 392};

QWidget* makeBridgeList(const res::DialogControl& control, QWidget* parent)
{
    return control.id == res::IDC_BRIDGE_LIST ? new ui::CCustomListCtrl(parent) : nullptr;
}

std::string text(std::string_view resourceText) { return std::string(resourceText); }

} // namespace

CBridgeSelectionDlg::CBridgeSelectionDlg(unsigned templateId, CTarnixDoc* document, QWidget* parent)
    : ui::CDialog(templateId, parent, makeBridgeList), m_document(document)
{
    // The factory makes the list while the base builds the template, so it can be looked up here.
    // Without such a list m_list is null, hence the tests before its use.
    m_list = dynamic_cast<ui::CCustomListCtrl*>(getDlgItem(res::IDC_BRIDGE_LIST));
    onCommand(res::IDC_REFRESH, [this] { onRefresh(); });
    onCommand(res::IDC_SELECT_ALL, [this] { onToggleAll(); });
    if (m_list) {
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->installEventFilter(this);
        connect(m_list, &QAbstractItemView::clicked, this,
                [this](const QModelIndex& index) { SelectBridgeRow(index.row()); });
    }
}

CBridgeSelectionDlg::~CBridgeSelectionDlg() = default;

bool CBridgeSelectionDlg::onInitDialog()
{
    ui::CDialog::onInitDialog();
    // The columns and images are made once; a second opening finds the flag set and does not add
    // them again.
    if (m_list && !m_initialised) {
        m_images = std::make_shared<ui::ImageList>(QSize(16, 16));
        for (unsigned icon : kListIcons)
            m_images->addIcon(icon);
        m_list->setExtendedStyle(m_list->getExtendedStyle() | ui::LVS_EX_GRIDLINES);
        m_list->setImageList(nullptr, m_images);
        m_list->setAlternateRowColor(true, -1);
        const std::string ipHeading = text(res::stringOf<res::IDS_IP_ADDRESS>());
        m_list->insertColumn(0, "", ui::LVCFMT_LEFT, 20, 0, true, "");
        m_list->insertColumnRes(1, res::IDS_SUBNET_HEADING, ui::LVCFMT_LEFT, 60, 1, true, res::IDS_SUBNET_HEADING);
        m_list->insertColumn(2, "      " + ipHeading, ui::LVCFMT_LEFT, 120, 2, true, ipHeading.c_str());
        m_list->insertColumnRes(3, res::IDS_VERSION, ui::LVCFMT_LEFT, 70, 3, true, res::IDS_VERSION);
        // The last column takes what the other four leave: 20 + 60 + 120 + 70 = 270. In a list 500
        // wide with a frame of 2 it gets 500 - 4 - 270 = 226; the lower bound of 0 covers a narrow
        // list.
        m_list->insertColumnRes(4, res::IDS_DEVICE_COUNT_HEADING, ui::LVCFMT_LEFT,
                                std::max(0, m_list->width() - 2 * m_list->frameWidth() - 270), 4, true,
                                res::IDS_DEVICE_COUNT_TIP);
        m_initialised = true;
    }
    centerWindow();
    return true;
}

void CBridgeSelectionDlg::showEvent(QShowEvent* event)
{
    ui::CDialog::showEvent(event);
    // Showing the dialog starts a query, once the window is on the screen.
    ui::postMessage(handle(), ui::WM_COMMAND, res::IDC_REFRESH, 0);
}

ui::LRESULT CBridgeSelectionDlg::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_COMMAND) {
        // Brings the refresh posted by showEvent to the handler registered in the constructor.
        runCommand(static_cast<unsigned>(wParam));
        return 0;
    }
    return ui::CDialog::onMessage(message, wParam, lParam);
}

bool CBridgeSelectionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Only the first selected row is toggled. Space is consumed even when no row is selected,
        // so the list does not act on it itself.
        const std::vector<int> selected = m_list->getSelectedItems();
        if (!selected.empty())
            SelectBridgeRow(selected.front());
        return true;
    }
    return ui::CDialog::eventFilter(watched, event);
}

void CBridgeSelectionDlg::onRefresh()
{
    // The query dispatches messages while it waits, among them another refresh (the dialog
    // shown again): that one is not started, the running query answers it.
    if (m_querying)
        return;
    CWaitCursor waitCursor;
    bool found = false;
    {
        // Raised only for this block and put back on the way out, also by an exception, so a later
        // refresh can start.
        const QScopedValueRollback<bool> querying(m_querying, true);
        disableButtons();
        clearBridgeList();
        found = QueryBridges();
    }
    // Cancelled while the query ran: nothing left to fill or report.
    if (!isVisible())
        return;
    if (found) {
        // The rows must exist before the preselection, which sets their tick images.
        fillBridgeRows();
        preselectBridges();
        if (m_refusedAnswers > 0)
            ui::uiServices().messageBox(formatResourceText(res::stringOf<res::IDS_BRIDGE_ANSWERS_CUT>(), m_refusedAnswers),
                                        ui::MB_ICONINFORMATION, this);
    } else {
        ui::uiServices().messageBox(text(res::stringOf<res::IDS_FOUND_NO_SUBNETS_N>()), ui::MB_ICONINFORMATION, this);
    }
    // Needed on both outcomes, because disableButtons turned Refresh off before the query.
    updateButtons();
    if (m_list)
        m_list->viewport()->update();
}

bool CBridgeSelectionDlg::QueryBridges()
{
    // Reset first, so a query that fails does not leave the count of an earlier one.
    m_refusedAnswers = 0;
    if (!m_document)
        return false;
    CMessageDlg wait(this);
    // The worker fills a local vector; m_bridges is replaced on this thread once the call has
    // returned, so the dialog never shares it with the worker.
    std::vector<CPhysBridgeInfo> found;
    CVorUzuFacade& facade = m_document->getFacade();
    // Only the list waits with the buttons: Cancel and Escape close the dialog during the query.
    const bool queried = callOffUiThread(m_list, &wait, text(res::stringOf<res::IDS_QUERYING_AVAILABLE_SUBNETS_PLEASE>()),
                                         [&] { return facade.findBridges(found); });
    if (queried)
        m_refusedAnswers = facade.getRefusedBridgeAnswers();
    if (!queried || found.empty())
        return false;
    m_bridges = std::move(found);
    if (m_bridges.size() > 1)
        sortBridgesBySubnet();
    return true;
}

void CBridgeSelectionDlg::sortBridgesBySubnet()
{
    // Stable, so bridges sharing a number keep the order they were found in: 5, 2, 5 becomes 2, 5,
    // 5 with the first 5 still ahead.
    std::stable_sort(m_bridges.begin(), m_bridges.end(),
                     [](const CPhysBridgeInfo& a, const CPhysBridgeInfo& b) { return subnetOf(a) < subnetOf(b); });
}

void CBridgeSelectionDlg::fillBridgeRows()
{
    if (!m_list)
        return;
    for (std::size_t i = 0; i < m_bridges.size(); ++i) {
        const CPhysBridgeInfo& bridge = m_bridges[i];
        const int row = static_cast<int>(i);
        m_list->insertItem(row, "", IMG_UNTICKED);
        m_list->setItemText(row, 1, formatResourceText("%d", bridge.m_nSubnet));
        m_list->setSubItemImage(row, 1, isDuplicateSubnet(row) ? IMG_DUPLICATE : -1);
        m_list->setItemText(row, 2, bridge.m_strIPAddress.c_str());
        const int lock = !bridge.m_bProtected ? IMG_BLANK : (bridge.m_strExtra.empty() ? IMG_UNLOCKED : IMG_LOCKED);
        m_list->setSubItemImage(row, 2, lock);
        m_list->setItemText(row, 3, bridge.m_strVersion.c_str());
        // Incompatibility wins over the version mark, since the cell shows one picture.
        const int version = !bridge.m_bVersionCompatible ? IMG_INCOMPATIBLE : (bridge.m_bVersionMark ? IMG_VERSION_MARK : -1);
        m_list->setSubItemImage(row, 3, version);
        m_list->setItemText(row, 4, formatResourceText("%u", bridge.m_nDeviceCount));
    }
}

// Compares with the other rows, so each bridge of a shared number is marked: with subnets 3, 3, 4
// rows 0 and 1 are duplicates and row 2 is not.
bool CBridgeSelectionDlg::isDuplicateSubnet(int row) const
{
    const uint32_t subnet = subnetOf(m_bridges[static_cast<std::size_t>(row)]);
    for (std::size_t i = 0; i < m_bridges.size(); ++i)
        if (static_cast<int>(i) != row && subnetOf(m_bridges[i]) == subnet)
            return true;
    return false;
}

bool CBridgeSelectionDlg::preselectBridges()
{
    selectAllBridges();
    return true;
}

// The order of the cases matters. An incompatible bridge is turned away first; a number already
// ticked comes next, so that unticking or moving a tick still works with 62 ticked; only a new
// number meets the limit. With rows 0 and 1 both on subnet 3 and row 0 ticked, a click on row 1
// moves the tick there and tells the operator, and a second click removes it. The result is true
// even for a refused tick; it only says that the row exists.
bool CBridgeSelectionDlg::SelectBridgeRow(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_bridges.size())
        return false;
    const CPhysBridgeInfo& bridge = m_bridges[static_cast<std::size_t>(row)];
    const uint32_t subnet = subnetOf(bridge);
    if (!bridge.m_bVersionCompatible) {
        ui::uiServices().messageBox(text(res::stringOf<res::IDS_VERSIONS_NOT_COMPATIBLE_UPDATE>()),
                                    ui::MB_ICONEXCLAMATION, this);
    } else if (const auto ticked = m_selection.find(subnet); ticked != m_selection.end()) {
        if (ticked->second == row) {
            m_selection.erase(ticked);
        } else {
            ticked->second = row;
            ui::uiServices().messageBox(text(res::stringOf<res::IDS_NOT_ALLOWED_CONNECT_MULTIPLE>()),
                                        ui::MB_ICONEXCLAMATION, this);
        }
    } else if (m_selection.size() >= MAX_BRIDGES) {
        ui::uiServices().messageBox(formatResourceText(res::stringOf<res::IDS_HAVE_ALREADY_REACHED_LIMIT>(),
                                                       static_cast<unsigned>(MAX_BRIDGES)),
                                    ui::MB_ICONINFORMATION, this);
    } else {
        m_selection[subnet] = row;
    }
    updateSelectionImages();
    if (m_list)
        m_list->viewport()->update();
    updateButtons();
    return true;
}

// Sets the image of every row from the map, because one click changes two rows when a tick moves.
void CBridgeSelectionDlg::updateSelectionImages()
{
    std::vector<bool> ticked(m_bridges.size(), false);
    for (const auto& [subnet, row] : m_selection)
        if (row >= 0 && static_cast<std::size_t>(row) < ticked.size())
            ticked[static_cast<std::size_t>(row)] = true;
    for (std::size_t row = 0; row < ticked.size(); ++row)
        setRowTicked(static_cast<int>(row), ticked[row]);
}

void CBridgeSelectionDlg::setRowTicked(int row, bool ticked)
{
    if (m_list)
        m_list->setItemImage(row, ticked ? IMG_TICKED : IMG_UNTICKED);
}

// Goes from the top, so the first compatible bridge of a number gets the tick: compatible bridges
// on subnets 1, 1, 2 leave rows 0 and 2 ticked. Past the limit the remaining rows are unticked
// without a message.
void CBridgeSelectionDlg::selectAllBridges()
{
    m_selection.clear();
    for (std::size_t i = 0; i < m_bridges.size(); ++i) {
        const CPhysBridgeInfo& bridge = m_bridges[i];
        const int row = static_cast<int>(i);
        if (m_selection.size() < MAX_BRIDGES && bridge.m_bVersionCompatible && !m_selection.count(subnetOf(bridge))) {
            m_selection[subnetOf(bridge)] = row;
            setRowTicked(row, true);
        } else {
            setRowTicked(row, false);
        }
    }
}

void CBridgeSelectionDlg::deselectAllBridges()
{
    m_selection.clear();
    for (std::size_t row = 0; row < m_bridges.size(); ++row)
        setRowTicked(static_cast<int>(row), false);
}

void CBridgeSelectionDlg::onToggleAll()
{
    if (m_selectAllMode)
        selectAllBridges();
    else
        deselectAllBridges();
    updateButtons();
}

// Skips the checks of SelectBridgeRow: the caller must pass an existing row of a compatible
// bridge.
void CBridgeSelectionDlg::tickAndShow(int row)
{
    m_selection[subnetOf(m_bridges[static_cast<std::size_t>(row)])] = row;
    setRowTicked(row, true);
    if (m_list)
        m_list->scrollTo(m_list->model()->index(row, 0));
}

void CBridgeSelectionDlg::disableButtons()
{
    setSelectAllCaption(false);
    // Cancel stays: an operator is never held in the dialog by a slow network.
    for (unsigned id : {unsigned(res::IDC_REFRESH), unsigned(ui::IDOK), unsigned(res::IDC_SELECT_ALL)})
        controls().enableItem(id, false);
}

void CBridgeSelectionDlg::updateButtons()
{
    setSelectAllCaption(m_selection.empty());
    controls().enableItem(res::IDC_REFRESH, true);
    controls().enableItem(ui::IDCANCEL, true);
    controls().enableItem(ui::IDOK, !m_selection.empty());
    controls().enableItem(res::IDC_SELECT_ALL, true);
}

// Mode and caption change together, so a press does what the button says.
void CBridgeSelectionDlg::setSelectAllCaption(bool selectAll)
{
    m_selectAllMode = selectAll;
    const std::string caption =
        selectAll ? text(res::stringOf<res::IDS_SELECT_ALL>()) : text(res::stringOf<res::IDS_DESELECT_ALL>());
    controls().setItemText(res::IDC_SELECT_ALL, QString::fromStdString(caption));
}

// m_selection holds row numbers into m_bridges, so neither may outlive the other or the rows.
void CBridgeSelectionDlg::clearBridgeList()
{
    if (m_list) {
        m_list->deleteAllItems();
        m_list->clearColumnColors(false);
        m_list->clearCellColors(false);
        m_list->clearCellTextColors(true);
    }
    m_bridges.clear();
    m_selection.clear();
}

bool CBridgeSelectionDlg::operationsUnlocked() { return !m_document || m_document->unlockOperations(true); }

// Cancel also has to pass the operations lock; while the document refuses, the dialog stays open.
void CBridgeSelectionDlg::onCancel()
{
    if (operationsUnlocked())
        endDialog(ui::IDCANCEL);
}

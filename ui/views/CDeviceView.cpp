#include "ui/views/CDeviceView.h"

#include <algorithm>

#include <QResizeEvent>
#include <QScrollArea>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceType.h"
#include "document/INetworkSession.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "ui/views/DetailsAddress.h"
#include "ui/views/IDevUI.h"
#include "ui/platform/Dc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CHoverToggleButton.h"

namespace {

constexpr int kBackgroundColour = 1003, kForegroundColour = 1004, kTextColour = 1005;
// The header band above the detail UI.
constexpr int kHeaderLeft = 2, kHeaderTop = 2, kHeaderBottom = 34;
// The button that leaves the details: program bitmaps 119 and 118 by their pool ids, at the
// right end of the header band.
constexpr unsigned kBackNormal = 32887, kBackPressed = 32886;
constexpr int kBackWidth = 46, kBackHeight = 15, kBackInset = 6;
// wParam of the view's own WM_USER_NODE_CHANGED: a property changed, or a node went.
constexpr ui::WPARAM kPropertyChanged = 0, kNodeRemoved = 1;

ui::COLORREF skinColour(int id) { return ui::getBitmapPool()->getColor(id); }

// The placeholder is a plain frame: the detail UI takes its place inside it.
QWidget* makePlaceholder(const res::DialogControl& control, QWidget* parent)
{
    return control.id == res::IDC_DETAIL_TABS ? new QWidget(parent) : nullptr;
}

// The area that scrolls the detail UI when it is larger than the room below the header: it
// takes the placeholder's place in the template and reaches to the view's right and bottom, so
// that the header band and the back button above it stay where they are. Nothing of it is
// painted: the view's background shows around the detail UI.
QScrollArea* makeDetailArea(QWidget* placeholder, QWidget* view)
{
    auto* area = new QScrollArea(view);
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    if (placeholder) {
        area->move(placeholder->pos());
        area->setWidget(placeholder);
        placeholder->setAutoFillBackground(false);
    }
    // Shown with a detail UI only: an empty placeholder is nothing to scroll to.
    area->hide();
    return area;
}

// Amplifier type codes that have detail pages.
bool hasDevicePages(int type) { return (type >= 1 && type <= 5) || (type >= 7 && type <= 18); }

} // namespace

CDeviceView::CDeviceView(CDocumentBase* document, QWidget* parent)
    : CFormView(res::IDD_DEVICE_VIEW, document, parent, makePlaceholder)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pDetailArea = makeDetailArea(getPlaceholder(), this);
    layoutDetailArea();
    onCommand(res::ID_DETAILS_BACK, [this] { leaveDetails(); });
    if (CTarnixDoc* doc = getTarnixDoc())
        doc->getFacade().network().subscribe(this, m_shownAddr);
}

CDeviceView::~CDeviceView()
{
    destroyDetailUI();
    if (CTarnixDoc* doc = getTarnixDoc())
        doc->getFacade().network().unsubscribeAll(this);
}

void CDeviceView::onInitialUpdate()
{
    m_pBackButton = new ui::CHoverToggleButton(res::ID_DETAILS_BACK, this);
    m_pBackButton->setBitmapIds(kBackNormal, kBackPressed, 0, 0);
    m_pBackButton->setGeometry(width() - kBackInset - kBackWidth - kHeaderLeft, kHeaderTop + kBackInset + 1, kBackWidth,
                               kBackHeight);
    QObject::connect(m_pBackButton, &QAbstractButton::clicked, this, [this] { runCommand(res::ID_DETAILS_BACK); });
    m_pBackButton->show();
}

CTarnixDoc* CDeviceView::getTarnixDoc() const { return dynamic_cast<CTarnixDoc*>(getDocument()); }

QWidget* CDeviceView::getPlaceholder() const { return controls().item(res::IDC_DETAIL_TABS); }

bool CDeviceView::setSelection(const PA& address)
{
    CTarnixDoc* doc = getTarnixDoc();
    if (!doc)
        return false;
    if (m_pDevUI && detailsNodeOf(address) == detailsNodeOf(m_shownAddr)) {
        // Stored first: the tab it shows announces its address, which comes back here.
        m_shownAddr = address;
        m_pDevUI->selectChannel(isChannelOfDevice(address, detailsNodeOf(address)) ? static_cast<int>(address.channel()) : 0);
        return true;
    }
    // Another device or bridge: the pages shown are not its pages.
    destroyDetailUI();
    m_shownAddr = address;
    IDevUI* detailUI = nullptr;
    if (isBridgeAddr(address)) {
        CCfgBridgeInfo info;
        if (!doc->getFacade().getBridgeInfo(info, address) || info.m_devType != DEVICE_TYPE_NS::E_P21_RBX24E)
            return false;
        detailUI = createDetailUI(true);
    } else if (isDeviceOrChannelAddr(address)) {
        CCfgDevInfo info;
        if (!doc->getFacade().getDevInfo(info, withDevice(address, address.device())) || !hasDevicePages(info.m_devType))
            return false;
        detailUI = createDetailUI(false);
    } else {
        return false;
    }
    QWidget* placeholder = getPlaceholder();
    // The new pages announce the tab they open with; that is this selection already.
    m_bCreating = true;
    const bool created = detailUI->create(address, placeholder, this);
    m_bCreating = false;
    if (!created) {
        delete detailUI;
        showDetails(false);
        return false;
    }
    m_pDevUI = detailUI;
    showDetails(true);
    update();
    return true;
}

void CDeviceView::showDetails(bool shown)
{
    if (QWidget* placeholder = getPlaceholder())
        placeholder->setVisible(shown);
    m_pDetailArea->setVisible(shown);
}

void CDeviceView::layoutDetailArea()
{
    const QPoint origin = m_pDetailArea->pos();
    m_pDetailArea->resize(std::max(0, width() - origin.x()), std::max(0, height() - origin.y()));
}

void CDeviceView::setHeaderTexts(const std::string& model, const std::string& deviceName)
{
    m_modelText = model;
    m_deviceName = deviceName;
    update();
}

void CDeviceView::destroyDetailUI()
{
    if (!m_pDevUI)
        return;
    m_pDevUI->destroyPages();
    delete m_pDevUI;
    m_pDevUI = nullptr;
    m_modelText.clear();
    m_deviceName.clear();
}

void CDeviceView::leaveDetails()
{
    if (CTarnixDoc* doc = getTarnixDoc())
        doc->changeView(doc->getSavedView(), true);
}

void CDeviceView::readDeviceName()
{
    CTarnixDoc* doc = getTarnixDoc();
    CSTLString label;
    if (doc && doc->getFacade().getProperty(makePA(detailsNodeOf(m_shownAddr), I_CANVAS_LABEL), label)) {
        m_deviceName = label.c_str();
        update();
    }
}

void CDeviceView::onViewChange(IView* /*sender*/, int kind, const PA& /*address*/)
{
    if (kind == IView::E_CONFIG_CHANGED) {
        update();
    } else if (kind == IView::E_SELECTION_CHANGED && !m_bCreating && !isDestroyed()) {
        // The details follow every selection that has details, wherever it was made; other
        // selections (a group, nothing) leave them as they are. A view the frame replaced
        // hears until it is deleted, and shows nothing more.
        CTarnixDoc* doc = getTarnixDoc();
        const PA selection = doc ? doc->getSelection() : PA_ROOT;
        if (isDetailsAddr(selection) && selection != m_shownAddr)
            setSelection(selection);
    }
}

void CDeviceView::onPropertyChanged(const PA& address, uint32_t /*reserved*/)
{
    if (address.propIndex() == I_CANVAS_LABEL)
        ui::postMessage(m_selfHandle, ui::WM_USER_NODE_CHANGED, kPropertyChanged, static_cast<ui::LPARAM>(address.raw));
}

void CDeviceView::onNodeRemoved(const PA& address)
{
    ui::postMessage(m_selfHandle, ui::WM_USER_NODE_CHANGED, kNodeRemoved, static_cast<ui::LPARAM>(address.raw));
}

ui::LRESULT CDeviceView::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_USER_NODE_CHANGED: {
        const PA address(static_cast<uint32_t>(lParam));
        const bool shown = m_pDevUI && m_shownAddr != PA_ROOT;
        if (wParam == kNodeRemoved && shown && address == m_shownAddr)
            leaveDetails();
        else if (wParam == kPropertyChanged && shown) {
            // The label of the shown device (or bridge) renames the header.
            if (address.nodeAddr() == detailsNodeOf(m_shownAddr))
                readDeviceName();
        }
        return 0;
    }
    case ui::WM_DESTROY:
        destroyDetailUI();
        if (CTarnixDoc* doc = getTarnixDoc())
            doc->getFacade().network().unsubscribeAll(this);
        return 0;
    default:
        return CFormView::onMessage(message, wParam, lParam);
    }
}

void CDeviceView::resizeEvent(QResizeEvent* event)
{
    CFormView::resizeEvent(event);
    layoutDetailArea();
    if (m_pBackButton)
        m_pBackButton->move(width() - kBackInset - kBackWidth - kHeaderLeft, kHeaderTop + kBackInset + 1);
    update();
}

void CDeviceView::onDraw(ui::Dc& dc)
{
    const int right = width();
    const int bottom = height();
    const ui::COLORREF background = skinColour(kBackgroundColour);
    dc.fillSolidRect({0, 0, right, bottom}, background);

    const ui::Rect band{kHeaderLeft, kHeaderTop, right - kHeaderLeft, kHeaderBottom};
    dc.fillSolidRect(band, skinColour(kForegroundColour));
    const ui::COLORREF text = skinColour(kTextColour);
    dc.selectPen(ui::PS_SOLID, 1, text);
    dc.selectNullBrush();
    dc.rectangle(band);
    // Rounded corners: the corner pixels take the background, the ones inside the outline.
    for (const auto& [x, y, dx, dy] : {std::tuple{band.left, band.top, 1, 1}, {band.right - 1, band.top, -1, 1},
                                       {band.left, band.bottom - 1, 1, -1}, {band.right - 1, band.bottom - 1, -1, -1}}) {
        dc.setPixel(x, y, background);
        dc.setPixel(x + dx, y + dy, text);
    }
    // A cell 13 pixels high: the captions and values keep to their places.
    dc.selectFont(ui::GdiFont{13, 0, 700, false, false, "Tahoma"});
    dc.setTextColor(text);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextAlign(ui::TA_LEFT | ui::TA_TOP);
    dc.textOut(14, 5, std::string_view("Model:"));
    ui::Rect model{60, 5, 140, 30};
    dc.drawText(m_modelText, model, ui::DT_LEFT | ui::DT_TOP | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
    dc.textOut(140, 5, std::string_view("Device name:"));
    ui::Rect name{230, 5, 460, 30};
    dc.drawText(m_deviceName, name, ui::DT_LEFT | ui::DT_TOP | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
}

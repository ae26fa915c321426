/*
 * Turns a dialog template into a bar of controls, passes button clicks on as command ids and
 * paints the decoration around them. The constructor builds and connects the controls, then leaves
 * the rest of the set-up to a posted message that runs initBar and after it the tool tips.
 * Showing, hiding and the floating test go through the parent when that is a QToolBar; without one
 * only the bar itself is affected.
 */
#include "ui/toolkit/CCustomDialogBar.h"

#include <QAbstractButton>
#include <QToolBar>

#include "res/Strings.h"
#include "ui/platform/Dc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/SysColors.h"

namespace ui {

CCustomDialogBar::CCustomDialogBar(unsigned templateId, QWidget* parent, const ControlFactory& factory)
    : QWidget(parent), Wnd(this)
{
    buildDialog(*this, templateId, m_controls, factory);
    for (const auto& [id, control] : m_controls.all())
        if (auto* button = qobject_cast<QAbstractButton*>(control.data()))
            connectButton(*button, id);
    // Posted, because a virtual call from this constructor would reach the base's empty initBar,
    // not the derived one.
    postMessage(handle(), WM_USER_BAR_INIT);
}

void CCustomDialogBar::connectButton(QAbstractButton& button, unsigned id)
{
    // The handler is looked up at the click, so it may be installed or replaced after the buttons
    // are connected; without one the click is dropped.
    connect(&button, &QAbstractButton::clicked, this, [this, id] {
        if (m_commandHandler)
            m_commandHandler(id);
    });
}

LRESULT CCustomDialogBar::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USER_BAR_INIT)
        return Wnd::onMessage(message, wParam, lParam);
    if (!m_initialised) {
        // Set before initBar runs, so a second message arriving meanwhile cannot start it again.
        m_initialised = true;
        initBar();
        enableToolTips();
    }
    return 0;
}

void CCustomDialogBar::enableToolTips()
{
    for (const auto& [id, control] : m_controls.all()) {
        std::string tip;
        if (control && res::loadString(id, tip))
            control->setToolTip(QString::fromStdString(tip));
    }
}

QToolBar* CCustomDialogBar::hostBar() const
{
    return qobject_cast<QToolBar*>(parentWidget());
}

bool CCustomDialogBar::isFloating() const
{
    const QToolBar* host = hostBar();
    return host != nullptr && host->isFloating();
}

void CCustomDialogBar::showBar(bool show)
{
    QToolBar* host = hostBar();
    if (host != nullptr)
        host->setVisible(show);
    setVisible(show);
    if (!show)
        return;
    update();
    if (host != nullptr) {
        // The frame lays its bars out again around the bar that came back.
        host->updateGeometry();
        if (QWidget* frame = host->parentWidget())
            frame->update();
    }
}

void CCustomDialogBar::paintEvent(QPaintEvent*)
{
    Dc dc(this);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const int top = 4;
    const int bottom = height() - 4;
    for (const auto& [leftId, rightId] : m_separators) {
        const QWidget* left = m_controls.item(leftId);
        const QWidget* right = m_controls.item(rightId);
        if (left == nullptr || right == nullptr)
            continue;
        const int leftEdge = left->geometry().x() + left->geometry().width();
        const int gap = right->geometry().x() - leftEdge;
        // The line is two pixels wide. A gap of 10 puts it 3 pixels after the left control; a gap
        // below 4 puts it directly at that control's edge.
        const int x = leftEdge + (gap >= 4 ? gap / 2 - 2 : 0);
        dc.fillSolidRect({x, top, x + 1, bottom}, shadow);
        dc.fillSolidRect({x + 1, top, x + 2, bottom}, highlight);
    }
    if (isFloating())
        return;
    if (m_gripper) {
        dc.fillSolidRect({2, 3, 3, height() - 3}, highlight);
        dc.fillSolidRect({3, 3, 4, height() - 3}, shadow);
    }
    dc.frameRect({0, 0, width(), height()}, shadow);
    dc.frameRect({1, 1, width() - 1, height() - 1}, highlight);
}

} // namespace ui

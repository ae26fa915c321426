/*
 * Gives a detail page its behaviour by passing nearly everything to one item block. The builders
 * fill the block with items under ids, and the setters later find them again by id. Painting and
 * left-button input go through the block too, and input it declines falls back to the dialog. The
 * document is looked up through the parent on each use, so bindParent has to come before
 * createWindow, goBack and any subscription.
 */
#include "ui/devicepages/CDetailPage.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "ui/devicepages/DetailPageWindow.h"
#include "ui/platform/Dc.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CIconIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CUpDnIndicator.h"

namespace {

constexpr unsigned MK_LBUTTON = 0x1;

} // namespace

// The block receives this while the page is still being built: m_pParent and m_subscriptions are
// initialised after m_pBlock, so its constructor must not use them.
CDetailPage::CDetailPage() : CDialog(res::IDD_DETAIL_PAGE), m_pBlock(std::make_unique<CDevIndicatorBlock>(this))
{
    // The page paints its whole surface itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CDetailPage::createWindow()
{
    if (createPageWindow(*this, m_pParent))
        return true;
    m_subscriptions.release(document());
    return false;
}

ui::LRESULT CDetailPage::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    // Released before the base class handles the message, while the parent can still be asked for
    // the document.
    if (message == ui::WM_DESTROY)
        m_subscriptions.release(document());
    return ui::CDialog::onMessage(message, wParam, lParam);
}

CTarnixDoc* CDetailPage::document() const { return pageDocument(m_pParent); }

void CDetailPage::goBack()
{
    if (CTarnixDoc* doc = document())
        doc->changeView(doc->getSavedView(), true);
}

bool CDetailPage::setBackground(int face)
{
    // The result is held so that the block moves to the origin even when the face is refused.
    const bool shown = m_pBlock->setBackground(face, -1);
    m_pBlock->moveTo({0, 0});
    return shown;
}

// Reads the block's size once, so call it after whatever gives the block that size.
void CDetailPage::sizeToBlock() { resize(m_pBlock->getWidth(), m_pBlock->getHeight()); }

bool CDetailPage::addButton(int itemId, int off, int on, int disabledOff, int disabledOn, bool latching)
{
    auto* button = new ui::CButtonIndicatorBlock(m_pBlock.get());
    button->setLatching(latching);
    button->setFaces(off, on, disabledOff, disabledOn);
    button->setTransparent(true);
    m_pBlock->addItem(itemId, button);
    return true;
}

bool CDetailPage::addText(int itemId, int face, const char* text, int points, ui::COLORREF colour, bool wordWrap)
{
    auto* item = new ui::CTextIndicatorBlock(m_pBlock.get(), false);
    item->setFaces(face, face, face, face);
    item->setFont(points, "Arial", 0, 400, false, false);
    item->setTextColor(colour);
    item->setTextAlign(0);
    item->setText(text);
    item->setWordWrap(wordWrap);
    m_pBlock->addItem(itemId, item);
    return true;
}

bool CDetailPage::addLed(int itemId, int unlit, int lit)
{
    auto* led = new ui::CLedIndicatorBlock(m_pBlock.get());
    // The disabled faces repeat the enabled ones: unlit 10 and lit 11 give 10, 11, 10, 11, so a
    // disabled LED still shows its state.
    led->setFaces(unlit, lit, unlit, lit);
    m_pBlock->addItem(itemId, led);
    return true;
}

bool CDetailPage::addIcon(int itemId, int face)
{
    auto* icon = new ui::CIconIndicatorBlock(m_pBlock.get());
    icon->setFaces(face, face, face, face);
    icon->setTransparent(true);
    m_pBlock->addItem(itemId, icon);
    return true;
}

bool CDetailPage::addStepper(int itemId, int textFace, int up, int upSelected, int upDisabled, int down,
                             int downSelected, int downDisabled, int points, ui::COLORREF colour)
{
    auto* stepper = new ui::CUpDnIndicator(m_pBlock.get());
    stepper->createParts(textFace, up, upSelected, upDisabled, down, downSelected, downDisabled);
    stepper->setFont(points, "Arial Bold", 0, 400, false, false);
    stepper->setTextColor(colour);
    stepper->setTextAlign(0);
    m_pBlock->addItem(itemId, stepper);
    return true;
}

void CDetailPage::setItemText(int itemId, const std::string& text)
{
    // An id that is absent or belongs to another kind of item is ignored.
    if (auto* item = itemAs<ui::CTextIndicatorBlock>(itemId))
        item->setText(text.c_str());
}

void CDetailPage::setItemHidden(int itemId, bool hidden)
{
    if (ui::CIndicatorItem* item = m_pBlock->getItem(itemId))
        item->setHidden(hidden);
}

void CDetailPage::paintEvent(QPaintEvent* /*event*/)
{
    // Drawn whole into memory first, so that the layered items never flicker.
    QImage buffer(width() + 1, height() + 1, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so whatever the block leaves bare comes out white.
    buffer.fill(Qt::white);
    {
        ui::Dc dc(&buffer);
        m_pBlock->draw(dc, 0, 0);
    }
    // The temporary painter ends with this statement, so afterPaint runs with no painter open on
    // the page.
    QPainter(this).drawImage(0, 0, buffer);
    afterPaint();
}

void CDetailPage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pBlock->onLButtonDown(MK_LBUTTON, event->position().toPoint()))
        CDialog::mousePressEvent(event);
}

void CDetailPage::mouseReleaseEvent(QMouseEvent* event)
{
    // The flags are 0 because the left button is no longer down.
    if (event->button() == Qt::LeftButton && m_pBlock->onLButtonUp(0, event->position().toPoint()))
        update();
    else
        CDialog::mouseReleaseEvent(event);
}

void CDetailPage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so the block sees press, release, double click,
    // release.
    if (event->button() == Qt::LeftButton && m_pBlock->onLButtonDblClk(MK_LBUTTON, event->position().toPoint()))
        update();
    else
        CDialog::mouseDoubleClickEvent(event);
}

/*
 * Combines a text field and two buttons into one item that walks an index through a list of texts.
 * A press goes to the up button, then to the down button; the one that accepts it moves the index
 * through step, which refreshes the text and tells the block. The parts exist only after
 * createParts, so the other methods check for them, and font, colour or alignment set earlier is
 * not remembered.
 */
#include "ui/toolkit/CUpDnIndicator.h"

namespace ui {

bool CUpDnIndicator::createParts(int textFace, int upOff, int upOn, int upDisabled, int downOff, int downOn,
                                 int downDisabled)
{
    if (!m_text)
        m_text = std::make_unique<CTextIndicatorBlock>(getOwner(), false);
    // The arrows leave telling the block to the stepper, which tells it only of a change.
    if (!m_up) {
        m_up = std::make_unique<CButtonIndicatorBlock>(getOwner());
        m_up->setTellsOwner(false);
    }
    if (!m_down) {
        m_down = std::make_unique<CButtonIndicatorBlock>(getOwner());
        m_down->setTellsOwner(false);
    }
    m_text->setFaces(textFace, -1, -1, -1);
    // There is one disabled picture per arrow, so it fills both of the last two faces.
    m_up->setFaces(upOff, upOn, upDisabled, upDisabled);
    m_down->setFaces(downOff, downOn, downDisabled, downDisabled);
    return true;
}

void CUpDnIndicator::addOption(const char* text)
{
    m_options.emplace_back(text ? text : "");
    // The index is 0 on an empty list, so the first option is the selected one and is shown at
    // once; later ones only lengthen the list.
    if (m_options.size() == 1 && m_text)
        m_text->setText(m_options.front().c_str());
}

const char* CUpDnIndicator::getSelectedText() const { return getOption(m_index); }

const char* CUpDnIndicator::getOption(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_options.size())
        return nullptr;
    return m_options[static_cast<std::size_t>(index)].c_str();
}

bool CUpDnIndicator::select(int index, bool notify)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_options.size())
        return false;
    // Selecting the current option succeeds without telling the block, even when notify is set.
    if (index == m_index)
        return true;
    m_index = index;
    if (m_text)
        m_text->setText(getSelectedText());
    if (notify)
        notifyOwner();
    return true;
}

// Does not check the index: the caller must pass one inside the list, as onLButtonDown does by
// comparing with both ends first.
void CUpDnIndicator::step(int index)
{
    m_index = index;
    if (m_text)
        m_text->setText(getSelectedText());
    notifyOwner();
}

void CUpDnIndicator::clearOptions()
{
    if (m_text)
        m_text->setText("");
    m_options.clear();
    m_index = 0;
}

void CUpDnIndicator::reapplyFaces()
{
    CIndicatorItem::reapplyFaces();
    // The casts give the three pointers the one type that the braced list needs.
    for (CIndicatorItem* part : {static_cast<CIndicatorItem*>(m_text.get()), static_cast<CIndicatorItem*>(m_up.get()),
                                 static_cast<CIndicatorItem*>(m_down.get())})
        if (part)
            part->reapplyFaces();
}

bool CUpDnIndicator::setDisabled(bool disabled)
{
    if (m_up)
        m_up->setDisabled(disabled);
    if (m_down)
        m_down->setDisabled(disabled);
    // The result is that of the stepper's own state; what the buttons return is dropped.
    return CIndicatorItem::setDisabled(disabled);
}

bool CUpDnIndicator::onLButtonDown(unsigned flags, QPoint point)
{
    if (isDisabled() || isHidden())
        return false;
    // An empty list gives -1, so neither direction can step.
    const int last = static_cast<int>(m_options.size()) - 1;
    if (m_up && m_up->onLButtonDown(flags, point)) {
        // A press at the end of the list still counts as handled. With three options and index 2,
        // up leaves the index at 2, tells the block nothing and returns true.
        if (m_index < last)
            step(m_index + 1);
        return true;
    }
    if (m_down && m_down->onLButtonDown(flags, point)) {
        if (m_index > 0)
            step(m_index - 1);
        return true;
    }
    return false;
}

bool CUpDnIndicator::onLButtonUp(unsigned flags, QPoint point)
{
    // Both calls are made before the results are joined; a direct || would keep the release from
    // the down button whenever the up button took it. Disabled or hidden steppers pass the release
    // on too.
    const bool up = m_up && m_up->onLButtonUp(flags, point);
    const bool down = m_down && m_down->onLButtonUp(flags, point);
    return up || down;
}

void CUpDnIndicator::draw(Dc& target, int x, int y)
{
    if (isHidden())
        return;
    // The buttons come after the text, so they cover it where they overlap.
    for (CIndicatorItem* part : {static_cast<CIndicatorItem*>(m_text.get()), static_cast<CIndicatorItem*>(m_up.get()),
                                 static_cast<CIndicatorItem*>(m_down.get())})
        if (part)
            part->draw(target, x, y);
}

bool CUpDnIndicator::setFont(int points, const char* face, double angle, int weight, bool italic, bool underline)
{
    return m_text && m_text->setFont(points, face, angle, weight, italic, underline);
}

void CUpDnIndicator::setTextColor(COLORREF colour)
{
    if (m_text)
        m_text->setTextColor(colour);
}

void CUpDnIndicator::setTextAlign(unsigned flags)
{
    if (m_text)
        m_text->setTextAlign(flags);
}

} // namespace ui

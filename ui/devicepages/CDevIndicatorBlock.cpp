/*
 * Routes each item event to the owning page, with the item's id.
 */
#include "ui/devicepages/CDevIndicatorBlock.h"

#include "ui/devicepages/IUITab.h"
#include "ui/toolkit/CIndicatorItem.h"

void CDevIndicatorBlock::onItemEvent(ui::CIndicatorItem* item)
{
    if (m_pPage && item)
        m_pPage->onItemClicked(item, item->getId());
}

#pragma once
// The item block every detail page owns: it holds the page's skin items under fixed ids and
// hands every item event (a click, or a stepper changed with notification) to the page.
#include "ui/toolkit/CIndicatorBlock.h"

class IUITab;

class CDevIndicatorBlock : public ui::CIndicatorBlock {
public:
    // Items are drawn as their own flags say (a page's transparent buttons over its background).
    explicit CDevIndicatorBlock(IUITab* page) : ui::CIndicatorBlock(false), m_pPage(page) {}

    void onItemEvent(ui::CIndicatorItem* item) override;

private:
    IUITab* m_pPage;
};

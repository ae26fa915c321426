#include "ui/devicepages/DetailPageWindow.h"

#include "ui/devicepages/CDetailTabCtrl.h"
#include "ui/platform/CDialog.h"

bool createPageWindow(ui::CDialog& page, IDevUI* parent)
{
    auto* tabControl = dynamic_cast<QWidget*>(parent);
    if (!tabControl || !page.templateFound() || page.isDestroyed())
        return false;
    // A dialog is a top-level window of its own unless made a plain child.
    page.setParent(tabControl, Qt::Widget);
    page.create();
    return true;
}

CTarnixDoc* pageDocument(IDevUI* parent)
{
    const auto* tabControl = dynamic_cast<CDetailTabCtrl*>(parent);
    return tabControl ? tabControl->getDocument() : nullptr;
}

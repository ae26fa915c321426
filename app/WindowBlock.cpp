#include "app/WindowBlock.h"

#include <QVariant>
#include <QWidget>

namespace {

// Carried by the window itself, so that every owner of a block sees the others.
constexpr const char* kBlockCount = "volmaraBlockCount";
constexpr const char* kDisabledBefore = "volmaraDisabledBeforeBlock";

} // namespace

CWindowBlock::CWindowBlock(QWidget* window) : m_window(window)
{
    if (!m_window)
        return;
    const int count = m_window->property(kBlockCount).toInt();
    if (count == 0) {
        // Disabled on its own, not through a disabled parent: isEnabled() would say both.
        m_window->setProperty(kDisabledBefore, m_window->testAttribute(Qt::WA_ForceDisabled));
        m_window->setEnabled(false);
    }
    m_window->setProperty(kBlockCount, count + 1);
}

CWindowBlock::~CWindowBlock()
{
    if (!m_window)
        return;
    const int count = m_window->property(kBlockCount).toInt() - 1;
    if (count > 0) {
        m_window->setProperty(kBlockCount, count);
        return;
    }
    const bool disabledBefore = m_window->property(kDisabledBefore).toBool();
    m_window->setProperty(kBlockCount, QVariant());
    m_window->setProperty(kDisabledBefore, QVariant());
    if (disabledBefore)
        return;
    // Qt enables a window even under a disabled parent; one whose parent is still disabled
    // (the main window during a synchronisation) only drops its own disabling, and comes back
    // with its parent.
    const QWidget* parent = m_window->parentWidget();
    if (m_window->isWindow() && parent && !parent->isEnabled())
        m_window->setAttribute(Qt::WA_ForceDisabled, false);
    else
        m_window->setEnabled(true);
}

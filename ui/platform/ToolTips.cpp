/*
 * Picks the tip for a point of the window and shows it when Qt asks. Tools sit in a map by id; a
 * tool-tip event filtered from the window is matched by position, its text resolved from the tool
 * or the string table, then handed to QToolTip. The window is this object's QObject parent and so
 * deletes it.
 */
#include "ui/platform/ToolTips.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include "res/Strings.h"

namespace ui {

ToolTips::ToolTips(QWidget& window) : QObject(&window), m_window(window) { window.installEventFilter(this); }

void ToolTips::addTool(unsigned id, const QRect& area, std::optional<std::string> text)
{
    // Replaces the whole entry, so adding an existing id without text drops the text it had.
    m_tools[id] = Tool{area, std::move(text)};
}

void ToolTips::removeTool(unsigned id) { m_tools.erase(id); }

bool ToolTips::setToolRect(unsigned id, const QRect& area)
{
    const auto found = m_tools.find(id);
    if (found == m_tools.end())
        return false;
    found->second.area = area;
    return true;
}

bool ToolTips::updateTipText(unsigned id, const std::string& text)
{
    const auto found = m_tools.find(id);
    if (found == m_tools.end())
        return false;
    found->second.text = text;
    return true;
}

const std::pair<const unsigned, ToolTips::Tool>* ToolTips::toolAt(const QPoint& position) const
{
    // The map runs by ascending id, so the lowest id wins where areas overlap.
    for (const auto& tool : m_tools)
        if (tool.second.area.contains(position))
            return &tool;
    return nullptr;
}

std::optional<std::string> ToolTips::tipAt(const QPoint& position) const
{
    const auto* tool = toolAt(position);
    if (!tool)
        return std::nullopt;
    std::string text;
    // A tool's own text counts even when empty: it then gives no tip and does not fall back to the
    // string table.
    if (tool->second.text)
        text = *tool->second.text;
    else if (!res::loadString(tool->first, text))
        return std::nullopt;
    if (text.empty())
        return std::nullopt;
    return text;
}

bool ToolTips::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const auto* tool = toolAt(help->pos());
    const std::optional<std::string> text = tipAt(help->pos());
    if (tool && text)
        QToolTip::showText(help->globalPos(), QString::fromStdString(*text), &m_window, tool->second.area);
    else
        QToolTip::hideText();
    // Consumed even when no tip is shown, so the window's own tool-tip handling does not run.
    return true;
}

} // namespace ui

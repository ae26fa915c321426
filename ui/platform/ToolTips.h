#pragma once
// Tool tips by tool: each tool is an id with a rectangle of a window and a text, or no text of
// its own, in which case the string table's entry of the id is shown (bar buttons answer that
// way). The table watches the window's tool-tip requests and shows the text of the tool under
// the mouse.
#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QRect>

class QWidget;

namespace ui {

// An event filter only: it needs no signals or slots of its own.
class ToolTips : public QObject {
public:
    // Watches the window's tool-tip requests for as long as both live.
    explicit ToolTips(QWidget& window);

    // Adds or replaces a tool. Without text the tip is the string-table entry of the id.
    void addTool(unsigned id, const QRect& area, std::optional<std::string> text = std::nullopt);
    void removeTool(unsigned id);
    // False when there is no such tool.
    bool setToolRect(unsigned id, const QRect& area);
    bool updateTipText(unsigned id, const std::string& text);

    // The tip of the tool under the point of the window; nothing when no tool (or no text).
    std::optional<std::string> tipAt(const QPoint& position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QRect area;
        std::optional<std::string> text;
    };

    // The tool under the point, in order of ids when tools overlap.
    const std::pair<const unsigned, Tool>* toolAt(const QPoint& position) const;

    QWidget& m_window;
    std::map<unsigned, Tool> m_tools;
};

} // namespace ui

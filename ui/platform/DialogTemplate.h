#pragma once
// Dialogs and form views built from the dialog templates of the resources (res/dialogs.txt):
// each control becomes a Qt widget at its place, converted from dialog units, and is found again
// by its numeric id, so that code can say "enable button 271" as the windows' logic does.
//
// A window that needs its own widget for a control (the owner-drawn list of a template, say)
// hands a factory that makes it; the builder places and registers it like any other.
#include <functional>
#include <map>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "res/Resources.h"

namespace ui {

// Dialog units to pixels with the classic base units of the 8-point dialog font.
constexpr int dialogUnitsToPixelsX(int units) { return units * 3 / 2; }
constexpr int dialogUnitsToPixelsY(int units) { return units * 13 / 8; }
// The font those base units belong to: the dialog face at 8 points on a 96-dpi screen.
QFont dialogFont();

// The controls of one built dialog by id.
class DialogControls {
public:
    // The control of an id, or null (none, or deleted since).
    QWidget* item(unsigned id) const;
    template <typename Widget>
    Widget* itemAs(unsigned id) const
    {
        return qobject_cast<Widget*>(item(id));
    }

    // False when the dialog has no such control.
    bool enableItem(unsigned id, bool enabled);
    bool showItem(unsigned id, bool shown);
    bool setItemText(unsigned id, const QString& text);
    // The text of a button, label or edit box; empty for another control or none.
    QString itemText(unsigned id) const;

    void add(unsigned id, QWidget* control);
    const std::map<unsigned, QPointer<QWidget>>& all() const { return m_controls; }

private:
    std::map<unsigned, QPointer<QWidget>> m_controls;
};

// Makes the widget of a control, or returns null to let the builder make its standard one.
using ControlFactory = std::function<QWidget*(const res::DialogControl& control, QWidget* parent)>;

// Gives the window the template's size (and, for a popup dialog, its caption) and creates its
// controls as children, in template order. False, with nothing changed, when there is no
// template of that id.
bool buildDialog(QWidget& window, unsigned templateId, DialogControls& controls, const ControlFactory& factory = {});

} // namespace ui

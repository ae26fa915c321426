#pragma once
// Keeps the main window's tool bars reachable at any width the window allows: the docked bars
// stand in rows along the top edge in their order, and a bar that would end past the window's
// right edge starts a new row at the left edge. The widest shown bar holds the window at least
// as wide as itself, so no bar is ever cut.
//
// The rows are laid out again whenever the window's width changes or a bar is shown or hidden.
#include <vector>

#include <QObject>

class QMainWindow;
class QToolBar;

class CToolbarRows : public QObject {
public:
    // The bars must already stand in the window's top area, in the order they are given, and
    // stay there: they are made immovable, so their order is the one given. Owned by the window
    // and destroyed before its bars.
    CToolbarRows(QMainWindow& window, std::vector<QToolBar*> bars);

    // Lays the rows out for the window's present width.
    void arrange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& m_window;
    std::vector<QToolBar*> m_bars;
};

#pragma once
// A resizable docking bar that hosts one child window (the configuration tree): it docks on any
// side of the main window or floats, is resized by dragging its edge (the main window's
// separator), and carries its own title strip with a gripper, the title, a close box and a
// float box. Docked at the top or bottom the strip stands at the left with the title upright.
#include <QDockWidget>
#include <QSize>

#include "ui/platform/Wnd.h"

class CTarnixDoc;

class CCoolDialogBar : public QDockWidget, public ui::Wnd {
public:
    static constexpr int MIN_SIZE = 32;
    static constexpr int EDGE_WIDTH = 6;
    static constexpr int GRIPPER_WIDTH = 20;
    static constexpr int BORDER = 3;

    // The document hears when the close box hid the bar.
    CCoolDialogBar(QMainWindow* frame, CTarnixDoc* document);

    // Hosts the child (not owned beyond Qt's parenthood) under the title; the bar's sizes follow
    // from the child's size. False when there is no child.
    bool create(QWidget* child, const QString& title);

    QSize horizontalSize() const { return m_sizeHorz; }
    QSize verticalSize() const { return m_sizeVert; }
    QSize floatingSize() const { return m_sizeFloat; }
    // Docked at the top or the bottom.
    bool isHorizontal() const;

    // The close box: hides the bar and tells the document and the main window.
    void closeByBox();
    // The float box and a double click on the gripper: docks a floating bar and floats a docked
    // one.
    void toggleDocking();

private:
    void onLocationChanged(Qt::DockWidgetArea area);

    QMainWindow* m_frame;
    CTarnixDoc* m_document;
    QSize m_sizeHorz{200, 200};
    QSize m_sizeVert{200, 200};
    QSize m_sizeFloat{200, 200};
};

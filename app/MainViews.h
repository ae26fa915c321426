#pragma once
// The classes of the five main views by view number (0 channel list, 1 device list, 2 group
// overview, 3 power-group list, 4 device details), made for the document in the frame.
#include <functional>

#include <QWidget>

#include "VorUzu/model/PropAddr.h"

class CTarnixDoc;

namespace ui {
class CView;
}

// The new view, or null when it cannot be made.
ui::CView* createMainView(int view, CTarnixDoc& document, QWidget* parent);

// Gives the device details view the node whose details it shows.
void showDetailsOf(ui::CView& detailsView, const tagPROP_ADDR_BF& address);

// The configuration tree, made for the document in the frame's docking bar, handing the
// bridges the user asks to reconnect to reconnect; null when it cannot be made.
ui::CView* createConfigurationTree(CTarnixDoc& document, QWidget* parent,
                                   std::function<void(const tagPROP_ADDR_BF&)> reconnect);

#pragma once
// Window message and timer numbers: the standard ones the windows answer and the program's own,
// which travel between windows and threads through postMessage.
#include <cstdint>

namespace ui {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Standard messages.
constexpr unsigned WM_CREATE = 0x0001;
constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_MOVE = 0x0003;
constexpr unsigned WM_SIZE = 0x0005;
constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_ENABLE = 0x000A;
constexpr unsigned WM_SETREDRAW = 0x000B;
constexpr unsigned WM_PAINT = 0x000F;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_ERASEBKGND = 0x0014;
constexpr unsigned WM_SHOWWINDOW = 0x0018;
constexpr unsigned WM_CANCELMODE = 0x001F;
constexpr unsigned WM_SETCURSOR = 0x0020;
constexpr unsigned WM_NOTIFY = 0x004E;
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_SYSKEYDOWN = 0x0104;
constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned WM_TIMER = 0x0113;
constexpr unsigned WM_HSCROLL = 0x0114;
constexpr unsigned WM_VSCROLL = 0x0115;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_CAPTURECHANGED = 0x0215;
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_APP = 0x8000;

// The program's own messages.
constexpr unsigned WM_USER_EDIT_ACTIVATE = 0x401;     // an in-place edit box to itself: first set-up
constexpr unsigned WM_USER_BAR_INIT = 0x401;          // a dialog bar to itself: first set-up
constexpr unsigned WM_USER_UPGRADE_PROGRESS = 0x401;  // the upgrade worker to its dialog
constexpr unsigned WM_USER_PANE_UPDATE = 0x402;       // a meter pane to itself: scroll sizes, repaint
constexpr unsigned WM_USER_SYNC_DONE = 0x403;         // synchronisation dialog to frame: broadcast
constexpr unsigned WM_USER_PAGE_SHOW = 0x444;         // a detail page shown or hidden
constexpr unsigned WM_USER_MATCH_REFRESH = 0x45D;     // device information page to itself: refill
constexpr unsigned WM_USER_BAR_CLOSED = 0x4EA;        // a docking bar was closed
constexpr unsigned WM_USER_NODE_CHANGED = 0x69A;      // a change notification, lParam the address
constexpr unsigned WM_APP_INIT = 0x8001;              // a window to itself after creation
constexpr unsigned WM_APP_POPUP_INIT = 0x8002;        // a popup menu to its owner (wParam menu id)
constexpr unsigned WM_APP_HEADER_RCLICK = 0x8003;     // a list header's right click, to the parent
constexpr unsigned WM_APP_EDIT_END = 0x8004;          // in-place edit box to its list: accept
constexpr unsigned WM_APP_EDIT_CANCEL = 0x8005;       // in-place edit box to its list: cancel
constexpr unsigned WM_APP_CELL_EDITED = 0x8006;       // list to parent: cell (wParam row, lParam column)
constexpr unsigned WM_APP_HEADER_EDITED = 0x8007;     // list to parent: heading (lParam column)
constexpr unsigned WM_APP_LIST_DELETE_KEY = 0x8008;   // node list to parent: the Delete key
constexpr unsigned WM_APP_LIST_CELL_CLICK = 0x800A;   // device list to itself: a cell was clicked
constexpr unsigned WM_APP_ACTIVE_VIEW_NOTIFY = 0x800B;  // to the frame, passed to the device list
constexpr unsigned WM_APP_TREE_LABEL_EDITED = 0x800C;   // configuration tree to itself
constexpr unsigned WM_APP_LIST_UPDATE = 0x800D;       // a list view to itself: rebuild (posted once)
constexpr unsigned WM_APP_LIST_UPDATE_ROW = 0x8016;   // a list view to itself: the row of lParam
constexpr unsigned WM_APP_PROP_CHANGED = 0x8017;      // a strip or list to its view: repaint
constexpr unsigned WM_APP_SET_TITLE = 0x8018;         // to the frame: lParam the new window text
constexpr unsigned WM_APP_STARTUP = 0x8019;           // application to frame once after start-up
constexpr unsigned WM_APP_SYNC_REQUEST = 0x801A;      // document to synchronisation dialog
constexpr unsigned WM_APP_VIEW_REQUEST = 0x801C;      // a meter strip to its view: switch the view
constexpr unsigned WM_APP_MAKE_STRIPS = 0x801D;       // a channel meter pane to itself: its next strips
constexpr unsigned WM_APP_POLL_AFTER_CHANGE = 0x801E;  // the frame to itself: poll once the views settled

// Timer ids, delivered as the wParam of WM_TIMER.
constexpr unsigned IDT_AUTOSCROLL = 1;                // drag near the edge of a tree or node list
constexpr unsigned IDT_DEVUI_REFRESH = 898;           // device tab control: read temperatures
constexpr unsigned IDT_BRIDGE_CTRL_REFRESH = 999;     // bridge control page: blink
constexpr unsigned IDT_RECONNECT = 7691;              // main frame: one reconnect step
constexpr unsigned IDT_SYNC_REFRESH = 7692;           // main frame: the views' paced refresh after synchronisation
constexpr unsigned IDT_TIMER_POOL = 9128;             // the timer pool's base tick

} // namespace ui

#pragma once
// A tab control that keeps, per tab, the windows that belong to it: selecting a tab hides the
// windows of the tab shown before and shows those of the new one, and enabling or disabling the
// control does the same to the windows of every tab. Tabs are owner-drawn by derived classes;
// the plain control draws a simple face.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "ui/platform/Rect.h"
#include "ui/platform/Wnd.h"

namespace ui {

class Dc;

// What the control hands its owner-draw operation for one tab.
struct TabDrawItem {
    int itemId = -1;
    Rect rcItem;
    bool selected = false;
};

class CSTabCtrl : public QWidget, public Wnd {
public:
    // The windows of one tab, in the order they were added.
    using CSTabPage = std::vector<QPointer<QWidget>>;
    // Tab index -> the tab's windows.
    using CPageToControlsMap = std::unordered_map<int, CSTabPage>;

    explicit CSTabCtrl(QWidget* parent = nullptr);
    ~CSTabCtrl() override;

    // The tab strip. insertItem gives the new tab's index, -1 for an index past the end.
    int insertItem(int index, const std::string& caption);
    bool deleteItem(int index);
    int getItemCount() const { return static_cast<int>(m_captions.size()); }
    std::string getItemText(int index) const;
    // The tab the strip shows selected (-1 without tabs).
    int getSelectedItem() const { return m_selectedItem; }
    // The tab's rectangle in client coordinates; the selected tab stands out of the strip.
    Rect getItemRect(int index) const;
    // Room around each caption; every tab is as wide as the widest caption needs.
    void setPadding(int horizontal, int vertical);
    static constexpr int kStripHeight = 20;

    // Records the window as belonging to the tab, hidden until the tab is selected; false when
    // the tab does not exist. The window becomes the tab's page window.
    virtual bool addControlToPage(QWidget* control, int page);
    virtual bool removeControlFromPage(QWidget* control, int page);
    // Selects the tab and shows its windows in place of those of the tab shown before.
    virtual void setCurSel(int page);
    // After every change of the shown tab, by setCurSel or by the user.
    virtual void onPageChanged(int page);

    QWidget* getPageWindow(int page) const;
    // The smallest client width and height over the page windows; 99999999 each without any.
    void getMinPageSize(int& width, int& height) const;
    int getCurPage() const { return m_curPage; }
    // WM_USER_PAGE_SHOW goes to each window's parent instead of the window.
    void setNotifyParent(bool toParent) { m_notifyParent = toParent; }

    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Fills the control before the tabs are drawn.
    virtual void eraseBackground(Dc& dc);
    // Draws one tab.
    virtual void drawItem(Dc& dc, const TabDrawItem& item);
    // The whole face: background, then every tab; derived controls draw over it afterwards.
    virtual void paint(Dc& dc);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void changeSelection(int page);
    void notifyShown(QWidget* control, bool shown, int page);
    int tabWidth() const;
    void forgetPages();

    std::vector<std::string> m_captions;
    int m_selectedItem = -1;
    int m_padX = 6;
    int m_padY = 3;
    CPageToControlsMap m_pageControls;
    std::map<int, QPointer<QWidget>> m_pageWindows;
    int m_curPage = -1;
    bool m_notifyParent = false;
};

} // namespace ui

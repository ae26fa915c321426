#pragma once
// What the channel and the group meter headers share: the column at the left of a meter pane,
// one skinned block of latching buttons (among them hide solo and hide mute, whose states are
// kept in the profile), drawn at the pane's vertical scroll offset.
#include <string>

#include "document/IView.h"
#include "ui/platform/CFormView.h"
#include "ui/toolkit/CIndicatorBlock.h"

class CTarnixDoc;

namespace ui {

class CMeterPane;

class CMeterHeader : public CFormView, public CIndicatorBlock, public IView {
public:
    // One latching button: item id and faces.
    struct Button {
        int id;
        int off;
        int on;
    };
    // The profile of the hide flags: section and the entry names (with "%d" for the view
    // number, where the header has one).
    struct ProfileKeys {
        const char* section;
        const char* hideSolo;
        const char* hideMute;
    };

    CMeterHeader(unsigned templateId, CDocumentBase* document, QWidget* parent, int background,
                 std::vector<Button> buttons, int hideSoloId, int hideMuteId, ProfileKeys keys);

    CTarnixDoc* getTarnixDoc() const;
    // Where the pane's strips are scrolled to: the block is drawn that far up.
    void setScrollOffset(int offset);
    bool isHideSoloOn() const;
    bool isHideMuteOn() const;
    // The header's number in the group overview (the "%d" of its profile entries).
    void setViewNumber(int number) { m_viewNumber = number; }
    int getViewNumber() const { return m_viewNumber; }

    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;
    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The background and the buttons, hide solo and hide mute lit while operations are locked.
    bool createButtons();
    // Ties the header to its pane and hands it the hide flags.
    void linkMeterPane(CMeterPane* pane);
    CMeterPane* meterPane() const { return m_pane; }
    // Hide solo and hide mute clicked: hiding is free, showing asks the document to unlock
    // operations first (the button stays lit when it refuses). The flag is stored.
    void onHideClicked(int id, bool lit);
    // The stored hide flag of the item (hide solo or hide mute).
    bool storedHideFlag(int id) const;
    void writeHideFlags();
    // The flags: lit while operations are locked, else the stored ones.
    void loadHideFlags();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The pane applies the header's hide flags.
    void applyHideFlags();
    std::string entry(const char* format) const;
    bool itemOn(int id) const;

    CMeterPane* m_pane = nullptr;
    int m_backgroundId;
    std::vector<Button> m_buttons;
    int m_hideSoloId;
    int m_hideMuteId;
    ProfileKeys m_keys;
    int m_viewNumber = 0;
    int m_scrollOffset = 0;
    bool m_operationsLocked = false;
    bool m_created = false;
};

} // namespace ui

#pragma once
// A stepper: a text field showing one of a list of texts and two buttons stepping through the
// list, stopping at either end.
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"

namespace ui {

class CUpDnIndicator : public CIndicatorItem {
public:
    using CIndicatorItem::CIndicatorItem;

    void draw(Dc& target, int x, int y) override;
    // Disables both buttons as well.
    bool setDisabled(bool disabled) override;
    // The parts take their faces again.
    void reapplyFaces() override;
    bool onLButtonDown(unsigned flags, QPoint point) override;
    bool onLButtonUp(unsigned flags, QPoint point) override;

    // Creates the parts once; parts that exist only get their faces again.
    bool createParts(int textFace, int upOff, int upOn, int upDisabled, int downOff, int downOn, int downDisabled);
    void addOption(const char* text);
    // Null when the index is past the list.
    const char* getSelectedText() const;
    const char* getOption(int index) const;
    int getSelectedIndex() const { return m_index; }
    // False for an index outside the list; notify tells the block of a change.
    bool select(int index, bool notify);
    void clearOptions();

    bool setFont(int points, const char* face, double angle, int weight, bool italic, bool underline);
    void setTextColor(COLORREF colour);
    void setTextAlign(unsigned flags);

    CTextIndicatorBlock* textPart() const { return m_text.get(); }
    CButtonIndicatorBlock* upButton() const { return m_up.get(); }
    CButtonIndicatorBlock* downButton() const { return m_down.get(); }

private:
    // Moves to the index, shows its text and tells the block.
    void step(int index);

    std::vector<std::string> m_options;
    int m_index = 0;
    std::unique_ptr<CTextIndicatorBlock> m_text;
    std::unique_ptr<CButtonIndicatorBlock> m_up;
    std::unique_ptr<CButtonIndicatorBlock> m_down;
};

} // namespace ui

#pragma once
// What the channel and the group meter strips share: the model they read and listen to, the
// view they post to, the items both have (solo, mute and expand buttons, fault, warning and clip
// LEDs, a level meter, the columns of fault and warning signs) and the builders of those items.
// The pane drives every strip through this class.
//
// Threads: see IStripHost.h.
#include <atomic>
#include <vector>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "ui/toolkit/IIndicatorPaneBlock.h"
#include "ui/toolkit/IStripHost.h"

class INetworkSession;
class IPropertyAccess;

namespace ui {

class CButtonIndicatorBlock;
class CIndicatorItem;
class CLedIndicatorBlock;
class CTextIndicatorBlock;
class CVUIndicatorItem;

class CMeterStrip : public IIndicatorPaneBlock, public IUcaChangeNotify {
public:
    using PA = tagPROP_ADDR_BF;

    PA getAddress() const { return m_address; }
    void advanceMeters(float seconds) override;
    virtual void setExpanded(bool expanded, bool relayoutView) = 0;
    bool isExpanded() const { return m_expanded; }
    // True disables the buttons (the header's hide flags).
    virtual void enableSoloButtons(bool hide) = 0;
    virtual void enableMuteButton(bool hide) = 0;
    virtual bool hasFault() const = 0;
    virtual bool hasWarning() const = 0;
    // The model changes marked since the last call, taken up: user-interface thread. A strip
    // out of sight may keep a change that only its look shows until it is taken up in sight.
    // soloActiveChanges counts the changes of the root's solo-active value, which the pane
    // hears once for all its strips (tens of thousands of them in a view of the whole network):
    // a strip that has not yet shown the count it is given shows the value again.
    virtual void applyModelChanges(bool inSight, uint32_t soloActiveChanges) = 0;

    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}

protected:
    // The level meter's range: the poll data's 5-bit level.
    static constexpr int kTopLevel = 31;
    static constexpr int kFloorLevel = 1;
    // A second level that never shows a second bar.
    static constexpr int kLevelAboveRange = 10000;

    CMeterStrip(const PA& address, IPropertyAccess& properties, INetworkSession& network);
    // Each strip leaves the network in its own destructor: a model change arriving while only
    // this base is left would call into a strip that is gone.
    void leaveNetwork() noexcept;
    void attachView(IStripHost* view);

    // Item builders; they throw std::bad_alloc, which createItems turns into false.
    CButtonIndicatorBlock* addButton(int id, int off, int on, int disabledOff, int disabledOn, bool latching);
    CLedIndicatorBlock* addLed(int id, int on);
    // The label, in the skin's font of that number.
    CTextIndicatorBlock* addLabel(int id, int face, int font);
    CVUIndicatorItem* addMeter(int id, int highBar, int lowBar);
    // A picture that shows only while the strip is expanded: hidden at first.
    CIndicatorItem* addSign(int id, int face);
    // Collapsed: the first sign (the one the column starts at) and both columns go.
    void hideSigns(CIndicatorItem* first);
    // Posted: the view lays its strips out under the lock this runs under.
    void postRelayout();

    const PA m_address;
    IPropertyAccess& m_properties;
    INetworkSession& m_network;
    IStripHost* m_view = nullptr;
    std::atomic<WndHandle> m_window{0};
    std::atomic<bool> m_created{false};
    bool m_expanded = false;
    bool m_hasSolo = false;
    bool m_hasMute = false;

    // Items, owned by the block.
    CButtonIndicatorBlock* m_solo = nullptr;
    CButtonIndicatorBlock* m_expand = nullptr;
    CButtonIndicatorBlock* m_mute = nullptr;
    CLedIndicatorBlock* m_faultLed = nullptr;
    CLedIndicatorBlock* m_warningLed = nullptr;
    CLedIndicatorBlock* m_clip = nullptr;
    CVUIndicatorItem* m_meter = nullptr;
    CTextIndicatorBlock* m_label = nullptr;
    std::vector<CIndicatorItem*> m_faultSigns;
    std::vector<CIndicatorItem*> m_warningSigns;
};

} // namespace ui

#include "document/IView.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records what it was told; optionally destroys another view when told (as a view that closes
// a page would).
class RecordingView : public IView {
public:
    struct Told {
        IView* sender;
        int kind;
        uint32_t address;
    };
    std::vector<Told> told;
    std::unique_ptr<IView>* destroyOnChange = nullptr;

    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override
    {
        told.push_back({sender, kind, address.raw});
        if (destroyOnChange) destroyOnChange->reset();
    }

private:
    CViewRegistration m_registration{this};
};

TEST(ViewRegistry, EveryViewButTheSenderIsTold)
{
    RecordingView a;
    RecordingView b;
    RecordingView c;
    broadcastViewChange(&b, IView::E_SELECTION_CHANGED, tagPROP_ADDR_BF{0x04020000u});
    EXPECT_EQ(a.told.size(), 1u);
    EXPECT_TRUE(b.told.empty());
    ASSERT_EQ(c.told.size(), 1u);
    EXPECT_EQ(c.told[0].sender, &b);
    EXPECT_EQ(c.told[0].kind, IView::E_SELECTION_CHANGED);
    EXPECT_EQ(c.told[0].address, 0x04020000u);

    broadcastViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    EXPECT_EQ(a.told.size(), 2u);
    EXPECT_EQ(b.told.size(), 1u);
}

TEST(ViewRegistry, RegistersOnceAndForgetsDestroyedViews)
{
    const int32_t before = registeredViews().size();
    {
        RecordingView view;
        EXPECT_FALSE(registerView(&view));  // its registration member registered it already
        EXPECT_EQ(registeredViews().size(), before + 1);
    }
    EXPECT_EQ(registeredViews().size(), before);
    unregisterView(nullptr);  // not registered: ignored
    EXPECT_EQ(registeredViews().size(), before);
}

TEST(ViewRegistry, AViewDestroyedDuringABroadcastIsNotToldAfterwards)
{
    RecordingView first;
    // Destroyed by the first view's handler before its turn: telling it would be a use after
    // free (ASan).
    std::unique_ptr<IView> second = std::make_unique<RecordingView>();
    first.destroyOnChange = &second;
    RecordingView third;
    broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first.told.size(), 1u);
    EXPECT_EQ(third.told.size(), 1u);
}

// A view base that tells the others when it is built and torn down, as a page that announces
// its selection would; the concrete view derives from it.
class AnnouncingBase : public IView {
public:
    AnnouncingBase() { broadcastViewChange(nullptr, IView::E_SELECTION_CHANGED, PA_ROOT); }
    ~AnnouncingBase() override { broadcastViewChange(nullptr, IView::E_SELECTION_CHANGED, PA_ROOT); }
};

class AnnouncingView : public AnnouncingBase {
public:
    int told = 0;
    void onViewChange(IView*, int, const tagPROP_ADDR_BF&) override { ++told; }

private:
    CViewRegistration m_registration{this};
};

TEST(ViewRegistry, ABroadcastWhileAViewIsBuiltOrTornDownSkipsIt)
{
    // Without the registration as the last member, the second view would be told while its
    // base is built (or torn down) and answer with the pure virtual: a crash.
    AnnouncingView first;
    {
        AnnouncingView second;
        EXPECT_EQ(first.told, 1);
        EXPECT_EQ(second.told, 0);
    }
    EXPECT_EQ(first.told, 2);
}

} // namespace

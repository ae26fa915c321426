#include <gtest/gtest.h>

#include "tests/VorUzu/model/support/TreeFixture.h"

namespace {

using namespace modeltest;

class NotificationTest : public TreeFixture {
protected:
    void SetUp() override
    {
        bridge1 = addBridge(1);
        bridge2 = addBridge(2);
        device = addDevice(bridge1, TYPE_2CH);
        other = addDevice(bridge2, TYPE_4CH);
    }
    bool solo(tagPROP_ADDR_BF channel)
    {
        bool on = false;
        EXPECT_TRUE(root.getPropertyByAddr(makePA(channel, I_SOLO_IND), on));
        return on;
    }
    bool rootSolo()
    {
        bool on = false;
        EXPECT_TRUE(root.getPropertyByAddr(makePA(PA_ROOT, I_SOLO_ACTIVE), on));
        return on;
    }

    tagPROP_ADDR_BF bridge1, bridge2, device, other;
};

// Children enter the tree inside their parent's registration, so they are announced first.
TEST_F(NotificationTest, ChannelsAreAnnouncedBeforeTheirDevice)
{
    root.subscribe(&recorder, PA_ROOT);
    const tagPROP_ADDR_BF added2 = addDevice(bridge1, TYPE_2CH);
    EXPECT_EQ(added2.raw, 0x04040000u);
    EXPECT_EQ(recorder.take(), (Events{added(channel(added2, 1)), added(channel(added2, 2)), added(added2)}));
}

// A change travels up unchanged: the listener gets the channel's full property address.
TEST_F(NotificationTest, ChangesArriveAsFullAddressesInTheOrderTheyHappen)
{
    const tagPROP_ADDR_BF ch = channel(device, 1);
    root.subscribe(&recorder, PA_ROOT);
    EXPECT_TRUE(root.setPropertyByAddr(makePA(ch, I_MUTE_IND), true));
    EXPECT_TRUE(root.setPropertyByAddr(makePA(ch, I_MUTE_GRP_SUM), 1));
    EXPECT_TRUE(root.setPropertyByAddr(makePA(ch, I_MUTE_IND), true));  // unchanged: silent
    EXPECT_EQ(recorder.take(), (Events{changed(ch, I_MUTE_IND), changed(ch, I_MUTE_IND_TOT),
                                       changed(ch, I_MUTE_GRP_SUM)}));
}

// Who hears a change of channel 1 of the first device, of the second bridge's device, and
// of the root's trigger.
TEST_F(NotificationTest, FiltersSelectWhatAListenerHears)
{
    const tagPROP_ADDR_BF ch = channel(device, 1);
    struct Case {
        const char* who;
        tagPROP_ADDR_BF filter;
        bool hearsChannel, hearsOtherBridge, hearsRoot;
    };
    const Case cases[] = {
        {"everything", PA_ROOT, true, true, true},
        {"bridge 1", bridge1, true, false, false},
        {"bridge 2", bridge2, false, true, false},
        {"the device", device, true, false, false},
        {"channel 1 of any device of bridge 1", A(0x04000400), true, false, false},
        {"the channel's mute", makePA(ch, I_MUTE_IND), true, false, false},
        {"the channel's total mute", makePA(ch, I_MUTE_IND_TOT), true, false, false},
        {"the channel's solo", makePA(ch, I_SOLO_IND), false, false, false},
        {"the root's trigger", makePA(PA_ROOT, I_CFG_CHANGED), false, false, true},
        {"a group", makeGroupAddr(GROUP_KIND_OUTPUT, 1), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        CRecorder listener;
        EXPECT_TRUE(root.subscribe(&listener, c.filter));
        root.setPropertyByAddr(makePA(ch, I_MUTE_IND), true);
        EXPECT_EQ(!listener.take().empty(), c.hearsChannel);
        root.setPropertyByAddr(makePA(other, I_DESIRED_PWR_ON), true);
        EXPECT_EQ(!listener.take().empty(), c.hearsOtherBridge);
        root.setPropertyByAddr(makePA(PA_ROOT, I_CFG_CHANGED), true);
        EXPECT_EQ(!listener.take().empty(), c.hearsRoot);
        root.setPropertyByAddr(makePA(ch, I_MUTE_IND), false);
        root.setPropertyByAddr(makePA(other, I_DESIRED_PWR_ON), false);
        EXPECT_TRUE(root.unsubscribeAll(&listener));
    }
}

TEST_F(NotificationTest, SubscriptionBookkeeping)
{
    const tagPROP_ADDR_BF power = makePA(device, I_DESIRED_PWR_ON);
    EXPECT_TRUE(root.subscribe(&recorder, device));
    EXPECT_TRUE(root.subscribe(&recorder, device));  // once per filter
    root.setPropertyByAddr(power, true);
    EXPECT_EQ(recorder.take().size(), 1u);

    EXPECT_TRUE(root.subscribe(&recorder, bridge1));  // a second matching filter: twice
    root.setPropertyByAddr(power, false);
    EXPECT_EQ(recorder.take().size(), 2u);

    CRecorder stranger;
    EXPECT_TRUE(root.unsubscribe(&stranger, device));  // the entry exists
    EXPECT_FALSE(root.unsubscribe(&recorder, bridge2));  // no entry with that filter
    EXPECT_TRUE(root.unsubscribe(&recorder, device));
    root.setPropertyByAddr(power, true);
    EXPECT_EQ(recorder.take().size(), 1u);
    EXPECT_FALSE(root.unsubscribe(&recorder, device));  // its only listener left: entry gone
    EXPECT_TRUE(root.unsubscribeAll(&recorder));
    EXPECT_FALSE(root.unsubscribeAll(&recorder));
    EXPECT_FALSE(root.subscribe(nullptr, PA_ROOT));
    // The address of no node is no filter: refused, and never looked up as one.
    EXPECT_FALSE(root.subscribe(&recorder, PA_NONE));
    EXPECT_FALSE(root.unsubscribe(&recorder, PA_NONE));
    root.setPropertyByAddr(power, false);
    EXPECT_TRUE(recorder.take().empty());
}

// Listeners that subscribe or unsubscribe while a dispatch runs.
TEST_F(NotificationTest, SubscriptionsChangedDuringADispatch)
{
    const tagPROP_ADDR_BF power = makePA(device, I_DESIRED_PWR_ON);
    CRecorder first, second, late;
    root.subscribe(&first, PA_ROOT);
    root.subscribe(&second, PA_ROOT);
    root.subscribe(&second, device);

    // Unsubscribing from one's own callback stops every further call of this dispatch.
    second.hook = [&](const SEvent&) { root.unsubscribeAll(&second); };
    // A listener subscribed during the dispatch is reached by it when its filter comes later.
    first.hook = [&](const SEvent&) { root.subscribe(&late, device); };
    root.setPropertyByAddr(power, true);
    EXPECT_EQ(first.take().size(), 1u);
    EXPECT_EQ(second.take().size(), 1u);
    EXPECT_EQ(late.take().size(), 1u);

    first.hook = nullptr;
    root.setPropertyByAddr(power, false);
    EXPECT_EQ(first.take().size(), 1u);
    EXPECT_TRUE(second.take().empty());
    EXPECT_EQ(late.take().size(), 1u);

    // A listener removing another one before its turn: the other is not called.
    first.hook = [&](const SEvent&) { root.unsubscribe(&late, device); };
    root.setPropertyByAddr(power, true);
    EXPECT_TRUE(late.take().empty());
}

// The root's index 11 fires 12 whenever it is written on or it was on.
TEST_F(NotificationTest, RootSoloTriggers)
{
    const tagPROP_ADDR_BF active = makePA(PA_ROOT, I_SOLO_ACTIVE);
    const tagPROP_ADDR_BF fired = makePA(PA_ROOT, I_SOLO_CHANGED);
    root.subscribe(&recorder, PA_ROOT);
    struct Step {
        const char* what;
        bool written;
        Events events;
        bool after;
    };
    auto write = [&](auto value) { return root.setPropertyByAddr(active, value); };
    const Events both{{'C', active.raw}, {'C', fired.raw}};
    const Events onlyFired{{'C', fired.raw}};
    EXPECT_TRUE(write(true));
    EXPECT_EQ(recorder.take(), both);
    EXPECT_TRUE(write(true));  // unchanged, still fires
    EXPECT_EQ(recorder.take(), onlyFired);
    EXPECT_TRUE(write(false));
    EXPECT_EQ(recorder.take(), both);
    EXPECT_TRUE(write(false));  // off stays off: nothing
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(write(-1));  // nonzero is on
    EXPECT_EQ(recorder.take(), both);
    EXPECT_TRUE(rootSolo());
    EXPECT_TRUE(write(0.0f));
    EXPECT_FALSE(rootSolo());
    recorder.take();
    EXPECT_FALSE(write(CSTLString("1")));
    EXPECT_FALSE(root.setPropertyByAddr(fired, true));  // read-only from outside
    EXPECT_TRUE(root.setPropertyByAddr(makePA(PA_ROOT, I_CFG_CHANGED), true));
    EXPECT_TRUE(root.setPropertyByAddr(makePA(PA_ROOT, I_CFG_CHANGED), true));
    EXPECT_EQ(recorder.take().size(), 2u);
}

// Solo on one channel switches it off everywhere else, before the writer's own change.
TEST_F(NotificationTest, SoloIsExclusiveAcrossTheTree)
{
    // Subscribed before the channels: it hears 12 before the channels react to it.
    CRecorder listener;
    root.subscribe(&listener, PA_ROOT);
    const tagPROP_ADDR_BF first = channel(addDevice(bridge1, TYPE_2CH), 1);
    const tagPROP_ADDR_BF second = channel(addDevice(bridge2, TYPE_4CH), 2);
    ASSERT_TRUE(root.setPropertyByAddr(makePA(first, I_SOLO_IND), true));
    EXPECT_TRUE(rootSolo());
    EXPECT_EQ(listener.take().back(), changed(first, I_SOLO_TOT));

    ASSERT_TRUE(root.setPropertyByAddr(makePA(second, I_SOLO_IND), true));
    EXPECT_EQ(listener.take(), (Events{changed(PA_ROOT, I_SOLO_CHANGED), changed(first, I_SOLO_IND),
                                       changed(first, I_SOLO_TOT), changed(second, I_SOLO_IND),
                                       changed(second, I_SOLO_TOT)}));
    EXPECT_FALSE(solo(first));
    EXPECT_TRUE(solo(second));
    EXPECT_TRUE(rootSolo());

    // Off at the only soloed channel: the root goes off, 12 fires once, nobody else changes.
    ASSERT_TRUE(root.setPropertyByAddr(makePA(second, I_SOLO_IND), false));
    EXPECT_EQ(listener.take(), (Events{changed(PA_ROOT, I_SOLO_ACTIVE), changed(PA_ROOT, I_SOLO_CHANGED),
                                       changed(second, I_SOLO_IND), changed(second, I_SOLO_TOT)}));
    EXPECT_FALSE(rootSolo());
}

TEST_F(NotificationTest, RemovingASoloedChannelClearsTheRootSolo)
{
    ASSERT_TRUE(root.setPropertyByAddr(makePA(channel(other, 3), I_SOLO_IND), true));
    ASSERT_TRUE(rootSolo());
    EXPECT_TRUE(root.deleteNode(bridge1));  // another bridge: the solo stays
    EXPECT_TRUE(rootSolo());
    EXPECT_TRUE(root.removeNode(other));
    EXPECT_FALSE(rootSolo());
}

} // namespace

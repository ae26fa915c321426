// Dispatch finds the listeners that hear an address without testing every entry, and nodes hear
// only what they act on through interests under the root's address. These tests hold both to
// the plain rule: every entry whose filter matches, in order of subscription, and within an
// entry every listener with an interest that matches, in the order of their places.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VorUzu/model/Root.h"
#include "tests/VorUzu/model/support/TestServices.h"

namespace {

using modeltest::CTestServices;

constexpr tagPROP_ADDR_BF A(uint32_t raw) { return tagPROP_ADDR_BF(raw); }

// Appends its name to a shared log on every call, so that the log shows who heard and in what
// order.
class CNamedListener : public IUcaChangeNotify {
public:
    CNamedListener(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void onPropertyChanged(const tagPROP_ADDR_BF&, uint32_t) override { hear(); }
    void onNodeAdded(const tagPROP_ADDR_BF&) override { hear(); }
    void onNodeRemoved(const tagPROP_ADDR_BF&) override { hear(); }
    std::function<void()> hook;

private:
    void hear()
    {
        m_log.push_back(m_name);
        if (hook)
            hook();
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

class DispatchTest : public testing::Test {
protected:
    CNamedListener& listener(const std::string& name)
    {
        return *listeners.emplace_back(std::make_unique<CNamedListener>(name, log));
    }
    std::vector<std::string> heard(tagPROP_ADDR_BF address)
    {
        log.clear();
        root.dispatchChange(address, 0);
        return log;
    }

    CTestServices services;
    CRoot root;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<CNamedListener>> listeners;
};

// Filters of every shape (the root's address, any choice of the fields below the bridge
// number, bridge number 0 for the root and groups) against addresses of every shape: the
// listeners that hear each address are exactly those whose filter matches it, in the order the
// filters were first subscribed.
TEST_F(DispatchTest, EveryMatchingFilterAndNoOtherHearsInOrderOfSubscription)
{
    const uint32_t filters[] = {
        0x04020417,  // bridge 1, device 1, channel 1, index 23
        0x00000000,  // everything
        0x04000000,  // bridge 1
        0x04020000,  // device 1 of bridge 1
        0x04020400,  // its channel 1
        0x04000400,  // channel 1 of every device of bridge 1
        0x04000017,  // index 23 anywhere in bridge 1
        0x04020017,  // index 23 of device 1 and its channels
        0x04000417,  // index 23 of channel 1 of every device of bridge 1
        0x04020457,  // index 87 of device 1's channel 1, which shares index 23's bit (modulo 64)
        0x0000000C,  // index 12 with bridge number 0: the root's, and the groups'
        0x00020400,  // output group 1
        0x00020000,  // every output group
        0x08020400,  // channel 1 of device 1 of bridge 2
        0x04040000,  // device 2 of bridge 1
    };
    const uint32_t addresses[] = {
        0x04020417, 0x04020403, 0x04020817, 0x04040417, 0x04020000, 0x04020009, 0x04000000,
        0x0400000D, 0x0000000C, 0x0000000B, 0x00020400, 0x0002041D, 0x00040400, 0x08020417,
        0x08000000, 0xFC03FFFF, 0x04020457, 0x04000057,
    };
    for (const uint32_t filter : filters)
        root.subscribe(&listener(std::to_string(filter)), A(filter));

    for (const uint32_t address : addresses) {
        SCOPED_TRACE(testing::Message() << std::hex << "address " << address);
        std::vector<std::string> expected;
        for (const uint32_t filter : filters) {
            if (CRoot::filterMatches(A(filter), A(address)))
                expected.push_back(std::to_string(filter));
        }
        EXPECT_EQ(heard(A(address)), expected);
    }
}

// Interests narrow what a listener hears under its filter and keep its place in the order.
TEST_F(DispatchTest, InterestsNarrowHearingAndKeepThePlace)
{
    const tagPROP_ADDR_BF channel = A(0x04020400);
    const tagPROP_ADDR_BF mute = makePA(channel, I_MUTE_IND);
    const tagPROP_ADDR_BF otherMute = makePA(A(0x04020800), I_MUTE_IND);
    const tagPROP_ADDR_BF trigger = makePA(PA_ROOT, I_SOLO_CHANGED);

    CNamedListener& all = listener("all");
    CNamedListener& member = listener("member");
    CNamedListener& later = listener("later");
    CNamedListener& both = listener("both");
    CNamedListener& placeOnly = listener("place");
    CNamedListener& bridge = listener("bridge");
    root.subscribe(&all, PA_ROOT);
    root.subscribe(&member, PA_ROOT, channel);
    root.subscribe(&later, PA_ROOT);
    root.subscribe(&both, PA_ROOT, channel);
    root.subscribe(&both, PA_ROOT, trigger);
    root.subscribe(&placeOnly, PA_ROOT, PA_NONE);
    // Under a filter of its own, an interest narrows that filter's hearing as well.
    root.subscribe(&bridge, A(0x04000000), otherMute);

    EXPECT_EQ(heard(mute), (std::vector<std::string>{"all", "member", "later", "both"}));
    EXPECT_EQ(heard(trigger), (std::vector<std::string>{"all", "later", "both"}));
    EXPECT_EQ(heard(otherMute), (std::vector<std::string>{"all", "later", "bridge"}));
    // A property whose number shares the interest's bit (modulo 64) is another property.
    EXPECT_EQ(heard(makePA(A(0x04020800), I_MUTE_IND + 64)), (std::vector<std::string>{"all", "later"}));

    // Dropping an interest keeps the place: taken up again, it hears where it was.
    EXPECT_TRUE(root.unsubscribe(&member, PA_ROOT, channel));
    EXPECT_FALSE(root.unsubscribe(&member, PA_ROOT, channel));
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"all", "later", "both"}));
    root.subscribe(&member, PA_ROOT, channel);
    root.subscribe(&placeOnly, PA_ROOT, mute);
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"all", "member", "later", "both", "place"}));

    // A plain subscription of a listener that has interests adds the filter as one more.
    root.subscribe(&member, PA_ROOT);
    EXPECT_EQ(heard(trigger), (std::vector<std::string>{"all", "member", "later", "both"}));

    // Unsubscribing under the filter gives up the place with every interest.
    EXPECT_TRUE(root.unsubscribe(&both, PA_ROOT));
    EXPECT_FALSE(root.unsubscribe(&both, PA_ROOT, trigger));
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"all", "member", "later", "place"}));
    root.subscribe(&both, PA_ROOT, channel);
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"all", "member", "later", "place", "both"}));
}

// Listeners subscribed plainly under one filter (a view's strip under its channel's address) all
// hear what the filter hears, until one gives up its interest or takes a place without one, also
// during a dispatch: from then on the entry's interests decide again, and places keep the order.
TEST_F(DispatchTest, PlainListenersOfAFilterStillNarrowDuringADispatch)
{
    const tagPROP_ADDR_BF channel = A(0x04020400);
    const tagPROP_ADDR_BF mute = makePA(channel, I_MUTE_IND);
    std::vector<CNamedListener*> named;
    for (const char* name : {"1", "2", "3", "4", "5", "6"})
        named.push_back(&listener(name));
    for (size_t i = 0; i < 4; ++i)
        root.subscribe(named[i], channel);
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"1", "2", "3", "4"}));

    named[0]->hook = [&] { EXPECT_TRUE(root.unsubscribe(named[2], channel, channel)); };
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"1", "2", "4"}));
    named[0]->hook = [&] {
        root.subscribe(named[4], channel, PA_NONE);
        root.subscribe(named[5], channel);
    };
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"1", "2", "4", "6"}));
    named[0]->hook = nullptr;
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"1", "2", "4", "6"}));

    root.subscribe(named[4], channel, channel);
    root.subscribe(named[2], channel);
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

// Many listeners leaving and joining, also during a dispatch: the order of the rest stays, and
// nobody left is called.
TEST_F(DispatchTest, LongListsKeepTheirOrderThroughCompaction)
{
    const tagPROP_ADDR_BF trigger = makePA(PA_ROOT, I_SOLO_CHANGED);
    std::vector<CNamedListener*> subscribed;
    for (int i = 0; i < 100; ++i) {
        subscribed.push_back(&listener(std::to_string(i)));
        root.subscribe(subscribed.back(), PA_ROOT, i % 2 == 0 ? trigger : PA_ROOT);
    }
    for (int i = 0; i < 100; i += 3)
        root.unsubscribe(subscribed[size_t(i)], PA_ROOT);
    // During a dispatch: listener 1 takes out 2 (not called then) and adds 100 (called, being
    // later in the order).
    CNamedListener& late = listener("100");
    subscribed[1]->hook = [&] {
        root.unsubscribe(subscribed[2], PA_ROOT);
        root.subscribe(&late, PA_ROOT, trigger);
    };
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        if (i % 3 != 0 && i != 2)
            expected.push_back(std::to_string(i));
    }
    expected.push_back("100");
    EXPECT_EQ(heard(trigger), expected);

    subscribed[1]->hook = nullptr;
    for (int i = 0; i < 100; i += 2)
        root.unsubscribe(subscribed[size_t(i)], PA_ROOT);
    expected.clear();
    for (int i = 1; i < 100; i += 2) {
        if (i % 3 != 0)
            expected.push_back(std::to_string(i));
    }
    expected.push_back("100");
    EXPECT_EQ(heard(trigger), expected);
    EXPECT_TRUE(root.unsubscribeAll(&late));
    expected.pop_back();
    EXPECT_EQ(heard(makePA(A(0x04020400), I_MUTE_IND)), expected);
}

// Most listeners of the whole tree gone (the strips of a closed view of the whole network)
// among many that stay with narrow interests (the nodes): those left hear in their order, also
// when a call inside a dispatch removes listeners and dispatches again, and newcomers take their
// places after them.
TEST_F(DispatchTest, ListsMostlyLeftKeepOrderThroughNestedDispatches)
{
    const tagPROP_ADDR_BF mute = makePA(A(0x04020400), I_MUTE_IND);
    for (uint32_t device = 1; device <= 100; ++device) {
        for (uint32_t channel = 1; channel <= 4; ++channel)
            root.subscribe(&listener("node"), PA_ROOT, withChannel(withDevice(makeBridgeAddr(3), device), channel));
    }
    CNamedListener& a = listener("a");
    root.subscribe(&a, PA_ROOT);
    std::vector<CNamedListener*> crowd;
    const auto join = [&](int n) {
        for (int i = 0; i < n; ++i) {
            crowd.push_back(&listener("crowd"));
            root.subscribe(crowd.back(), PA_ROOT);
        }
    };
    join(100);
    CNamedListener& b = listener("b");
    root.subscribe(&b, PA_ROOT);
    join(100);
    std::vector<CNamedListener*> watchers;
    for (int i = 0; i < 5; ++i) {
        watchers.push_back(&listener("watcher"));
        root.subscribe(watchers.back(), PA_ROOT, mute);
    }
    CNamedListener& c = listener("c");
    root.subscribe(&c, PA_ROOT);
    for (CNamedListener* gone : crowd)
        EXPECT_TRUE(root.unsubscribeAll(gone));

    // b, halfway through the list, takes the watchers out and dispatches again: the inner
    // dispatch meets nothing but empty places, the outer one goes on where it was.
    bool once = true;
    b.hook = [&] {
        if (!std::exchange(once, false))
            return;
        for (CNamedListener* watcher : watchers)
            root.unsubscribeAll(watcher);
        root.dispatchChange(mute, 0);
    };
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"a", "b", "a", "b", "c", "c"}));
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"a", "b", "c"}));

    // A watcher back and one of the crowd back: at the end, each once.
    root.subscribe(watchers[2], PA_ROOT, mute);
    root.subscribe(crowd[150], PA_ROOT);
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"a", "b", "c", "watcher", "crowd"}));
    EXPECT_EQ(heard(makePA(PA_ROOT, I_SOLO_CHANGED)), (std::vector<std::string>{"a", "b", "c", "crowd"}));
}

// Entries left without listeners go, and the filter's next subscription starts a new entry at
// the end of the order; many filters coming and going keep the order of the others.
TEST_F(DispatchTest, EntriesComeAndGoInOrder)
{
    const tagPROP_ADDR_BF mute = makePA(A(0x04020400), I_MUTE_IND);
    const tagPROP_ADDR_BF filters[] = {A(0x04020400), PA_ROOT, A(0x04000000), A(0x04020000)};
    const char* names[] = {"channel", "all", "bridge", "device"};
    std::vector<CNamedListener*> named;
    for (size_t i = 0; i < 4; ++i) {
        named.push_back(&listener(names[i]));
        root.subscribe(named.back(), filters[i]);
    }
    // Many short-lived entries between them, compacted away.
    CNamedListener& passing = listener("passing");
    for (uint32_t channel = 1; channel < 100; ++channel)
        root.subscribe(&passing, withChannel(A(0x08020000), channel));
    for (uint32_t channel = 1; channel < 100; ++channel)
        EXPECT_TRUE(root.unsubscribe(&passing, withChannel(A(0x08020000), channel)));
    EXPECT_FALSE(root.unsubscribe(&passing, withChannel(A(0x08020000), 1)));

    EXPECT_EQ(heard(mute), (std::vector<std::string>{"channel", "all", "bridge", "device"}));
    root.unsubscribe(named[0], filters[0]);
    root.subscribe(named[0], filters[0]);
    EXPECT_EQ(heard(mute), (std::vector<std::string>{"all", "bridge", "device", "channel"}));
}

} // namespace

// The add-device family: which subnets each dialog offers, the position the new device gets,
// the room rules of a full subnet, the facade call of each action and what the run operation
// gives back.
#include <QAbstractButton>
#include <QComboBox>

#include "VorUzu/model/CfgBridgeInfo.h"

#include "app/CAddDevice.h"
#include "app/CInsertDevice.h"
#include "app/CPasteDevice.h"
#include "app/CReplaceDevice.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"

namespace apptest {
namespace {

constexpr const char* kRoomMessage = "You have reached the maximum number of devices allowed on this subnet!";

class AddDeviceDlgTest : public DialogTest {
protected:
    // EXPECT is used because gtest's ASSERT macros need a function that returns void; a failed add
    // still returns the address.
    tagPROP_ADDR_BF addAmp(const tagPROP_ADDR_BF& bridge)
    {
        tagPROP_ADDR_BF device;
        EXPECT_TRUE(doc.getFacade().addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridge));
        return device;
    }
    int devicesOn(const tagPROP_ADDR_BF& bridge)
    {
        CSTLVector<tagPROP_ADDR_BF> devices;
        doc.getFacade().getDevices(devices, bridge);
        return devices.size();
    }
    // Scripts the next modal run: the steps, then the dialog's result once a posted close has
    // arrived.
    void script(std::function<void(CAddDeviceBase&)> steps)
    {
        // The steps run later, inside the dialog's modal call, so whatever they capture by
        // reference must still be alive then.
        ui.modalRuns.push_back([steps = std::move(steps)](QDialog& dialog) {
            auto& addDialog = dynamic_cast<CAddDeviceBase&>(dialog);
            // Accepted is 1 and rejected is 0 in Qt, so -1 can only mean that no close has arrived
            // yet.
            dialog.setResult(-1);
            steps(addDialog);
            waitFor([&] { return dialog.result() != -1; });
            return dialog.result();
        });
    }
    static QAbstractButton* button(CAddDeviceBase& dialog, unsigned id)
    {
        // The common button base covers both the radio buttons and the push buttons; another kind
        // of control would give null.
        return qobject_cast<QAbstractButton*>(dialog.getDlgItem(id));
    }
    static QComboBox* combo(CAddDeviceBase& dialog, unsigned id) { return dialog.controls().itemAs<QComboBox>(id); }
    static std::string position(CAddDeviceBase& dialog)
    {
        return dialog.controls().itemText(res::IDC_SUBNET_POSITION).toStdString();
    }
    // Reads the item data rather than the text, as the data carries the subnet number.
    static std::vector<int> offeredSubnets(CAddDeviceBase& dialog)
    {
        std::vector<int> subnets;
        for (int i = 0; i < combo(dialog, res::IDC_SUBNET_NUMBER)->count(); ++i)
            subnets.push_back(combo(dialog, res::IDC_SUBNET_NUMBER)->itemData(i).toInt());
        return subnets;
    }
    static void chooseSubnet(CAddDeviceBase& dialog, int subnet)
    {
        QComboBox* subnets = combo(dialog, res::IDC_SUBNET_NUMBER);
        subnets->setCurrentIndex(subnets->findData(subnet));
        // Qt does not emit activated for a change made in code, so it is raised by hand to imitate
        // the user's choice.
        subnets->activated(subnets->currentIndex());
    }
};

// One add turns the dialog from new-subnet mode to existing-subnet mode, and the later checks
// confirm that the tree agrees with what the dialog showed.
TEST_F(AddDeviceDlgTest, AnEmptyConfigurationStartsANewSubnetAndSwitchesToIt)
{
    CAddDevice dialog(&doc, nullptr);
    script([&](CAddDeviceBase& d) {
        EXPECT_EQ(d.subnetMode(), CAddDeviceBase::MODE_NEW);
        EXPECT_FALSE(button(d, res::IDC_EXISTING_SUBNET)->isEnabled());
        EXPECT_TRUE(button(d, res::IDC_NEW_SUBNET)->isChecked());
        const std::vector<int> subnets = offeredSubnets(d);
        // An assertion, because front() on an empty list would be undefined. It leaves only these
        // steps, not the test.
        ASSERT_EQ(subnets.size(), 99u);
        EXPECT_EQ(subnets.front(), 1);
        EXPECT_EQ(position(d), "1");
        EXPECT_EQ(combo(d, res::IDC_DEVICE_TYPE)->currentText(), " P34 8-channel");
        chooseSubnet(d, 7);
        button(d, res::IDC_ADD)->click();
        EXPECT_EQ(d.subnetMode(), CAddDeviceBase::MODE_EXISTING);
        EXPECT_TRUE(button(d, res::IDC_EXISTING_SUBNET)->isChecked());
        EXPECT_TRUE(button(d, res::IDC_EXISTING_SUBNET)->isEnabled());
        // The subnet just created is now the sole existing one, and with one device on it the next
        // position is 2.
        EXPECT_EQ(offeredSubnets(d), std::vector<int>{7});
        EXPECT_EQ(position(d), "2");
        button(d, res::IDC_CLOSE)->click();
    });
    tagPROP_ADDR_BF added;
    EXPECT_TRUE(dialog.addDevice(added));
    CSTLVector<tagPROP_ADDR_BF> bridges;
    doc.getFacade().getBridges(bridges, PA_ROOT);
    ASSERT_EQ(bridges.size(), 1);
    CCfgBridgeInfo info;
    doc.getFacade().getBridgeInfo(info, bridges[0]);
    EXPECT_EQ(info.m_nSubnet, 7);
    EXPECT_EQ(devicesOn(bridges[0]), 1);
    // A device address contains its bridge's address, so masking it shows that the device went to
    // the new subnet.
    EXPECT_EQ(added.raw & tagPROP_ADDR_BF::BRIDGE_MASK, bridges[0].raw);
    // The views heard that the configuration changed.
    ASSERT_FALSE(shell.broadcasts.empty());
    EXPECT_EQ(shell.broadcasts.back().kind, 1);
}

// Online, no new subnet may be created, and an empty configuration has no existing one, so neither
// way of adding is left.
TEST_F(AddDeviceDlgTest, OnlineAnEmptyConfigurationCannotBeAddedTo)
{
    // The mode is changed before the dialog exists, so the dialog starts out online.
    ASSERT_TRUE(doc.changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false));
    CAddDevice dialog(&doc, nullptr);
    script([&](CAddDeviceBase& d) {
        EXPECT_FALSE(button(d, res::IDC_NEW_SUBNET)->isEnabled());
        EXPECT_FALSE(button(d, res::IDC_ADD)->isEnabled());
        // Adding is disabled, so the steps close the dialog themselves; the run then returns false
        // and the address is the root.
        d.reject();
    });
    tagPROP_ADDR_BF added;
    EXPECT_FALSE(dialog.addDevice(added));
    EXPECT_EQ(added, PA_ROOT);
}

TEST_F(AddDeviceDlgTest, AddingUntilTheSubnetIsFullSaysSoAndStops)
{
    const auto bridge = addBridge(3);
    // One device is already there, so the limit of 2 leaves room for one press: the position goes
    // from 2 to "--" and the button is disabled.
    network.deviceLimit = 2;
    addAmp(bridge);
    CAddDevice dialog(&doc, nullptr);
    script([&](CAddDeviceBase& d) {
        EXPECT_EQ(position(d), "2");
        button(d, res::IDC_ADD)->click();
        EXPECT_EQ(position(d), "--");
        EXPECT_FALSE(button(d, res::IDC_ADD)->isEnabled());
        d.reject();
    });
    tagPROP_ADDR_BF added;
    EXPECT_TRUE(dialog.addDevice(added));  // the result is the last action's, not the way it closed
    EXPECT_EQ(devicesOn(bridge), 2);
    // The exact list also proves that the message appeared once.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kRoomMessage});
    EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONINFORMATION);
}

// Subnets 0 and 5 hold one device each at a limit of 1, so the dialog opens in new-subnet mode
// without a message. Going back by hand is allowed and must not bounce to a new subnet again.
TEST_F(AddDeviceDlgTest, EveryExistingSubnetFullSwitchesToANewSubnetOnce)
{
    network.deviceLimit = 1;
    addAmp(addBridge(0));
    addAmp(addBridge(5));
    CAddDevice dialog(&doc, nullptr);
    script([&](CAddDeviceBase& d) {
        EXPECT_EQ(d.subnetMode(), CAddDeviceBase::MODE_NEW);
        const std::vector<int> free = offeredSubnets(d);
        EXPECT_EQ(free.front(), 1);  // 0 is never offered for a new subnet
        EXPECT_EQ(std::count(free.begin(), free.end(), 5), 0);
        // Checked before the click, so the single message expected at the end cannot come from
        // opening the dialog.
        EXPECT_TRUE(ui.messageBoxes.empty());
        // Back to the existing subnets: the first is selected, full.
        button(d, res::IDC_EXISTING_SUBNET)->click();
        EXPECT_EQ(offeredSubnets(d), (std::vector<int>{0, 5}));
        EXPECT_EQ(combo(d, res::IDC_SUBNET_NUMBER)->currentData().toInt(), 0);
        EXPECT_EQ(position(d), "--");
        EXPECT_FALSE(button(d, res::IDC_ADD)->isEnabled());
        d.reject();
    });
    tagPROP_ADDR_BF added;
    // Nothing was added during the run, hence false.
    EXPECT_FALSE(dialog.addDevice(added));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kRoomMessage});
}

TEST_F(AddDeviceDlgTest, ANewSubnetWhoseNumberIsTakenAddsNothing)
{
    addBridge(2);
    // With a limit of 0 even a subnet without devices has no room, so no amplifier has to be added
    // first.
    network.deviceLimit = 0;  // the existing subnet is full: the dialog offers a new one
    CAddDevice dialog(&doc, nullptr);
    script([&](CAddDeviceBase& d) {
        ASSERT_EQ(d.subnetMode(), CAddDeviceBase::MODE_NEW);
        QComboBox* subnets = combo(d, res::IDC_SUBNET_NUMBER);
        // The dialog does not offer a taken number itself, so the entry is added by hand to reach
        // the failing add.
        subnets->addItem("2", 2);  // a number taken meanwhile
        subnets->setCurrentIndex(subnets->count() - 1);
        button(d, res::IDC_ADD)->click();
        // A successful add would have moved the dialog to existing-subnet mode; staying in new
        // mode shows that it failed.
        EXPECT_EQ(d.subnetMode(), CAddDeviceBase::MODE_NEW);
        button(d, res::IDC_CLOSE)->click();
    });
    tagPROP_ADDR_BF added;
    EXPECT_FALSE(dialog.addDevice(added));
    CSTLVector<tagPROP_ADDR_BF> bridges;
    doc.getFacade().getBridges(bridges, PA_ROOT);
    // Still the one subnet from the setup: the failed add left no second one behind.
    EXPECT_EQ(bridges.size(), 1);
}

TEST_F(AddDeviceDlgTest, InsertAndReplaceWorkOnTheTargetsSubnetAndClose)
{
    const auto bridge = addBridge(4);
    // A second occupied subnet, so that the preselected 4 must come from the target and not from
    // there being just one choice.
    addAmp(addBridge(1));
    addAmp(bridge);
    const auto target = addAmp(bridge);
    struct Case {
        const char* kind;
        std::function<bool(tagPROP_ADDR_BF&)> run;
        const char* caption;
        const char* action;
    };
    CInsertDevice insert(&doc, nullptr);
    CReplaceDevice replace(&doc, nullptr);
    // The lambdas give both dialogs one signature, so a single loop checks them; they refer to the
    // dialogs and the target above.
    const std::vector<Case> cases = {
        {"insert", [&](tagPROP_ADDR_BF& added) { return insert.insertDevice(added, target); }, "Insert New Device", "&Insert"},
        {"replace", [&](tagPROP_ADDR_BF& added) { return replace.replaceDevice(added, target); }, "Replace With New Device",
         "&Replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Cleared for each case so that the count of one below belongs to this case alone.
        network.deviceChanges.clear();
        script([&](CAddDeviceBase& d) {
            EXPECT_EQ(d.windowTitle(), c.caption);
            EXPECT_EQ(d.controls().itemText(res::IDC_ADD), c.action);
            EXPECT_FALSE(button(d, res::IDC_NEW_SUBNET)->isEnabled());
            EXPECT_FALSE(combo(d, res::IDC_SUBNET_NUMBER)->isEnabled());
            EXPECT_EQ(combo(d, res::IDC_SUBNET_NUMBER)->currentData().toInt(), 4);
            // Picks the second type, so the recorded type proves that the selection was used and
            // not the default.
            combo(d, res::IDC_DEVICE_TYPE)->setCurrentIndex(1);
            // No close is pressed: the action itself has to end the dialog, unlike in the add and
            // paste dialogs.
            button(d, res::IDC_ADD)->click();
        });
        tagPROP_ADDR_BF added;
        EXPECT_TRUE(c.run(added));
        EXPECT_NE(added, PA_ROOT);
        ASSERT_EQ(network.deviceChanges.size(), 1u);
        EXPECT_EQ(network.deviceChanges[0].kind, c.kind);
        EXPECT_EQ(network.deviceChanges[0].typeOrSource, static_cast<uint32_t>(ScriptedNetwork::OTHER_AMP_TYPE));
        EXPECT_EQ(network.deviceChanges[0].target, target.raw);
    }
}

TEST_F(AddDeviceDlgTest, TargetsThatAreNotDevicesAreRefusedWithoutADialog)
{
    const auto bridge = addBridge(1);
    const auto device = addAmp(bridge);
    tagPROP_ADDR_BF added;
    // A bridge, a channel, the root and a further address built on the device. For paste the wrong
    // address is the source, while the destination bridge is valid.
    for (const tagPROP_ADDR_BF& notADevice : {bridge, withChannel(device, 1), PA_ROOT, makePA(device, 9)}) {
        SCOPED_TRACE(notADevice.raw);
        EXPECT_FALSE(CInsertDevice(&doc, nullptr).insertDevice(added, notADevice));
        EXPECT_FALSE(CReplaceDevice(&doc, nullptr).replaceDevice(added, notADevice));
        EXPECT_FALSE(CPasteDevice(&doc, nullptr).pasteDevice(added, notADevice, bridge, false));
    }
    // No modal run was scripted either, so each refusal has to come before a dialog opens.
    EXPECT_TRUE(ui.modalTitles.empty());
}

// The last argument of pasteDevice marks the source as cut.
TEST_F(AddDeviceDlgTest, PasteAddsOneCopyPerPressAndRemovesACutSourceOnlyAfterSuccess)
{
    const auto first = addBridge(1);
    const auto second = addBridge(2);
    const auto source = addAmp(first);
    // Closed without pasting: the cut source stays.
    script([&](CAddDeviceBase& d) { button(d, res::IDC_CLOSE)->click(); });
    tagPROP_ADDR_BF added;
    EXPECT_FALSE(CPasteDevice(&doc, nullptr).pasteDevice(added, source, second, true));
    EXPECT_EQ(devicesOn(first), 1);

    script([&](CAddDeviceBase& d) {
        EXPECT_EQ(d.windowTitle(), "Paste Device To Subnet");
        EXPECT_FALSE(combo(d, res::IDC_DEVICE_TYPE)->isEnabled());
        EXPECT_EQ(combo(d, res::IDC_SUBNET_NUMBER)->currentData().toInt(), 2);
        // Two presses paste two copies, so the source must remain available until the dialog has
        // closed.
        button(d, res::IDC_ADD)->click();
        button(d, res::IDC_ADD)->click();
        button(d, res::IDC_CLOSE)->click();
    });
    EXPECT_TRUE(CPasteDevice(&doc, nullptr).pasteDevice(added, source, second, true));
    EXPECT_EQ(devicesOn(second), 2);
    // The cut source is gone after the successful run, leaving its subnet empty.
    EXPECT_EQ(devicesOn(first), 0);
    // Two changes for two presses: neither the run closed without pasting nor the removal of the
    // source adds an entry.
    ASSERT_EQ(network.deviceChanges.size(), 2u);
    EXPECT_EQ(network.deviceChanges[0].typeOrSource, source.raw);
}

} // namespace
} // namespace apptest

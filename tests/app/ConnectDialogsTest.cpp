// Connecting a configured subnet, reconnecting a lost one and uploading the network's
// configuration: what each offers, what OK sends through the facade, and how failures end.
#include <QAbstractButton>
#include <QTest>

#include "app/CConnectBridgeDlg.h"
#include "app/CReconnectBridgeDlg.h"
#include "app/CUploadConfigDlg.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {
namespace {

// Tests the three dialogs against a scripted network and scripted message boxes. A test first
// fills bridgesOnNetwork with what the search is to find, then queues a callback that runs while
// the modal dialog is open, reads its list and ticks, and ends it. After that the test looks at
// the dialog's result, the calls recorded in network and the boxes recorded in ui. The callback
// has to be queued before the modal call, which returns only once the dialog has ended.
class ConnectDialogsTest : public DialogTest {
protected:
    static void press(ui::CDialog& dialog, unsigned id)
    {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.getDlgItem(id)), Qt::LeftButton);
    }
    // Reads column 1 from the top row down, so a comparison with the result checks the order of
    // the rows as well as their numbers.
    static std::vector<std::string> listedSubnets(CBridgeSelectionDlg& dialog)
    {
        std::vector<std::string> subnets;
        for (int row = 0; row < dialog.bridgeList()->getItemCount(); ++row)
            subnets.push_back(dialog.bridgeList()->getItemText(row, 1));
        return subnets;
    }
};

TEST_F(ConnectDialogsTest, ConnectOffersTheSubnetAndFreeNumbersAndConnectsTheTickedBridge)
{
    const auto bridge = addBridge(3);
    // Subnet 4 is configured as well, so its number is taken: of the found 9, 4 and 3 only 3 and 9
    // are offered, in ascending order.
    addBridge(4);
    doc.setConnectionPassword("secret");
    network.bridgesOnNetwork = {ScriptedNetwork::found(9, "10.0.0.9"), ScriptedNetwork::found(4, "10.0.0.4"),
                                ScriptedNetwork::found(3, "10.0.0.3")};
    CConnectBridgeDlg dialog(&doc, nullptr);
    scriptBridgeDialog([&](QDialog&) {
        EXPECT_EQ(dialog.controls().itemText(res::IDC_MESSAGE_TEXT), "Subnet with number 3 was not found on network.");
        EXPECT_EQ(listedSubnets(dialog), (std::vector<std::string>{"3", "9"}));
        ASSERT_EQ(dialog.selection().size(), 1u);
        // The selection maps a subnet number to its row: 3 sits in row 0 and is ticked from the
        // start.
        EXPECT_EQ(dialog.selection().at(3), 0);
        // The single tick moves to a clicked row, and a click on the ticked row keeps it.
        dialog.SelectBridgeRow(1);
        dialog.SelectBridgeRow(1);
        // Row 1 was clicked twice; had the second click toggled the tick, the map would be empty
        // here.
        EXPECT_EQ(dialog.selection(), (std::map<uint32_t, int>{{9, 1}}));
        dialog.SelectBridgeRow(0);
        EXPECT_EQ(dialog.selection(), (std::map<uint32_t, int>{{3, 0}}));
        press(dialog, ui::IDOK);
    });
    EXPECT_EQ(dialog.connectBridge(bridge, 3), ui::IDOK);
    ASSERT_EQ(network.connects.size(), 1u);
    EXPECT_EQ(network.connects[0].bridge, bridge.raw);
    EXPECT_EQ(network.connects[0].subnet, 3);
    EXPECT_EQ(network.connects[0].password, "secret");
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(ConnectDialogsTest, AFailedConnectSaysWhyAndEndsWithCancel)
{
    const auto bridge = addBridge(3);
    network.bridgesOnNetwork = {ScriptedNetwork::found(3, "10.0.0.3")};
    network.connectResults[3] = 9;  // wrong password
    CConnectBridgeDlg dialog(&doc, nullptr);
    scriptBridgeDialog([&](QDialog&) { press(dialog, ui::IDOK); });
    EXPECT_EQ(dialog.connectBridge(bridge, 3), ui::IDCANCEL);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text.rfind("Error connecting to subnet # 3 (10.0.0.3): ", 0), 0u) << ui.messageBoxes[0].text;
    EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONEXCLAMATION);
}

TEST_F(ConnectDialogsTest, ConnectWithoutATickedBridgeDoesNothing)
{
    const auto bridge = addBridge(3);
    // The one bridge found has number 7, not the wanted 3, so no row starts ticked.
    network.bridgesOnNetwork = {ScriptedNetwork::found(7, "10.0.0.7")};
    CConnectBridgeDlg dialog(&doc, nullptr);
    scriptBridgeDialog([&](QDialog&) {
        EXPECT_TRUE(dialog.selection().empty());
        dialog.accept();  // Enter with nothing ticked
        EXPECT_TRUE(dialog.isVisible());
        // The refused accept left the dialog open, so it has to be cancelled for connectBridge to
        // return.
        press(dialog, ui::IDCANCEL);
    });
    EXPECT_EQ(dialog.connectBridge(bridge, 3), ui::IDCANCEL);
    EXPECT_TRUE(network.connects.empty());
}

TEST_F(ConnectDialogsTest, ReconnectTicksOnlyTheBridgeWithTheSameSerialNumber)
{
    const auto bridge = addBridge(5);
    CPhysBridgeInfo before = ScriptedNetwork::found(5, "10.0.0.5");
    ASSERT_EQ(doc.getFacade().connectBridge(bridge, before, ""), 18);  // the configuration learns its serial
    // Drops the record of this preparing call, so that the count at the end covers the dialogs
    // alone.
    network.connects.clear();
    CPhysBridgeInfo stranger = before;
    // Number and IP address stay the same, so the serial number alone can tell the two bridges
    // apart.
    stranger.m_strSerialNo = "00999999";
    for (const auto& [onNetwork, ticked] : {std::pair{stranger, false}, std::pair{before, true}}) {
        const bool preselected = ticked;  // a named copy for the lambda below
        SCOPED_TRACE(preselected);
        network.bridgesOnNetwork = {onNetwork};
        CReconnectBridgeDlg dialog(&doc, nullptr);
        scriptBridgeDialog([&](QDialog&) {
            EXPECT_EQ(dialog.controls().itemText(res::IDC_MESSAGE_TEXT).toStdString().rfind("Subnet #5 on IP: ", 0), 0u);
            EXPECT_EQ(dialog.bridgeList()->getItemCount(), 1);
            EXPECT_EQ(dialog.selection().size(), preselected ? 1u : 0u);
            if (preselected)
                press(dialog, ui::IDOK);
            else
                press(dialog, ui::IDCANCEL);
        });
        EXPECT_EQ(dialog.reconnectBridge(bridge), preselected ? ui::IDOK : ui::IDCANCEL);
    }
    // One connect over both rounds: the cancelled round with the stranger sent none.
    ASSERT_EQ(network.connects.size(), 1u);
    EXPECT_EQ(network.connects[0].bridge, bridge.raw);
}

TEST_F(ConnectDialogsTest, UploadReportsEveryFailedBridgeInOneMessage)
{
    struct Case {
        const char* name;
        std::map<int, int> results;
        int dialogResult;
        int failures;
    };
    // Results are keyed by subnet, and a subnet left out connects. In the first case 1 and 3
    // connect, which is enough for OK although 2 fails; the second has no success and ends with
    // Cancel.
    for (const Case& c : {Case{"one of three fails", {{2, 9}}, ui::IDOK, 1},
                          Case{"all three fail", {{1, 6}, {2, 9}, {3, 12}}, ui::IDCANCEL, 3}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the records are emptied to make the counts below per
        // case.
        ui.messageBoxes.clear();
        network.configUploads.clear();
        network.uploadResults = c.results;
        // Found in the order 3, 1, 2, so that the ascending uploads checked below cannot come from
        // the search order.
        network.bridgesOnNetwork = {ScriptedNetwork::found(3, "10.0.0.3"), ScriptedNetwork::found(1, "10.0.0.1"),
                                    ScriptedNetwork::found(2, "10.0.0.2")};
        CUploadConfigDlg dialog(&doc, nullptr);
        scriptBridgeDialog([&](QDialog&) { press(dialog, ui::IDOK); });
        EXPECT_EQ(dialog.doModal(), c.dialogResult);
        ASSERT_EQ(network.configUploads.size(), 3u);
        EXPECT_EQ(network.configUploads[0].subnet, 1);  // ascending subnet order
        EXPECT_EQ(network.configUploads[2].subnet, 3);
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        const std::string& text = ui.messageBoxes[0].text;
        int lines = 0;
        for (std::size_t at = text.find("Error connecting"); at != std::string::npos; at = text.find("Error connecting", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.failures) << text;
        EXPECT_NE(text.find("subnet # 2 (10.0.0.2)"), std::string::npos) << text;
    }
    // The bridges that connected are in the configuration now.
    CSTLVector<tagPROP_ADDR_BF> configured;
    // Bridges 1 and 3 come from the first case. The second connected none and took none away, so
    // the count is still 2.
    doc.getFacade().getBridges(configured, PA_ROOT);
    EXPECT_EQ(configured.size(), 2);
}

} // namespace
} // namespace apptest

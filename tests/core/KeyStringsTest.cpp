/*
 * Checks the key strings: that the objects hold the expected texts and that the listed keys are
 * separate objects. One table pairs the address of a key object with its text, and nested loops go
 * through it, comparing the text with the literal and the address with those of the earlier rows.
 * A last check compares two equal keys with each other.
 */
#include <gtest/gtest.h>

#include "core/KeyStrings.h"

namespace {

// Every key in row order with its exact text: configuration files depend on each spelling.
TEST(KeyStrings, TextsInRowOrder)
{
    const struct Row {
        // The pointer keeps the identity of the key, which a copied string would lose. Texts
        // repeat ("strName" stands in five rows), so the address is what tells two such keys
        // apart.
        const CSTLString* key;
        const char* text;
    } rows[] = {
        {&KEY_ELEM_ROOT, "root"}, {&KEY_ELEM_BRIDGE, "bridge"}, {&KEY_ELEM_DEVICE, "device"},
        {&KEY_ELEM_GROUP, "group"}, {&KEY_ELEM_PWR_GROUP, "pwrGroup"},
        {&KEY_BRIDGE_SOLOMODE, "solomode"}, {&KEY_BRIDGE_SOLOMODE_2, "solomode"}, {&KEY_BRIDGE_MUTE, "mute"},
        {&KEY_BRIDGE_ALL_MUTE, "allMute"},
        {&KEY_CFG_BRIDGE_DEV_TYPE, "devType"}, {&KEY_CFG_BRIDGE_PLFID, "PLFID"}, {&KEY_CFG_BRIDGE_MDLID, "MDLID"},
        {&KEY_CFG_BRIDGE_SUBNET_ID, "subnetID"}, {&KEY_BRIDGE_NAME, "strName"},
        {&KEY_CFG_BRIDGE_SERIAL_NO, "strSerialNo"},
        {&KEY_CFG_DEV_DEV_TYPE, "devType"}, {&KEY_CFG_DEV_PLFID, "PLFID"}, {&KEY_CFG_DEV_MDLID, "MDLID"},
        {&KEY_CFG_DEV_SERIAL_NO, "strSerialNo"}, {&KEY_CFG_DEV_NAME, "strName"},
        {&KEY_DEV_POWER, "power"}, {&KEY_DEV_PROP_ADDR, "propAddr"}, {&KEY_DEV_CHANNEL, "channel"},
        {&KEY_DEV_DIPS, "dips"},
        {&KEY_CH_MUTE_IND, "muteInd"}, {&KEY_CH_MUTE_GRP_SUM, "muteGrpSum"},
        {&KEY_CH_MUTE_SUBNET_SUM, "muteSubnetSum"}, {&KEY_CH_SOLO_IND, "soloInd"}, {&KEY_CH_SOLO_GRP, "soloGrp"},
        {&KEY_CH_NAME, "strName"}, {&KEY_CH_BRIDGED, "bridged"}, {&KEY_CH_PROP_ADDR, "propAddr"},
        {&KEY_GRP_MUTE, "mute"}, {&KEY_GRP_SOLO, "solo"}, {&KEY_GRP_NAME, "strName"},
        {&KEY_GRP_MEMBER_CHANNELS, "memberChannels"}, {&KEY_GRP_PROP_ADDR, "propAddr"},
        {&KEY_GRP_N_MEMBER_CHANNELS, "nMemberChannels"},
        {&KEY_PWR_GRP_NAME, "strName"}, {&KEY_PWR_GRP_MEMBER_DEVICES, "memberDevices"},
        {&KEY_PWR_GRP_PROP_ADDR, "propAddr"}, {&KEY_PWR_GRP_N_MEMBER_DEVICES, "nMemberDevices"},
        {&KEY_DIP_FAN_MASKED, "FanMasked"}, {&KEY_DIP_BRIDGED_AB, "BridgedAB"}, {&KEY_DIP_BRIDGED_CD, "BridgedCD"},
        {&KEY_DIP_VPL_A, "VPLA"}, {&KEY_DIP_VPL_B, "VPLB"}, {&KEY_DIP_VPL_C, "VPLC"}, {&KEY_DIP_VPL_D, "VPLD"},
        {&KEY_DIP_MODE_A, "ModeA"}, {&KEY_DIP_MODE_B, "ModeB"}, {&KEY_DIP_MODE_C, "ModeC"},
        {&KEY_DIP_MODE_D, "ModeD"}, {&KEY_DIP_GAIN, "Gain"}, {&KEY_DIP_OPTION_ACTIVE, "OptionActive"},
        {&KEY_DIP_GAIN_ABCD, "GainABCD"}, {&KEY_DIP_GAIN_EFGH, "GainEFGH"}, {&KEY_DIP_BRIDGED_EF, "BridgedEF"},
        {&KEY_DIP_BRIDGED_GH, "BridgedGH"}, {&KEY_DIP_VPL_E, "VPLE"}, {&KEY_DIP_VPL_F, "VPLF"},
        {&KEY_DIP_VPL_G, "VPLG"}, {&KEY_DIP_VPL_H, "VPLH"}, {&KEY_DIP_MODE_E, "ModeE"}, {&KEY_DIP_MODE_F, "ModeF"},
        {&KEY_DIP_MODE_G, "ModeG"}, {&KEY_DIP_MODE_H, "ModeH"},
        {&KEY_DIP_HP_FILTER_MODE_A, "HPFilterModeA"}, {&KEY_DIP_HP_FILTER_MODE_B, "HPFilterModeB"},
        {&KEY_DIP_HP_FILTER_MODE_C, "HPFilterModeC"}, {&KEY_DIP_HP_FILTER_MODE_D, "HPFilterModeD"},
        {&KEY_DIP_HP_FILTER_MODE_E, "HPFilterModeE"}, {&KEY_DIP_HP_FILTER_MODE_F, "HPFilterModeF"},
        {&KEY_DIP_HP_FILTER_MODE_G, "HPFilterModeG"}, {&KEY_DIP_HP_FILTER_MODE_H, "HPFilterModeH"},
        {&KEY_DIP_GPI_MODE, "GPIMode"}, {&KEY_DIP_COMMUNICATION_MODE, "CommunicationMode"},
    };
    // The count fails the test when a row is added or dropped without this number being changed.
    // Row numbers in the failure messages start at 1, so index 0 is reported as row 1.
    ASSERT_EQ(std::size(rows), 77u);
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_TRUE(rows[i].key->isEqual(rows[i].text)) << "row " << i + 1;
        // Staying below i compares each pair once, 77 * 76 / 2 = 2926 comparisons. It catches a
        // key listed twice as well as two names bound to one object, which the text check alone
        // would accept.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(rows[i].key, rows[j].key) << "rows " << j + 1 << " and " << i + 1 << " share an object";
    }
    // Given another key object, isEqual compares the texts, so two separate objects holding
    // "devType" are equal.
    EXPECT_TRUE(KEY_CFG_BRIDGE_DEV_TYPE.isEqual(KEY_CFG_DEV_DEV_TYPE));
}

} // namespace

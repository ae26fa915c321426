#pragma once
// The key strings of the configuration format: element and attribute names shared by every
// part that loads or saves configuration data, so that each key is spelled in one place.
//
// Naming: KEY_<ELEMENT>_<FIELD>. ELEMENT is the element whose data the key names: ELEM (the
// element names themselves), BRIDGE (bridge node), CFG_BRIDGE (configured bridge information),
// CFG_DEV (configured device information), DEV (device node), CH (channel), GRP (output group),
// PWR_GRP (power group), DIP (DIP-switch settings). A text used by several elements is a
// separate constant for each ("strName" five times, "propAddr" four times, ...); the bridge
// has "solomode" twice, as KEY_BRIDGE_SOLOMODE and KEY_BRIDGE_SOLOMODE_2. Only the texts
// matter, never the constants' addresses.
//
// All are defined in one file, in this order, so they are built before main() in this order
// and destroyed after it in reverse. They are constant and read from any thread without a
// lock; no other file may use them during its own static initialisation.
// KEY_BRIDGE_SOLOMODE, KEY_BRIDGE_SOLOMODE_2, KEY_CH_MUTE_GRP_SUM, KEY_CH_MUTE_SUBNET_SUM and
// KEY_CH_SOLO_GRP belong to the vocabulary but no element reads or writes them.
#include "core/STLString.h"

// Element names
extern const CSTLString KEY_ELEM_ROOT;
extern const CSTLString KEY_ELEM_BRIDGE;
extern const CSTLString KEY_ELEM_DEVICE;
extern const CSTLString KEY_ELEM_GROUP;
extern const CSTLString KEY_ELEM_PWR_GROUP;

// Bridge node
extern const CSTLString KEY_BRIDGE_SOLOMODE;
extern const CSTLString KEY_BRIDGE_SOLOMODE_2;
extern const CSTLString KEY_BRIDGE_MUTE;
extern const CSTLString KEY_BRIDGE_ALL_MUTE;

// Configured bridge information
extern const CSTLString KEY_CFG_BRIDGE_DEV_TYPE;
extern const CSTLString KEY_CFG_BRIDGE_PLFID;
extern const CSTLString KEY_CFG_BRIDGE_MDLID;
extern const CSTLString KEY_CFG_BRIDGE_SUBNET_ID;

// Bridge node (its name sits among the configured bridge information)
extern const CSTLString KEY_BRIDGE_NAME;

// Configured bridge information
extern const CSTLString KEY_CFG_BRIDGE_SERIAL_NO;

// Configured device information
extern const CSTLString KEY_CFG_DEV_DEV_TYPE;
extern const CSTLString KEY_CFG_DEV_PLFID;
extern const CSTLString KEY_CFG_DEV_MDLID;
extern const CSTLString KEY_CFG_DEV_SERIAL_NO;
extern const CSTLString KEY_CFG_DEV_NAME;

// Device node
extern const CSTLString KEY_DEV_POWER;
extern const CSTLString KEY_DEV_PROP_ADDR;
extern const CSTLString KEY_DEV_CHANNEL;
extern const CSTLString KEY_DEV_DIPS;

// Channel node
extern const CSTLString KEY_CH_MUTE_IND;
extern const CSTLString KEY_CH_MUTE_GRP_SUM;
extern const CSTLString KEY_CH_MUTE_SUBNET_SUM;
extern const CSTLString KEY_CH_SOLO_IND;
extern const CSTLString KEY_CH_SOLO_GRP;
extern const CSTLString KEY_CH_NAME;
extern const CSTLString KEY_CH_BRIDGED;
extern const CSTLString KEY_CH_PROP_ADDR;

// Output group
extern const CSTLString KEY_GRP_MUTE;
extern const CSTLString KEY_GRP_SOLO;
extern const CSTLString KEY_GRP_NAME;
extern const CSTLString KEY_GRP_MEMBER_CHANNELS;
extern const CSTLString KEY_GRP_PROP_ADDR;
extern const CSTLString KEY_GRP_N_MEMBER_CHANNELS;

// Power group
extern const CSTLString KEY_PWR_GRP_NAME;
extern const CSTLString KEY_PWR_GRP_MEMBER_DEVICES;
extern const CSTLString KEY_PWR_GRP_PROP_ADDR;
extern const CSTLString KEY_PWR_GRP_N_MEMBER_DEVICES;

// DIP-switch settings: FAN_MASKED to MODE_D are shared by the models of all three platforms,
// GAIN and OPTION_ACTIVE by P1 and P38, the rest belong to P34 alone
extern const CSTLString KEY_DIP_FAN_MASKED;
extern const CSTLString KEY_DIP_BRIDGED_AB;
extern const CSTLString KEY_DIP_BRIDGED_CD;
extern const CSTLString KEY_DIP_VPL_A;
extern const CSTLString KEY_DIP_VPL_B;
extern const CSTLString KEY_DIP_VPL_C;
extern const CSTLString KEY_DIP_VPL_D;
extern const CSTLString KEY_DIP_MODE_A;
extern const CSTLString KEY_DIP_MODE_B;
extern const CSTLString KEY_DIP_MODE_C;
extern const CSTLString KEY_DIP_MODE_D;
extern const CSTLString KEY_DIP_GAIN;
extern const CSTLString KEY_DIP_OPTION_ACTIVE;
extern const CSTLString KEY_DIP_GAIN_ABCD;
extern const CSTLString KEY_DIP_GAIN_EFGH;
extern const CSTLString KEY_DIP_BRIDGED_EF;
extern const CSTLString KEY_DIP_BRIDGED_GH;
extern const CSTLString KEY_DIP_VPL_E;
extern const CSTLString KEY_DIP_VPL_F;
extern const CSTLString KEY_DIP_VPL_G;
extern const CSTLString KEY_DIP_VPL_H;
extern const CSTLString KEY_DIP_MODE_E;
extern const CSTLString KEY_DIP_MODE_F;
extern const CSTLString KEY_DIP_MODE_G;
extern const CSTLString KEY_DIP_MODE_H;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_A;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_B;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_C;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_D;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_E;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_F;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_G;
extern const CSTLString KEY_DIP_HP_FILTER_MODE_H;
extern const CSTLString KEY_DIP_GPI_MODE;
extern const CSTLString KEY_DIP_COMMUNICATION_MODE;

#pragma once
// A power group: a named set of amplifier devices of any bridges that are switched on and off
// together. The group holds its label, its power trigger and its members; switching is done by
// whoever writes the trigger's value to each member, the group passes nothing on.
#include "VorUzu/model/Group.h"
#include "VorUzu/model/UcaTrigger.h"

class CPwrGroup : public CGroup {
public:
    CPwrGroup();
    ~CPwrGroup() override;

    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;

private:
    CUcaTrigger m_power;
};

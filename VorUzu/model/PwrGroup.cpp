/*
 * Sets up a power group on top of CGroup from fixed string keys and ties its power property to
 * registration: the property is added first, then the group enters the tree, which it leaves again
 * on unregistering.
 */
#include "VorUzu/model/PwrGroup.h"

#include "core/KeyStrings.h"

namespace {

const CGroup::SKind& pwrGroupKind()
{
    static const CGroup::SKind kind{CGroup::E_DEVICES, KEY_PWR_GRP_NAME, KEY_PWR_GRP_PROP_ADDR,
                                    KEY_PWR_GRP_MEMBER_DEVICES, KEY_PWR_GRP_N_MEMBER_DEVICES};
    return kind;
}

} // namespace

CPwrGroup::CPwrGroup() : CGroup(pwrGroupKind()), m_power(I_DESIRED_PWR_ON, false, false, this) {}

CPwrGroup::~CPwrGroup() = default;

void CPwrGroup::onRegistered(const tagPROP_ADDR_BF&)
{
    addProperty(&m_power);
    enterTree();
}

void CPwrGroup::onUnregistering(const tagPROP_ADDR_BF&)
{
    leaveTree();
}

#pragma once
// The node tests' tree of real bridges and test devices, with a network service whose
// meter-data service records the groups' concentrators, and helpers for groups.
#include <vector>

#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/PwrGroup.h"
#include "VorUzu/model/SubSysServices.h"
#include "tests/VorUzu/model/support/NodeFixture.h"
#include "tests/VorUzu/model/support/RecordingMeterDataService.h"
#include "tests/VorUzu/model/support/IdleServices.h"

namespace grouptest {

using nodetest::TYPE_2CH;
using nodetest::TYPE_4CH;

// The node tests' service with the recording meter-data service in its place, installed as
// the process's service while it lives.
class CGroupTestServices : public nettest::CIdleServices {
public:
    CGroupTestServices(ISubSysServices& inner, IMeterDataService& meters)
        : m_inner(inner), m_meters(meters), m_pPrevious(setSubSysServices(this))
    {
    }
    ~CGroupTestServices() override { setSubSysServices(m_pPrevious); }
    CGroupTestServices(const CGroupTestServices&) = delete;
    CGroupTestServices& operator=(const CGroupTestServices&) = delete;

    ITicker* getTicker() override { return m_inner.getTicker(); }
    IMeterDataService* getMeterDataService() override { return &m_meters; }
    CDeviceFactory* getDeviceFactory() override { return m_inner.getDeviceFactory(); }
    CUniqueIDFactory* getUniqueIDFactory() override { return m_inner.getUniqueIDFactory(); }

private:
    ISubSysServices& m_inner;
    IMeterDataService& m_meters;
    ISubSysServices* m_pPrevious;
};

class GroupFixture : public nodetest::NodeFixture {
protected:
    // The groups leave while the recording service is still there.
    ~GroupFixture() override
    {
        recorder.hook = nullptr;
        root.removeAllNodes();
    }

    tagPROP_ADDR_BF createGroup()
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(root.createOutputGroup(address));
        return address;
    }
    tagPROP_ADDR_BF createPwrGroup()
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(root.createPwrGroup(address));
        return address;
    }
    COutputGroup& groupAt(tagPROP_ADDR_BF address)
    {
        auto* group = dynamic_cast<COutputGroup*>(root.findNode(address));
        EXPECT_NE(group, nullptr);
        return *group;
    }
    CPwrGroup& pwrGroupAt(tagPROP_ADDR_BF address)
    {
        auto* group = dynamic_cast<CPwrGroup*>(root.findNode(address));
        EXPECT_NE(group, nullptr);
        return *group;
    }
    std::vector<tagPROP_ADDR_BF> membersOf(IGroup& group)
    {
        CSTLVector<tagPROP_ADDR_BF> list;
        group.getMembers(list);
        return {list.data(), list.data() + list.size()};
    }
    // Adds every address; false when any was refused.
    bool addMembers(IGroup& group, const std::vector<tagPROP_ADDR_BF>& members)
    {
        bool all = true;
        for (tagPROP_ADDR_BF member : members)
            all = group.addMember(member) && all;
        return all;
    }
    uint32_t versionOf(COutputGroup& group)
    {
        uint32_t version = 0;
        CSTLVector<tagPROP_ADDR_BF> members;
        group.getMemberAddresses(version, members);
        return version;
    }

    CRecordingMeterDataService meters;
    CGroupTestServices groupServices{services, meters};
};

} // namespace grouptest

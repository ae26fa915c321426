#pragma once
// A root with the test service installed, and helpers that build a small tree of test nodes.
#include <gtest/gtest.h>

#include "VorUzu/model/Root.h"
#include "tests/VorUzu/model/support/Recorder.h"
#include "tests/VorUzu/model/support/TestServices.h"
#include "tests/VorUzu/model/support/TreeFixtureBase.h"

namespace modeltest {

// The test services with the root they serve.
class CTreeTestServices : public CTestServices {
public:
    CRoot& root() { return m_root; }

private:
    CRoot m_root;
};

class TreeFixture : public TreeFixtureBase<CTreeTestServices, CTestBridge, CTestDevice> {
protected:
    // The root's destruction is heard too; hooks of a test must not run then.
    void TearDown() override { root.unsubscribeAll(&recorder); }

    // A new group of the kind registered at the first free number; the root owns it then.
    tagPROP_ADDR_BF addGroup(uint32_t kind)
    {
        auto* group = new CTestGroup;
        const bool registered = kind == GROUP_KIND_OUTPUT ? root.registerGroup(group) : root.registerPwrGroup(group);
        if (!registered) {
            delete group;
            return PA_NONE;
        }
        return group->getNodeAddr();
    }

    CRecorder recorder;
};

} // namespace modeltest

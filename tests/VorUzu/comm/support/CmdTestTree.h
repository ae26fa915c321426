#pragma once
// A small network tree for the command module tests: the node tests' service (model bridge nodes
// and plain amplifier nodes without a driver behind them, installed as the process's service
// while the fixture lives). The locks do nothing: the tests drive the modules on one thread.
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "tests/VorUzu/model/support/NodeTestServices.h"
#include "tests/VorUzu/model/support/TreeFixtureBase.h"

#include <gtest/gtest.h>

namespace cmdtest {

using CTreeServices = nodetest::CNodeTestServices;

using modeltest::TYPE_2CH;
using modeltest::TYPE_4CH;
using modeltest::TYPE_8CH;

class TreeFixture : public modeltest::TreeFixtureBase<CTreeServices, IBridge, IDevice> {
protected:
    // The modules' tests set what the tree must take: a refusal fails the test.
    void set(tagPROP_ADDR_BF node, int index, bool value)
    {
        EXPECT_TRUE(TreeFixtureBase::set(node, index, value)) << std::hex << node.raw << " " << index;
    }
};

} // namespace cmdtest

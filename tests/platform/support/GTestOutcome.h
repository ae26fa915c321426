#pragma once
// A support check's outcome as GoogleTest's assertion result, so EXPECT_TRUE prints its reason.
#include "tests/platform/support/Failures.h"

#include <gtest/gtest.h>

namespace testsupport {

inline ::testing::AssertionResult asAssertion(const Outcome& outcome)
{
    if (outcome)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << outcome.message();
}

} // namespace testsupport

// Routes the failures that shared test support reports into the running GoogleTest test, fatal
// ones as fatal failures, so ASSERT_NO_FATAL_FAILURE and HasFatalFailure() see them.
#include "tests/platform/support/Failures.h"

#include <gtest/gtest.h>

namespace {

void reportToGTest(const char* file, int line, bool fatal, const std::string& message)
{
    GTEST_MESSAGE_AT_(file, line, message.c_str(),
                      fatal ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kNonFatalFailure);
}

[[maybe_unused]] const bool g_installed = (testsupport::setFailureSink(&reportToGTest), true);

} // namespace

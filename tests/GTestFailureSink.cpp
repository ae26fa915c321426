// Routes the failures that shared test support reports into the running GoogleTest test, fatal
// ones as fatal failures, so ASSERT_NO_FATAL_FAILURE and HasFatalFailure() see them. A fault the
// program traces (a request one of its parts refused) fails the running test as well; a test that
// provokes one on purpose installs its own hook for the time.
#include "tests/platform/support/Failures.h"

#include "core/Trace.h"

#include <gtest/gtest.h>

namespace {

void reportToGTest(const char* file, int line, bool fatal, const std::string& message)
{
    GTEST_MESSAGE_AT_(file, line, message.c_str(),
                      fatal ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kNonFatalFailure);
}

void reportFault(const char* line)
{
    ADD_FAILURE() << "the program traced a fault: " << line;
}

[[maybe_unused]] const bool g_installed = (testsupport::setFailureSink(&reportToGTest), true);
[[maybe_unused]] const bool g_faultHookInstalled = (setFaultHook(&reportFault), true);

} // namespace

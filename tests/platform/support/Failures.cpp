/*
 * Turns a failed check into one line of text and hands it to a single replaceable sink, which
 * prints it and aborts unless another was installed.
 */
#include "tests/platform/support/Failures.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

void stopProgram(const char* file, int line, bool, const std::string& message)
{
    std::fprintf(stderr, "%s:%d: test support failure: %s\n", file, line, message.c_str());
    std::abort();
}

FailureSink g_sink = &stopProgram;

} // namespace

// Null restores the default, so g_sink can be called without a check.
void setFailureSink(FailureSink sink) { g_sink = sink ? sink : &stopProgram; }

void reportFailure(const char* file, int line, bool fatal, const std::string& message)
{
    g_sink(file, line, fatal, message);
}

void FailureAt::operator=(const FailureMessage& message) const
{
    // SUPPORT_FAIL passes no condition and gets "failed".
    std::string text = m_condition ? std::string("expected: ") + m_condition : std::string("failed");
    const std::string context = message.str();
    if (!context.empty())
        text += " (" + context + ")";
    reportFailure(m_file, m_line, m_fatal, text);
}

} // namespace testsupport

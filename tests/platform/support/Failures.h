#pragma once
// Failures that shared test support reports without depending on GoogleTest, so that fuzz targets
// and benchmarks link the same support as the tests. A test executable routes them into the
// running test (tests/GTestFailureSink.cpp); elsewhere a failed check of a test bed stops the
// program with the message, as a fuzz target or benchmark over a broken bed measures nothing.
//
//   SUPPORT_EXPECT(cond) << "context";   a failure of the running test, which goes on
//   SUPPORT_ASSERT(cond) << "context";   a fatal failure; returns from the (void) function
#include <sstream>
#include <string>

namespace testsupport {

// Where failures go: a test executable installs one that reports into the running test.
using FailureSink = void (*)(const char* file, int line, bool fatal, const std::string& message);
void setFailureSink(FailureSink sink);

// Reports one failure through the installed sink.
void reportFailure(const char* file, int line, bool fatal, const std::string& message);

// The text streamed after a failed check.
class FailureMessage {
public:
    template <typename T>
    FailureMessage& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }
    std::string str() const { return m_text.str(); }

private:
    std::ostringstream m_text;
};

// Reports when assigned its message; the assignment yields void, so a fatal check can `return` it
// from a void function.
class FailureAt {
public:
    FailureAt(const char* file, int line, bool fatal, const char* condition)
        : m_file(file), m_line(line), m_fatal(fatal), m_condition(condition)
    {
    }
    void operator=(const FailureMessage& message) const;

private:
    const char* m_file;
    int m_line;
    bool m_fatal;
    const char* m_condition;
};

// The result of a check that a test asserts on, with the reason when it failed; a fixture turns
// it into its framework's own result (GTestOutcome.h).
class Outcome {
public:
    static Outcome success() { return Outcome(true); }
    static Outcome failure() { return Outcome(false); }

    template <typename T>
    Outcome& operator<<(const T& value)
    {
        std::ostringstream text;
        text << value;
        m_message += text.str();
        return *this;
    }
    explicit operator bool() const { return m_success; }
    const std::string& message() const { return m_message; }

private:
    explicit Outcome(bool success) : m_success(success) {}
    bool m_success;
    std::string m_message;
};

} // namespace testsupport

// The switch keeps an `else` after the check from binding to the check's own `if`.
#define SUPPORT_CHECK_(condition, fatal, onFailure)                                                            \
    switch (0)                                                                                                 \
    case 0:                                                                                                    \
    default:                                                                                                   \
        if (condition) {                                                                                       \
        } else                                                                                                 \
            onFailure ::testsupport::FailureAt(__FILE__, __LINE__, fatal, #condition) = ::testsupport::FailureMessage()
#define SUPPORT_EXPECT(condition) SUPPORT_CHECK_(condition, false, )
#define SUPPORT_ASSERT(condition) SUPPORT_CHECK_(condition, true, return)
// An unconditional failure of the running test (the test goes on).
#define SUPPORT_FAIL()                                                                                         \
    ::testsupport::FailureAt(__FILE__, __LINE__, false, nullptr) = ::testsupport::FailureMessage()

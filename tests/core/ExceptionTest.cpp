/*
 * Checks how the exception classes store their texts, answer what(), survive copying and are
 * raised by the throw macro. The first test runs a table of inputs through CException and compares
 * its getters with the expected cut texts and with the four fields joined by newlines. The later
 * tests use CUnexpectedException through references to its bases, after its original is gone, and
 * as thrown by HARVEX_THROW_UNEXPECTED.
 */
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using HARVEX::CException;
using HARVEX::CUnexpectedException;

// A handler that catches by value copies the object, and a copy constructor that throws at that
// moment ends in std::terminate.
static_assert(std::is_nothrow_copy_constructible_v<CUnexpectedException>,
              "the exception machinery copies it");

const std::string kStamp = "Tue Mar  4 10:11:12 2025";  // the 24-character time-stamp form

std::string joined(const std::string& message, const std::string& file, const std::string& line,
                   const std::string& stamp)
{
    return message + "\n" + file + "\n" + line + "\n" + stamp;
}

TEST(ExceptionTest, FieldsAreCutToTheirLimitsAndJoined)
{
    const std::string longMessage(40, 'm');
    const std::string longFile(150, 'f');
    const std::string longStamp(40, 's');
    struct Case {
        const char* name;
        const char* message;
        const char* file;
        int line;
        const char* stamp;
        // The texts expected after cutting: at most 29 characters for message and stamp, 99 for
        // the file and 10 for the line. INT_MIN prints as 11 characters and so loses its last
        // digit, while INT_MAX has just 10 and stays whole.
        std::string message_, file_, line_, stamp_;
    };
    const Case cases[] = {
        {"fits", "Unexpected exception:", "core/Foo.cpp", 164, kStamp.c_str(),
         "Unexpected exception:", "core/Foo.cpp", "164", kStamp},
        {"long message", longMessage.c_str(), "a.cpp", 1, kStamp.c_str(),
         longMessage.substr(0, 29), "a.cpp", "1", kStamp},
        {"long file", "m", longFile.c_str(), 2, kStamp.c_str(), "m", longFile.substr(0, 99),
         "2", kStamp},
        {"long stamp", "m", "a.cpp", 3, longStamp.c_str(), "m", "a.cpp", "3",
         longStamp.substr(0, 29)},
        {"largest line", "m", "a.cpp", INT_MAX, "", "m", "a.cpp", "2147483647", ""},
        {"smallest line", "m", "a.cpp", INT_MIN, "", "m", "a.cpp", "-214748364", ""},
        {"no texts", nullptr, nullptr, 0, nullptr, "", "", "0", ""},
        {"everything long", longMessage.c_str(), longFile.c_str(), INT_MIN, longStamp.c_str(),
         longMessage.substr(0, 29), longFile.substr(0, 99), "-214748364",
         longStamp.substr(0, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CException e(c.message, c.file, c.line, c.stamp);
        EXPECT_EQ(e.message(), c.message_);
        EXPECT_EQ(e.file(), c.file_);
        EXPECT_EQ(e.line(), c.line_);
        EXPECT_EQ(e.timeStamp(), c.stamp_);
        EXPECT_EQ(e.fullText(), joined(c.message_, c.file_, c.line_, c.stamp_));
        // The longest possible text is 29 + 99 + 10 + 29 characters plus three newlines, which is
        // 170; the last row reaches it.
        EXPECT_LE(std::strlen(e.fullText()), 170u);
    }
}

TEST(ExceptionTest, WhatIsTheStandardTextOrTheClassNameNeverTheMessage)
{
    const CException plain("a message", "a.cpp", 1, kStamp.c_str());
    EXPECT_STREQ(plain.what(), std::exception().what());

    const CUnexpectedException unexpected("whatever it says", "a.cpp", 1, kStamp.c_str());
    // what() is asked through both base types because a catch by either reference has to report
    // the derived class name.
    const std::exception& asStandard = unexpected;
    const CException& asBase = unexpected;
    EXPECT_STREQ(asStandard.what(), "CUnexpectedException");
    EXPECT_STREQ(asBase.what(), "CUnexpectedException");
}

TEST(ExceptionTest, CopiesKeepEveryFieldWhenThrownByValue)
{
    std::string message(35, 'x');
    auto original = std::make_unique<CUnexpectedException>(message.c_str(), "dir/file.cpp", 77,
                                                           kStamp.c_str());
    const CUnexpectedException copy(*original);
    const std::string fullText = original->fullText();
    original.reset();  // the copy owns its own texts
    EXPECT_EQ(copy.fullText(), fullText);
    EXPECT_EQ(copy.message(), message.substr(0, 29));

    try {
        throw copy;
    } catch (const CException& caught) {
        EXPECT_STREQ(caught.what(), "CUnexpectedException");
        EXPECT_STREQ(caught.fullText(), copy.fullText());
        EXPECT_STREQ(caught.message(), copy.message());
        EXPECT_STREQ(caught.file(), copy.file());
        EXPECT_STREQ(caught.line(), copy.line());
        EXPECT_STREQ(caught.timeStamp(), copy.timeStamp());
    }
}

TEST(ExceptionTest, ThrowMacroNamesTheSourceLineAndItsTimeStamp)
{
    int line = 0;
    try {
        // Both statements share one source line, so the stored __LINE__ equals the one the macro
        // records; splitting them would make the numbers differ.
        line = __LINE__; HARVEX_THROW_UNEXPECTED();
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "CUnexpectedException");
        // The expected path needs the same 99-character cut as the stored one, or the test would
        // fail in a deeply nested source directory.
        const std::string file = std::string(__FILE__).substr(0, 99);
        EXPECT_EQ(e.fullText(), joined("Unexpected exception:", file, std::to_string(line),
                                       __TIMESTAMP__));
        EXPECT_EQ(std::strlen(e.timeStamp()), 24u);
        return;
    }
    FAIL() << "nothing was thrown";
}

} // namespace

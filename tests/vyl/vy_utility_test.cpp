/*
 * Checks VyUtility's number parsing, error texts, compile-date formatting, environment expansion
 * and integer printing, mostly through table-driven gtest suites. Each suite pairs an input with
 * the expected success flag and stored value, and has a PrintTo overload so a failing case shows
 * its input text. The CallCheckingLastError test works through the thread's last-error value, so
 * its calls depend on the order they are made in.
 */
#include "vy_gtest.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_utility.h"

#include <windows.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// One input text, whether StringToDouble should accept it, and the value it must then store.
struct DoubleCase {
    const char* text;
    bool ok;
    double value;
};
void PrintTo(const DoubleCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StringToDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(StringToDoubleTest, AcceptsWholeNumbersInRangeOnly)
{
    const auto& c = GetParam();
    // -99 marks an output left untouched; the value is compared only when the case expects
    // success.
    double value = -99.0;
    EXPECT_EQ(VyUtility::StringToDouble(c.text, value), c.ok);
    if (c.ok) {
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

// Leading blanks are accepted, but trailing text is refused, even a single space. An empty text
// and a value that overflows a double, such as 1e999, are refused as well.
INSTANTIATE_TEST_SUITE_P(Texts, StringToDoubleTest,
                         ::testing::Values(DoubleCase{"1.5", true, 1.5}, DoubleCase{" -2e3", true, -2000.0},
                                           DoubleCase{"0", true, 0.0}, DoubleCase{"1.5x", false, 0},
                                           DoubleCase{"", false, 0}, DoubleCase{"abc", false, 0},
                                           DoubleCase{"1e999", false, 0}, DoubleCase{"1.5 ", false, 0}));

struct UnsignedCase {
    const char* text;
    int base;
    bool ok;
    uint32_t value;
};
void PrintTo(const UnsignedCase& c, std::ostream* os) { *os << '"' << c.text << "\" base " << c.base; }

class StringToUnsignedIntegerTest : public ::testing::TestWithParam<UnsignedCase> {};

TEST_P(StringToUnsignedIntegerTest, StoresTheLow32Bits)
{
    const auto& c = GetParam();
    // 12345 never survives: every case, failed ones included, expects the output to have been
    // written.
    uint32_t value = 12345;
    EXPECT_EQ(VyUtility::StringToUnsignedInteger(c.text, value, c.base), c.ok);
    EXPECT_EQ(value, c.value);
}

// The cases show the wrap to 32 bits: "-1" gives 0xFFFFFFFF and 4294967297 gives 1. A text too
// large for 64 bits fails and stores all ones, "12 " fails yet still stores 12, and base 0 reads a
// 0x prefix as hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringToUnsignedIntegerTest,
    ::testing::Values(UnsignedCase{"ff", 16, true, 255}, UnsignedCase{"-1", 10, true, 0xFFFFFFFFu},
                      UnsignedCase{"12 ", 10, false, 12}, UnsignedCase{"0x10", 0, true, 16},
                      UnsignedCase{"4294967296", 10, true, 0}, UnsignedCase{"4294967297", 10, true, 1},
                      UnsignedCase{"99999999999999999999", 10, false, 0xFFFFFFFFu},
                      UnsignedCase{"", 10, false, 0}, UnsignedCase{"z", 10, false, 0},
                      UnsignedCase{" +7", 10, true, 7}));

TEST(VyUtility, CallCheckingLastErrorRunsTheHandlerOnlyOnAnError)
{
    int handled = 0;
    ::SetLastError(ERROR_ACCESS_DENIED);
    // ERROR_ACCESS_DENIED is left over from before, and a function that sets no error must not
    // trigger the handler.
    VyUtility::CallCheckingLastError([] {}, [&] { ++handled; });
    EXPECT_EQ(handled, 0) << "the last error is cleared before the call";
    // A function that sets the last error makes the handler run exactly once.
    VyUtility::CallCheckingLastError([] { ::SetLastError(ERROR_INVALID_HANDLE); }, [&] { ++handled; });
    EXPECT_EQ(handled, 1);
    // An exception thrown by the handler reaches the caller unchanged.
    EXPECT_THROW(VyUtility::CallCheckingLastError(
                     [] { ::SetLastError(5); },
                     [] { throw VyWindowsSystemCallException("::SendMessage", ::GetLastError(), "vy_window", 1); }),
                 VyWindowsSystemCallException);
    // An empty function is still invoked, so std::function raises bad_function_call.
    EXPECT_THROW(VyUtility::CallCheckingLastError(nullptr, [] {}), std::bad_function_call);
}

TEST(VyUtility, ErrorTexts)
{
    // A code the system has no message for yields this fixed text rather than an empty string.
    EXPECT_EQ(VyUtility::GetLastErrorMessage(0x3fffffffu), "FormatMessage error.");
    std::string text = VyUtility::GetLastErrorMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_GE(text.size(), 2u);
    // System message texts keep their trailing line break.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(VyUtility::GetErrnoMessage(ENOENT), std::strerror(ENOENT));
    // Even an errno value with no known meaning produces some text.
    EXPECT_FALSE(VyUtility::GetErrnoMessage(123456).empty());
}

struct DateCase {
    const char* date;
    const char* expected;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << '"' << c.date << '"'; }

class CompileDateToStringTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(CompileDateToStringTest, WritesYearMonthDay)
{
    EXPECT_EQ(VyUtility::CompileDateToString(GetParam().date), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Dates, CompileDateToStringTest,
                         ::testing::Values(DateCase{"Jan 31 2017", "2017/01/31"}, DateCase{"Dec  5 2016", "2016/12/05"},
                                           DateCase{"Oct 10 2020", "2020/10/10"}, DateCase{"Foo 10 2020", "2020/?" "?/10"},
                                           DateCase{"2017", "2017/?" "?/"}, DateCase{"Sep 1", "ep 1/09/1"}));

TEST(VyUtility, CompileDateToStringRejectsShortTexts)
{
    // A text this short makes the string access raise out_of_range.
    EXPECT_THROW(VyUtility::CompileDateToString("Jan"), std::out_of_range);
    // __DATE__ always has the "Mmm dd yyyy" form, so the result is ten characters long.
    EXPECT_EQ(VyUtility::CompileDateToString(__DATE__).size(), 10u);
}

TEST(VyUtility, ExpandEnvironmentStrings)
{
    ASSERT_TRUE(::SetEnvironmentVariableA("VY_UTILITY_TEST", "value"));
    EXPECT_EQ(VyUtility::ExpandEnvironmentStrings("a%VY_UTILITY_TEST%b"), "avalueb");
    // An unset variable is left as written, percent signs included.
    EXPECT_EQ(VyUtility::ExpandEnvironmentStrings("%VY_UNSET_VARIABLE_X%"), "%VY_UNSET_VARIABLE_X%");
    std::string longValue(10000, 'x');
    ASSERT_TRUE(::SetEnvironmentVariableA("VY_UTILITY_LONG", longValue.c_str()));
    // A 10000-character value checks that a long expansion comes back whole.
    EXPECT_EQ(VyUtility::ExpandEnvironmentStrings("<%VY_UTILITY_LONG%>"), "<" + longValue + ">");
}

TEST(VyUtility, ToString)
{
    EXPECT_EQ(VyUtility::ToString(0), "0");
    EXPECT_EQ(VyUtility::ToString(40021u), "40021");
    // This is the largest 32-bit unsigned value.
    EXPECT_EQ(VyUtility::ToString(4294967295u), "4294967295");
}

} // namespace

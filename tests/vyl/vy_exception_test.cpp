/*
 * Tests the text VyException and its subclasses give from Dump, which names the class and then its
 * fields, while what() stays the fixed "VyException". Windows system call exceptions also append
 * the system's message for their code, or a fallback text when the code has none.
 */
#include "vy_gtest.h"
#include "vyl/vy_exception.h"

#include <windows.h>
#include <functional>
#include <memory>

namespace {

// One Dump case: a label for the test name, a factory so each run gets a new exception, and the
// expected text.
struct DumpCase {
    const char* label;
    std::function<std::unique_ptr<VyException>()> make;
    std::string expected;
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.label; }

class DumpTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpTest, DumpsAsTheErrorLogShowsIt)
{
    auto exception = GetParam().make();
    EXPECT_EQ(exception->Dump(), GetParam().expected);
    EXPECT_STREQ(exception->what(), "VyException");
}

// The shape is "class Name : file(line)", with ",function(code)" added for system calls and
// "path(errno = n)" for file access; an empty path leaves only the parenthesis.
INSTANTIATE_TEST_SUITE_P(
    Classes, DumpTest,
    ::testing::Values(
        DumpCase{"Plain", [] { return std::make_unique<VyException>(); }, "class VyException"},
        DumpCase{"Internal", [] { return std::make_unique<VyInternalException>("vy_path", 120); },
                 "class VyInternalException : vy_path(120)"},
        DumpCase{"InternalLineZero", [] { return std::make_unique<VyInternalException>("f", 0); },
                 "class VyInternalException : f(0)"},
        DumpCase{"SystemCall", [] { return std::make_unique<VySystemCallException>("_beginthreadex", 12, "vy_thread", 77); },
                 "class VySystemCallException : vy_thread(77),_beginthreadex(12)"},
        DumpCase{"SystemCallNegative", [] { return std::make_unique<VySystemCallException>("f", -3, "x", 1); },
                 "class VySystemCallException : x(1),f(-3)"},
        DumpCase{"FileAccess", [] { return std::make_unique<VyFileAccessException>("Z:\\a.wav", 2); },
                 "class VyFileAccessException : Z:\\a.wav(errno = 2)"},
        DumpCase{"FileAccessEmptyPath", [] { return std::make_unique<VyFileAccessException>("", 13); },
                 "class VyFileAccessException : (errno = 13)"},
        DumpCase{"InvalidOperation", [] { return std::make_unique<VyInvalidOperationException>(typeid(std::string)); },
                 "class VyInvalidOperationException : class std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"},
        DumpCase{"InvalidFileType", [] { return std::make_unique<VyInvalidFileTypeException>(typeid(int), "p.txt"); },
                 "class VyInvalidFileTypeException : p.txt"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VyWindowsSystemCallException, AppendsTheSystemMessage)
{
    VyWindowsSystemCallException e("::WritePrivateProfileString", 5, "vy_ini_file", 186);
    std::string prefix = "class VyWindowsSystemCallException : vy_ini_file(186),::WritePrivateProfileString(5),";
    ASSERT_EQ(e.Dump().substr(0, prefix.size()), prefix);
    // Everything after the prefix is exactly the message text.
    EXPECT_EQ(e.Dump().substr(prefix.size()), e.GetErrorMessage());
    EXPECT_NE(e.GetErrorMessage(), "FormatMessage error.");
    // The system message ends with a carriage return and line feed.
    EXPECT_EQ(e.GetErrorMessage().substr(e.GetErrorMessage().size() - 2), "\r\n");
}

TEST(VyWindowsSystemCallException, HighCodesAreWrittenSigned)
{
    VyWindowsSystemCallException e("::X", 0x80004005u, "f", 3);
    EXPECT_EQ(e.GetErrorNumber(), static_cast<int32_t>(0x80004005u));
    // 0x80004005 read as int32 is -2147467259, and Dump writes that signed value.
    EXPECT_NE(e.Dump().find("::X(-2147467259),"), std::string::npos);
}

TEST(VyWindowsSystemCallException, UnknownCodeHasFallbackText)
{
    VyWindowsSystemCallException e("::X", 0x3fffffffu, "f", 3);
    EXPECT_EQ(e.GetErrorMessage(), "FormatMessage error.");
}

TEST(VyException, CaughtAsStandardLogicError)
{
    // A VyFileAccessException is caught as std::logic_error, with the same fixed what() text.
    try {
        throw VyFileAccessException("a", 1);
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "VyException");
    }
}

} // namespace

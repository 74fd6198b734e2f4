/*
 * Tests the helper functions of the utility header: printf-style Format with its fixed output
 * limit, base-36 digit checks, program and language paths, locale checks, case-blind comparison,
 * folder creation and the line-by-line text file reader. The Format cases run as one parameterised
 * suite, and each case carries its own call so that the argument types can differ from case to
 * case. File tests work on uniquely named paths in the temporary folder, which a small owner class
 * deletes when the test ends. Tests that depend on code page 932 skip themselves on other systems.
 */
#include "common/utility.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_string.h"
#include "vy_gtest.h"

#include <windows.h>

#include <ostream>

using namespace VELKARO::Utility;

namespace {

// One Format check: the label names the case in test output, and the cases give capture-free
// lambdas, which convert to this plain function pointer, so each makes the call with the arguments
// it needs.
struct FormatCase {
    const char* label;
    std::string format;
    std::string expected;
    std::string (*run)(const std::string& format);
};

// Googletest finds this through argument-dependent lookup, so failure output shows the label
// instead of a byte dump of the struct.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.label;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {
};

} // namespace

TEST_P(FormatTest, Formats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(c.expected, c.run(c.format));
}

// The expected strings fix how Format behaves. %ld, %lu and %hd follow the argument given: -1 read
// unsigned gives 4294967295, and 65535 narrowed to 16 bits gives -1. A conversion with no fitting
// argument stays as written, and the argument goes to the next conversion that fits, so "%d %s"
// with "a" gives "%d a". Unsupported conversions and a width of 99999999 are left alone. Any
// result longer than 1023 bytes is cut: 5000 'h' plus "!" keeps 1023 'h', and %1500d of 7 keeps
// only 1023 padding spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    ::testing::Values(
        FormatCase{"two_texts", "%s / %s", "a / b", [](const std::string& f) { return Format(f, "a", "b"); }},
        FormatCase{"one_text", "[%s]", "[x]", [](const std::string& f) { return Format(f, std::string("x")); }},
        FormatCase{"two_64bit", "%lld %I64d", "-5 9000000000",
                   [](const std::string& f) { return Format(f, int64_t(-5), int64_t(9000000000)); }},
        FormatCase{"text_and_32bit_line", "%s(%d)", "f(12)", [](const std::string& f) { return Format(f, "f", 12u); }},
        FormatCase{"long_modifier_means_the_argument", "%ld %lu %hd", "-1 4294967295 -1",
                   [](const std::string& f) { return Format(f, -1, -1, 65535); }},
        FormatCase{"width_precision_flags", "%-4s|%05d|%.3s|%x|%+d", "ab  |00042|abc|ff|+3",
                   [](const std::string& f) { return Format(f, "ab", 42, "abcdef", 255, 3); }},
        FormatCase{"character_and_real", "%c %.2f %g", "{ 1.50 2",
                   [](const std::string& f) { return Format(f, '{', 1.5, 2); }},
        FormatCase{"percent_sign", "100%% %s", "100% x", [](const std::string& f) { return Format(f, "x"); }},
        FormatCase{"no_conversion_ignores_arguments", "Failed to get the message. ID = 7",
                   "Failed to get the message. ID = 7", [](const std::string& f) { return Format(f, "a", "b"); }},
        FormatCase{"missing_argument_stays_as_written", "%s %s %s", "a b %s",
                   [](const std::string& f) { return Format(f, "a", "b"); }},
        FormatCase{"wrong_kind_stays_as_written", "%d %s", "%d a",
                   [](const std::string& f) { return Format(f, "a"); }},
        FormatCase{"number_given_to_text_conversion", "%s", "%s", [](const std::string& f) { return Format(f, 5); }},
        FormatCase{"unsupported_conversions_stay", "%n %p %*d %", "%n %p %*d %",
                   [](const std::string& f) { return Format(f, 1, 2); }},
        FormatCase{"huge_width_stays", "%99999999d", "%99999999d", [](const std::string& f) { return Format(f, 1); }},
        FormatCase{"cut_at_1023_bytes", "%s!", std::string(1023, 'h'),
                   [](const std::string& f) { return Format(f, std::string(5000, 'h')); }},
        FormatCase{"fits_exactly", "%s", std::string(1023, 'k'),
                   [](const std::string& f) { return Format(f, std::string(1023, 'k')); }},
        FormatCase{"long_format_is_cut", std::string(3000, 'z') + "%s", std::string(1023, 'z'),
                   [](const std::string& f) { return Format(f, "tail"); }},
        FormatCase{"wide_field_is_cut", "%1500d", std::string(1023, ' '),
                   [](const std::string& f) { return Format(f, 7); }}));

// A very long header name reaches the chart messages unchanged in length.
TEST(FormatLimitTest, LongHeaderNameInAMessageIsCut)
{
    // The 100000-byte header name overflows the limit many times over, yet the start of the
    // message must survive the cut.
    std::string header = "#" + std::string(100000, 'H');
    std::string text = Format("The header %s is defined twice.", header);
    // The cut result is exactly FormatLimit bytes, and its first 15 come from the format and the
    // start of the header.
    EXPECT_EQ(FormatLimit, text.size());
    EXPECT_EQ("The header #HHH", text.substr(0, 15));
}

TEST(FormatJapaneseLocale, CutKeepsDoubleByteCharactersWhole)
{
    // The expected lengths hold only when the ANSI code page treats 0x83 as a lead byte, as code
    // page 932 does.
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    // "ア" is 0x83 0x41 in code page 932. Behind one ASCII byte the pairs end exactly at the
    // limit; without it the 512th pair would straddle the limit, so it goes whole.
    std::string katakana;
    for (int i = 0; i < 600; ++i) {
        katakana += "\x83\x41";
    }
    // One ASCII byte plus 511 pairs is 1 + 1022 = 1023 bytes, so 511 whole pairs fit exactly.
    std::string text = Format("x%s", katakana);
    EXPECT_EQ(1023u, text.size());
    // With no leading byte, 511 pairs take bytes 0 to 1021, and the 512th would need bytes 1022
    // and 1023, so the result stops at 1022.
    text = Format("%s", katakana);
    EXPECT_EQ(1022u, text.size());
    // The last two bytes, from offset 1020, form one whole pair rather than a lone lead byte.
    EXPECT_EQ("\x83\x41", text.substr(1020));
}

TEST(UtilityTest, Base36Digits)
{
    struct Case {
        char c;
        int value;
    };
    // A value of -1 means the character is not a digit. The rejected characters sit just outside
    // each range: '@' before 'A', '[' after 'Z', '`' before 'a' and '{' after 'z'. A NUL and a
    // high byte, which is negative where char is signed, are rejected too. Lower-case letters map
    // to the same values as capitals.
    for (const Case& c : {Case{'0', 0}, Case{'9', 9}, Case{'A', 10}, Case{'Z', 35}, Case{'a', 10}, Case{'z', 35},
                          Case{'!', -1}, Case{'@', -1}, Case{'[', -1}, Case{'`', -1}, Case{'{', -1}, Case{'\0', -1},
                          Case{'\x83', -1}}) {
        // Streaming the character code names the failing case, since several of these characters
        // print poorly.
        EXPECT_EQ(c.value, Base36CharToValue(c.c)) << int(c.c);
        // Both predicates must agree with the value: IsBase36Char is true exactly when the value
        // is not -1, and IsNotBase36Char is the opposite.
        EXPECT_EQ(c.value >= 0, IsBase36Char(c.c));
        EXPECT_EQ(c.value < 0, IsNotBase36Char(c.c));
    }
}

TEST(UtilityTest, LanguageDirectoryIsBesideTheProgram)
{
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, sizeof(module));
    std::string directory(module);
    // Erasing from the last backslash drops the executable's file name and leaves its folder.
    directory.erase(directory.find_last_of('\\'));
    EXPECT_EQ(directory + "\\lang", GetLanguageDirectoryPath());
}

TEST(UtilityTest, WorkingSetSizeIsReported)
{
    // The running test program's working set is expected to exceed 1000000, so a zero or failed
    // result falls below the bound.
    EXPECT_GT(GetWorkingSetSize(), 1000000u);
}

TEST(UtilityTest, IsJapaneseFollowsTheUserLocale)
{
    // IsJapanese must be true exactly when the user default LCID is 1041, and false otherwise.
    EXPECT_EQ(::GetUserDefaultLCID() == 1041, IsJapanese());
}

namespace {

// A file under the temporary folder, named after the running test, removed afterwards.
class TempFile {
public:
    explicit TempFile(const std::string& suffix)
    {
        char directory[MAX_PATH] = {};
        ::GetTempPathA(sizeof(directory), directory);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep paths apart between tests and between processes.
        // Nothing is created on disk until Write is called.
        path_ = std::string(directory) + "vy_" + test->name() + "_" + std::to_string(::GetCurrentProcessId()) + suffix;
    }
    // DeleteFileA removes only files, so a test that turns the path into a folder must remove its
    // folders itself. A path never written just makes this delete fail, and the result is ignored.
    ~TempFile() { ::DeleteFileA(path_.c_str()); }
    const std::string& Path() const { return path_; }
    void Write(const std::string& bytes) const
    {
        VyFileWriter writer(path_, false, true);
        writer.Write(bytes);
    }

private:
    std::string path_;
};

} // namespace

TEST(UtilityTest, IsEqualIgnoreCase)
{
    EXPECT_TRUE(IsEqualIgnoreCase("wav0a", "WAV0A"));
    EXPECT_TRUE(IsEqualIgnoreCase("", ""));
    // Equal prefixes are not enough: a longer string on either side makes the comparison false.
    EXPECT_FALSE(IsEqualIgnoreCase("BPM", "BPM01"));
    EXPECT_FALSE(IsEqualIgnoreCase("BPM01", "BPM"));
    EXPECT_FALSE(IsEqualIgnoreCase("STOP", "STEP"));
}

TEST(UtilityTest, CreateDirectoriesMakesEveryMissingParent)
{
    TempFile root("_dirs");
    // The last part, out.wav, is taken as a file name, so only a and a\b are made. The test
    // removes them afterwards, deepest first, because RemoveDirectoryA removes only empty folders
    // and the TempFile destructor cannot delete a folder.
    std::string file = root.Path() + "\\a\\b\\out.wav";
    EXPECT_TRUE(CreateDirectories(file));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((root.Path() + "\\a\\b").c_str()));
    // An existing folder, and a bare file name whose folder is ".".
    EXPECT_TRUE(CreateDirectories(file));
    EXPECT_TRUE(CreateDirectories("out.wav"));
    ::RemoveDirectoryA((root.Path() + "\\a\\b").c_str());
    ::RemoveDirectoryA((root.Path() + "\\a").c_str());
    ::RemoveDirectoryA(root.Path().c_str());
}

TEST(UtilityTest, CreateDirectoriesFailsBelowAFile)
{
    TempFile blocker(".txt");
    blocker.Write("x");
    // The parent path is an existing regular file, so sub cannot be made beneath it and the call
    // must report failure.
    EXPECT_FALSE(CreateDirectories(blocker.Path() + "\\sub\\out.wav"));
}

TEST(TextFileReaderTest, PlainFileIsReadByteForByte)
{
    TempFile file(".bms");
    // The byte pair in the title is not valid UTF-8 and there is no mark, so the reader takes the
    // file as plain ANSI text.
    file.Write("#TITLE \x83\x41\r\n#BPM 120");
    TextFileReader reader(file.Path());
    EXPECT_FALSE(reader.IsUtf8());
    // ReadLine turns CR LF into a single LF and keeps it on the line.
    EXPECT_EQ("#TITLE \x83\x41\n", reader.ReadLine());
    // The last line has no line end and comes back as written; after it, ReadLine returns no
    // value.
    EXPECT_EQ("#BPM 120", reader.ReadLine());
    EXPECT_EQ(std::nullopt, reader.ReadLine());
}

TEST(TextFileReaderTest, Utf8FileWithMarkIsConverted)
{
    TempFile file(".bms");
    // "é" (U+00E9) is one byte in code page 1252; the mark goes through the conversion too.
    file.Write("\xEF\xBB\xBF#TITLE caf\xC3\xA9\r\n#ARTIST x\r\n");
    TextFileReader reader(file.Path());
    EXPECT_TRUE(reader.IsUtf8());
    // The mark is kept at the start of the first line. The expected value uses the same
    // conversion, so the check does not depend on the code page.
    EXPECT_EQ(VyString::Utf8ToAnsi("\xEF\xBB\xBF#TITLE caf\xC3\xA9\n"), reader.ReadLine());
    EXPECT_EQ("#ARTIST x\n", reader.ReadLine());
    // Once every line has been read, ReadAll gives an empty string rather than the text again.
    EXPECT_EQ("", reader.ReadAll());
}

TEST(TextFileReaderTest, ReadAllConvertsTheWholeText)
{
    TempFile file(".bmson");
    file.Write("\xEF\xBB\xBF{\"title\": \"caf\xC3\xA9\"}\r\n");
    TextFileReader reader(file.Path());
    std::string text = reader.ReadAll();
    EXPECT_EQ(VyString::Utf8ToAnsi("\xEF\xBB\xBF{\"title\": \"caf\xC3\xA9\"}\n"), text);
    // The converted text holds é as the single byte 0xE9, so this check needs an ANSI code page
    // that has that character.
    EXPECT_NE(std::string::npos, text.find("caf\xE9"));
}

TEST(TextFileReaderTest, MissingFileRaisesFileAccessError)
{
    // The file is never written, so the path does not exist when the reader opens it.
    TempFile file(".bms");
    try {
        TextFileReader reader(file.Path());
        // This is reached only if the constructor does not throw.
        FAIL() << "no exception";
    } catch (const VyFileAccessException& e) {
        EXPECT_EQ(file.Path(), e.GetPath());
        // The exception carries the path that failed to open and an error number, expected to be 2
        // here.
        EXPECT_EQ(2, e.GetErrorNumber());
    }
}

TEST(UtilityJapaneseLocale, IsJapanese)
{
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    // Unlike the LCID test above, this requires a true result, but it runs only when the ANSI code
    // page is 932.
    EXPECT_TRUE(IsJapanese());
}

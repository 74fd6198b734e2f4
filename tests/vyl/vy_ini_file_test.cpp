/*
 * Tests VyIniFile and VyIniSection against real files in the temporary folder. Each test gets its
 * own path from the fixture and writes through the classes or as raw bytes, then opens a fresh
 * VyIniFile to read back. Parameterised suites cover the read buffer, which starts at one byte
 * above the requested size and grows by a quarter, and what each typed getter makes of the stored
 * text. The other tests cover number formatting on write, the exception of a refused write, key
 * and section order, removal, and path handling.
 */
#include "vy_gtest.h"
#include "tests/support/test_files.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_ini_file.h"

#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// An ini path of the test's own under the temporary folder, removed afterwards.
class VyIniFileTest : public ::testing::Test {
protected:
    // The path joins the temporary folder, the test's name and the process id, so parallel test
    // processes do not share a file; any leftover file is deleted first.
    void SetUp() override
    {
        char temp[MAX_PATH];
        // GetTempPathA returns 0 on failure; its result ends in a backslash, so the file name is
        // appended directly.
        ASSERT_GT(::GetTempPathA(sizeof(temp), temp), 0u);
        // Parameterised names hold a '/', which a file name cannot.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // E.g. the test name "LongValuesRoundTrip/FitsTheFirstBuffer" becomes
        // "LongValuesRoundTrip_FitsTheFirstBuffer" inside the file name.
        path_ = std::string(temp) + "vy_ini_file_" + name + "_" + std::to_string(::GetCurrentProcessId()) + ".ini";
        ::DeleteFileA(path_.c_str());
    }
    void TearDown() override { ::DeleteFileA(path_.c_str()); }

    // Writes the file's bytes directly, as another program or an older version would leave them.
    void WriteRaw(const std::string& text) { VyTest::WriteBytes(path_, text); }
    std::string ReadRaw() const { return VyTest::ReadBytesIfAny(path_); }

    std::string path_;
};

// One long-value case: the length written, the buffer size expected after reading it, and the
// length that comes back.
struct LengthCase {
    const char* label;
    size_t length;
    uint32_t bufferAfterRead;
    size_t lengthRead;
};

// gtest prints the label instead of the raw bytes of the case.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.label; }

class VyIniFileLengthTest : public VyIniFileTest, public ::testing::WithParamInterface<LengthCase> {};

// The buffer grows by a quarter from 65537 while a read fills it, and stops once it is
// above 0xfffff: 65537, 81921, 102401, ..., 953675, 1192093.
TEST_P(VyIniFileLengthTest, LongValuesRoundTrip)
{
    // A letter every 1000 characters makes a cut or shifted value show up as a mismatch, not only
    // as a wrong length.
    std::string value(GetParam().length, 'v');
    for (size_t i = 0; i < value.size(); i += 1000) {
        value[i] = static_cast<char>('a' + (i / 1000) % 26);
    }
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection("Long").SetString("Value", value);
    }
    VyIniFile file(path_, 0x10000);
    // A requested size of 0x10000 gives a buffer of 65537, one more than requested.
    EXPECT_EQ(file.GetBufferSize(), 65537u);
    const std::string read = file.GetSection("Long").GetString("Value", "default");
    // A read that fills the buffer grows it, e.g. 65536 characters fill 65537 and it grows by
    // 65537 / 4 = 16384 to 81921, while 65535 characters fit and leave it unchanged.
    EXPECT_EQ(file.GetBufferSize(), GetParam().bufferAfterRead);
    ASSERT_EQ(read.size(), GetParam().lengthRead);
    EXPECT_EQ(read, value.substr(0, GetParam().lengthRead));
    // Another section of the same file reads through the enlarged buffer.
    EXPECT_EQ(file.GetSection("Other").GetString("Value", "d"), "d");
    EXPECT_EQ(file.GetBufferSize(), GetParam().bufferAfterRead);
}

// 300000 characters need seven growths: 65537, 81921, 102401, 128001, 160001, 200001, 250001,
// 312501. At 1300000 growth stops at 1192093, and the value comes back cut to 1192092, one less
// than the buffer.
INSTANTIATE_TEST_SUITE_P(
    Lengths, VyIniFileLengthTest,
    ::testing::Values(LengthCase{"FitsTheFirstBuffer", 65535, 65537, 65535},
                      LengthCase{"FillsTheFirstBuffer", 65536, 81921, 65536},
                      LengthCase{"Seventy000", 70000, 81921, 70000},
                      LengthCase{"SeveralGrowths", 300000, 312501, 300000},
                      LengthCase{"BeyondTheLastBufferIsCut", 1300000, 1192093, 1192092}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(VyIniFileTest, SecondWriteToAnExistingFileSucceeds)
{
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection("Settings").SetString("Language", "english.dll");
    }
    {
        VyIniFile file(path_, 0x10000);
        VyIniSection section = file.GetSection("Settings");
        section.SetString("Language", "japanese.dll");
        // Writing the same key twice leaves only the last value.
        section.SetString("Language", "other.dll");
        section.SetInteger("Count", 2);
    }
    VyIniFile file(path_, 0x10000);
    EXPECT_EQ(file.GetSection("Settings").GetString("Language", ""), "other.dll");
    EXPECT_EQ(file.GetSection("Settings").GetInteger("Count", 0), 2);
}

TEST_F(VyIniFileTest, AnsiBytesRoundTrip)
{
    // The value holds bytes above 0x7F, which must be read back and stored in the file unchanged.
    const std::string value = "caf\xe9 \xa9 x";
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection("Text").SetString("Title", value);
    }
    VyIniFile file(path_, 0x10000);
    EXPECT_EQ(file.GetSection("Text").GetString("Title", ""), value);
    EXPECT_NE(ReadRaw().find("Title=" + value), std::string::npos);
}

TEST_F(VyIniFileTest, RefusedWriteNamesTheCallAndKeepsEarlierWrites)
{
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection("A").SetString("k", "kept");
    }
    // The folder does not exist; constructing the object succeeds and only the write fails.
    VyIniFile missing(path_ + ".missing\\x.ini", 0x10000);
    try {
        missing.GetSection("A").SetString("k", "v");
        FAIL() << "write into a missing folder accepted";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::WritePrivateProfileString");
        EXPECT_STREQ(e.GetFileName(), "vy_ini_file");
        EXPECT_EQ(e.GetLine(), 186u);
        // The exception also keeps the system error of the failed write.
        EXPECT_EQ(e.GetErrorNumber(), ERROR_PATH_NOT_FOUND);
    }
    // The failed write to the other path leaves the earlier file as it was.
    EXPECT_EQ(VyIniFile(path_, 0x10000).GetSection("A").GetString("k", ""), "kept");
}

TEST_F(VyIniFileTest, WritesFormatNumbersAsStored)
{
    {
        VyIniFile file(path_, 0x10000);
        VyIniSection section = file.GetSection("N");
        // -1 is stored as 4294967295, its unsigned 32-bit value.
        section.SetInteger("minus", -1);
        section.SetInteger("plain", 1234);
        section.SetBoolean("yes", true);
        section.SetBoolean("no", false);
        // Doubles are written with six significant digits as with %g, e.g. 1234.5678 as 1234.57
        // and 12345678.0 as 1.23457e+07.
        section.SetDouble("half", 0.5);
        section.SetDouble("rounded", 1234.5678);
        section.SetDouble("small", 1e-7);
        section.SetDouble("large", 12345678.0);
    }
    VyIniSection section = VyIniFile(path_, 0x10000).GetSection("N");
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"minus", "4294967295"}, {"plain", "1234"},     {"yes", "1"},          {"no", "0"},
        {"half", "0.5"},         {"rounded", "1234.57"}, {"small", "1e-07"}, {"large", "1.23457e+07"}};
    for (const auto& [key, text] : texts) {
        EXPECT_EQ(section.GetString(key, ""), text) << key;
    }
}

TEST_F(VyIniFileTest, DoublesComeBackRoundedToSixDigits)
{
    VyIniFile file(path_, 0x10000);
    VyIniSection section = file.GetSection("D");
    section.SetDouble("v", 3.14159265);
    // GetDouble reads back the six-digit text, so 3.14159265 returns as 3.14159.
    EXPECT_DOUBLE_EQ(section.GetDouble("v", 0.0), 3.14159);
    section.SetDouble("v", -0.000123456789);
    EXPECT_DOUBLE_EQ(section.GetDouble("v", 0.0), -0.000123457);
}

// One key of the raw file, with what each of the four getters should return for it.
struct ReadCase {
    const char* label;
    const char* key;
    int32_t integer;     // GetInteger with default 77
    bool boolean;        // GetBoolean with default true
    double real;         // GetDouble with default 9.5
    const char* text;    // GetString with default "dflt"
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class VyIniFileReadTest : public VyIniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(VyIniFileReadTest, TypedReadsOfWhatTheFileHolds)
{
    // Lines end in CRLF; the spaced key has a blank before '=' and two on each side of its value.
    WriteRaw("[Values]\r\n"
             "number=12\r\n"
             "negative=-3\r\n"
             "zero=0\r\n"
             "text=abc\r\n"
             "leading=5x\r\n"
             "real=2.25\r\n"
             "exponent=1e3\r\n"
             "empty=\r\n"
             "spaced =  padded  \r\n");
    VyIniSection section = VyIniFile(path_, 0x10000).GetSection("Values");
    const ReadCase& c = GetParam();
    EXPECT_EQ(section.GetInteger(c.key, 77), c.integer);
    EXPECT_EQ(section.GetBoolean(c.key, true), c.boolean);
    EXPECT_EQ(section.GetDouble(c.key, 9.5), c.real);
    EXPECT_EQ(section.GetString(c.key, "dflt"), c.text);
}

// GetInteger reads leading digits and gives 0 for text without any, while GetDouble falls back to
// its default when the text is no number; an empty value gives the defaults to every getter except
// GetString. The boolean is true exactly when the integer read is not 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, VyIniFileReadTest,
    ::testing::Values(ReadCase{"Number", "number", 12, true, 12.0, "12"},
                      ReadCase{"Negative", "negative", -3, true, -3.0, "-3"},
                      ReadCase{"Zero", "zero", 0, false, 0.0, "0"},
                      // No leading digits: the system reads 0, so the boolean is false, not the default.
                      ReadCase{"Text", "text", 0, false, 9.5, "abc"},
                      ReadCase{"LeadingDigits", "leading", 5, true, 9.5, "5x"},
                      ReadCase{"Real", "real", 2, true, 2.25, "2.25"},
                      ReadCase{"Exponent", "exponent", 1, true, 1000.0, "1e3"},
                      ReadCase{"EmptyValue", "empty", 77, true, 9.5, ""},
                      ReadCase{"BlanksAroundAreDropped", "spaced", 0, false, 9.5, "padded"},
                      ReadCase{"MissingKey", "missing", 77, true, 9.5, "dflt"}),
    [](const auto& info) { return std::string(info.param.label); });

// Without a file every getter returns its default, and no keys or sections are listed.
TEST_F(VyIniFileTest, MissingFileReadsAsDefaults)
{
    VyIniFile file(path_, 0x10000);
    VyIniSection section = file.GetSection("Nothing");
    EXPECT_EQ(section.GetName(), "Nothing");
    EXPECT_EQ(section.GetString("k", "d"), "d");
    EXPECT_EQ(section.GetInteger("k", -4), -4);
    EXPECT_FALSE(section.GetBoolean("k", false));
    EXPECT_TRUE(section.GetKeyNames().empty());
    EXPECT_TRUE(file.GetSections().empty());
}

// Names come in file order, not sorted, and a section with no keys ("Mid") is still listed.
TEST_F(VyIniFileTest, KeyAndSectionNamesInFileOrder)
{
    WriteRaw("[Zeta]\r\nb=1\r\na=2\r\nc=3\r\n[Alpha]\r\nx=1\r\n[Mid]\r\n");
    VyIniFile file(path_, 0x10000);
    EXPECT_EQ(file.GetSection("Zeta").GetKeyNames(), Names({"b", "a", "c"}));
    EXPECT_TRUE(file.GetSection("Absent").GetKeyNames().empty());
    Names sections;
    for (const VyIniSection& section : file.GetSections()) {
        sections.push_back(section.GetName());
    }
    EXPECT_EQ(sections, Names({"Zeta", "Alpha", "Mid"}));
}

// 3000 names of about 32 characters each, each with its terminator, come to over 90000 bytes, more
// than the first buffer holds.
TEST_F(VyIniFileTest, LongKeyListGrowsTheBuffer)
{
    std::string text = "[Many]\r\n";
    Names expected;
    for (int i = 0; i < 3000; ++i) {
        std::string key = "key_with_a_rather_long_name_" + std::to_string(i);
        expected.push_back(key);
        text += key + "=" + std::to_string(i) + "\r\n";
    }
    WriteRaw(text);
    VyIniFile file(path_, 0x10000);
    EXPECT_EQ(file.GetSection("Many").GetKeyNames(), expected);
    EXPECT_GT(file.GetBufferSize(), 65537u);
}

// RemoveKey drops one key and Clear drops the whole section, so only S remains listed.
TEST_F(VyIniFileTest, RemoveKeyAndClear)
{
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection("S").SetString("a", "1");
        file.GetSection("S").SetString("b", "2");
        file.GetSection("T").SetString("c", "3");
        file.GetSection("S").RemoveKey("a");
        file.GetSection("T").Clear();
    }
    VyIniFile file(path_, 0x10000);
    EXPECT_EQ(file.GetSection("S").GetKeyNames(), Names({"b"}));
    ASSERT_EQ(file.GetSections().size(), 1u);
    EXPECT_EQ(file.GetSections()[0].GetName(), "S");
}

// The raw bytes are read after the object has gone, to show the write reached the disk.
TEST_F(VyIniFileTest, WritesAreOnDiskOnceTheFileObjectIsGone)
{
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection("VELKARO").SetString("Placement", "abc");
    }
    EXPECT_NE(ReadRaw().find("Placement=abc"), std::string::npos) << ReadRaw();
}

TEST_F(VyIniFileTest, RelativePathIsMadeAbsolute)
{
    VyIniFile file("vy_relative_probe.ini", 0x10000);
    ASSERT_GT(file.GetPath().size(), std::string("vy_relative_probe.ini").size());
    // An absolute path starts with a drive letter followed by ":\", and ends in
    // "\vy_relative_probe.ini", 22 characters.
    EXPECT_EQ(file.GetPath().substr(1, 2), ":\\");
    EXPECT_EQ(file.GetPath().substr(file.GetPath().size() - 22), "\\vy_relative_probe.ini");
    VyIniFile absolute(path_, 0x10000);
    // A path that is already absolute is kept as given.
    EXPECT_EQ(absolute.GetPath(), path_);
}

TEST_F(VyIniFileTest, TinyBufferStillGrowsToTheValue)
{
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection("S").SetString("k", "hello world");
    }
    // Even a requested size of zero reads the whole value, through the buffer's growth.
    VyIniFile file(path_, 0);
    EXPECT_EQ(file.GetSection("S").GetString("k", ""), "hello world");
}

} // namespace

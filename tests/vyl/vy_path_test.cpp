/*
 * Checks VyPath's string operations on Windows paths against tables of expected results, then its
 * file-system queries against real files and the running executable. Two parameterized suites,
 * SplitCase and RemoveCase, each feed their records through a single test body, and PrintTo gives
 * every case a readable label in failure output. VyPathFileTest makes a fresh folder under the
 * temporary directory in SetUp, Touch records each file it makes, and TearDown deletes those files
 * before removing the folder. The Japanese-locale test runs only when the ANSI code page is 932
 * and skips otherwise.
 */
#include "vy_gtest.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_path.h"

#include <windows.h>

namespace {

// One expected split: the four parts Split returns, plus what GetDirectoryPart gives. As the cases
// show, GetDirectoryPart drops the trailing separator ("C:\\a\\b\\" gives "C:\\a\\b") and gives
// "." when there is neither drive nor directory ("file.txt" and "").
struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* fileName;
    const char* extension;
    const char* directoryPart;
};
// Prints only the input path, so a failing case is named by it rather than by the raw bytes of the
// struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.path; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsLikeTheRuntimeLibrary)
{
    const auto& c = GetParam();
    VyPath::Parts parts = VyPath::Split(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.fileName, c.fileName);
    EXPECT_EQ(parts.extension, c.extension);
    EXPECT_EQ(VyPath::GetDirectoryPart(c.path), c.directoryPart);
    // RemoveExtension must equal drive, directory and file name joined, which also checks that the
    // parts cover the path in that order with the extension last.
    EXPECT_EQ(VyPath::RemoveExtension(c.path), std::string(c.drive) + c.directory + c.fileName);
}

// Edge cases: "C:name" has a drive but no directory; "a.b\\c" has a dot only in the directory, so
// no extension; "song.tar.gz" splits at the last dot only; ".hidden" is all extension with an
// empty file name; "\\file" has the root as directory but an empty directory part.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitTest,
    ::testing::Values(SplitCase{"file.txt", "", "", "file", ".txt", "."},
                      SplitCase{"C:\\file.txt", "C:", "\\", "file", ".txt", "C:"},
                      SplitCase{"C:\\a\\b\\", "C:", "\\a\\b\\", "", "", "C:\\a\\b"},
                      SplitCase{"C:/a/f.txt", "C:", "/a/", "f", ".txt", "C:/a"},
                      SplitCase{"\\file", "", "\\", "file", "", ""},
                      SplitCase{"C:name", "C:", "", "name", "", "C:"},
                      SplitCase{"a.b\\c", "", "a.b\\", "c", "", "a.b"},
                      SplitCase{"x\\song.tar.gz", "", "x\\", "song.tar", ".gz", "x"},
                      SplitCase{"x\\.hidden", "", "x\\", "", ".hidden", "x"},
                      SplitCase{"\\\\server\\share\\f.wav", "", "\\\\server\\share\\", "f", ".wav", "\\\\server\\share"},
                      SplitCase{"", "", "", "", "", "."}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. The index keeps names unique when two paths map alike; "file.txt" as case 0
        // gives "Pfile_txt0", and the empty path gives "P10".
        std::string name;
        for (char c : std::string(info.param.path)) {
            name += isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "_";
        }
        return "P" + name + std::to_string(info.index);
    });

// 600 characters is longer than MAX_PATH, so no part may be cut to a fixed-size buffer.
TEST(VyPath, LongPartsAreKeptWhole)
{
    std::string name(600, 'n');
    VyPath::Parts parts = VyPath::Split("C:\\d\\" + name + ".wav");
    EXPECT_EQ(parts.fileName, name);
    EXPECT_EQ(parts.extension, ".wav");
}

// The suffix is compared case-sensitively, and an empty or omitted suffix leaves the extension on.
TEST(VyPath, GetFileNameDropsAnExactSuffixOnly)
{
    EXPECT_EQ(VyPath::GetFileName("C:\\a\\song.wav", ".wav"), "song");
    EXPECT_EQ(VyPath::GetFileName("C:\\a\\song.wav", ".WAV"), "song.wav");
    EXPECT_EQ(VyPath::GetFileName("C:\\a\\song.wav", ""), "song.wav");
    EXPECT_EQ(VyPath::GetFileName("C:\\a\\song.wav"), "song.wav");
}

TEST(VyPath, ChangeExtension)
{
    EXPECT_EQ(VyPath::ChangeExtension("C:\\x\\a.bms", "ini"), "C:\\x\\a.ini");
    EXPECT_EQ(VyPath::ChangeExtension("C:\\x\\a", "ini"), "C:\\x\\a.ini");
    // A dot in the folder name is not taken as the extension, so ".ini" is appended instead of
    // replacing "d\\a".
    EXPECT_EQ(VyPath::ChangeExtension("C:\\x.d\\a", "ini"), "C:\\x.d\\a.ini");
}

TEST(VyPath, ShellLookups)
{
    EXPECT_EQ(VyPath::FindFileName("C:\\a\\b.wav"), "b.wav");
    EXPECT_EQ(VyPath::GetExtension("C:\\a\\b.tar.gz"), ".gz");
    EXPECT_EQ(VyPath::GetExtension("C:\\a.d\\b"), "");
    EXPECT_TRUE(VyPath::IsRelative("a\\b"));
    EXPECT_FALSE(VyPath::IsRelative("C:\\a"));
    EXPECT_TRUE(VyPath::IsRoot("C:\\"));
    EXPECT_FALSE(VyPath::IsRoot("C:\\a"));
    EXPECT_TRUE(VyPath::IsFileSpec("a.wav"));
    EXPECT_FALSE(VyPath::IsFileSpec("x\\a.wav"));
    EXPECT_TRUE(VyPath::MatchSpec("song.bms", "*.bms"));
    // The pattern must match the whole extension: "*.bms" does not match ".bmson".
    EXPECT_FALSE(VyPath::MatchSpec("song.bmson", "*.bms"));
    EXPECT_EQ(VyPath::QuoteSpaces("C:\\a b\\c.wav"), "\"C:\\a b\\c.wav\"");
    EXPECT_EQ(VyPath::QuoteSpaces("C:\\ab"), "C:\\ab");
    // ".." is resolved without changing the case of the rest; the result is an optional.
    EXPECT_EQ(VyPath::Canonicalize("C:\\A\\..\\b.wav"), std::optional<std::string>("C:\\b.wav"));
    EXPECT_EQ(VyPath::CanonicalizeOrSelf("C:\\a\\.\\b"), "C:\\a\\b");
    EXPECT_EQ(VyPath::GetRelativePath("C:\\a\\b", true, "C:\\a\\c\\d.wav", false),
              std::optional<std::string>("..\\c\\d.wav"));
    // Paths on different drives have no relative form, so the result is empty.
    EXPECT_EQ(VyPath::GetRelativePath("C:\\a", true, "D:\\b", false), std::nullopt);
}

// With a maximum of 20 the result is at most 19 characters, so the maximum counts the terminating
// NUL; a path that already fits comes back unchanged.
TEST(VyPath, CompactPathShortensToTheMaximum)
{
    std::string compact = VyPath::CompactPath("C:\\a very long folder name\\another one\\file.wav", 20);
    EXPECT_LE(compact.size(), 19u);
    EXPECT_NE(compact.find("..."), std::string::npos);
    EXPECT_EQ(VyPath::CompactPath("C:\\a.wav", 20), "C:\\a.wav");
}

TEST(VyPath, IsSamePathComparesAbsolutePathsExactly)
{
    // ".." is resolved before comparing, but case is not folded, so "B.wav" and "b.wav" differ.
    EXPECT_TRUE(VyPath::IsSamePath("C:\\A\\..\\b.wav", "C:\\b.wav"));
    EXPECT_FALSE(VyPath::IsSamePath("C:\\B.wav", "C:\\b.wav"));
    // The expected absolute form is built from this process's current directory, against which
    // relative paths are resolved; the file need not exist.
    char current[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, current);
    std::string absolute = std::string(current) + "\\rel_same_path.wav";
    EXPECT_TRUE(VyPath::IsSamePath("rel_same_path.wav", absolute));
    EXPECT_EQ(VyPath::GetAbsolutePath("x\\..\\rel_same_path.wav"), absolute);
}

// The label serves both as the test name and in PrintTo; path is a std::string so the StopsAtNul
// case can hold an embedded NUL.
struct RemoveCase {
    const char* label;
    std::string path;
    std::string expected;
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.label; }

class RemoveInvalidCharactersTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveInvalidCharactersTest, KeepsTheDriveAndDoubleByteCharacters)
{
    EXPECT_EQ(VyPath::RemoveInvalidCharacters(GetParam().path), GetParam().expected);
}

// A colon in the second position survives, as in the drive "C:" and in "a:b", while '/' and the
// other listed characters go and backslashes stay. Per the expectations, a '|' right after byte
// 0x83 or 0xE0 is kept as the second byte of that character, but after 0xA0 or after a finished
// two-byte pair it is removed. Everything after an embedded NUL is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveInvalidCharactersTest,
    ::testing::Values(RemoveCase{"Drive", "C:\\a:b?c.wav", "C:\\abc.wav"},
                      RemoveCase{"AllInvalid", "C:\\\"*/:<>?|x", "C:\\x"},
                      RemoveCase{"Relative", "a:b\\c?d", "a:b\\cd"},
                      RemoveCase{"RelativeNoColon", "dir\\<t>.wav", "dir\\t.wav"},
                      RemoveCase{"Network", "\\\\srv\\a|b", "\\\\srv\\ab"},
                      RemoveCase{"PipeBehindLeadByte83", "C:\\\x83|.wav", "C:\\\x83|.wav"},
                      RemoveCase{"PipeBehindLeadByteE0", "C:\\\xe0|.wav", "C:\\\xe0|.wav"},
                      RemoveCase{"PipeBehindLetter", "C:\\a|.wav", "C:\\a.wav"},
                      RemoveCase{"PipeBehindA0", "C:\\\xa0|.wav", "C:\\\xa0.wav"},
                      // 83 81 is one character, so the '|' after it is a character of its own.
                      RemoveCase{"PipeBehindACharacterEndingIn81", "C:\\\x83\x81|.wav", "C:\\\x83\x81.wav"},
                      RemoveCase{"PipeBehindACharacterEndingInE0", "\x81\xe0|a", "\x81\xe0" "a"},
                      RemoveCase{"PipeAsTrailAfterACharacter", "C:\\\x83\x81\x83|.wav", "C:\\\x83\x81\x83|.wav"},
                      RemoveCase{"PipeBehindALeadByteAtTheEnd", "a|\x83", "a\x83"},
                      RemoveCase{"LeadByteBeforeAnInvalidCharacter", "\x83?|", "\x83"},
                      RemoveCase{"StopsAtNul", std::string("C:\\a\0b", 6), "C:\\a"}),
    [](const auto& info) { return std::string(info.param.label); });

// Gives each test its own folder under the temporary directory and removes what Touch made there.
class VyPathFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        // The test name and process id keep the folder apart from other tests and from other
        // processes running the suite at once; if the folder already exists, the ASSERT stops the
        // test.
        directory_ = std::string(temp) + "vy_path_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryA(directory_.c_str(), nullptr));
    }
    void TearDown() override
    {
        // Only files recorded by Touch are deleted; any other file leaves the folder non-empty, so
        // RemoveDirectoryA fails and its result is ignored.
        for (const std::string& file : created_) {
            ::DeleteFileA(file.c_str());
        }
        ::RemoveDirectoryA(directory_.c_str());
    }
    std::string Touch(const std::string& name)
    {
        std::string path = directory_ + "\\" + name;
        // CREATE_NEW fails when the file already exists; the failure is only an EXPECT, so the
        // test continues and the path is still recorded.
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
        created_.push_back(path);
        return path;
    }

    std::string directory_;
    std::vector<std::string> created_;
};

// A free path comes back unchanged; for a taken one a counter goes before the extension and counts
// up past names already taken: "out.wav" and "out.1.wav" exist, so "out.2.wav". A name without an
// extension gets the counter appended, as in "plain.1".
TEST_F(VyPathFileTest, MakeUniquePathCountsUpToTheFirstFreeName)
{
    std::string free = directory_ + "\\free.wav";
    EXPECT_EQ(VyPath::MakeUniquePath(free), free);
    std::string taken = Touch("out.wav");
    Touch("out.1.wav");
    EXPECT_EQ(VyPath::MakeUniquePath(taken), directory_ + "\\out.2.wav");
    std::string noExtension = Touch("plain");
    EXPECT_EQ(VyPath::MakeUniquePath(noExtension), directory_ + "\\plain.1");
}

TEST_F(VyPathFileTest, TestsSeeFilesAndFolders)
{
    std::string file = Touch("f.bms");
    EXPECT_TRUE(VyPath::FileExists(file));
    EXPECT_FALSE(VyPath::IsDirectory(file));
    EXPECT_TRUE(VyPath::IsDirectory(directory_));
    // FileExists is also true for a folder, while IsDirectory tells the two apart.
    EXPECT_TRUE(VyPath::FileExists(directory_));
    EXPECT_FALSE(VyPath::FileExists(directory_ + "\\missing.bms"));
}

// Relies on the test executable being named test_vyl.exe; the executing directory is returned
// without a trailing separator.
TEST(VyPath, ExecutingPaths)
{
    std::string module = VyPath::GetExecutingFilePath();
    EXPECT_TRUE(VyPath::FileExists(module)) << module;
    EXPECT_EQ(VyPath::FindFileName(module), "test_vyl.exe");
    std::string directory = VyPath::GetExecutingDirectory();
    EXPECT_EQ(directory + "\\test_vyl.exe", module);
    EXPECT_EQ(VyPath::GetExecutingFilePathWithoutExtension(), directory + "\\test_vyl");
    EXPECT_EQ(VyPath::GetExecutingFilePathWithExtension("ini"), directory + "\\test_vyl.ini");
}

// Run by ctest under the Japanese user locale (suffix .ja): a trail byte 0x5C is no separator.
TEST(VyPathJapaneseLocale, SplitSkipsDoubleByteCharacters)
{
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    const std::string table = "\x95\x5c"; // the kanji for "table"
    // The directory must hold exactly one of the two-byte names and the file name the other, so
    // neither name may be split at its second byte.
    VyPath::Parts parts = VyPath::Split("C:\\" + table + "\\" + table + ".wav");
    EXPECT_EQ(parts.directory, "\\" + table + "\\");
    EXPECT_EQ(parts.fileName, table);
    EXPECT_EQ(parts.extension, ".wav");
    EXPECT_EQ(VyPath::GetDirectoryPart("C:\\d\\" + table), "C:\\d");
    EXPECT_EQ(VyPath::GetFileName("C:\\d\\" + table), table);
    // With no dot in the name, the extension is appended.
    EXPECT_EQ(VyPath::ChangeExtension("C:\\d\\" + table, "ini"), "C:\\d\\" + table + ".ini");
}

} // namespace

/*
 * Tests the file layer (VyFileReader, VyFileWriter and the VyFile helpers) against files that the
 * fixture writes and reads through Win32 calls directly. The checks cover line splitting, newline
 * and Ctrl-Z handling in text mode, BOM detection, stream positions, write and append modes, flush
 * and sync, error numbers, path conversion and file identity. Each test gets a fresh folder from
 * SetUp, and TearDown empties and removes it. Several tests reach the same files through Unix
 * paths, drive Z: and POSIX calls, so they need a runtime where drive Z: maps the Unix root.
 */
#include "vy_gtest.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file.h"

#include <windows.h>
#include <cerrno>
#include <optional>
#include <unistd.h>

using namespace std::string_literals;
using Lines = std::vector<std::string>;

namespace {

// A folder of the test's own under the Windows temp folder (a C:\ path into the prefix).
class VyFileTest : public ::testing::Test {
protected:
    // The folder name joins the temp path, "vy_file_", the test name and the process ID. For a
    // parameterized test the name "ReadsLinesAsWindowsDoes/Empty" becomes
    // "ReadsLinesAsWindowsDoes_Empty". The process ID keeps concurrent runs apart.
    void SetUp() override
    {
        char temp[MAX_PATH];
        // GetTempPathA returns the path with a trailing backslash, so the name can be appended
        // without a separator.
        ASSERT_NE(::GetTempPathA(MAX_PATH, temp), 0u);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            // The cast avoids passing a negative char to isalnum, which is undefined. Bytes at or
            // above 0x80 also become '_'.
            if (!isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        directory_ = std::string(temp) + "vy_file_" + name + "_" + std::to_string(::GetCurrentProcessId());
        // CreateDirectoryA fails if the folder already exists, so a leftover folder from the same
        // process aborts the test here.
        ASSERT_TRUE(::CreateDirectoryA(directory_.c_str(), nullptr)) << directory_;
    }
    void TearDown() override
    {
        WIN32_FIND_DATAA data;
        // Only files directly inside the folder are deleted. The search also returns "." and "..",
        // and DeleteFileA simply fails on those. RemoveDirectoryA succeeds only once the folder is
        // empty.
        HANDLE find = ::FindFirstFileA((directory_ + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileA((directory_ + "\\" + data.cFileName).c_str());
            } while (::FindNextFileA(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectoryA(directory_.c_str());
    }
    std::string PathOf(const std::string& name) const { return directory_ + "\\" + name; }
    // Written and read through Windows itself, never through the layer under test.
    std::string WriteBytes(const std::string& name, const std::string& bytes) const
    {
        std::string path = PathOf(name);
        // CREATE_ALWAYS truncates an existing file, so calling this repeatedly with one name (as
        // the BOM test does) replaces the content each time.
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function
        // that yields a value.
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << path << " " << ::GetLastError();
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
        return path;
    }
    std::string ReadBytes(const std::string& path) const
    {
        // The share flags let this read a file that a VyFileWriter still holds open, which the
        // flush and sync tests rely on.
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
        // One ReadFile call of at most 65536 bytes; only that much of a file is returned.
        std::string bytes(1 << 16, '\0');
        DWORD read = 0;
        ::ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
        ::CloseHandle(file);
        bytes.resize(read);
        return bytes;
    }

    std::string directory_;
};

// Collects lines until the reader returns an empty optional. `strip` selects the variant that
// drops the line break.
Lines ReadLines(VyFileReader& reader, bool strip)
{
    Lines lines;
    while (auto line = strip ? reader.ReadLineWithoutNewline() : reader.ReadLine()) {
        lines.push_back(*line);
    }
    return lines;
}

// Each case gives the bytes on disk, whether the reader opens in binary mode, and the expected
// results of ReadLine and ReadLineWithoutNewline.
struct LineCase {
    const char* label;
    std::string bytes;
    bool binary;
    Lines lines;
    Lines stripped;
};
// Makes gtest print the label instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class VyFileLineTest : public VyFileTest, public ::testing::WithParamInterface<LineCase> {};

// Uses three separate readers, because each pass consumes the file.
TEST_P(VyFileLineTest, ReadsLinesAsWindowsDoes)
{
    const auto& c = GetParam();
    std::string path = WriteBytes("lines.txt", c.bytes);
    {
        VyFileReader reader(path, c.binary);
        EXPECT_EQ(ReadLines(reader, false), c.lines);
        EXPECT_TRUE(reader.IsEof());
        EXPECT_FALSE(reader.IsError());
    }
    {
        VyFileReader reader(path, c.binary);
        EXPECT_EQ(ReadLines(reader, true), c.stripped);
    }
    {
        VyFileReader reader(path, c.binary);
        // ReadAll must return exactly the concatenation of the ReadLine results, so both paths
        // apply the same translation. A second ReadAll at end of file returns "".
        std::string all;
        for (const auto& line : c.lines) {
            all += line;
        }
        EXPECT_EQ(reader.ReadAll(), all);
        EXPECT_EQ(reader.ReadAll(), "");
    }
}

// Places the first \r at index 1022 and the \n at index 1023, the last two of the first 1024
// bytes. The case labels call this a boundary between chunks.
const std::string Long1022(1022, 'x');

// In text mode \r\n becomes \n while a lone \r stays. "a\rb\n\r\r\n" yields "a\rb\n" and "\r\n",
// because only the second \r pairs with the \n. Stripping that "\r\n" gives "". Ctrl-Z ends
// text-mode input but is an ordinary byte in binary mode. A final lone \r is stripped too ("a\r"
// becomes "a").
INSTANTIATE_TEST_SUITE_P(
    Files, VyFileLineTest,
    ::testing::Values(
        LineCase{"Empty", "", false, {}, {}},
        LineCase{"TextCrLfNoFinalBreak", "ab\r\nc", false, {"ab\n", "c"}, {"ab", "c"}},
        LineCase{"BinaryCrLf", "ab\r\nc\r\n", true, {"ab\r\n", "c\r\n"}, {"ab", "c"}},
        LineCase{"TextLoneCrStays", "a\rb\n\r\r\n", false, {"a\rb\n", "\r\n"}, {"a\rb", ""}},
        LineCase{"TextLf", "a\n\nb\n", false, {"a\n", "\n", "b\n"}, {"a", "", "b"}},
        LineCase{"TextCtrlZEndsTheText", "a\r\n\x1a" "b\r\n", false, {"a\n"}, {"a"}},
        LineCase{"BinaryCtrlZIsAByte", "a\r\n\x1a" "b", true, {"a\r\n", "\x1a" "b"}, {"a", "\x1a" "b"}},
        LineCase{"TextFinalCr", "a\r", false, {"a\r"}, {"a"}},
        LineCase{"LongLine", std::string(3000, 'l') + "\r\nz", false, {std::string(3000, 'l') + "\n", "z"},
                 {std::string(3000, 'l'), "z"}},
        LineCase{"BinaryCrLfAcrossChunks", Long1022 + "\r\ny", true, {Long1022 + "\r\n", "y"}, {Long1022, "y"}},
        LineCase{"BinaryLoneCrAtChunkEnd", Long1022 + "\rq\n", true, {Long1022 + "\rq\n"}, {Long1022 + "\rq"}},
        LineCase{"TextCrLfAcrossChunks", Long1022 + "\r\ny", false, {Long1022 + "\n", "y"}, {Long1022, "y"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The BOM bytes stay in the first line's text. HasUtf8Bom, called mid-file or after end of file,
// must not move the read position: the next read continues where the last one stopped.
TEST_F(VyFileTest, HasUtf8BomKeepsTheReadPosition)
{
    std::string path = WriteBytes("bom.txt", "\xef\xbb\xbf" "first\r\nsecond\r\nthird\r\n");
    for (bool binary : {false, true}) {
        VyFileReader reader(path, binary);
        EXPECT_EQ(reader.ReadLineWithoutNewline(), "\xef\xbb\xbf" "first");
        EXPECT_EQ(reader.ReadLineWithoutNewline(), "second");
        EXPECT_TRUE(reader.HasUtf8Bom());
        EXPECT_EQ(reader.ReadLine(), binary ? "third\r\n" : "third\n");
        EXPECT_EQ(reader.ReadLine(), std::nullopt);
        EXPECT_TRUE(reader.HasUtf8Bom());
        EXPECT_EQ(reader.ReadLine(), std::nullopt);
    }
    // Covers an empty file, the first two BOM bytes alone, three bytes whose last differs, and
    // plain text. None counts as a BOM, and ReadAll returns each one whole.
    for (const std::string& bytes : {""s, "\xef\xbb"s, "\xef\xbb\xbe"s, "abc"s}) {
        VyFileReader reader(WriteBytes("nobom.txt", bytes), false);
        EXPECT_FALSE(reader.HasUtf8Bom());
        EXPECT_EQ(reader.ReadAll(), bytes);
    }
}

TEST_F(VyFileTest, TextPositionsCountTranslatedBytes)
{
    std::string path = WriteBytes("pos.txt", "one\r\ntwo\r\nthree\r\n");
    VyFileReader reader(path, false);
    // The direct stream calls below move the position under the reader, and the expected reads
    // show that the reader follows them.
    FILE* file = reader.GetHandle();
    EXPECT_EQ(reader.ReadLine(), "one\n");
    // "one\r\n" is five bytes on disk but four after translation, and ftell reports 4.
    EXPECT_EQ(std::ftell(file), 4);
    fpos_t mark;
    ASSERT_EQ(std::fgetpos(file, &mark), 0);
    EXPECT_EQ(reader.ReadLine(), "two\n");
    ASSERT_EQ(std::fsetpos(file, &mark), 0);
    EXPECT_EQ(reader.ReadAll(), "two\nthree\n");
    // -6 from the end lands on "three\n", six translated bytes, not the seven on disk.
    ASSERT_EQ(std::fseek(file, -6, SEEK_END), 0);
    EXPECT_EQ(reader.ReadLine(), "three\n");
}

TEST_F(VyFileTest, WriterTranslatesLineFeedsInTextModeOnly)
{
    std::string text = PathOf("text.txt");
    {
        // The arguments are (path, append, binary), as the three writer tests show.
        VyFileWriter writer(text, false, false);
        writer.WriteLine("a");
        writer.Write("b\nc\r\n");
        writer.Write("d\0ignored"s);
    }
    // In text mode every \n gains a \r, so the existing "\r\n" becomes "\r\r\n". Writing stops at
    // the embedded NUL, leaving just "d".
    EXPECT_EQ(ReadBytes(text), "a\r\nb\r\nc\r\r\nd");

    std::string binary = PathOf("binary.txt");
    {
        VyFileWriter writer(binary, false, true);
        writer.WriteLine("a");
        writer.Write("b\r\n");
    }
    EXPECT_EQ(ReadBytes(binary), "a\nb\r\n");
}

TEST_F(VyFileTest, WriteModeEmptiesAndAppendModeAppends)
{
    std::string path = WriteBytes("log.txt", "old\r\n");
    {
        VyFileWriter writer(path, true, false);
        writer.WriteLine("new");
    }
    EXPECT_EQ(ReadBytes(path), "old\r\nnew\r\n");
    {
        VyFileWriter writer(path, true, true);
        writer.WriteLine("bin");
    }
    EXPECT_EQ(ReadBytes(path), "old\r\nnew\r\nbin\n");
    {
        // Opening without append truncates the file even when nothing is written.
        VyFileWriter writer(path, false, false);
    }
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(VyFileTest, FlushReachesTheFileBeforeClosing)
{
    std::string path = PathOf("flush.log");
    VyFileWriter writer(path, true, false);
    writer.WriteLine("step 1");
    writer.Flush();
    // The flushed text is visible while the writer is still open.
    EXPECT_EQ(ReadBytes(path), "step 1\r\n");
    writer.WriteLine("step 2");
    writer.Close();
    EXPECT_EQ(ReadBytes(path), "step 1\r\nstep 2\r\n");
}

// A sync flushes and puts the data on the disk, in text and binary mode; a device that takes no
// sync is no failure, a full one fails at the flush.
TEST_F(VyFileTest, SyncPutsTheTextOnTheDisk)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string path = PathOf(binary ? "sync.bin" : "sync.log");
        VyFileWriter writer(path, true, binary);
        writer.WriteLine("step 1");
        writer.Sync();
        EXPECT_EQ(ReadBytes(path), binary ? "step 1\n" : "step 1\r\n");
        // These paths reach the Unix device files through drive Z:.
        VyFileWriter device("Z:\\dev\\null", true, binary);
        device.WriteLine("gone");
        EXPECT_NO_THROW(device.Sync());
        VyFileWriter full("Z:\\dev\\full", true, binary);
        full.WriteLine("no room");
        EXPECT_THROW(full.Sync(), VyFileAccessException);
    }
}

TEST_F(VyFileTest, ClosedHolderRefusesWork)
{
    VyFileReader reader(WriteBytes("c.txt", "x"), false);
    // A second Close is allowed. Afterwards the handle is null and every operation throws
    // VyInvalidOperationException.
    reader.Close();
    reader.Close();
    EXPECT_EQ(reader.GetHandle(), nullptr);
    EXPECT_THROW(reader.ReadLine(), VyInvalidOperationException);
    EXPECT_THROW(reader.IsEof(), VyInvalidOperationException);
}

TEST_F(VyFileTest, OpenFailuresCarryPathAndErrno)
{
    std::string missing = PathOf("no_such_folder\\a.txt");
    try {
        VyFileWriter writer(missing, false, false);
        FAIL() << "opened " << missing;
    } catch (const VyFileAccessException& e) {
        EXPECT_EQ(e.GetPath(), missing);
        EXPECT_EQ(e.GetErrorNumber(), ENOENT);
    }
    try {
        VyFileReader reader(PathOf("missing.txt"), false);
        FAIL();
    } catch (const VyFileAccessException& e) {
        EXPECT_EQ(e.GetErrorNumber(), ENOENT);
    }
    for (const char* mode : {"r", "rb", "w"}) {
        // The stream starts non-null so that the next check shows OpenStream clears it on failure.
        // Opening the test folder itself fails with EACCES in both read and write modes.
        FILE* stream = reinterpret_cast<FILE*>(1);
        EXPECT_EQ(VyFile::OpenStream(&stream, directory_, mode), EACCES) << mode;
        EXPECT_EQ(stream, nullptr);
    }
}

TEST_F(VyFileTest, WindowsPathsReachTheRuntimeLibrary)
{
    std::string path = WriteBytes("Mixed Case.WAV", "RIFF");
    // The runtime path is the Unix form of the Windows path, starts with '/', and POSIX access()
    // finds it.
    std::optional<std::string> runtimePath = VyFile::GetRuntimePath(path);
    ASSERT_TRUE(runtimePath.has_value());
    ASSERT_EQ(runtimePath->front(), '/');
    EXPECT_EQ(::access(runtimePath->c_str(), F_OK), 0) << *runtimePath;

    // Windows paths ignore letter case; the file is found under another spelling too.
    std::string upper = directory_ + "\\MIXED CASE.wav";
    FILE* stream = nullptr;
    ASSERT_EQ(VyFile::OpenStream(&stream, upper, "rb"), 0);
    // Zero-filled and one byte larger than the read, so the four bytes read form a terminated
    // string.
    char head[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, stream), 4u);
    EXPECT_STREQ(head, "RIFF");
    std::fclose(stream);

    // The same file through drive Z:, which maps the Unix root.
    std::string zPath = "Z:" + *runtimePath;
    for (char& c : zPath) {
        if (c == '/') {
            c = '\\';
        }
    }
    EXPECT_EQ(VyFile::GetRuntimePath(zPath), runtimePath);
    EXPECT_EQ(VyFileReader(zPath, true).ReadAll(), "RIFF");
    // A Unix path passes as it is.
    EXPECT_EQ(VyFile::GetRuntimePath(*runtimePath), runtimePath);
    EXPECT_EQ(VyFileReader(*runtimePath, true).ReadAll(), "RIFF");
    // Forward slashes in a Windows path.
    std::string slashed = path;
    for (char& c : slashed) {
        if (c == '\\') {
            c = '/';
        }
    }
    EXPECT_EQ(VyFileReader(slashed, true).ReadAll(), "RIFF");
}

TEST_F(VyFileTest, RelativePathsFollowTheWindowsCurrentDirectory)
{
    WriteBytes("relative.txt", "here");
    char previous[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryA(directory_.c_str()));
    std::string text;
    // The catch ensures the current directory is restored even if the reader throws; the
    // comparison afterwards reports the failure.
    try {
        text = VyFileReader("relative.txt", false).ReadAll();
    } catch (...) {
    }
    ::SetCurrentDirectoryA(previous);
    EXPECT_EQ(text, "here");
}

// One file however it is named; another file, even with the same bytes, is not it.
TEST_F(VyFileTest, IsSameFileComparesTheFilesNotTheirNames)
{
    const std::string chart = WriteBytes("chart.bms", "#TITLE x");
    WriteBytes("copy.bms", "#TITLE x");
    const std::optional<std::string> unixChart = VyFile::GetRuntimePath(chart);
    ASSERT_TRUE(unixChart);
    // The symbolic link and the hard link are made with POSIX calls on the runtime paths, since
    // the file must already exist under the Unix name.
    ASSERT_EQ(::symlink(unixChart->c_str(), VyFile::GetRuntimePath(PathOf("link.wav"))->c_str()), 0);
    ASSERT_EQ(::link(unixChart->c_str(), VyFile::GetRuntimePath(PathOf("hard.wav"))->c_str()), 0);
    struct Case {
        const char* label;
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {"the same name", chart, true},
        {"through ..", directory_ + "\\..\\" + directory_.substr(directory_.rfind('\\') + 1) + "\\chart.bms", true},
        {"the Unix path", *unixChart, true},
        {"a link to it", PathOf("link.wav"), true},
        {"a second name of it", PathOf("hard.wav"), true},
        {"a copy", PathOf("copy.bms"), false},
        {"a file that does not exist", PathOf("missing.bms"), false},
    };
    // Each comparison is checked in both argument orders.
    for (const Case& c : cases) {
        EXPECT_EQ(VyFile::IsSameFile(chart, c.other), c.same) << c.label;
        EXPECT_EQ(VyFile::IsSameFile(c.other, chart), c.same) << c.label;
    }
    // A missing file is never the same file, not even as itself.
    EXPECT_FALSE(VyFile::IsSameFile(PathOf("missing.bms"), PathOf("missing.bms")));
}

TEST_F(VyFileTest, OpenStreamRejectsUnknownModes)
{
    FILE* stream = nullptr;
    // An unknown mode string gives EINVAL and leaves the stream null. An empty path gives ENOENT.
    EXPECT_EQ(VyFile::OpenStream(&stream, PathOf("m.txt"), "q"), EINVAL);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(VyFile::OpenStream(&stream, "", "r"), ENOENT);
}

// Run by ctest under the Japanese user locale (suffix .ja): ANSI paths are Shift-JIS.
TEST_F(VyFileTest, JapaneseLocaleShiftJisPathsReachTheRuntimeLibrary)
{
    // Skips unless the ANSI code page is 932, the one used under the Japanese locale.
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    // The kanji for "table" (trail byte 0x5C) and the kana a.
    std::string path = PathOf("\x95\x5c\x82\xa0.bms");
    // Creating the file through Win32 first shows whether such names can be stored at all, so the
    // test skips rather than fails where they cannot.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Wine stores such names only when the host has a UTF-8 locale for ja_JP.
        GTEST_SKIP() << "this Wine cannot create Shift-JIS file names (error " << ::GetLastError() << ")";
    }
    ::CloseHandle(file);
    WriteBytes("\x95\x5c\x82\xa0.bms", "#TITLE x\r\n");
    std::optional<std::string> runtimePath = VyFile::GetRuntimePath(path);
    ASSERT_TRUE(runtimePath.has_value());
    EXPECT_NE(runtimePath->find("\xe8\xa1\xa8\xe3\x81\x82.bms"), std::string::npos) << *runtimePath;
    // Opening by the ANSI path in text mode still translates the line break.
    EXPECT_EQ(VyFileReader(path, false).ReadLine(), "#TITLE x\n");
}

} // namespace

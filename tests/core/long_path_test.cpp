// Paths longer than the system's ANSI path functions take (MAX_PATH characters with the closing
// null): a key sound or an output at such a path is reported as too long, in the chosen
// language, and nothing there is read, replaced or left behind.
#include "vy_gtest.h"
#include "chart_conversion.h"
#include "tests/support/english_messages.h"
#include "tests/support/test_name.h"

#include "common/file_convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "core/converter.h"
#include "vyl/vy_file.h"
#include "vyl/vy_utility.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using VELKARO::Core::Converter;

namespace {

using VyTest::TestName;

// Folders and files at any length are made and read through their Unix paths, which know no
// such limit.
std::string UnixPathOf(const std::string& path)
{
    const std::optional<std::string> unixPath = VyFile::GetRuntimePath(path);
    return unixPath ? *unixPath : std::string();
}

void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(UnixPathOf(path).c_str(), 0700), 0) << path; }

void WriteByUnixPath(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(UnixPathOf(path).c_str(), "wb");
    ASSERT_TRUE(out) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

std::string ReadByUnixPath(const std::string& path)
{
    std::string bytes;
    FILE* in = std::fopen(UnixPathOf(path).c_str(), "rb");
    if (!in) {
        return "(none)";
    }
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        bytes.append(buffer, got);
    }
    std::fclose(in);
    return bytes;
}

std::string TooLongReason() { return "(" + VELKARO::StringTable::Message::PathTooLong.GetString() + ")"; }

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::string Header = "#BPM 120\n#WAV01 a.wav\n";

// A key sound in a folder whose path is beyond the limit is not read and is reported as too
// long, not as missing; the chart's other key sound, at a short path, is read.
TEST(LongPath, AKeySoundBeyondTheLimitIsReportedAsTooLong)
{
    const VyTest::ScopedLanguageLibrary english("english.dll");
    VyTest::ChartConversion conversion(TestName());
    const std::string deep = std::string(130, 'd') + "\\" + std::string(130, 'e');
    MakeFolder(conversion.PathOf(std::string(130, 'd')));
    MakeFolder(conversion.PathOf(deep));
    WriteByUnixPath(conversion.PathOf(deep + "\\kick.wav"), VyTest::MakeClickWav(100, 1000));
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    ASSERT_TRUE(conversion.Run("#BPM 120\n#WAV01 " + deep + "\\kick.wav\n#WAV02 a.wav\n#00011:0102\n"));
    // The sound's own report, then its object's, which sounds nothing.
    EXPECT_EQ(conversion.errors, (std::vector<std::string>{"AudioFileOpenException", "NotEntriedWavWasUsedException"}));
    ASSERT_FALSE(conversion.messages.empty());
    EXPECT_PRED2(EndsWith, conversion.messages.front(), TooLongReason());
    EXPECT_EQ(conversion.messages.front(),
              VELKARO::AudioFileOpenException(conversion.PathOf(deep + "\\kick.wav"), ENAMETOOLONG).GetMessage());
    // Only the second position sounds: the first key sound was not read.
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), std::vector<size_t>{44100});
}

struct OutputCase {
    const char* label;
    // The output's folder and name below the test's folder; the folders are made.
    std::vector<std::string> folders;
    std::string name;
    bool ogg;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.label; }

// An output beyond the limit ends the conversion with the output error and the too-long reason.
// The file already at that path stays byte for byte, and nothing else is left beside it: the
// functions that pick a free name or make the folder cannot see it, so it must not be written.
class LongOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(LongOutputTest, IsRefusedAndTheOldFileStays)
{
    const VyTest::ScopedLanguageLibrary english("english.dll");
    const OutputCase& c = GetParam();
    VyTest::ChartConversion conversion(TestName());
    std::string folder;
    for (const std::string& part : c.folders) {
        folder += (folder.empty() ? "" : "\\") + part;
        MakeFolder(conversion.PathOf(folder));
    }
    const std::string output = folder + "\\" + c.name;
    ASSERT_GE(conversion.PathOf(output).size(), static_cast<size_t>(MAX_PATH));
    WriteByUnixPath(conversion.PathOf(output), "the old output");
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    conversion.parameter.output_as_ogg = c.ogg;
    EXPECT_FALSE(conversion.Run(Header + "#00011:01\n", output));
    EXPECT_EQ(conversion.errors, std::vector<std::string>{"OutputFileAccessException"});
    EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
    const auto report = conversion.converter->GetReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_PRED2(EndsWith, *report, TooLongReason());
    EXPECT_NE(report->find(c.name), std::string::npos) << *report;
    EXPECT_EQ(ReadByUnixPath(conversion.PathOf(output)), "the old output");
    EXPECT_EQ(VyTest::NamesIn(conversion.PathOf(folder)), std::vector<std::string>{c.name});
}

INSTANTIATE_TEST_SUITE_P(
    Mend, LongOutputTest,
    ::testing::Values(
        OutputCase{"WavInAFolderBeyondTheLimit", {std::string(130, 'd'), std::string(130, 'e')}, "out.wav", false},
        OutputCase{"OggInAFolderBeyondTheLimit", {std::string(130, 'd'), std::string(130, 'e')}, "out.ogg", true},
        // The folder is within the limit, and only the name takes the path beyond it.
        OutputCase{"WavNamedBeyondTheLimit", {std::string(100, 'd')}, std::string(200, 'n') + ".wav", false},
        OutputCase{"OggNamedBeyondTheLimit", {std::string(100, 'd')}, std::string(200, 'n') + ".ogg", true}),
    [](const auto& info) { return std::string(info.param.label); });

// A path of one character less than the limit is written as any other.
TEST(LongPath, AnOutputJustWithinTheLimitIsWritten)
{
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    const size_t base = conversion.PathOf("").size();
    ASSERT_LT(base + 8, static_cast<size_t>(MAX_PATH - 1));
    const std::string name = std::string(MAX_PATH - 1 - base - 4, 'n') + ".wav";
    ASSERT_EQ(conversion.PathOf(name).size(), static_cast<size_t>(MAX_PATH - 1));
    ASSERT_TRUE(conversion.Run(Header + "#00011:01\n", name));
    EXPECT_TRUE(conversion.errors.empty());
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), std::vector<size_t>{0});
}

// The reason follows the chosen language: the same conversion gives another text under the
// Japanese library, which is that library's own.
TEST(LongPath, TheReasonFollowsTheLanguageLibrary)
{
    std::vector<std::string> reports;
    std::vector<std::string> reasons;
    for (const char* library : {"english.dll", "japanese.dll"}) {
        const VyTest::ScopedLanguageLibrary language(library);
        VyTest::ChartConversion conversion(TestName() + library);
        MakeFolder(conversion.PathOf(std::string(130, 'd')));
        conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
        EXPECT_FALSE(conversion.Run(Header + "#00011:01\n", std::string(130, 'd') + "\\" + std::string(130, 'n') + ".wav"));
        const auto report = conversion.converter->GetReport();
        ASSERT_TRUE(report.has_value());
        reports.push_back(*report);
        reasons.push_back(TooLongReason());
    }
    EXPECT_NE(reasons[0], reasons[1]);
    EXPECT_PRED2(EndsWith, reports[0], reasons[0]);
    EXPECT_PRED2(EndsWith, reports[1], reasons[1]);
}

} // namespace

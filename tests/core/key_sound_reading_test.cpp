// The key-sound stage decides, reads and reports each file in its turn, whether or not a
// callback watches every file's reading; what the user sees is the same both ways.
#include "vy_gtest.h"
#include "chart_conversion.h"
#include "tests/support/english_messages.h"
#include "tests/support/test_name.h"

#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "core/converter.h"
#include "vyl/vy_utility.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using VELKARO::Core::ConvertParameter;
using VELKARO::Core::Converter;

namespace {

using VyTest::TestName;

std::vector<float> Tone(size_t frames, int channels)
{
    std::vector<float> values(frames * channels);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = 0.4f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    }
    return values;
}

// Good and failing key sounds in one chart. Slot 02 fails last of all: a stereo stream of
// twenty seconds that goes on as a mono one, so that its error comes after the whole first
// stream is decoded, long after the quick failures of the slots behind it.
void WriteKeySounds(VyTest::ChartConversion& files)
{
    files.AddFile("good.wav", VyTest::MakeClickWav(300, 2000));
    files.AddFile("chained.ogg", VyTest::EncodeOgg(2, 44100, Tone(20 * 44100, 2), 0.5f, 1) +
                                     VyTest::EncodeOgg(1, 22050, Tone(22050, 1), 0.5f, 2));
    files.AddFile("header.wav", "RIFF but nothing more");
    files.AddFile("good.ogg", VyTest::EncodeOgg(2, 44100, Tone(4410, 2)));
    // A data chunk that claims more than the file holds.
    std::string cut = VyTest::MakeClickWav(3000, 1000);
    files.AddFile("cut.wav", cut.substr(0, cut.size() - 1000));
    files.AddFile("good22.wav", VyTest::MakeWav(std::vector<int32_t>(2000, 300), 1, 22050, 16));
    files.AddFile("three.wav", VyTest::MakeWav(std::vector<int32_t>(300, 5), 3, 44100, 16));
    // Fifteen seconds of stereo: 13 MB as the converter counts it, beside the 18 MB of slot 02.
    files.AddFile("long.wav", VyTest::MakeWav(std::vector<int32_t>(15 * 44100 * 2, 1200), 2, 44100, 16));
}

const std::string Chart = "#BPM 120\n"
                          "#WAV01 good.wav\n#WAV02 chained.ogg\n#WAV03 long.wav\n#WAV04 header.wav\n"
                          "#WAV05 missing.wav\n#WAV06 good.ogg\n#WAV07 cut.wav\n#WAV08 good22.wav\n#WAV09 three.wav\n"
                          "#WAV0A good.wav\n"
                          "#00011:010203040506070809\n#00112:0A0908070605040302010A\n";

// The memory there is depends on the process's working set when the stage begins.
std::string WithoutTheMemoryThereIs(const std::string& text)
{
    return text.substr(0, text.find("; only "));
}

// What a conversion showed: every callback of the key-sound stage and every report in order,
// its result and its output.
struct Seen {
    std::vector<std::string> stage;
    std::vector<std::string> reports;
    bool converted = false;
    std::optional<std::string> report;
    std::string output;
};

Seen Convert(const std::string& name, bool readCallbacks, const std::function<void(ConvertParameter&)>& adjust)
{
    VyTest::ChartConversion files(name);
    WriteKeySounds(files);
    files.AddFile("chart.bms", Chart);
    ConvertParameter parameter = files.parameter;
    parameter.input_file_path = files.PathOf("chart.bms");
    if (adjust) {
        adjust(parameter);
    }
    Converter converter(parameter);
    Seen seen;
    auto& c = converter.callbacks;
    bool reading = false;
    c.before_read_audio_files_callback = [&](Converter&) { reading = true; };
    c.after_read_audio_files_callback = [&](Converter&) { reading = false; };
    const std::string output = files.PathOf("out.wav");
    c.decide_output_file_path_callback = [&](Converter& cv) { cv.SetOutputFilePath(output); };
    c.audio_file_progress_callback = [&](Converter&) { seen.stage.push_back("progress"); };
    c.decide_audio_file_path_callback = [&](Converter& cv, const std::string& file) {
        seen.stage.push_back("decide " + file);
        cv.SetAudioFilePath(files.PathOf(file));
    };
    if (readCallbacks) {
        c.audio_file_read_start_callback = [&](Converter&, VELKARO::BL::Word w, const std::string&) {
            seen.stage.push_back(std::string("start ") + w.ToCharPointer());
        };
        c.audio_file_read_end_callback = [&](Converter&, VELKARO::BL::Word w, const std::string&) {
            seen.stage.push_back(std::string("end ") + w.ToCharPointer());
        };
    }
    c.exception_occurred_callback = [&](Converter&, VELKARO::ConvertException& error) {
        std::string kind = VyUtility::ClassNameOf(typeid(error));
        kind = kind.substr(kind.rfind(':') + 1);
        seen.reports.push_back(kind + ": " + WithoutTheMemoryThereIs(error.GetMessage()));
        if (reading) {
            seen.stage.push_back(kind);
        }
    };
    seen.converted = converter.Convert();
    if (const auto& report = converter.GetReport()) {
        seen.report = WithoutTheMemoryThereIs(*report);
    }
    if (VyTest::FileExists(output)) {
        seen.output = VyTest::ReadBytes(output);
    }
    return seen;
}

TEST(KeySoundReading, WithTheReadingCallbacksEveryFileIsReadInItsTurn)
{
    const Seen seen = Convert(TestName(), true, nullptr);
    const std::vector<std::string> expected = {
        "progress", "decide good.wav", "start 01", "end 01",
        "progress", "decide chained.ogg", "start 02", "OggFileReadException", "MessageOnlyException",
        "progress", "decide long.wav", "start 03", "end 03",
        "progress", "decide header.wav", "start 04", "WavFileReadException", "MessageOnlyException",
        "progress", "decide missing.wav", "EntriedAudioFileNotFoundException", "MessageOnlyException",
        "progress", "decide good.ogg", "start 06", "end 06",
        "progress", "decide cut.wav", "start 07", "WavFileReadException", "MessageOnlyException",
        "progress", "decide good22.wav", "start 08", "end 08",
        "progress", "decide three.wav", "start 09", "UnsupportedWavFileFormatException", "MessageOnlyException",
        "progress", "decide good.wav", "start 0A", "end 0A"};
    EXPECT_EQ(seen.stage, expected);
    EXPECT_TRUE(seen.converted);
    EXPECT_FALSE(seen.output.empty());
}

// A memory limit that leaves the key sounds about this many megabytes.
void LimitMemory(ConvertParameter& parameter, int megaBytes)
{
    parameter.usable_memory_mega_byte_size =
        static_cast<int32_t>(VELKARO::Utility::GetWorkingSetSize() / 1000000) + megaBytes;
}

// Thirty minutes of silent 8-bit mono sound at 44100 Hz.
std::string ThirtyMinutesOfSilence()
{
    const uint32_t frames = 30u * 60 * 44100;
    // The header of an empty file, its RIFF and data sizes then set.
    std::string bytes = VyTest::MakeWav({}, 1, 44100, 8);
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    put(4, 36 + frames);
    put(40, frames);
    bytes.append(frames, static_cast<char>(0x80));
    return bytes;
}

// No length makes a key sound unreadable: one of thirty minutes is read when its memory is
// there, and where it is not, the memory error says so.
TEST(KeySoundReading, ASoundOfThirtyMinutesIsReadWhenItsMemoryIsThere)
{
    struct Case {
        const char* label;
        int room; // megabytes a memory limit leaves; 0 for no limit
    };
    const VyTest::ScopedLanguageLibrary english("english.dll");
    const std::string sound = ThirtyMinutesOfSilence();
    for (const Case& c : {Case{"no memory limit", 0}, Case{"a limit that leaves 50 MB", 50}}) {
        SCOPED_TRACE(c.label);
        VyTest::ChartConversion files(TestName() + "-" + std::to_string(c.room));
        files.AddFile("long.wav", sound);
        files.AddFile("chart.bms", "#BPM 120\n#WAV01 long.wav\n");
        ConvertParameter parameter = files.parameter;
        parameter.input_file_path = files.PathOf("chart.bms");
        if (c.room != 0) {
            LimitMemory(parameter, c.room);
        }
        Converter converter(parameter);
        std::vector<std::string> read;
        converter.callbacks.decide_audio_file_path_callback = [&](Converter& cv, const std::string& file) {
            cv.SetAudioFilePath(files.PathOf(file));
        };
        converter.callbacks.audio_file_read_end_callback = [&](Converter&, VELKARO::BL::Word w, const std::string&) {
            read.push_back(w.ToCharPointer());
        };
        const bool converted = converter.Convert();
        if (c.room == 0) {
            EXPECT_TRUE(converted);
            EXPECT_EQ(read, std::vector<std::string>{"01"});
            continue;
        }
        EXPECT_FALSE(converted);
        EXPECT_TRUE(read.empty());
        // Its samples (sixteen bytes a frame) and its data: 1350 MB.
        const std::string report = converter.GetReport().value_or("");
        EXPECT_NE(report.find(files.PathOf("long.wav")), std::string::npos) << report;
        EXPECT_NE(report.find("1350"), std::string::npos) << report;
    }
}

struct LevelCase {
    const char* label;
    std::function<void(ConvertParameter&)> adjust;
    bool converted;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.label; }

class KeySoundReadingWithoutReadCallbacks : public ::testing::TestWithParam<LevelCase> {};

// Without the callbacks of each file's reading, the stage calls and reports what it calls and
// reports with them, in the same order: no path is decided before the slots ahead of it are
// reported.
TEST_P(KeySoundReadingWithoutReadCallbacks, ShowsWhatReadingWithThemShows)
{
    // One folder, so that the reports name the same files.
    const Seen watched = Convert(TestName(), true, GetParam().adjust);
    const Seen unwatched = Convert(TestName(), false, GetParam().adjust);
    EXPECT_EQ(watched.converted, GetParam().converted);
    EXPECT_EQ(unwatched.converted, watched.converted);
    EXPECT_EQ(unwatched.reports, watched.reports);
    EXPECT_EQ(unwatched.report, watched.report);
    EXPECT_EQ(unwatched.output, watched.output);
    std::vector<std::string> expected;
    for (const auto& name : watched.stage) {
        if (name.rfind("start ", 0) != 0 && name.rfind("end ", 0) != 0) {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(unwatched.stage, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, KeySoundReadingWithoutReadCallbacks,
    ::testing::Values(
        LevelCase{"DefaultLevels", nullptr, true},
        // The first failing key sound ends the conversion: nothing after it is reported.
        LevelCase{"FirstFileErrorAborts",
                  [](ConvertParameter& p) { p.immediately_abort_error_level = VELKARO::ErrorLevel::NeedFix; }, false},
        LevelCase{"FileErrorsEndTheStage",
                  [](ConvertParameter& p) { p.delay_abort_error_level = VELKARO::ErrorLevel::NeedFix; }, false},
        // Slot 02 alone takes more than there is: the abort names it.
        LevelCase{"MemoryRunsOutAtTheFirstLargeFile", [](ConvertParameter& p) { LimitMemory(p, 10); }, false},
        // Slots 02 and 03 do not fit at once, but 02 fails and gives its memory back.
        LevelCase{"MemoryOfAFailedFileIsGivenBack", [](ConvertParameter& p) { LimitMemory(p, 30); }, true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

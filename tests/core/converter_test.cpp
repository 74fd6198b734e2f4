// The converter's stages, callbacks, error decision and abort paths, seen as callback traces.
#include "vy_gtest.h"
#include "chart_conversion.h"
#include "tests/support/english_messages.h"
#include "tests/support/test_name.h"

#include "base/chart_convert_exception.h"
#include "base/parser.h"
#include "common/file_convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "core/wave.h"
#include "vyl/vy_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// While a test arms it, every allocation of at least this many bytes fails as if the memory
// had run out; the test's own allocations are far smaller.
std::atomic<std::size_t> failingAllocationSize{SIZE_MAX};

// Arms the allocation failure for its own lifetime: the constructor lowers the shared threshold
// and the destructor puts it back to SIZE_MAX, so a failed assertion that returns early from a
// test still restores normal allocation.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t size) { failingAllocationSize = size; }
    ~FailingAllocations() { failingAllocationSize = SIZE_MAX; }
};

} // namespace

// Replaces the global allocator for the whole test program, so that every allocation the converter
// makes goes through the threshold. A request of the threshold size or more throws std::bad_alloc
// at once. Smaller requests go to malloc. With the threshold at SIZE_MAX, nothing but malloc's own
// failure can throw.
void* operator new(std::size_t size)
{
    // A relaxed load is enough because only the value counts, not its order against other memory.
    // A test that arms 1 << 20 makes a 1,200,000-byte request fail here.
    if (size >= failingAllocationSize.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, and operator new must return a usable pointer even for zero
    // bytes, so a zero-byte request asks for one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

// Both deletes hand the block back to free, because every block came from malloc in the replaced
// operator new above.
void operator delete(void* block) noexcept { std::free(block); }
// The sized form must be replaced too, or sized deallocations would bypass free and mismatch the
// malloc-based new.
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

using VELKARO::Core::ConvertParameter;
using VELKARO::Core::Converter;

namespace {

// Messages show as their fallback texts, which name their IDs: no language library here.
class NoLanguageLibrary : public ::testing::Environment {
public:
    // Runs once before any test. With no language library loaded, each message reads as its
    // fallback text, which the tests compare through Fallback.
    void SetUp() override { VELKARO::StringTable::LanguageLibrary.reset(); }
};

// The pointer exists only so that registration happens during static initialisation; gtest takes
// ownership of the environment.
const auto* const NoLanguageLibraryEnvironment = ::testing::AddGlobalTestEnvironment(new NoLanguageLibrary);

using VyTest::TestName;

// Builds the text a message shows when no language library is loaded. For example, 50040 gives
// "Failed to get the message. ID = 50040".
std::string Fallback(int id) { return "Failed to get the message. ID = " + std::to_string(id); }

// Reduces a dynamic type to its last name part for trace entries and error lists.
std::string ShortClassName(const std::type_info& type)
{
    std::string name = VyUtility::ClassNameOf(type);
    // If the name has no colon, rfind returns npos and npos + 1 wraps to 0, so the whole name is
    // kept. For "VELKARO::BmsFileAccessException" it returns "BmsFileAccessException".
    return name.substr(name.rfind(':') + 1);
}

// Binds callbacks 1 to 25 so that each call leaves its name in the trace.
class Trace {
public:
    // Every callback captures this, so the Trace must stay at one address and outlive each Convert
    // call it observes. It overwrites any callback set earlier, so a case that wants its own
    // callback must set it after the Trace is built.
    explicit Trace(Converter& converter)
    {
        auto& c = converter.callbacks;
        Stage(c.before_initialize_callback, "before_initialize");
        Stage(c.after_initialize_callback, "after_initialize");
        Stage(c.before_parse_callback, "before_parse");
        Stage(c.after_parse_callback, "after_parse");
        Stage(c.before_read_audio_files_callback, "before_read");
        Stage(c.after_read_audio_files_callback, "after_read");
        Stage(c.before_mixin_waves_callback, "before_mixin");
        Stage(c.after_mixin_waves_callback, "after_mixin");
        Stage(c.before_affect_wave_callback, "before_affect");
        Stage(c.after_affect_wave_callback, "after_affect");
        Stage(c.before_output_to_file_callback, "before_output");
        Stage(c.after_output_to_file_callback, "after_output");
        Stage(c.before_finalize_callback, "before_finalize");
        Stage(c.after_finalize_callback, "after_finalize");
        // The parser callbacks take a Parser argument and so cannot go through Stage, which only
        // fits the one-argument stage signature.
        c.parser_prepared_callback = [this](Converter& cv, VELKARO::BL::Parser::Parser&) { Add(cv, "parser_prepared"); };
        c.chart_parsed_callback = [this](Converter& cv, VELKARO::BL::Parser::Parser&) { Add(cv, "chart_parsed"); };
        Stage(c.decide_output_file_path_callback, "decide_output");
        Stage(c.audio_file_progress_callback, "progress");
        // The key sound's name is kept in the entry, so that the test's hook can answer with the
        // file of that name in the test folder.
        c.decide_audio_file_path_callback = [this](Converter& cv, const std::string& name) {
            Add(cv, "decide_audio:" + name);
        };
        // The Word is the key sound's number as text, so #WAV01 is traced as "read_start:01".
        c.audio_file_read_start_callback = [this](Converter& cv, VELKARO::BL::Word w, const std::string&) {
            Add(cv, std::string("read_start:") + w.ToCharPointer());
        };
        c.audio_file_read_end_callback = [this](Converter& cv, VELKARO::BL::Word w, const std::string&) {
            Add(cv, std::string("read_end:") + w.ToCharPointer());
        };
        c.complete_normalize_callback = [this](Converter& cv, double) { Add(cv, "complete_normalize"); };
        Stage(c.after_process_callback, "after_process");
        Stage(c.aborted_callback, "aborted");
        // Records the dynamic class of each reported error, which is how the expected traces tell
        // the error kinds apart.
        c.exception_occurred_callback = [this](Converter& cv, VELKARO::ConvertException& error) {
            Add(cv, "error:" + ShortClassName(typeid(error)));
        };
    }

    // Callback names in the order the converter called them; repeated calls appear once per call.
    std::vector<std::string> names;
    // Runs after a callback has added its name: lets a case act at one point of the trace.
    std::function<void(Converter&, const std::string&)> hook;

private:
    // The name is captured by value because the caller's argument is a temporary that is gone
    // before the callback runs.
    void Stage(Converter::StageCallback& callback, const std::string& name)
    {
        callback = [this, name](Converter& cv) { Add(cv, name); };
    }
    // The name is recorded before the hook runs. A hook that changes the converter, for example by
    // requesting an abort, therefore shows its effect only in later entries.
    void Add(Converter& converter, const std::string& name)
    {
        names.push_back(name);
        if (hook) {
            hook(converter, name);
        }
    }
};

// One run of the traced pipeline. It holds the chart text, an optional change to the parameter, an
// action done once after the callback named in actAfter ("prepare" means before Convert), and the
// expected Convert result, report and full trace.
struct TraceCase {
    const char* label;
    std::string chart;
    std::function<void(ConvertParameter&)> adjust;
    // Acts on the converter after the named callback; empty for none.
    std::string actAfter;
    std::function<void(Converter&)> act;
    bool converted;
    std::optional<std::string> report;
    std::vector<std::string> trace;
};

// Lets gtest print the case by its label instead of dumping the structure's bytes.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.label; }

class ConverterTraceTest : public ::testing::TestWithParam<TraceCase> {};

// The smallest chart the tests convert: a tempo, one key sound numbered 01 for a.wav, and one
// object of it on channel 11 of bar 000.
const std::string Chart = "#BPM 120\n#WAV01 a.wav\n#00011:01\n";

// The chart and its click sound written to the conversion's folder; the parameter converts it.
ConvertParameter ClickChart(VyTest::ChartConversion& conversion, const std::string& chart = Chart)
{
    // The helper copies conversion.parameter, so defaults that a test set on the conversion before
    // calling carry into the returned parameter.
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    conversion.AddFile("chart.bms", chart);
    ConvertParameter parameter = conversion.parameter;
    parameter.input_file_path = conversion.PathOf("chart.bms");
    return parameter;
}

// The expected trace fragments below are joined per case. Each fragment lists the callbacks of one
// stage in the order the converter is expected to call them.
const std::vector<std::string> Initialize = {"before_initialize", "after_initialize"};

// Concatenates the parts in the given order. For example, Join({Initialize, Finalize}) yields the
// four names before_initialize, after_initialize, before_finalize, after_finalize.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// decide_output is expected inside the parse stage, after chart_parsed and before after_parse.
const std::vector<std::string> Parse = {"before_parse", "parser_prepared", "chart_parsed", "decide_output",
                                        "after_parse"};
const std::vector<std::string> Read = {"before_read",   "progress",    "decide_audio:a.wav",
                                       "read_start:01", "read_end:01", "after_read"};
// after_process is expected last in the regular stages, before finalisation starts.
const std::vector<std::string> Rest = {"before_mixin", "after_mixin",   "before_affect", "complete_normalize",
                                       "after_affect", "before_output", "after_output",  "after_process"};
// An ending run is expected to report aborted first and then still go through finalisation. A
// successful run uses Finalize without aborted.
const std::vector<std::string> AbortEnd = {"aborted", "before_finalize", "after_finalize"};
const std::vector<std::string> Finalize = {"before_finalize", "after_finalize"};

// Builds the converter from a bare ConvertParameter. Only the case's adjust changes it, so the
// defaults decide the error levels.
TEST_P(ConverterTraceTest, CallsBackInOrder)
{
    const TraceCase& c = GetParam();
    VyTest::ChartConversion files(TestName());
    files.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    files.AddFile("chart.bms", c.chart);
    ConvertParameter parameter;
    parameter.input_file_path = files.PathOf("chart.bms");
    if (c.adjust) {
        c.adjust(parameter);
    }
    Converter converter(parameter);
    Trace trace(converter);
    const std::string output = files.PathOf("out.wav");
    bool acted = false;
    // The hook answers the path callbacks for every case, because without an answer the output and
    // key sound paths stay empty.
    trace.hook = [&](Converter& cv, const std::string& name) {
        // The path answers come before the case's act, so an act after decide_output already sees
        // the output path that was just set.
        if (name == "decide_output") {
            cv.SetOutputFilePath(output);
        } else if (name.rfind("decide_audio:", 0) == 0) {
            cv.SetAudioFilePath(files.PathOf(name.substr(13)));
        }
        // acted makes the action run only once, even when its callback name appears twice. In the
        // finalise case, before_finalize is traced again after the abort.
        if (!acted && name == c.actAfter && c.act) {
            acted = true;
            c.act(cv);
        }
    };
    // "prepare" is not a callback name, so the hook never matches it. Here the action runs before
    // Convert starts.
    if (c.actAfter == "prepare") {
        c.act(converter);
    }
    EXPECT_EQ(converter.Convert(), c.converted);
    EXPECT_EQ(trace.names, c.trace);
    EXPECT_EQ(converter.GetReport(), c.report);
    // Whatever way the run ended, the converter must no longer report itself as converting.
    EXPECT_FALSE(converter.IsConverting());
}

// Among the cases, an abort requested before Convert is expected to be ignored and the run to
// succeed. An abort during before_finalize is expected to give aborted and a second finalisation.
// An immediate level of 6 is expected to end the run at the first message.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, ConverterTraceTest,
    ::testing::Values(
        TraceCase{"Success", Chart, nullptr, "", nullptr, true, std::nullopt,
                  Join({Initialize, Parse, Read, Rest, Finalize})},
        TraceCase{"ChartMissingStopsInsideTheParse", Chart,
                  [](ConvertParameter& p) { p.input_file_path += ".missing"; }, "", nullptr, false, Fallback(50040),
                  Join({Initialize, {"before_parse", "parser_prepared", "error:BmsFileAccessException"}, AbortEnd})},
        TraceCase{"KeySoundIsTheOutputEndsAfterTheStage", Chart, nullptr, "decide_output",
                  [](Converter& cv) {
                      // The output file exists already and is named as the key sound.
                      VyTest::WriteBytes(cv.GetOutputFilePath(), "x");
                      // Replaces the decide_audio callback that the Trace had set, so the expected
                      // trace has no decide_audio or read entries. The key sound then resolves to
                      // the output file written just before.
                      cv.callbacks.decide_audio_file_path_callback = [](Converter& c, const std::string&) {
                          c.SetAudioFilePath(c.GetOutputFilePath());
                      };
                  },
                  false, std::nullopt,
                  Join({Initialize, Parse,
                        {"before_read", "progress", "error:OutputFileIsInputFilePathException",
                         "error:MessageOnlyException", "after_read"},
                        AbortEnd})},
        TraceCase{"UserAbortWhileReadingKeySounds", Chart, nullptr, "progress",
                  [](Converter& cv) { cv.RequestAbort(true); }, false, std::nullopt,
                  Join({Initialize, Parse, {"before_read", "progress"}, AbortEnd})},
        TraceCase{"UserAbortWhileALevel3ErrorIsReported", "#BPM 0\n#WAV01 a.wav\n#00011:01\n", nullptr,
                  "error:ConvertBmsDescriptionException", [](Converter& cv) { cv.RequestAbort(true); }, false,
                  Fallback(50314),
                  Join({Initialize, {"before_parse", "parser_prepared", "error:ConvertBmsDescriptionException"},
                        AbortEnd})},
        TraceCase{"AbortRequestedBeforeTheRunHasNoEffect", Chart, nullptr, "prepare",
                  [](Converter& cv) { cv.RequestAbort(true); }, true, std::nullopt,
                  Join({Initialize, Parse, Read, Rest, Finalize})},
        TraceCase{"AbortInsideTheFinaliseStageRunsItAgain", Chart, nullptr, "before_finalize",
                  [](Converter& cv) { cv.RequestAbort(true); }, false, std::nullopt,
                  Join({Initialize, Parse, Read, Rest, {"before_finalize"}, AbortEnd})},
        TraceCase{"ImmediateLevelNoneStopsAtTheFirstMessage", "#WAV01 a.wav\n#00011:01\n",
                  [](ConvertParameter& p) { p.immediately_abort_error_level = 6; }, "", nullptr, false,
                  Fallback(50513),
                  Join({Initialize, {"before_parse", "parser_prepared", "chart_parsed", "error:MessageOnlyException"},
                        AbortEnd})},
        TraceCase{"DelayedAbortEndsTheStage", "#BPM 0\n#WAV01 a.wav\n#00011:01\n",
                  [](ConvertParameter& p) { p.delay_abort_error_level = 3; }, "", nullptr, false, std::nullopt,
                  Join({Initialize,
                        {"before_parse", "parser_prepared", "error:ConvertBmsDescriptionException", "chart_parsed",
                         "error:InvalidFormatAsBpmHeaderException", "error:MessageOnlyException", "decide_output",
                         "after_parse"},
                        AbortEnd})},
        TraceCase{"OutputThatCannotBeOpenedAlwaysEnds", Chart,
                  [](ConvertParameter& p) { p.immediately_abort_error_level = 0; }, "decide_output",
                  [](Converter& cv) {
                      // A folder that cannot be made: its parent is a file.
                      VyTest::WriteBytes(cv.GetOutputFilePath(), "x");
                      // The output path now runs through a file as if it were a folder, so
                      // creating the output must fail at before_output.
                      cv.SetOutputFilePath(cv.GetOutputFilePath() + "\\out.wav");
                  },
                  false, Fallback(50032),
                  Join({Initialize, Parse, Read, {"before_mixin", "after_mixin", "before_affect",
                                                     "complete_normalize", "after_affect", "before_output",
                                                     "error:OutputFileAccessException"},
                        AbortEnd})}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Converter, OutputOpenErrorAbortsWithItsMessage)
{
    VyTest::ChartConversion files(TestName());
    files.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    files.AddFile("blocker", "x");
    files.AddFile("chart.bms", Chart);
    ConvertParameter parameter;
    parameter.input_file_path = files.PathOf("chart.bms");
    Converter converter(parameter);
    // The path leads under the regular file "blocker", so the output file cannot be created there.
    converter.callbacks.decide_output_file_path_callback = [&](Converter& c) {
        c.SetOutputFilePath(files.PathOf("blocker") + "\\out.wav");
    };
    EXPECT_FALSE(converter.Convert());
    // At the default levels the report itself ends the conversion with the level-1 error's text.
    EXPECT_EQ(converter.GetReport(), Fallback(50053));
    // At the default levels, the output error is expected to rank as the most serious level,
    // ImmediatelyAbort.
    EXPECT_EQ(converter.GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
}

// Runs with no callbacks at all: the conversion still returns true, but no key sound path and no
// output path get decided.
TEST(Converter, WithoutCallbacksNothingIsFoundOrWritten)
{
    VyTest::ChartConversion files(TestName());
    files.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    files.AddFile("chart.bms", Chart);
    ConvertParameter parameter;
    parameter.input_file_path = files.PathOf("chart.bms");
    Converter converter(parameter);
    EXPECT_TRUE(converter.Convert());
    // The run is expected to record NeedFix as its most serious level, not None.
    EXPECT_EQ(converter.GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::NeedFix);
    ASSERT_TRUE(converter.GetWave());
    // Nothing was mixed; only the inserted front silence is there.
    EXPECT_EQ(converter.GetWave()->GetPositiveLength(), 0u);
    // With no decide_output callback, the output path stays empty.
    EXPECT_TRUE(converter.GetOutputFilePath().empty());
    EXPECT_FALSE(converter.IsConverting());
}

// After a successful run through the helper, the converter still holds the mixed wave, the parsed
// chart data and the timing.
TEST(Converter, KeepsItsResultsAfterTheRun)
{
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    ASSERT_TRUE(conversion.Run(Chart));
    Converter& converter = *conversion.converter;
    ASSERT_TRUE(converter.GetWave());
    // One click of 100 frames is the whole positive length.
    EXPECT_EQ(converter.GetWave()->GetPositiveLength(), 100u);
    ASSERT_TRUE(converter.GetBmsData());
    // Header values are kept as the chart's text, not as numbers.
    EXPECT_EQ(converter.GetBmsData()->headers.at("BPM"), "120");
    EXPECT_EQ(converter.GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::None);
    // A run with no error above None leaves no report.
    EXPECT_FALSE(converter.GetReport().has_value());
    EXPECT_GE(converter.GetElapsedSeconds(), 0.0);
}

TEST(Converter, PausedTimeIsLeftOutOfTheElapsedTime)
{
    VyTest::ChartConversion conversion(TestName());
    ConvertParameter parameter = ClickChart(conversion);
    Converter converter(parameter);
    // This pause is added before the run and must not count, because Convert starts the excluded
    // time from zero.
    converter.AddExcludedSeconds(99.0);
    double atStart = -1.0;
    // Captures the excluded time right after initialisation, then adds two pauses during the run.
    converter.callbacks.after_initialize_callback = [&](Converter& c) {
        atStart = c.GetExcludedSeconds();
        c.AddExcludedSeconds(1000.0);
        c.AddExcludedSeconds(0.5);
    };
    ASSERT_TRUE(converter.Convert());
    // A new conversion forgets the pause of the last one.
    EXPECT_EQ(atStart, 0.0);
    // The excluded time is 1000 + 0.5 = 1000.5, and it is still readable after the run has ended.
    EXPECT_EQ(converter.GetExcludedSeconds(), 1000.5);
    // The elapsed time subtracts the excluded time from the wall time. A run of well under a
    // second minus 1000.5 gives less than -999.
    EXPECT_LT(converter.GetElapsedSeconds(), -999.0);
}

TEST(Converter, TheFirstHookReadsTheTimeOfItsOwnRun)
{
    VyTest::ChartConversion conversion(TestName());
    ConvertParameter parameter = ClickChart(conversion);
    Converter converter(parameter);
    // A pause from before the run, and one of the run before, must not count in the next run.
    converter.AddExcludedSeconds(99.0);
    std::vector<double> early;
    // Reads the elapsed time at the first callback of each run, so each reading must already
    // reflect the reset for that run.
    converter.callbacks.before_initialize_callback = [&](Converter& c) { early.push_back(c.GetElapsedSeconds()); };
    converter.callbacks.after_finalize_callback = [](Converter& c) { c.AddExcludedSeconds(1000.0); };
    ASSERT_TRUE(converter.Convert());
    ASSERT_TRUE(converter.Convert());
    ASSERT_EQ(early.size(), 2u);
    // Each reading must fall in the range of a short real run, 0 to 60 seconds, which holds only
    // if both earlier pauses were dropped.
    for (double seconds : early) {
        EXPECT_GE(seconds, 0.0);
        EXPECT_LT(seconds, 60.0);
    }
}

// A throwing callback is expected to leave Convert as the same exception. The converter is then no
// longer converting, and no aborted callback has run.
TEST(Converter, ExceptionsOfCallbacksLeaveConvert)
{
    VyTest::ChartConversion files(TestName());
    files.AddFile("chart.bms", Chart);
    ConvertParameter parameter;
    parameter.input_file_path = files.PathOf("chart.bms");
    Converter converter(parameter);
    bool aborted = false;
    bool runningInCallback = false;
    converter.callbacks.aborted_callback = [&](Converter&) { aborted = true; };
    converter.callbacks.before_mixin_waves_callback = [&](Converter& c) {
        // Records that the converter reports itself as converting while the callback runs.
        runningInCallback = c.IsConverting();
        throw std::runtime_error("from a callback");
    };
    EXPECT_THROW(converter.Convert(), std::runtime_error);
    EXPECT_TRUE(runningInCallback);
    EXPECT_FALSE(converter.IsConverting());
    EXPECT_FALSE(aborted);
}

TEST(Converter, CallbacksMayChangeTheParameterForLaterStages)
{
    VyTest::ChartConversion conversion(TestName());
    // Adds a second object in bar 001, so the chart holds one click in bar 000 and one in bar 001.
    ConvertParameter parameter = ClickChart(conversion, Chart + "#00111:01\n");
    Converter converter(parameter);
    converter.callbacks.decide_audio_file_path_callback = [&](Converter& c, const std::string& name) {
        c.SetAudioFilePath(conversion.PathOf(name));
    };
    // The parameter is changed through the reference GetConvertParameter returns, after parsing
    // and before mixing, so only the mixing sees the new start bar.
    converter.callbacks.before_mixin_waves_callback = [](Converter& c) {
        c.GetConvertParameter().convert_start_bar_number = 1;
    };
    ASSERT_TRUE(converter.Convert());
    // Starting at bar 1 leaves one click of 100 frames, the same length as a full run of Chart.
    EXPECT_EQ(converter.GetWave()->GetPositiveLength(), 100u);
}

TEST(Converter, ScriptsMayLowerAnErrorBeforeTheDecision)
{
    // A missing chart is level 1; a hook that makes it a warning lets the report return, and
    // the stage still ends the conversion because there is no chart.
    VyTest::ChartConversion files(TestName());
    ConvertParameter parameter;
    parameter.input_file_path = files.PathOf("missing.bms");
    Converter converter(parameter);
    converter.callbacks.exception_occurred_callback = [](Converter&, VELKARO::ConvertException& e) {
        // Every reported error is lowered to level 5 before the converter decides on it.
        e.SetErrorLevel(5);
    };
    EXPECT_FALSE(converter.Convert());
    // The report expected is not the lowered access error's text, but that of the stage ending for
    // lack of a chart.
    EXPECT_EQ(converter.GetReport(), Fallback(50311));
    EXPECT_EQ(converter.GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
}

// One header check: the header lines put before a fixed key sound and object, the error classes
// expected, and the messages expected.
struct HeaderCase {
    const char* label;
    std::string headers;
    std::vector<std::string> errors;
    std::vector<std::string> messages;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

class HeaderCheckTest : public ::testing::TestWithParam<HeaderCase> {};

// Every case must still convert: a bad value is reported and replaced, and the run is not ended.
TEST_P(HeaderCheckTest, ReportsAndReplacesBadValues)
{
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    ASSERT_TRUE(conversion.Run(GetParam().headers + "#WAV01 a.wav\n#00011:01\n"));
    std::vector<std::string> errors;
    // ConvertBmsDescriptionException is dropped from the errors compared, so each case lists only
    // the errors particular to its header.
    for (const auto& e : conversion.errors) {
        if (e != "ConvertBmsDescriptionException") {
            errors.push_back(e);
        }
    }
    EXPECT_EQ(errors, GetParam().errors);
    std::vector<std::string> expected;
    for (const auto& m : GetParam().messages) {
        expected.push_back(m);
    }
    std::vector<std::string> messages;
    for (const auto& m : conversion.messages) {
        // Keeps only the messages whose fallback text starts with "ID = 505", that is IDs 50500 to
        // 50599. Other messages of the run do not affect the comparison.
        if (m.rfind("Failed to get the message. ID = 505", 0) == 0) {
            messages.push_back(m);
        }
    }
    EXPECT_EQ(messages, expected);
}

// A negative BPM is expected to pass with no error. #LNOBJ is expected to accept ZZ and to refuse
// both 00 and the three-character ZZZ.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderCheckTest,
    ::testing::Values(
        HeaderCase{"NoBpm", "", {}, {Fallback(50513)}},
        HeaderCase{"BpmZero", "#BPM 0\n", {"InvalidFormatAsBpmHeaderException"}, {Fallback(50512)}},
        HeaderCase{"BpmText", "#BPM abc\n", {"InvalidFormatAsBpmHeaderException"}, {Fallback(50512)}},
        HeaderCase{"NegativeBpmStays", "#BPM -60\n", {}, {}},
        HeaderCase{"ExtendedBpmZero", "#BPM 120\n#BPM01 0\n#00108:01\n",
                   {"InvalidFormatAsExtendedBpmChangeValueException", "ExtendedBpmChangeEntryNotExistException"},
                   {Fallback(50514), Fallback(50521)}},
        HeaderCase{"DecimalStop", "#BPM 120\n#STOP01 12.5\n#00009:01\n", {"InvalidFormatAsStopSequenceException"},
                   {Fallback(50516)}},
        HeaderCase{"TextStop", "#BPM 120\n#STOP01 x\n#00009:01\n",
                   {"InvalidFormatAsStopSequenceException", "StopSequenceEntryNotExistException"},
                   {Fallback(50515), Fallback(50522)}},
        HeaderCase{"LnobjNull", "#BPM 120\n#LNOBJ 00\n", {"InvalidFormatAsLongNoteObjectHeaderException"},
                   {Fallback(50517)}},
        HeaderCase{"LnobjTooLong", "#BPM 120\n#LNOBJ ZZZ\n", {"InvalidFormatAsLongNoteObjectHeaderException"},
                   {Fallback(50517)}},
        HeaderCase{"LnobjGood", "#BPM 120\n#LNOBJ ZZ\n", {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(KeySounds, OggIsChosenByTheExtensionInAnyCase)
{
    // A WAV file named .OGG is decoded as Ogg Vorbis, fails, and leaves an empty sound.
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("a.OGG", VyTest::MakeClickWav(100, 1000));
    ASSERT_TRUE(conversion.Run("#BPM 120\n#WAV01 a.OGG\n#00011:01\n"));
    // The failed decoding is expected to be the only error of the run, and its message the last
    // one.
    EXPECT_EQ(conversion.errors, std::vector<std::string>{"OggFileOpenException"});
    EXPECT_EQ(conversion.messages.back(), Fallback(50519));
    // The chart still converts, but the mix is empty because the only key sound became empty.
    EXPECT_EQ(conversion.converter->GetWave()->GetLength(), 0u);
}

TEST(KeySounds, ASoundLargerThanTheMemoryLimitIsTheMemoryError)
{
    // 1000 frames at 1 Hz become 44 100 000 frames (706 MB): past a 500 MB limit. The file is
    // sound; the memory is what does not suffice, and the error says so.
    VyTest::ChartConversion conversion(TestName());
    // The limit is set on the conversion before Run, so the helper's converter gets it.
    conversion.parameter.usable_memory_mega_byte_size = 500;
    conversion.AddFile("slow.wav", VyTest::MakeWav(std::vector<int32_t>(1000, 1000), 1, 1, 16));
    conversion.AddFile("click.wav", VyTest::MakeClickWav(100, 1000));
    // The second key sound is fine; the run ends on the first one's size.
    EXPECT_FALSE(conversion.Run("#BPM 120\n#WAV01 slow.wav\n#WAV02 click.wav\n#00011:0102\n"));
    // The memory message is expected to come with no exception of any error class.
    EXPECT_TRUE(conversion.errors.empty());
    EXPECT_EQ(conversion.messages.back(), Fallback(50523));
    EXPECT_EQ(conversion.converter->GetReport(), Fallback(50523));
    EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
}

// A link in the test's folder to a file of it.
void LinkTo(const VyTest::ChartConversion& conversion, const std::string& link, const std::string& target)
{
    // symlink needs the path in the runtime's form, which GetRuntimePath may fail to give, and the
    // test stops then.
    const std::optional<std::string> unixLink = VyFile::GetRuntimePath(conversion.PathOf(link));
    ASSERT_TRUE(unixLink);
    // The target is relative, so it resolves against the link's own folder and names the file of
    // the same test folder.
    ASSERT_EQ(::symlink(target.c_str(), unixLink->c_str()), 0);
}

// A key sound that is the output file is left out, whatever names it: its own name, ".." or a
// link that the output path goes through. The key sound stays as it was, and at the default
// levels the conversion ends after the key sounds without writing.
TEST(KeySounds, AKeySoundThatIsTheOutputFileIsLeftOutByAnyName)
{
    const std::string sound = VyTest::MakeClickWav(100, 1000);
    // Each name gets its own folder through its length: 5 for "a.wav", 12 for the ".." form and 13
    // for the link, so the runs do not share files.
    for (const std::string output : {"a.wav", "sub\\..\\a.wav", "link-to-a.wav"}) {
        SCOPED_TRACE(output);
        VyTest::ChartConversion conversion(TestName() + "-" + std::to_string(output.size()));
        conversion.AddFile("a.wav", sound);
        ::CreateDirectoryA(conversion.PathOf("sub").c_str(), nullptr);
        // The link is made in every run, even when the output name does not use it.
        LinkTo(conversion, "link-to-a.wav", "a.wav");
        // The second argument names the output file inside the test folder; here it is always the
        // key sound by some name.
        EXPECT_FALSE(conversion.Run(Chart, output));
        EXPECT_EQ(conversion.errors, (std::vector<std::string>{"OutputFileIsInputFilePathException"}));
        // The key sound file must still hold exactly the bytes written, so nothing was written
        // over it.
        EXPECT_EQ(VyTest::ReadBytes(conversion.PathOf("a.wav")), sound);
    }
}

// An output that is the chart, by its own name, ".." or a link, is refused before anything is
// written: the chart stays as it was, and the conversion ends with the refusal, at any level.
TEST(Converter, AnOutputThatIsTheChartIsRefused)
{
    // Both levels are set to 1 and then to 0, so the refusal has to end the conversion even when
    // the levels would let a report return.
    for (const int level : {1, 0}) {
        // The names have lengths 9, 16 and 17, which together with the level keep each run's
        // folder separate.
        for (const std::string output : {"chart.bms", "sub\\..\\chart.bms", "link-to-chart.out"}) {
            SCOPED_TRACE(output + " at level " + std::to_string(level));
            VyTest::ChartConversion conversion(TestName() + "-" + std::to_string(level) + "-" +
                                               std::to_string(output.size()));
            conversion.parameter.immediately_abort_error_level = level;
            conversion.parameter.delay_abort_error_level = level;
            conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
            ::CreateDirectoryA(conversion.PathOf("sub").c_str(), nullptr);
            LinkTo(conversion, "link-to-chart.out", "chart.bms");
            EXPECT_FALSE(conversion.Run(Chart, output));
            // The chart file must still hold Chart exactly, so nothing was written over it.
            EXPECT_EQ(VyTest::ReadBytes(conversion.PathOf("chart.bms")), Chart);
            EXPECT_EQ(conversion.converter->GetReport(), Fallback(50054));
            ASSERT_FALSE(conversion.messages.empty());
            EXPECT_EQ(conversion.messages.back(), Fallback(50054));
            // The refusal is expected as both the report and the last message, at the highest
            // level.
            EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
        }
    }
}

TEST(KeySounds, NoOtherExtensionIsTried)
{
    VyTest::ChartConversion conversion(TestName());
    // Only a.ogg exists while the chart names a.wav, and the lookup must not fall back to it.
    conversion.AddFile("a.ogg", "not used");
    ASSERT_TRUE(conversion.Run("#BPM 120\n#WAV01 a.wav\n#00011:01\n"));
    // The run is expected to report the missing file and then its unregistered use, in that order.
    EXPECT_EQ(conversion.errors,
              (std::vector<std::string>{"EntriedAudioFileNotFoundException", "NotEntriedWavWasUsedException"}));
}

TEST(ChartReading, BmsonInCapitalsIsReadAsBmson)
{
    // Upper-case extensions must count as bmson. A name that is only the extension must not.
    EXPECT_TRUE(Converter::IsBmsonPath("C:\\x\\song.BMSON"));
    EXPECT_FALSE(Converter::IsBmsonPath(".bmson"));
    EXPECT_FALSE(Converter::IsBmsonPath("C:\\x\\song.bms"));
}

// One level setting for a parse whose allocation fails. An empty report means the last message's
// text is expected as the report.
struct ParseAllocationCase {
    const char* label;
    int immediatelyAbortErrorLevel;
    int delayAbortErrorLevel;
    // Empty: the report is the text of the allocation error itself.
    std::string report;
};

void PrintTo(const ParseAllocationCase& c, std::ostream* os) { *os << c.label; }

class ParseAllocationFailureTest : public ::testing::TestWithParam<ParseAllocationCase> {};

TEST_P(ParseAllocationFailureTest, AbortsTheConversionWithoutMixingAShortenedChart)
{
    // A line of 600000 objects is read as one text of more than a megabyte.
    std::string chart = "#BPM 120\n#WAV01 a.wav\n#00011:01" + std::string(599999 * 2, '0') + "\n#00111:01\n";
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    // A limit of zero, as in the bad_allocation kind case.
    conversion.parameter.usable_memory_mega_byte_size = 0;
    conversion.parameter.immediately_abort_error_level = GetParam().immediatelyAbortErrorLevel;
    conversion.parameter.delay_abort_error_level = GetParam().delayAbortErrorLevel;
    bool parsed = false;
    bool reported = false;
    bool converted = true;
    {
        // Every allocation of one mebibyte or more fails inside this block. The guard restores the
        // threshold at the block's end, also when an ASSERT returns from it.
        FailingAllocations failing(1 << 20);
        conversion.parameter.input_file_path = conversion.PathOf("chart.bms");
        conversion.AddFile("chart.bms", chart);
        Converter converter(conversion.parameter);
        converter.callbacks.chart_parsed_callback = [&](Converter&, VELKARO::BL::Parser::Parser&) { parsed = true; };
        // Set only to check that the kind callback for allocation errors is reached.
        converter.callbacks.bad_allocation_exception_callback = [&](Converter&, VELKARO::ConvertException&) {
            reported = true;
        };
        std::vector<std::string> errors;
        std::vector<std::string> messages;
        converter.callbacks.exception_occurred_callback = [&](Converter&, VELKARO::ConvertException& error) {
            errors.push_back(ShortClassName(typeid(error)));
            messages.push_back(error.GetMessage());
        };
        converted = converter.Convert();
        ASSERT_TRUE(converter.GetReport().has_value());
        // The default levels expect the error's own message as the report; the other case expects
        // its fixed text.
        EXPECT_EQ(*converter.GetReport(), GetParam().report.empty() ? messages.back() : GetParam().report);
        // The allocation failure must be the only error reported.
        EXPECT_EQ(errors, std::vector<std::string>{"BadAllocationException"});
        EXPECT_EQ(converter.GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
        // The run ended before mixing, so there is no wave.
        EXPECT_FALSE(converter.GetWave());
    }
    EXPECT_FALSE(converted);
    EXPECT_TRUE(reported);
    // chart_parsed never ran, so no part of the chart read up to the failure went on to later
    // stages.
    EXPECT_FALSE(parsed) << "the cut-short chart went on to the later stages";
}

// The default levels end the run with the allocation error itself. Levels of 0 let the report
// return, and the stage then ends the run.
INSTANTIATE_TEST_SUITE_P(ChartReading, ParseAllocationFailureTest,
                         ::testing::Values(ParseAllocationCase{"DefaultLevels", 1, 2, ""},
                                           // The report returns; the stage itself ends the conversion.
                                           ParseAllocationCase{"ReportReturns", 0, 0, Fallback(42103)}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ChartReading, MemoryGuardAbortsTheParse)
{
    // A limit of one megabyte is below any process's working set.
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    // One megabyte is the smallest positive limit, and the parse of even the plain Chart is
    // expected to stop on it.
    conversion.parameter.usable_memory_mega_byte_size = 1;
    EXPECT_FALSE(conversion.Run(Chart));
    // The guard is expected to report through a chart description error, with its own message as
    // the report.
    EXPECT_EQ(conversion.errors, std::vector<std::string>{"ConvertBmsDescriptionException"});
    EXPECT_EQ(conversion.converter->GetReport(), Fallback(50511));
    EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
}

struct MemoryGuardCase {
    const char* label;
    std::function<std::string()> chart;
    bool stopped;
};

void PrintTo(const MemoryGuardCase& c, std::ostream* os) { *os << c.label; }

class MemoryGuardTest : public ::testing::TestWithParam<MemoryGuardCase> {};

// The same limit judges both charts. Only the one whose objects take real memory may be stopped.
TEST_P(MemoryGuardTest, CountsWhatTheChartReallyHolds)
{
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    const std::string chart = GetParam().chart();
    // Room for 32 MB beyond what the process holds now; the two million objects hold about 100 MB.
    conversion.parameter.usable_memory_mega_byte_size =
        static_cast<int32_t>(VELKARO::Utility::GetWorkingSetSize() / 1000000 + 32);
    const bool converted = conversion.Run(chart);
    if (GetParam().stopped) {
        EXPECT_FALSE(converted);
        EXPECT_EQ(conversion.errors, std::vector<std::string>{"ConvertBmsDescriptionException"});
        EXPECT_EQ(conversion.converter->GetReport(), Fallback(50511));
    } else {
        EXPECT_TRUE(converted);
        EXPECT_EQ(conversion.errors, std::vector<std::string>{});
        // The resolution of bar 1 is 16 × 9 × 5 × 7 × 11 × 13 = 720720, the least common multiple
        // of the six line lengths, all of which fit.
        EXPECT_EQ(conversion.converter->GetBmsData()->bars[1].GetResolution(), 720720u);
    }
}

// Six lines that take bar 1 to 720720 positions, then background lines without objects.
std::string EmptyLinesInAHighResolutionBar()
{
    std::string text = "#BPM 120\n#WAV01 a.wav\n";
    int channel = 11;
    // Channels 11 to 16 each get one line. A length of 16 is "01" and 30 zeros, that is 16
    // positions with one object.
    for (int length : {16, 9, 5, 7, 11, 13}) {
        text += "#001" + std::to_string(channel++) + ":01" + std::string(2 * (length - 1), '0') + "\n";
    }
    for (int i = 0; i < 1000; ++i) {
        // Each background line holds a single empty position, and none of them adds an object.
        text += "#00101:00\n";
    }
    return text;
}

// Two million objects, two thousand in each bar: what they hold is real.
std::string TwoMillionObjects()
{
    std::string text = "#BPM 120\n#WAV01 a.wav\n";
    std::string objects;
    // 2000 pairs of "01" make 4000 characters, that is 2000 objects per line.
    for (int i = 0; i < 2000; ++i) {
        objects += "01";
    }
    // Bars 000 to 999 on channel 11 give 1000 × 2000 = 2,000,000 objects.
    for (int bar = 0; bar < 1000; ++bar) {
        char number[8];
        // Bars stay below 1000, so three digits and the terminator fit in the buffer.
        std::snprintf(number, sizeof(number), "%03d", bar);
        text += std::string("#") + number + "11:" + objects + "\n";
    }
    return text;
}

// Empty background lines hold no positions of their bar (a thousand that held all of them would
// take 2.9 GB), so the guard lets such a chart through; objects really held are stopped.
INSTANTIATE_TEST_SUITE_P(ChartReading, MemoryGuardTest,
                         ::testing::Values(MemoryGuardCase{"EmptyLinesInAHighResolutionBar",
                                                           EmptyLinesInAHighResolutionBar, false},
                                           MemoryGuardCase{"ManyObjects", TwoMillionObjects, true}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

namespace {

using ErrorCallbackMember = Converter::ErrorCallback Converter::Callbacks::*;

// Whether an error belongs to the kind of a callback: most kinds are one class, two are families.
template <typename Kind>
bool IsA(const VELKARO::ConvertException& error)
{
    // Checks the dynamic type of the error: the cast yields null when the error is not that class
    // or derived from it.
    return dynamic_cast<const Kind*>(&error) != nullptr;
}

// A kind callback: its name as used by the cases, the member of Converter::Callbacks it lives in,
// and the test of which errors belong to it.
struct KindCallback {
    const char* name;
    ErrorCallbackMember member;
    std::function<bool(const VELKARO::ConvertException&)> is_its_kind;
};

const std::vector<KindCallback>& ConverterKindCallbacks()
{
    using C = Converter::Callbacks;
    using namespace VELKARO;
    // Built once and returned by reference. The entry for audio file errors takes that family
    // except EntriedAudioFileNotFoundException, which has its own entry.
    static const std::vector<KindCallback> all{
        {"convert_bms_description", &C::convert_bms_description_exception_callback, IsA<ConvertBmsDescriptionException>},
        {"convert_bmson_description", &C::convert_bmson_description_exception_callback,
         IsA<ConvertBmsonDescriptionException>},
        {"message_only", &C::message_only_exception_callback, IsA<MessageOnlyException>},
        {"bms_file_access", &C::bms_file_access_exception_callback, IsA<BmsFileAccessException>},
        {"bmson", &C::bmson_exception_callback, IsA<BmsonException>},
        {"bad_allocation", &C::bad_allocation_exception_callback, IsA<BadAllocationException>},
        {"entried_audio_file_not_found", &C::entried_audio_file_not_found_exception_callback,
         IsA<EntriedAudioFileNotFoundException>},
        {"audio_file_error", &C::audio_file_error_callback,
         [](const ConvertException& e) { return IsA<AudioFileError>(e) && !IsA<EntriedAudioFileNotFoundException>(e); }},
        {"output_file_is_input_file_path", &C::output_file_is_input_file_path_exception_callback,
         IsA<OutputFileIsInputFilePathException>},
        {"invalid_format_as_bpm_header", &C::invalid_format_as_bpm_header_exception_callback,
         IsA<InvalidFormatAsBpmHeaderException>},
        {"invalid_format_as_extended_bpm_change_value", &C::invalid_format_as_extended_bpm_change_value_exception_callback,
         IsA<InvalidFormatAsExtendedBpmChangeValueException>},
        {"invalid_format_as_stop_sequence", &C::invalid_format_as_stop_sequence_exception_callback,
         IsA<InvalidFormatAsStopSequenceException>},
        {"invalid_format_as_long_note_object_header",
         &C::invalid_format_as_long_note_object_header_exception_callback,
         IsA<InvalidFormatAsLongNoteObjectHeaderException>},
        {"long_note_object_invalid_enclose", &C::long_note_object_invalid_enclose_exception_callback,
         IsA<LongNoteObjectInvalidEncloseException>},
        {"not_entried_wav_was_used", &C::not_entried_wav_was_used_exception_callback,
         IsA<NotEntriedWavWasUsedException>},
        {"invalid_format_as_bpm_change_value", &C::invalid_format_as_bpm_change_value_exception_callback,
         IsA<InvalidFormatAsBpmChangeValueException>},
        {"extended_bpm_change_entry_not_exist", &C::extended_bpm_change_entry_not_exist_exception_callback,
         IsA<ExtendedBpmChangeEntryNotExistException>},
        {"stop_sequence_entry_not_exist", &C::stop_sequence_entry_not_exist_exception_callback,
         IsA<StopSequenceEntryNotExistException>},
        {"long_note_object_not_enclosed", &C::long_note_object_not_enclosed_exception_callback,
         IsA<LongNoteObjectNotEnclosedException>},
        {"output_file_access", &C::output_file_access_exception_callback, IsA<OutputFileAccessException>},
    };
    return all;
}

// A bmson chart of one sound channel with two notes, at y 0 and y 120 of a resolution of 240.
const std::string BmsonClicks =
    R"({"version":"1.0.0","info":{"title":"t","artist":"a","genre":"g","chart_name":"c","level":1,"init_bpm":120,)"
    R"("resolution":240},"sound_channels":[{"name":"a.wav","notes":[{"x":1,"y":0,"l":0,"c":false},)"
    R"({"x":1,"y":120,"l":0,"c":false}]}]})";

// One kind callback case: the kind expected, the chart and its file name, and a setup run before
// the converter is built.
struct ConverterKindCase {
    const char* callback;
    std::string chart;
    std::string chart_name;
    // Changes the run before it starts: parameters, files, the output path.
    std::function<void(VyTest::ChartConversion&, ConvertParameter&, std::string& output)> setup;
};

void PrintTo(const ConverterKindCase& c, std::ostream* os) { *os << c.callback; }

class ConverterKindCallbackTest : public ::testing::TestWithParam<ConverterKindCase> {};

// Sets every kind callback, then runs a chart made to raise the case's kind. The case's callback
// must be called, and each reported error must reach exactly one kind callback.
TEST_P(ConverterKindCallbackTest, ItsOwnCallbackGetsEachErrorOfItsKind)
{
    const auto& c = GetParam();
    VyTest::ChartConversion files(TestName());
    files.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    files.AddFile(c.chart_name, c.chart);
    ConvertParameter parameter;
    parameter.input_file_path = files.PathOf(c.chart_name);
    std::string output = files.PathOf("out.wav");
    if (c.setup) {
        c.setup(files, parameter, output);
    }
    Converter converter(parameter);
    // The paths are answered as in the trace tests, but the output path can be changed by the
    // case's setup.
    converter.callbacks.decide_output_file_path_callback = [&](Converter& cv) { cv.SetOutputFilePath(output); };
    converter.callbacks.decide_audio_file_path_callback = [&](Converter& cv, const std::string& name) {
        cv.SetAudioFilePath(files.PathOf(name));
    };
    // Only addresses are kept; they are compared while the error is being reported and are not
    // used after that.
    std::vector<const VELKARO::ConvertException*> reported;
    converter.callbacks.exception_occurred_callback = [&](Converter&, VELKARO::ConvertException& error) {
        reported.push_back(&error);
    };
    // Each kind callback must get the very object just reported, and only errors of its kind.
    std::map<std::string, int> calls;
    for (const auto& kind : ConverterKindCallbacks()) {
        // The member pointer picks the callback field to set. The kind is copied into the closure,
        // so each callback checks against its own entry.
        converter.callbacks.*kind.member = [&, kind](Converter&, VELKARO::ConvertException& error) {
            ++calls[kind.name];
            EXPECT_TRUE(kind.is_its_kind(error)) << kind.name << " got " << ShortClassName(typeid(error));
            // The kind callback must come after exception_occurred for the same object, so
            // reported.back() is that error.
            EXPECT_TRUE(!reported.empty() && reported.back() == &error) << kind.name;
        };
    }
    // The result is not checked here: some kinds end the conversion and others do not.
    converter.Convert();
    // The bad_allocation case arms the threshold directly in its setup, with no guard object, so
    // it is put back here before the test allocates on.
    failingAllocationSize = SIZE_MAX;
    // operator[] inserts 0 for a callback never called, so a missing call fails this check.
    EXPECT_GE(calls[c.callback], 1) << "its callback was not called";
    // Every reported error reached exactly one kind callback.
    int total = 0;
    for (const auto& [name, count] : calls) {
        total += count;
    }
    // The sum over all kind callbacks equals the number of reported errors, so no error went to
    // two kinds or to none.
    EXPECT_EQ(total, static_cast<int>(reported.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConverterKindCallbackTest,
    ::testing::Values(
        ConverterKindCase{"convert_bms_description", "#BPM 120\n#TITLE a\n#TITLE b\n", "chart.bms", nullptr},
        ConverterKindCase{"convert_bmson_description", "{\n\"version\": 1}", "song.bmson", nullptr},
        ConverterKindCase{"message_only", "#TITLE no tempo\n", "chart.bms", nullptr},
        ConverterKindCase{"bms_file_access", "", "chart.bms",
                          [](VyTest::ChartConversion& f, ConvertParameter& p, std::string&) {
                              // The chart's own file is left with empty text; the run reads a path
                              // where nothing exists.
                              p.input_file_path = f.PathOf("missing.bms");
                          }},
        ConverterKindCase{"bmson", BmsonClicks, "song.bmson",
                          [](VyTest::ChartConversion&, ConvertParameter& p, std::string&) { p.bar_resolution_max = 2; }},
        // A line of 600000 objects is read as one text of more than a megabyte, which fails.
        ConverterKindCase{"bad_allocation", "#BPM 120\n#WAV01 a.wav\n#00011:01" + std::string(599999 * 2, '0') + "\n",
                          "chart.bms",
                          [](VyTest::ChartConversion&, ConvertParameter& p, std::string&) {
                              // Both are set before the converter is built; the threshold stays
                              // armed through Convert until the test resets it.
                              p.usable_memory_mega_byte_size = 0;
                              failingAllocationSize = 1 << 20;
                          }},
        ConverterKindCase{"entried_audio_file_not_found", "#BPM 120\n#WAV02 missing.wav\n#00011:02\n", "chart.bms",
                          nullptr},
        ConverterKindCase{"audio_file_error", "#BPM 120\n#WAV02 broken.wav\n#00011:02\n", "chart.bms",
                          [](VyTest::ChartConversion& f, ConvertParameter&, std::string&) {
                              // The file opens with "RIFF" but holds nothing a WAV reader could
                              // use.
                              f.AddFile("broken.wav", "RIFF but nothing more");
                          }},
        ConverterKindCase{"output_file_is_input_file_path", "#BPM 120\n#WAV02 out.wav\n#00011:02\n", "chart.bms",
                          [](VyTest::ChartConversion& f, ConvertParameter&, std::string&) {
                              // out.wav is both the registered key sound and the default output
                              // path of this test.
                              f.AddFile("out.wav", VyTest::MakeClickWav(10, 10));
                          }},
        ConverterKindCase{"invalid_format_as_bpm_header", "#BPM 0\n", "chart.bms", nullptr},
        ConverterKindCase{"invalid_format_as_extended_bpm_change_value", "#BPM 120\n#BPM01 0\n#00108:01\n", "chart.bms",
                          nullptr},
        ConverterKindCase{"invalid_format_as_stop_sequence", "#BPM 120\n#STOP01 12.5\n#00009:01\n", "chart.bms",
                          nullptr},
        ConverterKindCase{"invalid_format_as_long_note_object_header", "#BPM 120\n#LNOBJ 00\n", "chart.bms", nullptr},
        ConverterKindCase{"long_note_object_invalid_enclose", "#BPM 120\n#WAV01 a.wav\n#WAV02 a.wav\n#00051:01000200\n",
                          "chart.bms", nullptr},
        ConverterKindCase{"not_entried_wav_was_used", "#BPM 120\n#00011:05\n", "chart.bms", nullptr},
        ConverterKindCase{"invalid_format_as_bpm_change_value", "#BPM 120\n#WAV01 a.wav\n#00103:0Z\n#00111:01\n",
                          "chart.bms", nullptr},
        ConverterKindCase{"extended_bpm_change_entry_not_exist", "#BPM 120\n#WAV01 a.wav\n#00108:05\n#00111:01\n",
                          "chart.bms", nullptr},
        ConverterKindCase{"stop_sequence_entry_not_exist", "#BPM 120\n#WAV01 a.wav\n#00009:05\n#00111:01\n",
                          "chart.bms", nullptr},
        ConverterKindCase{"long_note_object_not_enclosed", "#BPM 120\n#WAV01 a.wav\n#00051:01\n", "chart.bms", nullptr},
        ConverterKindCase{"output_file_access", "#BPM 120\n#WAV01 a.wav\n#00011:01\n", "chart.bms",
                          [](VyTest::ChartConversion& f, ConvertParameter&, std::string& output) {
                              // The output path goes through a regular file as if it were a
                              // folder, so the output cannot be created.
                              f.AddFile("blocker", "x");
                              output = f.PathOf("blocker") + "\\out.wav";
                          }}),
    [](const auto& info) { return std::string(info.param.callback); });

} // namespace

namespace {

// A chart whose #IF blocks nest this deep.
std::string IfNestedChart(int depth)
{
    // Opens depth blocks with "#IF 0" before closing any, so 3 gives three nested blocks.
    std::string chart = "#BPM 120\n";
    for (int i = 0; i < depth; ++i) {
        chart += "#IF 0\n";
    }
    for (int i = 0; i < depth; ++i) {
        chart += "#ENDIF\n";
    }
    return chart;
}

struct LanguageCase {
    const char* label;
    std::function<std::string()> chart;
    std::function<void(ConvertParameter&)> adjust;
    VELKARO::StringTable::ID message;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.label; }

class MessagesInTheLanguageLibrary : public ::testing::TestWithParam<LanguageCase> {};

// The messages of a conversion under the language library.
std::vector<std::string> MessagesUnder(const std::string& library, const LanguageCase& c)
{
    // The language library is active only during this call, for both the conversion and its
    // messages.
    const VyTest::ScopedLanguageLibrary language(library);
    // The library's name goes into the folder name, so the English and Japanese runs use separate
    // files.
    VyTest::ChartConversion conversion(TestName() + "-" + library);
    // 84 frames at 1 Hz: 3.7 million frames, 59 MB of samples.
    conversion.AddFile("slow.wav", VyTest::MakeWav(std::vector<int32_t>(84, 64), 1, 1, 8));
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    if (c.adjust) {
        c.adjust(conversion.parameter);
    }
    // The run's result is not checked; only its messages are compared.
    conversion.Run(c.chart());
    return conversion.messages;
}

// The text of the message up to its first argument, under the language library.
std::string OpeningUnder(const std::string& library, const VELKARO::StringTable::ID& message)
{
    const VyTest::ScopedLanguageLibrary language(library);
    const std::string text = message.GetString();
    // Cuts at the first '%', so "abc %s" gives "abc ". A text without '%' is kept whole because
    // find returns npos.
    return text.substr(0, text.find('%'));
}

// Errors that the converter and the parser word themselves come in the chosen language, as
// the catalogue's do: the same message of the same conversion in English and in Japanese.
TEST_P(MessagesInTheLanguageLibrary, FollowTheJapaneseLibrary)
{
    const auto& c = GetParam();
    // The same case runs twice, once per library. The messages are compared by position, so both
    // runs must report the same sequence.
    const std::vector<std::string> english = MessagesUnder("english.dll", c);
    const std::vector<std::string> japanese = MessagesUnder("japanese.dll", c);
    const std::string englishOpening = OpeningUnder("english.dll", c.message);
    const std::string japaneseOpening = OpeningUnder("japanese.dll", c.message);
    // An empty English opening would match every message, and equal openings would make the check
    // pass without any translation.
    ASSERT_FALSE(englishOpening.empty());
    ASSERT_NE(englishOpening, japaneseOpening);
    ASSERT_EQ(japanese.size(), english.size());
    // Finds the first English message that starts with the message's English opening. The Japanese
    // message at the same index must start with the Japanese opening.
    const auto at = std::find_if(english.begin(), english.end(),
                                 [&](const std::string& text) { return text.rfind(englishOpening, 0) == 0; });
    ASSERT_NE(at, english.end()) << "no message opens with \"" << englishOpening << "\"";
    const std::string& shown = japanese[static_cast<size_t>(at - english.begin())];
    EXPECT_EQ(shown.rfind(japaneseOpening, 0), 0u) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Mend, MessagesInTheLanguageLibrary,
    ::testing::Values(
        LanguageCase{"KeySoundMemory", [] { return std::string("#BPM 120\n#WAV01 slow.wav\n#00011:01\n"); },
                     [](ConvertParameter& p) {
                         // Ten megabytes above the current working set is below the 59 MB the slow
                         // key sound needs, so it is expected to exceed the limit.
                         p.usable_memory_mega_byte_size =
                             static_cast<int32_t>(VELKARO::Utility::GetWorkingSetSize() / 1000000) + 10;
                     },
                     VELKARO::StringTable::Message::Converter::KeySoundMemoryExceeded},
        LanguageCase{"TimeLine", [] { return std::string("#BPM 0.0001\n#WAV01 a.wav\n#00011:01\n#00111:01\n"); },
                     nullptr, VELKARO::StringTable::Message::Converter::TimeLineTooLong},
        LanguageCase{"IfNesting", [] { return IfNestedChart(513); },
                     [](ConvertParameter& p) { p.not_nesting_if_statement = false; },
                     VELKARO::StringTable::Message::Parser::IfNestedTooDeeply},
        LanguageCase{"LineTooLong",
                     [] { return "#BPM 120\n#TITLE " + std::string(3 << 20, 'x') + "\n#WAV01 a.wav\n#00011:01\n"; },
                     nullptr, VELKARO::StringTable::Message::Parser::LineTooLong}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

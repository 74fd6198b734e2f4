/*
 * Checks the exceptions raised while a parsed chart is converted. A parameterized suite builds one
 * error per case through the case's factory and looks the case's message number up in the string
 * table. It hands the case, the error and that text to ExpectLevelClassAndMessage, then requires
 * that no '%' is left in the message. A second test constructs errors directly and reads back the
 * values their constructors stored, including through Clone.
 */
#include "vy_gtest.h"
#include "tests/support/english_messages.h"

#include "base/chart_convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"

#include <functional>
#include <memory>

using namespace VELKARO;
using VELKARO::BL::Word;

namespace {

namespace Level = VELKARO::ErrorLevel;
using namespace VyTest;

// Gives each location case its bar, channel and object in one call; the channel and object texts
// become Words, so they read back as Words in the comparisons.
ObjectWithLocation At(int bar, const char* channel, const char* object)
{
    return ObjectWithLocation{bar, Word(channel), Word(object)};
}

class ChartConversionError : public WithEnglish<::testing::TestWithParam<ErrorCase>> {};

TEST_P(ChartConversionError, LevelAndMessage)
{
    const auto& c = GetParam();
    // make is called anew in every run, so each case works on a freshly built error of its own.
    const auto error = c.make();
    const std::string text = StringTable::ID(c.message).GetString();
    // A number missing from the table gives the fallback text, and any message comparison would
    // then pass or fail for the wrong reason; ASSERT stops the case and names the number.
    ASSERT_NE(text, StringTable::GetFallbackText(c.message)) << "english.dll lacks " << c.message;
    ExpectLevelClassAndMessage(c, *error, text);
    // A '%' still present would mean a placeholder that none of the arguments filled.
    EXPECT_EQ(error->GetMessage().find('%'), std::string::npos) << error->GetMessage();
}

// The name generator turns each label into the test's name, so every label must be unique and
// valid as a gtest name; the first case builds its Word from "0a" and expects "0A".
INSTANTIATE_TEST_SUITE_P(
    Classes, ChartConversionError,
    ::testing::Values(
        ErrorCase{"EntriedAudioFileNotFoundException",
                  [] { return std::make_shared<EntriedAudioFileNotFoundException>(Word("0a"), "kick.wav"); },
                  Level::NeedFix, 50031, {"0A", "kick.wav"}},
        ErrorCase{"OutputFileIsInputFilePathException",
                  [] { return std::make_shared<OutputFileIsInputFilePathException>(Word("ZZ"), "out.wav"); },
                  Level::Fatal, 50041, {"ZZ", "out.wav"}},
        ErrorCase{"InvalidFormatAsExtendedBpmChangeValueException",
                  [] { return std::make_shared<InvalidFormatAsExtendedBpmChangeValueException>(Word("0B")); },
                  Level::NeedFix, 50043, {"0B"}},
        ErrorCase{"InvalidFormatAsStopSequenceException",
                  [] { return std::make_shared<InvalidFormatAsStopSequenceException>(Word("0C")); }, Level::NeedFix,
                  50044, {"0C"}},
        ErrorCase{"LongNoteObjectInvalidEncloseException",
                  [] {
                      // The two locations differ in bar, channel and object, so an exception that
                      // swapped or repeated one of them would give a different text.
                      return std::make_shared<LongNoteObjectInvalidEncloseException>(At(12, "51", "0D"),
                                                                                     At(345, "52", "0E"));
                  },
                  Level::NeedFix, 50046, {12, "51", "0D", 345, "52", "0E"},
                  [] {
                      // This message nests another: the text of 50047 is formatted once for each
                      // location, in order, and both results fill 50046, so the case gives the
                      // whole expected text instead of a flat argument list.
                      const std::string part = StringTable::ID(50047).GetString();
                      return Utility::Format(StringTable::ID(50046).GetString(), Utility::Format(part, 12, "51", "0D"),
                                             Utility::Format(part, 345, "52", "0E"));
                  }},
        ErrorCase{"LongNoteObjectNotEnclosedException",
                  [] { return std::make_shared<LongNoteObjectNotEnclosedException>(At(678, "61", "0F")); }, Level::Tiny,
                  50048, {678, "61", "0F"}},
        ErrorCase{"NotEntriedWavWasUsedException",
                  [] { return std::make_shared<NotEntriedWavWasUsedException>(At(901, "11", "0G")); }, Level::Tiny,
                  50049, {901, "11", "0G"}},
        ErrorCase{"InvalidFormatAsBpmChangeValueException",
                  [] { return std::make_shared<InvalidFormatAsBpmChangeValueException>(234, Word("0H")); },
                  Level::NeedFix, 50050, {234, "0H"}},
        ErrorCase{"ExtendedBpmChangeEntryNotExistException",
                  [] { return std::make_shared<ExtendedBpmChangeEntryNotExistException>(567, Word("0I")); },
                  Level::NeedFix, 50051, {567, "0I"}},
        ErrorCase{"StopSequenceEntryNotExistException",
                  [] { return std::make_shared<StopSequenceEntryNotExistException>(890, Word("0J")); }, Level::NeedFix,
                  50052, {890, "0J"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ChartConversionErrors, KeepTheirValues)
{
    const LongNoteObjectInvalidEncloseException enclose(At(1, "51", "01"), At(2, "52", "02"));
    EXPECT_EQ(enclose.GetFirstObject().bar_number, 1);
    EXPECT_EQ(enclose.GetSecondObject().channel_number, Word("52"));
    const NotEntriedWavWasUsedException used(At(3, "11", "03"));
    EXPECT_EQ(used.GetObjectWithLocation().object, Word("03"));
    const StopSequenceEntryNotExistException stop(4, Word("04"));
    EXPECT_EQ(stop.GetBarNumber(), 4u);
    EXPECT_EQ(stop.GetObjectNumber(), Word("04"));
    EXPECT_EQ(stop.GetWord(), Word("04"));
    const EntriedAudioFileNotFoundException missing(Word("05"), "p.wav");
    // Clone returns the copy through a base pointer; the dynamic_cast proves the copy kept its
    // concrete class, and ASSERT_NE stops before a null pointer is dereferenced.
    const auto copy = missing.Clone();
    const auto* same = dynamic_cast<const EntriedAudioFileNotFoundException*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetWord(), Word("05"));
    EXPECT_EQ(same->GetFilePath(), "p.wav");
}

} // namespace

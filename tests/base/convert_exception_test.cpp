/*
 * Tests the exceptions raised while a chart is converted, against the English message table. Each
 * parameterized case builds its error through a factory and checks its level, the class name Dump
 * gives, and its message. The message must equal the table text of the case's message number
 * formatted with the case's arguments, or a text the case builds itself when the message nests
 * another. Each argument must also appear in the message and no '%' may remain. A plain test reads
 * back stored values and the concrete type of a clone.
 */
#include "vy_gtest.h"

#include "base/convert_exception.h"
#include "common/string_table.h"
#include "common/utility.h"

#include <functional>
#include <memory>

using namespace VELKARO;
using VELKARO::BL::Word;

namespace {

// Other tests of this program may load another library; every message test loads its own.
template <typename Base>
class WithEnglish : public Base {
protected:
    // SetUp runs before every test body, so message numbers resolve to the English texts whatever
    // library an earlier test in the same process loaded.
    void SetUp() override { StringTable::LoadLanguageDll("english.dll"); }
};

ObjectWithLocation At(int bar, const char* channel, const char* object)
{
    return ObjectWithLocation{bar, Word(channel), Word(object)};
}

// One row of the table; label is both the test's name and the exact class name, since Dump must
// give "class VELKARO::" followed by it.
struct ErrorCase {
    const char* label;
    // A factory rather than a built object, so every run gets its own error.
    std::function<std::shared_ptr<ConvertException>()> make;
    // The value GetErrorLevel must return.
    int level;
    // The string table number whose text, formatted, the message must be.
    uint32_t message;
    // What the message is formatted with, in order (texts outlive the tests).
    std::vector<Utility::FormatArgument> arguments;
    // For a message built of other messages: the whole text, formed from their IDs.
    std::function<std::string()> expected;
};

// The whole text the error must give: its own message's text formatted with the arguments.
std::string FormatWith(const std::string& text, const std::vector<Utility::FormatArgument>& a)
{
    // FormatArguments takes a braced list, so the vector is spread by its size; six is the most
    // any case uses (the enclose case), and the default branch passes the first six.
    switch (a.size()) {
    // With no arguments the table text is expected unchanged.
    case 0: return text;
    case 1: return Utility::FormatArguments(text, {a[0]});
    case 2: return Utility::FormatArguments(text, {a[0], a[1]});
    case 3: return Utility::FormatArguments(text, {a[0], a[1], a[2]});
    case 4: return Utility::FormatArguments(text, {a[0], a[1], a[2], a[3]});
    case 5: return Utility::FormatArguments(text, {a[0], a[1], a[2], a[3], a[4]});
    default: return Utility::FormatArguments(text, {a[0], a[1], a[2], a[3], a[4], a[5]});
    }
}

std::string TextOf(const Utility::FormatArgument& argument)
{
    // Text arguments are searched as written and numbers as their decimal digits, e.g. 345 as
    // "345".
    return argument.GetKind() == Utility::FormatArgument::Kind::Text ? argument.GetText()
                                                                       : std::to_string(argument.GetInteger());
}

// gtest calls this to print a failing parameter, so the label is shown instead of the struct's
// bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

class ChartConversionError : public WithEnglish<::testing::TestWithParam<ErrorCase>> {};

TEST_P(ChartConversionError, LevelAndMessage)
{
    const auto& c = GetParam();
    const auto error = c.make();
    EXPECT_EQ(error->GetErrorLevel(), c.level);
    // Dump must give the fully qualified class name, so a label that differs from the class name
    // fails here.
    EXPECT_EQ(error->Dump(), "class VELKARO::" + std::string(c.label));
    const std::string text = StringTable::ID(c.message).GetString();
    // A missing number gives the fallback text, which the comparison below could match formatted
    // the same way; ASSERT stops the case and names the number.
    ASSERT_NE(text, StringTable::GetFallbackText(c.message)) << "english.dll lacks " << c.message;
    // Swapping two kinds' message numbers changes the text even where the arguments match.
    EXPECT_EQ(error->GetMessage(), c.expected ? c.expected() : FormatWith(text, c.arguments));
    // Each argument is looked for on its own; for the enclose case, whose expected text is built
    // from other messages, this ties the message to all six values, e.g. "345" and "0E" must both
    // appear.
    for (const auto& argument : c.arguments) {
        EXPECT_NE(error->GetMessage().find(TextOf(argument)), std::string::npos) << error->GetMessage();
    }
    // A '%' left behind would mean a placeholder that no argument filled.
    EXPECT_EQ(error->GetMessage().find('%'), std::string::npos) << error->GetMessage();
}

// The error built from Word("0a") is expected to show "0A"; the levels expected are 2 for the
// output-file case, 4 for the two cases built from one location and 3 for the rest.
INSTANTIATE_TEST_SUITE_P(
    Classes, ChartConversionError,
    ::testing::Values(
        ErrorCase{"EntriedAudioFileNotFoundException",
                  [] { return std::make_shared<EntriedAudioFileNotFoundException>(Word("0a"), "kick.wav"); }, 3, 50031,
                  {"0A", "kick.wav"}},
        ErrorCase{"OutputFileIsInputFilePathException",
                  [] { return std::make_shared<OutputFileIsInputFilePathException>(Word("ZZ"), "out.wav"); }, 2, 50041,
                  {"ZZ", "out.wav"}},
        ErrorCase{"InvalidFormatAsExtendedBpmChangeValueException",
                  [] { return std::make_shared<InvalidFormatAsExtendedBpmChangeValueException>(Word("0B")); }, 3, 50043,
                  {"0B"}},
        ErrorCase{"InvalidFormatAsStopSequenceException",
                  [] { return std::make_shared<InvalidFormatAsStopSequenceException>(Word("0C")); }, 3, 50044, {"0C"}},
        ErrorCase{"LongNoteObjectInvalidEncloseException",
                  [] {
                      // Two locations that differ in every field, so a swapped or repeated
                      // location changes the text.
                      return std::make_shared<LongNoteObjectInvalidEncloseException>(At(12, "51", "0D"),
                                                                                     At(345, "52", "0E"));
                  },
                  3, 50046, {12, "51", "0D", 345, "52", "0E"},
                  [] {
                      // The text of 50047 is formatted once per location, first then second, and
                      // both results fill 50046.
                      const std::string part = StringTable::ID(50047).GetString();
                      return Utility::Format(StringTable::ID(50046).GetString(), Utility::Format(part, 12, "51", "0D"),
                                             Utility::Format(part, 345, "52", "0E"));
                  }},
        ErrorCase{"LongNoteObjectNotEnclosedException",
                  [] { return std::make_shared<LongNoteObjectNotEnclosedException>(At(678, "61", "0F")); }, 4, 50048,
                  {678, "61", "0F"}},
        ErrorCase{"NotEntriedWavWasUsedException",
                  [] { return std::make_shared<NotEntriedWavWasUsedException>(At(901, "11", "0G")); }, 4, 50049,
                  {901, "11", "0G"}},
        ErrorCase{"InvalidFormatAsBpmChangeValueException",
                  [] { return std::make_shared<InvalidFormatAsBpmChangeValueException>(234, Word("0H")); }, 3, 50050,
                  {234, "0H"}},
        ErrorCase{"ExtendedBpmChangeEntryNotExistException",
                  [] { return std::make_shared<ExtendedBpmChangeEntryNotExistException>(567, Word("0I")); }, 3, 50051,
                  {567, "0I"}},
        ErrorCase{"StopSequenceEntryNotExistException",
                  [] { return std::make_shared<StopSequenceEntryNotExistException>(890, Word("0J")); }, 3, 50052,
                  {890, "0J"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ChartConversionErrors, KeepTheirValues)
{
    const LongNoteObjectInvalidEncloseException enclose(At(1, "51", "01"), At(2, "52", "02"));
    // The getters return the locations as passed, first and second apart.
    EXPECT_EQ(enclose.GetFirstObject().bar_number, 1);
    EXPECT_EQ(enclose.GetSecondObject().channel_number, Word("52"));
    const NotEntriedWavWasUsedException used(At(3, "11", "03"));
    EXPECT_EQ(used.GetObjectWithLocation().object, Word("03"));
    const StopSequenceEntryNotExistException stop(4, Word("04"));
    EXPECT_EQ(stop.GetBarNumber(), 4u);
    EXPECT_EQ(stop.GetObjectNumber(), Word("04"));
    // GetObjectNumber and GetWord give the same Word for this class.
    EXPECT_EQ(stop.GetWord(), Word("04"));
    const EntriedAudioFileNotFoundException missing(Word("05"), "p.wav");
    // Clone hands back the copy through a base pointer; the dynamic_cast proves it kept its
    // concrete class and ASSERT_NE stops before a null is dereferenced.
    const auto copy = missing.Clone();
    const auto* same = dynamic_cast<const EntriedAudioFileNotFoundException*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetWord(), Word("05"));
    EXPECT_EQ(same->GetFilePath(), "p.wav");
}

} // namespace

/*
 * Tests the description errors of the BMS parser. One parameterized case per class builds the
 * error from a hand-made raw line or statement and checks its level, line number, what(), Dump
 * name and message text against the English table. The same case checks that SetErrorLevel changes
 * only the object it is called on, and that ConvertBmsDescriptionException takes the level and
 * message of the moment it wraps while sharing the raw line. Separate tests cover the custom
 * message class, the getters of errors that keep a statement, the length of a message built from a
 * huge header name, the file access error, and base library errors whose messages must name their
 * values.
 */
#include "vy_gtest.h"
#include "tests/support/english_messages.h"

#include "base/base_library_exception.h"
#include "base/chart_convert_exception.h"
#include "base/parse_exception.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_utility.h"

#include <algorithm>
#include <functional>
#include <memory>

using namespace VELKARO::BL;
using namespace VELKARO::BL::Parser;
namespace Message = VELKARO::StringTable::Message::Parser;

namespace {

using VyTest::WithEnglish;

// A plain fixture that gets the English table loaded through WithEnglish.
class Messages : public WithEnglish<::testing::Test> {};

// Builds a RawLine with text "#name value" and a newline, and kind, name and value set directly;
// kind defaults to 1, and the cases pass 2 for channel lines, 3 for control lines and 0 for a line
// that failed syntax, the kinds the parser test reads back for such lines.
std::shared_ptr<RawLine> Line(int number, const std::string& name = "", const std::string& value = "", int kind = 1)
{
    auto line = std::make_shared<RawLine>();
    line->number = number;
    line->text = "#" + name + " " + value + "\n";
    line->kind = kind;
    line->name = name;
    line->value = value;
    return line;
}

// The header and its line carry the same name and value, so either can be what the error reports.
Header MakeHeader(int number, const std::string& name, const std::string& value = "x")
{
    return Header(Line(number, name, value), name, value);
}

// A channel statement for bar 1, channel 11, on a kind-2 line; only the line number differs
// between callers.
VELKARO::BL::Parser::Channel MakeChannel(int number)
{
    return VELKARO::BL::Parser::Channel(Line(number, "00111", "01", 2), 1, Word("11"), VELKARO::BL::Channel(Word("11")));
}

// One row per description error class; label is both the test's name and the class name that Dump
// must end with.
struct KindCase {
    const char* label;
    std::function<std::shared_ptr<BmsDescriptionException>()> make;
    int level;
    uint32_t message;
    // The text that the message is formatted with; empty for the messages without one.
    std::string argument;
    // The line number the error must report, the number given to Line.
    int line;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.label; }

class DescriptionErrorKind : public WithEnglish<::testing::TestWithParam<KindCase>> {};

TEST_P(DescriptionErrorKind, LevelLineAndMessage)
{
    const auto& c = GetParam();
    const auto error = c.make();
    EXPECT_EQ(error->GetErrorLevel(), c.level);
    EXPECT_EQ(error->GetRawLine().number, c.line);
    // what() gives the same fixed text for these kinds; the readable text comes only from
    // GetMessage.
    EXPECT_STREQ(error->what(), "VyException");
    EXPECT_EQ(error->Dump(), "class VELKARO::BL::Parser::" + std::string(c.label));

    const std::string text = VELKARO::StringTable::ID(c.message).GetString();
    ASSERT_NE(text, VELKARO::StringTable::GetFallbackText(c.message)) << "english.dll lacks " << c.message;
    // Without an argument the message must be the table text itself.
    if (c.argument.empty()) {
        EXPECT_EQ(error->GetMessage(), text);
    } else {
        // The whole text of its own message: another kind's message with the same argument fails.
        const bool number = std::all_of(c.argument.begin(), c.argument.end(), [](char d) { return d >= '0' && d <= '9'; });
        const std::string expected = number ? VELKARO::Utility::Format(text, static_cast<uint32_t>(std::stoul(c.argument)))
                                            : VELKARO::Utility::Format(text, c.argument);
        EXPECT_EQ(error->GetMessage(), expected);
        // The argument must appear as given, e.g. "0Z" for the object built from Word("0z").
        EXPECT_NE(error->GetMessage().find(c.argument), std::string::npos) << error->GetMessage();
        EXPECT_EQ(error->GetMessage().find('%'), std::string::npos) << error->GetMessage();
    }

    // Only the object it is called on changes its level.
    const auto copy = std::make_shared<RawLine>(error->GetRawLine());
    // 6 is a level none of the cases uses, so reading it back proves the setter took effect.
    error->SetErrorLevel(6);
    EXPECT_EQ(error->GetErrorLevel(), 6);
    // A new error from the same factory still has the case's level, so SetErrorLevel reaches no
    // level shared by the class.
    EXPECT_EQ(c.make()->GetErrorLevel(), c.level);

    // A conversion keeps the level and the message of the moment it wrapped the error.
    error->SetErrorLevel(c.level);
    // The wrapper takes level and message from the error as it stands now.
    VELKARO::ConvertBmsDescriptionException wrapped(*error);
    EXPECT_EQ(wrapped.GetErrorLevel(), c.level);
    EXPECT_EQ(wrapped.GetMessage(), error->GetMessage());
    EXPECT_EQ(wrapped.GetRawLine().number, c.line);
    EXPECT_EQ(wrapped.GetRawLine().text, error->GetRawLine().text);
    // The wrapper shares the error's line instead of copying a line that may be very long.
    EXPECT_EQ(&wrapped.GetRawLine(), error->GetSharedRawLine().get());
    // Changing the wrapper's level leaves its stored message and the wrapped error's level as they
    // were.
    wrapped.SetErrorLevel(0);
    EXPECT_EQ(wrapped.GetMessage(), error->GetMessage());
    EXPECT_EQ(error->GetErrorLevel(), c.level);
}

// Levels in the table: 4 for the unmatched #ENDRANDOM, #IF and #ENDIF cases, 2 for a bad random
// value, 1 for the resolution limit and 3 for every other kind; the messages with an argument name
// a header, a control word, an object or a resolution.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DescriptionErrorKind,
    ::testing::Values(
        KindCase{"NoBeginningEndRandomException",
                 [] { return std::make_shared<NoBeginningEndRandomException>(EndRandom(Line(4, "ENDRANDOM", "", 3))); },
                 4, 50312, "", 4},
        KindCase{"HeaderCollisionException",
                 [] { return std::make_shared<HeaderCollisionException>(MakeHeader(2, "Title", "second")); }, 3, 50313,
                 "Title", 2},
        KindCase{"InvalidBpmException", [] { return std::make_shared<InvalidBpmException>(MakeHeader(3, "BPM", "0")); },
                 3, 50314, "", 3},
        KindCase{"InvalidLnobjException",
                 [] { return std::make_shared<InvalidLnobjException>(MakeHeader(5, "LNOBJ", "00")); }, 3, 50315, "", 5},
        KindCase{"ObjectCollisionException",
                 [] { return std::make_shared<ObjectCollisionException>(MakeChannel(6), Word("01"), Word("02")); }, 3,
                 50316, "", 6},
        KindCase{"BarLengthChangeCollisionException",
                 [] {
                     // A bar length change on bar 1 with ratio 0.5; its line gives the number the
                     // error must report.
                     return std::make_shared<BarLengthChangeCollisionException>(
                         BarLengthChange(Line(7, "00102", "0.5", 2), 1, 0.5));
                 },
                 3, 50317, "", 7},
        KindCase{"InvalidChannelOrHeaderSyntaxException",
                 [] { return std::make_shared<InvalidChannelOrHeaderSyntaxException>(*Line(8, "", "", 0)); }, 3, 50318,
                 "", 8},
        KindCase{"CorrespondingEndIfIsNotingException",
                 [] {
                     // An #IF block with no parent block and the value 1, built on its own line.
                     return std::make_shared<CorrespondingEndIfIsNotingException>(
                         IfBlock(Line(9, "IF", "1", 3), nullptr, 1));
                 },
                 4, 50319, "", 9},
        KindCase{"InvalidRandomStatementValueException",
                 [] { return std::make_shared<InvalidRandomStatementValueException>(*Line(10, "random", "x", 3)); }, 2,
                 50320, "random", 10},
        KindCase{"CorrespondingIfIsNotingException",
                 [] { return std::make_shared<CorrespondingIfIsNotingException>(*Line(11, "ENDIF", "", 3)); }, 4, 50321,
                 "", 11},
        KindCase{"InvalidBarLengthChangeValueException",
                 [] { return std::make_shared<InvalidBarLengthChangeValueException>(*Line(12, "00102", "0", 2)); }, 3,
                 50322, "", 12},
        KindCase{"InvalidObjectExpressionException",
                 [] { return std::make_shared<InvalidObjectExpressionException>(*Line(13, "00111", "0", 2)); }, 3, 50323,
                 "", 13},
        KindCase{"InvalidExtendedBpmException",
                 [] { return std::make_shared<InvalidExtendedBpmException>(MakeHeader(14, "BPM01", "x")); }, 3, 50324, "",
                 14},
        KindCase{"InvalidStopSequenceException",
                 [] { return std::make_shared<InvalidStopSequenceException>(MakeHeader(15, "STOP01", "1.5")); }, 3, 50325,
                 "", 15},
        KindCase{"UndefinedObjectUsedException",
                 [] { return std::make_shared<UndefinedObjectUsedException>(MakeChannel(16), Word("0z")); }, 3, 50326,
                 "0Z", 16},
        KindCase{"DefinedObjectNotUsedException",
                 [] { return std::make_shared<DefinedObjectNotUsedException>(MakeHeader(17, "wav03", "x.wav")); }, 3,
                 50327, "wav03", 17},
        KindCase{"ResolutionExceededLimitException",
                 [] { return std::make_shared<ResolutionExceededLimitException>(MakeChannel(18), 1048577u); }, 1, 50328,
                 "1048577", 18}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DescriptionErrors, CustomMessageIsReturnedUnchanged)
{
    // The text holds '%' signs and still comes back as given: a custom message is not used as a
    // format.
    BmsDescriptionCustomMessageException error(*Line(3), 1, "50% of memory %s");
    EXPECT_EQ(error.GetMessage(), "50% of memory %s");
    // The level passed in is kept as given.
    EXPECT_EQ(error.GetErrorLevel(), 1);
    EXPECT_EQ(error.Dump(), "class VELKARO::BL::Parser::BmsDescriptionCustomMessageException");
}

TEST(DescriptionErrors, MixinsKeepTheirStatements)
{
    const HeaderCollisionException collision(MakeHeader(2, "Title", "second"));
    // The collision keeps the header it was built from, both name and value.
    EXPECT_EQ(collision.GetHeader().name, "Title");
    EXPECT_EQ(collision.GetHeader().value, "second");
    const ObjectCollisionException objects(MakeChannel(6), Word("01"), Word("02"));
    // The channel, the object already placed and the new one are all kept apart.
    EXPECT_EQ(objects.GetChannel().channel_number, Word("11"));
    EXPECT_EQ(objects.GetExistingObject(), Word("01"));
    EXPECT_EQ(objects.GetNewObject(), Word("02"));
    const ResolutionExceededLimitException limit(MakeChannel(6), 7);
    EXPECT_EQ(limit.GetResolution(), 7u);
    // Line(7) with no name gives a line of "# "; only the statement's bar and ratio are read back.
    const BarLengthChangeCollisionException length(BarLengthChange(Line(7), 12, 0.25));
    EXPECT_EQ(length.GetStatement().bar_number, 12u);
    EXPECT_EQ(length.GetStatement().ratio, 0.25);
}

TEST_F(Messages, LongHeaderNamesDoNotOverflowTheMessage)
{
    // A 5000-character header name is the message's argument; the message must still be at most
    // 1023 characters long.
    const std::string name(5000, 'A');
    const DefinedObjectNotUsedException error(MakeHeader(1, name));
    EXPECT_LE(error.GetMessage().size(), 1023u);
}

TEST_F(Messages, FileAccessNamesThePathAndTheSystemText)
{
    // 2 is passed as the error number; the message must name the path and contain the system's
    // text for that number.
    const FileAccessException error(VyFileAccessException("Z:\\charts\\a.bms", 2));
    EXPECT_EQ(error.GetFilePath(), "Z:\\charts\\a.bms");
    EXPECT_EQ(error.GetErrorNumber(), 2);
    EXPECT_EQ(error.Dump(), "class VELKARO::BL::Parser::FileAccessException");
    EXPECT_NE(error.GetMessage().find("Z:\\charts\\a.bms"), std::string::npos);
    EXPECT_NE(error.GetMessage().find(VyUtility::GetErrnoMessage(2)), std::string::npos);
}

TEST_F(Messages, BaseLibraryExceptionsNameTheirValues)
{
    // '#' and '1' must come out side by side as "#1"; -1 keeps its sign and 4000000000, beyond the
    // int range, its unsigned value.
    EXPECT_NE(InvalidCharUsedAsWordException('#', '1').GetMessage().find("#1"), std::string::npos);
    EXPECT_NE(InvalidWordValueUsedException(-1).GetMessage().find("-1"), std::string::npos);
    EXPECT_NE(BufferOutOfRangeAccessException(4000000000u).GetMessage().find("4000000000"), std::string::npos);
    EXPECT_NE(RequiredResolutionIsTooBigException(77).GetMessage().find("77"), std::string::npos);
}

} // namespace

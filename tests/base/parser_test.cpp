/*
 * Drives the BMS parser end to end. Each test writes a chart file of its own, runs Parse and
 * inspects the returned chart, the parser's work data (lines, statement tree, random stack,
 * errors) and the order of its callbacks. Parameterized tables cover how lines are classified,
 * #RANDOM and #IF, evaluation and placement of objects, and the errors each input gives. Named
 * tests cover the limits on resolution, nesting depth and line length, memory shared between
 * errors, callbacks, files that cannot be read, text encodings and a round trip through ToString.
 * Errors are compared as "Class@line" strings built by Describe, so a wrong kind, line or order
 * shows in one list.
 */
#include "vy_gtest.h"

#include "chart_file.h"

#include "base/parse_exception.h"
#include "base/bmson_parser.h"
#include "base/parser.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_string.h"

#include <windows.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <algorithm>
#include <functional>
#include <numeric>
#include <sstream>
#include <map>
#include <set>
#include <tuple>
#include <typeinfo>

using namespace VELKARO::BL;
using VELKARO::BL::Parser::BmsDescriptionException;
using ParserObject = VELKARO::BL::Parser::Parser;

namespace {

// "HeaderCollisionException@3": the error's class and the number of the line it names.
std::string Describe(const BmsDescriptionException& error)
{
    const std::string name = VyUtility::ClassNameOf(typeid(error));
    return name.substr(name.rfind("::") + 2) + "@" + std::to_string(error.GetRawLine().number);
}

std::vector<std::string> Errors(const ParserObject& parser)
{
    // Errors come in the order they were recorded, so each expected list also fixes the order of
    // reporting.
    std::vector<std::string> errors;
    for (const auto& error : parser.work_data->errors) {
        errors.push_back(Describe(*error));
    }
    return errors;
}

std::string Objects(const BmsData& chart, unsigned bar, const char* channel)
{
    // "none" when the bar has no channel of that number, else the channel's objects, two
    // characters a position, e.g. "0102" for two positions.
    const auto& channels = chart.bars[bar].GetChannels();
    const auto found = channels.find(Word(channel));
    return found == channels.end() ? "none" : found->second->ToString();
}

// One chart and what it must give; errors must match in order, setup runs on the parser before
// Parse and check after it.
struct ParseCase {
    const char* label;
    std::string text;
    std::vector<std::string> errors;
    std::function<void(const BmsData&, ParserObject&)> check;
    std::function<void(ParserObject&)> setup;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class ParseChart : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseChart, GivesTheModelAndTheErrors)
{
    const auto& c = GetParam();
    ParserObject parser;
    if (c.setup) {
        c.setup(parser);
    }
    // WriteChart names the file after the running test, so cases never overwrite one another's
    // chart.
    const auto chart = parser.Parse(ChartTest::WriteChart(c.text));
    // Parse hands back a chart even when errors were reported; the ASSERT stops before a null
    // chart is dereferenced.
    ASSERT_TRUE(chart);
    EXPECT_EQ(Errors(parser), c.errors);
    if (c.check) {
        c.check(*chart, parser);
    }
}

// For cases where the list of errors says all.
const auto NoCheck = [](const BmsData&, ParserObject&) {};

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseChart,
    ::testing::Values(
        ParseCase{"LinesOfNoKind",
                  " \t\n*comment\n# comment\n#\n",
                  {},
                  [](const BmsData&, ParserObject& p) {
                      // Four lines: blanks with a tab, a line starting with '*', a '#' followed by
                      // a space, and a lone '#'; none is a header, channel or control line.
                      ASSERT_EQ(p.work_data->lines.size(), 4u);
                      for (const auto& line : p.work_data->lines) {
                          // Kind 4 is what these lines get, with no name and no statement built
                          // for them.
                          EXPECT_EQ(line->kind, 4);
                          EXPECT_EQ(line->name, "");
                      }
                      EXPECT_TRUE(p.work_data->root_block.statements.empty());
                  }},
        ParseCase{"ChannelUpperCase", "#WAV01 a\n#0011A:0101\n", {},
                  [](const BmsData& c, ParserObject& p) {
                      // Lines count from 0, so lines[1] is the channel line; its name is the five
                      // characters before the colon and its value the objects.
                      EXPECT_EQ(Objects(c, 1, "1A"), "0101");
                      EXPECT_EQ(p.work_data->lines[1]->kind, 2);
                      EXPECT_EQ(p.work_data->lines[1]->name, "0011A");
                      EXPECT_EQ(p.work_data->lines[1]->value, "0101");
                  }},
        ParseCase{"ChannelLowerCase", "#WAV01 a\n#0011a:0101\n", {},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(Objects(c, 1, "1A"), "0101"); }},
        ParseCase{"DigitWithoutChannelSyntax",
                  "#001:01\n#0011A01\n#12345:00\n",
                  {"InvalidChannelOrHeaderSyntaxException@1", "InvalidChannelOrHeaderSyntaxException@2"},
                  [](const BmsData& c, ParserObject& p) {
                      // "#001:01" has too few digits and "#0011A01" no colon, so both are syntax
                      // errors; "#12345:00" is bar 123, channel 45.
                      EXPECT_EQ(Objects(c, 123, "45"), "00");
                      // The error's copy of the line has kind 0 and no name or value but keeps the
                      // text as written, while the line in the list has kind 4.
                      const auto line = p.work_data->errors[0]->GetRawLine();
                      EXPECT_EQ(line.kind, 0);
                      EXPECT_EQ(line.name, "");
                      EXPECT_EQ(line.value, "");
                      EXPECT_EQ(line.text, "#001:01\n");
                      EXPECT_EQ(p.work_data->lines[0]->kind, 4);
                  }},
        ParseCase{"HeaderNameAndValue", "#TITLE  My Song \n#GENRE\t\tx y\n#EMPTY\n", {},
                  [](const BmsData& c, ParserObject& p) {
                      // The name ends at the first whitespace and the value is trimmed at both
                      // ends while text keeps the line whole; a header with no value stores an
                      // empty one.
                      EXPECT_EQ(p.work_data->lines[0]->name, "TITLE");
                      EXPECT_EQ(p.work_data->lines[0]->value, "My Song");
                      EXPECT_EQ(p.work_data->lines[0]->text, "#TITLE  My Song \n");
                      EXPECT_EQ(c.headers.at("TITLE"), "My Song");
                      EXPECT_EQ(c.headers.at("GENRE"), "x y");
                      EXPECT_EQ(c.headers.at("EMPTY"), "");
                  }},
        ParseCase{"WindowsLineEnds", "#TITLE x\r\n#00111:01\r\n#WAV01 a.wav\r\n", {},
                  [](const BmsData& c, ParserObject&) {
                      // The CR before each LF is kept out of names and values.
                      EXPECT_EQ(c.headers.at("TITLE"), "x");
                      EXPECT_EQ(Objects(c, 1, "11"), "01");
                  }},
        ParseCase{"BadObjectLists",
                  "#00111:\n#00111:010\n#00111:01 02\n#00111:0!\n",
                  {"InvalidObjectExpressionException@1", "InvalidObjectExpressionException@2",
                   "InvalidObjectExpressionException@3", "InvalidObjectExpressionException@4"},
                  [](const BmsData& c, ParserObject& p) {
                      // An empty list, an odd number of characters, a space and a character that
                      // is no base-36 digit each fail, and a failing line builds no statement.
                      EXPECT_EQ(Objects(c, 1, "11"), "none");
                      EXPECT_TRUE(p.work_data->root_block.statements.empty());
                  }},
        ParseCase{"BarLength", "#00102:0.75\n", {},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(c.bars[1].GetLengthRatio(), 0.75); }},
        ParseCase{"BadBarLengths",
                  "#00102:0\n#00102:-1\n#00102:0.75x\n#00102:\n",
                  {"InvalidBarLengthChangeValueException@1", "InvalidBarLengthChangeValueException@2",
                   "InvalidBarLengthChangeValueException@3", "InvalidBarLengthChangeValueException@4"},
                  [](const BmsData& c, ParserObject& p) {
                      // Zero, a negative number, trailing text and an empty value are all refused,
                      // and the bar keeps the default ratio 1.0.
                      EXPECT_EQ(c.bars[1].GetLengthRatio(), 1.0);
                      EXPECT_TRUE(p.work_data->root_block.statements.empty());
                  }},
        ParseCase{"BarLengthTwice", "#00102:0.5\n#00102:0.25\n", {"BarLengthChangeCollisionException@2"},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(c.bars[1].GetLengthRatio(), 0.25); }},
        ParseCase{"LoneEndIf", "#ENDIF\n", {"CorrespondingIfIsNotingException@1"}, NoCheck},
        ParseCase{"EndRandomWithoutRandom", "#ENDRANDOM\n", {"NoBeginningEndRandomException@1"},
                  [](const BmsData& c, ParserObject& p) {
                      // The stack keeps only its bottom entry 0; most_serious_error_level takes
                      // this one error's level, 4.
                      EXPECT_EQ(p.work_data->random_stack, std::vector<uint32_t>{0});
                      EXPECT_EQ(c.most_serious_error_level, 4);
                  }},
        ParseCase{"OpenIfAtTheEnd", "#IF 1\n#TITLE x\n\n", {"CorrespondingEndIfIsNotingException@1"},
                  [](const BmsData&, ParserObject& p) {
                      auto block = std::dynamic_pointer_cast<VELKARO::BL::Parser::IfBlock>(
                          p.work_data->root_block.statements.at(0));
                      ASSERT_TRUE(block);
                      EXPECT_EQ(block->end_line->number, 3);
                  }},
        ParseCase{"BadRandomValues",
                  "#RANDOM x\n#IF 1\n#TITLE one\n#ENDIF\n#ENDRANDOM\n#SETRANDOM x\n#IF 0\n#GENRE zero\n#ENDIF\n"
                  "#ENDRANDOM\n#SETRANDOM 1\n#IF y\n#ARTIST one\n#ENDIF\n",
                  {"InvalidRandomStatementValueException@1", "InvalidRandomStatementValueException@6",
                   "InvalidRandomStatementValueException@12"},
                  [](const BmsData& c, ParserObject&) {
                      // Each unreadable value, in #RANDOM, #SETRANDOM and #IF, is reported at its
                      // own line, and all three headers are still set; 2 is the level of these
                      // errors.
                      EXPECT_EQ(c.headers.at("TITLE"), "one");
                      EXPECT_EQ(c.headers.at("GENRE"), "zero");
                      EXPECT_EQ(c.headers.at("ARTIST"), "one");
                      EXPECT_EQ(c.most_serious_error_level, 2);
                  }},
        ParseCase{"SetRandomPicksItsBlock",
                  "#SETRANDOM 2\n#IF 1\n#TITLE one\n#ENDIF\n#IF 2\n#TITLE two\n#ENDIF\n#ENDRANDOM\n",
                  {},
                  [](const BmsData& c, ParserObject& p) {
                      // #SETRANDOM 2 takes the #IF 2 block; after #ENDRANDOM the stack is back to
                      // its bottom 0, and only the TITLE lines have kind 1, every other line being
                      // a control line of kind 3.
                      EXPECT_EQ(c.headers.at("TITLE"), "two");
                      EXPECT_TRUE(c.has_random_statement);
                      EXPECT_EQ(p.work_data->random_stack, std::vector<uint32_t>{0});
                      for (const auto& line : p.work_data->lines) {
                          EXPECT_EQ(line->kind, line->name == "TITLE" ? 1 : 3);
                      }
                  }},
        ParseCase{"ChoicesOfTheStatementsBuiltCallback",
                  "#SETRANDOM 2\n#IF 1\n#TITLE one\n#ENDIF\n#IF 2\n#TITLE two\n#ENDIF\n#ENDRANDOM\n",
                  {},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(c.headers.at("TITLE"), "one"); },
                  [](ParserObject& p) {
                      // The callback runs after the tree is built and before it is evaluated, so
                      // forcing the first block to Always and the second to Never gives "one"
                      // although the random value is 2.
                      p.callbacks.statements_built_callback = [](ParserObject& parser) {
                          int index = 0;
                          for (const auto& statement : parser.work_data->root_block.statements) {
                              if (auto block = std::dynamic_pointer_cast<VELKARO::BL::Parser::IfBlock>(statement)) {
                                  block->evaluation_type = index++ == 0 ? VELKARO::BL::Parser::IfBlock::Always
                                                                        : VELKARO::BL::Parser::IfBlock::Never;
                              }
                          }
                      };
                  }},
        ParseCase{"IfOutsideRandomComparesWithZero",
                  "#IF 1\n#TITLE one\n#ENDIF\n#IF 0\n#GENRE zero\n#ENDIF\n",
                  {},
                  [](const BmsData& c, ParserObject&) {
                      // With no #RANDOM the value compared is the stack's bottom 0: #IF 0 is
                      // taken, #IF 1 is not, and an #IF alone counts as a random statement.
                      EXPECT_EQ(c.headers.count("TITLE"), 0u);
                      EXPECT_EQ(c.headers.at("GENRE"), "zero");
                      EXPECT_TRUE(c.has_random_statement);
                  }},
        ParseCase{"NoRandomStatement", "#TITLE x\n", {},
                  [](const BmsData& c, ParserObject&) { EXPECT_FALSE(c.has_random_statement); }},
        ParseCase{"ControlWordsInLowerCase",
                  "#setrandom 1\n#if 1\n#title one\n#endif\n#endrandom\n",
                  {},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(c.headers.at("TITLE"), "one"); }},
        ParseCase{"IfDoesNotNestByDefault",
                  "#IF 1\n#IF 2\n#ENDIF\n",
                  {},
                  [](const BmsData&, ParserObject& p) {
                      const auto& top = p.work_data->root_block.statements;
                      ASSERT_EQ(top.size(), 2u);
                      auto first = std::dynamic_pointer_cast<VELKARO::BL::Parser::IfBlock>(top[0]);
                      auto second = std::dynamic_pointer_cast<VELKARO::BL::Parser::IfBlock>(top[1]);
                      ASSERT_TRUE(first && second);
                      EXPECT_EQ(first->end_line->number, 2);
                      EXPECT_EQ(second->end_line->number, 3);
                      EXPECT_EQ(second->parent, &p.work_data->root_block);
                  }},
        ParseCase{"IfNestsWhenAsked",
                  "#IF 1\n#IF 2\n#ENDIF\n",
                  {"CorrespondingEndIfIsNotingException@1"},
                  [](const BmsData&, ParserObject& p) {
                      // With nesting on, the second #IF is the first's only statement; the one
                      // #ENDIF closes the inner block, and the outer one is reported and ended at
                      // the last line.
                      const auto& top = p.work_data->root_block.statements;
                      ASSERT_EQ(top.size(), 1u);
                      auto first = std::dynamic_pointer_cast<VELKARO::BL::Parser::IfBlock>(top[0]);
                      ASSERT_TRUE(first);
                      ASSERT_EQ(first->statements.size(), 1u);
                      EXPECT_EQ(first->end_line->number, 3);
                  },
                  [](ParserObject& p) { p.not_nesting_if_statement = false; }},
        ParseCase{"NestedRandomRestoresTheOuterValue",
                  "#SETRANDOM 1\n#IF 1\n#SETRANDOM 2\n#IF 2\n#TITLE inner\n#ENDIF\n#ENDRANDOM\n#ENDIF\n#IF 1\n#GENRE "
                  "outer\n#ENDIF\n",
                  {},
                  [](const BmsData& c, ParserObject&) {
                      // The inner #SETRANDOM 2 holds only until its #ENDRANDOM; the later #IF 1 is
                      // compared with the outer value 1 again.
                      EXPECT_EQ(c.headers.at("TITLE"), "inner");
                      EXPECT_EQ(c.headers.at("GENRE"), "outer");
                  },
                  [](ParserObject& p) { p.not_nesting_if_statement = false; }},
        ParseCase{"RandomZeroTakesNoBranch",
                  "#RANDOM 0\n#IF 1\n#TITLE one\n#ENDIF\n#ENDRANDOM\n",
                  {},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(c.headers.count("TITLE"), 0u); }},
        // #RANDOM 0 draws nothing and gives 0, every time: only a block that names 0 is taken.
        ParseCase{"RandomZeroGivesZero",
                  "#RANDOM 0\n#IF 0\n#TITLE zero\n#ENDIF\n#ENDRANDOM\n",
                  {},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(c.headers.at("TITLE"), "zero"); }},
        // A negative value reads as its 32-bit unsigned form, without an error.
        ParseCase{"NegativeValuesWrapToUnsigned",
                  "#SETRANDOM -1\n#IF 4294967295\n#TITLE wrapped\n#ENDIF\n#ENDRANDOM\n"
                  "#SETRANDOM 4294967295\n#IF -1\n#GENRE wrapped\n#ENDIF\n#ENDRANDOM\n",
                  {},
                  [](const BmsData& c, ParserObject&) {
                      // -1 and 4294967295 are the same 32-bit value, whichever of the two
                      // statements writes it negative.
                      EXPECT_EQ(c.headers.at("TITLE"), "wrapped");
                      EXPECT_EQ(c.headers.at("GENRE"), "wrapped");
                  }}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Evaluation, ParseChart,
    ::testing::Values(
        ParseCase{"LinesOfOneBarShareItsResolution",
                  "#WAV01 a\n#WAV02 b\n#00111:01\n#00111:0002\n",
                  {},
                  [](const BmsData& c, ParserObject&) {
                      // A line of one position and one of two give the bar two positions: "01"
                      // lands at position 0 and "0002" adds 02 at position 1.
                      EXPECT_EQ(c.bars[1].GetResolution(), 2u);
                      EXPECT_EQ(Objects(c, 1, "11"), "0102");
                  }},
        ParseCase{"LaterObjectWins",
                  "#WAV01 a\n#WAV02 b\n#00111:01\n#00111:02\n",
                  {"ObjectCollisionException@4"},
                  [](const BmsData& c, ParserObject& p) {
                      // Both lines put an object at position 0 of bar 1; the later 02 replaces 01,
                      // and the error records both objects and the bar.
                      EXPECT_EQ(Objects(c, 1, "11"), "02");
                      auto collision =
                          std::dynamic_pointer_cast<VELKARO::BL::Parser::ObjectCollisionException>(p.work_data->errors[0]);
                      ASSERT_TRUE(collision);
                      EXPECT_EQ(collision->GetExistingObject(), Word("01"));
                      EXPECT_EQ(collision->GetNewObject(), Word("02"));
                      EXPECT_EQ(collision->GetChannel().bar_number, 1u);
                  }},
        ParseCase{"EveryBackgroundLineHasItsChannel",
                  "#WAV01 a\n#00101:01\n#00101:01\n",
                  {},
                  [](const BmsData& c, ParserObject&) {
                      // Background lines never collide: each line becomes a channel of its own, so
                      // both objects count.
                      ASSERT_EQ(c.bars[1].GetBgmChannels().size(), 2u);
                      EXPECT_EQ(c.GetObjectCount(), 2u);
                  }},
        ParseCase{"LeastCommonMultiple",
                  "#WAV01 a\n#00111:010101\n#00112:01010101\n",
                  {},
                  [](const BmsData& c, ParserObject&) {
                      // Lines of 3 and 4 positions give 12: channel 11's objects land every 4
                      // positions, channel 12's every 3.
                      EXPECT_EQ(c.bars[1].GetResolution(), 12u);
                      EXPECT_EQ(Objects(c, 1, "11"), "010000000100000001000000");
                      EXPECT_EQ(Objects(c, 1, "12"), "010000010000010000010000");
                  }},
        ParseCase{"HeaderCollisionKeepsTheFirst",
                  "#WAV01 a.wav\n#wav01 b.wav\n#00111:01\n",
                  {"HeaderCollisionException@2"},
                  [](const BmsData& c, ParserObject&) {
                      // Header names are compared without regard to case, so "#wav01" collides
                      // with "#WAV01", and the first definition stays in both the wav table and
                      // the headers.
                      EXPECT_EQ(c.wav.Get(Word("01")), "a.wav");
                      EXPECT_EQ(c.headers.at("WAV01"), "a.wav");
                  }},
        ParseCase{"LongNoteEndNeedsNoSound",
                  "#LNOBJ 0Z\n#WAV01 a\n#00111:010Z\n",
                  {},
                  [](const BmsData& c, ParserObject&) { EXPECT_EQ(Objects(c, 1, "11"), "010Z"); }},
        ParseCase{"LongNoteEndStillASoundElsewhere",
                  "#LNOBJ 0Z\n#00101:0Z\n#00131:0Z\n",
                  {"UndefinedObjectUsedException@2", "UndefinedObjectUsedException@3"},
                  NoCheck},
        ParseCase{"TablesAreFilledBeforePlacement",
                  "#00111:0101\n#WAV01 a\n#00104:02\n#BMP02 b\n",
                  {},
                  NoCheck},
        ParseCase{"UndefinedAndUnusedEntries",
                  "#WAV00 silent\n#wav03 x.wav\n#BMP01 p.bmp\n#00111:0202\n",
                  {"UndefinedObjectUsedException@4", "UndefinedObjectUsedException@4",
                   "DefinedObjectNotUsedException@2", "DefinedObjectNotUsedException@3"},
                  [](const BmsData&, ParserObject& p) {
                      // The two uses of the undefined 02 are reported first, one per object, then
                      // the unused definitions in line order; WAV00 is not reported as unused, and
                      // the unused name reads "wav03" as written.
                      auto unused = std::dynamic_pointer_cast<VELKARO::BL::Parser::DefinedObjectNotUsedException>(
                          p.work_data->errors[2]);
                      ASSERT_TRUE(unused);
                      EXPECT_EQ(unused->GetHeader().name, "wav03");
                      auto undefined = std::dynamic_pointer_cast<VELKARO::BL::Parser::UndefinedObjectUsedException>(
                          p.work_data->errors[0]);
                      ASSERT_TRUE(undefined);
                      EXPECT_EQ(undefined->GetObject(), Word("02"));
                  }},
        ParseCase{"TempoAndStopReferences",
                  "#BPM01 150\n#STOP01 48\n#00108:01\n#00109:0102\n#00103:FF\n",
                  {"UndefinedObjectUsedException@4"},
                  NoCheck},
        ParseCase{"InvalidHeaders",
                  "#BPM 0\n#BPM01 x\n#STOP01 1.5\n#LNOBJ 00\n#00108:01\n#00109:01\n",
                  {"InvalidBpmException@1", "InvalidExtendedBpmException@2", "InvalidStopSequenceException@3",
                   "InvalidLnobjException@4"},
                  [](const BmsData& c, ParserObject& p) {
                      // The invalid values are reported yet stored as written; only lnobj stays
                      // NullWord.
                      EXPECT_EQ(c.headers.at("BPM"), "0");
                      EXPECT_EQ(c.bpm.Get(Word("01")), "x");
                      EXPECT_EQ(c.stop.Get(Word("01")), "1.5");
                      EXPECT_EQ(p.work_data->lnobj, NullWord);
                  }},
        // Tempos that convert as numbers other than 0 are the converter's to refuse; a bar length
        // is the parser's own.
        ParseCase{"NumbersThatAreNoLength",
                  "#BPM nan\n#BPM01 inf\n#BPM02 -inf\n#00108:0102\n#00102:inf\n#00202:nan\n#00302:1e400\n"
                  "#00402:1e9\n",
                  {"InvalidBarLengthChangeValueException@5", "InvalidBarLengthChangeValueException@6",
                   "InvalidBarLengthChangeValueException@7"},
                  [](const BmsData& c, ParserObject&) {
                      // Not-a-number and infinite tempos give no parser error; bar lengths of inf,
                      // nan and 1e400, beyond the double range, are refused, so bar 1 keeps 1.0,
                      // while the finite 1e9 is taken.
                      EXPECT_EQ(c.bars[1].GetLengthRatio(), 1.0);
                      EXPECT_EQ(c.bars[4].GetLengthRatio(), 1e9);
                  }},
        ParseCase{"LongNoteValues",
                  "#LNOBJ 0Z1\n",
                  {"InvalidLnobjException@1"},
                  [](const BmsData&, ParserObject& p) { EXPECT_EQ(p.work_data->lnobj, Word("0Z")); }},
        ParseCase{"LongNoteNotAWord",
                  "#LNOBJ !!\n",
                  {"InvalidLnobjException@1"},
                  [](const BmsData&, ParserObject& p) { EXPECT_EQ(p.work_data->lnobj, NullWord); }},
        ParseCase{"AbortLevelEndsAtTheFirstSuchError",
                  "#TITLE a\n#00111:01\n#TITLE b\n#GENRE g\n#TITLE c\n",
                  {"HeaderCollisionException@3"},
                  [](const BmsData& c, ParserObject& p) {
                      EXPECT_EQ(c.most_serious_error_level, 3);
                      EXPECT_EQ(c.headers.at("TITLE"), "a");
                      EXPECT_EQ(c.headers.count("GENRE"), 0u);
                      // Placement comes after evaluation, so the abort left bar 1 empty.
                      EXPECT_FALSE(c.bars[1].HasObject());
                      EXPECT_TRUE(p.work_data->abort_flag);
                  },
                  [](ParserObject& p) { p.abort_error_level = 3; }},
        ParseCase{"SyntaxErrorsCanAbortReading",
                  "#001:01\n#TITLE x\n",
                  {"InvalidChannelOrHeaderSyntaxException@1"},
                  [](const BmsData& c, ParserObject& p) {
                      // At abort level 6 a syntax error, found while the file is read, ends the
                      // parse: only the first line was read and no header was stored.
                      EXPECT_EQ(p.work_data->lines.size(), 1u);
                      EXPECT_TRUE(c.headers.empty());
                  },
                  [](ParserObject& p) { p.abort_error_level = 6; }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Parser, RandomPicksExactlyOneBlock)
{
    const std::string path = ChartTest::WriteChart(
        "#RANDOM 2\n#IF 1\n#TITLE one\n#ENDIF\n#IF 2\n#TITLE two\n#ENDIF\n#ENDRANDOM\n");
    std::set<std::string> seen;
    // Each of 64 parses takes exactly one block and reports nothing; across them both titles must
    // have been seen.
    for (int i = 0; i < 64; ++i) {
        ParserObject parser;
        const auto chart = parser.Parse(path);
        ASSERT_EQ(chart->headers.count("TITLE"), 1u);
        seen.insert(chart->headers.at("TITLE"));
        EXPECT_TRUE(chart->has_random_statement);
        EXPECT_TRUE(parser.work_data->errors.empty());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"one", "two"}));
}

TEST(Parser, RandomValuesStayInRange)
{
    for (uint32_t n : {1u, 2u, 7u, 4294967295u}) {
        // Built with a null first argument and the bound n; every value must lie in 1..n, up to n
        // = 4294967295, the largest 32-bit value.
        const VELKARO::BL::Parser::GenerateRandom random(nullptr, n);
        for (int i = 0; i < 100; ++i) {
            const uint32_t value = random.GetValue();
            EXPECT_GE(value, 1u);
            EXPECT_LE(value, n);
        }
    }
    // A bound of 0 gives 0, as #RANDOM 0 does in the cases above.
    EXPECT_EQ(VELKARO::BL::Parser::GenerateRandom(nullptr, 0).GetValue(), 0u);
}

TEST(Parser, ResolutionLimit)
{
    // One channel line of 1048577 objects, more than the default limit allows, then a header and a
    // line of bar 2.
    std::string line = "#WAV01 a\n#00111:";
    // Reserving the whole length first keeps the loop from regrowing a string of about two
    // megabytes.
    line.reserve(line.size() + 2 * 1048577 + 1);
    for (int i = 0; i < 1048577; ++i) {
        line += "01";
    }
    line += "\n#TITLE after\n#00211:01\n";
    const std::string path = ChartTest::WriteChart(line);

    ParserObject parser;
    int aborted = 0;
    parser.callbacks.aborted_callback = [&](ParserObject&) { ++aborted; };
    const auto chart = parser.Parse(path);
    // The limit ends the parse once, through aborted_callback, with an error of level 1.
    EXPECT_EQ(aborted, 1);
    ASSERT_EQ(Errors(parser), std::vector<std::string>{"ResolutionExceededLimitException@2"});
    auto error = std::dynamic_pointer_cast<VELKARO::BL::Parser::ResolutionExceededLimitException>(
        parser.work_data->errors[0]);
    EXPECT_EQ(error->GetResolution(), 1048577u);
    EXPECT_EQ(error->GetErrorLevel(), 1);
    EXPECT_EQ(chart->most_serious_error_level, 1);
    // Bar 1 keeps the resolution 1 it had before the line, yet the header after the long line was
    // still evaluated.
    EXPECT_EQ(chart->bars[1].GetResolution(), 1u);
    EXPECT_EQ(chart->headers.at("TITLE"), "after");

    // The limit itself is allowed; a limit of 0 is the default.
    ParserObject wide;
    // A limit equal to the line's length is accepted and the bar takes all 1048577 positions; a
    // limit of 0 behaves like the default and gives the same error.
    wide.resolution_limit = 1048577;
    EXPECT_EQ(wide.Parse(path)->bars[1].GetResolution(), 1048577u);
    EXPECT_TRUE(wide.work_data->errors.empty());
    ParserObject zero;
    zero.resolution_limit = 0;
    zero.Parse(path);
    EXPECT_EQ(Errors(zero), std::vector<std::string>{"ResolutionExceededLimitException@2"});
}

TEST(Parser, ResolutionLimitEndsTheParseWhateverTheAbortLevel)
{
    // Under a limit of 4 the first line's 3 positions pass; the second line's 2 would raise bar 1
    // to lcm(3, 2) = 6.
    const std::string path = ChartTest::WriteChart("#WAV01 a\n#00111:010101\n#00111:0101\n#00211:01\n");
    ParserObject parser;
    parser.resolution_limit = 4;
    parser.abort_error_level = 0;
    const auto chart = parser.Parse(path);
    // abort_error_level 0 does not keep the limit from ending the parse: bar 2 is never placed,
    // and the error reports the 6 the bar would have needed.
    EXPECT_EQ(Errors(parser), std::vector<std::string>{"ResolutionExceededLimitException@3"});
    auto error = std::dynamic_pointer_cast<VELKARO::BL::Parser::ResolutionExceededLimitException>(
        parser.work_data->errors[0]);
    EXPECT_EQ(error->GetResolution(), 6u);
    EXPECT_FALSE(chart->bars[2].HasObject());
}

TEST(Parser, HugeCommonMultipleDoesNotOverflow)
{
    // 65536 and 65535 positions need 4294901760; a third length pushes past 32 bits.
    std::string text = "#WAV01 a\n#00111:";
    for (int i = 0; i < 65536; ++i) {
        text += "00";
    }
    text += "\n#00112:";
    for (int i = 0; i < 65535; ++i) {
        text += "00";
    }
    text += "\n";
    const std::string path = ChartTest::WriteChart(text);
    ParserObject parser;
    // 196608 is three times 65536, far below what the two lines need, so the second line is
    // refused with the whole product.
    parser.resolution_limit = 65536 * 3;
    parser.Parse(path);
    ASSERT_EQ(Errors(parser), std::vector<std::string>{"ResolutionExceededLimitException@3"});
    auto error = std::dynamic_pointer_cast<VELKARO::BL::Parser::ResolutionExceededLimitException>(
        parser.work_data->errors[0]);
    // 65536 × 65535 = 4294901760, just below 2^32, is reported exactly.
    EXPECT_EQ(error->GetResolution(), 4294901760u);
}

TEST(Parser, MemoryGuardCanEndTheParse)
{
    const std::string path = ChartTest::WriteChart("#WAV01 a\n#00111:01\n#00211:01\n");
    ParserObject parser;
    std::vector<uint32_t> resolutions;
    parser.callbacks.channel_expanding_callback = [&](ParserObject& p, VELKARO::BL::Parser::Channel& statement,
                                                      uint32_t resolution) {
        // The callback gets each line to be placed with the resolution it is stretched to, 1 for
        // both lines here.
        resolutions.push_back(resolution);
        statement.objects.Clear(); // a copy: the placement keeps its objects
        // Reporting a level-1 error from the callback for bar 2 ends the parse before bar 2's
        // object is placed; the error names that line, 3.
        if (statement.bar_number == 2) {
            p.ReportException(std::make_shared<VELKARO::BL::Parser::BmsDescriptionCustomMessageException>(
                *statement.line, 1, "too much memory"));
        }
    };
    const auto chart = parser.Parse(path);
    EXPECT_EQ(resolutions, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(Objects(*chart, 1, "11"), "01");
    EXPECT_FALSE(chart->bars[2].HasObject());
    ASSERT_EQ(parser.work_data->errors.size(), 1u);
    EXPECT_EQ(parser.work_data->errors[0]->GetMessage(), "too much memory");
    EXPECT_EQ(parser.work_data->errors[0]->GetRawLine().number, 3);
    EXPECT_EQ(chart->most_serious_error_level, 1);
}

// Lines of #IF 0 nested n deep around one placed object, closed again when asked.
std::string NestedIfChart(int depth, bool closed)
{
    // Outside #RANDOM each #IF 0 compares with 0 and is taken, so the object is placed whenever
    // nothing ends the parse.
    std::string text = "#WAV01 a\n";
    for (int i = 0; i < depth; ++i) {
        text += "#IF 0\n";
    }
    text += "#00111:01\n";
    for (int i = 0; closed && i < depth; ++i) {
        text += "#ENDIF\n";
    }
    return text;
}

// A depth of #IF lines, the abort level to use, the errors expected and whether the object must be
// placed.
struct NestingCase {
    const char* label;
    int depth;
    int abort_level;
    std::vector<std::string> errors;
    bool placed;
};

void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.label; }

class IfNesting : public ::testing::TestWithParam<NestingCase> {};

TEST_P(IfNesting, IsBoundedAsADescriptionErrorThatEndsTheParse)
{
    const auto& c = GetParam();
    ParserObject parser;
    // Nesting must be on, or each #IF would end the one before and no depth would build up.
    parser.not_nesting_if_statement = false;
    parser.abort_error_level = c.abort_level;
    int aborted = 0;
    parser.callbacks.aborted_callback = [&](ParserObject&) { ++aborted; };
    const auto chart = parser.Parse(ChartTest::WriteChart(NestedIfChart(c.depth, true)));
    EXPECT_EQ(Errors(parser), c.errors);
    // Going past the bound ends the parse once, through aborted_callback, whatever the abort
    // level.
    EXPECT_EQ(aborted, c.errors.empty() ? 0 : 1);
    EXPECT_EQ(Objects(*chart, 1, "11"), c.placed ? "01" : "none");
    if (!c.errors.empty()) {
        const auto& error = *parser.work_data->errors[0];
        EXPECT_EQ(error.GetErrorLevel(), 1);
        // The message names the bound, 512, and the error's line is the #IF that went past it.
        EXPECT_EQ(error.GetMessage(), VELKARO::Utility::Format(
                                          VELKARO::StringTable::Message::Parser::IfNestedTooDeeply.GetString(), 512));
        EXPECT_EQ(VyString::Trim(error.GetRawLine().text, true, true), "#IF 0");
        EXPECT_EQ(chart->most_serious_error_level, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, IfNesting,
    ::testing::Values(NestingCase{"AtTheBound", 512, 1, {}, true},
                      NestingCase{"OneBeyond", 513, 1, {"BmsDescriptionCustomMessageException@514"}, false},
                      NestingCase{"ThirtyThousand", 30000, 1, {"BmsDescriptionCustomMessageException@514"}, false},
                      NestingCase{"BeyondWithNoAbortLevel", 513, 0, {"BmsDescriptionCustomMessageException@514"},
                                  false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Parser, DeepTreesAreEvaluatedAndDestroyedWithoutRecursion)
{
    // Far deeper than any stack holds one frame per block: built by hand, past the parser's bound.
    constexpr int Depth = 300000;
    ParserObject parser;
    // Prepare sets up the work data that EvaluateBy writes to; no file is read.
    parser.Prepare("deep.bms");
    auto line = std::make_shared<VELKARO::BL::Parser::RawLine>();
    line->text = "#RANDOM 7";
    {
        auto root = std::make_unique<VELKARO::BL::Parser::RootBlock>();
        VELKARO::BL::Parser::Block* current = root.get();
        // Each block is always taken and holds the next as its only statement, 300000 deep, with
        // #SETRANDOM 7 at the bottom.
        for (int i = 0; i < Depth; ++i) {
            auto block = std::make_shared<VELKARO::BL::Parser::IfBlock>(
                line, current, 0, VELKARO::BL::Parser::IfBlock::Always);
            current->statements.push_back(block);
            current = block.get();
        }
        current->statements.push_back(std::make_shared<VELKARO::BL::Parser::SetRandom>(line, 7));
        root->EvaluateBy(parser);
        // Reaching the bottom pushes 7 above the stack's 0, and the chart records a random
        // statement.
        EXPECT_EQ(parser.work_data->random_stack, (std::vector<uint32_t>{0, 7}));
        EXPECT_TRUE(parser.work_data->chart.has_random_statement);
    }
    // Reaching this line means the chain was also destroyed, at the end of the block above,
    // without overflowing the stack.
    SUCCEED() << "the tree went without overflowing the stack";
}

// "#00111:" and the objects 01, 02, ... of the count, in base 36.
std::string LongChannelLine(const char* start, int count)
{
    std::string line = start;
    for (int i = 1; i <= count; ++i) {
        // i % Word::Count is 0 exactly when i is a multiple of Word::Count, and then 1 is written
        // instead, so no object of the line is 00.
        line += Word(i % Word::Count == 0 ? 1 : i % Word::Count).ToCharPointer();
    }
    return line + "\n";
}

TEST(Parser, TheErrorsOfOneLineShareOneCopyOfIt)
{
    // A copy of the line at the bar's resolution in every error would make 20000 undefined
    // objects take gigabytes.
    constexpr int Count = 20000;
    ParserObject parser;
    // With no #WAV line every object is undefined; bar 1 gets 20000 objects and bar 2 two
    // identical lines of 10000, the second colliding with the first at each position.
    const auto chart = parser.Parse(ChartTest::WriteChart(LongChannelLine("#00111:", Count) +
                                                          LongChannelLine("#00211:", Count / 2) +
                                                          LongChannelLine("#00211:", Count / 2)));
    const auto& errors = parser.work_data->errors;
    // 20000 + 10000 + 10000 undefined objects and 10000 collisions make 50000 errors.
    ASSERT_EQ(errors.size(), static_cast<size_t>(Count + Count / 2 * 3));
    using VELKARO::BL::Parser::ObjectCollisionException;
    using VELKARO::BL::Parser::UndefinedObjectUsedException;
    // For each line, the distinct channel copies and raw lines its errors point to; one of each
    // means all errors of that line share them.
    std::map<int, std::set<const void*>> copiesByLine;
    std::map<int, std::set<const void*>> linesByLine;
    int undefined = 0;
    int collisions = 0;
    for (const auto& error : errors) {
        const int line = error->GetRawLine().number;
        linesByLine[line].insert(error->GetSharedRawLine().get());
        if (auto u = std::dynamic_pointer_cast<UndefinedObjectUsedException>(error)) {
            copiesByLine[line].insert(u->GetSharedChannel().get());
            ++undefined;
        } else if (auto c = std::dynamic_pointer_cast<ObjectCollisionException>(error)) {
            copiesByLine[line].insert(c->GetSharedChannel().get());
            // Both lines of bar 2 write the same object at each position, so existing and new are
            // equal.
            EXPECT_EQ(c->GetExistingObject(), c->GetNewObject());
            ++collisions;
        }
    }
    EXPECT_EQ(undefined, Count + Count);
    EXPECT_EQ(collisions, Count / 2);
    for (int line : {1, 2, 3}) {
        EXPECT_EQ(copiesByLine[line].size(), 1u) << line;
        EXPECT_EQ(linesByLine[line].size(), 1u) << line;
    }
    // What each error reports stays its own: the object and the line as written.
    auto first = std::dynamic_pointer_cast<UndefinedObjectUsedException>(errors.front());
    auto last = std::dynamic_pointer_cast<UndefinedObjectUsedException>(errors[Count - 1]);
    EXPECT_EQ(first->GetObject(), Word(1));
    EXPECT_EQ(last->GetObject(), Word(Count % Word::Count));
    // A message built anew from the shared channel must equal the recorded one.
    EXPECT_EQ(first->GetMessage(), VELKARO::BL::Parser::UndefinedObjectUsedException(first->GetChannel(), Word(1)).GetMessage());
    // The shared channel holds the line at its own 20000 positions.
    EXPECT_EQ(first->GetChannel().objects.GetResolution(), static_cast<uint32_t>(Count));
    EXPECT_EQ(VyString::Trim(first->GetRawLine().text, true, true), VyString::Trim(LongChannelLine("#00111:", Count), true, true));
    EXPECT_EQ(chart->bars[1].GetResolution(), static_cast<uint32_t>(Count));
}

// The channel statements of the tree, in order.
std::vector<std::shared_ptr<VELKARO::BL::Parser::Channel>> ChannelStatements(const ParserObject& parser)
{
    std::vector<std::shared_ptr<VELKARO::BL::Parser::Channel>> found;
    // Only the root's direct statements are looked at; the charts passed here have no #IF.
    for (const auto& statement : parser.work_data->root_block.statements) {
        if (auto channel = std::dynamic_pointer_cast<VELKARO::BL::Parser::Channel>(statement)) {
            found.push_back(channel);
        }
    }
    return found;
}

TEST(Parser, PlacedLinesAreStretchedToTheirBarsResolution)
{
    struct Case {
        const char* chart;
        std::vector<std::string> statements;
    };
    // Each line in the tree is stretched to its bar's resolution as it stands when the line is
    // placed: "01" after "0002" becomes "0100", after channel 12's three positions "010000"; bar
    // 2's line keeps its 2 positions, and background lines are stretched the same way.
    for (const Case& c : {Case{"#00111:0002\n#00111:01\n", {"0002", "0100"}},
                          Case{"#00112:010101\n#00111:01\n#00211:0101\n", {"010101", "010000", "0101"}},
                          Case{"#00101:0001\n#00101:01\n", {"0001", "0100"}}}) {
        SCOPED_TRACE(c.chart);
        ParserObject parser;
        parser.Parse(ChartTest::WriteChart(std::string("#WAV01 a\n") + c.chart));
        std::vector<std::string> statements;
        for (const auto& channel : ChannelStatements(parser)) {
            statements.push_back(channel->objects.ToString());
        }
        EXPECT_EQ(statements, c.statements);
    }
}

TEST(Parser, LinesAreStretchedWhenTheirBarGrowsHigh)
{
    // Six lines take bar 1 to 720720 positions; a background line of one object there is
    // stretched to them in the statement tree, and lands on the bar's first position.
    std::string text = "#WAV01 a\n";
    int channel = 11;
    // Lengths 16, 9, 5, 7, 11 and 13 have 720720 as least common multiple; each line puts one
    // object at position 0, on channels 11 to 16.
    for (int length : {16, 9, 5, 7, 11, 13}) {
        text += "#001" + std::to_string(channel++) + ":01" + std::string(2 * (length - 1), '0') + "\n";
    }
    text += "#00101:01\n#00101:0001\n";
    ParserObject parser;
    const auto chart = parser.Parse(ChartTest::WriteChart(text));
    EXPECT_TRUE(parser.work_data->errors.empty());
    ASSERT_EQ(chart->bars[1].GetResolution(), 720720u);
    // Each line is stretched to the bar's resolution as it was when the line was placed.
    std::vector<uint32_t> stretched;
    for (const auto& statement : ChannelStatements(parser)) {
        stretched.push_back(statement->objects.GetResolution());
    }
    // The running least common multiple: 16, then 144 with 9, 720 with 5, 5040 with 7, 55440 with
    // 11 and 720720 with 13; the two background lines come after and get 720720.
    EXPECT_EQ(stretched, (std::vector<uint32_t>{16, 144, 720, 5040, 55440, 720720, 720720, 720720}));
    const auto statements = ChannelStatements(parser);
    EXPECT_EQ(statements[6]->objects.GetObjectCount(), 1u);
    // "0001" has two positions, so its object lands half way, at 360360, both in the tree and in
    // the bar's second background channel.
    EXPECT_EQ(statements[7]->objects.GetObjects()[360360], Word(1));
    const auto& bgm = chart->bars[1].GetBgmChannels();
    ASSERT_EQ(bgm.size(), 2u);
    EXPECT_EQ(bgm[0]->GetObjects()[0], Word(1));
    EXPECT_EQ(bgm[0]->GetObjectCount(), 1u);
    EXPECT_EQ(bgm[1]->GetObjects()[360360], Word(1));
    EXPECT_EQ(bgm[1]->GetObjectCount(), 1u);
}

// Six lines that take bar 1 to 720720 positions (the least common multiple of their lengths).
std::string RaisingLines()
{
    std::string text;
    int channel = 11;
    for (int length : {16, 9, 5, 7, 11, 13}) {
        // Each line is "01" and length - 1 empty positions of "00", e.g. 16 positions for the
        // first.
        text += "#001" + std::to_string(channel++) + ":01" + std::string(2 * (length - 1), '0') + "\n";
    }
    return text;
}

struct HighResolutionCase {
    const char* label;
    // Lines after the raising ones: channel, objects as written, how many times.
    std::vector<std::tuple<std::string, std::string, int>> lines;
};

void PrintTo(const HighResolutionCase& c, std::ostream* os) { *os << c.label; }

class HighResolutionBar : public ::testing::TestWithParam<HighResolutionCase> {};

// Every object of a bar as "channel:position=object", in the bar's walking order.
std::vector<std::string> PlacedObjects(const Bar& bar)
{
    std::vector<std::string> placed;
    for (const auto& object : bar.GetObjectsInTimeOrder()) {
        placed.push_back(object.channel->GetChannelNumber().ToString() + ":" + std::to_string(object.position) + "=" +
                         object.object.ToString());
    }
    return placed;
}

TEST_P(HighResolutionBar, HoldsOnlyTheObjectsWritten)
{
    // A channel that held all 720720 positions of the bar would make a thousand background
    // lines take about 2.9 GB.
    constexpr uint32_t Resolution = 720720;
    std::string text = "#WAV01 a\n#WAV02 b\n#00211:02\n" + RaisingLines();
    std::multiset<std::string> expected;
    int channel = 11;
    // The six raising lines each put 01 at position 0 of channels 11 to 16.
    for (int i = 0; i < 6; ++i) {
        expected.insert(std::to_string(channel++) + ":0=01");
    }
    std::size_t backgroundLines = 0;
    for (const auto& [number, objects, count] : GetParam().lines) {
        // The written line has objects.size() / 2 positions, each worth step positions of the bar;
        // e.g. "0001" has 2, so its 01 lands at 360360. Every line in the table has a length that
        // divides 720720.
        const uint32_t step = Resolution / static_cast<uint32_t>(objects.size() / 2);
        for (int i = 0; i < count; ++i) {
            text += "#001" + number + ":" + objects + "\n";
            // Background lines are counted because each one becomes a channel of its own.
            backgroundLines += number == "01" ? 1 : 0;
            for (std::size_t j = 0; j < objects.size(); j += 2) {
                // Positions holding 00 are empty and expected nowhere.
                if (objects.compare(j, 2, "00") != 0) {
                    expected.insert(number + ":" + std::to_string(j / 2 * step) + "=" + objects.substr(j, 2));
                }
            }
        }
    }
    const std::string path = ChartTest::WriteChart(text);
    // The working set is measured around the parse alone; the chart was written before.
    const uint64_t before = VELKARO::Utility::GetWorkingSetSize();
    ParserObject parser;
    const auto chart = parser.Parse(path);
    const uint64_t after = VELKARO::Utility::GetWorkingSetSize();
    EXPECT_EQ(Errors(parser), std::vector<std::string>{});
    ASSERT_EQ(chart->bars[1].GetResolution(), Resolution);
    // The difference is clamped at zero in case the working set shrank during the parse.
    EXPECT_LT(after - std::min(before, after), 64u * 1000000) << "the parser holds memory for every position";
    EXPECT_EQ(chart->bars[1].GetBgmChannels().size(), backgroundLines);

    const auto placed = PlacedObjects(chart->bars[1]);
    EXPECT_EQ(std::multiset<std::string>(placed.begin(), placed.end()), expected);
    const auto walk = chart->bars[1].GetObjectsInTimeOrder();
    // By position, and background music before the other channels at one position.
    auto key = [](const Bar::PlacedObject& o) {
        // Sorted by position first; false sorts before true, which puts channel 01 first at a
        // shared position.
        return std::make_pair(o.position, o.channel->GetChannelNumber() != Word(1));
    };
    EXPECT_TRUE(
        std::is_sorted(walk.begin(), walk.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); }));
}

// Channel numbers of one family: 21 to 29 and 2A to 2Z for '2'.
std::vector<std::string> Family(char first)
{
    std::vector<std::string> numbers;
    // Second characters 1 to 9 and A to Z; 0 is left out, so each family has 35 numbers.
    for (const char* second = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"; *second != '\0'; ++second) {
        numbers.push_back(std::string(1, first) + *second);
    }
    return numbers;
}

std::vector<std::tuple<std::string, std::string, int>> EveryChannelOf(std::initializer_list<char> families,
                                                                      const std::string& objects)
{
    std::vector<std::tuple<std::string, std::string, int>> lines;
    for (char family : families) {
        for (const auto& number : Family(family)) {
            lines.emplace_back(number, objects, 1);
        }
    }
    return lines;
}

// A thousand background lines of one empty position; 500 lines with 01 half way and 500 with 02 at
// the start; every channel of six families with 01 and 02 at positions 2 and 3 of 7; four lines of
// channel 21 with 16, 9, 12 and 26 positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighResolutionBar,
    ::testing::Values(HighResolutionCase{"EmptyBackgroundLines", {{"01", "00", 1000}}},
                      HighResolutionCase{"BackgroundObjects", {{"01", "0001", 500}, {"01", "020000000000000000", 500}}},
                      HighResolutionCase{"ManyOtherChannels",
                                         EveryChannelOf({'2', '3', '4', '6', 'D', 'E'}, "00000102000000")},
                      HighResolutionCase{"LinesOfOneChannelMeet",
                                         {{"21", "01" + std::string(30, '0'), 1},
                                          {"21", "000000000000000002", 1},
                                          {"21", "000000000000000000000002", 1},
                                          {"21", std::string(50, '0') + "02", 1}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Parser, CallbacksInTheirOrder)
{
    // Two TITLE lines give a collision during evaluation, and the undefined 01 of the channel line
    // an error during placement.
    const std::string path = ChartTest::WriteChart("#TITLE a\n#TITLE b\n#00111:01\n");
    ParserObject parser;
    std::vector<std::string> log;
    auto& c = parser.callbacks;
    c.aborted_callback = [&](ParserObject&) { log.push_back("aborted"); };
    c.channel_expanding_callback = [&](ParserObject&, VELKARO::BL::Parser::Channel&, uint32_t r) {
        log.push_back("expanding " + std::to_string(r));
    };
    c.header_found_callback = [&](ParserObject&, const std::string& name) { log.push_back("header " + name); };
    c.channel_found_callback = [&](ParserObject&, Word number) { log.push_back("channel " + number.ToString()); };
    c.statements_built_callback = [&](ParserObject&) { log.push_back("built"); };
    c.first_error_callback = [&](ParserObject&, const ParserObject::ErrorPointer& e) {
        log.push_back("first " + Describe(*e));
    };
    c.second_error_callback = [&](ParserObject&, const ParserObject::ErrorPointer&) { log.push_back("second"); };
    c.header_collision_callback = [&](ParserObject&, const ParserObject::ErrorPointer&) { log.push_back("collision"); };
    c.undefined_object_used_callback = [&](ParserObject&, const ParserObject::ErrorPointer& e) {
        log.push_back("undefined");
        e->SetErrorLevel(1); // read after the callbacks: this ends the parse
    };
    const auto chart = parser.Parse(path);
    // Found callbacks come while lines are read, built once the tree stands, then for each error
    // first_error_callback, second_error_callback and the kind's own; expanding comes at
    // placement, and the level set in the undefined-object callback makes the parse end with
    // aborted.
    EXPECT_EQ(log, (std::vector<std::string>{"header TITLE", "header TITLE", "channel 11", "built",
                                             "first HeaderCollisionException@2", "second", "collision",
                                             "expanding 1", "first UndefinedObjectUsedException@3", "second",
                                             "undefined", "aborted"}));
    EXPECT_EQ(chart->most_serious_error_level, 1);
}

using KindCallback = ParserObject::ErrorCallback ParserObject::Callbacks::*;

// Every kind callback, with the name it is reported under.
const std::vector<std::pair<const char*, KindCallback>>& KindCallbacks()
{
    using C = ParserObject::Callbacks;
    // Built on the first call and kept; 17 callbacks, one for each description error kind in the
    // cases below.
    static const std::vector<std::pair<const char*, KindCallback>> all{
        {"no_beginning_end_random", &C::no_beginning_end_random_callback},
        {"header_collision", &C::header_collision_callback},
        {"invalid_bpm", &C::invalid_bpm_callback},
        {"invalid_lnobj", &C::invalid_lnobj_callback},
        {"object_collision", &C::object_collision_callback},
        {"bar_length_change_collision", &C::bar_length_change_collision_callback},
        {"invalid_channel_or_header_syntax", &C::invalid_channel_or_header_syntax_callback},
        {"corresponding_end_if_is_noting", &C::corresponding_end_if_is_noting_callback},
        {"invalid_random_statement_value", &C::invalid_random_statement_value_callback},
        {"corresponding_if_is_noting", &C::corresponding_if_is_noting_callback},
        {"invalid_bar_length_change_value", &C::invalid_bar_length_change_value_callback},
        {"invalid_object_expression", &C::invalid_object_expression_callback},
        {"invalid_extended_bpm", &C::invalid_extended_bpm_callback},
        {"invalid_stop_sequence", &C::invalid_stop_sequence_callback},
        {"undefined_object_used", &C::undefined_object_used_callback},
        {"defined_object_not_used", &C::defined_object_not_used_callback},
        {"resolution_exceeded_limit", &C::resolution_exceeded_limit_callback},
    };
    return all;
}

struct KindCallbackCase {
    const char* callback;
    std::string text;
    // The error's class and line, as Describe gives them.
    std::string error;
    // 0 keeps the default limit; only the resolution case lowers it to 2, which its 3 positions
    // exceed.
    uint32_t resolution_limit;
};

void PrintTo(const KindCallbackCase& c, std::ostream* os) { *os << c.callback; }

class KindCallbackTest : public ::testing::TestWithParam<KindCallbackCase> {};

TEST_P(KindCallbackTest, OnlyItsOwnCallbackGetsTheError)
{
    const auto& c = GetParam();
    ParserObject parser;
    parser.resolution_limit = c.resolution_limit;
    std::vector<std::string> calls;
    std::vector<const BmsDescriptionException*> received;
    for (const auto& [name, member] : KindCallbacks()) {
        // The name is copied into the closure as a std::string, so each callback carries its own;
        // all of them record a call and the pointer the same way.
        parser.callbacks.*member = [&calls, &received, name = std::string(name)](ParserObject&,
                                                                              const ParserObject::ErrorPointer& e) {
            calls.push_back(name + " " + Describe(*e));
            received.push_back(e.get());
        };
    }
    parser.Parse(ChartTest::WriteChart(c.text));
    // Each chart raises exactly one error, so exactly one callback may have run, and it must be
    // the one named for that kind.
    EXPECT_EQ(calls, std::vector<std::string>{std::string(c.callback) + " " + c.error});
    ASSERT_EQ(parser.work_data->errors.size(), 1u);
    // The object handed over is the one recorded, not a copy.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], parser.work_data->errors[0].get());
}

// The extended tempo and stop cases use their entry in channels 08 and 09, so the bad definition
// is not also reported as unused; the undefined case defines no #WAV02.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindCallbackTest,
    ::testing::Values(
        KindCallbackCase{"no_beginning_end_random", "#ENDRANDOM\n", "NoBeginningEndRandomException@1", 0},
        KindCallbackCase{"header_collision", "#TITLE a\n#TITLE b\n", "HeaderCollisionException@2", 0},
        KindCallbackCase{"invalid_bpm", "#BPM 0\n", "InvalidBpmException@1", 0},
        KindCallbackCase{"invalid_lnobj", "#LNOBJ 000\n", "InvalidLnobjException@1", 0},
        KindCallbackCase{"object_collision", "#WAV01 a\n#00111:01\n#00111:01\n", "ObjectCollisionException@3", 0},
        KindCallbackCase{"bar_length_change_collision", "#00102:0.5\n#00102:0.5\n",
                         "BarLengthChangeCollisionException@2", 0},
        KindCallbackCase{"invalid_channel_or_header_syntax", "#001:01\n", "InvalidChannelOrHeaderSyntaxException@1", 0},
        KindCallbackCase{"corresponding_end_if_is_noting", "#IF 0\n", "CorrespondingEndIfIsNotingException@1", 0},
        KindCallbackCase{"invalid_random_statement_value", "#SETRANDOM x\n", "InvalidRandomStatementValueException@1",
                         0},
        KindCallbackCase{"corresponding_if_is_noting", "#ENDIF\n", "CorrespondingIfIsNotingException@1", 0},
        KindCallbackCase{"invalid_bar_length_change_value", "#00102:0\n", "InvalidBarLengthChangeValueException@1", 0},
        KindCallbackCase{"invalid_object_expression", "#00111:010\n", "InvalidObjectExpressionException@1", 0},
        KindCallbackCase{"invalid_extended_bpm", "#BPM01 x\n#00108:01\n", "InvalidExtendedBpmException@1", 0},
        KindCallbackCase{"invalid_stop_sequence", "#STOP01 x\n#00109:01\n", "InvalidStopSequenceException@1", 0},
        KindCallbackCase{"undefined_object_used", "#00111:02\n", "UndefinedObjectUsedException@1", 0},
        KindCallbackCase{"defined_object_not_used", "#WAV03 x\n", "DefinedObjectNotUsedException@1", 0},
        KindCallbackCase{"resolution_exceeded_limit", "#WAV01 a\n#00111:010101\n", "ResolutionExceededLimitException@2",
                         2}),
    [](const auto& info) { return std::string(info.param.callback); });

TEST(Parser, CallbacksMaySkipLines)
{
    const std::string path = ChartTest::WriteChart("#BMP01 a.bmp\n#WAV01 a.wav\n#00104:01\n#00111:01\n");
    ParserObject parser;
    parser.callbacks.header_found_callback = [](ParserObject& p, const std::string& name) {
        // Setting skip_line in a found callback drops the line being read: the BMP01 definition
        // and the channel 04 line are never stored, and neither an unused nor an undefined error
        // follows from them.
        p.work_data->skip_line = p.work_data->chart.bmp.IsMatch(name);
    };
    parser.callbacks.channel_found_callback = [](ParserObject& p, Word number) {
        p.work_data->skip_line = Channel::IsBgaChannel(number);
    };
    const auto chart = parser.Parse(path);
    EXPECT_TRUE(parser.work_data->errors.empty());
    EXPECT_EQ(chart->bmp.GetDefinedCount(), 0u);
    EXPECT_EQ(chart->headers.count("BMP01"), 0u);
    EXPECT_EQ(Objects(*chart, 1, "04"), "none");
    EXPECT_EQ(Objects(*chart, 1, "11"), "01");
}

TEST(Parser, CallbackExceptionsLeaveParse)
{
    const std::string path = ChartTest::WriteChart("#TITLE a\n");
    ParserObject parser;
    // An exception thrown from a callback is not caught by Parse.
    parser.callbacks.header_found_callback = [](ParserObject&, const std::string&) { throw std::runtime_error("x"); };
    EXPECT_THROW(parser.Parse(path), std::runtime_error);
}

TEST(Parser, FileThatCannotBeRead)
{
    ParserObject parser;
    const std::string path = ChartTest::PathForThisTest(".missing.bms");
    try {
        parser.Parse(path);
        FAIL();
    } catch (const VELKARO::BL::Parser::FileAccessException& e) {
        EXPECT_EQ(e.GetFilePath(), path);
        // The error number 2 from the failed open is kept in the exception with the path.
        EXPECT_EQ(e.GetErrorNumber(), 2);
    }
    // work_data exists and records the path before reading fails, with no line read.
    ASSERT_TRUE(parser.work_data);
    EXPECT_EQ(parser.work_data->chart.path, path);
    EXPECT_TRUE(parser.work_data->lines.empty());
}

TEST(Parser, SecondParseReplacesTheWorkData)
{
    ParserObject parser;
    parser.Parse(ChartTest::WriteChart("#TITLE a\n#TITLE b\n"));
    EXPECT_EQ(parser.work_data->errors.size(), 1u);
    const auto chart = parser.Parse(ChartTest::WriteChart("#GENRE g\n", ".second.bms"));
    EXPECT_TRUE(parser.work_data->errors.empty());
    EXPECT_EQ(chart->headers.count("TITLE"), 0u);
    // 6 is the level of a chart with no errors; the first parse's error and TITLE are both gone.
    EXPECT_EQ(chart->most_serious_error_level, 6);
}

TEST(Parser, ReturnsACopySharingTheChannels)
{
    ParserObject parser;
    const std::string path = ChartTest::WriteChart("#WAV01 a\n#00111:01\n");
    const auto chart = parser.Parse(path);
    EXPECT_EQ(chart->path, path);
    // The returned chart is a distinct object, yet its channel pointers are the ones in work_data.
    EXPECT_NE(chart.get(), &parser.work_data->chart);
    EXPECT_EQ(chart->bars[1].GetChannels().at(Word("11")), parser.work_data->chart.bars[1].GetChannels().at(Word("11")));
}

TEST(Parser, Utf8ChartsAreConvertedToTheAnsiCodePage)
{
    const std::string title = "caf\xC3\xA9";
    const std::string expected = VyString::Utf8ToAnsi(title);
    // Were the ANSI form equal to the UTF-8 bytes, the conversion checks below would prove
    // nothing.
    ASSERT_NE(expected, title);

    ParserObject parser;
    // With the byte order mark the title and genre are converted; without it and without
    // read_as_utf8 the bytes are kept; with the setting they are converted, and a mark on top
    // converts them only once.
    auto chart = parser.Parse(ChartTest::WriteChart("\xEF\xBB\xBF#TITLE " + title + "\n#GENRE " + title + "\n"));
    EXPECT_EQ(chart->headers.at("TITLE"), expected);
    EXPECT_EQ(chart->headers.at("GENRE"), expected);
    EXPECT_TRUE(parser.work_data->errors.empty());

    chart = parser.Parse(ChartTest::WriteChart("#TITLE " + title + "\n", ".plain.bms"));
    EXPECT_EQ(chart->headers.at("TITLE"), title);

    parser.read_as_utf8 = true;
    chart = parser.Parse(ChartTest::WriteChart("#TITLE " + title + "\n", ".setting.bms"));
    EXPECT_EQ(chart->headers.at("TITLE"), expected);
    chart = parser.Parse(ChartTest::WriteChart("\xEF\xBB\xBF#TITLE " + title + "\n", ".both.bms"));
    EXPECT_EQ(chart->headers.at("TITLE"), expected);
}

TEST(Parser, ShiftJisChartsAreReadAsBytes)
{
    // The second byte of the first character is a backslash; the lead bytes are neither
    // letters nor digits, so they cannot form channel syntax.
    const std::string title = "\x83\x5C\x83\x74\x83\x67";
    ParserObject parser;
    const auto chart =
        parser.Parse(ChartTest::WriteChart("#TITLE " + title + "\r\n#WAV01 " + title + ".wav\r\n#001\x83\x41:01\r\n"));
    EXPECT_EQ(chart->headers.at("TITLE"), title);
    EXPECT_EQ(chart->wav.Get(Word("01")), title + ".wav");
    EXPECT_EQ(Errors(parser), (std::vector<std::string>{"InvalidChannelOrHeaderSyntaxException@3",
                                                        "DefinedObjectNotUsedException@2"}));
}

TEST(Parser, InternalErrorOfTheBaseStatement)
{
    VELKARO::BL::Parser::Statement statement(nullptr);
    ParserObject parser;
    try {
        // The base Statement has no evaluation of its own and throws InternalException carrying
        // the source file and line that raised it.
        statement.EvaluateBy(parser);
        FAIL();
    } catch (const VELKARO::InternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "base\\parser");
        EXPECT_EQ(e.GetLine(), 36u);
    }
}

// Every object with its bar and its time inside the bar, as a reduced fraction.
std::multiset<std::string> TimedObjects(const BmsData& chart)
{
    std::multiset<std::string> objects;
    for (unsigned number = 0; number < BmsData::BarCount; ++number) {
        const Bar& bar = chart.bars[number];
        for (const Channel& channel : bar) {
            // Each filled position is written as a reduced fraction of the resolution, e.g.
            // position 2 of 4 as "1/2", and gcd(0, n) = n makes position 0 "0/1".
            for (uint32_t i = 0; i < channel.GetResolution(); ++i) {
                if (channel.GetObjects()[i] != NullWord) {
                    const uint32_t divisor = std::gcd(i, channel.GetResolution());
                    objects.insert(std::to_string(number) + ":" + channel.GetChannelNumber().ToString() + ":" +
                                   std::to_string(i / divisor) + "/" + std::to_string(channel.GetResolution() / divisor) +
                                   "=" + channel.GetObjects()[i].ToString());
                }
            }
        }
    }
    return objects;
}

TEST(Parser, WrittenTextParsesToTheSameChart)
{
    // Headers, tables, bar lengths on bars 0, 1 and 3, tempo channels 03, 08 and 09, a long-note
    // end, background lines and lines in bar 999.
    const std::string text =
        "#PLAYER 1\n#TITLE Round\n#BPM 150\n#SUBTITLE trip\n#LNOBJ ZZ\n"
        "#WAV01 a.wav\n#WAV02 b.wav\n#BMP01 p.bmp\n#BPM01 75.5\n#STOP01 96\n"
        "#00002:0.75\n#00001:0100000001\n#00001:02\n#00011:01020000\n#0001a:0000ZZ00\n#00003:78\n"
        "#00102:1.5\n#00108:0001\n#00109:01\n#00104:01\n"
        "#00302:0.5\n"
        "#99921:010101\n#99922:0101\n";
    ParserObject parser;
    const auto first = parser.Parse(ChartTest::WriteChart(text));
    ASSERT_EQ(Errors(parser), std::vector<std::string>{});
    // ToString writes the chart back as BMS text, which is parsed again; the written text is
    // printed if that gives errors.
    const std::string written = first->ToString();
    const auto second = parser.Parse(ChartTest::WriteChart(written, ".written.bms"));
    ASSERT_EQ(Errors(parser), std::vector<std::string>{}) << written;

    // Objects are compared by reduced time, since the written text may use other resolutions.
    EXPECT_EQ(TimedObjects(*second), TimedObjects(*first));
    EXPECT_EQ(second->headers, first->headers);
    for (unsigned number = 0; number < BmsData::BarCount; ++number) {
        EXPECT_EQ(second->bars[number].GetLengthRatio(), first->bars[number].GetLengthRatio()) << number;
    }
    EXPECT_DOUBLE_EQ(second->CalculatePlayTime(), first->CalculatePlayTime());
    // Bar 3 holds nothing but its length, so its 0.5 is checked on its own.
    EXPECT_EQ(second->bars[3].GetLengthRatio(), 0.5);
    // Written again, the text holds the same lines (channels may come in another order).
    auto sortedLines = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // Sorting both texts' lines makes the comparison ignore their order.
    EXPECT_EQ(sortedLines(second->ToString()), sortedLines(written));
}

} // namespace

namespace {

// Run by ctest under the Japanese user locale (code page 932).
TEST(ParserJapaneseLocale, Utf8BecomesShiftJisAndShiftJisStaysAsItIs)
{
    ParserObject parser;
    // "あ" in UTF-8 after the mark, then the same title already in Shift-JIS in another file.
    auto chart = parser.Parse(ChartTest::WriteChart("\xEF\xBB\xBF#TITLE \xE3\x81\x82\n#00111:01\n#WAV01 a\n"));
    // The expected title is what the conversion helper gives; under code page 932 it must also be
    // the exact two bytes written here.
    EXPECT_EQ(chart->headers.at("TITLE"), VyString::Utf8ToAnsi("\xE3\x81\x82"));
    if (GetACP() == 932) {
        EXPECT_EQ(chart->headers.at("TITLE"), "\x82\xA0");
    }
    EXPECT_TRUE(parser.work_data->errors.empty());

    // A file without a mark keeps its bytes, including a trailing byte that is a backslash, in the
    // title and the WAV file name.
    chart = parser.Parse(ChartTest::WriteChart("#TITLE \x82\xA0\x83\x5C\n#WAV01 \x83\x5C.wav\n#00111:01\n", ".sjis.bms"));
    EXPECT_EQ(chart->headers.at("TITLE"), "\x82\xA0\x83\x5C");
    EXPECT_EQ(chart->wav.Get(Word("01")), "\x83\x5C.wav");
    EXPECT_TRUE(parser.work_data->errors.empty());
}

} // namespace

// A chart is read from a regular file only: a FIFO would wait for a writer and a device be
// read without end, so both are file errors of the path, as a folder is.
struct NotAFileCase {
    const char* label;
    std::function<std::string()> make;
    int errorNumber;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.label; }

class ChartThatIsNoFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(ChartThatIsNoFile, IsAFileAccessErrorWithoutWaiting)
{
    const std::string path = GetParam().make();
    for (const bool bmson : {false, true}) {
        SCOPED_TRACE(bmson ? "bmson" : "BMS");
        // The thread holds the promise through the shared_ptr too, so it can still set a value
        // after the test has stopped waiting.
        auto result = std::make_shared<std::promise<int>>();
        std::future<int> done = result->get_future();
        // Parsing on a detached thread lets the test give up after 20 seconds instead of hanging;
        // the result is the error number, 0 for no exception, -1 for a wrong path and -2 for any
        // other exception.
        std::thread([path, bmson, result] {
            try {
                if (bmson) {
                    VELKARO::BL::Bmson::Parser().Parse(path);
                } else {
                    ParserObject().Parse(path);
                }
                result->set_value(0);
            } catch (const VELKARO::BL::Parser::FileAccessException& e) {
                result->set_value(e.GetFilePath() == path ? e.GetErrorNumber() : -1);
            } catch (...) {
                result->set_value(-2);
            }
        }).detach();
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // A reader still waiting at the FIFO gets its end of file and lets the test end.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
            FAIL() << "the parse of " << path << " did not end";
        }
        EXPECT_EQ(done.get(), GetParam().errorNumber);
    }
    // The FIFO is the only path the test created, so it alone is removed.
    if (std::string(GetParam().label) == "Fifo") {
        ::unlink(path.c_str());
    }
}

// A FIFO and a device must give EINVAL and a folder EACCES, each with both the BMS and the bmson
// parser.
INSTANTIATE_TEST_SUITE_P(
    Mend, ChartThatIsNoFile,
    ::testing::Values(NotAFileCase{"Fifo",
                                   [] {
                                       // A FIFO left from an earlier run is removed first, so
                                       // mkfifo can create it again.
                                       const std::string path = ChartTest::PathForThisTest(".fifo");
                                       ::unlink(path.c_str());
                                       EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                       return path;
                                   },
                                   EINVAL},
                      NotAFileCase{"Device", [] { return std::string("/dev/zero"); }, EINVAL},
                      NotAFileCase{"Folder", [] { return std::string(VY_TEST_BINARY_DIR); }, EACCES}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Parser, LineLongerThanAnyBarCanHoldIsSkippedAndTheRestRead)
{
    // Longer than the longest line a bar of the resolution limit could need: the line is
    // reported at its number and skipped, and nothing of it is kept.
    struct Case {
        const char* label;
        std::string text;
        std::map<std::string, std::string> headers;
        size_t lines;
    };
    // Each case has a second line of 200000 characters: zeros to the end of the file, a comment,
    // or a header value ending in CR LF.
    const std::vector<Case> cases = {
        {"zeros to the end of the file", "#TITLE a\n" + std::string(200000, '\0'), {{"TITLE", "a"}}, 2},
        {"a comment before more headers", "#TITLE a\n" + std::string(200000, 'x') + "\n#ARTIST b\n",
         {{"TITLE", "a"}, {"ARTIST", "b"}}, 3},
        {"a header ending in CR LF", "#TITLE a\r\n#GENRE " + std::string(200000, 'y') + "\r\n#ARTIST b\r\n",
         {{"TITLE", "a"}, {"ARTIST", "b"}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ParserObject parser;
        // With a limit of 1000 the longest channel line a bar could need is short, so 200000
        // characters are far past it.
        parser.resolution_limit = 1000;
        const std::string path = ChartTest::WriteChart(c.text);
        const auto chart = parser.Parse(path);
        EXPECT_EQ(chart->headers, c.headers);
        EXPECT_EQ(parser.work_data->lines.size(), c.lines);
        ASSERT_EQ(parser.work_data->errors.size(), 1u);
        const auto& error = *parser.work_data->errors[0];
        EXPECT_EQ(error.GetRawLine().number, 2);
        // The error and the line list keep an empty text for the long line, and reading resumes at
        // the line after it.
        EXPECT_EQ(error.GetRawLine().text, "");
        EXPECT_EQ(error.GetErrorLevel(), 3);
        // The message is LineTooLong formatted with 67536, at level 3.
        EXPECT_EQ(error.GetMessage(), VELKARO::Utility::Format(
                                          VELKARO::StringTable::Message::Parser::LineTooLong.GetString(), 67536));
        EXPECT_EQ(parser.work_data->lines[1]->text, "");
        // The cases share one path, so each removes its chart before the next writes it.
        std::remove(path.c_str());
    }
    // A bar of 1000 objects is a line of 2007 bytes and more, which is read.
    ParserObject parser;
    parser.resolution_limit = 1000;
    const std::string longest = "#00111:" + std::string(2000, '1') + "\n";
    // "#00111:" and 2000 digits make the line that 1000 objects need, and it is read whole: 2000
    // characters of objects.
    EXPECT_EQ(Objects(*parser.Parse(ChartTest::WriteChart("#WAV11 a.wav\n" + longest)), 1, "11").size(), 2000u);
}

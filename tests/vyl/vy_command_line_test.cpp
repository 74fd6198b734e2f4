/*
 * Tests for VyCommandLine, built from three tables of cases and a few single tests. The first
 * table checks that SplitWords breaks a string into words and that Parse, with no options defined,
 * returns those same words. The second defines options through a callback and expects MatchWords
 * either to return the operands or to throw an exception whose Dump names the fault. The single
 * tests check what each option records, results carried over to a later parse, argument arrays,
 * and the flag setters. The third table checks OperandToInteger and OperandToDouble, including
 * their type and range errors.
 */
#include "vy_gtest.h"
#include "vyl/vy_command_line.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// One row of the split table: label names the generated test, text is the input, words the
// expected result.
struct SplitCase {
    const char* label;
    std::string text;
    Words words;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row prints its label
// instead of raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class CommandLineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplitTest, GivesTheWords)
{
    EXPECT_EQ(VyCommandLine::SplitWords(GetParam().text), GetParam().words);
    // With no option defined, Parse returns every word as an operand.
    VyCommandLine commandLine;
    EXPECT_EQ(commandLine.Parse(GetParam().text), GetParam().words);
}

// Blanks and tabs separate words, and a run of them counts once. A trailing run adds nothing, but
// a leading one yields an empty first word. Quotes group blanks and are dropped, and an unclosed
// quote runs to the end. A backslash matters only before a quote: "a\\\"b" in source, that is a,
// two backslashes, a quote and b, yields the single word a\"b. Bytes above 0x7F pass unchanged
// even when a backslash byte follows them.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineSplitTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"OneWord", "a", {"a"}},
        SplitCase{"Blank", "a b", {"a", "b"}},
        SplitCase{"RunOfBlanks", "a  b", {"a", "b"}},
        SplitCase{"Tab", "a\tb", {"a", "b"}},
        SplitCase{"MixedRun", "a \t \tb", {"a", "b"}},
        SplitCase{"TrailingBlanks", "a b  ", {"a", "b"}},
        SplitCase{"LeadingBlankGivesEmptyWord", " a", {"", "a"}},
        SplitCase{"LeadingRun", "  \ta", {"", "a"}},
        SplitCase{"QuotesGroup", "\"x y\" z", {"x y", "z"}},
        SplitCase{"QuotedTab", "\"x\ty\"", {"x\ty"}},
        SplitCase{"QuotesInsideWord", "a\"b c\"d", {"ab cd"}},
        SplitCase{"EmptyQuotesThenBlank", "\"\" a", {"", "a"}},
        SplitCase{"EmptyQuotesAtEnd", "a \"\"", {"a"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "a \"b c", {"a", "b c"}},
        SplitCase{"EscapedQuote", "a\\\"b", {"a\"b"}},
        SplitCase{"EscapedQuoteInQuotes", "\"a\\\" b\"", {"a\" b"}},
        SplitCase{"BackslashStays", "a\\b", {"a\\b"}},
        SplitCase{"TrailingBackslash", "a\\", {"a\\"}},
        SplitCase{"TwoBackslashesBeforeQuote", "a\\\\\"b", {"a\\\"b"}},
        SplitCase{"WindowsPath", "\"C:\\My Charts\\x.bms\" y.bme", {"C:\\My Charts\\x.bms", "y.bme"}},
        SplitCase{"HighBytesPass", "\x83\x5c \x82\xa0", {"\x83\x5c", "\x82\xa0"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A command line with the options a test defines, and the outcome of matching it.
struct MatchCase {
    const char* label;
    // Null in the rows that define no option; the test then matches against an empty definition.
    std::function<void(VyCommandLine&)> define;
    Words words;
    Words operands;                       // when it succeeds
    std::string dump;                 // when it fails: the exception's Dump
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.label; }

class CommandLineMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CommandLineMatchTest, MatchesOrNamesTheFault)
{
    VyCommandLine commandLine;
    if (GetParam().define) {
        GetParam().define(commandLine);
    }
    // An empty dump selects the success path, so no failing row can expect an empty Dump.
    if (GetParam().dump.empty()) {
        EXPECT_EQ(commandLine.MatchWords(GetParam().words), GetParam().operands);
        return;
    }
    try {
        commandLine.MatchWords(GetParam().words);
        FAIL() << "no exception";
    } catch (const VyCommandLine::Exception& e) {
        EXPECT_EQ(e.Dump(), GetParam().dump);
        // The text from what() is the same fixed string in every failing row; only Dump tells the
        // faults apart.
        EXPECT_STREQ(e.what(), "VyException");
    }
}

// The rows below show that the three flags are, in order, repeatable, negatable and indispensable:
// RepeatableSwitchTwice, NegatedSpellingClashes and IndispensableMissing each set one of them.
void Verbose(VyCommandLine& c) { c.DefineSwitch("verbose", false, false, false)->AddName("v"); }
// An option that takes exactly one operand, as OperandMissing and OptionTakesItsOperand show.
void Output(VyCommandLine& c) { c.DefineOptionWithOperand("output", false, false, false)->AddName("o"); }

// SpellingsClash passes no words, and its define callback runs outside the try block. The
// duplicate spelling is therefore only reported once MatchWords runs; if defining it threw, the
// test would fail with an uncaught exception. OperandMayNotStartWithDash shows that a word
// starting with a dash is never taken as an operand, so "-5" leaves the option short.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineMatchTest,
    ::testing::Values(
        MatchCase{"NoOptionsAllOperands", nullptr, {"a", "", "b"}, {"a", "", "b"}, ""},
        MatchCase{"UnknownOption", nullptr, {"a", "-x", "b"}, {},
                  "class VyCommandLine::UnknownOptionSpecifiedException ; specified string : -x"},
        MatchCase{"LoneDashIsUnknown", nullptr, {"-"}, {},
                  "class VyCommandLine::UnknownOptionSpecifiedException ; specified string : -"},
        MatchCase{"LoneDashWithEmptySpelling",
                  [](VyCommandLine& c) { c.DefineSwitch("empty", false, false, false)->AddName(""); },
                  {"-", "a"}, {"a"}, ""},
        MatchCase{"SwitchIsNoOperand", Verbose, {"a", "-v", "b"}, {"a", "b"}, ""},
        MatchCase{"SwitchTwice", Verbose, {"-v", "-v"}, {},
                  "class VyCommandLine::OptionDuplicatedSpecifyException ; option : v"},
        MatchCase{"RepeatableSwitchTwice",
                  [](VyCommandLine& c) { c.DefineSwitch("verbose", true, false, false)->AddName("v"); },
                  {"-v", "x", "-v"}, {"x"}, ""},
        MatchCase{"OptionTakesItsOperand", Output, {"-o", "out.wav", "in.bms"}, {"in.bms"}, ""},
        MatchCase{"OperandMissing", Output, {"in.bms", "-o"}, {},
                  "class VyCommandLine::OperandCountException ; option : o"},
        MatchCase{"OperandMayNotStartWithDash", Output, {"-o", "-5"}, {},
                  "class VyCommandLine::OperandCountException ; option : o"},
        MatchCase{"NegatedFormUnknownWhenNotNegatable", Verbose, {"-v-"}, {},
                  "class VyCommandLine::UnknownOptionSpecifiedException ; specified string : -v-"},
        MatchCase{"SpellingsClash",
                  [](VyCommandLine& c) {
                      // Two options may share the spelling "x" while they are being defined; the
                      // clash surfaces only when matching.
                      c.DefineSwitch("a", false, false, false)->AddName("x");
                      c.DefineSwitch("b", false, false, false)->AddName("x");
                  },
                  {}, {}, "class VyCommandLine::OptionDuplicateDefinitionException ; option : x"},
        MatchCase{"NegatedSpellingClashes",
                  [](VyCommandLine& c) {
                      // Because a is negatable it also claims "x-", so b's plain spelling "x-"
                      // clashes with it.
                      c.DefineSwitch("a", false, true, false)->AddName("x");
                      c.DefineSwitch("b", false, false, false)->AddName("x-");
                  },
                  {}, {}, "class VyCommandLine::OptionDuplicateDefinitionException ; option : x-"},
        MatchCase{"IndispensableMissing",
                  [](VyCommandLine& c) { c.DefineSwitch("needed", false, false, true)->AddName("n"); },
                  {"a"}, {}, "class VyCommandLine::IndispensableOptionIsNoneException ; option : needed"},
        MatchCase{"IndispensableGiven",
                  [](VyCommandLine& c) { c.DefineSwitch("needed", false, false, true)->AddName("n"); },
                  {"-n", "a"}, {"a"}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VyCommandLine, ParseReportsTheUnknownOptionAsWritten)
{
    VyCommandLine commandLine;
    try {
        // Quotes around -x are removed while splitting, so the word is still read as an option,
        // and the exception reports it without quotes.
        commandLine.Parse("a.bms \"-x\" b.bms");
        FAIL() << "no exception";
    } catch (const VyCommandLine::UnknownOptionSpecifiedException& e) {
        EXPECT_EQ(e.GetSpecifiedString(), "-x");
    }
}

TEST(VyCommandLine, ResultsRecordSpecifiedNegatedAndOperands)
{
    VyCommandLine commandLine;
    // A negatable switch with two spellings; "-quiet-" below selects the negated form through its
    // long spelling.
    auto quiet = commandLine.DefineSwitch("quiet", false, true, false);
    quiet->AddName("q");
    quiet->AddName("quiet");
    auto output = commandLine.DefineOptionWithOperand("output", true, false, false);
    output->AddName("o");
    auto unused = commandLine.DefineSwitch("unused", false, false, false);
    unused->AddName("u");

    // Tracing the words: -quiet- sets quiet as specified and negated, -o takes a.wav, x is the
    // only free word, and the repeatable -o then takes b.wav.
    EXPECT_EQ(commandLine.Parse("-quiet- -o a.wav x -o b.wav"), Words({"x"}));
    EXPECT_TRUE(quiet->GetResult().specified);
    EXPECT_TRUE(quiet->GetResult().negated);
    EXPECT_TRUE(output->GetResult().specified);
    EXPECT_FALSE(output->GetResult().negated);
    // A repeated option keeps the operands of its last use.
    EXPECT_EQ(output->GetResult().operands, Words({"b.wav"}));
    EXPECT_FALSE(unused->GetResult().specified);
}

// Results stay on the options between Parse calls, so a second -v counts as a duplicate of the
// first.
TEST(VyCommandLine, SecondMatchCountsEarlierResults)
{
    VyCommandLine commandLine;
    commandLine.DefineSwitch("verbose", false, false, false)->AddName("v");
    EXPECT_EQ(commandLine.Parse("-v a"), Words({"a"}));
    EXPECT_THROW(commandLine.Parse("-v"), VyCommandLine::OptionDuplicatedSpecifyException);
}

TEST(VyCommandLine, ArgumentsAreWordsAsTheyStand)
{
    VyCommandLine commandLine;
    const char* arguments[] = {"a b", "\"c\"", ""};
    // ParseArguments takes each word as given: it does no splitting or quote removal and keeps
    // empty words.
    EXPECT_EQ(commandLine.ParseArguments(3, arguments), Words({"a b", "\"c\"", ""}));
}

TEST(VyCommandLine, OptionFlagsCanBeChanged)
{
    VyCommandLine commandLine;
    // The second argument is the operand count; this option takes two operands on each use.
    auto option = commandLine.DefineOption("two", 2, false, false, false);
    option->AddName("t");
    EXPECT_EQ(option->GetName(), "two");
    EXPECT_EQ(option->GetOperandCount(), 2u);
    option->SetRepeatable(true);
    option->SetNegatable(true);
    option->SetIndispensable(true);
    EXPECT_TRUE(option->IsRepeatable());
    EXPECT_TRUE(option->IsNegatable());
    EXPECT_TRUE(option->IsIndispensable());
    // Tracing the words: -t takes 1 and 2, 3 is free, and -t- takes 4 and 5 and marks the result
    // negated. The second use is accepted only because SetRepeatable ran after the definition,
    // just as SwitchTwice fails for a switch that is not repeatable.
    EXPECT_EQ(commandLine.Parse("-t 1 2 3 -t- 4 5"), Words({"3"}));
    EXPECT_EQ(option->GetResult().operands, Words({"4", "5"}));
    EXPECT_TRUE(option->GetResult().negated);
}

} // namespace

namespace {

struct OperandCase {
    const char* label;
    // A row that succeeds checks its own value inside convert, through ExpectInteger or
    // ExpectDouble.
    std::function<void()> convert;
    std::string dump; // empty when the conversion succeeds
};

void PrintTo(const OperandCase& c, std::ostream* os) { *os << c.label; }

class CommandLineOperandTest : public ::testing::TestWithParam<OperandCase> {};

TEST_P(CommandLineOperandTest, ConvertsOrNamesTheFault)
{
    if (GetParam().dump.empty()) {
        // Only the absence of an exception is checked here; a wrong value fails inside convert.
        EXPECT_NO_THROW(GetParam().convert());
        return;
    }
    try {
        GetParam().convert();
        FAIL() << "converted";
    } catch (const VyCommandLine::Exception& e) {
        EXPECT_EQ(e.Dump(), GetParam().dump);
    }
}

// The option name "n" (and "v" for doubles below) is the name that each expected Dump quotes.
void ExpectInteger(const char* operand, int32_t minimum, int32_t maximum, int32_t expected)
{
    EXPECT_EQ(VyCommandLine::OperandToInteger("n", operand, minimum, maximum), expected);
}

void ExpectDouble(const char* operand, double minimum, double maximum, double expected)
{
    EXPECT_EQ(VyCommandLine::OperandToDouble("v", operand, minimum, maximum), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, CommandLineOperandTest,
    ::testing::Values(
        OperandCase{"Integer", [] { ExpectInteger("42", 0, 100, 42); }, ""},
        OperandCase{"NegativeInteger", [] { ExpectInteger("-5", -10, 10, -5); }, ""},
        OperandCase{"IntegerBounds", [] { ExpectInteger("100", 0, 100, 100); }, ""},
        OperandCase{"IntegerTrailing", [] { VyCommandLine::OperandToInteger("n", "12x", 0, 100); },
                    "class VyCommandLine::OperandTypeException ; option : n ; operand : 12x ; require type : int"},
        OperandCase{"IntegerEmpty", [] { VyCommandLine::OperandToInteger("n", "", 0, 100); },
                    "class VyCommandLine::OperandTypeException ; option : n ; operand :  ; require type : int"},
        OperandCase{"IntegerAbove", [] { VyCommandLine::OperandToInteger("n", "101", 0, 100); },
                    "class VyCommandLine::OperandRangeException<int> ; option : n ; operand : 101 ; max : 100 ; min : 0"},
        OperandCase{"IntegerBelow", [] { VyCommandLine::OperandToInteger("n", "-11", -10, 10); },
                    "class VyCommandLine::OperandRangeException<int> ; option : n ; operand : -11 ; max : 10 ; min : -10"},
        OperandCase{"Double", [] { ExpectDouble("0.25", 0.0, 1.0, 0.25); }, ""},
        OperandCase{"DoubleText", [] { VyCommandLine::OperandToDouble("v", "abc", 0.0, 1.0); },
                    "class VyCommandLine::OperandTypeException ; option : v ; operand : abc ; require type : double"},
        OperandCase{"DoubleAbove", [] { VyCommandLine::OperandToDouble("v", "1.5", 0.0, 1.0 / 3.0); },
                    "class VyCommandLine::OperandRangeException<double> ; option : v ; operand : 1.5 ; max : 0.333333 ; min : 0"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

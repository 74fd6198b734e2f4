/*
 * Tests the VyJson parser: the values it builds, the line and source text each value records,
 * string unescaping, the errors it raises with their lines and offending bytes, its nesting limit
 * and its memory use. ParseText runs a fresh Parser over a string and returns the root. Typed
 * access goes through CastTo, which throws BadCastException on a type mismatch. Escapes and faults
 * come from tables, one named test per row. The last tests parse very deep or very large input,
 * one on a worker thread and one measuring the heap with mallinfo2.
 */
#include "vy_gtest.h"
#include "vyl/vy_json.h"
#include "vyl/vy_thread.h"

#include <malloc.h>
#include <string>

namespace {

using namespace VyJson;

// Uses a new Parser for each call, so no state carries over between tests. The returned root holds
// the whole tree.
std::shared_ptr<Value> ParseText(const std::string& text)
{
    Parser parser;
    return parser.Parse(text);
}

TEST(VyJson, BareNumberIsARoot)
{
    auto root = ParseText("42");
    EXPECT_EQ(root->CastTo<Number>().GetValue(), 42.0);
    EXPECT_EQ(root->GetLine(), 1);
    // GetText is the slice of input the value was parsed from; a bare root number keeps its digits
    // as written.
    EXPECT_EQ(root->GetText(), "42");
    EXPECT_EQ(root->GetTypeInfo(), typeid(Number));
}

TEST(VyJson, ValuesKnowTheirLinesAndTexts)
{
    const std::string text =
        "{\r\n"
        "  \"info\": {\"title\": \"a\\u00e9\",\n"
        "    \"level\":\n"
        "      12.5e1},\n"
        "  \"lines\" : [ null,\n"
        "true , false ],\n"
        "  \"empty\": [], \"none\": {}\n"
        "}\n";
    auto root = ParseText(text);
    const auto& map = root->CastTo<HashTable>().GetMap();
    EXPECT_EQ(root->GetLine(), 1);
    // The root's text stops at its closing brace, so only the final line feed is left out.
    EXPECT_EQ(root->GetText(), text.substr(0, text.size() - 1));
    ASSERT_EQ(map.size(), 4u);

    const auto& info = map.at("info")->CastTo<HashTable>();
    EXPECT_EQ(info.GetLine(), 2);
    // A nested object's text keeps its inner line feeds and indentation exactly as they appear in
    // the input.
    EXPECT_EQ(info.GetText(), "{\"title\": \"a\\u00e9\",\n    \"level\":\n      12.5e1}");
    const auto& title = info.GetMap().at("title")->CastTo<String>();
    EXPECT_EQ(title.GetValue(), "a\xC3\xA9");
    EXPECT_EQ(title.GetText(), "\"a\\u00e9\"");
    EXPECT_EQ(title.GetLine(), 2);
    const auto& level = info.GetMap().at("level")->CastTo<Number>();
    EXPECT_EQ(level.GetValue(), 125.0);
    EXPECT_EQ(level.GetLine(), 4);
    EXPECT_EQ(level.GetText(), "12.5e1");

    const auto& lines = map.at("lines")->CastTo<Array>();
    EXPECT_EQ(lines.GetLine(), 5);
    EXPECT_EQ(lines.GetText(), "[ null,\ntrue , false ]");
    ASSERT_EQ(lines.GetVector().size(), 3u);
    EXPECT_EQ(lines.GetVector()[0]->GetTypeInfo(), typeid(Null));
    EXPECT_EQ(lines.GetVector()[0]->GetText(), "null");
    EXPECT_EQ(lines.GetVector()[0]->GetLine(), 5);
    EXPECT_TRUE(lines.GetVector()[1]->CastTo<Boolean>().GetValue());
    EXPECT_EQ(lines.GetVector()[1]->GetLine(), 6);
    EXPECT_FALSE(lines.GetVector()[2]->CastTo<Boolean>().GetValue());
    EXPECT_EQ(lines.GetVector()[2]->GetText(), "false");

    EXPECT_TRUE(map.at("empty")->CastTo<Array>().GetVector().empty());
    EXPECT_EQ(map.at("empty")->GetText(), "[]");
    EXPECT_TRUE(map.at("none")->CastTo<HashTable>().GetMap().empty());
    EXPECT_EQ(map.at("none")->GetLine(), 7);
}

TEST(VyJson, TrailingCommasAreAccepted)
{
    // A comma before the closing bracket or brace is accepted, even with whitespace and a line
    // feed before the bracket. The count stays at one element.
    EXPECT_EQ(ParseText("[1,]")->CastTo<Array>().GetVector().size(), 1u);
    EXPECT_EQ(ParseText("[1 , \n ]")->CastTo<Array>().GetVector().size(), 1u);
    EXPECT_EQ(ParseText("{\"a\":1,}")->CastTo<HashTable>().GetMap().size(), 1u);
}

TEST(VyJson, LastOfDuplicateKeysWins)
{
    auto root = ParseText("{\"a\": 1, \"b\": 2, \"a\": \"x\"}");
    const auto& map = root->CastTo<HashTable>().GetMap();
    // The second "a" replaces the first instead of adding an entry, even though its type differs.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("a")->CastTo<String>().GetValue(), "x");
}

TEST(VyJson, TextEndsAtTheFirstNul)
{
    // The string holds 11 bytes with a NUL right after "[1]". Parsing stops there, so "garbage"
    // raises no error after the root.
    auto root = ParseText(std::string("[1]\0garbage", 11));
    EXPECT_EQ(root->GetText(), "[1]");
}

TEST(VyJson, ParserCanBeUsedAgainAndStartsOnLineOne)
{
    Parser parser;
    EXPECT_THROW(parser.Parse("\n\n["), UnexpectedTokenException);
    auto root = parser.Parse("\n7");
    EXPECT_EQ(root->GetLine(), 2);
}

TEST(VyJson, ValuesOutliveTheParserAndTheText)
{
    std::shared_ptr<Value> kept;
    {
        std::string text = "{\"k\": [\"v\"]}";
        Parser parser;
        auto root = parser.Parse(text);
        kept = root->CastTo<HashTable>().GetMap().at("k")->CastTo<Array>().GetVector()[0];
        // Overwriting the source after parsing leaves the kept value's text and string unchanged,
        // so values keep the text themselves.
        text.assign(text.size(), 'x');
    }
    EXPECT_EQ(kept->GetText(), "\"v\"");
    EXPECT_EQ(kept->CastTo<String>().GetValue(), "v");
}

TEST(VyJson, CastToAnotherClassNamesBothClassesAndTheLine)
{
    auto root = ParseText("[\n\"12\"]");
    const auto& element = *root->CastTo<Array>().GetVector()[0];
    try {
        element.CastTo<Number>();
        FAIL() << "a string cast to a number";
    } catch (const BadCastException& e) {
        EXPECT_EQ(e.GetLine(), 2);
        EXPECT_EQ(e.GetRequiredType(), typeid(Number));
        EXPECT_EQ(e.GetActualType(), typeid(String));
        EXPECT_EQ(e.Dump(), "class VyJson::BadCastException");
        // what() gives only the base class name, while Dump gives the concrete class.
        EXPECT_STREQ(e.what(), "VyException");
    }
    EXPECT_EQ(VyUtility::ClassNameOf(typeid(HashTable)), "class VyJson::HashTable");
}

struct DecodeCase {
    const char* label;
    std::string text;
    std::string decoded;
};

// Names the case in gtest's output.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class JsonStringTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JsonStringTest, Decodes)
{
    auto root = ParseText(GetParam().text);
    EXPECT_EQ(root->CastTo<String>().GetValue(), GetParam().decoded);
    // The text always stays the raw quoted source, escapes included.
    EXPECT_EQ(root->GetText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, JsonStringTest,
    ::testing::Values(
        DecodeCase{"Plain", "\"abc\"", "abc"},
        DecodeCase{"Empty", "\"\"", ""},
        DecodeCase{"ControlEscapes", "\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
        DecodeCase{"QuoteBackslashSlash", "\"\\\"\\\\\\/\"", "\"\\/"},
        DecodeCase{"UnknownEscapeGivesTheByte", "\"\\q\"", "q"},
        DecodeCase{"RawTabAndCrStay", "\"a\tb\rc\"", "a\tb\rc"},
        DecodeCase{"HighBytesPass", "\"\x82\xa0\xe9\x80\"", "\x82\xa0\xe9\x80"},
        DecodeCase{"OneByteEscape", "\"\\u0041\"", "A"},
        DecodeCase{"TwoByteEscape", "\"\\u00e9\"", "\xC3\xA9"},
        DecodeCase{"UpperCaseHex", "\"\\u00E9\"", "\xC3\xA9"},
        DecodeCase{"ThreeByteEscape", "\"\\u3042\"", "\xE3\x81\x82"},
        DecodeCase{"LastTwoByteCode", "\"\\u07ff\"", "\xDF\xBF"},
        DecodeCase{"SurrogatePair", "\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        DecodeCase{"HighestCodePoint", "\"\\udbff\\udfff\"", "\xF4\x8F\xBF\xBF"},
        DecodeCase{"LoneHighSurrogate", "\"\\ud83dx\"", "?x"},
        DecodeCase{"HighSurrogateAtTheEnd", "\"\\ud83d\"", "?"},
        DecodeCase{"EscapedNul", "\"a\\u0000b\"", std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.label); });

// The kind of exception a fault case expects.
enum class Fault { UnexpectedToken, NumberFormat, UnicodeFormat, TooDeep };

struct FaultCase {
    const char* label;
    std::string text;
    Fault fault;
    int32_t line;
    char token; // for the unexpected tokens
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class JsonFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Each handler checks that the expected kind was thrown and checks its line. The two kinds that
// carry a token also check the byte where parsing stopped, with '\0' meaning the input ran out.
TEST_P(JsonFaultTest, IsReportedWithItsLine)
{
    const FaultCase& c = GetParam();
    try {
        ParseText(c.text);
        FAIL() << "parsed";
    } catch (const NestingTooDeepException& e) {
        EXPECT_EQ(c.fault, Fault::TooDeep);
        EXPECT_EQ(e.GetLine(), c.line);
        EXPECT_EQ(e.GetToken(), c.token);
    } catch (const UnexpectedTokenException& e) {
        EXPECT_EQ(c.fault, Fault::UnexpectedToken);
        EXPECT_EQ(e.GetLine(), c.line);
        EXPECT_EQ(e.GetToken(), c.token);
    } catch (const NumberFormatException& e) {
        EXPECT_EQ(c.fault, Fault::NumberFormat);
        EXPECT_EQ(e.GetLine(), c.line);
    } catch (const UnicodeFormatException& e) {
        EXPECT_EQ(c.fault, Fault::UnicodeFormat);
        EXPECT_EQ(e.GetLine(), c.line);
    }
}

// The limit is pinned here, not read back from the constant: bmson charts rely on 512 levels.
constexpr int DepthLimit = 512;
const std::string Deep = std::string(DepthLimit, '[') + "\n{" + std::string(DepthLimit, ']');

// A byte order mark and a form feed are not skipped as whitespace. A number ends at a leading
// zero, a letter or a second point, and the byte after it must then be a separator. A point or
// exponent without digits, a lone minus or an out-of-range value such as 1e999 raises a number
// format error. Literals must match whole and in lower case, and a wrong literal is reported at
// its first byte.
INSTANTIATE_TEST_SUITE_P(
    Faults, JsonFaultTest,
    ::testing::Values(
        FaultCase{"EmptyText", "", Fault::UnexpectedToken, 1, '\0'},
        FaultCase{"OnlyWhitespace", " \n\t\r\n ", Fault::UnexpectedToken, 3, '\0'},
        FaultCase{"CannotStartAValue", "\n  @", Fault::UnexpectedToken, 2, '@'},
        FaultCase{"ByteOrderMarkIsNoWhitespace", "\xEF\xBB\xBF{}", Fault::UnexpectedToken, 1, '\xEF'},
        FaultCase{"FormFeedIsNoWhitespace", "\f1", Fault::UnexpectedToken, 1, '\f'},
        FaultCase{"LeadingZero", "01", Fault::UnexpectedToken, 1, '1'},
        FaultCase{"LetterAfterNumber", "12true", Fault::UnexpectedToken, 1, 't'},
        FaultCase{"SecondPoint", "1.5.3", Fault::UnexpectedToken, 1, '.'},
        FaultCase{"NoDigitAfterPoint", "1.", Fault::NumberFormat, 1, 0},
        FaultCase{"NoExponentDigits", "1e", Fault::NumberFormat, 1, 0},
        FaultCase{"NoDigitAfterExponentSign", "[\n1e+]", Fault::NumberFormat, 2, 0},
        FaultCase{"LoneMinus", "-", Fault::NumberFormat, 1, 0},
        FaultCase{"MinusLetter", "-a", Fault::NumberFormat, 1, 0},
        FaultCase{"PlusIsNoNumber", "+1", Fault::UnexpectedToken, 1, '+'},
        FaultCase{"TooLarge", "\n1e999", Fault::NumberFormat, 2, 0},
        FaultCase{"TruncatedNull", "nul", Fault::UnexpectedToken, 1, 'n'},
        FaultCase{"UpperCaseLiteral", "True", Fault::UnexpectedToken, 1, 'T'},
        FaultCase{"WrongLiteral", "[fals]", Fault::UnexpectedToken, 1, 'f'},
        FaultCase{"LiteralRunsOn", "nullx", Fault::UnexpectedToken, 1, 'x'},
        FaultCase{"ColonAfterRootLiteral", "null:", Fault::UnexpectedToken, 1, ':'},
        FaultCase{"AfterTheRoot", "{}\n\n x", Fault::UnexpectedToken, 3, 'x'},
        FaultCase{"SecondRoot", "1 2", Fault::UnexpectedToken, 1, '2'},
        FaultCase{"LeadingComma", "[,1]", Fault::UnexpectedToken, 1, ','},
        FaultCase{"DoubleComma", "[1,,2]", Fault::UnexpectedToken, 1, ','},
        FaultCase{"MissingComma", "[1\n 2]", Fault::UnexpectedToken, 2, '2'},
        FaultCase{"UnclosedArray", "[1,\n2", Fault::UnexpectedToken, 2, '\0'},
        FaultCase{"KeyNotAString", "{\n a: 1}", Fault::UnexpectedToken, 2, 'a'},
        FaultCase{"MissingColon", "{\"a\" 1}", Fault::UnexpectedToken, 1, '1'},
        FaultCase{"MissingValue", "{\"a\":}", Fault::UnexpectedToken, 1, '}'},
        FaultCase{"WrongSeparator", "{\"a\":1;}", Fault::UnexpectedToken, 1, ';'},
        FaultCase{"UnclosedObject", "{\"a\":1", Fault::UnexpectedToken, 1, '\0'},
        FaultCase{"LineFeedInString", "[\n\"ab\ncd\"]", Fault::UnexpectedToken, 2, '\n'},
        FaultCase{"UnclosedString", "\"abc", Fault::UnexpectedToken, 1, '\0'},
        FaultCase{"LineFeedAfterBackslash", "\"a\\\n\"", Fault::UnexpectedToken, 1, '\n'},
        FaultCase{"TextEndsAfterBackslash", "\n\"a\\", Fault::UnexpectedToken, 2, '\0'},
        FaultCase{"LowSurrogateFirst", "\n\"\\ude00\"", Fault::UnicodeFormat, 2, 0},
        FaultCase{"TooFewHexDigits", "\"\\u00xy\"", Fault::UnicodeFormat, 1, 0},
        FaultCase{"HexDigitsCutByTheEnd", "\"\\u00", Fault::UnicodeFormat, 1, 0},
        FaultCase{"HighThenNoLowSurrogate", "\"\\ud83d\\u0041\"", Fault::UnicodeFormat, 1, 0},
        FaultCase{"HighThenBrokenEscape", "\"\\ud83d\\uzz\"", Fault::UnicodeFormat, 1, 0},
        FaultCase{"NestedOneTooDeep", Deep, Fault::TooDeep, 2, '{'}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VyJson, NestingUpToTheBoundParses)
{
    const int depth = DepthLimit;
    // Exactly at the limit: 512 nested arrays still parse.
    auto root = ParseText(std::string(depth, '[') + std::string(depth, ']'));
    const Value* value = root.get();
    // Taking 511 steps reaches the innermost array, which must be empty.
    for (int level = 1; level < depth; ++level) {
        value = value->CastTo<Array>().GetVector().at(0).get();
    }
    EXPECT_TRUE(value->CastTo<Array>().GetVector().empty());
}

// A hostile chart nested a million levels deep ends with an error, also on a worker
// thread's stack, instead of running out of stack.
TEST(VyJson, HostileNestingFailsCleanlyOnAWorkerThread)
{
    const std::string text = std::string(1000000, '[') + std::string(1000000, ']');
    bool tooDeep = false;
    VyFunctionThread worker([&] {
        try {
            ParseText(text);
        } catch (const NestingTooDeepException& e) {
            tooDeep = e.GetToken() == '[' && e.GetLine() == 1;
        }
    });
    worker.Start();
    worker.Wait();
    EXPECT_TRUE(tooDeep);
}

// Uses glibc's mallinfo2: uordblks counts bytes allocated in the heap and hblkhd bytes in
// separately mapped blocks. Together they give the bytes currently in use.
size_t HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Every value shares one copy of the text: the source texts add up to the text's length
// times the nesting depth, the memory that holds them does not.
TEST(VyJson, MemoryStaysLinearInTheTextsLength)
{
    const int depth = 400;
    const std::string inner(200000, 'x');
    // The text is 400 + 1 + 200000 + 1 + 400 = 200802 bytes. One copy per level would need about
    // 80 million bytes, while the bound of 4 times the text is about 800 thousand.
    const std::string text = std::string(depth, '[') + "\"" + inner + "\"" + std::string(depth, ']');
    const size_t before = HeapInUse();
    auto root = ParseText(text);
    const size_t used = HeapInUse() - before;
    EXPECT_LT(used, 4 * text.size());

    const Value* value = root.get();
    for (int level = 0; level < depth; ++level) {
        // Each level drops one bracket at each end, so the text at level 1 is 200800 bytes.
        ASSERT_EQ(value->GetText().size(), text.size() - 2 * level);
        value = value->CastTo<Array>().GetVector().at(0).get();
    }
    // After 400 steps the value reached is the string itself.
    EXPECT_EQ(value->CastTo<String>().GetValue(), inner);
}

} // namespace

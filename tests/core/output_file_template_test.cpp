/*
 * Tests the output-file template language. A Parser turns text into a tree of plain text pieces
 * and %name% functions, and the tree is evaluated against a table that maps function names to
 * callbacks. The parameterized cases pin down expansion results and which malformed inputs throw
 * Parser::IllegalFunction. A tree test checks the shape of the parsed children. The last group
 * runs TranslateTemplatePath with its own functions on a chart that holds a single header.
 */
#include "vy_gtest.h"
#include "core/output_file_template.h"

#include "base/bms_data.h"
#include "vyl/vy_path.h"

#include <ostream>

using namespace VELKARO::Core::OutputFileTemplate;

namespace {

// A table of our own, so the language is tested apart from the path functions.
FunctionTable TestTable()
{
    FunctionTable table;
    // Ignores its Function and returns a fixed path, so every case has a known value for %input%.
    table["input"] = [](Function&) { return std::string("C:\\bms\\song.bme"); };
    // Receives the body after it has been expanded: the BodyIsExpandedFirst case expects %input%
    // inside the braces to be replaced before wrap adds the brackets.
    table["wrap"] = [](Function& f) { return "[" + f.body + "]"; };
    // Reports which argument the parser filled, checking the string first, so the cases can test
    // number parsing, string escapes and the empty argument list.
    table["arg"] = [](Function& f) {
        if (f.string_argument) {
            return "s:" + *f.string_argument;
        }
        if (f.number_argument) {
            return "n:" + std::to_string(*f.number_argument);
        }
        return std::string("none");
    };
    // An empty function object; the EmptyFunctionObjectIsUnknown case expects it to be treated
    // like a name missing from the table.
    table["empty"] = nullptr;
    return table;
}

// Parses and evaluates in one step; Parse throws on malformed text, so only the expansion cases
// use this helper.
std::string Expand(const std::string& text)
{
    Parser parser;
    return parser.Parse(text)->Evaluate(TestTable());
}

struct ExpandCase {
    const char* label;
    std::string text;
    std::string expected;
};

// Lets gtest print the case's label instead of its fields when a case fails.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.label; }

class TemplateExpandTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(TemplateExpandTest, Expands) { EXPECT_EQ(Expand(GetParam().text), GetParam().expected); }

// Unknown names and empty callbacks come back exactly as written, with only known functions inside
// them expanded. Blanks after a variable or an argument list are plain text, and a blank before {
// keeps the brace from opening a body. A number argument may reach 4294967295, and leading zeros
// do not count against that limit.
INSTANTIATE_TEST_SUITE_P(
    Language, TemplateExpandTest,
    ::testing::Values(
        ExpandCase{"Empty", "", ""},
        ExpandCase{"PlainText", "C:\\out\\a.wav", "C:\\out\\a.wav"},
        ExpandCase{"Variable", "%input%", "C:\\bms\\song.bme"},
        ExpandCase{"BodyIsExpandedFirst", "%wrap%{a%input%b}%", "[aC:\\bms\\song.bmeb]"},
        ExpandCase{"Nested", "%wrap%{%wrap%{x}%}%", "[[x]]"},
        ExpandCase{"UnknownAsWritten", "%unknown%", "%unknown%"},
        ExpandCase{"UnknownWithBody", "%unknown%(  12  ){%input%}%", "%unknown%(  12  ){C:\\bms\\song.bme}%"},
        ExpandCase{"UnknownKeepsStringAsWritten", "%unknown%(\"a\\\"b\\n\")", "%unknown%(\"a\\\"b\\n\")"},
        ExpandCase{"EmptyFunctionObjectIsUnknown", "%empty%{x}%", "%empty%{x}%"},
        ExpandCase{"BlankBeforeBraceStaysInSource", "%unknown% {x}%", "%unknown% {x}%"},
        ExpandCase{"BlanksAfterVariableAreText", "%input%  text", "C:\\bms\\song.bme  text"},
        ExpandCase{"BlanksAfterArgumentsAreText", "%arg%(3)  x", "n:3  x"},
        ExpandCase{"ArgumentsAreIgnoredByVariables", "%input%(7){y}%", "C:\\bms\\song.bme"},
        ExpandCase{"NumberArgument", "%arg%( 4294967295 )", "n:4294967295"},
        ExpandCase{"LeadingZerosFit", "%arg%(00000000000012)", "n:12"},
        ExpandCase{"StringArgument", "%arg%(\"title\")", "s:title"},
        ExpandCase{"StringEscapes", "%arg%(\"a\\tb\\rc\\nd\\\\e\\\"f\\qg\")", "s:a\tb\rc\nd\\e\"fqg"},
        ExpandCase{"EmptyArgumentList", "%arg%( )", "none"},
        ExpandCase{"CloserAtTopLevelIsText", "a}b", "a}b"},
        ExpandCase{"BraceInsideBodyIsText", "%wrap%{a}b}%", "[a}b]"},
        ExpandCase{"TwoFunctionsInARow", "%input%%input%", "C:\\bms\\song.bmeC:\\bms\\song.bme"}),
    [](const auto& info) { return std::string(info.param.label); });

class TemplateSyntaxErrorTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(TemplateSyntaxErrorTest, RaisesIllegalFunction)
{
    Parser parser;
    EXPECT_THROW(parser.Parse(GetParam().text), Parser::IllegalFunction);
}

// Every case must throw while parsing, so the expected string stays empty. A % must begin a name
// of allowed characters closed by another %, and bodies, strings and argument lists must close. At
// most one argument is allowed, and a number must not exceed 4294967295. A lone } at top level is
// text, but one followed by % throws.
INSTANTIATE_TEST_SUITE_P(
    Language, TemplateSyntaxErrorTest,
    ::testing::Values(
        ExpandCase{"PercentThenBlank", "100% done", ""},
        ExpandCase{"UnclosedName", "%input", ""},
        ExpandCase{"BadNameCharacter", "%in-put%", ""},
        ExpandCase{"DoublePercent", "%%", ""},
        ExpandCase{"PercentAtEnd", "abc%", ""},
        ExpandCase{"UnclosedBody", "%dirname%{abc", ""},
        ExpandCase{"TwoArguments", "%header%(1,2)", ""},
        ExpandCase{"NumberTooLarge", "%header%(99999999999)", ""},
        ExpandCase{"NumberJustTooLarge", "%header%(4294967296)", ""},
        ExpandCase{"UnclosedString", "%header%(\"title)", ""},
        ExpandCase{"BackslashAtEnd", "%header%(\"title\\", ""},
        ExpandCase{"UnclosedArgumentList", "%header%(12", ""},
        ExpandCase{"TopLevelCloserStartsFunction", "a}%b", ""},
        ExpandCase{"NonAsciiName", "%\x83\x41%", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The root alternates Text and Function children, beginning and ending with a Text (empty at the
// end here). A function with a body keeps its opening as source_text, and its children end with a
// FunctionCloser.
TEST(TemplateTree, ChildrenAlternateTextAndFunction)
{
    Parser parser;
    auto root = parser.Parse("a%x%b%y%{c}%");
    EXPECT_TRUE(root->top_level);
    EXPECT_TRUE(root->source_text.empty());
    ASSERT_EQ(root->children.size(), 5u);
    EXPECT_EQ(dynamic_cast<Text&>(*root->children[0]).text, "a");
    EXPECT_EQ(dynamic_cast<Function&>(*root->children[1]).name, "x");
    EXPECT_EQ(dynamic_cast<Text&>(*root->children[2]).text, "b");
    auto& y = dynamic_cast<Function&>(*root->children[3]);
    EXPECT_EQ(y.source_text, "%y%{");
    ASSERT_EQ(y.children.size(), 2u);
    EXPECT_EQ(dynamic_cast<Text&>(*y.children[0]).text, "c");
    EXPECT_NE(dynamic_cast<FunctionCloser*>(y.children[1].get()), nullptr);
    EXPECT_EQ(dynamic_cast<Text&>(*root->children[4]).text, "");
}

TEST(TemplateTree, DoubleByteTrailBackslashStartsAnEscape)
{
    // 0x95 0x5C is one Shift-JIS character, but the template is read as bytes.
    Parser parser;
    // The second byte is read as a backslash that escapes the quote after it, so that quote joins
    // the string and the next quote closes it.
    auto root = parser.Parse("%arg%(\"\x95\\\"\")");
    auto& f = dynamic_cast<Function&>(*root->children[1]);
    ASSERT_TRUE(f.string_argument.has_value());
    EXPECT_EQ(*f.string_argument, "\x95\"");
}

struct TranslateCase {
    const char* label;
    std::string text;
    bool ogg;
    bool withChart;
    std::string expected;
};

void PrintTo(const TranslateCase& c, std::ostream* os) { *os << c.label; }

class TranslateTemplatePathTest : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateTemplatePathTest, Expands)
{
    // The chart holds only TITLE; the cases expect "title" to find it, so header names are matched
    // in upper case, and a missing header gives an empty string.
    VELKARO::BL::BmsData chart;
    chart.headers["TITLE"] = "Foo";
    const auto& c = GetParam();
    // With a null chart, the HeaderWithoutChart case expects a VALUE_ placeholder with the
    // upper-cased name instead of a value.
    EXPECT_EQ(VELKARO::Core::TranslateTemplatePath(c.text, "C:\\bms\\song.bme", c.ogg, c.withChart ? &chart : nullptr),
              c.expected);
}

// UsualTemplate rebuilds the input's directory and stem and appends auto_extension, which gives
// wav when the ogg flag is false; with the flag set, change_auto_extension gives ogg. header acts
// only on a string argument and otherwise leaves its call as written.
INSTANTIATE_TEST_SUITE_P(
    Functions, TranslateTemplatePathTest,
    ::testing::Values(
        TranslateCase{"Empty", "", false, true, ""},
        TranslateCase{"InputBmsPath", "%input_bms_path%", false, true, "C:\\bms\\song.bme"},
        TranslateCase{"UsualTemplate",
                      "%dirname%{%input%}%\\%basename%{%remove_extension%{%input%}%}%.%auto_extension%", false, true,
                      "C:\\bms\\song.wav"},
        TranslateCase{"ChangeAutoExtension", "%change_auto_extension%{%input%}%", true, true, "C:\\bms\\song.ogg"},
        TranslateCase{"Header", "%header%(\"title\")", false, true, "Foo"},
        TranslateCase{"MissingHeader", "%header%(\"artist\")", false, true, ""},
        TranslateCase{"HeaderWithoutChart", "%header%( \"title\" )", false, false, "VALUE_TITLE"},
        TranslateCase{"HeaderWithoutStringArgument", "%header%", false, true, "%header%"},
        TranslateCase{"HeaderWithNumber", "%header%(12)", false, true, "%header%(12)"},
        TranslateCase{"HeaderWithBodyOnly", "%header% {x}%", false, true, "%header% {x}%"},
        TranslateCase{"BasenameKeepsExtension", "%basename%{%input%}%", false, true, "song.bme"},
        TranslateCase{"VariablesIgnoreArguments", "%input%(7){y}%", false, true, "C:\\bms\\song.bme"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TranslateTemplatePath, ProgramDirectory)
{
    // The input path is empty because only velkaro_directory is used; it is expected to expand to
    // the executing directory.
    EXPECT_EQ(VELKARO::Core::TranslateTemplatePath("%velkaro_directory%\\out", "", false, nullptr),
              VyPath::GetExecutingDirectory() + "\\out");
}

TEST(TranslateTemplatePath, MalformedTemplateRaises)
{
    // Parse errors reach the caller of TranslateTemplatePath unchanged.
    EXPECT_THROW(VELKARO::Core::TranslateTemplatePath("100% done", "", false, nullptr), Parser::IllegalFunction);
}

} // namespace

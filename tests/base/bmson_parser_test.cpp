/*
 * Tests the parser that reads a bmson JSON file into BmsonData. ParseText writes the text to a
 * chart file and parses it. Document builds a valid document whose members sit on known lines, so
 * error cases can predict the line a fault is reported on. Value tests cover defaults, every
 * field, duplicate and unknown keys, and how numbers convert to the unsigned 64-bit and signed
 * 32-bit fields. Error tests check the exception class, its line and its detail, message tests
 * compare formatted texts from the English library, and a last test checks the code page of parsed
 * strings.
 */
#include "vy_gtest.h"

#include "chart_file.h"

#include "base/bmson_parser.h"
#include "base/chart_convert_exception.h"
#include "base/parse_exception.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_utility.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>

using namespace VELKARO::BL::Bmson;

namespace {

// Goes through a file because Parser::Parse takes a path.
std::shared_ptr<BmsonData> ParseText(const std::string& text)
{
    return Parser().Parse(ChartTest::WriteChart(text, ".bmson"));
}

// A document whose lines are known: the info object on line 3, the sound channels on line 4,
// further root members on line 5.
std::string Document(const std::string& infoExtra = "", const std::string& sounds = "",
                     const std::string& rootExtra = "")
{
    // infoExtra and rootExtra are spliced after an existing member, so they must begin with a
    // comma; a newline inside them moves the following text, and any fault there, one line down.
    return "{\n"
           "\"version\": \"1.0.0\",\n"
           "\"info\": {\"title\": \"t\", \"artist\": \"a\", \"genre\": \"g\", \"chart_name\": \"c\", \"level\": 1, "
           "\"init_bpm\": 120" +
           infoExtra + "},\n\"sound_channels\": [" + sounds + "]\n" + rootExtra + "\n}\n";
}

TEST(BmsonParser, SmallestDocumentGivesTheDefaults)
{
    // Keys left out take defaults: mode_hint beat-7k, judge_rank and total 100, resolution 240,
    // and empty lists.
    auto data = ParseText(Document());
    EXPECT_EQ(data->version, "1.0.0");
    EXPECT_EQ(data->info.title, "t");
    EXPECT_EQ(data->info.artist, "a");
    EXPECT_EQ(data->info.genre, "g");
    EXPECT_EQ(data->info.chart_name, "c");
    EXPECT_EQ(data->info.level, 1u);
    EXPECT_EQ(data->info.init_bpm, 120.0);
    EXPECT_EQ(data->info.mode_hint, "beat-7k");
    EXPECT_EQ(data->info.judge_rank, 100.0);
    EXPECT_EQ(data->info.total, 100.0);
    EXPECT_EQ(data->info.resolution, 240u);
    EXPECT_TRUE(data->info.subtitle.empty());
    EXPECT_TRUE(data->info.subartists.empty());
    EXPECT_TRUE(data->lines.empty());
    EXPECT_TRUE(data->bpm_events.empty());
    EXPECT_TRUE(data->stop_events.empty());
    EXPECT_TRUE(data->sound_channels.empty());
    EXPECT_TRUE(data->bga.bga_header.empty());
    EXPECT_TRUE(data->bga.bga_events.empty());
}

TEST(BmsonParser, EveryFieldIsRead)
{
    // Unknown keys, nested ones and a null inside info are skipped, and level and total written as
    // numeric strings still parse.
    auto data = ParseText(R"({
  "version": "1.0.0", "unknown": {"deep": [1, 2]},
  "info": {"title": "T", "subtitle": "S", "artist": "A", "subartists": ["x", "y"], "genre": "G",
           "mode_hint": "popn-9k", "chart_name": "HYPER", "level": "12", "init_bpm": 150.5,
           "judge_rank": 80, "total": "300.5", "back_image": "back.png", "eyecatch_image": "eye.png",
           "banner_image": "banner.png", "preview_music": "preview.ogg", "resolution": 480, "other": null},
  "lines": [{"y": 0}, {"y": 1920.9}, {"y": -1}],
  "bpm_events": [{"y": 960, "bpm": 200.25}],
  "stop_events": [{"y": 480, "duration": 240}],
  "sound_channels": [
    {"name": "kick.wav", "notes": [{"x": 1, "y": 0, "l": 0, "c": false}, {"x": -3.7, "y": 240, "l": 480, "c": true}]},
    {"name": "bass.ogg", "notes": []}
  ],
  "bga": {"bga_header": [{"id": 1, "name": "a.bmp"}], "bga_events": [{"y": 0, "id": 1}],
          "layer_events": [{"y": 10, "id": 2}], "poor_events": [{"y": 20, "id": 3}]},
  "version": "1.0.1"
})");
    EXPECT_EQ(data->version, "1.0.1"); // the last of duplicate keys
    const auto& info = data->info;
    EXPECT_EQ(info.title, "T");
    EXPECT_EQ(info.subtitle, "S");
    EXPECT_EQ(info.subartists, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(info.mode_hint, "popn-9k");
    EXPECT_EQ(info.chart_name, "HYPER");
    EXPECT_EQ(info.level, 12u);
    EXPECT_EQ(info.init_bpm, 150.5);
    EXPECT_EQ(info.judge_rank, 80.0);
    EXPECT_EQ(info.total, 300.5);
    EXPECT_EQ(info.back_image, "back.png");
    EXPECT_EQ(info.eyecatch_image, "eye.png");
    EXPECT_EQ(info.banner_image, "banner.png");
    EXPECT_EQ(info.preview_music, "preview.ogg");
    EXPECT_EQ(info.resolution, 480u);
    // Line positions are cut toward zero and negatives wrap: 1920.9 gives 1920 and -1 gives 2^64 -
    // 1, as ToUnsigned64 does.
    EXPECT_EQ(data->lines, (std::vector<uint64_t>{0, 1920, 18446744073709551615u}));
    ASSERT_EQ(data->bpm_events.size(), 1u);
    EXPECT_EQ(data->bpm_events[0].y, 960u);
    EXPECT_EQ(data->bpm_events[0].bpm, 200.25);
    ASSERT_EQ(data->stop_events.size(), 1u);
    EXPECT_EQ(data->stop_events[0].y, 480u);
    EXPECT_EQ(data->stop_events[0].duration, 240u);
    ASSERT_EQ(data->sound_channels.size(), 2u);
    EXPECT_EQ(data->sound_channels[0].name, "kick.wav");
    ASSERT_EQ(data->sound_channels[0].notes.size(), 2u);
    const auto& second = data->sound_channels[0].notes[1];
    // x goes through ToSigned32, so -3.7 is cut to -3.
    EXPECT_EQ(second.x, -3);
    EXPECT_EQ(second.y, 240u);
    EXPECT_EQ(second.l, 480u);
    EXPECT_TRUE(second.c);
    EXPECT_FALSE(data->sound_channels[0].notes[0].c);
    EXPECT_EQ(data->sound_channels[1].name, "bass.ogg");
    EXPECT_TRUE(data->sound_channels[1].notes.empty());
    ASSERT_EQ(data->bga.bga_header.size(), 1u);
    EXPECT_EQ(data->bga.bga_header[0].id, 1u);
    EXPECT_EQ(data->bga.bga_header[0].name, "a.bmp");
    ASSERT_EQ(data->bga.bga_events.size(), 1u);
    // layer_events and poor_events land in their own lists beside bga_events.
    EXPECT_EQ(data->bga.layer_events.at(0).y, 10u);
    EXPECT_EQ(data->bga.layer_events.at(0).id, 2u);
    EXPECT_EQ(data->bga.poor_events.at(0).id, 3u);
}

// One input and the expected result of each number converter.
struct NumberCase {
    double number;
    uint64_t unsigned64;
    int32_t signed32;
};

// Names each parameterised case by its input in test output.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.number; }

class BmsonNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(BmsonNumber, ConvertsWithDefinedResults)
{
    EXPECT_EQ(JsonToBmsonDataConverter::ToUnsigned64(GetParam().number), GetParam().unsigned64);
    EXPECT_EQ(JsonToBmsonDataConverter::ToSigned32(GetParam().number), GetParam().signed32);
}

// The unsigned result shared by 2^64, -2^63, NaN and both infinities in the table below, whose
// signed result is 0.
constexpr uint64_t Two63 = 9223372036854775808u;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();

// Values are cut toward zero, then negatives wrap modulo 2^64: -3.7 gives -3, then 2^64 - 3. The
// signed result keeps the low 32 bits: 2^32 + 5 gives 5, and -(2^63 - 1024) wraps to 2^63 + 1024,
// whose low 32 bits are 1024. The largest double below 2^64 converts exactly, and its low bits are
// zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmsonNumber,
    ::testing::Values(NumberCase{0.0, 0, 0}, NumberCase{1.9, 1, 1}, NumberCase{-0.5, 0, 0},
                      NumberCase{-1.0, 18446744073709551615u, -1}, NumberCase{-3.7, 18446744073709551613u, -3},
                      NumberCase{4294967296.0 + 5, 4294967301u, 5},
                      NumberCase{18446744073709549568.0, 18446744073709549568u, 0},
                      NumberCase{18446744073709551616.0, Two63, 0}, NumberCase{-9223372036854775808.0, Two63, 0},
                      NumberCase{-9223372036854774784.0, 9223372036854776832u, 1024}, NumberCase{NaN, Two63, 0},
                      NumberCase{Infinity, Two63, 0}, NumberCase{-Infinity, Two63, 0}));

// Which exception class an error case expects; each maps to one dynamic_cast below.
enum class Kind { UnexpectedToken, NumberFormat, UnicodeFormat, BadCast, RequiredKey };

struct ErrorCase {
    const char* label;
    std::string text;
    Kind kind;
    // The line the exception must report, counting from 1.
    int line;
    // The key, the token, or the required and actual classes separated by a blank.
    std::string detail;
};

// Cases print by label, which also forms the test name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

// Keeps the text after the last colon, so "class VyJson::Number" gives "Number"; with no colon
// rfind gives npos, and npos + 1 wraps to 0, keeping the whole name.
std::string ShortName(const std::type_info& type)
{
    std::string name = VyUtility::ClassNameOf(type);
    return name.substr(name.rfind(':') + 1);
}

class BmsonParserError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BmsonParserError, NamesTheFaultAndItsLine)
{
    const ErrorCase& c = GetParam();
    try {
        ParseText(c.text);
        // Reached only if parsing succeeds; an exception of any other class escapes the catch and
        // fails the test too.
        FAIL() << "no exception";
    } catch (const BmsonDescriptionException& error) {
        // All kinds share BmsonDescriptionException, so the line is checked before the
        // kind-specific detail.
        EXPECT_EQ(error.GetLine(), c.line);
        switch (c.kind) {
        case Kind::UnexpectedToken: {
            auto* e = dynamic_cast<const UnexpectedTokenException*>(&error);
            ASSERT_NE(e, nullptr) << ShortName(typeid(error));
            // The token is one character: end of input shows as NUL, and a byte order mark is not
            // skipped, so its first byte is the token.
            EXPECT_EQ(std::string(1, e->GetToken()), c.detail);
            break;
        }
        case Kind::NumberFormat:
            EXPECT_NE(dynamic_cast<const NumberFormatException*>(&error), nullptr) << ShortName(typeid(error));
            break;
        case Kind::UnicodeFormat:
            EXPECT_NE(dynamic_cast<const UnicodeFormatException*>(&error), nullptr) << ShortName(typeid(error));
            break;
        case Kind::BadCast: {
            auto* e = dynamic_cast<const BadCastException*>(&error);
            ASSERT_NE(e, nullptr) << ShortName(typeid(error));
            // Required class first, then actual, as in "String Number" when version is a number.
            EXPECT_EQ(ShortName(e->GetRequiredType()) + " " + ShortName(e->GetActualType()), c.detail);
            break;
        }
        case Kind::RequiredKey: {
            auto* e = dynamic_cast<const RequiredKeyIsNothingException*>(&error);
            ASSERT_NE(e, nullptr) << ShortName(typeid(error));
            EXPECT_EQ(e->GetKey(), c.detail);
            break;
        }
        }
    }
}

// The info object on one line with its trailing comma, so the next root member starts on a fresh
// line.
const std::string Info3 =
    "\"info\": {\"title\": \"t\", \"artist\": \"a\", \"genre\": \"g\", \"chart_name\": \"c\", \"level\": 1, "
    "\"init_bpm\": 120},\n";

// As these cases show, a missing required key is reported at the line where its enclosing object
// opens, and a wrong type at the line of the value. Required keys are checked in order: info's
// title before the root's sound_channels, title before artist, and a channel's name before the
// type of its notes. A value of another JSON type fails even when it could be read, such as 0 for
// a boolean.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmsonParserError,
    ::testing::Values(
        ErrorCase{"NoSoundChannels", "{\n\"version\": \"1\",\n" + Info3 + "\"lines\": []\n}", Kind::RequiredKey, 1,
                  "sound_channels"},
        ErrorCase{"NoVersion", "\n{" + Info3 + "\"sound_channels\": []}", Kind::RequiredKey, 2, "version"},
        ErrorCase{"InfoBeforeSoundChannels", "{\"version\": \"1\",\n\"info\": {\"artist\": \"a\"}}", Kind::RequiredKey,
                  2, "title"},
        ErrorCase{"TitleBeforeArtist", "{\"version\": \"1\",\n\"info\": {}, \"sound_channels\": []}",
                  Kind::RequiredKey, 2, "title"},
        ErrorCase{"VersionIsANumber", "{\n\"version\": 1,\n" + Info3 + "\"sound_channels\": []}", Kind::BadCast, 2,
                  "String Number"},
        ErrorCase{"RootIsAnArray", "[\n1]", Kind::BadCast, 1, "HashTable Array"},
        ErrorCase{"LevelIsAWord", Document(", \"level\":\n\"twelve\""), Kind::BadCast, 4, "Number String"},
        ErrorCase{"SubtitleIsNull", Document(", \"subtitle\": null"), Kind::BadCast, 3, "String Null"},
        ErrorCase{"SubartistIsANumber", Document(", \"subartists\": [\"a\", 2]"), Kind::BadCast, 3, "String Number"},
        ErrorCase{"ResolutionIsABoolean", Document(", \"resolution\": true"), Kind::BadCast, 3, "Number Boolean"},
        ErrorCase{"LineIsANumber", Document("", "", ", \"lines\": [0]"), Kind::BadCast, 5, "HashTable Number"},
        ErrorCase{"LineWithoutY", Document("", "", ", \"lines\": [{\"x\": 0}]"), Kind::RequiredKey, 5, "y"},
        ErrorCase{"NoteFlagIsZero", Document("", "{\"name\": \"a\", \"notes\": [{\"x\": 1, \"y\": 0, \"l\": 0, \"c\": 0}]}"),
                  Kind::BadCast, 4, "Boolean Number"},
        ErrorCase{"NoteFlagIsAString",
                  Document("", "{\"name\": \"a\", \"notes\": [{\"x\": 1, \"y\": 0, \"l\": 0, \"c\": \"true\"}]}"),
                  Kind::BadCast, 4, "Boolean String"},
        ErrorCase{"NoteKeysInOrder", Document("", "{\"name\": \"a\", \"notes\": [\n{\"y\": 0, \"c\": 1}]}"),
                  Kind::RequiredKey, 5, "x"},
        ErrorCase{"ChannelNameBeforeNotes", Document("", "{\"notes\": 0}"), Kind::RequiredKey, 4, "name"},
        ErrorCase{"NotesAreAnObject", Document("", "{\"name\": \"a\", \"notes\": {}}"), Kind::BadCast, 4,
                  "Array HashTable"},
        ErrorCase{"BpmEventWithoutBpm", Document("", "", ", \"bpm_events\": [{\"y\": 0}]"), Kind::RequiredKey, 5, "bpm"},
        ErrorCase{"StopEventDurationIsAWord", Document("", "", ", \"stop_events\": [{\"y\": 0, \"duration\": \"x\"}]"),
                  Kind::BadCast, 5, "Number String"},
        ErrorCase{"BgaIsAnArray", Document("", "", ", \"bga\": []"), Kind::BadCast, 5, "HashTable Array"},
        ErrorCase{"BgaHeaderWithoutName", Document("", "", ", \"bga\": {\"bga_header\": [{\"id\": 1}]}"),
                  Kind::RequiredKey, 5, "name"},
        ErrorCase{"LayerEventWithoutId", Document("", "", ", \"bga\": {\"layer_events\": [{\"y\": 1}]}"),
                  Kind::RequiredKey, 5, "id"},
        ErrorCase{"EmptyFile", "", Kind::UnexpectedToken, 1, std::string(1, '\0')},
        ErrorCase{"ByteOrderMark", "\xEF\xBB\xBF" + Document(), Kind::UnexpectedToken, 1, "\xEF"},
        ErrorCase{"MissingComma", "{\n\"version\": \"1\"\n\"info\": {}}", Kind::UnexpectedToken, 3, "\""},
        ErrorCase{"MalformedNumber", Document(", \"total\":\n1.e5"), Kind::NumberFormat, 4, ""},
        ErrorCase{"MalformedEscape", Document(", \"genre\":\n\"\\u12G4\""), Kind::UnicodeFormat, 4, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Removing the file first ensures it is absent; the exception carries the path and a nonzero error
// number.
TEST(BmsonParser, MissingFileIsAFileAccessError)
{
    const std::string path = ChartTest::PathForThisTest(".bmson");
    std::remove(path.c_str());
    try {
        Parser().Parse(path);
        FAIL() << "no exception";
    } catch (const VELKARO::BL::Parser::FileAccessException& error) {
        EXPECT_EQ(error.GetFilePath(), path);
        EXPECT_NE(error.GetErrorNumber(), 0);
    }
}

// Other tests of this program may load another library; every message test loads its own.
class BmsonMessages : public ::testing::Test {
protected:
    // Loads the English library before each test so GetString returns the templates the
    // expectations are built from.
    void SetUp() override { VELKARO::StringTable::LoadLanguageDll("english.dll"); }

    // Returns the parse error's message, or "no exception" so a successful parse fails the
    // comparison readably.
    static std::string MessageOf(const std::string& text)
    {
        try {
            ParseText(text);
        } catch (const BmsonDescriptionException& error) {
            return error.GetMessage();
        }
        return "no exception";
    }
};

TEST_F(BmsonMessages, FillTheLanguageLibraryTexts)
{
    namespace Message = VELKARO::StringTable::Message::BmsonParser;
    using VELKARO::Utility::Format;
    // Each template is filled with the line first, then the token or the class names;
    // DataTypeError gets full class names with namespaces, unlike ShortName above.
    EXPECT_EQ(MessageOf("{\n]"), Format(Message::UnexpectedToken.GetString(), 2, ']'));
    EXPECT_EQ(MessageOf("\n\n-x"), Format(Message::NumberFormatError.GetString(), 3));
    EXPECT_EQ(MessageOf("\"\\uZ\""), Format(Message::UnicodeFormatError.GetString(), 1));
    EXPECT_EQ(MessageOf("\n[]"),
              Format(Message::DataTypeError.GetString(), 2, "class VyJson::HashTable", "class VyJson::Array"));
    EXPECT_EQ(MessageOf("{}"), Format(Message::RequiredKeyIsNothing.GetString(), 1, "version"));
    // Pins the English wording itself, not only the template fill.
    EXPECT_EQ(MessageOf("{}"), "Line 1: the required key \"version\" is missing.");
}

TEST_F(BmsonMessages, WrapperKeepsLineAndMessageAtLevelOne)
{
    try {
        ParseText("\n\n{\"version\": 1}");
        FAIL() << "no exception";
    } catch (const BmsonDescriptionException& error) {
        // The wrapper copies line and message from the parse error; its level starts at
        // ImmediatelyAbort, and changing it leaves the message as it was.
        VELKARO::ConvertBmsonDescriptionException wrapped(error);
        EXPECT_EQ(wrapped.GetErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
        EXPECT_EQ(wrapped.GetLine(), 3);
        EXPECT_EQ(wrapped.GetMessage(), error.GetMessage());
        EXPECT_NE(wrapped.GetMessage().find("class VyJson::Number"), std::string::npos) << wrapped.GetMessage();
        wrapped.SetErrorLevel(5);
        EXPECT_EQ(wrapped.GetMessage(), error.GetMessage());
        EXPECT_EQ(wrapped.Dump(), "class VELKARO::ConvertBmsonDescriptionException");
    }
}

// Shift-JIS puts 0x5C, the backslash, in the second byte of some characters (the 5C of
// 0x95 0x5C for the first character here); the strings must still come out whole.
TEST(BmsonParserJapaneseLocale, StringsArriveInTheAnsiCodePage)
{
    const std::string hyou = "\xE8\xA1\xA8";  // U+8868 in UTF-8; 0x95 0x5C in Shift-JIS
    const std::string so = "\xE3\x82\xBD";    // U+30BD; 0x83 0x5C
    auto data = ParseText(Document(", \"subtitle\": \"" + hyou + "\\\"" + so + "\", \"genre\": \"\\u8868\"",
                                   "{\"name\": \"" + so + ".wav\", \"notes\": []}"));
    EXPECT_EQ(data->info.subtitle, "\x95\x5C\"\x83\x5C");
    EXPECT_EQ(data->info.genre, "\x95\x5C");
    ASSERT_EQ(data->sound_channels.size(), 1u);
    EXPECT_EQ(data->sound_channels[0].name, "\x83\x5C.wav");
}

} // namespace

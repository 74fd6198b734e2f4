/*
 * Checks Word, a two-character base-36 identifier, along with its exceptions and the RegisterArray
 * table keyed by it, using GoogleTest. Word accepts digits and letters in either case, stores the
 * first digit times 36 plus the second, and writes its text in upper case. Values outside 0..1295
 * can be constructed, but asking for their text throws InvalidWordValueUsedException. Bad
 * characters throw InvalidCharUsedAsWordException, which carries both characters, with '\0'
 * standing for a missing one. RegisterArray keeps an optional text per Word value, counts the
 * defined slots, and matches keys built from its name followed by one word.
 */
#include "vy_gtest.h"

#include "base/base_library_exception.h"
#include "base/register_array.h"
#include "base/word.h"

#include <sstream>
#include <unordered_set>

using namespace VELKARO::BL;

namespace {

// Only the first two characters of text are read; value is the expected number and canonical the
// expected upper-case output.
struct TextCase {
    const char* text;
    int value;
    const char* canonical;
};

// Names each parameterised instance by its input text in test output.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

class WordText : public ::testing::TestWithParam<TextCase> {};

TEST_P(WordText, ReadsBase36AndWritesUpperCase)
{
    const Word word(GetParam().text);
    EXPECT_EQ(word.GetValue(), GetParam().value);
    EXPECT_EQ(Word(std::string(GetParam().text)), word);
    // The two-character constructor, given the same first two characters, must give an equal Word.
    EXPECT_EQ(Word(GetParam().text[0], GetParam().text[1]), word);
    EXPECT_STREQ(word.ToCharPointer(), GetParam().canonical);
    EXPECT_EQ(word.ToString(), GetParam().canonical);
    EXPECT_EQ(word.GetFirstChar(), GetParam().canonical[0]);
    EXPECT_EQ(word.GetSecondChar(), GetParam().canonical[1]);
    std::ostringstream stream;
    stream << word;
    EXPECT_EQ(stream.str(), GetParam().canonical);
}

// Worked values: "A5" is 10*36+5 = 365, "zz" is 35*36+35 = 1295, the highest value, and "1Zx"
// shows a third character is ignored, giving 1*36+35 = 71.
INSTANTIATE_TEST_SUITE_P(Texts, WordText,
                         ::testing::Values(TextCase{"00", 0, "00"}, TextCase{"0a", 10, "0A"}, TextCase{"0A", 10, "0A"},
                                           TextCase{"10", 36, "10"}, TextCase{"zz", 1295, "ZZ"},
                                           TextCase{"ZZ", 1295, "ZZ"}, TextCase{"A5", 365, "A5"},
                                           TextCase{"1Zx", 71, "1Z"}));

TEST(Word, DefaultIsTheNullWord)
{
    EXPECT_EQ(Word(), NullWord);
    EXPECT_EQ(NullWord.GetValue(), 0);
    EXPECT_STREQ(NullWord.ToCharPointer(), "00");
    // The integer constructor and the text constructor agree: 10 is "0a".
    EXPECT_EQ(Word(10), Word("0a"));
}

TEST(Word, TextsComeFromOneTable)
{
    // Compares pointers, not contents, so equal values must hand out the same address from shared
    // storage.
    EXPECT_EQ(Word(5).ToCharPointer(), Word("05").ToCharPointer());
}

TEST(Word, ValueOutsideTheRangeHasNoText)
{
    Word word("ZZ");
    // Incrementing past 1295 is allowed and gives 1296; only the later text access throws.
    ++word;
    EXPECT_EQ(word.GetValue(), 1296);
    try {
        word.ToCharPointer();
        FAIL();
    } catch (const InvalidWordValueUsedException& e) {
        EXPECT_EQ(e.GetValue(), 1296);
    }
    // Covers a negative value, one past the maximum, and a value far above it; every text
    // accessor, CheckValue and streaming must throw.
    for (int value : {-1, 1296, 100000}) {
        const Word bad(value);
        EXPECT_THROW(bad.ToString(), InvalidWordValueUsedException);
        EXPECT_THROW(bad.GetFirstChar(), InvalidWordValueUsedException);
        EXPECT_THROW(bad.GetSecondChar(), InvalidWordValueUsedException);
        EXPECT_THROW(bad.CheckValue(), InvalidWordValueUsedException);
        std::ostringstream stream;
        EXPECT_THROW(stream << bad, InvalidWordValueUsedException);
    }
    try {
        Word(-1).CheckValue();
        FAIL();
    } catch (const InvalidWordValueUsedException& e) {
        EXPECT_EQ(e.GetValue(), -1);
        // Dump gives the qualified class name, " : ", then the offending value.
        EXPECT_EQ(e.Dump(), "class VELKARO::BL::InvalidWordValueUsedException : -1");
    }
}

struct BadTextCase {
    std::string text;
    char first;
    char second;
};

void PrintTo(const BadTextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class WordBadText : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(WordBadText, NamesBothCharacters)
{
    // Each bad text must fail both IsWord overloads, and each of the three constructor forms must
    // report the same character pair.
    const auto& c = GetParam();
    EXPECT_FALSE(Word::IsWord(c.text));
    EXPECT_FALSE(Word::IsWord(c.text.c_str()));
    for (int form = 0; form < 3; ++form) {
        try {
            if (form == 0) {
                Word word(c.text);
            } else if (form == 1) {
                Word word(c.text.c_str());
            } else {
                Word word(c.text.c_str(), 2);
            }
            FAIL() << "form " << form;
        } catch (const InvalidCharUsedAsWordException& e) {
            EXPECT_EQ(e.GetFirstChar(), c.first);
            EXPECT_EQ(e.GetSecondChar(), c.second);
        }
    }
}

// Texts shorter than two characters report '\0' for every missing position, so "" gives two nulls.
INSTANTIATE_TEST_SUITE_P(Texts, WordBadText,
                         ::testing::Values(BadTextCase{"A", 'A', '\0'}, BadTextCase{"", '\0', '\0'},
                                           BadTextCase{"#1", '#', '1'}, BadTextCase{"1!", '1', '!'},
                                           BadTextCase{" 1", ' ', '1'}, BadTextCase{"\x83\x41", '\x83', 'A'}));

TEST(Word, IsWordLooksAtTwoCharacters)
{
    // IsWord looks only at the first two characters: a trailing extra character passes, but a
    // single character fails.
    EXPECT_TRUE(Word::IsWord("A1x"));
    EXPECT_TRUE(Word::IsWord(std::string("zz")));
    EXPECT_FALSE(Word::IsWord(std::string("z")));
}

TEST(Word, OrderAndHashFollowTheValue)
{
    EXPECT_LT(Word("09"), Word("0A"));
    EXPECT_LT(Word("0Z"), Word("10"));
    // The hash is the value itself: "10" is 1*36+0 = 36.
    EXPECT_EQ(std::hash<Word>()(Word("10")), 36u);
    // Three spellings of 10 hash and compare equal, so they collapse into one element.
    std::unordered_set<Word> set{Word("0a"), Word("0A"), Word(10)};
    EXPECT_EQ(set.size(), 1u);
}

TEST(InvalidCharUsedAsWordException, DumpsTheCharacters)
{
    EXPECT_EQ(InvalidCharUsedAsWordException('#', '1').Dump(), "class VELKARO::BL::InvalidCharUsedAsWordException : #1");
    EXPECT_EQ(BufferOutOfRangeAccessException(7).Dump(), "class VELKARO::BL::BufferOutOfRangeAccessException : 7");
    EXPECT_EQ(RequiredResolutionIsTooBigException(4294967295u).Dump(),
              "class VELKARO::BL::RequiredResolutionIsTooBigException : 4294967295");
    // what() is the same fixed text for these classes; the details appear only in Dump.
    EXPECT_STREQ(InvalidCharUsedAsWordException('#', '1').what(), "VyException");
}

TEST(RegisterArray, SetsReplacesAndCounts)
{
    RegisterArray table("WAV");
    EXPECT_EQ(table.GetName(), "WAV");
    EXPECT_EQ(table.GetDefinedCount(), 0u);
    EXPECT_TRUE(table.IsNotDefined(Word("01")));
    // An undefined slot holds an empty optional, so Get throws std::bad_optional_access instead of
    // returning a default.
    EXPECT_THROW(table.Get(Word("01")), std::bad_optional_access);
    table.Set(Word("01"), "a.wav");
    // A second Set on the same word overwrites the first, so the count stays at 1.
    table.Set(Word("01"), "b.wav");
    EXPECT_EQ(table.GetDefinedCount(), 1u);
    EXPECT_TRUE(table.IsDefined(Word("01")));
    EXPECT_EQ(table.Get(Word("01")), "b.wav");
    // A write through GetArray is counted too, so the defined count follows the slots themselves
    // rather than calls to Set.
    table.GetArray()[Word("ZZ")] = "z.wav";
    EXPECT_EQ(table.GetDefinedCount(), 2u);
    const RegisterArray copy = table;
    EXPECT_EQ(copy.Get(Word("ZZ")), "z.wav");
    // The array has one slot for each of the 1296 values, whether defined or not.
    EXPECT_EQ(copy.GetArray().size(), 1296u);
}

struct MatchCase {
    const char* table;
    const char* key;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.table << "_" << c.key; }

class RegisterArrayMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RegisterArrayMatch, NameIgnoringCaseThenOneWord)
{
    EXPECT_EQ(RegisterArray(GetParam().table).IsMatch(GetParam().key), GetParam().matches);
}

// A key must be the table name in any case followed by exactly two word characters: "WAV0" is too
// short, "WAV0AB" too long, "WAV0!" has a bad character, "BPM" has no word, and "STO0Z" misspells
// the name.
INSTANTIATE_TEST_SUITE_P(
    Keys, RegisterArrayMatch,
    ::testing::Values(MatchCase{"WAV", "WAV0A", true}, MatchCase{"WAV", "wav0a", true}, MatchCase{"WAV", "Wav00", true},
                      MatchCase{"WAV", "WAV0", false}, MatchCase{"WAV", "WAV0AB", false},
                      MatchCase{"WAV", "WAV0!", false}, MatchCase{"BPM", "BPM", false},
                      MatchCase{"BPM", "BPM01", true}, MatchCase{"STOP", "STOP0z", true},
                      MatchCase{"STOP", "STO0Z", false}, MatchCase{"BMP", "WAV01", false}));

} // namespace

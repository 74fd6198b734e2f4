/*
 * Checks the VyString helpers by feeding them byte strings and comparing the exact bytes they
 * return, including embedded NULs, which the s suffix keeps. Table-driven checks use parameterized
 * suites. Each case struct carries a label. PrintTo prints that label, and the name generator
 * turns it into the test name. The code-page tests depend on the process ANSI code page: one
 * demands 1252, and the other skips unless the code page is 932.
 */
#include "vy_gtest.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_string.h"

#include <windows.h>
#include <functional>
#include <stdexcept>

using namespace std::string_literals;
using Strings = std::vector<std::string>;

namespace {

// One split case holds the raw bytes, embedded NULs included, and the entries expected back from
// them.
struct NullListCase {
    const char* label;
    std::string bytes;
    Strings expected;
};
// Lets GoogleTest show the label instead of dumping raw bytes when a case fails.
void PrintTo(const NullListCase& c, std::ostream* os) { *os << c.label; }

class SplitNullSeparatedListTest : public ::testing::TestWithParam<NullListCase> {};

TEST_P(SplitNullSeparatedListTest, EndsAtAnEmptyEntry)
{
    const auto& c = GetParam();
    // The size is passed explicitly, so the split stops at the buffer end. That is why "ab" with
    // no NUL at all still yields "ab". A leading NUL is an empty first entry, which ends the list
    // at once and gives no entries.
    EXPECT_EQ(VyString::SplitNullSeparatedList(c.bytes.data(), c.bytes.size()), c.expected);
}

// The generator makes each label the test name suffix, so labels must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lists, SplitNullSeparatedListTest,
    ::testing::Values(NullListCase{"TwoEntries", "ab\0cd\0\0"s, {"ab", "cd"}},
                      NullListCase{"StopsAtDoubleNul", "ab\0\0cd"s, {"ab"}},
                      NullListCase{"UnterminatedEntry", "ab"s, {"ab"}},
                      NullListCase{"LeadingNul", "\0ab\0\0"s, {}},
                      NullListCase{"Empty", ""s, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VyString, JoinNullSeparatedListRoundTrips)
{
    // Each entry is followed by a NUL, and one more NUL closes the list, so {"a", "b"} gives five
    // bytes. An empty list is a single NUL.
    EXPECT_EQ(VyString::JoinNullSeparatedList({"a", "b"}), "a\0b\0\0"s);
    EXPECT_EQ(VyString::JoinNullSeparatedList({}), "\0"s);
    std::string joined = VyString::JoinNullSeparatedList({"*.bms", "*.bme"});
    // With the string's own terminator the list is double-NUL terminated.
    EXPECT_EQ(VyString::SplitNullSeparatedList(joined.c_str(), joined.size() + 1), (Strings{"*.bms", "*.bme"}));
}

TEST(VyString, AppenderChainsStringsPointersAndNumbers)
{
    std::string target = "x";
    std::string withNul = "a\0b"s;
    VyString::Appender appender(target);
    // The char array "p\0q" is taken only up to its NUL and adds just p. The std::string keeps its
    // embedded NUL. The char ' ' is appended as a character, not as a number.
    appender << std::string("=") << 42 << ' ' << 1.5 << "p\0q" << withNul;
    EXPECT_EQ(target, "x=42 1.5pa\0b"s);

    // The copy appends to the same target string as the original.
    VyString::Appender copy = appender;
    // -7u wraps to 2^32 - 7 = 4294967289 for a 32-bit unsigned, which has ten digits, so the last
    // ten characters are compared.
    copy << -7u;
    EXPECT_EQ(target.substr(target.size() - 10), "4294967289");
}

struct ReplaceCase {
    const char* label;
    std::string text, search, replacement, expected;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.label; }

class ReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTest, ReplacesFromTheLeftWithoutOverlap)
{
    const auto& c = GetParam();
    // Trace for NoOverlap: aa matches at index 0 and becomes b. The scan resumes after the match
    // at index 2, where the lone a cannot match, giving ba. An empty search leaves the text
    // unchanged.
    EXPECT_EQ(VyString::Replace(c.text, c.search, c.replacement), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTest,
    ::testing::Values(ReplaceCase{"CsvQuote", "x\"y", "\"", "\"\"", "x\"\"y"},
                      ReplaceCase{"NoOverlap", "aaa", "aa", "b", "ba"},
                      ReplaceCase{"ReplacementNotSearchedAgain", "ab", "a", "aa", "aab"},
                      ReplaceCase{"EmptySearch", "abc", "", "x", "abc"},
                      ReplaceCase{"NotFound", "abc", "z", "x", "abc"},
                      ReplaceCase{"AtBothEnds", "-a-", "-", "", "a"}),
    [](const auto& info) { return std::string(info.param.label); });

struct TrimCase {
    const char* label;
    std::string text;
    bool left, right;
    std::string expected;
};
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.label; }

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesTabLfCrAndSpaceOnly)
{
    const auto& c = GetParam();
    // The copying variant and the in-place variant must agree on every case.
    EXPECT_EQ(VyString::Trim(c.text, c.left, c.right), c.expected);
    std::string inPlace = c.text;
    VyString::TrimInPlace(inPlace, c.left, c.right);
    EXPECT_EQ(inPlace, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(TrimCase{"LeftOnly", " \t a b \r\n", true, false, "a b \r\n"},
                      TrimCase{"RightOnly", " \t a b \r\n", false, true, " \t a b"},
                      TrimCase{"Both", " \t a b \r\n", true, true, "a b"},
                      TrimCase{"WhitespaceOnly", "\t\t", true, true, ""},
                      TrimCase{"FormFeedAndVerticalTabStay", "\f a\v", true, true, "\f a\v"},
                      TrimCase{"Neither", " a ", false, false, " a "}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(VyString, StartsWithAndEndsWith)
{
    EXPECT_TRUE(VyString::StartsWith("abc", "abc"));
    EXPECT_TRUE(VyString::StartsWith("", ""));
    EXPECT_TRUE(VyString::StartsWith("abc", "ab"));
    // A prefix longer than the text gives false rather than reading past the text.
    EXPECT_FALSE(VyString::StartsWith("abc", "abcd"));
    EXPECT_FALSE(VyString::StartsWith("abc", "b"));
    EXPECT_TRUE(VyString::EndsWith(".ogg", ".ogg"));
    EXPECT_TRUE(VyString::EndsWith("a.ogg", ""));
    // Suffix matching is case sensitive.
    EXPECT_FALSE(VyString::EndsWith("a.OGG", ".ogg"));
    EXPECT_FALSE(VyString::EndsWith("ogg", ".ogg"));
}

TEST(VyString, StartsWithAtTestsFromThePosition)
{
    EXPECT_TRUE(VyString::StartsWithAt("#WAV01", 1, "WAV"));
    EXPECT_FALSE(VyString::StartsWithAt("#WAV01", 0, "WAV"));
    // An empty prefix matches at any position, even past the text end. A non-empty prefix past the
    // end gives false, and the largest 32-bit position must not wrap back into the text.
    EXPECT_TRUE(VyString::StartsWithAt("abc", 3, ""));
    EXPECT_TRUE(VyString::StartsWithAt("abc", 100, ""));
    EXPECT_FALSE(VyString::StartsWithAt("abc", 2, "cd"));
    EXPECT_FALSE(VyString::StartsWithAt("abc", 4, "c"));
    EXPECT_FALSE(VyString::StartsWithAt("abc", 0xFFFFFFFFu, "c"));
}

TEST(VyString, GetSubstringTakesBothEndsAndCutsAtTheTextEnd)
{
    // The end index is inclusive: 2 to 4 of abcdef gives cde. An end past the text is cut at the
    // text end, and an end below the start gives an empty string.
    EXPECT_EQ(VyString::GetSubstring("abcdef", 2, 4), "cde");
    EXPECT_EQ(VyString::GetSubstring("abcdef", 2, 100), "cdef");
    EXPECT_EQ(VyString::GetSubstring("abc", 3, 2), "");
    // The largest size_t end, counted from 0, also yields an empty string, not the whole text.
    EXPECT_EQ(VyString::GetSubstring("abc", 0, static_cast<std::size_t>(-1)), "");
    // A start past the text length throws. It throws VyInternalException naming the vy_string
    // source when the end is below the start, and std::out_of_range when it is not.
    try {
        VyString::GetSubstring("abc", 4, 2);
        FAIL() << "no exception";
    } catch (const VyInternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "vy_string");
        EXPECT_EQ(e.GetLine(), 177u);
    }
    EXPECT_THROW(VyString::GetSubstring("abc", 4, 5), std::out_of_range);
}

TEST(VyString, CaseMappingChangesAsciiLettersOnly)
{
    // Only ASCII letters change. Bytes at 0x80 and above and punctuation such as [ and @ stay,
    // while a letter byte that follows high bytes is still mapped.
    EXPECT_EQ(VyString::ToUpper("aZ09.ogg\xe0\x83\x61"), "AZ09.OGG\xe0\x83\x41");
    EXPECT_EQ(VyString::ToLower("A.OGG\xc0[@"), "a.ogg\xc0[@");
    // The mapping covers the whole std::string, past an embedded NUL.
    EXPECT_EQ(VyString::ToUpper("a\0b"s), "A\0B"s);
}

TEST(VyString, LineBreaksForEditControls)
{
    // An existing CRLF is not doubled, and a lone CR stays. The output ends at the first NUL, and
    // everything after it is dropped.
    EXPECT_EQ(VyString::ConvertLfToCrLf("a\r\nb\nc"), "a\r\nb\r\nc");
    EXPECT_EQ(VyString::ConvertLfToCrLf("\n"), "\r\n");
    EXPECT_EQ(VyString::ConvertLfToCrLf("a\rb\n\n"), "a\rb\r\n\r\n");
    EXPECT_EQ(VyString::ConvertLfToCrLf("a\nb\0\nc"s), "a\r\nb");
    // Every CR is removed, lone ones too, and this output also ends at the first NUL.
    EXPECT_EQ(VyString::RemoveCarriageReturn("a\r\nb\r\nc"), "a\nb\nc");
    EXPECT_EQ(VyString::RemoveCarriageReturn("\ra\0\rb"s), "a");
}

TEST(VyString, SplitKeepsEmptyFields)
{
    // n separators give n + 1 fields. So a trailing comma adds an empty last field, and an empty
    // text gives one empty field.
    EXPECT_EQ(VyString::Split("a,,b,", ','), (Strings{"a", "", "b", ""}));
    EXPECT_EQ(VyString::Split("abc", ','), (Strings{"abc"}));
    EXPECT_EQ(VyString::Split("", ','), (Strings{""}));
    EXPECT_EQ(VyString::Split("a,", ','), (Strings{"a", ""}));
}

TEST(VyString, CompareIsBytewiseUnsignedUpToNul)
{
    // Bytes compare as unsigned, so 0x81 sorts after a. Results are exactly -1, 0 or 1. The
    // comparison stops at the first NUL, so strings that differ only after it are equal.
    EXPECT_EQ(VyString::Compare("a", "\x81"), -1);
    EXPECT_EQ(VyString::Compare("ab", "a"), 1);
    EXPECT_EQ(VyString::Compare("a", "a"), 0);
    EXPECT_EQ(VyString::Compare("", "a"), -1);
    EXPECT_EQ(VyString::Compare("a\0x"s, "a\0y"s), 0);
}

TEST(VyString, IsWhitespaceKnowsFourBytes)
{
    std::string whitespace;
    // Walks all 256 char values from -128 upward, so any high byte taken as whitespace would come
    // first. Only tab, LF, CR and space are expected, in that order.
    for (int c = -128; c < 128; ++c) {
        if (VyString::IsWhitespace(static_cast<char>(c))) {
            whitespace.push_back(static_cast<char>(c));
        }
    }
    EXPECT_EQ(whitespace, "\t\n\r ");
}

TEST(VyString, Utf8ToAnsi)
{
    // ASSERT ends this test on any other code page instead of reporting every case as a wrong
    // conversion.
    ASSERT_EQ(::GetACP(), 1252u) << "the cases below are written for code page 1252";
    EXPECT_EQ(VyString::Utf8ToAnsi(""), "");
    EXPECT_EQ(VyString::Utf8ToAnsi("plain.wav"), "plain.wav");
    // A character the code page holds comes out as its single byte.
    EXPECT_EQ(VyString::Utf8ToAnsi("caf\xc3\xa9"), "caf\xe9");
    // A kana and a Greek alpha are not in 1252: the default character, not a look-alike.
    EXPECT_EQ(VyString::Utf8ToAnsi("\xe3\x81\x82\xce\xb1"), "??");
    // The byte-order mark has no 1252 form either.
    EXPECT_EQ(VyString::Utf8ToAnsi("\xef\xbb\xbf#TITLE"), "?#TITLE");
    // The result ends at its first NUL.
    EXPECT_EQ(VyString::Utf8ToAnsi("a\0b"s), "a");
}

} // namespace

namespace {

// Run by ctest under the Japanese user locale (suffix .ja).
TEST(VyStringJapaneseLocale, Utf8ToAnsiGivesShiftJis)
{
    // Skipping rather than failing keeps runs under other code pages passing.
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    // A, the kana a, the kanji for "table" (trail byte 0x5C) and the full-width space.
    EXPECT_EQ(VyString::Utf8ToAnsi("A\xe3\x81\x82\xe8\xa1\xa8\xe3\x80\x80"), "A\x82\xa0\x95\x5c\x81\x40");
    // The full-width space is no whitespace; the byte-wise case mapping leaves Shift-JIS alone
    // except for trail bytes in the letter range.
    EXPECT_EQ(VyString::Trim("\x81\x40" "a"), "\x81\x40" "a");
    EXPECT_EQ(VyString::ToUpper("\x82\x61"), "\x82\x41");
}

} // namespace

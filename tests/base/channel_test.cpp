/*
 * Tests Channel, a run of Word positions for one channel number, and Bar, which holds background
 * channels and numbered channels at one shared resolution. Channel cases cover the static number
 * classes and changing resolution by multiplying, dividing, optimising and setting. They also
 * cover walking every position, range-checked access and merging. Bar cases cover keeping
 * background channels apart from the map and visiting them first, passing the bar's resolution to
 * channels, counting objects by channel number, and copies sharing channel objects.
 */
#include "vy_gtest.h"

#include "base/bar.h"
#include "base/base_library_exception.h"
#include "base/channel.h"
#include "common/exception.h"

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace VELKARO::BL;

namespace {

// Starts at resolution 0 and appends one Word per two characters, so the resolution is the number
// of pairs; an odd trailing character is dropped.
Channel MakeChannel(const std::string& objects, Word number = Word("11"))
{
    Channel channel(number, 0);
    for (std::size_t i = 0; i + 1 < objects.size(); i += 2) {
        channel.GetObjects().push_back(Word(objects.substr(i, 2)));
    }
    return channel;
}

struct ClassCase {
    const char* number;
    // Sound, audible, player, 1P, 2P, invisible, long note, mine, image.
    const char* classes;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.number; }

// Each case gives one flag per predicate, in the order of the array below.
class ChannelClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ChannelClasses, FollowTheRanges)
{
    const Word number(GetParam().number);
    const std::function<bool(Word)> predicates[] = {
        [](Word w) { return Channel::IsSoundObjectChannel(w); },  [](Word w) { return Channel::IsAudibleObjectChannel(w); },
        [](Word w) { return Channel::IsPlayerObjectChannel(w); }, [](Word w) { return Channel::Is1PObjectChannel(w); },
        [](Word w) { return Channel::Is2PObjectChannel(w); },     [](Word w) { return Channel::IsInvisibleObjectChannel(w); },
        [](Word w) { return Channel::IsLongNoteChannel(w); },     [](Word w) { return Channel::IsMineChannel(w); },
        [](Word w) { return Channel::IsBgaChannel(w); }};
    std::string actual;
    for (const auto& predicate : predicates) {
        actual += predicate(number) ? '1' : '0';
    }
    EXPECT_EQ(actual, GetParam().classes);
    // The member forms test the channel's own number.
    const Channel channel(number);
    EXPECT_EQ(channel.IsSoundObjectChannel(), Channel::IsSoundObjectChannel(number));
    EXPECT_EQ(channel.Is2PObjectChannel(), Channel::Is2PObjectChannel(number));
    EXPECT_EQ(channel.IsBgaChannel(), Channel::IsBgaChannel(number));
}

// In this table, 31 to 4Z are sound but neither audible nor player channels, and 51 and 6Z add
// long notes to 1P and 2P. D1 and EZ are mines and not sound, and the image class holds 04, 06,
// 07, 0A and A5 but not A6.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ChannelClasses,
    ::testing::Values(ClassCase{"01", "110000000"}, ClassCase{"02", "000000000"}, ClassCase{"05", "000000000"},
                      ClassCase{"10", "000000000"}, ClassCase{"11", "111100000"}, ClassCase{"19", "111100000"},
                      ClassCase{"1A", "111100000"}, ClassCase{"1Z", "111100000"}, ClassCase{"20", "000000000"},
                      ClassCase{"21", "111010000"}, ClassCase{"2Z", "111010000"}, ClassCase{"31", "100001000"},
                      ClassCase{"4Z", "100001000"}, ClassCase{"51", "111100100"}, ClassCase{"6Z", "111010100"},
                      ClassCase{"70", "000000000"}, ClassCase{"D1", "000000010"}, ClassCase{"EZ", "000000010"},
                      ClassCase{"04", "000000001"}, ClassCase{"06", "000000001"}, ClassCase{"07", "000000001"},
                      ClassCase{"0A", "000000001"}, ClassCase{"A5", "000000001"}, ClassCase{"A6", "000000000"}));

TEST(Channel, TempoAndStopChannels)
{
    EXPECT_TRUE(Channel::IsBpmChangeChannel(Word("03")));
    EXPECT_TRUE(Channel::IsExtendedBpmChangeChannel(Word("08")));
    EXPECT_TRUE(Channel::IsStopSequenceChannel(Word("09")));
    // 08 counts only as the extended tempo channel.
    EXPECT_FALSE(Channel::IsBpmChangeChannel(Word("08")));
}

struct ResolutionCase {
    const char* objects;
    int factor; // 0 optimises
    const char* expected;
};

void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.objects << "_x" << c.factor; }

class ChannelResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ChannelResolution, KeepsEveryObjectAtItsTime)
{
    Channel channel = MakeChannel(GetParam().objects);
    if (GetParam().factor == 0) {
        channel.OptimizeResolution();
    } else {
        channel.MultiplyResolution(GetParam().factor);
    }
    EXPECT_EQ(channel.ToString(), GetParam().expected);
}

// Multiplying by n puts n - 1 empty positions after each: 010203 by 2 gives 010002000300.
// Optimising keeps the fewest positions that still place every object at its time. Objects at 2
// and 6 of 8 need a step of 2, so 0000010000000100 becomes 00010001. 00010000 stays, because its
// object at 1 of 4 needs every position, and an all-empty channel shrinks to one 00.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelResolution,
    ::testing::Values(ResolutionCase{"010203", 2, "010002000300"}, ResolutionCase{"0102", 1, "0102"},
                      ResolutionCase{"01", 3, "010000"}, ResolutionCase{"01000100", 0, "0101"},
                      ResolutionCase{"00000000", 0, "00"}, ResolutionCase{"00010000", 0, "00010000"},
                      ResolutionCase{"0100000001000000", 0, "0101"}, ResolutionCase{"0000010000000100", 0, "00010001"},
                      ResolutionCase{"ZZ", 0, "ZZ"}));

TEST(Channel, IteratesOverEveryPositionInTimeOrder)
{
    struct Case {
        const char* label;
        std::function<Channel()> make;
        std::string expected;
    };
    // Empty positions must be yielded as NullWord, not skipped.
    const std::vector<Case> cases = {
        {"objects and empty positions", [] { return MakeChannel("0100ZZ0002"); }, "0100ZZ0002"},
        {"no positions", [] { return Channel(Word("11"), 0); }, ""},
        {"only empty positions", [] { return Channel(Word("11"), 3); }, "000000"},
        {"a null word written into a position",
         [] {
             Channel channel = MakeChannel("010203");
             channel.At(1) = NullWord;
             return channel;
         },
         "010003"},
        {"a stretched channel",
         [] {
             Channel channel = MakeChannel("0102");
             channel.MultiplyResolution(3);
             return channel;
         },
         "010000020000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Channel channel = c.make();
        std::string walked;
        for (const Word& word : channel) {
            walked += word.ToString();
        }
        EXPECT_EQ(walked, c.expected);
        // The iterator distance equals the resolution, so iteration agrees with At.
        EXPECT_EQ(static_cast<uint32_t>(std::distance(channel.begin(), channel.end())), channel.GetResolution());
    }
    // A channel of many positions and few objects: each position once, the objects where they are.
    Channel wide(Word("11"), 1 << 20);
    wide.At(5) = Word("0A");
    wide.At((1 << 20) - 1) = Word("0B");
    uint32_t count = 0;
    std::vector<std::pair<uint32_t, std::string>> found;
    // Exercises the iterator's postfix ++ and -> over a million positions.
    for (auto it = wide.begin(); it != wide.end(); it++, ++count) {
        if (*it != NullWord) {
            found.emplace_back(count, it->ToString());
        }
    }
    EXPECT_EQ(count, 1u << 20);
    EXPECT_EQ(found, (std::vector<std::pair<uint32_t, std::string>>{{5, "0A"}, {(1 << 20) - 1, "0B"}}));
}

TEST(Channel, DivisionDropsObjectsBetween)
{
    Channel channel = MakeChannel("0102030405");
    // Five positions divided by 2 leave two, those at old 0 and 2; the others, 05 at old 4
    // included, are dropped.
    channel.DivideResolution(2);
    EXPECT_EQ(channel.ToString(), "0103");
    // Dividing by 1 changes nothing.
    channel.DivideResolution(1);
    EXPECT_EQ(channel.ToString(), "0103");
}

// InternalException carries a file name and a line; the expected lines follow where the checks
// throw in base\channel and base\bar, so editing those sources can change them.
TEST(Channel, InternalErrorsNameTheirLines)
{
    Channel empty(Word("11"), 0);
    try {
        empty.OptimizeResolution();
        FAIL();
    } catch (const VELKARO::InternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "base\\channel");
        EXPECT_EQ(e.GetLine(), 176u);
    }
    Channel channel(Word("11"), 2);
    try {
        channel.MultiplyResolution(0);
        FAIL();
    } catch (const VELKARO::InternalException& e) {
        EXPECT_EQ(e.GetLine(), 147u);
    }
    try {
        channel.DivideResolution(0);
        FAIL();
    } catch (const VELKARO::InternalException& e) {
        EXPECT_EQ(e.GetLine(), 176u);
    }
}

TEST(Channel, PositionsAreRangeChecked)
{
    Channel channel = MakeChannel("010203");
    EXPECT_EQ(channel.At(2), Word("03"));
    try {
        // An index equal to the resolution throws with that index, and the const overload and
        // ClearAt check the same.
        channel.At(3);
        FAIL();
    } catch (const BufferOutOfRangeAccessException& e) {
        EXPECT_EQ(e.GetIndex(), 3u);
    }
    const Channel& constant = channel;
    EXPECT_THROW(constant.At(3), BufferOutOfRangeAccessException);
    EXPECT_THROW(channel.ClearAt(3), BufferOutOfRangeAccessException);
    // ClearAt writes a null word and keeps the resolution; GetObjectCount counts only non-null
    // positions.
    channel.ClearAt(1);
    EXPECT_EQ(channel.ToString(), "010003");
    EXPECT_EQ(channel.GetObjectCount(), 2u);
    EXPECT_TRUE(channel.Contains(Word("03")));
    EXPECT_FALSE(channel.Contains(Word("02")));
    channel.Clear();
    EXPECT_TRUE(channel.IsEmpty());
    // A channel with no positions has no object and is empty; the one-argument constructor gives
    // one position.
    EXPECT_FALSE(Channel(Word("11"), 0).HasObject());
    EXPECT_TRUE(Channel(Word("11"), 0).IsEmpty());
    EXPECT_EQ(Channel(Word("11")).GetResolution(), 1u);
}

TEST(Channel, SetResolutionPadsAndCuts)
{
    Channel channel = MakeChannel("0102");
    // Growing pads with null words at the end, and shrinking cuts positions off the end, objects
    // included.
    channel.SetResolution(3);
    EXPECT_EQ(channel.ToString(), "010200");
    channel.SetResolution(1);
    EXPECT_EQ(channel.ToString(), "01");
}

TEST(Channel, MergeCopiesObjectsAndChecksTheLength)
{
    Channel target = MakeChannel("01000000");
    // Only non-null words are copied, so the target's 01 survives the source's 00; with an offset
    // the source starts at that position.
    target.Merge(MakeChannel("0002"));
    EXPECT_EQ(target.ToString(), "01020000");
    target.Merge(2, MakeChannel("0300"));
    EXPECT_EQ(target.ToString(), "01020300");
    try {
        // Offset 3 plus two source positions runs past the 4 target positions. The exception
        // reports 5 and the target stays as it was, so nothing is copied before the check.
        target.Merge(3, MakeChannel("0404"));
        FAIL();
    } catch (const BufferOutOfRangeAccessException& e) {
        EXPECT_EQ(e.GetIndex(), 5u);
    }
    EXPECT_EQ(target.ToString(), "01020300");
    EXPECT_THROW(MakeChannel("01").Merge(MakeChannel("0101")), BufferOutOfRangeAccessException);
}

TEST(Bar, StartsWithOnePositionAndNoChannels)
{
    const Bar bar;
    EXPECT_EQ(bar.GetResolution(), 1u);
    EXPECT_EQ(bar.GetLengthRatio(), 1.0);
    EXPECT_EQ(bar.begin(), bar.end());
    EXPECT_TRUE(bar.IsEmpty());
}

TEST(Bar, BackgroundMusicComesFirstAndStaysApart)
{
    Bar bar;
    // Number 01 goes to the background list: GetChannel returns the first background channel,
    // while AddBgmChannel appends another.
    Channel& first = bar.GetChannel(Word("01"));
    EXPECT_EQ(&bar.GetChannel(Word("01")), &first);
    EXPECT_EQ(bar.GetBgmChannels().size(), 1u);
    Channel& second = bar.AddBgmChannel();
    EXPECT_NE(&second, &first);
    bar.GetChannel(Word("11")).At(0) = Word("0Z");
    EXPECT_EQ(&bar.GetChannel(Word("11")), &bar.GetChannel(Word("11")));
    // Background channels are kept out of the map GetChannels returns.
    EXPECT_TRUE(bar.GetChannels().count(Word("01")) == 0);

    std::vector<Channel*> visited;
    // Background channels are visited first, in order, then the numbered ones.
    for (Channel& channel : bar) {
        visited.push_back(&channel);
    }
    ASSERT_EQ(visited.size(), 3u);
    EXPECT_EQ(visited[0], &first);
    EXPECT_EQ(visited[1], &second);
    EXPECT_EQ(visited[2]->GetChannelNumber(), Word("11"));
    EXPECT_TRUE(bar.HasObject());
}

TEST(Bar, ChannelsOfNullWordsAreEmpty)
{
    Bar bar;
    bar.GetChannel(Word("11"));
    bar.AddBgmChannel();
    // Channels holding only null words leave the bar empty.
    EXPECT_TRUE(bar.IsEmpty());
    EXPECT_FALSE(bar.HasObject());
}

TEST(Bar, MultiplyingStretchesEveryChannel)
{
    Bar bar;
    bar.AddBgmChannel().At(0) = Word("01");
    bar.GetChannel(Word("11")).At(0) = Word("02");
    // Multiplying the bar multiplies every channel, background ones included.
    bar.MultiplyResolution(3);
    EXPECT_EQ(bar.GetResolution(), 3u);
    for (const Channel& channel : bar) {
        EXPECT_EQ(channel.GetResolution(), 3u);
    }
    EXPECT_EQ(bar.GetChannel(Word("11")).ToString(), "020000");
    // A channel made afterwards has the bar's resolution.
    EXPECT_EQ(bar.GetChannel(Word("12")).GetResolution(), 3u);
    EXPECT_EQ(bar.AddBgmChannel().GetResolution(), 3u);
    try {
        bar.MultiplyResolution(0);
        FAIL();
    } catch (const VELKARO::InternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "base\\bar");
        EXPECT_EQ(e.GetLine(), 47u);
    }
}

TEST(Bar, CountsObjectsByChannelNumber)
{
    Bar bar;
    bar.MultiplyResolution(2);
    // Every background channel has number 01, so the predicate sees 01 for both, giving 2 + 1
    // objects; channel 11's two make 5 in all.
    bar.AddBgmChannel().GetObjects() = {Word("01"), Word("02")};
    bar.AddBgmChannel().GetObjects() = {Word("01"), NullWord};
    bar.GetChannel(Word("11")).GetObjects() = {Word("03"), Word("03")};
    EXPECT_EQ(bar.GetObjectCount([](Word) { return true; }), 5u);
    EXPECT_EQ(bar.GetObjectCount([](Word w) { return w == Word("01"); }), 3u);
    EXPECT_EQ(bar.GetObjectCount([](Word w) { return Channel::Is1PObjectChannel(w); }), 2u);
}

TEST(Bar, CopiesShareTheirChannels)
{
    Bar bar;
    bar.GetChannel(Word("11"));
    // The copy reaches the same channel objects through the pointers in GetChannels, so a write
    // through the original shows in the copy.
    const Bar copy = bar;
    bar.GetChannel(Word("11")).At(0) = Word("05");
    EXPECT_TRUE(copy.HasObject());
    EXPECT_EQ(copy.GetChannels().at(Word("11"))->At(0), Word("05"));
}

} // namespace

/*
 * Answers questions about a whole chart: which bar is last, how many objects lie in chosen
 * channels, which bar has the highest resolution, and how long the chart plays. Every count runs
 * one channel predicate over all bars through CountObjects. CalculatePlayTime first reads the BPM
 * header and the BPM and STOP tables into per-word arrays, giving PlayTimeNotCalculable on any
 * unreadable value. It then walks each bar position by position, applying that position's tempo
 * changes and stop before adding its time.
 */
#include "base/bms_data.h"
#include "common/error_level.h"

#include "vyl/vy_utility.h"

#include <algorithm>
#include <optional>

namespace VELKARO {
namespace BL {

BmsData::BmsData()
    : wav("WAV"), bmp("BMP"), bpm("BPM"), stop("STOP"), bars(BarCount), most_serious_error_level(ErrorLevel::None),
      has_random_statement(false)
{
}

unsigned BmsData::GetLastBarNumber() const
{
    // The loop stops at 1, which also keeps the unsigned counter from wrapping. Bar 0 is never
    // tested, so a chart whose objects are all in bar 0, or that has no objects, gives 0.
    for (unsigned number = BarCount - 1; number >= 1; --number) {
        if (bars[number].HasObject()) {
            return number;
        }
    }
    return 0;
}

unsigned BmsData::CountObjects(const std::function<bool(Word)>& predicate) const
{
    unsigned count = 0;
    for (const Bar& bar : bars) {
        count += bar.GetObjectCount(predicate);
    }
    return count;
}

unsigned BmsData::GetObjectCount() const
{
    return CountObjects([](Word) { return true; });
}

unsigned BmsData::GetObjectCountOf(const std::vector<Word>& channelNumbers) const
{
    return CountObjects([&](Word number) {
        return std::find(channelNumbers.begin(), channelNumbers.end(), number) != channelNumbers.end();
    });
}

unsigned BmsData::GetObjectCountOf1P() const
{
    return CountObjects([](Word number) { return Channel::Is1PObjectChannel(number); });
}

unsigned BmsData::GetObjectCountOf2P() const
{
    return CountObjects([](Word number) { return Channel::Is2PObjectChannel(number); });
}

unsigned BmsData::GetMaxResolution() const
{
    return bars[GetMaxResolutionBarNumber()].GetResolution();
}

unsigned BmsData::GetMaxResolutionBarNumber() const
{
    // max_element returns the first of several equal maxima, so ties give the lowest bar number. A
    // chart whose bars are all at resolution 1 gives bar 0.
    const auto highest = std::max_element(bars.begin(), bars.end(), [](const Bar& left, const Bar& right) {
        return left.GetResolution() < right.GetResolution();
    });
    return static_cast<unsigned>(highest - bars.begin());
}

namespace {

std::optional<double> ReadTempo(const std::string& text)
{
    double value = 0.0;
    // A zero tempo is refused as well, because the time steps below divide by it.
    if (!VyUtility::StringToDouble(text, value) || value == 0.0) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> ReadUnsigned(const std::string& text, int base)
{
    uint32_t value = 0;
    if (!VyUtility::StringToUnsignedInteger(text, value, base)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

double BmsData::CalculatePlayTime() const
{
    double tempo = 120.0;
    const auto header = headers.find("BPM");
    if (header != headers.end()) {
        const auto value = ReadTempo(header->second);
        if (!value) {
            return PlayTimeNotCalculable;
        }
        tempo = *value;
    }

    // These arrays are indexed by word, and nullopt marks an undefined entry. An object that later
    // refers to such an entry makes the play time not calculable.
    std::vector<std::optional<double>> extendedTempos(Word::Count);
    std::vector<std::optional<int>> stops(Word::Count);
    for (Word word; word.GetValue() < Word::Count; ++word) {
        if (bpm.IsDefined(word)) {
            extendedTempos[word] = ReadTempo(bpm.Get(word));
            if (!extendedTempos[word]) {
                return PlayTimeNotCalculable;
            }
        }
        if (stop.IsDefined(word)) {
            // Stop lengths are read as decimal, unlike the hexadecimal objects of the plain tempo
            // channel.
            const auto value = ReadUnsigned(stop.Get(word), 10);
            if (!value) {
                return PlayTimeNotCalculable;
            }
            stops[word] = static_cast<int>(*value);
        }
    }

    const unsigned lastBar = GetLastBarNumber();
    double time = 0.0;
    // Only bars up to the last bar holding an object count; bars after it add no time.
    for (unsigned number = 0; number <= lastBar; ++number) {
        const Bar& bar = bars[number];
        const uint32_t resolution = bar.GetResolution();
        const double ratio = bar.GetLengthRatio();
        const auto objects = bar.GetObjectsInTimeOrder();
        auto next = objects.begin();
        // Every position adds time, not only those with objects. For example, at resolution 4,
        // ratio 1 and tempo 120, each position adds 1 × 0.5 / 1 = 0.5 s, which makes 2 s for the
        // bar.
        for (uint32_t position = 0; position < resolution; ++position) {
            int stopLength = 0;
            // The objects are sorted by position, so one pass of next over them serves the whole
            // bar.
            for (; next != objects.end() && next->position == position; ++next) {
                const Channel& channel = *next->channel;
                const Word object = next->object;
                if (channel.IsBpmChangeChannel()) {
                    // The object's own text is read as hexadecimal, so an object written 78 sets
                    // the tempo to 120.
                    const auto value = ReadUnsigned(object.ToString(), 16);
                    if (!value) {
                        return PlayTimeNotCalculable;
                    }
                    tempo = *value;
                } else if (channel.IsExtendedBpmChangeChannel()) {
                    if (!extendedTempos[object]) {
                        return PlayTimeNotCalculable;
                    }
                    tempo = *extendedTempos[object];
                } else if (channel.IsStopSequenceChannel()) {
                    if (!stops[object]) {
                        return PlayTimeNotCalculable;
                    }
                    // When several stops share a position, the last one in walk order is the one
                    // used.
                    stopLength = *stops[object];
                }
            }
            // The position's share of a four-beat bar, at the tempo in force after its own changes.
            time = time + ratio * ((60 / tempo) / (resolution * 0.25));
            // For example, a stop of 96 at tempo 120 adds 96 / 192 × 4 = 2 beats, which is 2 × 0.5
            // = 1 s.
            if (stopLength != 0) {
                // A stop is counted in 192nds of four beats.
                time = time + (stopLength / 192.0 * 4.0) * (60 / tempo);
            }
        }
    }
    return time;
}

} // namespace BL
} // namespace VELKARO

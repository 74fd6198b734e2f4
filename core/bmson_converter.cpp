#include "core/bmson_converter.h"

#include "base/base_library_exception.h"
#include "base/bms_data.h"
#include "base/bmson_parser.h"
#include "base/parser.h"
#include "common/file_convert_exception.h"
#include "common/utility.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "vyl/vy_file.h"
#include "vyl/vy_path.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VELKARO {
namespace Core {

namespace {

using BL::Bar;
using BL::BmsData;
using BL::Word;
using BL::Bmson::BmsonData;

// Object numbers run from 01 to ZZ.
constexpr int MaxObjectNumber = Word::Count - 1;
// 1000 bars of four beats and the line that closes them must be countable in pulses.
constexpr uint64_t MaxResolution = UINT64_MAX / (4 * 1001);

Word NextObjectNumber(int number, const char* what)
{
    if (number > MaxObjectNumber) {
        throw NumberOfObjectsIsOutOfBmsRangeException(what);
    }
    return Word(number);
}

// Pulses to bars and positions. Each bar's resolution grows to what its objects need, within
// the limit of a BMS chart.
class PositionConverter {
public:
    PositionConverter(BmsData& target, const BmsonData& data, uint32_t resolutionLimit,
                      const std::function<void(uint32_t)>& growing)
        : target_(target), growing_(growing), resolution_(data.info.resolution),
          limit_(resolutionLimit == 0 ? BL::Parser::Parser::DefaultResolutionLimit : resolutionLimit)
    {
        if (resolution_ == 0 || resolution_ > MaxResolution) {
            throw BmsonDataContradictionException("The resolution " + std::to_string(resolution_) +
                                                  " is not between 1 and " + std::to_string(MaxResolution) + ".");
        }
        const uint64_t barLength = 4 * resolution_;
        if (data.lines.empty()) {
            for (uint32_t i = 0; i <= BmsData::BarCount; ++i) {
                entries_.push_back({i, i * barLength, barLength});
            }
            last_ = BmsData::BarCount - 1;
            return;
        }
        std::vector<uint64_t> lines = data.lines;
        std::sort(lines.begin(), lines.end());
        uint32_t number = 0;
        if (lines.front() != 0) {
            entries_.push_back({0, 0, 0});
            number = 1;
        }
        for (uint64_t y : lines) {
            if (number > BmsData::BarCount) {
                throw BarIsOutOfBmsRangeException();
            }
            if (number >= 1) {
                Entry& previous = entries_.back();
                previous.length = y - previous.start;
                if (previous.length != barLength) {
                    target_.bars[previous.bar].SetLengthRatio(static_cast<double>(previous.length) /
                                                              static_cast<double>(barLength));
                }
            }
            entries_.push_back({number, y, 0});
            last_ = static_cast<int>(number) - 1;
            ++number;
        }
    }

    uint64_t GetResolution() const { return resolution_; }

    void Convert(uint64_t y, const std::function<void(Bar&, uint32_t)>& place)
    {
        // The first entry that starts after y; the pulse lies in the bar before it.
        size_t i = 1;
        for (;; ++i) {
            // Past the last line (a single line at 0 closes no bar at all).
            if (i >= entries_.size()) {
                throw BmsonObjectIsOutOfBmsonLineRangeException();
            }
            if (y < entries_[i].start) {
                break;
            }
            if (static_cast<int64_t>(i) > last_) {
                throw BmsonObjectIsOutOfBmsonLineRangeException();
            }
            if (i + 1 > BmsData::BarCount) {
                throw BarIsOutOfBmsRangeException();
            }
        }
        const Entry& entry = entries_[i - 1];
        Bar& bar = target_.bars[entry.bar];
        const uint64_t offset = y - entry.start;
        const uint64_t length = entry.length;
        // The bar's positions must fall on the object: length / gcd positions at the least.
        const uint64_t step = std::gcd(length, offset);
        const uint64_t needed = length / step;
        const uint64_t current = bar.GetResolution();
        const uint64_t required = needed > limit_ ? needed : current / std::gcd(current, needed) * needed;
        if (required > limit_) {
            throw BmsonResolutionExceededLimitException(
                static_cast<uint32_t>(std::min<uint64_t>(required, UINT32_MAX)));
        }
        if (required != current) {
            if (growing_) {
                growing_(static_cast<uint32_t>(required));
            }
            bar.MultiplyResolution(static_cast<uint32_t>(required / current));
        }
        // offset x required / length without the overflow of the product.
        const uint64_t position = (offset / step) * (required / needed);
        place(bar, static_cast<uint32_t>(position));
    }

private:
    struct Entry {
        uint32_t bar;
        uint64_t start;
        uint64_t length;
    };

    BmsData& target_;
    const std::function<void(uint32_t)>& growing_;
    uint64_t resolution_;
    uint64_t limit_;
    std::vector<Entry> entries_;
    int last_ = -1;
};

void ConvertInfoToBmsData(const BmsonData::Info& info, BmsData& target)
{
    std::string subartist;
    for (const std::string& name : info.subartists) {
        if (!subartist.empty()) {
            subartist += ", ";
        }
        subartist += name;
    }
    auto& headers = target.headers;
    headers["TITLE"] = info.title;
    headers["SUBTITLE"] = info.subtitle;
    headers["ARTIST"] = info.artist;
    headers["SUBARTIST"] = subartist;
    headers["GENRE"] = info.genre;
    headers["MODE_HINT"] = info.mode_hint;
    headers["BPM"] = Utility::ToString(info.init_bpm);
    headers["JUDGE_RANK"] = Utility::ToString(info.judge_rank);
    headers["TOTAL"] = Utility::ToString(info.total);
    headers["BACKBMP"] = info.back_image;
    headers["STAGEFILE"] = info.eyecatch_image;
    headers["BANNER"] = info.banner_image;
    headers["PREVIWE_MUSIC"] = info.preview_music;
    headers["RESOLUTION"] = std::to_string(info.resolution);
}

void PlaceIn(Word channel, Word object, PositionConverter& positions, uint64_t y)
{
    positions.Convert(y, [&](Bar& bar, uint32_t position) { bar.GetChannel(channel).At(position) = object; });
}

// Events sorted by pulse (the document's order among equal pulses) become table entries
// 01, 02, ... that are placed in the channel.
template <class Event, class Value>
void ConvertEvents(std::vector<Event> events, const char* what, BL::RegisterArray& table, Word channel,
                   BmsData& target, PositionConverter& positions, Value value)
{
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.y < b.y; });
    int number = 1;
    for (const Event& event : events) {
        const Word word = NextObjectNumber(number++, what);
        const std::string text = value(event);
        table.Set(word, text);
        target.headers[table.GetName() + word.ToCharPointer()] = text;
        PlaceIn(channel, word, positions, event.y);
    }
}

void ConvertBpmEventToBmsData(const BmsonData& data, BmsData& target, PositionConverter& positions)
{
    ConvertEvents(data.bpm_events, "BpmEvent", target.bpm, Word(8), target, positions,
                  [](const BmsonData::BpmEvent& event) { return Utility::ToString(event.bpm); });
}

uint64_t SaturatingSum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

void ConvertStopEventToBmsData(const BmsonData& data, BmsData& target, PositionConverter& positions)
{
    // Stops at one pulse stop for as long as all of them together, as the slicing time line
    // counts them: one object a pulse, since a channel position holds only one.
    std::vector<BmsonData::StopEvent> events = data.stop_events;
    std::stable_sort(events.begin(), events.end(),
                     [](const BmsonData::StopEvent& a, const BmsonData::StopEvent& b) { return a.y < b.y; });
    std::vector<BmsonData::StopEvent> summed;
    for (const auto& event : events) {
        if (!summed.empty() && summed.back().y == event.y) {
            summed.back().duration = SaturatingSum(summed.back().duration, event.duration);
        } else {
            summed.push_back(event);
        }
    }
    // In 192nds of a four-beat bar.
    const double pulsesPer192nd = static_cast<double>(positions.GetResolution()) * 4.0 / 192.0;
    ConvertEvents(std::move(summed), "StopEvent", target.stop, Word(9), target, positions,
                  [pulsesPer192nd](const BmsonData::StopEvent& event) {
                      return Utility::ToString(static_cast<double>(event.duration) / pulsesPer192nd);
                  });
}

void ConvertBgaToBmsData(const BmsonData& data, BmsData& target, PositionConverter& positions)
{
    std::unordered_map<uint64_t, Word> words;
    int number = 1;
    for (const auto& header : data.bga.bga_header) {
        const Word word = NextObjectNumber(number++, "BgaHeader");
        words[header.id] = word;
        target.bmp.Set(word, header.name);
    }
    const std::pair<const std::vector<BmsonData::BgaEvent>*, Word> layers[] = {
        {&data.bga.bga_events, Word(4)}, {&data.bga.layer_events, Word(7)}, {&data.bga.poor_events, Word(6)}};
    for (const auto& [events, channel] : layers) {
        for (const auto& event : *events) {
            const auto found = words.find(event.id);
            PlaceIn(channel, found == words.end() ? BL::NullWord : found->second, positions, event.y);
        }
    }
}

// Sound names are paths relative to the chart's folder (and, as slice file names, to the
// output folder): one that leaves it is refused before anything is read or written.
void CheckSoundChannelNames(const BmsonData& data)
{
    for (const auto& channel : data.sound_channels) {
        if (!BmsonConverter::IsNameInsideFolder(channel.name)) {
            throw BmsonDataContradictionException("The sound channel name \"" + channel.name +
                                                  "\" leaves the folder of the chart.");
        }
    }
}

// The lane of a note as a BMS channel: 1P keys, scratch and pedal, then 2P.
int LaneToChannel(int32_t x)
{
    static const int channels[17] = {Word("01"), Word("11"), Word("12"), Word("13"), Word("14"), Word("15"),
                                     Word("18"), Word("19"), Word("16"), Word("21"), Word("22"), Word("23"),
                                     Word("24"), Word("25"), Word("28"), Word("29"), Word("26")};
    return x >= 0 && x <= 16 ? channels[x] : x;
}

// A long note's key channel moves to its long-note channel (11 to 51, 21 to 61).
constexpr int LongNoteShift = 144;

struct SoundSlice {
    size_t channel;
    int64_t first;
    // 0: to the end of the sound.
    int64_t last;

    bool operator<(const SoundSlice& other) const
    {
        return std::tie(channel, first, last) < std::tie(other.channel, other.first, other.last);
    }
};

struct GroupEntry {
    size_t channel;
    bool continuation;
};

struct Group {
    std::vector<GroupEntry> entries;
    // Indices into the slice store.
    std::vector<size_t> slices;
};

struct Node {
    std::optional<double> bpm;
    uint64_t stop = 0;
    // Keyed by channel number.
    std::map<int, Group> groups;
};

int64_t SaturatingDifference(int64_t a, int64_t b)
{
    const __int128 difference = static_cast<__int128>(a) - b;
    return difference > INT64_MAX ? INT64_MAX : difference < INT64_MIN ? INT64_MIN : static_cast<int64_t>(difference);
}

void CheckTempo(double bpm)
{
    if (bpm == 0.0 || !std::isfinite(bpm)) {
        throw BmsonDataContradictionException("The tempo " + Utility::ToString(bpm) + " cannot be converted.");
    }
}

// The part of the sound from the first to the last offset, silence where the sound has none,
// so a slice is as long as its offsets say. A last offset of 0 runs to the sound's end; a slice
// that starts after that end (a continuation after the sound has finished) is silence.
Wave CutSlice(const Wave& sound, const SoundSlice& slice)
{
    Wave cut = sound;
    const int64_t end = static_cast<int64_t>(sound.GetPositiveLength()) - 1;
    // Only the non-negative part is mixed: samples before offset 0 never sound.
    const int64_t first = std::max<int64_t>(slice.first, 0);
    const int64_t last = slice.last == 0 ? end : slice.last;
    if (first > last) {
        return Wave();
    }
    cut.Trim(first, last);
    return cut;
}

std::string SliceFileName(const std::vector<SoundSlice>& slices, const BmsonData& data)
{
    std::string name;
    for (const SoundSlice& slice : slices) {
        if (!name.empty()) {
            name += "+";
        }
        name += data.sound_channels[slice.channel].name + "-" + std::to_string(slice.first) + "-" +
                std::to_string(slice.last);
    }
    return name + ".wav";
}

std::errc ToErrc(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::errc::no_such_file_or_directory;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::errc::permission_denied;
    case ERROR_DISK_FULL:
        return std::errc::no_space_on_device;
    default:
        return std::errc::io_error;
    }
}

void CopyReferencedFile(const std::string& name, const std::string& fromFolder, const std::string& toFolder)
{
    if (name.empty()) {
        return;
    }
    // Only the file-name part: the copy never reads or writes beside the two folders.
    const std::string fileName = VyPath::GetFileName(name);
    const std::string from = fromFolder + "\\" + fileName;
    const std::string to = toFolder + "\\" + fileName;
    if (!::CopyFileA(from.c_str(), to.c_str(), FALSE)) {
        // std::filesystem cannot be used here: with this run-time its paths take the wide
        // branch and fail on ANSI text, so the platform's error carries the paths in its text.
        throw std::system_error(std::make_error_code(ToErrc(::GetLastError())), "copy \"" + from + "\" \"" + to + "\"");
    }
}

// Every pulse that holds notes, a tempo change or a stop, in time order.
using Timeline = std::map<uint64_t, Node>;
// One mixed sound for every distinct list of slices, in the order their words were given.
using SliceWaves = std::vector<std::pair<std::vector<SoundSlice>, Wave>>;

// Lanes and groups on one time line.
Timeline MakeTimeline(const BmsonData& data)
{
    Timeline timeline;
    for (size_t channel = 0; channel < data.sound_channels.size(); ++channel) {
        for (const auto& note : data.sound_channels[channel].notes) {
            int number = LaneToChannel(note.x);
            if (note.l > 0 && note.x >= 1 && note.x <= 16) {
                number += LongNoteShift;
                timeline[SaturatingSum(note.y, note.l)].groups[number].entries.push_back({channel, note.c});
            }
            if (number < 0 || number >= Word::Count) {
                throw BL::InvalidWordValueUsedException(number);
            }
            timeline[note.y].groups[number].entries.push_back({channel, note.c});
        }
    }
    for (const auto& event : data.bpm_events) {
        timeline[event.y].bpm = event.bpm;
    }
    for (const auto& event : data.stop_events) {
        Node& node = timeline[event.y];
        node.stop = SaturatingSum(node.stop, event.duration);
    }
    return timeline;
}

// The sample position of every pulse, and where each channel's sound was started: every
// group learns its slices, which are returned.
std::vector<SoundSlice> SliceSounds(const BmsonData& data, Timeline& timeline, double resolution)
{
    struct Restart {
        int64_t start;
        size_t slice;
    };
    std::vector<SoundSlice> slices;
    std::vector<std::optional<Restart>> restarts(data.sound_channels.size());
    double s = 0.0;
    double tempo = data.info.init_bpm;
    uint64_t previous = 0;
    for (auto& [y, node] : timeline) {
        s += (Wave::SamplesPerMinute / tempo) * static_cast<double>(y - previous) / resolution;
        previous = y;
        const int64_t k = SampleArithmetic::SaturatingTruncate(s);
        for (auto& [number, group] : node.groups) {
            for (const GroupEntry& entry : group.entries) {
                std::optional<Restart>& restart = restarts[entry.channel];
                if (!entry.continuation) {
                    slices.push_back({entry.channel, 0, 0});
                    restart = Restart{k, slices.size() - 1};
                } else {
                    if (!restart) {
                        throw BmsonDataContradictionException("An note without a continuation flag does not exist "
                                                              "before an note with a continuation flag.");
                    }
                    const int64_t offset = SaturatingDifference(k, restart->start);
                    slices[restart->slice].last = SaturatingDifference(offset, 1);
                    slices.push_back({entry.channel, offset, 0});
                    restart->slice = slices.size() - 1;
                }
                group.slices.push_back(slices.size() - 1);
            }
        }
        if (node.bpm) {
            tempo = *node.bpm;
        }
        if (node.stop != 0) {
            s += (Wave::SamplesPerMinute / tempo) * static_cast<double>(node.stop) / resolution;
        }
    }
    return slices;
}

// One word and one wave for every distinct slice list, placed in the bars of the chart.
SliceWaves PlaceSlices(const BmsonData& data, const std::string& bmsonFolder, const Timeline& timeline,
                       const std::vector<SoundSlice>& slices, PositionConverter& positions)
{
    const WaveMaker maker(true);
    std::vector<std::shared_ptr<Wave>> sounds(data.sound_channels.size());
    auto soundOf = [&](size_t channel) -> const Wave& {
        if (!sounds[channel]) {
            sounds[channel] = maker.MakeFromFile(bmsonFolder + "\\" + data.sound_channels[channel].name);
        }
        return *sounds[channel];
    };
    std::map<std::vector<SoundSlice>, Word> words;
    SliceWaves waves;
    for (const auto& [y, node] : timeline) {
        positions.Convert(y, [&](Bar& bar, uint32_t position) {
            for (const auto& [number, group] : node.groups) {
                std::vector<SoundSlice> list;
                for (size_t index : group.slices) {
                    list.push_back(slices[index]);
                }
                auto found = words.find(list);
                if (found == words.end()) {
                    const Word word = NextObjectNumber(static_cast<int>(waves.size()) + 1, "SoundChannel");
                    Wave wave;
                    for (const SoundSlice& slice : list) {
                        wave.MixinAt(0, CutSlice(soundOf(slice.channel), slice), 0);
                    }
                    waves.emplace_back(list, std::move(wave));
                    found = words.emplace(std::move(list), word).first;
                }
                bar.GetChannel(Word(number)).At(position) = found->second;
            }
        });
    }
    return waves;
}

// The slice files, the chart beside them and the files the chart names.
void WriteOutput(const BmsonData& data, BmsData& target, const SliceWaves& waves, const std::string& bmsonPath,
                 const std::string& outputFolder)
{
    const std::string bmsonFolder = VyPath::GetDirectoryPart(bmsonPath);
    const std::string bmsPath = outputFolder + "\\" + VyPath::Split(bmsonPath).fileName + ".bms";
    // The folder maker takes absolute paths only.
    Utility::CreateDirectories(VyPath::GetAbsolutePath(bmsPath));
    for (size_t i = 0; i < waves.size(); ++i) {
        const Word word(static_cast<int>(i) + 1);
        const std::string fileName = SliceFileName(waves[i].first, data);
        const std::string path = outputFolder + "\\" + fileName;
        // Sound names may name sub-folders of the chart's folder.
        Utility::CreateDirectories(VyPath::GetAbsolutePath(path));
        waves[i].second.WriteToFile(path);
        target.wav.Set(word, fileName);
        target.headers[std::string("WAV") + word.ToCharPointer()] = fileName;
    }
    {
        VyFileWriter writer(bmsPath, false, false);
        writer.Write(target.ToString());
        writer.Close();
    }
    for (const std::string* name : {&data.info.back_image, &data.info.eyecatch_image, &data.info.banner_image,
                                    &data.info.preview_music}) {
        CopyReferencedFile(*name, bmsonFolder, outputFolder);
    }
    for (const auto& header : data.bga.bga_header) {
        CopyReferencedFile(header.name, bmsonFolder, outputFolder);
    }
}

} // namespace

bool BmsonConverter::IsNameInsideFolder(const std::string& name)
{
    if (name.empty()) {
        return true;
    }
    // A root, a drive (or a stream after a colon) or a share.
    if (name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) {
        return false;
    }
    // Parts are split at every 0x5C byte, trail bytes of double-byte characters included:
    // that finds more parts than the system does, never fewer, and a ".." among them is
    // never a trail byte. A part made of dots and blanks only ("..", "...", ". .") may name
    // the parent folder once the system drops trailing dots and blanks; "." is harmless.
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = name.find_first_of("\\/", begin);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(begin, end - begin);
        const bool dotsAndBlanks = !part.empty() && part.find_first_not_of(". ") == std::string::npos;
        if (dotsAndBlanks && part != ".") {
            return false;
        }
        begin = end + 1;
    }
    return true;
}

std::shared_ptr<BmsData> BmsonConverter::ConvertForWaveConvert(const BmsonData& data, uint32_t resolutionLimit) const
{
    // Sound names are not checked here: a name only selects a key sound, whose path the
    // converter's callbacks decide. Only the slice writer makes files under them.
    auto target = std::make_shared<BmsData>();
    ConvertInfoToBmsData(data.info, *target);
    PositionConverter positions(*target, data, resolutionLimit, bar_growing_callback);
    ConvertBpmEventToBmsData(data, *target, positions);
    ConvertStopEventToBmsData(data, *target, positions);

    // Each note takes the first background channel of its bar that is free at its position.
    // The notes of one pulse fill those channels in order, so the first free one is the count of
    // notes already placed at the pulse: no scan over the channels, which made many notes at one
    // position quadratic. A pulse keeps its position in its bar when the resolution grows.
    std::unordered_map<uint64_t, size_t> placedAt;
    int number = 1;
    for (const auto& channel : data.sound_channels) {
        const Word word = NextObjectNumber(number++, "SoundChannel");
        target->wav.Set(word, channel.name);
        target->headers[std::string("WAV") + word.ToCharPointer()] = channel.name;
        for (const auto& note : channel.notes) {
            // A continuation keeps the sound playing; invisible notes and mines play nothing.
            const Word lane(note.x);
            if (note.c || BL::Channel::IsInvisibleObjectChannel(lane) || BL::Channel::IsMineChannel(lane)) {
                continue;
            }
            positions.Convert(note.y, [&](Bar& bar, uint32_t position) {
                size_t& placed = placedAt[note.y];
                const auto& bgm = bar.GetBgmChannels();
                if (placed < bgm.size()) {
                    bgm[placed]->At(position) = word;
                } else {
                    if (bar_growing_callback) {
                        bar_growing_callback(bar.GetResolution());
                    }
                    bar.AddBgmChannel().At(position) = word;
                }
                ++placed;
            });
        }
    }
    return target;
}

std::shared_ptr<BmsData> BmsonConverter::ConvertForWaveConvertFromFile(const std::string& path,
                                                                       uint32_t resolutionLimit) const
{
    auto target = ConvertForWaveConvert(*BL::Bmson::Parser().Parse(path), resolutionLimit);
    target->path = path;
    return target;
}

void BmsonConverter::ConvertToFileAndWave(const BmsonData& data, const std::string& bmsonPath,
                                          const std::string& outputFolder, uint32_t resolutionLimit) const
{
    CheckSoundChannelNames(data);
    CheckTempo(data.info.init_bpm);
    for (const auto& event : data.bpm_events) {
        CheckTempo(event.bpm);
    }

    BmsData target;
    ConvertInfoToBmsData(data.info, target);
    PositionConverter positions(target, data, resolutionLimit, bar_growing_callback);
    ConvertBpmEventToBmsData(data, target, positions);
    ConvertStopEventToBmsData(data, target, positions);
    ConvertBgaToBmsData(data, target, positions);

    Timeline timeline = MakeTimeline(data);
    const std::vector<SoundSlice> slices =
        SliceSounds(data, timeline, static_cast<double>(positions.GetResolution()));
    const SliceWaves waves = PlaceSlices(data, VyPath::GetDirectoryPart(bmsonPath), timeline, slices, positions);
    WriteOutput(data, target, waves, bmsonPath, outputFolder);
}

} // namespace Core
} // namespace VELKARO

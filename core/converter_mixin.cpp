// The mix and affect stages: key sounds placed on the time line, then post-processing.
#include "core/converter.h"

#include "base/bms_data.h"
#include "base/channel.h"
#include "base/chart_convert_exception.h"
#include "common/file_convert_exception.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "vyl/vy_utility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace VELKARO {
namespace Core {

namespace ConverterMessage = StringTable::Message::Converter;

namespace {

// The most samples a 16-bit stereo WAV file can hold: its RIFF size 36 + 4 x n is 32 bits.
constexpr int64_t MaxTrackSamples = (0xFFFFFFFFll - 36) / 4;

// Samples of one beat at this tempo.
double SamplesPerBeat(double bpm) { return Wave::SamplesPerMinute / bpm; }

// The sample of an object at this time. Time may run far beyond any track after the last sound
// (a tempo drop, a long stop); such a position, and no other, is outside the track limit, where
// the placement guard refuses it.
int32_t PlacementPosition(double time)
{
    if (std::isfinite(time) && std::fabs(time) <= static_cast<double>(MaxTrackSamples)) {
        return static_cast<int32_t>(time);
    }
    return time < 0.0 ? INT32_MIN : INT32_MAX;
}

// A trimming bound at this time, as an unsigned sample position. Where it passes every sample a
// 32-bit position can name, it stands for the end of the wave.
uint32_t TrimingPosition(double time)
{
    if (std::isfinite(time) && time >= static_cast<double>(INT32_MIN) && time < 4294967296.0) {
        return static_cast<uint32_t>(static_cast<int64_t>(time));
    }
    return 0xFFFFFFFFu;
}

// Seconds to a tenth; a length past any clock's in a few significant digits, not hundreds.
std::string SecondsText(double seconds)
{
    return Utility::Format(std::fabs(seconds) < 1e9 ? "%.1f" : "%.3g", seconds);
}

} // namespace

double Converter::PositionLength(double bpm, uint32_t resolution, double lengthRatio)
{
    // This order of operations fixes where every object lands; do not regroup it.
    return SamplesPerBeat(bpm) / (static_cast<double>(resolution) * 0.25) * lengthRatio;
}

double Converter::StopLength(double bpm, double stop)
{
    // A stop counts in 192nds of a four-beat bar at the tempo in force, whatever the bar length.
    return stop / 192.0 * 4.0 * SamplesPerBeat(bpm);
}

void Converter::AbortForTrackLength(double samples)
{
    // The track could be neither addressed nor written: the chart's time line is the fault
    // (a tempo near 0, a huge stop or bar length), not the memory.
    const std::string text = Utility::Format(ConverterMessage::TimeLineTooLong.GetString(),
                                             SecondsText(samples / Wave::SamplesPerSecond),
                                             static_cast<double>(MaxTrackSamples) / Wave::SamplesPerSecond);
    auto error = std::make_shared<MessageOnlyException>(text);
    error->SetErrorLevel(ErrorLevel::ImmediatelyAbort);
    ReportError(error, callbacks.message_only_exception_callback);
    throw AbortController{text};
}

struct Converter::MixPlan {
    std::vector<Wave::FramesPlacement> placements;
    int64_t positiveLength = 0;
    int64_t negativeLength = 0;
    std::map<BL::Word, ObjectWithLocation> openLongNotes;
    uint32_t trimingStart = 0xFFFFFFFFu;
    uint32_t trimingEnd = 0xFFFFFFFFu;

    // Placed as MixinAt or MixoutAt would place the sound as a wave, growing the track as they would.
    void Place(int64_t position, const HeldSound& sound, int64_t start, bool subtract)
    {
        const MixFrames frames = sound.GetFrames();
        const int64_t length = frames.length;
        if (start >= 0 && start >= length) {
            return;
        }
        positiveLength = std::max(positiveLength, position - start + length);
        negativeLength = std::max(negativeLength, -position);
        placements.push_back(Wave::FramesPlacement{position, frames, start, subtract});
    }
};

void Converter::CheckTrackLength(const MixPlan& plan, int64_t position, const HeldSound& sound)
{
    int64_t positive = std::max<int64_t>(plan.positiveLength, position + sound.GetLength());
    int64_t negative = std::max<int64_t>(plan.negativeLength, position < 0 ? -position : 0);
    if (positive + negative > MaxTrackSamples) {
        const bool named = position != INT32_MAX && position != INT32_MIN;
        AbortForTrackLength(named ? static_cast<double>(positive + negative)
                                  : std::fabs(mix_time_) + static_cast<double>(sound.GetLength()));
    }
}

void Converter::MixinWaves()
{
    wave_ = std::make_shared<Wave>();
    Wave& track = *wave_;
    // The objects are walked first, reporting as they go; the sounds are mixed in one go. A
    // report that ends the conversion leaves the sounds placed before it mixed.
    MixPlan plan;
    try {
        PlanMix(plan);
    } catch (const AbortController&) {
        track.MixPlacements(plan.placements);
        throw;
    }
    track.MixPlacements(plan.placements);

    for (const auto& [channel, start] : plan.openLongNotes) {
        ReportError(std::make_shared<LongNoteObjectNotEnclosedException>(start),
                    callbacks.long_note_object_not_enclosed_exception_callback);
    }

    if (parameter_.do_triming) {
        uint32_t length = track.GetPositiveLength();
        uint32_t s = std::min(plan.trimingStart, length);
        uint32_t e = std::min(plan.trimingEnd, length);
        if (s < e) {
            track.Trim(s, e);
        }
    }
}

void Converter::PlanMix(MixPlan& plan)
{
    double time = 0.0;
    std::array<int64_t, BL::Word::Count> lastStart{};
    for (const auto& [word, sound] : sound_table_) {
        lastStart[word.GetValue()] = -static_cast<int64_t>(sound->GetLength());
    }

    const uint32_t firstBar = static_cast<uint32_t>(parameter_.convert_start_bar_number);
    const uint32_t lastBar = std::min(static_cast<uint32_t>(parameter_.convert_end_bar_number),
                                      static_cast<uint32_t>(bms_data_->GetLastBarNumber()));
    const uint32_t trimingStartBar = static_cast<uint32_t>(parameter_.triming_start_bar_number);
    const uint32_t trimingEndBar = static_cast<uint32_t>(parameter_.triming_end_bar_number);

    for (uint32_t i = 0; i <= lastBar && i < bms_data_->bars.size(); ++i) {
        const BL::Bar& bar = bms_data_->bars[i];
        if (i == trimingStartBar) {
            plan.trimingStart = TrimingPosition(time);
        }
        if (i >= firstBar) {
            const uint32_t resolution = bar.GetResolution();
            const auto objects = bar.GetObjectsInTimeOrder();
            auto next = objects.begin();
            for (uint32_t j = 0; j < resolution; ++j) {
                const int32_t p = PlacementPosition(time);
                mix_time_ = time;
                double stop = 0.0;
                for (; next != objects.end() && next->position == j; ++next) {
                    MixinObject(plan, i, next->channel->GetChannelNumber(), next->object, p, stop, lastStart);
                }
                time += PositionLength(current_bpm_, resolution, bar.GetLengthRatio());
                if (stop != 0.0) {
                    time += StopLength(current_bpm_, stop);
                }
            }
            // An end bar before the first bar mixed is never met: the wave is trimmed to its end.
            if (i == trimingEndBar) {
                plan.trimingEnd = TrimingPosition(time);
            }
        }
    }

}

void Converter::MixinObject(MixPlan& plan, uint32_t barNumber, BL::Word channel, BL::Word w, int32_t p, double& stop,
                            std::array<int64_t, BL::Word::Count>& lastStart)
{
    auto& openLongNotes = plan.openLongNotes;
    using BL::Channel;
    if (Channel::IsAudibleObjectChannel(channel)) {
        ObjectWithLocation location{static_cast<int>(barNumber), channel, w};
        if (Channel::IsLongNoteChannel(channel)) {
            auto open = openLongNotes.find(channel);
            if (open != openLongNotes.end()) {
                ObjectWithLocation start = open->second;
                openLongNotes.erase(open);
                if (start.object != w) {
                    ReportError(std::make_shared<LongNoteObjectInvalidEncloseException>(start, location),
                                callbacks.long_note_object_invalid_enclose_exception_callback);
                }
                return;
            }
            openLongNotes.emplace(channel, location);
        }
        if (Channel::IsPlayerObjectChannel(channel) && w == long_note_end_word_) {
            return;
        }
        auto found = sound_table_.find(w);
        if (found == sound_table_.end()) {
            ReportError(std::make_shared<NotEntriedWavWasUsedException>(location),
                        callbacks.not_entried_wav_was_used_exception_callback);
            return;
        }
        const HeldSound& sound = *found->second;
        CheckTrackLength(plan, p, sound);
        int64_t& last = lastStart[w.GetValue()];
        if (parameter_.cancel_at_resounding) {
            // 32-bit distance, compared unsigned: a start after p is never "still sounding".
            uint32_t d = static_cast<uint32_t>(static_cast<int64_t>(p) - last);
            if (d < sound.GetLength()) {
                plan.Place(p, sound, d, true);
            }
        }
        plan.Place(p, sound, 0, false);
        last = p;
    } else if (Channel::IsBpmChangeChannel(channel)) {
        uint32_t value = 0;
        if (VyUtility::StringToUnsignedInteger(w.ToCharPointer(), value, 16)) {
            current_bpm_ = static_cast<double>(value);
        } else {
            ReportError(std::make_shared<InvalidFormatAsBpmChangeValueException>(barNumber, w),
                        callbacks.invalid_format_as_bpm_change_value_exception_callback);
            ReportFormattedMessage(ConverterMessage::TreatBPMAsNotChangedWithNumber, barNumber);
        }
    } else if (Channel::IsExtendedBpmChangeChannel(channel)) {
        auto found = extended_bpm_table_.find(w);
        if (found != extended_bpm_table_.end()) {
            current_bpm_ = found->second;
        } else {
            ReportError(std::make_shared<ExtendedBpmChangeEntryNotExistException>(barNumber, w),
                        callbacks.extended_bpm_change_entry_not_exist_exception_callback);
            ReportFormattedMessage(ConverterMessage::TreatBPMAsNotChangedWithNumberObject, barNumber,
                                   w.ToCharPointer());
        }
    } else if (Channel::IsStopSequenceChannel(channel)) {
        auto found = stop_table_.find(w);
        if (found != stop_table_.end()) {
            stop = found->second;
        } else {
            ReportError(std::make_shared<StopSequenceEntryNotExistException>(barNumber, w),
                        callbacks.stop_sequence_entry_not_exist_exception_callback);
            ReportFormattedMessage(ConverterMessage::TreatStopSequenceAsNothing, barNumber, w.ToCharPointer());
        }
    }
}

void Converter::AffectWave()
{
    Wave& track = *wave_;
    if (parameter_.remove_front_silence) {
        track.TrimFrontSilence();
    }
    if (parameter_.insert_front_silence) {
        // A setting of hours of silence would take gigabytes and still not fit a WAV file.
        const int64_t length =
            track.GetLength() + Wave::FrontSilenceSampleCount(parameter_.insert_front_silence_second);
        if (length > MaxTrackSamples) {
            AbortForTrackLength(static_cast<double>(length));
        }
        track.InsertFrontSilenceBySecond(parameter_.insert_front_silence_second);
    }
    switch (parameter_.normalize_kind) {
    case NormalizeKind::Default:
    case NormalizeKind::Over:
        NotifyNormalizeRatio(
            track.OverNormalize(static_cast<double>(static_cast<uint32_t>(parameter_.normalize_over_ppm)) * 1e-6));
        break;
    case NormalizeKind::Peak:
        NotifyNormalizeRatio(track.PeakNormalize());
        break;
    case NormalizeKind::Average:
        NotifyNormalizeRatio(track.AverageNormalize());
        break;
    default:
        break;
    }
    if (parameter_.volume != 100) {
        track.ChangeVolume(parameter_.volume / 100.0);
    }
}

} // namespace Core
} // namespace VELKARO

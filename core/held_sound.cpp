// Held sounds: a key sound's frames packed in the narrowest form that keeps every value.
#include "core/key_sound_frames.h"

#include <atomic>

namespace VELKARO {
namespace Core {

namespace {

// True only when MakeFrames accepts the data and no sample was out of range for T; with one
// channel, a frame whose left and right differ also counts as out of range.
template <class T, uint32_t Channels>
bool MakeNarrowFrames(std::vector<T, UnsetGrowth<T>>& values, const std::shared_ptr<const std::vector<uint8_t>>& data,
                      uint32_t channels, uint32_t bits, uint32_t rate, uint32_t reserve)
{
    // Atomic because Put sets it through a pointer with relaxed stores; it is read only after
    // MakeFrames returns.
    std::atomic<bool> outside{false};
    NarrowOutput<T, Channels> out{values, outside};
    // The reserve counts frames while values holds Channels values a frame: 1000 stereo frames
    // reserve 2000 values.
    values.reserve(static_cast<size_t>(reserve) * Channels);
    return MakeFrames(out, data, channels, bits, rate) && !outside.load();
}

} // namespace

// Picks 16-bit values only at 44100 Hz with at most 16 bits, since Narrow<int16_t> keeps a value
// only when its low 16 bits are zero; any other rate or depth takes 32-bit values.
void WaveMaker::MakeHeldSound(const FileData& file, HeldSound& sound)
{
    using Form = MixFrames::Form;
    // 8- and 16-bit values at 44100 Hz are multiples of 65536; resampled values take 32 bits.
    const bool sixteen = file.rate == Wave::SamplesPerSecond && file.bits <= 16;
    const bool mono = file.channels == 1;
    bool kept = false;
    if (sixteen) {
        kept = mono ? MakeNarrowFrames<int16_t, 1>(sound.values16_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve)
                    : MakeNarrowFrames<int16_t, 2>(sound.values16_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve);
        sound.form_ = mono ? Form::Mono16 : Form::Stereo16;
    } else {
        kept = mono ? MakeNarrowFrames<int32_t, 1>(sound.values32_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve)
                    : MakeNarrowFrames<int32_t, 2>(sound.values32_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve);
        sound.form_ = mono ? Form::Mono32 : Form::Stereo32;
    }
    // Also reached when MakeFrames declines the data. Swapping with an empty vector frees the
    // memory, which clear would keep.
    if (!kept) {
        // Made again as a wave: the filter reaches past the 32-bit full scale here and there.
        decltype(sound.values16_)().swap(sound.values16_);
        decltype(sound.values32_)().swap(sound.values32_);
        // Overwrites the narrow form set above, so GetFrames reads wide_.
        sound.form_ = Form::Wide;
        MakeWave(file, sound.wide_);
    }
}

// Stereo forms hold two values a frame, so 2000 values give 1000 frames; mono gives one frame a
// value.
MixFrames HeldSound::GetFrames() const
{
    using Form = MixFrames::Form;
    switch (form_) {
    case Form::Wide:
        return MixFrames{form_, wide_.GetPositiveHalf().data(), wide_.GetPositiveLength()};
    case Form::Stereo16:
        return MixFrames{form_, values16_.data(), static_cast<uint32_t>(values16_.size() / 2)};
    case Form::Mono16:
        return MixFrames{form_, values16_.data(), static_cast<uint32_t>(values16_.size())};
    case Form::Stereo32:
        return MixFrames{form_, values32_.data(), static_cast<uint32_t>(values32_.size() / 2)};
    case Form::Mono32:
        return MixFrames{form_, values32_.data(), static_cast<uint32_t>(values32_.size())};
    }
    // Reached only for a form value outside the enumerators.
    RaiseInternal(__LINE__);
}

size_t HeldSound::GetBytes() const
{
    // Length in frames times the form's bytes per frame.
    return static_cast<size_t>(GetLength()) * MixFrames::FrameBytes(form_);
}

Wave HeldSound::ToWave() const
{
    // A wide sound is a copy of its wave; a narrow one is widened frame by frame through At.
    if (form_ == MixFrames::Form::Wide) {
        return wide_;
    }
    Wave wave;
    const MixFrames frames = GetFrames();
    SampleVector& samples = wave.GetPositiveHalf();
    samples.reserve(frames.length);
    for (uint32_t i = 0; i < frames.length; ++i) {
        samples.push_back(frames.At(i));
    }
    return wave;
}

} // namespace Core
} // namespace VELKARO

// Key-sound reading: the reader chosen for a file, the memory a sound takes asked for, and the
// file's data made into a wave.
#include "core/wave_maker.h"
#include "common/exception.h"
#include "common/utility.h"
#include "core/key_sound_frames.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"

#include <cmath>
#include <new>

namespace VELKARO {
namespace Core {

namespace {

const char* const SourceName = "core\\wave_maker";

} // namespace

void RaiseInternal(uint32_t line)
{
    throw InternalException(SourceName, line);
}

// The path is not used: only the byte count is compared with the memory the system reports free.
void WaveMaker::CheckAvailableMemory(const std::string&, uint64_t bytes)
{
    if (bytes > Utility::GetAvailableMemorySize()) {
        throw std::bad_alloc();
    }
}

void WaveMaker::CheckMemory(const std::string& path, double frames, uint64_t dataBytes) const
{
    if (memory_check_) {
        // Past what 64 bits count, no memory suffices.
        const double whole = std::floor(frames);
        // The sum is tested as a double against a bound just below 2^64 (about 1.845e19), so the
        // integer sum on the next line cannot wrap. For larger counts the check is given
        // UINT64_MAX. The frames are floored first, so 10.7 frames count as 10.
        const bool countable = whole * static_cast<double>(sizeof(Sample)) + static_cast<double>(dataBytes) < 1.8e19;
        memory_check_(path, countable ? static_cast<uint64_t>(whole) * sizeof(Sample) + dataBytes : UINT64_MAX);
    }
}

bool WaveMaker::IsOggPath(const std::string& path)
{
    return VyString::EndsWith(VyString::ToLower(path), ".ogg");
}

std::shared_ptr<Wave> WaveMaker::MakeFromFile(const std::string& path) const
{
    // An ".ogg" name always goes to the Ogg reader, even when no such file exists. The ".ogg"
    // fallback is tried only when no file exists at the given path.
    if (IsOggPath(path)) {
        return MakeFromOggFile(path);
    }
    if (VyPath::FileExists(path)) {
        return MakeFromWavFile(path);
    }
    return MakeFromOggFile(VyPath::ChangeExtension(path, "ogg"));
}

std::shared_ptr<Wave> WaveMaker::MakeFromWavFile(const std::string& path) const
{
    PendingWave pending = ReadWavFile(path);
    // Finish runs at once here, so the wave is returned with its samples already made.
    pending.finish();
    return pending.wave;
}

std::shared_ptr<Wave> WaveMaker::MakeFromOggFile(const std::string& path) const
{
    PendingWave pending = ReadOggFile(path);
    pending.finish();
    return pending.wave;
}

WaveMaker::PendingWave WaveMaker::ReadWavFile(const std::string& path) const
{
    auto wave = std::make_shared<Wave>();
    // ReadWavData runs in the capture, before the PendingWave is built, so every file error is
    // raised now. The lambda holds its own share of the wave, so finish stays valid however long
    // the caller keeps it.
    return PendingWave{wave, [wave, file = ReadWavData(path)] { MakeWave(file, *wave); }};
}

WaveMaker::PendingWave WaveMaker::ReadOggFile(const std::string& path) const
{
    auto wave = std::make_shared<Wave>();
    return PendingWave{wave, [wave, file = ReadOggData(path)] { MakeWave(file, *wave); }};
}

WaveMaker::PendingHeldSound WaveMaker::ReadHeldSound(const std::string& path, bool ogg) const
{
    auto sound = std::make_shared<HeldSound>();
    return PendingHeldSound{sound, [sound, file = ogg ? ReadOggData(path) : ReadWavData(path)] {
                                MakeHeldSound(file, *sound);
                            }};
}

void WaveMaker::MakeWave(const FileData& file, Wave& wave)
{
    SampleVector& out = wave.GetPositiveHalf();
    // Reserving first lets the frames be appended without reallocating.
    out.reserve(file.reserve);
    // When MakeFrames does not take the data, Resample converts it from the file's rate and
    // appends it.
    if (!MakeFrames(out, file.data, file.channels, file.bits, file.rate)) {
        Resample(out, MakeWavChannelReader(file.channels, file.bits, file.data), file.rate);
    }
}

} // namespace Core
} // namespace VELKARO

// What the key-sound readers share: the values of PCM data in memory, the forms that frames are
// made into (a wave's samples, or the narrow values of a held sound), and the making of a
// sound's frames from its data at 44100 Hz.
#pragma once

#include "core/wave_maker.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace VELKARO {
namespace Core {

// Raises InternalException with the line, under the name that error logs show for key-sound
// reading.
[[noreturn]] void RaiseInternal(uint32_t line);

// 8-bit WAV data is unsigned with 128 as silence.
inline int64_t DecodeEightBit(const uint8_t* b)
{
    return (static_cast<int64_t>(b[0]) - 128) * 16777216;
}

inline int64_t DecodeSixteenBit(const uint8_t* b)
{
    return static_cast<int64_t>(static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)))) * 65536;
}

inline int64_t DecodeTwentyFourBit(const uint8_t* b)
{
    // Sign-extend bit 23.
    int64_t s = static_cast<int64_t>(b[0]) | (static_cast<int64_t>(b[1]) << 8) | (static_cast<int64_t>(b[2]) << 16);
    if (s & 0x800000) {
        s -= 0x1000000;
    }
    return s * 256;
}

// The frames of PCM data in memory, any one of them decoded when asked for: what the channel
// reader gives one after another, open to every core at once.
template <int64_t (*Decode)(const uint8_t*), uint32_t Channels, size_t ValueSize>
struct DataFrames {
    const uint8_t* bytes;

    Sample operator[](size_t i) const
    {
        const uint8_t* b = bytes + i * Channels * ValueSize;
        return Channels == 1 ? Sample(Decode(b)) : Sample(Decode(b), Decode(b + ValueSize));
    }
};

// Runs work (frames) with the data's frames at its depth and channel count.
template <class Work>
void WithDataFrames(const uint8_t* bytes, uint32_t channels, uint32_t bits, Work&& work)
{
    switch (bits * 10 + channels) {
    case 81:
        return work(DataFrames<DecodeEightBit, 1, 1>{bytes});
    case 82:
        return work(DataFrames<DecodeEightBit, 2, 1>{bytes});
    case 161:
        return work(DataFrames<DecodeSixteenBit, 1, 2>{bytes});
    case 162:
        return work(DataFrames<DecodeSixteenBit, 2, 2>{bytes});
    case 241:
        return work(DataFrames<DecodeTwentyFourBit, 1, 3>{bytes});
    case 242:
        return work(DataFrames<DecodeTwentyFourBit, 2, 3>{bytes});
    default:
        RaiseInternal(__LINE__);
    }
}

// Room for `count` more frames at the end of the wave's samples, unset, for the caller to
// write every one of them.
inline Sample* AppendFrames(SampleVector& out, size_t count)
{
    const size_t first = out.size();
    if (out.capacity() < first + count) {
        out.reserve(std::max(first + count, 2 * out.capacity()));
    }
    out.resize(first + count);
    return out.data() + first;
}

inline void Put(Sample* to, size_t i, const Sample& sample)
{
    to[i] = sample;
}

inline void Push(SampleVector& out, const Sample& sample)
{
    out.push_back(sample);
}

// The frames of a held sound as they are made: T values, Channels a frame (one when both
// channels are equal). A sample the form cannot keep sets `outside`, and the sound is made
// again as a wave.
template <class T, uint32_t Channels>
struct NarrowOutput {
    std::vector<T, UnsetGrowth<T>>& values;
    std::atomic<bool>& outside;
};

template <class T, uint32_t Channels>
struct NarrowFrames {
    T* to;
    std::atomic<bool>* outside;
};

template <class T>
inline T Narrow(int64_t value, bool& kept)
{
    if constexpr (sizeof(T) == 4) {
        kept &= static_cast<uint64_t>(value) + 0x80000000ull <= 0xFFFFFFFFull;
        return static_cast<T>(value);
    } else {
        // Values that stand for 65536 times as much.
        kept &= (value & 0xFFFF) == 0 && static_cast<uint64_t>(value) + 0x80000000ull <= 0xFFFFFFFFull;
        return static_cast<T>(value >> 16);
    }
}

template <class T, uint32_t Channels>
inline void Put(const NarrowFrames<T, Channels>& frames, size_t i, const Sample& sample)
{
    bool kept = true;
    if constexpr (Channels == 1) {
        kept = sample.left == sample.right;
        frames.to[i] = Narrow<T>(sample.left, kept);
    } else {
        frames.to[2 * i] = Narrow<T>(sample.left, kept);
        frames.to[2 * i + 1] = Narrow<T>(sample.right, kept);
    }
    if (__builtin_expect(!kept, 0)) {
        frames.outside->store(true, std::memory_order_relaxed);
    }
}

template <class T, uint32_t Channels>
NarrowFrames<T, Channels> AppendFrames(NarrowOutput<T, Channels>& out, size_t count)
{
    const size_t first = out.values.size();
    const size_t wanted = first + Channels * count;
    if (out.values.capacity() < wanted) {
        out.values.reserve(std::max(wanted, 2 * out.values.capacity()));
    }
    out.values.resize(wanted);
    return NarrowFrames<T, Channels>{out.values.data() + first, &out.outside};
}

template <class T, uint32_t Channels>
void Push(NarrowOutput<T, Channels>& out, const Sample& sample)
{
    Put(AppendFrames(out, 1), 0, sample);
}

// The frames of the data at 44100 Hz into out, decoded or resampled in memory: false, with
// nothing made, for data that only the channel reader can make. Out is a SampleVector or a
// NarrowOutput.
template <class Out>
bool MakeFrames(Out& out, const std::shared_ptr<const std::vector<uint8_t>>& data, uint32_t channels, uint32_t bits,
                uint32_t rate);

} // namespace Core
} // namespace VELKARO

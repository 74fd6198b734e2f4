// Files that conversion tests generate and read: click key sounds and the 16-bit WAV files
// that come out.
#pragma once

#include "tests/support/audio_files.h"

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace VyTest {

// A mono 44100 Hz 16-bit sound of the given length whose only non-zero sample is the first.
inline std::string MakeClickWav(uint32_t length, int16_t amplitude)
{
    std::vector<int32_t> samples(length, 0);
    if (length > 0) {
        samples[0] = amplitude;
    }
    return MakeWav(samples, 1, 44100, 16);
}

struct StereoTrack {
    std::vector<int16_t> left;
    std::vector<int16_t> right;
};

// The samples of a 16-bit stereo PCM WAV file as the converter writes it (a 44-byte header).
inline StereoTrack ReadStereoWav16(const std::string& path)
{
    std::string bytes = ReadBytes(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) {
        throw std::runtime_error("not a WAV file as the converter writes it: " + path);
    }
    StereoTrack track;
    for (size_t i = 44; i + 3 < bytes.size(); i += 4) {
        auto at = [&](size_t k) {
            return static_cast<int16_t>(static_cast<uint8_t>(bytes[k]) | (static_cast<uint8_t>(bytes[k + 1]) << 8));
        };
        track.left.push_back(at(i));
        track.right.push_back(at(i + 2));
    }
    return track;
}

// Where a sound starts: every non-zero sample that follows a zero one (or the track's start).
inline std::vector<size_t> FindOnsets(const std::vector<int16_t>& channel)
{
    std::vector<size_t> onsets;
    for (size_t i = 0; i < channel.size(); ++i) {
        if (channel[i] != 0 && (i == 0 || channel[i - 1] == 0)) {
            onsets.push_back(i);
        }
    }
    return onsets;
}

} // namespace VyTest

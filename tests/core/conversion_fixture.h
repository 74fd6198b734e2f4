// Files that conversion tests and the benchmark generate: folders of their own, charts,
// click key sounds, and the 16-bit WAV files that come out.
#pragma once

#include "../vy_unique_name.h"

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace VyTest {

// A new, empty folder under the system's temporary folder, unique to this run and name: a file
// left by an earlier run (Wine hands process IDs out again) can never make a test pass.
inline std::string MakeTempDirectory(const std::string& name)
{
    char buffer[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, buffer);
    std::string safe = name;
    for (char& c : safe) {
        if (c == '/' || c == '\\' || c == ':') {
            c = '-';
        }
    }
    std::string path = std::string(buffer) + "velkaro-" + safe + "-" + ProcessUniqueSuffix();
    ::CreateDirectoryA(path.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ::DeleteFileA((path + "\\" + found.cFileName).c_str());
            }
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    return path;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + path);
    }
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    if (!ok || written != bytes.size()) {
        throw std::runtime_error("cannot write " + path);
    }
}

inline std::string ReadBytes(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string bytes(::GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

inline bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline void AppendLittleEndian(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A PCM WAV file; samples are interleaved, each given as a value of the file's bit depth.
inline std::string MakeWav(const std::vector<int32_t>& samples, uint16_t channels, uint32_t rate, uint16_t bits)
{
    const uint32_t bytesPerSample = bits / 8;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size()) * bytesPerSample;
    std::string bytes = "RIFF";
    AppendLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    AppendLittleEndian(bytes, 16, 4);
    AppendLittleEndian(bytes, 1, 2);
    AppendLittleEndian(bytes, channels, 2);
    AppendLittleEndian(bytes, rate, 4);
    AppendLittleEndian(bytes, rate * channels * bytesPerSample, 4);
    AppendLittleEndian(bytes, channels * bytesPerSample, 2);
    AppendLittleEndian(bytes, bits, 2);
    bytes += "data";
    AppendLittleEndian(bytes, dataSize, 4);
    for (int32_t value : samples) {
        // 8-bit samples are unsigned around 128.
        AppendLittleEndian(bytes, static_cast<uint32_t>(bits == 8 ? value + 128 : value), static_cast<int>(bytesPerSample));
    }
    return bytes;
}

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

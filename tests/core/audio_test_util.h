// Helpers shared by the audio tests: sample printing, temporary paths, WAV fixtures built
// in memory and files read back byte for byte.
#pragma once

#include "vy_gtest.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "vyl/vy_file.h"

#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"

#include <windows.h>

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace VELKARO {
namespace Core {
inline void PrintTo(const Sample& s, std::ostream* os) { *os << "(" << s.left << ", " << s.right << ")"; }
} // namespace Core
} // namespace VELKARO

namespace AudioTest {

// Values handed out from memory, as a file's holder would: the expected result of a file
// is the resampling of the values that the test put into it.
class ListHolder final : public VELKARO::Core::DataHolder {
public:
    explicit ListHolder(std::vector<int64_t> values) : values_(std::move(values)) {}
    bool HasData() override { return next_ < values_.size(); }
    int64_t Read() override { return values_.at(next_++); }

private:
    std::vector<int64_t> values_;
    size_t next_ = 0;
};

using Bytes = std::vector<uint8_t>;

// A Windows path of this test's own below the temporary folder, so that tests running in
// parallel never share a file.
inline std::string TempPath(const std::string& suffix)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // A folder of this run's own: an output left by an earlier run cannot make a test pass.
    std::string path = std::string(folder) + "velkaro-core-tests-" + VyTest::ProcessUniqueSuffix();
    if (CreateDirectoryA(path.c_str(), nullptr)) {
        VyTest::TempDirectories::Add(path);
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' ||
            c == '*' || c == ' ') {
            c = '_';
        }
    }
    return path + "\\" + name + suffix;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = nullptr;
    ASSERT_EQ(VyFile::OpenStream(&file, path, "wb"), 0) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

inline Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    FILE* file = nullptr;
    if (VyFile::OpenStream(&file, path, "rb") != 0) {
        ADD_FAILURE() << "cannot open " << path;
        return bytes;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(file);
    return bytes;
}

// The C run-time's open files, to see that a reader closed what it opened.
inline int OpenDescriptorCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

inline void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

inline void AppendUInt(Bytes& to, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        to.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

inline uint64_t GetUInt(const Bytes& from, size_t offset, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        value |= static_cast<uint64_t>(from.at(offset + i)) << (8 * i);
    }
    return value;
}

// A chunk: tag, size (the body's unless given) and body, with no pad byte.
inline Bytes Chunk(const std::string& tag, const Bytes& body, int64_t size = -1)
{
    Bytes chunk(tag.begin(), tag.end());
    AppendUInt(chunk, size < 0 ? body.size() : static_cast<uint64_t>(size), 4);
    Append(chunk, body);
    return chunk;
}

struct Format {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int64_t blockSize = -1;      // the true one unless given
    int64_t bytesPerSecond = -1; // the true one unless given
    Bytes extra;                 // bytes after the 16 of the format
};

inline Bytes FormatChunk(const Format& f)
{
    const uint16_t block = static_cast<uint16_t>(f.blockSize >= 0 ? f.blockSize : f.channels * (f.bits / 8));
    Bytes body;
    AppendUInt(body, f.tag, 2);
    AppendUInt(body, f.channels, 2);
    AppendUInt(body, f.rate, 4);
    AppendUInt(body, f.bytesPerSecond >= 0 ? static_cast<uint64_t>(f.bytesPerSecond) : uint64_t(block) * f.rate, 4);
    AppendUInt(body, block, 2);
    AppendUInt(body, f.bits, 2);
    Append(body, f.extra);
    return Chunk("fmt ", body);
}

inline Bytes Riff(const std::vector<Bytes>& chunks, const std::string& riff = "RIFF", const std::string& wave = "WAVE")
{
    Bytes body(wave.begin(), wave.end());
    for (const Bytes& c : chunks) {
        Append(body, c);
    }
    Bytes file(riff.begin(), riff.end());
    AppendUInt(file, body.size(), 4);
    Append(file, body);
    return file;
}

// Channel values of the given depth as the data chunk stores them.
inline Bytes EncodePcm(const std::vector<int64_t>& values, uint16_t bits)
{
    Bytes data;
    for (int64_t v : values) {
        if (bits == 8) {
            data.push_back(static_cast<uint8_t>(v + 128));
        } else {
            AppendUInt(data, static_cast<uint64_t>(v), bits / 8);
        }
    }
    return data;
}

inline Bytes SimpleWav(const Format& f, const std::vector<int64_t>& values)
{
    return Riff({FormatChunk(f), Chunk("data", EncodePcm(values, f.bits))});
}

} // namespace AudioTest

// The WAV writer: 16-bit PCM, stereo, 44100 Hz.
#include "core/wave.h"
#include "common/file_convert_exception.h"
#include "common/utility.h"
#include "core/output_stream.h"
#include "core/writer_blocks.h"
#include "vyl/vy_file.h"
#include "vyl/vy_path.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace VELKARO {
namespace Core {

namespace {

void PutUInt32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void PutUInt16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutInt16(uint8_t* p, int16_t v)
{
    PutUInt16(p, static_cast<uint16_t>(v));
}

} // namespace

bool Wave::WriteToFile(const std::string& path, const StopRequest& stop) const
{
    RefuseTooLongPath(path);
    if (!Utility::CreateDirectories(path)) {
        throw AudioFileOpenException(path, VyFile::GetUnreachablePathErrno(VyPath::GetDirectoryPart(path), ENOENT));
    }
    // The RIFF sizes are 32-bit fields; a longer wave cannot be described by them. Refused
    // before the file is opened, so that an existing file is left as it was.
    const uint64_t dataSize = 4 * static_cast<uint64_t>(GetLength());
    if (dataSize + 36 > UINT32_MAX) {
        throw WavFileWriteException(path, EFBIG);
    }
    OutputStream out(path);

    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    PutUInt32(header + 4, static_cast<uint32_t>(36 + dataSize));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutUInt32(header + 16, 16);
    PutUInt16(header + 20, 1);
    PutUInt16(header + 22, 2);
    PutUInt32(header + 24, Wave::SamplesPerSecond);
    // Bytes a second: four a frame, two 16-bit channels.
    PutUInt32(header + 28, Wave::SamplesPerSecond * 4);
    PutUInt16(header + 32, 4);
    PutUInt16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutUInt32(header + 40, static_cast<uint32_t>(dataSize));
    out.Write(header, sizeof header);

    constexpr size_t BlockSamples = 16384;
    std::vector<uint8_t> block(4 * BlockSamples);
    return WriteUnlessStopped(out, stop, [&] {
        ForEachRunInOrder(negative_, positive_, BlockSamples, [&](const Sample* samples, size_t count) {
            CheckStopRequest(stop);
            uint8_t* p = block.data();
            for (size_t i = 0; i < count; ++i, p += 4) {
                PutInt16(p, SampleArithmetic::ToInt16(samples[i].left));
                PutInt16(p + 2, SampleArithmetic::ToInt16(samples[i].right));
            }
            out.Write(block.data(), 4 * count);
        });
    });
}

} // namespace Core
} // namespace VELKARO

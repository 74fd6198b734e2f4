// Sound files that tests and benchmarks generate: PCM WAV files and Ogg Vorbis streams made with
// the plain library calls.
#pragma once

#include "tests/support/test_files.h"

#include <vorbis/vorbisenc.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace VyTest {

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

// An Ogg Vorbis stream of the interleaved values (full scale 1.0) encoded with the plain
// vorbisenc loop, pages as they come. Streams of different serial numbers, one after the
// other, make a chained file.
inline std::string EncodeOgg(int channels, long rate, const std::vector<float>& interleaved, float quality = 0.5f,
                             int serial = 1)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbisenc refuses the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::string out;
    ogg_page page;
    auto put = [&] {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&dsp, &comment, &h1, &h2, &h3);
    ogg_stream_packetin(&stream, &h1);
    ogg_stream_packetin(&stream, &h2);
    ogg_stream_packetin(&stream, &h3);
    while (ogg_stream_flush(&stream, &page)) {
        put();
    }
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    for (size_t done = 0;;) {
        const size_t n = std::min<size_t>(1024, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = interleaved[(done + i) * channels + c];
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        done += n;
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    put();
                }
            }
        }
        if (n == 0) {
            break;
        }
    }
    while (ogg_stream_flush(&stream, &page)) {
        put();
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace VyTest

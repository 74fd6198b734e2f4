// The Ogg Vorbis writer: one stream, two channels, 44100 Hz, variable bit rate.
#include "core/wave.h"
#include "common/exception.h"
#include "core/output_stream.h"
#include "core/writer_blocks.h"
#include "vyl/vy_exception.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <ctime>

namespace VELKARO {
namespace Core {

namespace {

// Error logs show the writers under the wave's unit name, and the stream's comment header
// names the wave's source file.
const char* const SourceName = "core\\wave";
const char* const SourceFileName = "core\\wave.cpp";

[[noreturn]] void RaiseInternal(uint32_t line)
{
    throw InternalException(SourceName, line);
}

// The encoder's state, cleared in the order the library wants whatever way the writer ends.
struct VorbisEncoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    bool dspReady = false;
    bool blockReady = false;
    bool commentReady = false;
    bool streamReady = false;

    VorbisEncoder() { vorbis_info_init(&info); }
    ~VorbisEncoder()
    {
        if (blockReady) {
            vorbis_block_clear(&block);
        }
        if (commentReady) {
            vorbis_comment_clear(&comment);
        }
        if (streamReady) {
            ogg_stream_clear(&stream);
        }
        if (dspReady) {
            vorbis_dsp_clear(&dsp);
        }
        vorbis_info_clear(&info);
    }
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;
};

// Encodes the samples from the first index on into the stream; the encoder's state is cleared
// before the caller closes the file.
void EncodeOgg(OutputStream& out, const SampleVector& negative, const SampleVector& positive,
               float quality, const Wave::StopRequest& stop)
{
    VorbisEncoder encoder;
    if (vorbis_encode_init_vbr(&encoder.info, 2, Wave::SamplesPerSecond, quality) != 0) {
        throw VySystemCallException("vorbis_encode_init_vbr", 0, SourceName, __LINE__);
    }
    vorbis_analysis_init(&encoder.dsp, &encoder.info);
    encoder.dspReady = true;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ogg_stream_init(&encoder.stream, std::rand());
    encoder.streamReady = true;
    vorbis_comment_init(&encoder.comment);
    encoder.commentReady = true;
    vorbis_comment_add_tag(&encoder.comment, "ENCODER", SourceFileName);

    ogg_page page;
    auto writePage = [&] {
        out.Write(page.header, static_cast<size_t>(page.header_len));
        out.Write(page.body, static_cast<size_t>(page.body_len));
    };
    {
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&encoder.stream, &identification);
        ogg_stream_packetin(&encoder.stream, &comments);
        ogg_stream_packetin(&encoder.stream, &codebooks);
        while (ogg_stream_flush(&encoder.stream, &page) != 0) {
            writePage();
        }
    }

    vorbis_block_init(&encoder.dsp, &encoder.block);
    encoder.blockReady = true;
    bool ended = false;
    // Each packet is followed by a forced flush, so pages carry what came since the last one.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
            vorbis_analysis(&encoder.block, nullptr);
            vorbis_bitrate_addblock(&encoder.block);
            while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet) != 0) {
                ogg_stream_packetin(&encoder.stream, &packet);
                while (!ended && ogg_stream_flush(&encoder.stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page)) {
                        ended = true;
                    }
                }
            }
        }
    };

    // Full scale 2^31 is 1.0 for the encoder; nothing is clamped.
    constexpr size_t ChunkSamples = 4140;
    auto feed = [&](const Sample* samples, size_t count) {
        CheckStopRequest(stop);
        float** buffer = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            buffer[0][i] = static_cast<float>(samples[i].left) * 4.656613e-10f;
            buffer[1][i] = static_cast<float>(samples[i].right) * 4.656613e-10f;
        }
        vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(count));
        drain();
    };
    ForEachRunInOrder(negative, positive, ChunkSamples, feed);
    // The empty chunk marks the end of the stream; after it every packet and the end page are out.
    vorbis_analysis_wrote(&encoder.dsp, 0);
    drain();
    if (!ended) {
        RaiseInternal(__LINE__);
    }
}

} // namespace

bool Wave::WriteToFileAsOgg(std::string path, float quality, const StopRequest& stop) const
{
    RefuseTooLongPath(path);
    OutputStream out(path);
    return WriteUnlessStopped(out, stop, [&] { EncodeOgg(out, negative_, positive_, quality, stop); });
}

} // namespace Core
} // namespace VELKARO

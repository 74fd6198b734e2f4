// Audio core benchmark: key-sound reading and Ogg Vorbis writing against the plain use of
// the same libraries, measured side by side in one run on generated files.
//
//   audio_bench.exe [rounds] [kind]   (kind: only the key sounds whose kind contains it, and
//                                      no writing, e.g. "wav 11025")
//
// Reading: the floor reads each WAV file's samples into memory (fread and the integer
// conversion) and decodes each Ogg file with ov_read; ours is WaveMaker::MakeFromFile, which
// also resamples to 44100 Hz, one file after the other and as a conversion reads them (files
// read and checked in order, their samples made on the other cores meanwhile). Writing: the floor is a plain vorbisenc loop over the same
// samples; ours is Wave::WriteToFileAsOgg (and the same for WAV with fwrite).
// It also times a long Ogg Vorbis stream, resampling alone from values in memory (the cost of
// an output frame) and the over-normalisation ratio on a three-minute wave.

#include "core/parallel.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "tests/support/audio_files.h"
#include "vyl/vy_file.h"

#include <vorbis/vorbisenc.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace VELKARO::Core;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work, int rounds)
{
    // The best of the rounds: the least disturbed measurement of the same work.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

FILE* Open(const std::string& path, const char* mode)
{
    FILE* file = nullptr;
    if (VyFile::OpenStream(&file, path, mode) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    return file;
}

// A two-tone signal with a little noise, as a key sound might be.
double Signal(size_t i, int channel, uint32_t rate)
{
    const double t = static_cast<double>(i) / rate;
    return 0.4 * std::sin(2 * 3.141592653589793 * (220.0 + 110.0 * channel) * t) +
           0.2 * std::sin(2 * 3.141592653589793 * 1870.0 * t) * std::exp(-3.0 * t) +
           0.01 * (std::rand() / static_cast<double>(RAND_MAX) - 0.5);
}

void WriteWav(const std::string& path, uint16_t channels, uint32_t rate, uint16_t bits, size_t frames)
{
    std::vector<int32_t> values;
    const double full = static_cast<double>((int64_t(1) << (bits - 1)) - 1);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            values.push_back(static_cast<int32_t>(Signal(i, c, rate) * full));
        }
    }
    VyTest::WriteBytes(path, VyTest::MakeWav(values, channels, rate, bits));
}

struct KeySound {
    std::string path;
    std::string kind;
    bool ogg;
    uint16_t bits;
};

// The floor of reading a WAV file: its samples into memory as 32-bit full-scale values.
size_t PlainWavRead(const std::string& path, uint16_t bits)
{
    FILE* in = Open(path, "rb");
    uint8_t header[44];
    std::fread(header, 1, 44, in);
    uint32_t size;
    std::memcpy(&size, header + 40, 4);
    std::vector<uint8_t> data(size);
    std::fread(data.data(), 1, size, in);
    std::fclose(in);
    const size_t bytes = bits / 8;
    std::vector<int64_t> values(size / bytes);
    for (size_t i = 0, p = 0; i < values.size(); ++i, p += bytes) {
        int64_t v = 0;
        if (bytes == 2) {
            v = static_cast<int16_t>(data[p] | (data[p + 1] << 8)) * int64_t(65536);
        } else {
            v = static_cast<int32_t>((uint32_t(data[p]) << 8) | (uint32_t(data[p + 1]) << 16) | (uint32_t(data[p + 2]) << 24));
        }
        values[i] = v;
    }
    return values.size();
}

size_t PlainOggRead(const std::string& path)
{
    FILE* in = Open(path, "rb");
    OggVorbis_File vf;
    ov_open(in, &vf, nullptr, 0);
    std::vector<char> all;
    char buffer[16384];
    int bitstream = 0;
    long n;
    while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0) {
        all.insert(all.end(), buffer, buffer + n);
    }
    ov_clear(&vf);
    return all.size();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "velkaro-audio-bench";
    CreateDirectoryA(folder.c_str(), nullptr);

    // The key sounds: 1.5 s each at mixed rates, depths and channel counts, and Ogg files.
    std::vector<KeySound> sounds;
    for (uint32_t rate : {11025u, 22050u, 44100u, 48000u}) {
        for (uint16_t bits : {16, 24}) {
            for (uint16_t channels : {1, 2}) {
                for (int copy = 0; copy < 3; ++copy) {
                    const std::string kind = "wav " + std::to_string(rate) + " Hz";
                    const std::string path = folder + "\\" + std::to_string(rate) + "-" + std::to_string(bits) + "-" +
                                             std::to_string(channels) + "-" + std::to_string(copy) + ".wav";
                    WriteWav(path, channels, rate, bits, rate * 3 / 2);
                    sounds.push_back({path, kind, false, bits});
                }
            }
        }
    }
    for (long rate : {44100L, 22050L}) {
        for (int channels : {1, 2}) {
            for (int copy = 0; copy < 3; ++copy) {
                std::vector<float> interleaved;
                for (size_t i = 0; i < static_cast<size_t>(rate) * 3 / 2; ++i) {
                    for (int c = 0; c < channels; ++c) {
                        interleaved.push_back(static_cast<float>(Signal(i, c, static_cast<uint32_t>(rate))));
                    }
                }
                const std::string path = folder + "\\" + std::to_string(rate) + "-" + std::to_string(channels) + "-" +
                                         std::to_string(copy) + ".ogg";
                VyTest::WriteBytes(path, VyTest::EncodeOgg(channels, rate, interleaved));
                sounds.push_back({path, "ogg " + std::to_string(rate) + " Hz", true, 16});
            }
        }
    }

    std::printf("Reading %zu generated key sounds (best of %d rounds)\n", sounds.size(), rounds);
    std::printf("%-16s %10s %14s %8s %16s %8s\n", "kind", "floor ms", "one by one ms", "ratio", "as converting ms",
                "ratio");
    std::map<std::string, std::vector<const KeySound*>> byKind;
    for (const KeySound& s : sounds) {
        if (s.kind.find(only) != std::string::npos) {
            byKind[s.kind].push_back(&s);
        }
    }
    const WaveMaker maker(true);
    double floorTotal = 0, serialTotal = 0, oursTotal = 0, floorWav = 0, serialWav = 0, oursWav = 0;
    size_t sink = 0;
    for (const auto& [kind, list] : byKind) {
        const double floor = Seconds([&] {
            for (const KeySound* s : list) {
                sink += s->ogg ? PlainOggRead(s->path) : PlainWavRead(s->path, s->bits);
            }
        }, rounds);
        const double serial = Seconds([&] {
            for (const KeySound* s : list) {
                sink += maker.MakeFromFile(s->path)->GetLength();
            }
        }, rounds);
        const double ours = Seconds([&] {
            std::vector<std::shared_ptr<Wave>> waves;
            Parallel::JobQueue finishing;
            for (const KeySound* s : list) {
                WaveMaker::PendingWave pending = s->ogg ? maker.ReadOggFile(s->path) : maker.ReadWavFile(s->path);
                waves.push_back(pending.wave);
                finishing.Give(std::move(pending.finish));
            }
            finishing.Finish();
            for (const auto& wave : waves) {
                sink += wave->GetLength();
            }
        }, rounds);
        std::printf("%-16s %10.2f %14.2f %8.2f %16.2f %8.2f\n", kind.c_str(), floor * 1e3, serial * 1e3, serial / floor,
                    ours * 1e3, ours / floor);
        floorTotal += floor;
        serialTotal += serial;
        oursTotal += ours;
        if (kind.compare(0, 3, "wav") == 0) {
            floorWav += floor;
            serialWav += serial;
            oursWav += ours;
        }
    }
    std::printf("%-16s %10.2f %14.2f %8.2f %16.2f %8.2f\n", "all wav", floorWav * 1e3, serialWav * 1e3,
                serialWav / floorWav, oursWav * 1e3, oursWav / floorWav);
    std::printf("%-16s %10.2f %14.2f %8.2f %16.2f %8.2f   (goal <= 1.3)\n", "all", floorTotal * 1e3, serialTotal * 1e3,
                serialTotal / floorTotal, oursTotal * 1e3, oursTotal / floorTotal);
    if (!only.empty()) {
        return sink == 0 ? 1 : 0;
    }

    // A long Ogg Vorbis stream, as a background sound might be: decoded in pieces on all cores.
    {
        std::vector<float> interleaved;
        for (size_t i = 0; i < 44100 * 60; ++i) {
            interleaved.push_back(static_cast<float>(Signal(i, 0, 44100)));
            interleaved.push_back(static_cast<float>(Signal(i, 1, 44100)));
        }
        const std::string path = folder + "\\long.ogg";
        VyTest::WriteBytes(path, VyTest::EncodeOgg(2, 44100, interleaved));
        const double plain = Seconds([&] { sink += PlainOggRead(path); }, std::max(1, rounds / 2));
        const double made = Seconds([&] { sink += maker.MakeFromOggFile(path)->GetLength(); }, std::max(1, rounds / 2));
        std::printf("\nA 60 s stereo Ogg Vorbis stream: plain decoding %.1f ms, ours %.1f ms, ratio %.2f\n", plain * 1e3,
                    made * 1e3, made / plain);
    }

    // Resampling alone, from 16-bit stereo values in memory: the cost of each output frame.
    std::printf("\nResampling 1.5 s of 16-bit stereo in memory\n");
    for (uint32_t rate : {11025u, 22050u, 44100u, 48000u}) {
        auto data = std::make_shared<std::vector<uint8_t>>(rate * 3 / 2 * 4);
        for (uint8_t& byte : *data) {
            byte = static_cast<uint8_t>(std::rand());
        }
        SampleVector out;
        out.reserve(44100 * 3 / 2 + 4);
        const double seconds = Seconds([&] {
            out.clear();
            WaveMaker::Resample(out, WaveMaker::MakeWavChannelReader(2, 16, data), rate);
        }, 20 * rounds);
        std::printf("%-16s %8.2f ns per output frame\n", (std::to_string(rate) + " Hz").c_str(),
                    seconds / out.size() * 1e9);
        sink += out.size();
    }

    // Writing: 20 seconds of stereo.
    Wave wave;
    std::vector<float> interleaved;
    for (size_t i = 0; i < 44100 * 20; ++i) {
        const Sample s(static_cast<int64_t>(Signal(i, 0, 44100) * 2147483647.0),
                       static_cast<int64_t>(Signal(i, 1, 44100) * 2147483647.0));
        wave.GetPositiveHalf().push_back(s);
        interleaved.push_back(static_cast<float>(s.left) * 4.656613e-10f);
        interleaved.push_back(static_cast<float>(s.right) * 4.656613e-10f);
    }
    const std::string oggOut = folder + "\\out.ogg";
    const std::string wavOut = folder + "\\out.wav";
    const int writeRounds = std::max(1, rounds / 2);
    const double plainOgg =
        Seconds([&] { VyTest::WriteBytes(oggOut, VyTest::EncodeOgg(2, 44100, interleaved)); }, writeRounds);
    const double oursOgg = Seconds([&] { wave.WriteToFileAsOgg(oggOut, 0.5f); }, writeRounds);
    const double plainWav = Seconds([&] {
        std::vector<int16_t> pcm;
        pcm.reserve(2 * wave.GetLength());
        for (const Sample& s : wave.GetPositiveHalf()) {
            pcm.push_back(SampleArithmetic::ToInt16(s.left));
            pcm.push_back(SampleArithmetic::ToInt16(s.right));
        }
        FILE* out = Open(wavOut, "wb");
        uint8_t header[44] = {};
        std::fwrite(header, 1, 44, out);
        std::fwrite(pcm.data(), 2, pcm.size(), out);
        std::fclose(out);
    }, rounds);
    const double oursWavWrite = Seconds([&] { wave.WriteToFile(wavOut); }, rounds);
    std::printf("\nWriting 20 s of stereo\n");
    std::printf("%-16s %12s %12s %8s\n", "format", "plain ms", "ours ms", "ratio");
    std::printf("%-16s %12.2f %12.2f %8.2f   (goal <= 1.1)\n", "ogg", plainOgg * 1e3, oursOgg * 1e3, oursOgg / plainOgg);
    std::printf("%-16s %12.2f %12.2f %8.2f\n", "wav", plainWav * 1e3, oursWavWrite * 1e3, oursWavWrite / plainWav);

    // Over-normalisation of three minutes at 100 ppm (k = 1588).
    Wave track;
    for (size_t i = 0; i < 44100 * 180; ++i) {
        track.GetPositiveHalf().push_back(Sample(static_cast<int64_t>(Signal(i, 0, 44100) * 2147483647.0),
                                                 static_cast<int64_t>(Signal(i, 1, 44100) * 2147483647.0)));
    }
    double ratio = 0;
    const double over = Seconds([&] { ratio = track.GetOverNormalizeRatio(0.0001); }, rounds);
    const double peak = Seconds([&] {
        uint64_t p = 0;
        for (const Sample& s : track.GetPositiveHalf()) {
            p = std::max({p, SampleArithmetic::Magnitude(s.left), SampleArithmetic::Magnitude(s.right)});
        }
        sink += p;
    }, rounds);
    std::printf("\nOver-normalisation ratio of 180 s at 100 ppm: %.2f ms (one peak scan %.2f ms), ratio %.4f\n",
                over * 1e3, peak * 1e3, ratio);
    return sink == 0 ? 1 : 0;
}

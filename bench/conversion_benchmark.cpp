// Conversion benchmark: a generated three-minute chart with many key sounds in mixed formats
// is converted to WAV and to Ogg Vorbis. Prints the time of every stage, the peak working set
// and the codec floor of the same run (every key sound decoded once, the output encoded once),
// then a stress chart at the resolution limit that the memory guard must stop.
//   bench_conversion [--smoke]   (--smoke: tiny sizes, for a quick run under ctest)
#include "conversion_fixture.h"
#include "stage_timer.h"

#include "base/bms_data.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "core/convert_parameter.h"
#include "core/converter.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "vyl/vy_string.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using VELKARO::Core::ConvertParameter;
using VELKARO::Core::Converter;
using VELKARO::Core::Wave;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Sizes {
    int keySounds;         // short key sounds, slots 01 upward
    int bars;
    double bpm;
    int backgroundSeconds; // one long background sound in the last slot
    int stressBars;
    int stressLength;      // the two line lengths of a stress bar are this and this - 1
    int stressMemoryMegaBytes;
};

const Sizes kFull = {1294, 105, 140.0, 180, 1000, 1024, 512};
const Sizes kSmoke = {12, 6, 140.0, 4, 40, 64, 1};

std::string WordText(int value)
{
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return std::string(1, digits[value / 36]) + digits[value % 36];
}

// Seconds to take and first touch this many bytes of fresh memory. A conversion holds every
// decoded key sound and the track at once, so it pays this on top of the codec floor, which
// frees each sound after decoding it; under Wine it costs seconds per gigabyte.
double FirstTouchSeconds(double bytes)
{
    const SIZE_T size = static_cast<SIZE_T>(bytes);
    auto start = Clock::now();
    auto* memory = static_cast<volatile char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (memory == nullptr) {
        return 0.0;
    }
    for (SIZE_T i = 0; i < size; i += 4096) {
        memory[i] = 1;
    }
    const double seconds = SecondsSince(start);
    VirtualFree(const_cast<char*>(memory), 0, MEM_RELEASE);
    return seconds;
}

uint64_t PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// A decaying tone; frequency and length vary with the slot so that no two sounds are alike.
std::vector<double> Tone(int slot, double seconds, uint32_t rate)
{
    std::vector<double> values(static_cast<size_t>(seconds * rate));
    double frequency = 110.0 * std::pow(2.0, (slot % 48) / 12.0);
    for (size_t i = 0; i < values.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        values[i] = std::sin(2.0 * 3.141592653589793 * frequency * t) * std::exp(-3.0 * t / seconds);
    }
    return values;
}

// Writes key sound number slot in one of five formats and returns its file name.
std::string WriteKeySound(const std::string& directory, int slot, double seconds)
{
    struct Format {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    };
    static const Format formats[] = {{1, 44100, 16}, {2, 44100, 16}, {1, 22050, 8}, {2, 48000, 24}};
    int kind = slot % 5;
    if (kind == 4) {
        std::vector<double> tone = Tone(slot, seconds, 44100);
        Wave wave;
        for (double v : tone) {
            int64_t value = static_cast<int64_t>(v * 0.5 * 2147483647.0);
            wave.GetPositiveHalf().push_back(VELKARO::Core::Sample(value, -value));
        }
        std::string name = "k" + WordText(slot) + ".ogg";
        wave.WriteToFileAsOgg(directory + "\\" + name, 0.3f);
        return name;
    }
    const Format& f = formats[kind];
    std::vector<double> tone = Tone(slot, seconds, f.rate);
    double scale = f.bits == 8 ? 100.0 : f.bits == 16 ? 16000.0 : 4000000.0;
    std::vector<int32_t> samples;
    samples.reserve(tone.size() * f.channels);
    for (double v : tone) {
        for (int c = 0; c < f.channels; ++c) {
            samples.push_back(static_cast<int32_t>(v * scale * (c == 0 ? 1.0 : 0.8)));
        }
    }
    std::string name = "k" + WordText(slot) + ".wav";
    VyTest::WriteBytes(directory + "\\" + name, VyTest::MakeWav(samples, f.channels, f.rate, f.bits));
    return name;
}

// A chart of the given size: 16 sound channels at resolution 16, a background sound, tempo
// changes on 03 and 08 and short stops on 09. Returns the number of objects placed.
int WriteChart(const std::string& path, const Sizes& sizes, const std::vector<std::string>& names)
{
    std::string text = "#TITLE benchmark\n#BPM " + std::to_string(static_cast<int>(sizes.bpm)) + "\n";
    for (size_t i = 0; i < names.size(); ++i) {
        text += "#WAV" + WordText(static_cast<int>(i) + 1) + " " + names[i] + "\n";
    }
    text += "#BPM01 141.5\n#BPM02 138.5\n#STOP01 6\n";
    const int soundSlots = static_cast<int>(names.size()) - 1;
    const int background = static_cast<int>(names.size());
    const char* channels[] = {"11", "12", "13", "14", "15", "16", "18", "19",
                              "21", "22", "23", "24", "25", "26", "28", "01"};
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    int objects = 0;
    char bar[16];
    for (int b = 0; b < sizes.bars; ++b) {
        std::snprintf(bar, sizeof(bar), "#%03d", b);
        for (const char* channel : channels) {
            std::string line = std::string(bar) + channel + ":";
            for (int position = 0; position < 16; ++position) {
                // About 2.5 objects per channel and bar.
                if (next() % 100 < 16) {
                    line += WordText(1 + static_cast<int>(next() % soundSlots));
                    ++objects;
                } else {
                    line += "00";
                }
            }
            text += line + "\n";
        }
        if (b % 8 == 3) {
            text += std::string(bar) + "03:008C\n";
            ++objects;
        }
        if (b % 8 == 5) {
            text += std::string(bar) + "08:0102\n";
            objects += 2;
        }
        if (b % 16 == 7) {
            text += std::string(bar) + "09:00000100\n";
            ++objects;
        }
    }
    text += "#00001:" + WordText(background) + "\n";
    ++objects;
    VyTest::WriteBytes(path, text);
    return objects;
}

struct RunResult {
    bool converted = false;
    double total = 0.0;
    double stages[StageTimer::StageCount] = {};
    std::shared_ptr<Wave> wave;
};

RunResult Convert(const std::string& chart, const std::string& directory, const std::string& output, bool ogg)
{
    ConvertParameter parameter;
    parameter.input_file_path = chart;
    parameter.output_as_ogg = ogg;
    Converter converter(parameter);
    converter.callbacks.decide_output_file_path_callback = [&](Converter& c) { c.SetOutputFilePath(output); };
    converter.callbacks.decide_audio_file_path_callback = [&](Converter& c, const std::string& name) {
        c.SetAudioFilePath(directory + "\\" + name);
    };
    StageTimer timer;
    timer.Bind(converter);
    RunResult result;
    auto start = Clock::now();
    result.converted = converter.Convert();
    result.total = SecondsSince(start);
    for (int i = 0; i < StageTimer::StageCount; ++i) {
        result.stages[i] = timer.GetSeconds(i);
    }
    result.wave = converter.GetWave();
    return result;
}

void PrintRun(const char* title, const RunResult& run, double floor, double firstTouch)
{
    std::printf("%s: %s in %.3f s\n", title, run.converted ? "converted" : "ABORTED", run.total);
    for (int i = 0; i < StageTimer::StageCount; ++i) {
        std::printf("  %-15s %8.3f s\n", StageTimer::Names[i], run.stages[i]);
    }
    std::printf("  codec floor     %8.3f s\n", floor);
    std::printf("  total / floor   %8.3f   (goal <= 1.2)\n", floor > 0 ? run.total / floor : 0.0);
    std::printf("  total / (floor + first touch) %6.3f\n", run.total / (floor + firstTouch));
    std::printf("  mixing / total  %7.2f %%  (goal <= 5 %%)\n", 100.0 * run.stages[3] / run.total);
}

int RunStress(const std::string& directory, const Sizes& sizes)
{
    std::string text = "#BPM 120\n#WAV01 k01.wav\n";
    std::string first = "01" + std::string(static_cast<size_t>(sizes.stressLength - 1) * 2, '0');
    std::string second = "01" + std::string(static_cast<size_t>(sizes.stressLength - 2) * 2, '0');
    char bar[16];
    for (int b = 0; b < sizes.stressBars; ++b) {
        std::snprintf(bar, sizeof(bar), "#%03d", b);
        text += std::string(bar) + "11:" + first + "\n" + bar + "12:" + second + "\n";
    }
    std::string chart = directory + "\\stress.bms";
    VyTest::WriteBytes(chart, text);

    ConvertParameter parameter;
    parameter.input_file_path = chart;
    parameter.usable_memory_mega_byte_size = sizes.stressMemoryMegaBytes;
    Converter converter(parameter);
    auto start = Clock::now();
    bool converted = converter.Convert();
    double seconds = SecondsSince(start);

    std::string format = VELKARO::StringTable::Message::Converter::UsedMemoryExceededLimit.GetString();
    std::string prefix = format.substr(0, format.find('%'));
    const auto& report = converter.GetReport();
    bool guarded = !converted && report && report->compare(0, prefix.size(), prefix) == 0;
    std::printf("stress: %d bars at resolution %d, memory guard %d MB: %s after %.3f s\n", sizes.stressBars,
                sizes.stressLength * (sizes.stressLength - 1), sizes.stressMemoryMegaBytes,
                guarded ? "aborted with message 50511" : "NOT STOPPED BY THE GUARD", seconds);
    if (report) {
        std::printf("  report: %s\n", report->c_str());
    }
    return guarded ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const Sizes& sizes = smoke ? kSmoke : kFull;
    try {
        VELKARO::StringTable::LoadLanguageDll("");
    } catch (const VELKARO::LanguageException&) {
        std::printf("note: no language library; messages show their IDs\n");
    }
    const std::string directory = VyTest::MakeTempDirectory(smoke ? "bench-smoke" : "bench");

    auto start = Clock::now();
    std::vector<std::string> names;
    for (int slot = 1; slot <= sizes.keySounds; ++slot) {
        names.push_back(WriteKeySound(directory, slot, 0.1 + 1.9 * ((slot * 37) % 100) / 99.0));
    }
    {
        // The background sound: a quiet stereo 16-bit track of the whole song.
        std::vector<int32_t> samples(static_cast<size_t>(sizes.backgroundSeconds) * 44100 * 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int32_t>(2000.0 * std::sin(static_cast<double>(i) * 0.0123));
        }
        VyTest::WriteBytes(directory + "\\background.wav", VyTest::MakeWav(samples, 2, 44100, 16));
        names.push_back("background.wav");
    }
    const std::string chart = directory + "\\benchmark.bms";
    int objects = WriteChart(chart, sizes, names);
    std::printf("generated %zu key sounds (%d short, one of %d s) and %d bars with %d objects in %.3f s\n",
                names.size(), sizes.keySounds, sizes.backgroundSeconds, sizes.bars, objects, SecondsSince(start));

    // The floor: what the same libraries need to decode every key sound once.
    start = Clock::now();
    uint64_t decodedSamples = 0;
    {
        VELKARO::Core::WaveMaker maker(true);
        for (const auto& name : names) {
            const std::string path = directory + "\\" + name;
            auto wave = VyString::EndsWith(name, ".ogg") ? maker.MakeFromOggFile(path) : maker.MakeFromWavFile(path);
            decodedSamples += wave->GetLength();
        }
    }
    const double decodeFloor = SecondsSince(start);

    RunResult wav = Convert(chart, directory, directory + "\\benchmark.wav", false);
    const uint64_t peakAfterWav = PeakWorkingSet();
    RunResult ogg = Convert(chart, directory, directory + "\\benchmark.ogg", true);
    if (!wav.converted || !ogg.converted || !wav.wave) {
        std::printf("conversion failed\n");
        return 1;
    }

    start = Clock::now();
    wav.wave->WriteToFile(directory + "\\floor.wav");
    const double wavEncode = SecondsSince(start);
    start = Clock::now();
    ogg.wave->WriteToFileAsOgg(directory + "\\floor.ogg", 0.5f);
    const double oggEncode = SecondsSince(start);

    const double decodedBytes = static_cast<double>(decodedSamples) * sizeof(VELKARO::Core::Sample);
    const double trackBytes = static_cast<double>(wav.wave->GetLength()) * sizeof(VELKARO::Core::Sample);
    const double firstTouch = FirstTouchSeconds(decodedBytes + trackBytes);

    std::printf("decode every key sound once: %.3f s (%llu samples)\n", decodeFloor,
                static_cast<unsigned long long>(decodedSamples));
    std::printf("first touch of %.1f MB fresh memory: %.3f s\n", (decodedBytes + trackBytes) / 1e6, firstTouch);
    PrintRun("to WAV", wav, decodeFloor + wavEncode, firstTouch);
    PrintRun("to Ogg Vorbis", ogg, decodeFloor + oggEncode, firstTouch);

    std::printf("track: %u samples (%.1f s)\n", wav.wave->GetLength(), wav.wave->GetLength() / 44100.0);
    std::printf("peak working set: %.1f MB after the WAV run, %.1f MB in all\n", peakAfterWav / 1e6,
                PeakWorkingSet() / 1e6);
    std::printf("decoded key sounds %.1f MB + mixed track %.1f MB = %.1f MB; peak / that = %.2f (goal <= 1.5)\n",
                decodedBytes / 1e6, trackBytes / 1e6, (decodedBytes + trackBytes) / 1e6,
                peakAfterWav / (decodedBytes + trackBytes));

    return RunStress(directory, sizes);
}

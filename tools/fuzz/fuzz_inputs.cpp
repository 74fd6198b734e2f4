// fuzz-inputs: feeds mutated inputs to the BMS parser, the bmson reader and the WAV and Ogg
// Vorbis key-sound readers in this process, from seed inputs it makes itself. Every input has
// a time and a memory budget; one that crashes, hangs or goes over budget is saved, and the
// program ends with exit code 1. Errors the readers report are their normal answers.
//
// fuzz-inputs [--target bms|bmson|wav|ogg|all] [--runs N] [--seed S] [--time-ms T]
//             [--memory-mb M] [--out FOLDER]
#include "base/bmson_parser.h"
#include "base/parser.h"
#include "common/file_convert_exception.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "tests/support/audio_files.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string target = "all";
    uint64_t runs = 1000;
    uint32_t seed = 1;
    uint32_t time_ms = 2000;
    uint32_t memory_mb = 1024;
    std::string out = "fuzz-failures";
};

// ---- seeds -------------------------------------------------------------------------------

std::vector<Bytes> BmsSeeds()
{
    return {
        "#TITLE seed\r\n#ARTIST a\r\n#BPM 120\r\n#WAV01 a.wav\r\n#WAV02 b.wav\r\n#00111:0102\r\n#00211:01000200\r\n",
        "#BPM 150\n#BPM01 75.5\n#STOP01 48\n#WAV0Z z.wav\n#00108:0001\n#00109:01\n#00102:0.75\n#00101:0Z0Z\n",
        "#RANDOM 2\n#IF 1\n#WAV01 a.wav\n#00111:01\n#ENDIF\n#IF 2\n#00112:01\n#ENDIF\n#ENDRANDOM\n"
        "#SETRANDOM 1\n#IF 1\n#IF 2\n#00313:01\n#ENDIF\n#ENDIF\n",
        "#LNOBJ ZZ\n#WAV01 a.wav\n#00151:0100ZZ00\n#00161:01ZZ\n#BMP01 x.bmp\n#00104:01\n#99911:01\n",
    };
}

std::vector<Bytes> BmsonSeeds()
{
    const std::string info = R"("info":{"title":"t","artist":"a","genre":"g","chart_name":"c","level":1,"init_bpm":120)";
    return {
        R"({"version":"1.0.0",)" + info + R"(,"resolution":240},)"
        R"("lines":[{"y":0},{"y":960}],"bpm_events":[{"y":480,"bpm":240}],"stop_events":[{"y":240,"duration":120}],)"
        R"("sound_channels":[{"name":"a.wav","notes":[{"x":1,"y":0,"l":0,"c":false},{"x":0,"y":480,"l":240,"c":true}]}],)"
        R"("bga":{"bga_header":[{"id":1,"name":"a.bmp"}],"bga_events":[{"y":0,"id":1}]}})",
        R"({"version":"1.0.0",)" + info + R"(,"subartists":["あ"]},"sound_channels":[]})",
    };
}

// A sine at 80 % of the depth's full scale, in every channel alike.
Bytes WavFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames)
{
    std::vector<int32_t> samples;
    for (uint32_t i = 0; i < frames * channels; ++i) {
        samples.push_back(static_cast<int32_t>(std::sin(i * 0.07) * 0.8 * std::pow(2.0, bits - 1)));
    }
    return VyTest::MakeWav(samples, channels, rate, bits);
}

std::vector<Bytes> WavSeeds()
{
    // The last one is an input found over budget: 469 bytes whose header claims 2 Hz, three and a half
    // minutes of sound at 44100 Hz.
    return {WavFile(1, 44100, 16, 200), WavFile(2, 22050, 8, 100), WavFile(2, 48000, 24, 150),
            WavFile(1, 11025, 16, 50), WavFile(1, 2, 8, 425)};
}

void FixOggChecksums(Bytes& bytes);

// An Ogg Vorbis stream whose identification header claims another sampling rate; the audio
// packets decode as they are.
Bytes WithOggRate(Bytes bytes, uint32_t rate)
{
    // Packet type 1, "vorbis", the version (4 bytes) and the channel count (1) come first.
    const size_t header = bytes.find("\x01vorbis");
    if (header != Bytes::npos && header + 16 <= bytes.size()) {
        for (int i = 0; i < 4; ++i) {
            bytes[header + 12 + i] = static_cast<char>((rate >> (8 * i)) & 0xFF);
        }
        FixOggChecksums(bytes);
    }
    return bytes;
}

std::vector<Bytes> OggSeeds(const std::string& folder)
{
    std::vector<Bytes> seeds;
    for (uint32_t length : {2000u, 9000u, 40000u}) {
        VELKARO::Core::Wave wave;
        for (uint32_t i = 0; i < length; ++i) {
            const auto value = static_cast<int64_t>(std::sin(i * 0.05) * 1e9);
            wave.GetPositiveHalf().push_back(VELKARO::Core::Sample(value, -value));
        }
        const std::string path = folder + "\\seed.ogg";
        wave.WriteToFileAsOgg(path, 0.1f);
        seeds.push_back(VyTest::ReadBytes(path));
    }
    // An input found over budget: about 8 KB of Ogg Vorbis whose header claims 2 Hz, so that
    // each frame read stands for 22050 at 44100 Hz.
    seeds.back() = WithOggRate(seeds.back(), 2);
    return seeds;
}

// ---- mutations ---------------------------------------------------------------------------

class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed) {}

    Bytes Mutate(const Bytes& seed, bool text)
    {
        Bytes bytes = seed;
        const int count = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < count; ++i) {
            MutateOnce(bytes, text);
        }
        return bytes;
    }

private:
    uint64_t Below(uint64_t limit) { return limit == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, limit - 1)(random_); }

    void MutateOnce(Bytes& bytes, bool text)
    {
        const size_t at = Below(bytes.size() + 1);
        switch (Below(text ? 8 : 6)) {
        case 0: // flip a bit
            if (!bytes.empty()) {
                bytes[at % bytes.size()] ^= static_cast<char>(1 << Below(8));
            }
            break;
        case 1: // a random byte
            if (!bytes.empty()) {
                bytes[at % bytes.size()] = static_cast<char>(Below(256));
            }
            break;
        case 2: // insert bytes
            bytes.insert(at, Bytes(1 + Below(8), static_cast<char>(Below(256))));
            break;
        case 3: // erase a run
            if (at < bytes.size()) {
                bytes.erase(at, 1 + Below(16));
            }
            break;
        case 4: { // copy a run elsewhere, sometimes many times
            if (bytes.empty()) {
                break;
            }
            const size_t from = Below(bytes.size());
            const Bytes run = bytes.substr(from, 1 + Below(64));
            const int copies = Below(8) == 0 ? 1 + static_cast<int>(Below(200)) : 1;
            for (int i = 0; i < copies; ++i) {
                bytes.insert(std::min(at, bytes.size()), run);
            }
            break;
        }
        case 5: { // an extreme 32-bit value at a four-byte position (sizes, rates)
            static const uint32_t values[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 44100, 1000000};
            if (bytes.size() >= 4) {
                const size_t p = at % (bytes.size() - 3);
                const uint32_t v = values[Below(std::size(values))];
                for (int i = 0; i < 4; ++i) {
                    bytes[p + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
                }
            }
            break;
        }
        case 6: { // an interesting number in the text
            static const char* numbers[] = {"0", "-1", "4294967295", "4294967296", "1e308", "1e-300", "999",
                                            "0.0001", "-0", "nan", "65536", "720720"};
            bytes.insert(at, numbers[Below(std::size(numbers))]);
            break;
        }
        default: { // a whole line repeated, or a control word
            static const char* words[] = {"#IF 1\n", "#ENDIF\n", "#RANDOM 3\n", "#ENDRANDOM\n", "#SETRANDOM 1\n",
                                          "[", "{", "]", "}", "\"", "\\u", ",", ":"};
            const Bytes word = words[Below(std::size(words))];
            const int copies = 1 + static_cast<int>(Below(Below(4) == 0 ? 2000 : 3));
            for (int i = 0; i < copies; ++i) {
                bytes.insert(std::min(at, bytes.size()), word);
            }
            break;
        }
        }
    }

    std::mt19937 random_;
};

// Ogg pages carry a checksum; a mutated page is set right again so that the decoder, not the
// page reader, meets the damage.
void FixOggChecksums(Bytes& bytes)
{
    for (size_t at = bytes.find("OggS"); at != Bytes::npos; at = bytes.find("OggS", at + 4)) {
        if (at + 27 > bytes.size()) {
            break;
        }
        const size_t segments = static_cast<uint8_t>(bytes[at + 26]);
        size_t size = 27 + segments;
        if (at + size > bytes.size()) {
            break;
        }
        for (size_t i = 0; i < segments; ++i) {
            size += static_cast<uint8_t>(bytes[at + 27 + i]);
        }
        if (at + size > bytes.size()) {
            break;
        }
        uint32_t crc = 0;
        for (size_t i = 0; i < size; ++i) {
            const uint8_t byte = (i >= 22 && i < 26) ? 0 : static_cast<uint8_t>(bytes[at + i]);
            crc ^= static_cast<uint32_t>(byte) << 24;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            }
        }
        for (int i = 0; i < 4; ++i) {
            bytes[at + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        }
    }
}

// ---- running -----------------------------------------------------------------------------

struct Target {
    std::string name;
    std::string extension;
    bool text;
    bool ogg_pages;
    std::vector<Bytes> seeds;
    std::function<void(const std::string&)> run;
};

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    try {
        VyTest::WriteBytes(path, bytes);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

uint64_t PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// The input being run and when it started; the watchdog saves it when it runs far too long.
std::atomic<int64_t> g_started{0};
std::atomic<bool> g_done{false};
std::string g_current_path;
std::string g_hang_path;
uint32_t g_hang_ms = 0;

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

void Watch()
{
    while (!g_done.load()) {
        ::Sleep(100);
        const int64_t started = g_started.load();
        if (started != 0 && Now() - started > g_hang_ms) {
            ::CopyFileA(g_current_path.c_str(), g_hang_path.c_str(), FALSE);
            std::printf("HANG: an input ran over %u ms; saved as %s\n", g_hang_ms, g_hang_path.c_str());
            std::fflush(stdout);
            ::ExitProcess(1);
        }
    }
}

int RunTarget(Target& target, const Options& options, const std::string& folder)
{
    Mutator mutator(options.seed);
    std::vector<Bytes> corpus = target.seeds;
    const std::string input = folder + "\\input" + target.extension;
    g_current_path = input;
    g_hang_path = options.out + "\\hang-" + target.name + target.extension;
    const uint64_t baseline = PeakWorkingSet();
    const uint64_t budget = static_cast<uint64_t>(options.memory_mb) * 1000000;
    uint64_t slowest = 0;
    uint64_t rejected = 0;
    const auto start = Clock::now();
    for (uint64_t run = 0; run < options.runs; ++run) {
        const Bytes& seed = corpus[run % corpus.size()];
        Bytes bytes = run < target.seeds.size() ? seed : mutator.Mutate(seed, target.text);
        if (target.ogg_pages && run % 4 != 0) {
            FixOggChecksums(bytes);
        }
        if (!WriteFile(input, bytes)) {
            std::printf("cannot write %s\n", input.c_str());
            return 2;
        }
        const auto began = Clock::now();
        g_started.store(Now());
        bool failed = false;
        bool accepted = false;
        std::string reason;
        try {
            target.run(input);
            accepted = true;
        } catch (const VyException&) {
            ++rejected; // the reader's own answer to a faulty input
        } catch (const std::bad_alloc&) {
            failed = true;
            reason = "out of memory";
        } catch (const std::exception& error) {
            failed = true;
            reason = std::string("exception ") + error.what();
        }
        g_started.store(0);
        const auto ms = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count());
        slowest = std::max(slowest, ms);
        if (!failed && ms > options.time_ms) {
            failed = true;
            reason = "took " + std::to_string(ms) + " ms";
        }
        if (!failed && PeakWorkingSet() > baseline + budget) {
            failed = true;
            reason = "peak working set " + std::to_string(PeakWorkingSet() / 1000000) + " MB";
        }
        if (failed) {
            const std::string saved = options.out + "\\" + target.name + "-" + std::to_string(run) + target.extension;
            WriteFile(saved, bytes);
            std::printf("FAILED %s input %llu: %s; saved as %s\n", target.name.c_str(),
                        static_cast<unsigned long long>(run), reason.c_str(), saved.c_str());
            return 1;
        }
        // Inputs the reader accepted are worth mutating further; keep the corpus small.
        if (accepted && run >= target.seeds.size() && corpus.size() < 64 && bytes.size() < 1 << 16 && run % 7 == 0) {
            corpus.push_back(bytes);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s: %llu inputs in %.1f s (%llu rejected by the reader), slowest %llu ms, peak working set %llu MB\n",
                target.name.c_str(), static_cast<unsigned long long>(options.runs), seconds,
                static_cast<unsigned long long>(rejected), static_cast<unsigned long long>(slowest),
                static_cast<unsigned long long>(PeakWorkingSet() / 1000000));
    std::fflush(stdout);
    return 0;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        if (name == "--target") {
            options.target = value;
        } else if (name == "--runs") {
            options.runs = std::strtoull(value.c_str(), nullptr, 10);
        } else if (name == "--seed") {
            options.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--time-ms") {
            options.time_ms = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--memory-mb") {
            options.memory_mb = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--out") {
            options.out = value;
        } else {
            return false;
        }
    }
    return options.runs > 0 && options.time_ms > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::printf("usage: fuzz-inputs [--target bms|bmson|wav|ogg|all] [--runs N] [--seed S] [--time-ms T] "
                    "[--memory-mb M] [--out FOLDER]\n");
        return 2;
    }
    const std::string folder = VyTest::MakeTempDirectory("fuzz");
    ::CreateDirectoryA(options.out.c_str(), nullptr);

    std::vector<Target> targets;
    auto wanted = [&](const char* name) { return options.target == "all" || options.target == name; };
    if (wanted("bms")) {
        targets.push_back({"bms", ".bms", true, false, BmsSeeds(), [](const std::string& path) {
                               // Both #IF rules, and every error ending the parse once.
                               VELKARO::BL::Parser::Parser parser;
                               parser.Parse(path);
                               parser.not_nesting_if_statement = false;
                               parser.Parse(path);
                               parser.abort_error_level = 6;
                               parser.Parse(path);
                           }});
    }
    if (wanted("bmson")) {
        targets.push_back({"bmson", ".bmson", true, false, BmsonSeeds(),
                           [](const std::string& path) { VELKARO::BL::Bmson::Parser().Parse(path); }});
    }
    // As a conversion refuses key sounds that would not fit in the memory it has, the readers
    // here refuse one that would take more than half the memory budget (a header may claim
    // 1 Hz and half an hour); the refusal is the reader's answer.
    const uint64_t soundBytes = static_cast<uint64_t>(options.memory_mb) * 1000000 / 2;
    auto maker = [soundBytes](bool lenient) {
        VELKARO::Core::WaveMaker made(lenient);
        made.SetMemoryCheck([soundBytes](const std::string& path, uint64_t bytes) {
            if (bytes > soundBytes) {
                throw VELKARO::UnsupportedWavFileFormatException(path, "more memory than the budget");
            }
        });
        return made;
    };
    if (wanted("wav")) {
        targets.push_back({"wav", ".wav", false, false, WavSeeds(), [maker](const std::string& path) {
                               maker(true).MakeFromWavFile(path);
                               maker(false).MakeFromWavFile(path);
                           }});
    }
    if (wanted("ogg")) {
        targets.push_back({"ogg", ".ogg", false, true, OggSeeds(folder), [maker](const std::string& path) {
                               maker(true).MakeFromOggFile(path);
                           }});
    }
    if (targets.empty()) {
        std::printf("unknown target %s\n", options.target.c_str());
        return 2;
    }

    // Ten times the budget is a hang: the input never comes back.
    g_hang_ms = options.time_ms * 10;
    VyFunctionThread watchdog([] { Watch(); });
    watchdog.Start();
    int result = 0;
    for (Target& target : targets) {
        result = RunTarget(target, options, folder);
        if (result != 0) {
            break;
        }
    }
    g_done.store(true);
    watchdog.Wait();
    return result;
}

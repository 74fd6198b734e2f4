// Conversion benchmark: a generated three-minute chart with many key sounds in mixed formats
// is converted to WAV and to Ogg Vorbis, and a ten-minute chart to WAV. Every conversion runs
// in a process of its own, so that none profits from memory another freed; that process then
// measures the floors of the same run (every key sound decoded once, the output encoded once,
// one plain 64-bit add pass over the decoded key sounds and the track, the first touch of as
// much fresh memory as the conversion holds: its key sounds as held for the mixer and the track)
// and prints the stage times and CPU times, the ratios and a hash of the output. Last, a
// stress chart at the resolution limit with an object at every position, whose objects hold
// more than the memory guard allows, so that the guard must stop it. The three-minute chart is
// also converted in the converter's conversion dialog (needs a display), beside the plain one.
//   bench_conversion [--smoke]   (--smoke: tiny sizes, for a quick run under ctest)
#include "tests/support/audio_files.h"
#include "cpu_time.h"
#include "stage_timer.h"

#include "base/bms_data.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "core/convert_parameter.h"
#include "core/converter.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "common_script/icon_list.h"
#include "dialogs/converter_dialog.h"
#include "vyl/vy_file.h"
#include "vyl/vy_panel.h"
#include "vyl/vy_string.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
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
    int longBars;          // the long chart: as many bars, a background sound as long
    int longBackgroundSeconds;
    int stressBars;
    int stressLength;      // the two line lengths of a stress bar are this and this - 1
    int stressMemoryMegaBytes;
    int dialogPairs;       // the dialog's conversion and the plain one, side by side, this often
};

const Sizes Full = {1294, 105, 140.0, 180, 350, 600, 1000, 1024, 128, 5};
const Sizes Smoke = {12, 6, 140.0, 4, 20, 13, 40, 64, 1, 1};

std::string WordText(int value)
{
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return std::string(1, digits[value / 36]) + digits[value % 36];
}

// Seconds to take and first touch this many bytes of fresh memory. A conversion holds every
// decoded key sound and the track at once, so it pays this on top of the codec floor, which
// frees each sound after decoding it; under Wine it costs seconds per gigabyte.
double FirstTouchSeconds(double bytes, double& cpu)
{
    const double cpuStart = ProcessCpuSeconds();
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
    cpu = ProcessCpuSeconds() - cpuStart;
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

// CPU time of each stage beside the stage timer's wall time: the stage callbacks are wrapped.
struct StageCpu {
    double seconds[StageTimer::StageCount] = {};
    double started[StageTimer::StageCount] = {};

    void Bind(Converter& converter)
    {
        auto& c = converter.callbacks;
        Wrap(c.before_initialize_callback, c.after_initialize_callback, 0);
        Wrap(c.before_parse_callback, c.after_parse_callback, 1);
        Wrap(c.before_read_audio_files_callback, c.after_read_audio_files_callback, 2);
        Wrap(c.before_mixin_waves_callback, c.after_mixin_waves_callback, 3);
        Wrap(c.before_affect_wave_callback, c.after_affect_wave_callback, 4);
        Wrap(c.before_output_to_file_callback, c.after_output_to_file_callback, 5);
        Wrap(c.before_finalize_callback, c.after_finalize_callback, 6);
    }

private:
    void Wrap(Converter::StageCallback& before, Converter::StageCallback& after, int stage)
    {
        before = [this, stage, inner = before](Converter& c) {
            started[stage] = ProcessCpuSeconds();
            if (inner) {
                inner(c);
            }
        };
        after = [this, stage, inner = after](Converter& c) {
            if (inner) {
                inner(c);
            }
            seconds[stage] = ProcessCpuSeconds() - started[stage];
        };
    }
};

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
    double cpu = 0.0;
    double stages[StageTimer::StageCount] = {};
    double stageCpu[StageTimer::StageCount] = {};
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
    StageCpu stageCpu;
    stageCpu.Bind(converter);
    RunResult result;
    const double cpuStart = ProcessCpuSeconds();
    auto start = Clock::now();
    result.converted = converter.Convert();
    result.total = SecondsSince(start);
    result.cpu = ProcessCpuSeconds() - cpuStart;
    for (int i = 0; i < StageTimer::StageCount; ++i) {
        result.stages[i] = timer.GetSeconds(i);
        result.stageCpu[i] = stageCpu.seconds[i];
    }
    result.wave = converter.GetWave();
    return result;
}

// FNV-1a over the bytes: equal output, equal hash.
uint64_t Hash(const void* data, size_t size, uint64_t hash = 14695981039346656037ull)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

uint64_t HashFile(const std::string& path)
{
    const std::string bytes = VyTest::ReadBytes(path);
    return Hash(bytes.data(), bytes.size());
}

uint64_t HashWave(const Wave& wave)
{
    uint64_t hash = Hash(wave.GetNegativeHalf().data(), wave.GetNegativeLength() * sizeof(VELKARO::Core::Sample));
    return Hash(wave.GetPositiveHalf().data(), wave.GetPositiveLength() * sizeof(VELKARO::Core::Sample), hash);
}

std::vector<std::string> KeySoundNames(const std::string& chart)
{
    // The #WAV lines of the chart, in order.
    std::vector<std::string> names;
    const std::string text = VyTest::ReadBytes(chart);
    for (size_t at = text.find("#WAV"); at != std::string::npos; at = text.find("#WAV", at + 1)) {
        const size_t end = text.find('\n', at);
        names.push_back(text.substr(at + 7, end - at - 7));
    }
    return names;
}

// The bytes of every key sound of the chart as the converter holds it for the mixer.
double HeldKeySoundBytes(const std::string& directory, const std::string& chart)
{
    double bytes = 0.0;
    VELKARO::Core::WaveMaker maker(true);
    for (const auto& name : KeySoundNames(chart)) {
        auto pending = maker.ReadHeldSound(directory + "\\" + name, VELKARO::Core::WaveMaker::IsOggPath(name));
        pending.finish();
        bytes += static_cast<double>(pending.sound->GetBytes());
    }
    return bytes;
}

// One plain pass: every value of the sources added into the track, wrapping at its end.
double MixingFloorSeconds(uint64_t sourceSamples, uint64_t trackSamples)
{
    std::vector<uint64_t> source(2 * sourceSamples, 3);
    std::vector<uint64_t> track(2 * std::max<uint64_t>(trackSamples, 1), 1);
    const auto start = Clock::now();
    for (size_t done = 0; done < source.size();) {
        const size_t count = std::min(source.size() - done, track.size());
        uint64_t* to = track.data();
        const uint64_t* from = source.data() + done;
        for (size_t i = 0; i < count; ++i) {
            to[i] += from[i];
        }
        done += count;
    }
    const double seconds = SecondsSince(start);
    return track[track.size() / 2] == 0 ? seconds + 1e-9 : seconds;
}

// The conversion of a chart in this process, then the floors of the same work, all printed.
// The figures the parent needs go to the figures file: total seconds and track samples.
// One plain conversion to WAV and its time, nothing else: the dialog's partner.
int RunPlainConversion(const std::string& directory, const std::string& chart, const std::string& figuresPath)
{
    RunResult run = Convert(chart, directory, directory + "\\plain.wav", false);
    if (!run.converted || !run.wave) {
        std::printf("conversion of %s failed\n", chart.c_str());
        return 1;
    }
    FILE* figures = nullptr;
    if (VyFile::OpenStream(&figures, figuresPath, "w") == 0 && figures != nullptr) {
        std::fprintf(figures, "%.6f %llu\n", run.total, static_cast<unsigned long long>(run.wave->GetLength()));
        std::fclose(figures);
    }
    return 0;
}

int RunConversion(const std::string& format, const std::string& directory, const std::string& chart,
                  const std::string& figuresPath)
{
    const bool ogg = format == "ogg";
    const std::string output = directory + "\\" + (ogg ? "out.ogg" : "out.wav");
    RunResult run = Convert(chart, directory, output, ogg);
    const uint64_t peak = PeakWorkingSet();
    if (!run.converted || !run.wave) {
        std::printf("conversion of %s failed\n", chart.c_str());
        return 1;
    }
    const uint64_t outputHash = ogg ? HashWave(*run.wave) : HashFile(output);
    const uint64_t trackSamples = run.wave->GetLength();

    // The codec floor: every key sound decoded once and freed, the output encoded once.
    const double floorCpuStart = ProcessCpuSeconds();
    auto start = Clock::now();
    uint64_t decodedSamples = 0;
    {
        VELKARO::Core::WaveMaker maker(true);
        for (const auto& name : KeySoundNames(chart)) {
            const std::string path = directory + "\\" + name;
            auto wave = VyString::EndsWith(name, ".ogg") ? maker.MakeFromOggFile(path) : maker.MakeFromWavFile(path);
            decodedSamples += wave->GetLength();
        }
    }
    const double decodeFloor = SecondsSince(start);
    start = Clock::now();
    if (ogg) {
        run.wave->WriteToFileAsOgg(directory + "\\floor.ogg", 0.5f);
    } else {
        run.wave->WriteToFile(directory + "\\floor.wav");
    }
    const double encodeFloor = SecondsSince(start);
    const double codecFloor = decodeFloor + encodeFloor;
    const double codecFloorCpu = ProcessCpuSeconds() - floorCpuStart;
    run.wave.reset();

    const double wideBytes = static_cast<double>(decodedSamples) * sizeof(VELKARO::Core::Sample);
    const double heldBytes =
        HeldKeySoundBytes(directory, chart) + static_cast<double>(trackSamples) * sizeof(VELKARO::Core::Sample);
    double firstTouchCpu = 0.0;
    const double firstTouch = FirstTouchSeconds(heldBytes, firstTouchCpu);
    const double mixingFloor = MixingFloorSeconds(decodedSamples, trackSamples);

    const double mix = run.stages[3];
    const double affect = run.stages[4];
    std::printf("%s, %s: converted in %.3f s (CPU %.3f s), track %llu samples (%.1f s)\n",
                chart.substr(chart.rfind('\\') + 1).c_str(), ogg ? "Ogg Vorbis" : "WAV", run.total, run.cpu,
                static_cast<unsigned long long>(trackSamples), trackSamples / 44100.0);
    for (int i = 0; i < StageTimer::StageCount; ++i) {
        std::printf("  %-15s %8.3f s  %5.1f %%  CPU %7.3f s\n", StageTimer::Names[i], run.stages[i],
                    100.0 * run.stages[i] / run.total, run.stageCpu[i]);
    }
    std::printf("  codec floor %.3f s (decode %.3f, encode %.3f; CPU %.3f s); first touch of %.1f MB %.3f s (CPU %.3f s)\n",
                codecFloor, decodeFloor, encodeFloor, codecFloorCpu, heldBytes / 1e6, firstTouch, firstTouchCpu);
    std::printf("  CPU / codec floor CPU  %.2f   (goal <= 3)\n", run.cpu / codecFloorCpu);
    std::printf("  total / (codec floor + first touch) %6.2f   (goal <= 1.0)\n", run.total / (codecFloor + firstTouch));
    std::printf("  total / codec floor                 %6.2f\n", run.total / codecFloor);
    std::printf("  mixing floor (one 64-bit add pass over %llu key-sound samples and the track) %.3f s\n",
                static_cast<unsigned long long>(decodedSamples), mixingFloor);
    std::printf("  MixinWaves / mixing floor           %6.2f (goal <= 1.5);  MixinWaves share %5.1f %%\n",
                mix / mixingFloor, 100.0 * mix / run.total);
    std::printf("  AffectWave share                    %5.1f %% (goal <= 3 %%)\n", 100.0 * affect / run.total);
    std::printf("  peak working set %.1f MB / (held key sounds + track %.1f MB) = %.2f (goal <= 700 MB)\n",
                peak / 1e6, heldBytes / 1e6, peak / heldBytes);
    std::printf("  key sounds held in %.1f MB, %.2f of their 64-bit samples\n",
                heldBytes / 1e6 - static_cast<double>(trackSamples) * sizeof(VELKARO::Core::Sample) / 1e6,
                (heldBytes - static_cast<double>(trackSamples) * sizeof(VELKARO::Core::Sample)) / wideBytes);
    std::printf("  output hash %016llx (%s)\n", static_cast<unsigned long long>(outputHash),
                ogg ? "the samples of the mixed track" : "the WAV file");
    std::fflush(stdout);

    FILE* figures = nullptr;
    if (VyFile::OpenStream(&figures, figuresPath, "w") == 0 && figures != nullptr) {
        std::fprintf(figures, "%.6f %llu\n", run.total, static_cast<unsigned long long>(trackSamples));
        std::fclose(figures);
    }
    return 0;
}

// The owner of the conversion dialog, as the main window is.
class DialogOwner : public VyPanel {
public:
    DialogOwner() : VyPanel(true) {}
    DWORD GetStyle() const override { return WS_OVERLAPPED | WS_CAPTION; }
};

// The seconds that a line "<name> <seconds>" of the log gives, or -1.
double LoggedSeconds(const std::string& log, const std::string& name)
{
    const size_t at = log.find(name + " ");
    return at == std::string::npos ? -1.0 : std::atof(log.c_str() + at + name.size() + 1);
}

BOOL CALLBACK AnswerMessageBox(HWND window, LPARAM count)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    char name[16] = {};
    ::GetClassNameA(window, name, sizeof(name));
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) && std::string(name) == "#32770" &&
        ::GetDlgItem(window, 0xFFFF) != nullptr) {
        ::PostMessageA(window, WM_COMMAND, IDOK, 0);
        ++*reinterpret_cast<int*>(count);
    }
    return TRUE;
}

// Every message box of this process is answered, so that a failed run never waits for a
// click; how many there were.
int AnswerMessageBoxes()
{
    int count = 0;
    ::EnumWindows(&AnswerMessageBox, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The three-minute chart to WAV in the conversion dialog, as the user runs it: its own script
// machine with the sample scripts beside this program decides the paths (the output lands
// beside the chart); a script of the parameter set adds three hooks that only log the
// processing time at the ends of the key-sound stage and of the conversion.
int RunDialogConversion(const std::string& directory, const std::string& chart, const std::string& figuresPath)
{
    VyWindow::InitializeCommonControls();
    VELKARO::ApplicationIconList::InitializeIcons();
    const std::string script = directory + "\\dialog-timing.nut";
    VyTest::WriteBytes(script, "local hooks = Main.callback_table;\n"
                               "hooks.before_read_audio_files = function(converter) {\n"
                               "    print(\"key-sound stage from \" + converter.get_processing_time() + \"\\n\");\n"
                               "};\n"
                               "hooks.after_read_audio_files = function(converter) {\n"
                               "    print(\"key-sound stage to \" + converter.get_processing_time() + \"\\n\");\n"
                               "};\n"
                               "hooks.after_finalize = function(converter) {\n"
                               "    print(\"processing time \" + converter.get_processing_time() + \"\\n\");\n"
                               "};\n");
    ConvertParameter parameter;
    parameter.input_file_path = chart;
    parameter.use_script_file = true;
    parameter.script_file_path = script;
    DialogOwner owner;
    owner.CreateTopLevel();
    owner.SetPositionSize(40, 40, 400, 300);
    owner.Show();
    VELKARO::ConverterDialog dialog(parameter, true);
    std::atomic<bool> shown{true};
    std::atomic<int> boxes{0};
    // A box fails the run; it is answered only so that the run ends. Looking for one asks the
    // window server about every window, so not often: it shares that server with the reading.
    VyFunctionThread answerer([&] {
        while (shown) {
            boxes += AnswerMessageBoxes();
            ::Sleep(500);
        }
    });
    answerer.Start();
    auto start = Clock::now();
    const int result = dialog.ShowDialog(owner);
    const double shownSeconds = SecondsSince(start);
    shown = false;
    answerer.Wait();
    const std::string log = dialog.GetLogText();
    const double total = LoggedSeconds(log, "processing time");
    const double keySounds = LoggedSeconds(log, "key-sound stage to") - LoggedSeconds(log, "key-sound stage from");
    const std::string output = chart.substr(0, chart.rfind('.')) + ".wav";
    // The chart defines key sounds that it never uses: a conversion with errors, as the plain one.
    if (result > VELKARO::ConverterDialog::WithError || boxes > 0 || total < 0 || !VyTest::FileExists(output)) {
        std::printf("conversion dialog failed: result %d, %d message boxes\n%s\n", result, boxes.load(), log.c_str());
        return 1;
    }
    const std::shared_ptr<Wave> wave = dialog.GetConverter().GetWave();
    const uint64_t trackSamples = wave ? wave->GetLength() : 0;
    std::printf("%s, WAV in the conversion dialog: converted in %.3f s (dialog open %.3f s), key-sound stage %.3f s\n",
                chart.substr(chart.rfind('\\') + 1).c_str(), total, shownSeconds, keySounds);
    std::printf("  output hash %016llx (the WAV file)\n", static_cast<unsigned long long>(HashFile(output)));
    std::fflush(stdout);
    FILE* figures = nullptr;
    if (VyFile::OpenStream(&figures, figuresPath, "w") == 0 && figures != nullptr) {
        std::fprintf(figures, "%.6f %llu\n", total, static_cast<unsigned long long>(trackSamples));
        std::fclose(figures);
    }
    return 0;
}

// Runs this program again for one conversion and reads back its figures.
bool RunInOwnProcess(const std::string& format, const std::string& directory, const std::string& chart,
                     double& total, double& trackSamples)
{
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string figuresPath = directory + "\\figures-" + format + ".txt";
    // The module is the winelib program itself; the .exe beside it is a shell launcher.
    std::string command = std::string("\"") + self + ".so\" --convert " + format + " \"" + directory + "\" \"" + chart +
                          "\" \"" + figuresPath + "\"";
    std::fflush(stdout);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // The child prints into this program's output.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cannot start %s\n", command.c_str());
        return false;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    FILE* figures = nullptr;
    unsigned long long samples = 0;
    if (code != 0) {
        std::printf("%s ended with %lu\n", command.c_str(), static_cast<unsigned long>(code));
    }
    bool read = code == 0 && VyFile::OpenStream(&figures, figuresPath, "r") == 0 && figures != nullptr &&
                std::fscanf(figures, "%lf %llu", &total, &samples) == 2;
    if (figures != nullptr) {
        std::fclose(figures);
    }
    trackSamples = static_cast<double>(samples);
    return read;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The dialog's conversion of the three-minute chart against the plain one to WAV, in pairs run
// one right after the other: the machine's load moves over a minute, and the two runs of a
// pair see nearly the same. The ratio is the median of the pairs' ratios.
bool RunDialogBesidePlain(const std::string& directory, const std::string& chart, int pairs)
{
    std::vector<double> plain, dialog, ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double plainTotal = 0, dialogTotal = 0, track = 0;
        if (!RunInOwnProcess("plain", directory, chart, plainTotal, track) ||
            !RunInOwnProcess("dialog", directory, chart, dialogTotal, track)) {
            std::printf("conversion dialog failed\n");
            return false;
        }
        plain.push_back(plainTotal);
        dialog.push_back(dialogTotal);
        ratios.push_back(dialogTotal / plainTotal);
    }
    std::printf("side by side, %d pairs: conversion dialog %.3f s, convert-chart %.3f s (medians)\n", pairs,
                Median(dialog), Median(plain));
    std::printf("conversion dialog / convert-chart  %.2f\n", Median(ratios));
    return true;
}

int RunStress(const std::string& directory, const Sizes& sizes)
{
    std::string text = "#BPM 120\n#WAV01 k01.wav\n";
    // A bar holds only the positions that have objects: empty positions would cost nothing.
    std::string first;
    for (int i = 0; i < sizes.stressLength; ++i) {
        first += "01";
    }
    const std::string second = first.substr(2);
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
    std::printf("stress: %d bars at resolution %d full of objects, memory guard %d MB: %s after %.3f s\n",
                sizes.stressBars, sizes.stressLength * (sizes.stressLength - 1), sizes.stressMemoryMegaBytes,
                guarded ? "aborted with message 50511" : "NOT STOPPED BY THE GUARD", seconds);
    if (report) {
        std::printf("  report: %s\n", report->c_str());
    }
    return guarded ? 0 : 1;
}

void WriteBackground(const std::string& path, int seconds)
{
    // A quiet stereo 16-bit track of the whole song.
    std::vector<int32_t> samples(static_cast<size_t>(seconds) * 44100 * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int32_t>(2000.0 * std::sin(static_cast<double>(i) * 0.0123));
    }
    VyTest::WriteBytes(path, VyTest::MakeWav(samples, 2, 44100, 16));
}

// Everything the program does, in the order it prints.
int RunAll(int argc, char** argv)
{
    try {
        VELKARO::StringTable::LoadLanguageDll("");
    } catch (const VELKARO::LanguageException&) {
        std::printf("note: no language library; messages show their IDs\n");
    }
    if (argc == 6 && std::string(argv[1]) == "--convert") {
        const std::string mode = argv[2];
        if (mode == "dialog") {
            return RunDialogConversion(argv[3], argv[4], argv[5]);
        }
        return mode == "plain" ? RunPlainConversion(argv[3], argv[4], argv[5])
                               : RunConversion(argv[2], argv[3], argv[4], argv[5]);
    }
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const Sizes& sizes = smoke ? Smoke : Full;
    const std::string directory = VyTest::MakeTempDirectory(smoke ? "bench-smoke" : "bench");

    auto start = Clock::now();
    std::vector<std::string> names;
    for (int slot = 1; slot <= sizes.keySounds; ++slot) {
        names.push_back(WriteKeySound(directory, slot, 0.1 + 1.9 * ((slot * 37) % 100) / 99.0));
    }
    WriteBackground(directory + "\\background.wav", sizes.backgroundSeconds);
    WriteBackground(directory + "\\long-background.wav", sizes.longBackgroundSeconds);
    names.push_back("background.wav");
    const std::string chart = directory + "\\benchmark.bms";
    int objects = WriteChart(chart, sizes, names);
    names.back() = "long-background.wav";
    Sizes longSizes = sizes;
    longSizes.bars = sizes.longBars;
    const std::string longChart = directory + "\\long.bms";
    int longObjects = WriteChart(longChart, longSizes, names);
    std::printf("generated %zu key sounds (%d short, one of %d s or %d s), %d bars with %d objects and %d bars with %d "
                "objects in %.3f s\n",
                names.size(), sizes.keySounds, sizes.backgroundSeconds, sizes.longBackgroundSeconds, sizes.bars,
                objects, sizes.longBars, longObjects, SecondsSince(start));

    double wavTotal = 0, wavTrack = 0, oggTotal = 0, oggTrack = 0, longTotal = 0, longTrack = 0;
    if (!RunInOwnProcess("wav", directory, chart, wavTotal, wavTrack) ||
        !RunInOwnProcess("ogg", directory, chart, oggTotal, oggTrack) ||
        !RunInOwnProcess("wav", directory, longChart, longTotal, longTrack)) {
        std::printf("conversion failed\n");
        return 1;
    }
    std::printf("growth with chart length: track x %.2f, total WAV time x %.2f (%.3f s per track minute, then %.3f)\n",
                longTrack / wavTrack, longTotal / wavTotal, wavTotal / (wavTrack / Wave::SamplesPerMinute),
                longTotal / (longTrack / Wave::SamplesPerMinute));
    if (!RunDialogBesidePlain(directory, chart, sizes.dialogPairs)) {
        return 1;
    }

    return RunStress(directory, sizes);
}

} // namespace

int main(int argc, char** argv)
{
    const int status = RunAll(argc, argv);
    // Before the way out: Wine ends a process whose exit takes long, and the generated sounds
    // (half a gigabyte) would stay behind.
    VyTest::TempDirectories::RemoveAll();
    return status;
}

// convert-chart CHART OUTPUT [PARAMETERS.ini]: one conversion without windows or scripts.
// Key sounds are looked up beside the chart, the output goes to OUTPUT; every reported
// error and every stage time is printed. Exit code: 0 converted (with or without errors),
// 1 aborted, 2 any other failure.
#include "stage_timer.h"

#include "common/error_level.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "core/convert_parameter.h"
#include "core/converter.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_path.h"

#include <windows.h>

#include <cstdio>
#include <new>
#include <string>

extern "C" WCHAR* CDECL wine_get_dos_file_name(LPCSTR unixName);

namespace {

// The converter takes program paths; a Unix path from the shell is turned into its drive form.
std::string ToProgramPath(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        return path;
    }
    WCHAR* dos = wine_get_dos_file_name(path.c_str());
    if (!dos) {
        return path;
    }
    int size = ::WideCharToMultiByte(CP_ACP, 0, dos, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_ACP, 0, dos, -1, result.data(), size, nullptr, nullptr);
    }
    ::HeapFree(::GetProcessHeap(), 0, dos);
    return result;
}

// The chart's folder and the name the chart gives; a missing file is looked for as .ogg.
std::string DecideAudioFilePath(const std::string& chartPath, const std::string& name)
{
    std::string path = VyPath::GetDirectoryPart(chartPath) + "\\" + name;
    if (!VyPath::FileExists(path)) {
        std::string ogg = VyPath::ChangeExtension(path, "ogg");
        if (VyPath::FileExists(ogg)) {
            return ogg;
        }
    }
    return path;
}

std::string LevelName(int level)
{
    auto name = VELKARO::ErrorLevelMap::GetName(level);
    return name ? *name : std::to_string(level);
}

int Run(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: convert-chart CHART OUTPUT [PARAMETERS.ini]\n");
        return 2;
    }
    try {
        VELKARO::StringTable::LoadLanguageDll("");
    } catch (const VELKARO::LanguageException&) {
        std::fprintf(stderr, "note: no language library; messages show their IDs\n");
    }

    VELKARO::Core::ConvertParameter parameter;
    if (argc == 4) {
        parameter.ReadFromFile(VyPath::GetAbsolutePath(ToProgramPath(argv[3])));
    }
    parameter.input_file_path = ToProgramPath(argv[1]);
    const std::string chartPath = parameter.input_file_path;
    const std::string outputPath = ToProgramPath(argv[2]);

    VELKARO::Core::Converter converter(parameter);
    auto& callbacks = converter.callbacks;
    callbacks.decide_output_file_path_callback = [&](VELKARO::Core::Converter& c) { c.SetOutputFilePath(outputPath); };
    callbacks.decide_audio_file_path_callback = [&](VELKARO::Core::Converter& c, const std::string& name) {
        c.SetAudioFilePath(DecideAudioFilePath(chartPath, name));
    };
    callbacks.exception_occurred_callback = [](VELKARO::Core::Converter&, VELKARO::ConvertException& error) {
        std::printf("%s: %s\n", LevelName(error.GetErrorLevel()).c_str(), error.GetMessage().c_str());
    };
    StageTimer timer;
    timer.Bind(converter, [](int stage, double seconds) {
        std::printf("stage %s: %.3f s\n", StageTimer::Names[stage], seconds);
    });

    int abortedStage = 0;
    callbacks.aborted_callback = [&](VELKARO::Core::Converter&) { abortedStage = timer.GetCurrentStage(); };

    bool converted = converter.Convert();
    std::printf("processing time: %.3f s\n", converter.GetElapsedSeconds());
    if (!converted) {
        std::printf("result: Aborted in stage %s%s%s\n", StageTimer::Names[abortedStage],
                    converter.GetReport() ? ": " : "", converter.GetReport() ? converter.GetReport()->c_str() : "");
        return 1;
    }
    bool withError = converter.GetMostSeriousErrorLevel() <= VELKARO::ErrorLevel::Tiny;
    std::printf("result: %s (most serious error level %s)\n", withError ? "WithError" : "Success",
                LevelName(converter.GetMostSeriousErrorLevel()).c_str());
    return 0;
}

} // namespace

// Every failure ends with a result line as a conversion does, so a caller that reads the
// output never waits for one in vain.
int Fail(const std::string& text)
{
    std::printf("result: Failed: %s\n", text.c_str());
    return 2;
}

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const VELKARO::Exception& error) {
        std::fprintf(stderr, "error: %s\n%s\n", error.GetMessage().c_str(), error.Dump().c_str());
        return Fail(error.GetMessage());
    } catch (const VyException& error) {
        std::fprintf(stderr, "error: %s\n", error.Dump().c_str());
        return Fail(error.Dump());
    } catch (const std::bad_alloc& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return Fail(std::string("out of memory (") + error.what() + ")");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return Fail(error.what());
    }
}

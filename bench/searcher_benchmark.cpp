// Searcher benchmark: a generated folder of small charts is listed through the searcher's main
// window as a user meets it (the sample scripts, the task thread, automatic cells) and the time
// until every row shows its cells is printed with the peak working set and the memory that the
// listing holds per chart. The parts of the cells' time that the charts alone take, parsing them
// and making their script charts, are measured after the listing, outside the window.
//   bench_searcher [charts] [--no-cells]   (5000 charts when no count is given; --no-cells
//   lists the names alone, without the scripts' cells)
#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"

#include "base/bms_data.h"
#include "base/parser.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "common_script/squirrel_vm_base.h"
#include "searcher/searcher_frame.h"
#include "searcher/searcher_icon_list.h"
#include "vyl/vy_form.h"
#include "vyl/vy_ini_file.h"

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

using VELKARO::Searcher::MainFrame;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

PROCESS_MEMORY_COUNTERS MemoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

// CPU time (user and system) of the calling thread or of the whole process, in seconds; under
// Wine it includes the kernel's time for the page faults.
double CpuSeconds(clockid_t clock)
{
    struct timespec time = {};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double MegaBytes(double bytes) { return bytes / (1024.0 * 1024.0); }

void WriteChartFile(const std::string& path, const std::string& content)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

// A small chart as players keep thousands of: headers, four key sounds and eight bars.
std::string Chart(int number)
{
    std::string text = "#PLAYER 1\r\n#GENRE Benchmark\r\n#TITLE Chart " + std::to_string(number) +
                       "\r\n#ARTIST Composer " + std::to_string(number % 97) + "\r\n#BPM 140\r\n#PLAYLEVEL " +
                       std::to_string(number % 12 + 1) + "\r\n#RANK 2\r\n";
    for (const char* sound : {"#WAV01 kick.wav", "#WAV02 snare.wav", "#WAV03 hat.wav", "#WAV04 bass.ogg"}) {
        text += std::string(sound) + "\r\n";
    }
    for (int bar = 1; bar <= 8; ++bar) {
        char line[64];
        std::snprintf(line, sizeof(line), "#%03d11:0100010001000100\r\n", bar);
        text += line;
        std::snprintf(line, sizeof(line), "#%03d12:00020002\r\n", bar);
        text += line;
        std::snprintf(line, sizeof(line), "#%03d13:0303030303030303\r\n", bar);
        text += line;
        std::snprintf(line, sizeof(line), "#%03d01:04\r\n", bar);
        text += line;
    }
    return text;
}

// A folder that goes with everything in it.
class TempFolder {
public:
    explicit TempFolder(std::string path) : path_(std::move(path)) { ::CreateDirectoryA(path_.c_str(), nullptr); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { VyTest::RemoveTree(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Runs the window's messages as its loop would, until the condition holds; false after the bound.
bool RunUntil(const std::function<bool()>& condition, double seconds)
{
    const Clock::time_point start = Clock::now();
    while (!condition()) {
        if (SecondsSince(start) > seconds) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        VyForm::PumpMessages();
    }
    return true;
}

std::string CellOf(HWND list, int row, int column)
{
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

// The cells' own work per chart, timed alone: the searcher's parse of each chart, and the script
// chart (BmsData instance) that its cells read, kept as the listing keeps them.
void PrintChartParts(const std::string& folder, int charts)
{
    std::vector<std::shared_ptr<VELKARO::BL::BmsData>> parsed;
    const Clock::time_point parseStart = Clock::now();
    for (int n = 0; n < charts; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "\\chart%05d.bms", n);
        VELKARO::BL::Parser::Parser parser;
        parser.not_nesting_if_statement = true;
        parsed.push_back(parser.Parse(folder + name));
    }
    const double parseSeconds = SecondsSince(parseStart);
    VELKARO::SquirrelVMBase vm(nullptr);
    vm.Initialize();
    std::vector<VySquirrel::Object> instances;
    const Clock::time_point scriptStart = Clock::now();
    for (const auto& chart : parsed) {
        VySquirrel::StackKeeper keeper(vm);
        vm.CallBmsDataConstructorAndPushIt(chart);
        instances.push_back(vm.GetObjectOfTop(true));
    }
    const double scriptSeconds = SecondsSince(scriptStart);
    std::printf("alone: parsing the charts %.2f s, making their script charts %.2f s\n", parseSeconds, scriptSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    int charts = 5000;
    bool cells = true;
    for (int n = 1; n < argc; ++n) {
        if (std::string(argv[n]) == "--no-cells") {
            cells = false;
        } else {
            charts = std::atoi(argv[n]);
        }
    }
    if (charts < 1) {
        std::fprintf(stderr, "usage: bench_searcher [charts] [--no-cells]\n");
        return 2;
    }
    VyWindow::InitializeCommonControls();
    VELKARO::StringTable::LoadLanguageDll("english.dll");
    VELKARO::Searcher::IconList::InitializeIcons();

    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    TempFolder root(std::string(temp) + "vy_bench_searcher_" + VyTest::ProcessUniqueSuffix());
    TempFolder folder(root.Path() + "\\charts");
    for (int n = 0; n < charts; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "\\chart%05d.bms", n);
        WriteChartFile(folder.Path() + name, Chart(n));
    }
    // The window's settings of its own: cells filled by themselves, tasks on their thread.
    const std::string ini = root.Path() + "\\bench_searcher.ini";
    {
        VyIniFile file(ini, 0x10000);
        VyIniSection section = file.GetSection("Settings");
        section.SetString("HomeFolder", root.Path());
        section.SetBoolean("AutoDisplayCells", cells);
        section.SetBoolean("AsynchronousDisplay", true);
    }
    VELKARO::SetSettingsFilePath(ini);

    int status = 0;
    {
        auto frame = std::make_unique<MainFrame>();
        frame->CreateTopLevel();
        frame->LoadSettings();
        frame->ApplyAutoDisplayCellsButton();
        frame->SelectHomeFolder();
        frame->RestorePlacement();
        frame->SetPositionSize(20, 20, 1100, 700);
        frame->Show();
        RunUntil([&] { return !frame->IsTaskRunning(); }, 120);

        HWND list = frame->GetList().GetHandle();
        const SIZE_T before = MemoryCounters().WorkingSetSize;
        const Clock::time_point start = Clock::now();
        const double windowCpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processCpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        double firstRows = -1.0;
        double allRows = -1.0;
        frame->SelectFolderInTree(folder.Path());
        const bool done = RunUntil(
            [&] {
                const int rows = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
                if (rows > 0 && firstRows < 0) {
                    firstRows = SecondsSince(start);
                }
                if (rows == charts && allRows < 0) {
                    allRows = SecondsSince(start);
                }
                return !frame->IsTaskRunning() && rows == charts && (!cells || !CellOf(list, charts - 1, 1).empty());
            },
            900);
        const double seconds = SecondsSince(start);
        const double windowCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - windowCpuStart;
        const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart;
        const PROCESS_MEMORY_COUNTERS after = MemoryCounters();
        if (!done) {
            std::printf("the listing did not end within 900 s\n");
            status = 1;
        }
        std::printf("first rows shown after %.2f s, all %d rows after %.2f s, cells filled after %.2f s\n", firstRows,
                    charts, allRows, seconds);
        std::printf("CPU time: %.2f s in all threads, %.2f s in the window's thread\n", processCpu, windowCpu);
        std::printf("working set before %.0f MB, after %.0f MB\n", MegaBytes(static_cast<double>(before)),
                    MegaBytes(static_cast<double>(after.WorkingSetSize)));
        if (cells) {
            PrintChartParts(folder.Path(), charts);
        }
        const double perChart = (static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before)) / 1024.0 /
                                charts;
        std::printf("%d charts listed in %.1f s, peak %.0f MB, %.0f KB per chart\n", charts, seconds,
                    MegaBytes(static_cast<double>(after.PeakWorkingSetSize)), perChart);
        std::fflush(stdout);
        ::DestroyWindow(frame->GetHandle());
    }
    VELKARO::SetSettingsFilePath(std::string());
    return status;
}

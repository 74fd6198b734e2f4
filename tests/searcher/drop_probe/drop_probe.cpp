// The second process of the searcher's drag tests: a window with a plain OLE drop target that
// takes whatever is dropped as a copy and writes what it received into a result file:
// one "file " line per CF_HDROP path, then "private " with the HRESULTs of QueryGetData and
// GetData for the list-item format, then "formats " with the number of enumerated formats.
// Usage: searcher_drop_probe RESULT EVENTS X Y WIDTH HEIGHT; the events EVENTS-ready and
// EVENTS-done are set once the target is registered and once the probe is finishing.
#include "tests/support/vy_drop_files.h"
#include "tests/support/vy_com_object.h"

#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string resultPath;

void SignalEvent(const std::string& name)
{
    if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str())) {
        SetEvent(event);
        CloseHandle(event);
    }
}

class ProbeTarget : public VyTest::AnsweringDropTarget {
public:
    ProbeTarget() : AnsweringDropTarget(DROPEFFECT_COPY) {}
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        std::string report;
        FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&files, &medium))) {
            for (const std::string& path : VyTest::PathsOfDropFiles(medium.hGlobal)) {
                report += "file " + path + "\n";
            }
            ReleaseStgMedium(&medium);
        }
        FORMATETC item{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("VYVC_LIST_ITEM")), nullptr,
                       DVASPECT_CONTENT, -1, TYMED_NULL};
        const HRESULT queried = data->QueryGetData(&item);
        STGMEDIUM empty{};
        const HRESULT got = data->GetData(&item, &empty);
        if (SUCCEEDED(got)) {
            ReleaseStgMedium(&empty);
        }
        char line[64];
        std::snprintf(line, sizeof(line), "private %08lx %08lx\n", static_cast<unsigned long>(queried),
                      static_cast<unsigned long>(got));
        report += line;
        int formats = 0;
        IEnumFORMATETC* enumerator = nullptr;
        if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &enumerator)) && enumerator) {
            FORMATETC format;
            while (enumerator->Next(1, &format, nullptr) == S_OK) {
                ++formats;
            }
            enumerator->Release();
        }
        std::snprintf(line, sizeof(line), "formats %d\n", formats);
        report += line;
        // The C library of a winelib program takes Unix paths only.
        HANDLE file = CreateFileA(resultPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
            CloseHandle(file);
        }
        *effect = DROPEFFECT_COPY;
        PostQuitMessage(0);
        return S_OK;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        return 2;
    }
    resultPath = argv[1];
    OleInitialize(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "VyDropProbe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "VyDropProbe", "drop probe", WS_POPUP | WS_VISIBLE,
                                  std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    ProbeTarget target;
    if (!window || FAILED(RegisterDragDrop(window, &target))) {
        return 3;
    }
    UpdateWindow(window);
    const std::string events = argv[2];
    SignalEvent(events + "-ready");
    // Nobody drops within the bound: the probe leaves by itself.
    SetTimer(nullptr, 0, 30000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !message.hwnd) {
            break;
        }
        DispatchMessageA(&message);
    }
    RevokeDragDrop(window);
    DestroyWindow(window);
    OleUninitialize();
    SignalEvent(events + "-done");
    return 0;
}

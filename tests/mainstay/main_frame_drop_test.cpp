// Charts dropped onto the converter's list: a file manager's drop (WM_DROPFILES) and an OLE drag
// from another process, as the searcher makes one, which Wine delivers only to a drop target.
#include "mainstay/main_frame_test_support.h"

#include "dialogs/entry.h"
#include "mainstay/entry_list_drop_target.h"
#include "vyl/vy_form.h"
#include "tests/support/vy_com_object.h"
#include "tests/support/vy_drop_files.h"

#include <ole2.h>
#include <shlobj.h>

#include <cstdlib>

namespace {

using MainFrameTest::BoxAnswerer;
using VELKARO::Mainstay::MainFrame;

using VyTest::MakeDropFiles;

// Holds RunOleDrag as a member so that its ASSERT_ macros, which need a void function, can still
// use the fixture's Open, WriteChart and Cell.
class EntryDrops : public MainFrameTest::MainWindowTest {
protected:
    void RunOleDrag();
};

TEST_F(EntryDrops, AFileManagerDropAddsOneEntryPerFileInItsOrder)
{
    Open();
    const std::string a = WriteChart("drop-a.bms", "Dropped A", "Artist A");
    const std::string b = WriteChart("drop-b.bms", "Dropped B", "Artist B");
    const std::string folderPath = folder;
    // The third path is the chart folder itself. Three entries are expected, and the last must
    // carry that folder's path, so a dropped folder becomes one entry by its own path and is not
    // opened up.
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropFiles({a, b, folderPath})), 0);
    // Lets whatever the drop handler posted run before the list is read.
    VyForm::PumpMessages();
    ASSERT_EQ(frame->GetEntries().size(), 3u);
    EXPECT_EQ(frame->GetEntries()[0]->GetPath(), a);
    EXPECT_EQ(frame->GetEntries()[2]->GetPath(), folderPath);
    // Cell(row, column): column 1 is the title and column 2 the artist, so row 1's artist comes
    // from the second chart, b.
    EXPECT_EQ(Cell(0, 1), "Dropped A");
    EXPECT_EQ(Cell(1, 2), "Artist B");
}

TEST_F(EntryDrops, TheDropTargetReadsTheFileListOfADragWithoutEndingIt)
{
    // The second name holds a space: the read must keep it as one path and not split it there.
    HGLOBAL list = MakeDropFiles({"C:\\one.bms", "C:\\two words.bme"});
    EXPECT_EQ(VyForm::ReadDroppedFiles(static_cast<HDROP>(list)),
              (std::vector<std::string>{"C:\\one.bms", "C:\\two words.bme"}));
    // Still the caller's: freeing it is not a double free.
    EXPECT_EQ(::GlobalFree(list), nullptr);
}

// ---- the second process: an OLE drag source driven by SendInput ----

class FileListData : public VyTest::StackComObject<IDataObject, IID_IDataObject> {
public:
    // Offers only CF_HDROP in an HGLOBAL. Each GetData builds a new file list from paths_, and
    // with pUnkForRelease null the receiver owns that block and frees it.
    explicit FileListData(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        // Any format or medium QueryGetData refuses gets DV_E_FORMATETC, so GetData never builds a
        // list for it.
        if (QueryGetData(format) != S_OK) {
            return DV_E_FORMATETC;
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = MakeDropFiles(paths_);
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // tymed is a bit mask, so a request that accepts HGLOBAL among other media still matches.
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // The interface asks for ptd to be cleared even when no canonical form is given.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (direction != DATADIR_GET) {
            return E_NOTIMPL;
        }
        // lindex -1 asks for all of the data; this single format is the only one offered.
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return ::SHCreateStdEnumFmtEtc(1, &format, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::string> paths_;
};

class ButtonDropSource : public VyTest::StackComObject<IDropSource, IID_IDropSource> {
public:
    // The drag goes on while the left button is held and drops when it is released, so the LEFTUP
    // that the mouse thread sends ends the drag with a drop. Escape cancels it.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape) {
            return DRAGDROP_S_CANCEL;
        }
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// The C library's environment is the Unix one; the Windows block is what a child inherits.
std::string Variable(const char* name)
{
    // The buffer starts zeroed, so a variable that is not set reads as an empty string, and atoi
    // of that gives 0.
    char value[MAX_PATH] = {};
    ::GetEnvironmentVariableA(name, value, MAX_PATH);
    return value;
}

void MoveMouse(int x, int y, DWORD buttons)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute input runs from 0 to 65535 across the screen. For example, on a screen 1024 wide, x
    // = 511 gives 511 * 65535 / 1023 = 32735.
    input.mi.dx = x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    // The button flags ride on the same input as the move, so a press or release happens at the
    // point just reached.
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    ::SendInput(1, &input, sizeof(input));
}

struct DragSourceWindow {
    // DoDragDrop runs its own modal loop inside this message and returns only after the drop or
    // the cancel.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_LBUTTONDOWN) {
            // data and source live on this call's stack, which outlasts the drag because
            // DoDragDrop is synchronous.
            FileListData data({Variable("VY_DRAG_PATH")});
            ButtonDropSource source;
            DWORD effect = DROPEFFECT_NONE;
            const HRESULT result = ::DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
            ::PostQuitMessage(result == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE ? 0 : 5);
            return 0;
        }
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
};

// Run by the drag test in a process of its own: a window of this process, pressed by SendInput,
// starts an OLE drag of the file named in VY_DRAG_PATH, which the mouse carries to the point
// VY_DRAG_X, VY_DRAG_Y of the screen and releases there. The exit code tells the drop's result.
void RunDragSource();

// Disabled, so it runs only in the child that RunOleDrag starts with
// --gtest_also_run_disabled_tests. Exit code 7 marks a thrown VyException.
TEST(EntryListOleDragSource, DISABLED_DragsTheFileToThePoint)
{
    try {
        RunDragSource();
    } catch (const VyException& exception) {
        ADD_FAILURE() << exception.Dump();
        std::exit(7);
    }
}

void RunDragSource()
{
    // DoDragDrop needs OLE on this thread; exit code 8 says it could not start.
    if (FAILED(::OleInitialize(nullptr))) {
        std::exit(8);
    }
    WNDCLASSA type{};
    type.lpfnWndProc = &DragSourceWindow::Procedure;
    type.hInstance = ::GetModuleHandleA(nullptr);
    type.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    type.lpszClassName = "VyDragSourceWindow";
    ::RegisterClassA(&type);
    const int x = std::atoi(Variable("VY_DRAG_X").c_str());
    const int y = std::atoi(Variable("VY_DRAG_Y").c_str());
    // A 60 by 60 topmost pop-up at the screen's top left, so the mouse thread's point (30, 30)
    // lies in its middle.
    HWND window = ::CreateWindowExA(WS_EX_TOPMOST, type.lpszClassName, "drag source", WS_POPUP | WS_VISIBLE, 0,
                                    0, 60, 60, nullptr, nullptr, type.hInstance, nullptr);
    ::SetForegroundWindow(window);
    ::UpdateWindow(window);
    // A second thread moves the mouse while this thread pumps the messages that start and run the
    // drag. The path goes in 20 steps: with a target of (430, 330), step 10 is at (230, 180). The
    // mouse then rests at the point before the release, so the target sees the mouse over it
    // first.
    VyFunctionThread hand([x, y] {
        ::Sleep(500);
        MoveMouse(30, 30, 0);
        ::Sleep(100);
        MoveMouse(30, 30, MOUSEEVENTF_LEFTDOWN);
        for (int step = 1; step <= 20; ++step) {
            ::Sleep(50);
            MoveMouse(30 + (x - 30) * step / 20, 30 + (y - 30) * step / 20, 0);
        }
        ::Sleep(300);
        MoveMouse(x, y, 0);
        ::Sleep(300);
        MoveMouse(x, y, MOUSEEVENTF_LEFTUP);
    });
    hand.Start();
    MSG message;
    // Stays 6 when no WM_QUIT arrives within 30 seconds.
    int code = 6;
    const DWORD start = ::GetTickCount();
    // The unsigned subtraction keeps the 30-second limit right even when the tick count wraps.
    while (::GetTickCount() - start < 30000) {
        if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                code = static_cast<int>(message.wParam);
                break;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        } else {
            ::Sleep(5);
        }
    }
    // The mouse thread must end before the process ends.
    hand.Wait();
    // The ordinary exit paths wait in the apartment's teardown for the drop target's process.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
}

TEST_F(EntryDrops, AnOleDragFromAnotherProcessAddsTheEntry)
{
    try {
        RunOleDrag();
    } catch (const VyException& exception) {
        ADD_FAILURE() << exception.Dump();
    }
}

void EntryDrops::RunOleDrag()
{
    MainFrame& window = Open();
    window.SetPositionSize(200, 150, 600, 400);
    // Nothing of another program may lie over the point where the drag ends.
    window.SetTopMost(true);
    VyForm::PumpMessages();
    const std::string chart = WriteChart("ole-drop.bms", "From afar", "Other process");
    // The middle of the list is the point the child's mouse carries the file to.
    const RECT list = window.GetList().GetRectangle();
    const int x = (list.left + list.right) / 2;
    const int y = (list.top + list.bottom) / 2;
    ::SetEnvironmentVariableA("VY_DRAG_PATH", chart.c_str());
    ::SetEnvironmentVariableA("VY_DRAG_X", std::to_string(x).c_str());
    ::SetEnvironmentVariableA("VY_DRAG_Y", std::to_string(y).c_str());
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    // The program file beside the winelib library is a shell script, which Wine starts as a Unix
    // process without a handle; the library itself starts as a Windows process.
    std::string line = std::string("\"") + program + ".so" +
                       "\" --gtest_also_run_disabled_tests --gtest_filter=EntryListOleDragSource.*";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION source{};
    // With no environment given, the child inherits this process's block and so receives the three
    // VY_DRAG_ variables set above.
    ASSERT_TRUE(::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &source));
    // Collects the text of any message box on this thread; that text must be empty at the end.
    BoxAnswerer boxes(::GetCurrentThreadId());
    // The drop target's calls arrive through this thread's messages, so the wait pumps for up to
    // 40 seconds. After that it waits up to 20 more seconds for the child, which is ended with
    // code 9 if it has not finished.
    const bool added = VyWindowTest::PumpUntil([&] { return !window.GetEntries().empty(); }, 40000);
    const bool ended =
        VyWindowTest::PumpUntil([&] { return ::WaitForSingleObject(source.hProcess, 0) == WAIT_OBJECT_0; }, 20000);
    if (!ended) {
        ::TerminateProcess(source.hProcess, 9);
    }
    // Exit codes: 0 drop, 5 no drop, 6 no quit in time, 7 exception, 8 OLE not started, 9 ended
    // here.
    DWORD code = 0;
    ::GetExitCodeProcess(source.hProcess, &code);
    ::CloseHandle(source.hProcess);
    ::CloseHandle(source.hThread);
    // The message carries ended and the exit code, which tell where the child stopped.
    ASSERT_TRUE(added) << "drag source ended " << ended << " with " << code;
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0u);
    ASSERT_EQ(window.GetEntries().size(), 1u);
    EXPECT_EQ(window.GetEntries()[0]->GetPath(), chart);
    EXPECT_EQ(Cell(0, 1), "From afar");
    EXPECT_TRUE(boxes.Texts().empty());
}

} // namespace

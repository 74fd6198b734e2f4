// The converter's main window under test: a temporary folder with its own ini file and script
// folder (copies of the sample scripts, changed per test), chart files made in the test, a
// thread that answers every message box, and readers of the list.
#pragma once

#include "vy_gtest.h"
#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_window_test_support.h"

#include "common/settings.h"
#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "mainstay/main_frame.h"
#include "vyl/vy_path.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MainFrameTest {

using VELKARO::Mainstay::MainFrame;

// Answers every message box of the thread with the button (OK unless told), keeping the texts,
// and hands every other dialog of the thread, once, to the action when there is one.
class BoxAnswerer {
public:
    using DialogAction = std::function<void(HWND dialog)>;

    explicit BoxAnswerer(DWORD thread, int button = IDOK, DialogAction other = nullptr)
        : worker_([this, thread, button, other] {
              while (!stop_) {
                  HWND dialog = VyTest::FindThreadWindow(thread, &IsOtherDialog);
                  if (other && dialog && dialog != lastOther_) {
                      lastOther_ = dialog;
                      ::Sleep(300);
                      other(dialog);
                  }
                  HWND box = VyTest::FindThreadWindow(thread, &IsBox);
                  if (box && box != lastBox_) {
                      lastBox_ = box;
                      ::Sleep(100);
                      char text[4096] = {};
                      ::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
                      {
                          std::lock_guard<std::mutex> lock(mutex_);
                          texts_.push_back(text);
                      }
                      ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
                  }
                  ::Sleep(20);
              }
          })
    {
        worker_.Start();
    }
    ~BoxAnswerer()
    {
        stop_ = true;
        worker_.Wait();
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    // Message boxes have the static text 0xFFFF.
    static bool IsBox(HWND window) { return VyTest::IsVisibleDialog(window) && ::GetDlgItem(window, 0xFFFF); }
    static bool IsOtherDialog(HWND window) { return VyTest::IsVisibleDialog(window) && !::GetDlgItem(window, 0xFFFF); }

    std::atomic<bool> stop_{false};
    HWND lastBox_ = nullptr;
    HWND lastOther_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> texts_;
    VyFunctionThread worker_;
};

inline std::string ProgramFile(const std::string& name)
{
    return VyPath::GetExecutingDirectory() + "\\" + name;
}

// A fresh folder with the sample scripts and an ini file; the window reads both from there.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        if (!VELKARO::ApplicationIconList::IsInitialized()) {
            VELKARO::ApplicationIconList::InitializeIcons();
        }
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        static int serial = 0;
        folder = std::string(temp) + "velkaro-main-" + VyTest::ProcessUniqueSuffix() + "-" + std::to_string(++serial);
        scripts = folder + "\\scripts";
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // A script tool still running at the end of a test can hold a file; then it goes later.
        VyTest::TempDirectories::Add(folder);
        ::CreateDirectoryA(scripts.c_str(), nullptr);
        for (const char* name : {"velkaro.base.nut", "velkaro.class.nut"}) {
            ::CopyFileA(ProgramFile(name).c_str(), (scripts + "\\" + name).c_str(), FALSE);
        }
        ini = folder + "\\velkaro.ini";
        VELKARO::SetSettingsFilePath(ini);
        MainFrame::SetScriptDirectory(scripts);
    }

    void TearDown() override
    {
        Destroy();
        MainFrame::SetScriptDirectory("");
        VELKARO::SetSettingsFilePath("");
        VyTest::RemoveTree(folder);
    }

    // The user script beside the program, run after the sample scripts.
    void WriteUserScript(const std::string& text)
    {
        const std::string name = VyPath::GetFileName(VyPath::GetExecutingFilePathWithExtension("nut"), "");
        VyTest::WriteBytes(scripts + "\\" + name, text);
    }

    std::string WriteChart(const std::string& name, const std::string& title, const std::string& artist,
                           int level = 1)
    {
        const std::string path = folder + "\\" + name;
        VyTest::WriteBytes(path, "#TITLE " + title + "\r\n#ARTIST " + artist + "\r\n#PLAYLEVEL " + std::to_string(level) +
                            "\r\n#00111:01\r\n");
        return path;
    }

    MainFrame& Open()
    {
        frame = std::make_unique<MainFrame>();
        frame->LoadLanguageSetting();
        frame->CreateTopLevel();
        frame->RestorePlacement();
        frame->Show();
        VyForm::PumpMessages();
        return *frame;
    }

    // The window goes as the user closing it would leave it, without the close handler.
    void Destroy()
    {
        if (frame && ::IsWindow(frame->GetHandle())) {
            ::DestroyWindow(frame->GetHandle());
        }
        frame.reset();
        VyForm::PumpMessages();
        MSG quit;
        while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    void Command(int id)
    {
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        VyForm::PumpMessages();
    }

    std::string Cell(int row, int column) { return frame->GetList().GetItem(row).GetSubItemText(column); }

    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < frame->GetList().GetItemCount(); ++row) {
            texts.push_back(Cell(row, column));
        }
        return texts;
    }

    std::vector<std::string> Headers()
    {
        std::vector<std::string> names;
        for (int column = 0; column < frame->GetList().GetColumnCount(); ++column) {
            names.push_back(frame->GetList().GetColumn(column).GetText());
        }
        return names;
    }

    void NotifyList(NMHDR& header)
    {
        header.hwndFrom = frame->GetList().GetHandle();
        header.idFrom = VELKARO::Mainstay::MainList::ControlId;
        frame->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }

    void ClickHeader(int column)
    {
        NMLISTVIEW view{};
        view.hdr.code = LVN_COLUMNCLICK;
        view.iItem = -1;
        view.iSubItem = column;
        NotifyList(view.hdr);
    }

    std::string StatusText()
    {
        char text[1024] = {};
        frame->GetStatusBar().SendMessage(SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }

    std::string folder;
    std::string scripts;
    std::string ini;
    std::unique_ptr<MainFrame> frame;
};

} // namespace MainFrameTest

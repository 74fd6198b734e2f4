// Shared pieces of the script-engine tests: files of the test's own, Windows paths in script
// literals, and a thread that answers the dialogs a script opens.
#pragma once

#include "vy_gtest.h"
#include "vyl/vy_thread.h"
#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"
#include "tests/support/vy_window_probe.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace VySquirrelTest {

// A Windows path in the temporary folder, unique to the running test.
inline std::string TempPath(const std::string& suffix)
{
    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_'; // parameterised tests
        }
    }
    return std::string(folder) + "vy_squirrel_" + name + "_" + VyTest::ProcessUniqueSuffix() + suffix;
}

inline void WriteFile(const std::string& path, const std::string& content)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

inline std::string ReadFile(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    char buffer[4096];
    DWORD read = 0;
    ::ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    ::CloseHandle(file);
    return std::string(buffer, read);
}

// Windows path syntax inside a Squirrel string literal.
inline std::string Quoted(const std::string& path)
{
    std::string text = "\"";
    for (char c : path) {
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return text + "\"";
}

// Answers the dialogs that appear on one thread, from a thread of its own: each new visible
// dialog window ("#32770") goes to the handler, which reads it and answers it. The handler
// runs on the answering thread, so it only sends or posts to the dialog.
class DialogAnswerer {
public:
    using Handler = std::function<void(HWND dialog)>;

    DialogAnswerer(DWORD dialogThreadId, Handler handler)
        : threadId_(dialogThreadId), handler_(std::move(handler)), stop_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          thread_([this] { Watch(); })
    {
        thread_.Start();
    }
    ~DialogAnswerer()
    {
        ::SetEvent(stop_);
        thread_.Wait();
        ::CloseHandle(stop_);
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // How many dialogs went to the handler; read after the dialogs have ended.
    int GetAnswered() const { return answered_; }

    // A visible dialog of the thread, or null.
    static HWND FindDialogOf(DWORD threadId, const std::vector<HWND>& except = {})
    {
        return VyTest::FindThreadWindow(threadId, [&](HWND window) {
            return VyTest::IsVisibleDialog(window) && std::find(except.begin(), except.end(), window) == except.end();
        });
    }

    static std::string TextOf(HWND window)
    {
        char text[1024] = {};
        ::SendMessageA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
        return text;
    }

private:
    void Watch()
    {
        std::vector<HWND> answered;
        while (::WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT) {
            HWND dialog = FindDialogOf(threadId_, answered);
            if (!dialog) {
                // A dialog that has gone may come back under the same handle.
                std::vector<HWND> alive;
                for (HWND window : answered) {
                    if (::IsWindow(window) && ::IsWindowVisible(window)) {
                        alive.push_back(window);
                    }
                }
                answered.swap(alive);
                continue;
            }
            // Give the dialog time to finish its set-up before it is read.
            ::Sleep(100);
            answered.push_back(dialog);
            ++answered_;
            handler_(dialog);
        }
    }

    DWORD threadId_;
    Handler handler_;
    HANDLE stop_;
    volatile int answered_ = 0;
    VyFunctionThread thread_;
};

} // namespace VySquirrelTest

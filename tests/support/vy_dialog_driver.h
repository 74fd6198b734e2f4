// Answers a modal dialog as a user would: a thread of its own waits for the dialog of the
// thread that shows it and then acts on it, while the dialog's own loop runs.
#pragma once

#include "vyl/vy_dialog.h"
#include "vyl/vy_thread.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

namespace VyWindowTest {

class DialogDriver {
public:
    using Action = std::function<void(HWND dialog)>;

    // Starts watching the thread's windows for a visible dialog (class "#32770").
    DialogDriver(DWORD thread, Action action)
        : worker_([this, thread, action = std::move(action)] {
              for (int i = 0; i < 1000; ++i) {
                  HWND dialog = nullptr;
                  ::EnumThreadWindows(thread, &TakeVisibleDialog, reinterpret_cast<LPARAM>(&dialog));
                  if (dialog) {
                      ::Sleep(200); // let the dialog finish its start-up and paint
                      found_ = true;
                      action(dialog);
                      return;
                  }
                  ::Sleep(20);
              }
          })
    {
        worker_.Start();
    }
    ~DialogDriver() { worker_.Wait(); }

    // Whether a dialog came up and was acted on; waits for the driver to finish.
    bool Found()
    {
        worker_.Wait();
        return found_;
    }

    struct Shown {
        int result; // ShowDialog's
        bool found; // whether the driver saw the dialog
    };
    // Shows the modal dialog on this thread while a driver acts on it.
    static Shown Show(VyDialog& dialog, VyWindow& owner, Action action)
    {
        DialogDriver driver(::GetCurrentThreadId(), std::move(action));
        int result = dialog.ShowDialog(owner);
        return {result, driver.Found()};
    }

    // A click on the dialog's button, as the dialog manager reports it.
    static void PressButton(HWND dialog, int id)
    {
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    static Action Pressing(int id)
    {
        return [id](HWND dialog) { PressButton(dialog, id); };
    }
    static std::string GetText(HWND window)
    {
        char text[1024] = {};
        ::GetWindowTextA(window, text, sizeof(text));
        return text;
    }

private:
    static BOOL CALLBACK TakeVisibleDialog(HWND window, LPARAM result)
    {
        char name[32] = {};
        ::GetClassNameA(window, name, sizeof(name));
        if (std::string(name) == "#32770" && ::IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        }
        return TRUE;
    }

    std::atomic<bool> found_{false};
    VyFunctionThread worker_;
};

} // namespace VyWindowTest

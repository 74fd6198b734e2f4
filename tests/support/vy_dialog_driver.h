// Answers a modal dialog as a user would: a thread of its own waits for the dialog of the
// thread that shows it and then acts on it, while the dialog's own loop runs.
#pragma once

#include "tests/support/vy_window_probe.h"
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

    // What the driver does once it has acted: nothing more, or close every dialog that still
    // comes up, so that a box the test did not expect fails it instead of hanging it.
    enum class Afterwards { Done, CloseAnyOther };

    // Starts watching the thread's windows for a visible dialog (class "#32770").
    DialogDriver(DWORD thread, Action action, Afterwards afterwards = Afterwards::Done)
        : worker_([this, thread, action = std::move(action), afterwards] {
              HWND dialog = WaitForDialog(thread, 20000);
              if (!dialog) {
                  return;
              }
              ::Sleep(200); // let the dialog finish its start-up and paint
              found_ = true;
              action(dialog);
              if (afterwards == Afterwards::Done) {
                  return;
              }
              VyTest::WaitUntil([dialog] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, 3000);
              for (HWND left = WaitForDialog(thread, 500); left; left = WaitForDialog(thread, 500)) {
                  ::PostMessageA(left, WM_COMMAND, IDCANCEL, 0);
                  ::PostMessageA(left, WM_CLOSE, 0, 0);
                  ::Sleep(200);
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
    static std::string GetText(HWND window) { return VyTest::TextOf(window); }

private:
    // The thread's first visible dialog, or null when none has come up within the bound.
    static HWND WaitForDialog(DWORD thread, DWORD milliseconds)
    {
        return VyTest::WaitForThreadDialog(thread, [](HWND) { return true; }, milliseconds);
    }

    std::atomic<bool> found_{false};
    VyFunctionThread worker_;
};

} // namespace VyWindowTest

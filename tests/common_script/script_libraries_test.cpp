/*
 * Runs libraries.nut on a SquirrelVMBase with no owner window, while a DialogAnswerer answers
 * every dialog opened on this thread. Answer tells dialogs apart by their controls. A filter combo
 * marks a file dialog, which gets a file name in the work folder. A message text control marks a
 * message box, which is pressed by the number after "press " in its text, or else with Yes. Any
 * other dialog is taken as the folder browser and pointed at the work folder. The answer count and
 * the end of the output show that the script ran to its end.
 */
#include "vy_gtest.h"
#include "common_script/squirrel_vm_base.h"
#include "vyl/vy_squirrel_test_support.h"
#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

using VELKARO::SquirrelVMBase;
using VySquirrelTest::DialogAnswerer;

const int MessageTextId = 0xFFFF;
const int FilterComboId = 0x470;
const int FileNameComboId = 0x47C;
const UINT SetSelection = WM_USER + 102; // BFFM_SETSELECTIONA

void Press(HWND dialog, int id)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Answers as the script's header says.
void Answer(HWND dialog, const std::string& folder)
{
    if (::GetDlgItem(dialog, FilterComboId)) {
        std::string path = folder + "\\chosen.txt";
        ::SendMessageA(::GetDlgItem(dialog, FileNameComboId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        Press(dialog, IDOK);
    } else if (::GetDlgItem(dialog, MessageTextId)) {
        std::string caption = DialogAnswerer::TextOf(dialog);
        // A text starting "press 7" presses the button with id 7; any other text presses IDYES.
        Press(dialog, caption.rfind("press ", 0) == 0 ? std::atoi(caption.c_str() + 6) : IDYES);
    } else {
        ::SendMessageA(dialog, SetSelection, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
        ::Sleep(100);
        Press(dialog, IDOK);
    }
}

TEST(ScriptLibraries, ScriptUsingEveryFunctionRuns)
{
    // Below the drive root: the folder browser's tree leaves the hidden profile folders out.
    std::string folder = "C:\\vy_script_libraries-" + VyTest::ProcessUniqueSuffix();
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    // The file dialogs make it the current folder, which Wine keeps open until the end.
    VyTest::TempDirectories::Add(folder);
    SquirrelVMBase vm(nullptr);
    std::string output;
    vm.SetOutputFunction([&output](const std::string& text) { output += text; });
    vm.NewSlotOfRootTableByString("work_folder", [&] { vm.PushString(folder); });
    std::string script = std::string(VY_TEST_SOURCE_DIR) + "/tests/common_script/scripts/libraries.nut";
    int answered = 0;
    try {
        DialogAnswerer answerer(::GetCurrentThreadId(), [&folder](HWND dialog) { Answer(dialog, folder); });
        vm.DoFile(script, false);
        answered = answerer.GetAnswered();
    } catch (const VySquirrel::Exception& e) {
        ADD_FAILURE() << e.Dump() << "\n" << output;
    }
    VyTest::RemoveTree(folder);
    EXPECT_EQ(answered, 10); // six boxes, open, save and its overwrite question, folder
    EXPECT_NE(output.find("ok read_line unterminated\n"), std::string::npos) << output;
    // The output must end with "done\n": substr takes its last five characters, or all of it when
    // it is shorter.
    EXPECT_EQ(output.substr(output.size() < 5 ? 0 : output.size() - 5), "done\n") << output;
}

} // namespace

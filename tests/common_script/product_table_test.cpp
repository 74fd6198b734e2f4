#include "script_test_support.h"

#include <windows.h>

namespace {

using ScriptTest::Quoted;
using ScriptTest::ScriptApiTest;

TEST_F(ScriptApiTest, ProductTableWordsEnvironmentShowStatesAndListings)
{
    ::SetEnvironmentVariableA("VELKARO_SCRIPT_TEST_DEFINED", "defined value");
    const std::string listed = InFolder("listed");
    ::CreateDirectoryA(listed.c_str(), nullptr);
    ScriptTest::WriteFile(listed + "\\only.txt", "x");
    Run("listed_folder <- " + Quoted(listed) + ";");
    RunScriptFile("product_table.nut");
}

// The children (the command interpreter) start without a display: under load Wine was seen to
// kill parents whose console children had joined the desktop.
class ProcessTableTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        char display[256];
        DWORD length = ::GetEnvironmentVariableA("DISPLAY", display, sizeof(display));
        if (length > 0 && length < sizeof(display)) {
            display_ = display;
        }
        ::SetEnvironmentVariableA("DISPLAY", nullptr);
    }
    void TearDown() override
    {
        if (!display_.empty()) {
            ::SetEnvironmentVariableA("DISPLAY", display_.c_str());
        }
    }

private:
    std::string display_;
};

TEST_F(ProcessTableTest, CommandsAndProgramsReturnTheirExitCodes)
{
    const std::string late = InFolder("late.txt");
    Run("late_file <- " + Quoted(late) + ";");
    RunScriptFile("processes.nut");
    // What the commands wrote, standard output and standard error alike, reached print.
    EXPECT_EQ("hello\r\noops \r\n", printed);
    // The program started without waiting ran on and wrote its file.
    for (int i = 0; i < 200 && ::GetFileAttributesA(late.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        ::Sleep(50);
    }
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(late.c_str()));
}

TEST_F(ProcessTableTest, LongOutputArrivesWholeInChunks)
{
    int calls = 0;
    vm.NewSlotOfRootTableByString("print", [&] {
        vm.PushNativeClosure([&](VySquirrel::VirtualMachine& machine) {
            printed += machine.GetStringAt(-1);
            ++calls;
            return 0;
        });
    });
    const std::string text = InFolder("long.txt");
    std::string content;
    for (int i = 0; i < 300; ++i) {
        content += "line " + std::to_string(i) + " of the long output\r\n";
    }
    ScriptTest::WriteFile(text, content);
    EXPECT_EQ("0", Evaluate("VELKARO.system(\"type " + Quoted(text).substr(1, Quoted(text).size() - 2) + "\")"));
    EXPECT_EQ(content, printed);
    EXPECT_GE(calls, static_cast<int>(content.size() / 1024));
}

} // namespace

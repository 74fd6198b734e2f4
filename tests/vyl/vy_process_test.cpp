/*
 * Exercises VyProcess by running the command processor as a child and checking its output, exit
 * code, suspension and termination; it also tests the Handle, Pipe and PriorityTable helpers on
 * their own. RunCaptured shows the order a capture needs: duplicate the pipe's write end for
 * errors, keep the read end from the child, create the child, close the parent's write ends, read
 * to the end, then wait and fetch the exit code. Every test that starts or tries to start a child
 * uses VyProcessTest, which hides the display around it; the others are plain tests.
 */
#include "vy_gtest.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_process.h"
#include "vy_without_display.h"

#include <windows.h>
#include <string>

namespace {

// The children (the command processor) need no display. Under Wine a console child that
// finds one joins the desktop, and when many test processes do that at once Wine was seen
// to kill parents as they exit; so the children here start without DISPLAY.
class VyProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hide in SetUp pairs with Restore in TearDown, so the display comes back even when a test
        // fails.
        display_.Hide();
    }
    void TearDown() override { display_.Restore(); }

private:
    VyTest::DisplayHider display_;
};

struct Outcome {
    std::string output;
    uint32_t exitCode;
};

// Runs a command through the command processor with its output and errors on one pipe,
// the way a caller captures a child's output.
Outcome RunCaptured(const std::string& command)
{
    VyProcess::Pipe pipe(true, 0);
    VyProcess::Handle errorWrite;
    // A second handle to the same write end is passed as standard error, so output and errors
    // arrive interleaved in one stream.
    pipe.GetWriteHandle().DuplicateTo(errorWrite, true);
    // Made non-inheritable so that only the write ends pass to the child.
    pipe.GetReadHandle().SetInheritable(false);

    VyProcess::CreateInfo info("cmd.exe");
    info.arguments = "/C " + command;
    // Without inheriting handles the child could not use the pipe handles given as its standard
    // output and error.
    info.inheritHandles = true;
    info.useStandardHandles = true;
    info.standardOutput = pipe.GetWriteHandle().Get();
    info.standardError = errorWrite.Get();
    info.showCommand = SW_HIDE;
    VyProcess process;
    process.Create(info);
    // Our copies of the write end must go, or reading never sees the end.
    pipe.GetWriteHandle().Close();
    errorWrite.Close();

    Outcome outcome;
    char chunk[1024];
    DWORD read = 0;
    // Reading ends when ReadFile fails, which happens once every write end is closed, or when it
    // returns no bytes.
    while (::ReadFile(pipe.GetReadHandle().Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
        outcome.output.append(chunk, read);
    }
    // Waiting only after the pipe is drained matters: a child with more output than the pipe holds
    // blocks until it is read, so waiting first could hang.
    process.Wait();
    pipe.GetReadHandle().Close();
    outcome.exitCode = process.GetExitCode();
    return outcome;
}

TEST_F(VyProcessTest, ChildOutputArrivesThroughThePipeWithItsExitCode)
{
    // In cmd, "&" separates commands, "1>&2" sends the second echo to standard error, and "exit 3"
    // sets the exit code.
    Outcome outcome = RunCaptured("echo hello& echo oops 1>&2& exit 3");
    EXPECT_NE(outcome.output.find("hello"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("oops"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.exitCode, 3u);
}

TEST_F(VyProcessTest, LongOutputIsReadWhole)
{
    // More than a pipe buffer: the child blocks until we read, so nothing may be lost.
    Outcome outcome = RunCaptured("for /L %i in (1,1,3000) do @echo line %i");
    // A single "%i" works because the command is given on the command line, not in a batch file.
    EXPECT_NE(outcome.output.find("line 1\r\n"), std::string::npos);
    EXPECT_NE(outcome.output.find("line 3000"), std::string::npos);
    // The lengths add up to about 31,900 bytes: 9 lines of 8 bytes, 90 of 9, 900 of 10 and 2001 of
    // 11, each counting its "\r\n".
    EXPECT_GT(outcome.output.size(), 30000u);
    EXPECT_EQ(outcome.exitCode, 0u);
}

TEST(VyProcess, CommandLineQuotesThePathAndKeepsTheArguments)
{
    VyProcess::CreateInfo info("C:\\t\\a.exe");
    info.arguments = "x y";
    EXPECT_EQ(VyProcess::MakeCommandLine(info), "\"C:\\t\\a.exe\" x y");
    info.arguments.clear();
    // Even with no arguments, a space follows the quoted path.
    EXPECT_EQ(VyProcess::MakeCommandLine(info), "\"C:\\t\\a.exe\" ");
}

TEST(VyProcess, DescriptionDefaults)
{
    VyProcess::CreateInfo info;
    EXPECT_EQ(info.applicationPath, "");
    EXPECT_EQ(info.currentDirectory, ".");
    EXPECT_FALSE(info.inheritHandles);
    EXPECT_FALSE(info.useStandardHandles);
    EXPECT_EQ(info.standardOutput, ::GetStdHandle(STD_OUTPUT_HANDLE));
    // 0x20 is the value PriorityTable lists under NORMAL.
    EXPECT_EQ(info.priorityClass, 0x20u);
    EXPECT_EQ(info.showCommand, 5);
    // commandLineOnly is on by default; the test below turns it off and gives the full path to the
    // program.
    EXPECT_TRUE(info.commandLineOnly);
    EXPECT_FALSE(info.suspended);
    EXPECT_FALSE(info.newConsole);
}

TEST_F(VyProcessTest, SuspendedChildRunsAfterResume)
{
    VyProcess::CreateInfo info("cmd.exe");
    info.arguments = "/C exit 5";
    info.suspended = true;
    VyProcess process;
    process.Create(info);
    EXPECT_TRUE(process.IsCreated());
    EXPECT_NE(process.GetProcessId(), 0u);
    EXPECT_NE(process.GetProcessId(), VyProcess::GetCurrentProcessId());
    // A child created suspended has not finished, and its exit code is refused until it has.
    EXPECT_FALSE(process.IsFinished());
    EXPECT_THROW(process.GetExitCode(), VyInvalidOperationException);
    // Resume returns 1 for a child created suspended and not resumed before.
    EXPECT_EQ(process.Resume(), 1u);
    process.Wait();
    EXPECT_TRUE(process.IsFinished());
    EXPECT_EQ(process.GetExitCode(), 5u);
}

TEST_F(VyProcessTest, ProgramNamedApartFromTheCommandLine)
{
    char system[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryA(system, sizeof(system)), 0u);
    // With commandLineOnly off, the program is named by its full system path rather than found
    // through the command line.
    VyProcess::CreateInfo info(std::string(system) + "\\cmd.exe");
    info.arguments = "/C exit 4";
    info.commandLineOnly = false;
    VyProcess process;
    process.Create(info);
    process.Wait();
    EXPECT_EQ(process.GetExitCode(), 4u);
}

TEST_F(VyProcessTest, TerminatedChildEndsWithTheGivenCode)
{
    VyProcess::CreateInfo info("cmd.exe");
    info.arguments = "/C exit 0";
    info.suspended = true;
    VyProcess process;
    process.Create(info);
    // Terminate works on a child that is still suspended, and its code replaces the 0 the command
    // would have exited with.
    process.Terminate(11);
    process.Wait();
    EXPECT_EQ(process.GetExitCode(), 11u);
}

TEST_F(VyProcessTest, MissingProgramNamesCreateProcess)
{
    VyProcess::CreateInfo info("Z:\\no\\such\\program-vy.exe");
    VyProcess process;
    try {
        process.Create(info);
        FAIL() << "created";
    } catch (const VyWindowsSystemCallException& e) {
        // The exception names the failing call, the library's source file and a nonzero system
        // error.
        EXPECT_STREQ(e.GetFunctionName(), "::CreateProcess");
        EXPECT_STREQ(e.GetFileName(), "vy_process");
        EXPECT_EQ(e.GetLine(), 206u);
        EXPECT_NE(e.GetErrorNumber(), 0);
    }
    // A failed Create leaves the object without a child.
    EXPECT_FALSE(process.IsCreated());
}

TEST(VyProcess, OperationsWithoutAChildAreRefused)
{
    VyProcess process;
    EXPECT_FALSE(process.IsCreated());
    // Without a child the handle reads as INVALID_HANDLE_VALUE.
    EXPECT_EQ(process.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_THROW(process.Wait(), VyInvalidOperationException);
    EXPECT_THROW(process.IsFinished(), VyInvalidOperationException);
    EXPECT_THROW(process.GetExitCode(), VyInvalidOperationException);
    EXPECT_THROW(process.GetProcessId(), VyInvalidOperationException);
    EXPECT_THROW(process.GetThreadId(), VyInvalidOperationException);
    // The empty handle is -1, the pseudo handle of this very process: never hand it on.
    EXPECT_THROW(process.Terminate(1), VyInvalidOperationException);
    EXPECT_THROW(process.Resume(), VyInvalidOperationException);
}

TEST(VyProcessHandle, SetInheritableKeepsAUsableHandle)
{
    VyProcess::Pipe pipe(false, 0);
    HANDLE before = pipe.GetWriteHandle().Get();
    pipe.GetWriteHandle().SetInheritable(true);
    // SetInheritable replaces the handle value, so callers must fetch Get() again afterwards
    // instead of keeping the old value.
    EXPECT_NE(pipe.GetWriteHandle().Get(), before);
    DWORD flags = 0;
    ASSERT_TRUE(::GetHandleInformation(pipe.GetWriteHandle().Get(), &flags));
    EXPECT_TRUE(flags & HANDLE_FLAG_INHERIT);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(pipe.GetWriteHandle().Get(), "ab", 2, &written, nullptr));
    char buffer[2];
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(pipe.GetReadHandle().Get(), buffer, 2, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "ab");
    pipe.GetReadHandle().Close();
    pipe.GetWriteHandle().Close();
    // Close resets the handle to INVALID_HANDLE_VALUE.
    EXPECT_EQ(pipe.GetReadHandle().Get(), INVALID_HANDLE_VALUE);
    pipe.GetReadHandle().Close(); // closing an empty handle does nothing
}

TEST(VyProcessHandle, DuplicatingAnInvalidHandleNamesDuplicateHandle)
{
    // A value that names no open handle, so duplicating it must fail.
    VyProcess::Handle bogus(reinterpret_cast<HANDLE>(0x7ff0));
    VyProcess::Handle target;
    try {
        bogus.DuplicateTo(target, false);
        FAIL() << "duplicated";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::DuplicateHandle");
        EXPECT_EQ(e.GetLine(), 71u);
    }
}

// GetValues maps six names to their values, and GetNames must be its exact inverse.
TEST(VyProcessPriorityTable, NamesAndValuesBothWays)
{
    const auto& values = VyProcess::PriorityTable::GetValues();
    const auto& names = VyProcess::PriorityTable::GetNames();
    EXPECT_EQ(values.size(), 6u);
    EXPECT_EQ(values.at("NORMAL"), 0x20u);
    EXPECT_EQ(values.at("IDLE"), 0x40u);
    EXPECT_EQ(values.at("HIGH"), 0x80u);
    EXPECT_EQ(values.at("REALTIME"), 0x100u);
    EXPECT_EQ(values.at("BELOW_NORMAL"), 0x4000u);
    EXPECT_EQ(values.at("ABOVE_NORMAL"), 0x8000u);
    for (const auto& [name, value] : values) {
        EXPECT_EQ(names.at(value), name);
    }
}

} // namespace

/*
 * Exercises the script product table of a SquirrelVMBase from gtest. Each test prepares files or
 * environment variables in its own folder and hands paths to the script through root slots built
 * with Quoted. It then runs a script file or evaluates single calls, and checks what reached the
 * printed text, the file system or the preview player. ProcessTableTest hides the display around
 * each test. PreviewTableTest stops the preview player and waits for it after each test, so a
 * sound still playing cannot reach the next one. Work started without waiting is checked by
 * polling with a bounded sleep loop instead of a fixed delay.
 */
#include "script_test_support.h"

#include "core/direct_sound_stream.h"
#include "vy_without_display.h"

#include <windows.h>

namespace {

using ScriptTest::Quoted;
using ScriptTest::ScriptApiTest;

TEST_F(ScriptApiTest, ProductTableWordsEnvironmentShowStatesAndListings)
{
    ::SetEnvironmentVariableA("VELKARO_SCRIPT_TEST_DEFINED", "defined value");
    // The folder gets exactly one file, only.txt, so its listing has a single known entry.
    const std::string listed = InFolder("listed");
    ::CreateDirectoryA(listed.c_str(), nullptr);
    ScriptTest::WriteFile(listed + "\\only.txt", "x");
    // The slot is made in the root table before the script file runs, so the file can find
    // listed_folder there.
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
        // Hiding comes after the base SetUp, so the machine and the test folder already exist.
        display_.Hide();
    }
    void TearDown() override { display_.Restore(); }

private:
    // Owned by the fixture, so the display is hidden once and restored once per test.
    VyTest::DisplayHider display_;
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
    // The loop above polls up to 200 times at 50 ms, giving the unwaited program about ten seconds
    // to create the file.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(late.c_str()));
}

TEST_F(ProcessTableTest, LongOutputArrivesWholeInChunks)
{
    int calls = 0;
    // This replaces the fixture's output function so calls can be counted, while printed still
    // collects every piece.
    vm.SetOutputFunction([&](const std::string& text) {
        printed += text;
        ++calls;
    });
    const std::string text = InFolder("long.txt");
    std::string content;
    // Each line is 26 bytes plus its digits, so the whole content is 10*27 + 90*28 + 200*29 = 8590
    // bytes.
    for (int i = 0; i < 300; ++i) {
        content += "line " + std::to_string(i) + " of the long output\r\n";
    }
    ScriptTest::WriteFile(text, content);
    // Quoted doubles backslashes and adds outer quotes; substr drops those quotes so the escaped
    // path fits inside the already quoted command text. The call evaluates to the exit code, 0
    // here.
    EXPECT_EQ("0", Evaluate("VELKARO.system(\"type " + Quoted(text).substr(1, Quoted(text).size() - 2) + "\")"));
    EXPECT_EQ(content, printed);
    // 8590 / 1024 = 8, so at least 8 output calls are needed and the text cannot arrive in one
    // piece.
    EXPECT_GE(calls, static_cast<int>(content.size() / 1024));
}

} // namespace

namespace {

using VELKARO::Core::DirectSoundStream;

// Checks the player every 20 ms. Returns true as soon as it is not playing, which includes a
// player that never started, and false after milliseconds/20 checks that all found it playing.
bool WaitUntilPreviewEnds(int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (!DirectSoundStream::Player::IsPlaying()) {
            return true;
        }
        ::Sleep(20);
    }
    return false;
}

class PreviewTableTest : public ScriptTest::ScriptApiTest {
protected:
    void TearDown() override
    {
        // Stop comes before the wait so a preview left playing by a failed test ends here; the
        // wait result is ignored.
        DirectSoundStream::Player::Stop();
        WaitUntilPreviewEnds(5000);
    }
};

TEST_F(PreviewTableTest, FilesPlayOnThePreviewPlayerAndTheCallReturnsAtOnce)
{
    const std::string wav = InFolder("preview.wav");
    // 2 channels times 4410 frames at 44100 Hz gives a tenth of a second of one constant sample
    // value.
    ScriptTest::WriteFile(wav, ScriptTest::WavBytes(2, 44100, std::vector<int16_t>(2 * 4410, 3000)));
    const std::string ogg = InFolder("preview.ogg");
    // The OGG is made from the same WAV through the script's Wave class, so both previews play the
    // same sound.
    Run("Wave(" + Quoted(wav) + ").write_to_file_as_ogg(" + Quoted(ogg) + ", 0.3);");

    // The second argument is an integer; the 1.0 call at the end shows that a float there is a
    // script error.
    Run("VELKARO.play_wav_file_async(" + Quoted(wav) + ", 100);");
    EXPECT_TRUE(WaitUntilPreviewEnds(5000));
    EXPECT_FALSE(DirectSoundStream::Player::GetLastFailure());
    Run("VELKARO.play_ogg_file_async(" + Quoted(ogg) + ", -20);");
    EXPECT_TRUE(WaitUntilPreviewEnds(5000));
    EXPECT_FALSE(DirectSoundStream::Player::GetLastFailure());

    // Opening happens on the player's thread: a missing file is no script error.
    Run("VELKARO.play_wav_file_async(" + Quoted(InFolder("missing.wav")) + ", 50);");
    // The call itself returns without error; the missing file shows up only through GetLastFailure
    // once the player has finished.
    EXPECT_TRUE(WaitUntilPreviewEnds(5000));
    EXPECT_TRUE(DirectSoundStream::Player::GetLastFailure());
    EXPECT_NE("", ErrorOf("VELKARO.play_wav_file_async(" + Quoted(wav) + ", 1.0);"));
}

} // namespace

namespace {

using ScriptTest::ScriptApiTest;

TEST_F(ScriptApiTest, SubMenuAndUserInputClasses)
{
    RunScriptFile("classes.nut");
}

} // namespace

namespace {

TEST_F(ProcessTableTest, OutputIsCutAtAZeroByteWithinItsChunk)
{
    const std::string text = InFolder("zero.txt");
    // The explicit length of 14 keeps the embedded zero byte and the text after it in the file.
    ScriptTest::WriteFile(text, std::string("before\0after\r\n", 14));
    const std::string path = Quoted(text).substr(1, Quoted(text).size() - 2);
    EXPECT_EQ("0", Evaluate("VELKARO.system(\"type " + path + "\")"));
    // type writes all 14 bytes, but only what comes before the zero within its chunk reaches
    // print, so "after" and its line end are dropped.
    EXPECT_EQ("before", printed);
}

} // namespace

namespace {

// Product functions find their machine base at every call; a plain machine has none.
TEST(ProductFunctionOnAPlainMachine, IsAnErrorNamingTheBase)
{
    // A plain VirtualMachine, not a SquirrelVMBase, gets the product table, so a product function
    // finds no base when it is called.
    VySquirrel::VirtualMachine plain(1024);
    plain.NewSlotOfRootTableByString("VELKARO", [&] { VELKARO::ScriptApi::PushVelkaroTable(plain); });
    std::string error;
    try {
        plain.DoBufferAtRoot("VELKARO.integer_to_word_string(0);", false, "plain");
    } catch (const VySquirrel::RuntimeException& e) {
        error = e.GetErrorMessage();
    }
    // The error message names squirrel_vm_base, the unit that looks up the base.
    EXPECT_NE(std::string::npos, error.find("squirrel_vm_base")) << error;
}

TEST_F(ScriptApiTest, NativeFunctionsAreCalledWithTheirOwnMachine)
{
    // A second machine with its own output collector; each result must land only with the machine
    // that ran the call.
    VELKARO::SquirrelVMBase other(nullptr);
    other.Initialize();
    std::string otherPrinted;
    other.SetOutputFunction([&](const std::string& text) { otherPrinted += text; });
    other.DoBufferAtRoot("print(VELKARO.integer_to_word_string(1));", false, "other");
    Run("print(VELKARO.integer_to_word_string(2));");
    // integer_to_word_string gives 01 for 1 and 02 for 2.
    EXPECT_EQ("01", otherPrinted);
    EXPECT_EQ("02", printed);
}

} // namespace

namespace {

TEST_F(ProcessTableTest, ShellExecuteReportsSuccessAsTrue)
{
    const std::string made = InFolder("shell.txt");
    // Same outer-quote stripping as in the system call, so the path sits escaped inside the
    // command argument.
    const std::string path = Quoted(made).substr(1, Quoted(made).size() - 2);
    // true only says the shell accepted the request; the file appearing shows that cmd really ran.
    EXPECT_EQ("true", Evaluate("VELKARO.shell_execute(\"open\", \"cmd.exe\", \"/C echo shell> " + path + "\", null)"));
    for (int i = 0; i < 200 && ::GetFileAttributesA(made.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        ::Sleep(50);
    }
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(made.c_str()));
    // A nonexistent program gives false, not a script error, here with the test folder as the
    // working folder.
    EXPECT_EQ("false", Evaluate("VELKARO.shell_execute(\"open\", " + Quoted(InFolder("missing.exe")) + ", null, " +
                                Quoted(folder) + ")"));
}

} // namespace

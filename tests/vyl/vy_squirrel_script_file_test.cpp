/*
 * Checks that the Squirrel machine runs script files named by Windows paths, both from the host
 * through DoFile and from scripts through the standard libraries. The fixture registers the
 * standard libraries before each test. Script writes a file under a per-test temporary name and
 * records it in created, so TearDown deletes it. Tests that make a file some other way add it to
 * created themselves. Evaluate runs a buffer at the root table, keeps its result and returns that
 * result's text.
 */
#include "vy_gtest.h"
#include "vy_squirrel_test_support.h"
#include "vyl/vy_squirrel_virtual_machine.h"

#include <windows.h>

#include <cstdio>
#include <fstream>

namespace {

using VySquirrel::VirtualMachine;

using VySquirrelTest::Quoted;
using VySquirrelTest::ReadFile;
using VySquirrelTest::TempPath;
using VySquirrelTest::WriteFile;

class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override { vm.RegisterStandardLibraries(); }
    void TearDown() override
    {
        // DeleteFileA's result is ignored, so a listed file that was never written, or has been
        // renamed away, is simply skipped.
        for (const auto& path : created) {
            ::DeleteFileA(path.c_str());
        }
    }
    std::string Script(const std::string& suffix, const std::string& content)
    {
        std::string path = TempPath(suffix);
        WriteFile(path, content);
        created.push_back(path);
        return path;
    }
    std::string Evaluate(const std::string& script)
    {
        VySquirrel::StackKeeper keeper(vm);
        // true keeps the result on top, which ToStringOf then reads; the keeper is scoped to this
        // call.
        vm.DoBufferAtRoot(script, true, "test.nut");
        return vm.ToStringOf();
    }

    VirtualMachine vm{1024};
    std::vector<std::string> created;
};

TEST_F(ScriptFileTest, DoFileOfAWindowsPathRunsInTheRootTable)
{
    // The script begins with three prefix bytes and uses CRLF line ends, and DoFile must still run
    // it. It stores value in the root table and returns value * 2 = 10.
    std::string path = Script(".nut", "\xEF\xBB\xBFvalue <- 5;\r\nreturn value * 2;\r\n");
    // Checks that the temporary path has a drive letter, so the test really exercises Windows path
    // syntax.
    ASSERT_EQ(path.substr(1, 2), ":\\");
    SQInteger top = vm.GetNativeAPI().GetTop();
    // Keeping the result (true) raises the top by one, and that slot holds 10.
    vm.DoFile(path, true);
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top + 1);
    EXPECT_EQ(vm.GetIntegerAt(-1), 10);
    vm.GetNativeAPI().PopTop();
    // Without keeping the result the top stays put. Running the file again only reassigns value.
    vm.DoFile(path, false);
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top);
    // value lives in the root table, so a separate buffer still sees 5.
    EXPECT_EQ(Evaluate("return value;"), "5");
}

TEST_F(ScriptFileTest, DoFileOfAMissingFile)
{
    std::string path = TempPath("_missing.nut");
    SQInteger top = vm.GetNativeAPI().GetTop();
    try {
        // The missing file raises FileExecutionException carrying the path. Even so, the top ends
        // one higher, as the check below shows.
        vm.DoFile(path, true);
        FAIL();
    } catch (const VySquirrel::FileExecutionException& e) {
        EXPECT_EQ(e.GetString(), path);
    }
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top + 1);
}

TEST_F(ScriptFileTest, SyntaxErrorNamesThePathLineAndColumn)
{
    // The error is on the third line, where local has no name.
    std::string path = Script(".nut", "local a = 1;\nlocal b = 2;\nlocal = 3;\n");
    try {
        vm.DoFile(path, false);
        FAIL();
    } catch (const VySquirrel::CompilerException& e) {
        EXPECT_EQ(e.GetSourceName(), path);
        EXPECT_EQ(e.GetLine(), 3);
        EXPECT_GT(e.GetColumn(), 0);
        // The detail starts with the path and then the fixed text " : line = (3) : co", whose 18
        // characters account for the + 18.
        EXPECT_EQ(e.GetDetail().substr(0, path.size() + 18), path + " : line = (3) : co");
    }
    // The compile error is not also left captured for a later rethrow.
    EXPECT_NO_THROW(vm.RethrowCapturedError());
}

TEST_F(ScriptFileTest, UncaughtErrorCarriesTheFileInItsCallStack)
{
    std::string path = Script(".nut", "function explode(x) {\n  local y = x + 1;\n  throw \"exploded \" + y;\n}\nexplode(1);\n");
    try {
        vm.DoFile(path, false);
        FAIL();
    } catch (const VySquirrel::RuntimeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "exploded 2");
        ASSERT_FALSE(e.GetCallStack().empty());
        EXPECT_EQ(e.GetCallStack()[0].functionName, "explode");
        EXPECT_EQ(e.GetCallStack()[0].sourceName, path);
        EXPECT_EQ(e.GetCallStack()[0].line, 3);
        EXPECT_NE(e.GetMessage().find("  [y] 2"), std::string::npos);
    }
}

TEST_F(ScriptFileTest, ScriptsLoadAndRunFilesByWindowsPath)
{
    // The inner file returns text built from this.origin, so each call shows which table ran as
    // this.
    std::string inner = Script("_inner.nut", "return \"from \" + this.origin;");
    // dofile runs the file with the root table as this, where origin is "root".
    EXPECT_EQ(Evaluate("origin <- \"root\"; return dofile(" + Quoted(inner) + ");"), "from root");
    // loadfile returns a closure; calling it with a table makes that table this.
    EXPECT_EQ(Evaluate("local f = loadfile(" + Quoted(inner) + "); return f.call({ origin = \"table\" });"),
              "from table");
    // A missing file becomes a script error that the script can catch, with the text shown.
    EXPECT_EQ(Evaluate("try { dofile(" + Quoted(TempPath("_none.nut")) + "); } catch (e) { return e; }"),
              "cannot open the file");
}

TEST_F(ScriptFileTest, ByteCodeWrittenByAScriptLoadsAgain)
{
    std::string compiled = TempPath(".cnut");
    created.push_back(compiled);
    Evaluate("writeclosuretofile(" + Quoted(compiled) + ", compilestring(\"return 6 * 7;\"));");
    EXPECT_EQ(ReadFile(compiled).substr(0, 2), "\xFA\xFA");
    // The byte code loads again both through loadfile in a script and through DoFile from the
    // host, each giving 6 * 7 = 42.
    EXPECT_EQ(Evaluate("return loadfile(" + Quoted(compiled) + ")();"), "42");
    vm.DoFile(compiled, true);
    EXPECT_EQ(vm.GetIntegerAt(-1), 42);
}

TEST_F(ScriptFileTest, FileClassOpensWindowsPaths)
{
    std::string path = TempPath(".bin");
    created.push_back(path);
    // Each writen with 'c' writes one byte, so the file holds exactly the two characters.
    Evaluate("local f = file(" + Quoted(path) + ", \"wb\"); f.writen('h', 'c'); f.writen('i', 'c'); f.close();");
    EXPECT_EQ(ReadFile(path), "hi");
    EXPECT_EQ(Evaluate("local f = file(" + Quoted(path) + ", \"rb\"); local n = f.len(); f.close(); return n;"), "2");
    // A path through folders that do not exist fails to open with a catchable error.
    EXPECT_EQ(Evaluate("try { file(" + Quoted(TempPath("_no\\such\\dir.txt")) + ", \"r\"); } catch (e) { return e; }"),
              "cannot open file");
}

TEST_F(ScriptFileTest, SystemLibraryUsesTheWindowsSide)
{
    ::SetEnvironmentVariableA("VY_SQUIRREL_TEST_VALUE", "windows side");
    // A variable set through the Windows API reaches the script's getenv, and an unset one gives
    // null.
    EXPECT_EQ(Evaluate("return getenv(\"VY_SQUIRREL_TEST_VALUE\");"), "windows side");
    EXPECT_EQ(Evaluate("return getenv(\"VY_SQUIRREL_TEST_NOT_SET\") == null;"), "true");

    std::string from = Script("_from.txt", "data");
    std::string to = TempPath("_to.txt");
    created.push_back(to);
    // rename moves the file, so the old path now reads as missing.
    Evaluate("rename(" + Quoted(from) + ", " + Quoted(to) + ");");
    EXPECT_EQ(ReadFile(to), "data");
    EXPECT_EQ(ReadFile(from), "<missing>");
    Evaluate("remove(" + Quoted(to) + ");");
    EXPECT_EQ(ReadFile(to), "<missing>");
    // Removing a file that is already gone gives a catchable error with this text.
    EXPECT_EQ(Evaluate("try { remove(" + Quoted(to) + "); } catch (e) { return e; }"), "remove() failed");

    // system returns the exit code of the command it ran.
    EXPECT_EQ(Evaluate("return system(\"exit 3\");"), "3");
}

} // namespace

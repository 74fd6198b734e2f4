/*
 * Tests the script libraries a VirtualMachine registers: the utility functions puts and mkdir, the
 * file methods write_string and read_line, and the Path and MessageBox tables. LibraryMachine
 * registers every library and sends the print and error functions into one static string. Its
 * Evaluate and ErrorOf helpers run script text and return the result as text. Parameterized suites
 * check the errors raised by parameter checks and the results of pure Path functions called
 * through CallPath. Fixtures record the files and folders they make and delete them in reverse
 * order at teardown. Some Path cases depend on the ANSI code page and skip themselves when it does
 * not match.
 */
#include "vy_gtest.h"
#include "vy_squirrel_test_support.h"
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_utility.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using VySquirrel::StackKeeper;
using VySquirrel::VirtualMachine;
using VySquirrelTest::Quoted;
using VySquirrelTest::ReadFile;
using VySquirrelTest::TempPath;
using VySquirrelTest::WriteFile;

// A machine with every library and print collected into a string.
class LibraryMachine : public VirtualMachine {
public:
    LibraryMachine() : VirtualMachine(1024)
    {
        RegisterAllLibraries();
        // The log is static and shared by every machine, so each new machine clears it before
        // installing Collect as both the print and the error function.
        Printed().clear();
        GetNativeAPI().SetPrintFunc(&Collect, &Collect);
    }
    static std::string& Printed()
    {
        // A function-local static, so the static Collect, which gets no pointer to the machine,
        // can reach it.
        static std::string printed;
        return printed;
    }
    // The script's result as text.
    std::string Evaluate(const std::string& script)
    {
        StackKeeper keeper(*this);
        try {
            // A Squirrel exception becomes a test failure carrying the script and its dump instead
            // of propagating, so the caller's remaining checks still run and compare against
            // <failed>.
            DoBufferAtRoot(script, true, "test.nut");
        } catch (const VySquirrel::Exception& e) {
            ADD_FAILURE() << script << "\n" << e.Dump();
            return "<failed>";
        }
        return ToStringOf();
    }
    // The text of the error that the statement raises; "<none>" when it raises none.
    std::string ErrorOf(const std::string& statement)
    {
        return Evaluate("try { " + statement + "; } catch (e) { return e; } return \"<none>\";");
    }

private:
    // Formats the variadic arguments into a 4096-byte buffer; vsnprintf cuts longer text and keeps
    // it terminated. The bar after each call shows in the expected strings how many calls a print
    // made, so one puts gives two marks.
    static void Collect(HSQUIRRELVM, const SQChar* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        char text[4096];
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        Printed() += text;
        Printed() += "|"; // one mark per call of the print function
    }
};

// A call the library should refuse, and the exact error text Squirrel gives for it.
struct BadCall {
    const char* call;
    const char* error;
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.call; }

class BadCallTest : public ::testing::TestWithParam<BadCall> {};

// The parameter check stops each of these before the body runs; the error is Squirrel's own.
TEST_P(BadCallTest, FailsTheParameterCheck)
{
    LibraryMachine vm;
    EXPECT_EQ(vm.ErrorOf(GetParam().call), GetParam().error);
    // An empty log shows that puts never reached its body in any row.
    EXPECT_EQ(LibraryMachine::Printed(), "");
}

// Parameter 0 is this, so the .call rows pass a wrong this to show the check covers it too. The
// other rows get a wrong count or a wrong argument type.
INSTANTIATE_TEST_SUITE_P(
    Libraries, BadCallTest,
    ::testing::Values(
        BadCall{"puts()", "wrong number of parameters"},
        BadCall{"puts(1, 2)", "wrong number of parameters"},
        BadCall{"puts.call([], 1)", "parameter 0 has an invalid type 'array' ; expected: 'table'"},
        BadCall{"mkdir(5)", "parameter 1 has an invalid type 'integer' ; expected: 'string'"},
        BadCall{"mkdir()", "wrong number of parameters"},
        BadCall{"mkdir.call(\"x\", \"y\")", "parameter 0 has an invalid type 'string' ; expected: 'table'"},
        BadCall{"file.write_string.call({}, \"x\")", "parameter 0 has an invalid type 'table' ; expected: 'instance'"},
        BadCall{"file.read_line.call({})", "parameter 0 has an invalid type 'table' ; expected: 'instance'"},
        BadCall{"file.read_line.call(blob(1), 1)", "wrong number of parameters"},
        BadCall{"MessageBox.Ok(\"text\", \"caption\", 1.5)",
                "parameter 3 has an invalid type 'float' ; expected: 'integer'"},
        BadCall{"MessageBox.YesNo(1, \"caption\", 0)", "parameter 1 has an invalid type 'integer' ; expected: 'string'"},
        BadCall{"MessageBox.OkCancel(\"text\", \"caption\")", "wrong number of parameters"},
        BadCall{"MessageBox.RetryCancel.call(null, \"t\", \"c\", 0)",
                "parameter 0 has an invalid type 'null' ; expected: 'table'"},
        BadCall{"Path.basename(1)", "parameter 1 has an invalid type 'integer' ; expected: 'string'"},
        BadCall{"Path.basename.call(null, \"a\")", "parameter 0 has an invalid type 'null' ; expected: 'table'"},
        BadCall{"Path.has_extension(\"a.bms\")", "wrong number of parameters"},
        BadCall{"Path.change_extension(\"a.bms\", 1)",
                "parameter 2 has an invalid type 'integer' ; expected: 'string'"},
        BadCall{"Path.get_execute_file_directory_path(\"x\")", "wrong number of parameters"},
        BadCall{"Path.get_execute_file_directory_path.call(1)",
                "parameter 0 has an invalid type 'integer' ; expected: 'table'"},
        BadCall{"Path.file_exist(true)", "parameter 1 has an invalid type 'bool' ; expected: 'string'"},
        BadCall{"Path.remove_can_not_use_character_as_file_path_from()", "wrong number of parameters"}));

// file_exist takes any this, unlike its siblings.
TEST(PathLibrary, FileExistAcceptsAnyThis)
{
    LibraryMachine vm;
    // The C++ literal doubles each backslash and the script literal halves it again, so the
    // function receives Z:\no\such\file.
    EXPECT_EQ(vm.Evaluate("return Path.file_exist.call(null, \"Z:\\\\no\\\\such\\\\file\");"), "false");
    // The running program's own file is a path known to exist, passed here with the integer 7 as
    // this.
    EXPECT_EQ(vm.Evaluate("return Path.file_exist.call(7, " + Quoted(VyPath::GetExecutingFilePath()) + ");"), "true");
}

struct PathCase {
    const char* function;
    std::vector<std::string> arguments;
    std::string result;
};

// Prints the function name followed by each argument in brackets, so rows that call the same
// function stay apart.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.function;
    for (const auto& argument : c.arguments) {
        *os << " [" << argument << "]";
    }
}

// Calls a function of the table Path through the machine, the table as this.
std::string CallPath(VirtualMachine& vm, const PathCase& c)
{
    StackKeeper keeper(vm);
    // The first lambda pushes the function found at Path.function. The second pushes this, the
    // Path table, then each argument as a string, and returns the count including this, so two
    // arguments give 3.
    vm.CallWithReturn([&] { vm.GetByStringPathFromRootTable({"Path", c.function}); },
                      [&] {
                          vm.GetByStringFromRootTable("Path");
                          for (const auto& argument : c.arguments) {
                              vm.PushString(argument);
                          }
                          return static_cast<uint32_t>(c.arguments.size() + 1);
                      });
    // The call's return value is read back as text, so booleans compare as true and false.
    return vm.ToStringOf();
}

class PathFunctionTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathFunctionTest, GivesTheResult)
{
    // Each row gets a fresh machine. In the rows, dirname ignores a trailing separator and gives .
    // for a bare name, while basename of a path ending in a separator is empty. remove_extension
    // looks only at the last component, and change_extension adds a dot before the new text even
    // when it already starts with one. has_extension ignores case and takes the extension without
    // its dot. The removal rows keep a bar that follows 0x83, 0xE0 or 0xFC and drop it after 0xA0,
    // 0x80 or 0xFD, with the same results on every code page.
    LibraryMachine vm;
    EXPECT_EQ(CallPath(vm, GetParam()), GetParam().result);
}

// Shift-JIS names: 0x95 0x5C is one character whose second byte is a backslash, 0x83 0x7C one
// whose second byte is a vertical bar.
INSTANTIATE_TEST_SUITE_P(
    Library, PathFunctionTest,
    ::testing::Values(
        PathCase{"dirname", {"C:\\music\\a.bms"}, "C:\\music"},
        PathCase{"dirname", {"a.bms"}, "."},
        PathCase{"dirname", {"C:\\"}, "C:"},
        PathCase{"dirname", {"C:\\music\\"}, "C:\\music"},
        PathCase{"dirname", {"C:/music/a.bms"}, "C:/music"},
        PathCase{"basename", {"C:\\music\\"}, ""},
        PathCase{"basename", {"song"}, "song"},
        PathCase{"basename", {"C:\\music\\a.bms"}, "a.bms"},
        PathCase{"basename", {"C:\\x.y\\song"}, "song"},
        PathCase{"remove_extension", {"song"}, "song"},
        PathCase{"remove_extension", {"C:\\x.y\\song"}, "C:\\x.y\\song"},
        PathCase{"remove_extension", {"song.tar.gz"}, "song.tar"},
        PathCase{"remove_extension", {"C:\\music\\a.bms"}, "C:\\music\\a"},
        PathCase{"change_extension", {"song", "wav"}, "song.wav"},
        PathCase{"change_extension", {"C:\\out\\song.wav", "ogg"}, "C:\\out\\song.ogg"},
        PathCase{"change_extension", {"song.wav", ".ogg"}, "song..ogg"},
        PathCase{"has_extension", {"SONG.BMS", "bms"}, "true"},
        PathCase{"has_extension", {"song.bms", "BmS"}, "true"},
        PathCase{"has_extension", {"SONG.BMS", ".bms"}, "false"},
        PathCase{"has_extension", {"songbms", "bms"}, "false"},
        PathCase{"has_extension", {"a.bme", "bms"}, "false"},
        PathCase{"remove_can_not_use_character_as_file_path_from", {"C:\\out\\a:b?c.wav"}, "C:\\out\\abc.wav"},
        PathCase{"remove_can_not_use_character_as_file_path_from", {"a\"b*c/d:e<f>g?h|i\\j"}, "abcdefghi\\j"},
        PathCase{"remove_can_not_use_character_as_file_path_from", {"C:a|b"}, "C:ab"},
        PathCase{"remove_can_not_use_character_as_file_path_from", {"\x83|\x83|.wav"}, "\x83|\x83|.wav"},
        PathCase{"remove_can_not_use_character_as_file_path_from", {"C:\\\xE0|\xFC|.wav"}, "C:\\\xE0|\xFC|.wav"},
        PathCase{"remove_can_not_use_character_as_file_path_from", {"\xA0|\x80|\xFD|"}, "\xA0\x80\xFD"},
        PathCase{"remove_can_not_use_character_as_file_path_from", {"|\x81?|"}, "\x81"},
        PathCase{"basename", {"C:\\out\\\x83|.wav"}, "\x83|.wav"}));

// Under the Japanese code page a trail byte 0x5C belongs to its character, not to the path.
class PathFunctionJapaneseLocaleTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathFunctionJapaneseLocaleTest, KeepsDoubleByteCharactersWhole)
{
    // These results hold only under code page 932, so other systems skip the rows instead of
    // failing them.
    if (::GetACP() != 932u) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    LibraryMachine vm;
    EXPECT_EQ(CallPath(vm, GetParam()), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Library, PathFunctionJapaneseLocaleTest,
    ::testing::Values(PathCase{"dirname", {"C:\\\x95\x5C\\a.bms"}, "C:\\\x95\x5C"},
                      PathCase{"dirname", {"C:\\\x95\x5C"}, "C:"},
                      PathCase{"dirname", {"C:\\\xE0\x5C\\a.bms"}, "C:\\\xE0\x5C"},
                      PathCase{"basename", {"C:\\a\\\xFC\x5C.wav"}, "\xFC\x5C.wav"},
                      PathCase{"dirname", {"\x9F\x5C\\"}, "\x9F\x5C"},
                      PathCase{"basename", {"C:\\\x95\x5C"}, "\x95\x5C"},
                      PathCase{"basename", {"C:\\music\\\x95\x5C.bms"}, "\x95\x5C.bms"},
                      PathCase{"remove_extension", {"C:\\\x95\x5C.d\\\x83\x7C"}, "C:\\\x95\x5C.d\\\x83\x7C"},
                      PathCase{"change_extension", {"C:\\\x95\x5C\\\x95\x5C.bms", "wav"}, "C:\\\x95\x5C\\\x95\x5C.wav"},
                      PathCase{"remove_can_not_use_character_as_file_path_from", {"C:\\\x95\x5C\\\x83|?.wav"},
                               "C:\\\x95\x5C\\\x83|.wav"}));

// Outside the Japanese code page the same bytes are two characters, the second a separator.
TEST(PathFunction, SplitsShiftJisTrailBackslashOutsideTheJapaneseCodePage)
{
    // The opposite case of the Japanese suite, so it is skipped where that suite runs.
    if (::GetACP() == 932u) {
        GTEST_SKIP() << "the Japanese code page keeps the character whole";
    }
    LibraryMachine vm;
    EXPECT_EQ(CallPath(vm, PathCase{"dirname", {"C:\\\x95\x5C"}, ""}), "C:\\\x95");
    EXPECT_EQ(CallPath(vm, PathCase{"basename", {"C:\\\x95\x5C"}, ""}), "");
}

// Entries are recorded as they are made. TearDown walks them newest first, so a file inside a
// folder goes before the folder, and falls back to RemoveDirectoryA when DeleteFileA fails on an
// entry.
class PathFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            if (!::DeleteFileA(it->c_str())) {
                ::RemoveDirectoryA(it->c_str());
            }
        }
    }
    std::string Make(const std::string& path)
    {
        // Writes one byte so the path exists as a file, then records it for teardown.
        WriteFile(path, "x");
        created.push_back(path);
        return path;
    }
    LibraryMachine vm;
    std::vector<std::string> created;
};

TEST_F(PathFileTest, FreeNumberedVariantsOfExistingFiles)
{
    std::string base = TempPath("");
    std::string song = Make(base + "_song.wav");
    // An existing song.wav gives song.1.wav. Once that exists too, the next free name is
    // song.2.wav. A name without extension gets .1 appended, and a path that does not exist comes
    // back unchanged.
    EXPECT_EQ(CallPath(vm, {"get_file_not_exist_path_from", {song}, ""}), base + "_song.1.wav");
    Make(base + "_song.1.wav");
    EXPECT_EQ(CallPath(vm, {"get_file_not_exist_path_from", {song}, ""}), base + "_song.2.wav");
    std::string bare = Make(base + "_bare");
    EXPECT_EQ(CallPath(vm, {"get_file_not_exist_path_from", {bare}, ""}), base + "_bare.1");
    EXPECT_EQ(CallPath(vm, {"get_file_not_exist_path_from", {base + "_free.wav"}, ""}), base + "_free.wav");
}

TEST_F(PathFileTest, FileExistForFilesAndFolders)
{
    std::string folder = TempPath("_folder");
    // ASSERT stops the test if the folder could not be made, so no file is written into a missing
    // folder.
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    // Recorded before its file, so the reverse walk deletes the file first and the folder is then
    // empty.
    created.push_back(folder);
    std::string file = Make(folder + "\\f.txt");
    EXPECT_EQ(CallPath(vm, {"file_exist", {folder}, ""}), "true");
    EXPECT_EQ(CallPath(vm, {"file_exist", {file}, ""}), "true");
    EXPECT_EQ(CallPath(vm, {"file_exist", {folder + "\\g.txt"}, ""}), "false");
}

TEST_F(PathFileTest, ExecutingDirectoryIsTheProgramFolder)
{
    // No arguments, so only this is passed and the count is 1.
    std::string directory = CallPath(vm, {"get_execute_file_directory_path", {}, ""});
    EXPECT_EQ(directory, VyPath::GetExecutingDirectory());
    EXPECT_EQ(directory + "\\" + VyPath::FindFileName(VyPath::GetExecutingFilePath()), VyPath::GetExecutingFilePath());
    // No trailing backslash, so joining with a backslash and the file name rebuilds the program's
    // path exactly.
    EXPECT_NE(directory.back(), '\\');
}

// Same teardown as PathFileTest; tests here fill created themselves, sometimes with folders the
// script makes.
class UtilityLibraryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            if (!::DeleteFileA(it->c_str())) {
                ::RemoveDirectoryA(it->c_str());
            }
        }
    }
    LibraryMachine vm;
    std::vector<std::string> created;
};

TEST_F(UtilityLibraryTest, PutsPrintsTheValueThenALineBreak)
{
    vm.Evaluate("puts(12)");
    // puts makes two calls of the print function, the value and then the line break, as the two
    // bars show. A percent sign in the value comes through as plain text.
    EXPECT_EQ(LibraryMachine::Printed(), "12|\n|");
    // The log builds up across calls, so it is cleared between the two checks.
    LibraryMachine::Printed().clear();
    vm.Evaluate("puts(\"100% sure\")");
    EXPECT_EQ(LibraryMachine::Printed(), "100% sure|\n|");
}

TEST_F(UtilityLibraryTest, PutsFollowsAReplacedPrint)
{
    // With the root print replaced, puts calls the script function instead, once for the value and
    // once for the line break. Two puts give four entries, and the native log stays empty.
    EXPECT_EQ(vm.Evaluate("local seen = []; print = function(v) { seen.append(v); }; puts(3); puts(\"x\");"
                          "return seen.len() + \":\" + seen[0] + seen[1] + seen[2] + seen[3];"),
              "4:3\nx\n");
    EXPECT_EQ(LibraryMachine::Printed(), "");
}

TEST_F(UtilityLibraryTest, MkdirMakesEveryLevelOnceAndRefusesFiles)
{
    std::string root = TempPath("_tree");
    std::string deepest = root + "\\a\\b";
    // Listed outer to inner so teardown removes the deepest folder first.
    created = {root, root + "\\a", deepest};
    // True when folders were made; the same call on the now existing path gives false.
    EXPECT_EQ(vm.Evaluate("return mkdir(" + Quoted(deepest) + ");"), "true");
    EXPECT_TRUE(VyPath::IsDirectory(deepest));
    EXPECT_EQ(vm.Evaluate("return mkdir(" + Quoted(deepest) + ");"), "false");

    std::string file = root + "\\file.txt";
    WriteFile(file, "x");
    created.push_back(file);
    // A file already at the path makes mkdir raise the system message for ERROR_ALREADY_EXISTS as
    // its error text.
    std::string error = vm.ErrorOf("mkdir(" + Quoted(file) + ")");
    EXPECT_EQ(error, VyUtility::GetLastErrorMessage(ERROR_ALREADY_EXISTS));
    EXPECT_NE(error, "<none>");
}

TEST_F(UtilityLibraryTest, MkdirOfARelativePathStartsAtTheCurrentDirectory)
{
    // The current directory is saved and restored before the checks, so the tests after this one
    // run in the original directory.
    char previous[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    std::string root = TempPath("_relative");
    ASSERT_TRUE(::CreateDirectoryA(root.c_str(), nullptr));
    created = {root, root + "\\one", root + "\\one\\two", root + "\\one\\two\\three"};
    ASSERT_TRUE(::SetCurrentDirectoryA(root.c_str()));
    // After both escapes the script passes one\two\three, which is resolved from the temp folder
    // set as current.
    std::string result = vm.Evaluate("return mkdir(\"one\\\\two\\\\three\");");
    ::SetCurrentDirectoryA(previous);
    EXPECT_EQ(result, "true");
    EXPECT_TRUE(VyPath::IsDirectory(root + "\\one\\two\\three"));
}

TEST_F(UtilityLibraryTest, WriteStringWritesEveryByte)
{
    std::string path = TempPath(".txt");
    created.push_back(path);
    // Binary mode writes the bytes without newline translation; the empty string adds nothing, and
    // CR LF and the high bytes arrive as given.
    vm.Evaluate("local f = file(" + Quoted(path) +
                ", \"wb\"); f.write_string(\"\"); f.write_string(\"a\\r\\nb\\xE9\\x95\\x5C\"); f.close();");
    EXPECT_EQ(ReadFile(path), "a\r\nb\xE9\x95\x5C");
}

TEST_F(UtilityLibraryTest, ReadLineKeepsLineEndsAndReturnsALastLineWithoutOne)
{
    std::string path = TempPath(".txt");
    created.push_back(path);
    // Three lines: one ending in CR LF, one bare LF, and a last line with no line end.
    WriteFile(path, "x\r\n\n\xE9y");
    // reader <- makes a root slot, so the open file survives into the following Evaluate calls.
    EXPECT_EQ(vm.Evaluate("reader <- file(" + Quoted(path) + ", \"rb\"); return reader.read_line();"), "x\r\n");
    EXPECT_EQ(vm.Evaluate("return reader.read_line();"), "\n");
    EXPECT_EQ(vm.Evaluate("return reader.read_line();"), "\xE9y");
    // Nothing left: the read's own error.
    std::string error = vm.ErrorOf("reader.read_line()");
    // At end of file, read_line raises the same error text as a direct readn of one character.
    EXPECT_EQ(error, vm.ErrorOf("reader.readn('c')"));
    EXPECT_NE(error, "<none>");
    vm.Evaluate("reader.close();");
}

TEST_F(UtilityLibraryTest, ReadLineOfAnEmptyFileFails)
{
    std::string path = TempPath(".txt");
    created.push_back(path);
    WriteFile(path, "");
    // The first read_line on an empty file raises an error.
    EXPECT_NE(vm.ErrorOf("local f = file(" + Quoted(path) + ", \"rb\"); f.read_line()"), "<none>");
}

TEST_F(UtilityLibraryTest, LinesOnAnythingWithReadnAndWriten)
{
    // Any instance with readn and writen will do, a blob for one.
    vm.Evaluate("class Plain {}");
    // With the blob as this, write_string and read_line work through its readn and writen. seek(0)
    // rewinds before the reads, and the second line comes back without a line end.
    EXPECT_EQ(vm.Evaluate("local b = blob(); file.write_string.call(b, \"one\\ntwo\"); b.seek(0);"
                          "local first = file.read_line.call(b); return first + \"|\" + file.read_line.call(b);"),
              "one\n|two");
    // The engine's get error, naming the missing member.
    std::string error = vm.ErrorOf("file.read_line.call(Plain())");
    EXPECT_EQ(error, VySquirrel::GetOperationException("string : readn").GetMessage());
}

TEST(AllLibraries, UtilityNeedsTheIoLibrary)
{
    // A bare machine with no libraries registered.
    VirtualMachine vm(1024);
    SQInteger top = vm.GetNativeAPI().GetTop();
    EXPECT_THROW(vm.RegisterAdditionalLibrariesUtility(), VySquirrel::Exception);
    // The failed registration leaves the stack top where it was.
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top);
}

TEST(AllLibraries, EveryLibraryIsThere)
{
    LibraryMachine vm;
    // Looking up a missing name would raise, so the count of 11 shows each name resolves.
    EXPECT_EQ(vm.Evaluate("return [blob, file, getenv, sqrt, format, puts, mkdir, file.write_string,"
                          " file.read_line, MessageBox, Path].len();"),
              "11");
    EXPECT_EQ(vm.Evaluate("local n = 0; foreach (k, v in Path) ++n; return n;"), "9");
    EXPECT_EQ(vm.Evaluate("local n = 0; foreach (k, v in MessageBox) ++n; return n;"), "9");
    EXPECT_EQ(vm.Evaluate("local i = MessageBox.Icon; return [i.None, i.Exclamation, i.Warning, i.Information,"
                          " i.Asterisk, i.Question, i.Stop, i.Error, i.Hand].reduce(@(a, b) a + \",\" + b);"),
              "0,48,48,64,64,32,16,16,16");
    EXPECT_EQ(vm.Evaluate("local d = MessageBox.DefaultButton; return d.First + \",\" + d.Second + \",\" + d.Third"
                          " + \",\" + d.Fourth;"),
              "0,256,512,768");
    EXPECT_EQ(vm.Evaluate("local r = MessageBox.Result; return [r.Abort, r.Cancel, r.Ignore, r.No, r.Ok, r.Retry,"
                          " r.Yes].reduce(@(a, b) a + \",\" + b);"),
              "3,2,5,7,1,4,6");
}

} // namespace

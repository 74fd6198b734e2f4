/*
 * Reruns the current test in a child process under a Japanese locale, using the same gtest binary
 * filtered to that one test. The parent sets LC_ALL and a marker variable only around
 * CreateProcess. It waits for the child, reads the child's XML report and removes it. It then
 * expects exit code 0 and a report of exactly one test with no failures. The child sees the
 * marker, checks the locale and returns false, so the caller runs its own checks there.
 */
#include "japanese_locale.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace VyTest {

namespace {

// Its presence in the environment is all that tells the child apart from the parent; its value is
// never read.
const char* const kChildMarker = "VY_TEST_JAPANESE_CHILD";

// A winelib program's module path names its launcher script; the program itself is beside it.
std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string program = std::string(path) + ".so";
    return ::GetFileAttributesA(program.c_str()) != INVALID_FILE_ATTRIBUTES ? program : std::string(path);
}

// Sets a variable for its own lifetime and then restores the old value, or unsets the variable if
// there was none. name_ keeps the caller's pointer, so that string must outlive the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            hadOld_ = true;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        if (hadOld_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

} // namespace

bool RunInJapaneseChild()
{
    if (std::getenv(kChildMarker) != nullptr) {
        // 1041 and 932 confirm that the LC_ALL setting really reached the child, rather than the
        // child silently running in the parent's locale.
        EXPECT_EQ(1041u, ::GetUserDefaultLCID());
        EXPECT_EQ(932u, ::GetACP());
        return false;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();

    // The child's run-time library writes to Unix files, so its report goes to one by Unix path.
    std::string reportPath = std::string(VY_TEST_BINARY_DIR) + "/vy_japanese_" + test->name() + "_" +
                             std::to_string(::GetCurrentProcessId()) + ".xml";
    // Removes a report left from an earlier run with the same name, so a child that writes nothing
    // cannot be judged by stale content.
    std::remove(reportPath.c_str());
    std::string commandLine =
        "\"" + ProgramPath() + "\" --gtest_filter=" + name + " --gtest_output=xml:" + reportPath;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL started;
    {
        ScopedEnvironment locale("LC_ALL", "ja_JP.UTF-8");
        ScopedEnvironment marker(kChildMarker, "1");
        started = ::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process);
    }
    EXPECT_TRUE(started) << "CreateProcess failed: " << ::GetLastError();
    // Starts at 1, so a child that never started counts as a failure in the check below.
    DWORD exitCode = 1;
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::GetExitCodeProcess(process.hProcess, &exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    std::ifstream reportFile(reportPath);
    std::stringstream report;
    report << reportFile.rdbuf();
    reportFile.close();
    std::remove(reportPath.c_str());
    EXPECT_EQ(0u, exitCode) << "the test failed in the Japanese locale:\n" << report.str();
    // A filter that matched nothing would pass silently.
    EXPECT_NE(std::string::npos, report.str().find("tests=\"1\" failures=\"0\"")) << report.str();
    return true;
}

} // namespace VyTest

#include "vy_gtest.h"
#include "vy_squirrel_test_support.h"
#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using VySquirrel::RuntimeException;
using VySquirrel::StoppedException;
using VySquirrel::VirtualMachine;

// A machine with the libraries that scripts call through, and a native function of ours that
// calls its argument back.
std::unique_ptr<VirtualMachine> MakeMachine()
{
    auto vm = std::make_unique<VirtualMachine>(1024);
    vm->RegisterStandardLibraries();
    vm->RegisterAdditionalLibrariesUtility();
    vm->NewSlotOfRootTableByString("relay", [&machine = *vm] {
        machine.PushNativeClosure([](VirtualMachine& m) -> int {
            m.CallWithoutReturn([&m] { m.GetNativeAPI().Push(2); },
                                [&m] {
                                    m.GetNativeAPI().PushRootTable();
                                    return 1u;
                                });
            return 0;
        });
    });
    return vm;
}

// Read without running anything: a broken machine must not run scripts, not even to be looked at.
bool HasRootSlot(VirtualMachine& vm, const std::string& name)
{
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    const SQInteger top = api.GetTop();
    api.PushRootTable();
    api.PushString(name);
    const bool found = SQ_SUCCEEDED(sq_rawget(vm.GetHandle(), -2));
    api.SetTop(static_cast<int32_t>(top));
    return found;
}

std::string Evaluate(VirtualMachine& vm, const std::string& script)
{
    VySquirrel::StackKeeper keeper(vm);
    vm.DoBufferAtRoot(script, true, "test.nut");
    return vm.ToStringOf();
}

// The recursion of the reports: caught inside at every level, or caught and thrown on.
const char* const CatchingDown = "function down(n) { try { return 1 + down(n + 1); } catch (e) { return -1; } }\n";
const char* const RethrowingDown = "function down(n) { try { return 1 + down(n + 1); } catch (e) { throw e; } }\n";

struct DepthCase {
    const char* label;
    const char* down;
    const char* call; // where the recursion starts from
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.label; }

class CallDepthTest : public ::testing::TestWithParam<DepthCase> {
protected:
    std::string Script() const
    {
        return std::string(GetParam().down) +
               "class Writer { function writen(c, f) { down(0); } }\n"
               "try {\n"
               "    " + GetParam().call + ";\n"
               "    ::result <- \"no error\";\n"
               "} catch (e) {\n"
               "    ::result <- \"caught\";\n"
               "}\n"
               "::after <- true;\n";
    }

    // The run ends with the depth error, no code of the script runs after it, and the machine
    // runs nothing more.
    void ExpectTheRunEnded(VirtualMachine& vm, const RuntimeException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), VySquirrel::CallDepthExceededMessage);
        ASSERT_FALSE(e.GetCallStack().empty());
        EXPECT_EQ(e.GetCallStack().front().functionName, "down");
        EXPECT_FALSE(HasRootSlot(vm, "result"));
        EXPECT_FALSE(HasRootSlot(vm, "after"));
        EXPECT_TRUE(vm.IsBroken());
        EXPECT_THROW(vm.DoBufferAtRoot("::ran <- true;", false, "later.nut"), StoppedException);
        EXPECT_FALSE(HasRootSlot(vm, "ran"));
    }
};

TEST_P(CallDepthTest, EndsTheWholeRunAndTheMachine)
{
    auto vm = MakeMachine();
    try {
        vm->DoBufferAtRoot(Script(), false, "Z:\\scripts\\deep.nut");
        FAIL() << "no error";
    } catch (const RuntimeException& e) {
        ExpectTheRunEnded(*vm, e);
    }
}

// At load time the error names its own message and the line the run stopped at.
TEST_P(CallDepthTest, EndsTheLoadOfAFileWithItsMessageAndLine)
{
    auto vm = MakeMachine();
    const std::string path = VySquirrelTest::TempPath(".nut");
    VySquirrelTest::WriteFile(path, Script());
    try {
        vm->DoFile(path, false);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeException& e) {
        ExpectTheRunEnded(*vm, e);
        EXPECT_EQ(e.GetCallStack().front().sourceName, path);
        EXPECT_EQ(e.GetCallStack().front().line, 1);
        EXPECT_EQ(e.GetCallStack().back().sourceName, path);
        EXPECT_EQ(e.GetCallStack().back().line, 4);
        EXPECT_NE(e.GetMessage().find(VySquirrel::CallDepthExceededMessage), std::string::npos);
    }
    ::DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Mend, CallDepthTest,
    ::testing::Values(DepthCase{"Straight", CatchingDown, "down(0)"},
                      DepthCase{"StraightRethrown", RethrowingDown, "down(0)"},
                      DepthCase{"BelowWriteString", CatchingDown, "file.write_string.call(Writer(), \"a\")"},
                      DepthCase{"BelowWriteStringRethrown", RethrowingDown, "file.write_string.call(Writer(), \"a\")"},
                      DepthCase{"BelowANativeClosure", CatchingDown, "relay(function() { down(0); })"},
                      DepthCase{"InASortComparator", CatchingDown, "[2, 1].sort(function(a, b) { return down(0); })"}),
    [](const auto& info) { return std::string(info.param.label); });

// The memory the process has committed.
size_t CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

// Every such error takes only its own machine; a machine built afterwards runs as any other,
// deep calls below the bound included. Were the errors to add up, about a hundred in one
// machine would leave its calls failing with "Native stack overflow". Each machine taken down
// is closed with all it held (more than 2 MB after 10000 calls), so a thousand of them leave
// the memory as it was.
TEST(CallDepth, AThousandErrorsLeaveNewMachinesSound)
{
    size_t committed = 0;
    for (int round = 0; round < 1000; ++round) {
        if (round == 100) {
            committed = CommittedBytes();
        }
        auto vm = MakeMachine();
        EXPECT_THROW(vm->DoBufferAtRoot(std::string(CatchingDown) + "[2, 1].sort(function(a, b) { return down(0); });",
                                        false, "sort.nut"),
                     RuntimeException);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_LT(CommittedBytes(), committed + 100 * 1000 * 1000);
    auto vm = MakeMachine();
    EXPECT_EQ(Evaluate(*vm, "function count(n) { return n == 0 ? 0 : 1 + count(n - 1); } return count(9000);"),
              "9000");
    EXPECT_EQ(Evaluate(*vm, "local a = [3, 1, 2]; a.sort(); puts(\"\"); return a[0];"), "1");
}

// A run that another thread stops ends within a second, whatever the script catches, loops
// written on one line that call no script function included: they meet no line of the engine's
// own. Those loops end by themselves after some seconds, so that a run that is not stopped fails
// the test instead of holding it.
const char* const StopScript = "function tick() {}\n"
                               "const Seconds = 8;\n"
                               "class Writer { function writen(c, f) { spin(); } }\n"
                               "function down(d) { if (d > 0) down(d - 1); else spin(); }\n"
                               "function spin() {\n"
                               "    started();\n"
                               "    local i = 0;\n"
                               "    local start = clock();\n"
                               "    LOOP\n"
                               "}\n"
                               "try {\n"
                               "    down(DEPTH);\n"
                               "} catch (e) {\n"
                               "    ::result <- e;\n"
                               "}\n"
                               "::after <- true;\n";

// Runs the loop in spin, called DEPTH levels down, and stops it from this thread.
void ExpectStoppedWithinASecond(const std::string& loop, int depth = 0)
{
    auto vm = MakeMachine();
    std::atomic<bool> started{false};
    vm->NewSlotOfRootTableByString("started", [&] {
        vm->PushNativeClosure([&](VirtualMachine&) {
            started = true;
            return 0;
        });
    });
    std::string script = StopScript;
    script.replace(script.find("LOOP"), 4, loop);
    script.replace(script.find("DEPTH"), 5, std::to_string(depth));
    std::atomic<int> outcome{0};
    VyFunctionThread runner([&] {
        try {
            vm->DoBufferAtRoot(script, false, "spin.nut");
            outcome = 1;
        } catch (const StoppedException&) {
            outcome = 2;
        } catch (...) {
            outcome = 3;
        }
    });
    runner.Start();
    while (!started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto asked = std::chrono::steady_clock::now();
    vm->RequestStop();
    while (outcome == 0 && std::chrono::steady_clock::now() - asked < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto took = std::chrono::steady_clock::now() - asked;
    runner.Wait();
    ASSERT_EQ(outcome, 2) << "the script was not stopped";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(HasRootSlot(*vm, "result"));
    EXPECT_FALSE(HasRootSlot(*vm, "after"));
    EXPECT_THROW(vm->DoBufferAtRoot("::ran <- true;", false, "later.nut"), StoppedException);
    EXPECT_FALSE(HasRootSlot(*vm, "ran"));
}

struct StopCase {
    const char* label;
    const char* loop;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, EndsTheRunningScriptWithinASecond)
{
    ExpectStoppedWithinASecond(GetParam().loop);
}

INSTANTIATE_TEST_SUITE_P(
    Mend, StopTest,
    ::testing::Values(
        StopCase{"LoopOverLines", "while (true) {\n        i++;\n    }"},
        StopCase{"LoopThatCatches", "while (true) {\n        try { i++; } catch (e) {}\n    }"},
        StopCase{"LoopThatCalls", "while (true) { tick(); }"},
        StopCase{"LoopBelowANativeClosure", "relay(function() {\n        while (true) {\n            tick();\n        }\n    });"},
        StopCase{"WhileOnOneLineCallingNothing", "while (i < 150000000) { i++; }"},
        StopCase{"WhileOnOneLine", "while (clock() - start < Seconds) { i++; }"},
        StopCase{"ForOnOneLine", "for (local j = 0; clock() - start < Seconds; j++) { i += j % 3; }"},
        StopCase{"DoWhileOnOneLine", "do { i++; } while (clock() - start < Seconds);"},
        StopCase{"OneLineMakingStrings", "local s = \"\"; while (clock() - start < Seconds) { s = \"x\" + i++; }"},
        StopCase{"OneLineCatching", "while (clock() - start < Seconds) { try { i++; } catch (e) {} }"},
        StopCase{"OneLineOverAnArray", "local a = array(100, 1); while (clock() - start < Seconds) { foreach (v in a) { i += v; } }"},
        StopCase{"OneLineBelowANativeClosure", "relay(function() { while (clock() - start < Seconds) { i++; } });"},
        StopCase{"OneLineInASortComparator", "[2, 1].sort(function(a, b) { while (clock() - start < Seconds) { i++; } return 0; });"}),
    [](const auto& info) { return std::string(info.param.label); });

// A loop on one line that spends its time in a native function stops at every depth of calls,
// the depths where the native function's frame is the last that the machine has room for
// among them.
TEST(Stop, OneLineLoopsOfNativeCallsStopAtEveryDepth)
{
    for (int depth = 0; depth < 20 && !::testing::Test::HasFailure(); ++depth) {
        SCOPED_TRACE(depth);
        ExpectStoppedWithinASecond("while (clock() - start < Seconds) { i++; }", depth);
    }
}

// A stop asked for while nothing runs leaves the machine as it was.
TEST(Stop, WithoutARunChangesNothing)
{
    auto vm = MakeMachine();
    vm->RequestStop();
    EXPECT_EQ(Evaluate(*vm, "local i = 0;\nwhile (i < 1000) {\n    i++;\n}\nreturn i;"), "1000");
    EXPECT_FALSE(vm->IsBroken());
}

// A stop of every later run ends the next call before any of its script runs.
TEST(Stop, OfLaterRunsEndsTheNextCallBeforeItRuns)
{
    auto vm = MakeMachine();
    vm->RequestStop(true);
    EXPECT_THROW(vm->DoBufferAtRoot("::ran <- true;", false, "later.nut"), StoppedException);
    EXPECT_FALSE(HasRootSlot(*vm, "ran"));
    EXPECT_TRUE(vm->IsBroken());
}

} // namespace

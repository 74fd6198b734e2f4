/*
 * Checks the VirtualMachine wrapper around a Squirrel machine: stack discipline, slots, iteration,
 * error capture, native closures and the NativeAPI layer. Most tests first run FixtureScript, so
 * the root table holds known values to work on. StackDisciplineTest runs each StackCase above a
 * sentinel integer. It checks that the operation leaves exactly delta values over the top that
 * prepare produced, whether it succeeds or throws, and that any exception's Dump starts with the
 * expected text. Later suites cover call stacks of uncaught script errors, how C++ exceptions
 * thrown by native bodies become script errors, typed reads and type tags.
 */
#include "vy_gtest.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_window.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using VySquirrel::NativeAPIException;
using VySquirrel::ObjectType;
using VySquirrel::RuntimeException;
using VySquirrel::VirtualMachine;

// The script every stack case starts from.
const char* const FixtureScript =
    "number <- 7;\n"
    "list <- [10, 20, 30];\n"
    "empty <- [];\n"
    "nested <- { inner = { leaf = \"green\" } };\n"
    "class Shape { sides = 0; function area() { return 42; } }\n"
    "shape <- Shape();\n"
    "function answer() { return 42; }\n"
    "function fail() { throw \"failed on purpose\"; }\n";

// One operation's stack contract: what must be pushed before it, the call itself, and how many
// values it must leave, including when it throws.
struct StackCase {
    const char* label;
    std::function<void(VirtualMachine&)> prepare; // pushes what the operation works on
    std::function<void(VirtualMachine&)> operation;
    // The same count applies when the operation fails; some failures still leave a slot, as
    // GetByStringFromRootTableMissing does.
    int delta;            // values left above the top after prepare
    const char* failure;  // start of the Dump of the expected exception, or null
};

// Lets gtest print a case by its label rather than as raw bytes.
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.label; }

// The prepare step for operations that need nothing pushed first.
void Nothing(VirtualMachine&) {}

void PushRootValue(VirtualMachine& vm, const char* name)
{
    // Pushes the root value of that name. A missing key throws from sq_get, yet the cases expect
    // one slot to remain.
    vm.GetByStringFromRootTable(name);
}

class StackDisciplineTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackDisciplineTest, LeavesTheTopAsPromised)
{
    VirtualMachine vm(1024);
    // The result is not kept (false), so the fixture script leaves the stack as it found it.
    vm.DoBufferAtRoot(FixtureScript, false, "fixture");
    NativeAPIException* none = nullptr;
    (void)none;
    // Nothing in any case may take this sentinel away, and PushByFunctionKeepsOnlyTheTop reads it
    // back at -2.
    vm.GetNativeAPI().PushInteger(-99); // something below, which must survive
    GetParam().prepare(vm);
    // The baseline is taken after prepare, so delta counts only what the operation leaves.
    SQInteger top = vm.GetNativeAPI().GetTop();
    std::string thrown;
    try {
        GetParam().operation(vm);
    } catch (const VySquirrel::Exception& e) {
        thrown = e.Dump();
    }
    if (GetParam().failure) {
        EXPECT_EQ(thrown.substr(0, std::string(GetParam().failure).size()), GetParam().failure) << thrown;
    } else {
        EXPECT_EQ(thrown, "");
    }
    // The top must match delta whether or not the operation threw.
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top + GetParam().delta);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StackDisciplineTest,
    ::testing::Values(
        StackCase{"NewSlotOfRootTableByString", Nothing,
                  [](VirtualMachine& vm) { vm.NewSlotOfRootTableByString("fresh", [&] { vm.PushInteger(1); }); }, 0,
                  nullptr},
        StackCase{"NewSlotOfTopByStringOnInteger", [](VirtualMachine& vm) { vm.PushInteger(3); },
                  [](VirtualMachine& vm) { vm.NewIntegerSlotOfTopByString("x", 1); }, 0,
                  "class VySquirrel::ObjectHasNotSlotException : actual = Integer"},
        StackCase{"NewSlotWithNullKeyRefused", [](VirtualMachine& vm) { vm.GetNativeAPI().NewTable(); },
                  [](VirtualMachine& vm) { vm.NewSlotOfTop([&] { vm.GetNativeAPI().PushNull(); }, [&] { vm.PushInteger(1); }); },
                  0, "class VySquirrel::NativeAPIException : sq_newslot : "},
        StackCase{"SetIntegerToTopByStringExisting", [](VirtualMachine& vm) { vm.GetNativeAPI().PushRootTable(); },
                  [](VirtualMachine& vm) { vm.SetIntegerToTopByString("number", 8); }, 0, nullptr},
        StackCase{"SetIntegerToTopByStringMissing", [](VirtualMachine& vm) { vm.GetNativeAPI().PushRootTable(); },
                  [](VirtualMachine& vm) { vm.SetIntegerToTopByString("missing", 8); }, 0,
                  "class VySquirrel::NativeAPIException : sq_set : "},
        StackCase{"GetByStringFromRootTable", Nothing, [](VirtualMachine& vm) { PushRootValue(vm, "number"); }, 1, nullptr},
        StackCase{"GetByStringFromRootTableMissing", Nothing, [](VirtualMachine& vm) { PushRootValue(vm, "missing"); }, 1,
                  "class VySquirrel::NativeAPIException : sq_get : "},
        StackCase{"GetByIntegerOfContainer", Nothing,
                  [](VirtualMachine& vm) { vm.GetByInteger([&] { PushRootValue(vm, "list"); }, 2); }, 1, nullptr},
        StackCase{"GetByStringFromTop", [](VirtualMachine& vm) { PushRootValue(vm, "nested"); },
                  [](VirtualMachine& vm) { vm.GetByStringFromTop("inner"); }, 1, nullptr},
        StackCase{"GetByStringFromTopMissing", [](VirtualMachine& vm) { PushRootValue(vm, "nested"); },
                  [](VirtualMachine& vm) { vm.GetByStringFromTop("outer"); }, 0,
                  "class VySquirrel::GetOperationException : string : outer"},
        StackCase{"GetByIntegerFromTopNegative", [](VirtualMachine& vm) { PushRootValue(vm, "list"); },
                  [](VirtualMachine& vm) { vm.GetByIntegerFromTop(-1); }, 0,
                  "class VySquirrel::GetOperationException : integer : -1"},
        StackCase{"GetByStringAtBelowTop",
                  [](VirtualMachine& vm) {
                      // The integer pushed above puts the table at -2, so the operation has to
                      // reach below the top.
                      PushRootValue(vm, "nested");
                      vm.PushInteger(0);
                  },
                  [](VirtualMachine& vm) { vm.GetByStringAt(-2, "inner"); }, 1, nullptr},
        StackCase{"GetByStringPathEmpty", Nothing, [](VirtualMachine& vm) { vm.GetByStringPathFromRootTable({}); }, 1,
                  nullptr},
        StackCase{"GetByStringPath", Nothing,
                  [](VirtualMachine& vm) { vm.GetByStringPathFromRootTable({"nested", "inner", "leaf"}); }, 1, nullptr},
        StackCase{"GetByStringPathMissingKeepsWhatWasFound", Nothing,
                  [](VirtualMachine& vm) { vm.GetByStringPathFromRootTable({"nested", "outer"}); }, 1,
                  "class VySquirrel::GetOperationException : string : outer"},
        StackCase{"ToStringOf", [](VirtualMachine& vm) { vm.PushFloat(1.5f); },
                  [](VirtualMachine& vm) { EXPECT_EQ(vm.ToStringOf(), "1.5"); }, 0, nullptr},
        StackCase{"InstanceAtTopOf", [](VirtualMachine& vm) { PushRootValue(vm, "shape"); },
                  [](VirtualMachine& vm) { EXPECT_TRUE(vm.InstanceAtTopOf([&] { PushRootValue(vm, "Shape"); })); }, 0,
                  nullptr},
        StackCase{"InstanceOfNotAnInstance", Nothing,
                  [](VirtualMachine& vm) {
                      // The second value is the integer 1, not an instance, so sq_instanceof fails
                      // and nothing is left.
                      vm.InstanceOf([&] { PushRootValue(vm, "Shape"); }, [&] { vm.PushInteger(1); });
                  },
                  0, "class VySquirrel::NativeAPIException : sq_instanceof : "},
        StackCase{"CallWithReturn", Nothing,
                  [](VirtualMachine& vm) {
                      // The argument function pushes the root table as this and returns the count
                      // of arguments it pushed, 1.
                      vm.CallWithReturn([&] { PushRootValue(vm, "answer"); },
                                        [&] {
                                            vm.GetNativeAPI().PushRootTable();
                                            return 1u;
                                        });
                      // 42 is the one slot the call leaves, hence a delta of 1.
                      EXPECT_EQ(vm.GetIntegerAt(-1), 42);
                  },
                  1, nullptr},
        StackCase{"CallWithReturnFailing", Nothing,
                  [](VirtualMachine& vm) {
                      // With a return requested, the failed call still leaves one slot. The same
                      // failure without a return leaves none, as the next case shows.
                      vm.CallWithReturn([&] { PushRootValue(vm, "fail"); },
                                        [&] {
                                            vm.GetNativeAPI().PushRootTable();
                                            return 1u;
                                        });
                  },
                  1, "class VySquirrel::RuntimeException : failed on purpose"},
        StackCase{"CallWithoutReturnFailing", Nothing,
                  [](VirtualMachine& vm) {
                      vm.CallWithoutReturn([&] { PushRootValue(vm, "fail"); },
                                           [&] {
                                               vm.GetNativeAPI().PushRootTable();
                                               return 1u;
                                           });
                  },
                  0, "class VySquirrel::RuntimeException : failed on purpose"},
        StackCase{"CallOfAValueThatCannotBeCalled", Nothing,
                  [](VirtualMachine& vm) {
                      // Calling an integer fails inside the machine. Only the sq_ prefix of the
                      // failing function's name is compared.
                      vm.CallWithReturn([&] { vm.PushInteger(5); },
                                        [&] {
                                            vm.GetNativeAPI().PushRootTable();
                                            return 1u;
                                        });
                  },
                  // The machine sets no error text for it, so the text read fails in turn.
                  1, "class VySquirrel::NativeAPIException : sq_"},
        StackCase{"CallObjectOfGetByStringFromTopWithReturn", [](VirtualMachine& vm) { PushRootValue(vm, "shape"); },
                  [](VirtualMachine& vm) {
                      // The callback receives the shape instance as self, pushes it as this and
                      // returns 1 for the argument count.
                      vm.CallObjectOfGetByStringFromTopWithReturn("area", [&](VySquirrel::Object self) {
                          vm.PushObject(self);
                          return 1u;
                      });
                      // The member's result, 42, is the one slot left.
                      EXPECT_EQ(vm.GetIntegerAt(-1), 42);
                  },
                  1, nullptr},
        StackCase{"CallObjectOfGetByStringFromTopMissingMember", [](VirtualMachine& vm) { PushRootValue(vm, "shape"); },
                  [](VirtualMachine& vm) {
                      // The missing member fails before any call, so nothing is left.
                      vm.CallObjectOfGetByStringFromTopWithoutReturn("perimeter", [&](VySquirrel::Object self) {
                          vm.PushObject(self);
                          return 1u;
                      });
                  },
                  0, "class VySquirrel::GetOperationException : string : perimeter"},
        StackCase{"CallPutsWithoutPuts", Nothing, [](VirtualMachine& vm) { vm.CallPuts("x"); }, 0,
                  "class VySquirrel::NativeAPIException : sq_get : "},
        StackCase{"ArrayAppendBelowTop",
                  [](VirtualMachine& vm) {
                      // The array sits below the integer, so ArrayAppend reaches it at -2. The
                      // appended value is consumed, leaving the top where prepare put it.
                      PushRootValue(vm, "empty");
                      vm.PushInteger(0);
                  },
                  [](VirtualMachine& vm) { vm.ArrayAppend(-2, [&] { vm.PushString("x"); }); }, 0, nullptr},
        StackCase{"ArrayAppendToNonArray", [](VirtualMachine& vm) { vm.PushInteger(0); },
                  [](VirtualMachine& vm) { vm.ArrayAppendToTop([&] { vm.PushString("x"); }); }, 0,
                  "class VySquirrel::NativeAPIException : sq_arrayappend : "},
        StackCase{"NewArrayOf", Nothing,
                  [](VirtualMachine& vm) {
                      // Each element goes through the given push; the finished array of size 2 is
                      // the one value left.
                      vm.NewArrayOf<std::string>({"a", "b"}, [&](const std::string& s) { vm.PushString(s); });
                      EXPECT_EQ(vm.GetNativeAPI().GetSize(-1), 2);
                  },
                  1, nullptr},
        StackCase{"DoBufferAtRootKeep", Nothing, [](VirtualMachine& vm) { vm.DoBufferAtRoot("return 5;", true, "b"); }, 1,
                  nullptr},
        StackCase{"DoBufferAtRootCompileErrorKeep", Nothing,
                  [](VirtualMachine& vm) { vm.DoBufferAtRoot("local = ;", true, "bad.nut"); }, 1,
                  "class VySquirrel::CompilerException : bad.nut : line = (1) : column = ("},
        StackCase{"DoBufferAtRootRuntimeError", Nothing,
                  [](VirtualMachine& vm) { vm.DoBufferAtRoot("fail();", false, "b"); }, 0,
                  "class VySquirrel::RuntimeException : failed on purpose"},
        StackCase{"DoBufferAtTopUsesTheTopAsThis", [](VirtualMachine& vm) { PushRootValue(vm, "shape"); },
                  [](VirtualMachine& vm) {
                      // The pushed shape instance is this for the buffer, so this.area() gives 42.
                      vm.DoBufferAtTop("return this.area();", true, "b");
                      EXPECT_EQ(vm.GetIntegerAt(-1), 42);
                  },
                  1, nullptr},
        StackCase{"CompileBuffer", Nothing, [](VirtualMachine& vm) { vm.CompileBuffer("return 1;", "c"); }, 1, nullptr},
        StackCase{"PushByFunctionKeepsOnlyTheTop", Nothing,
                  [](VirtualMachine& vm) {
                      // Of the three pushes only the last stays, and nothing below is lost: the
                      // sentinel -99 sits right under it.
                      vm.PushByFunction([&] {
                          vm.PushInteger(1);
                          vm.PushInteger(2);
                          vm.PushInteger(3);
                      });
                      EXPECT_EQ(vm.GetIntegerAt(-1), 3);
                      EXPECT_EQ(vm.GetIntegerAt(-2), -99);
                  },
                  1, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

class MachineTest : public ::testing::Test {
protected:
    // Runs FixtureScript before each test, so every test starts from the same root values.
    void SetUp() override { vm.DoBufferAtRoot(FixtureScript, false, "fixture"); }

    // Runs a script and returns the text of its result.
    std::string Evaluate(const std::string& script)
    {
        VySquirrel::StackKeeper keeper(vm);
        vm.DoBufferAtRoot(script, true, "test.nut");
        return vm.ToStringOf();
    }

    VirtualMachine vm{1024};
};

TEST_F(MachineTest, StaticSlotOnClassAndNormalSlotOnTable)
{
    VySquirrel::StackKeeper keeper(vm);
    vm.GetByStringFromRootTable("Shape");
    // On a class the new slot is static, so both the class and a new instance see count = 3. On
    // the table nested it is an ordinary slot.
    vm.NewStaticSlotOfTopByString("count", [&] { vm.PushInteger(3); });
    // Pops Shape, so that nested is the top for the next slot.
    vm.GetNativeAPI().PopTop();
    vm.GetByStringFromRootTable("nested");
    vm.NewStaticSlotOfTopByString("extra", [&] { vm.PushInteger(4); });
    // 3 from the class, 3 from the instance and 4 from the table make 10.
    EXPECT_EQ(Evaluate("return Shape.count + Shape().count + nested.extra;"), "10");
}

TEST_F(MachineTest, TypedSlotsAndSets)
{
    VySquirrel::StackKeeper keeper(vm);
    // Each typed slot goes onto the fresh table at the top, and the two Set calls then change i to
    // 9 and s to other.
    vm.GetNativeAPI().NewTable();
    vm.NewStringSlotOfTopByString("s", "text");
    vm.NewIntegerSlotOfTopByString("i", -3);
    vm.NewFloatSlotOfTopByString("f", 0.5f);
    vm.NewBooleanSlotOfTopByString("b", true);
    vm.NewNullSlotOfTopByString("n");
    vm.SetIntegerToTopByString("i", 9);
    vm.SetStringToTopByString("s", "other");
    // Not held: the table stays alive through its stack slot until the root table takes it as
    // made.
    VySquirrel::Object made = vm.GetObjectOfTop(false);
    vm.NewSlotOfRootTableByString("made", [&] { vm.PushObject(made); });
    // Adding to a string joins the texts in turn: other, 9, 0.5, true, true.
    EXPECT_EQ(Evaluate("return made.s + made.i + made.f + made.b + (made.n == null);"), "other90.5truetrue");
}

TEST_F(MachineTest, ForEachElementOfArrayVisitsInOrder)
{
    std::vector<int32_t> seen;
    // The body sees each element on top along with its index: 10 + 0, 20 + 1 and 30 + 2.
    vm.ForEachElementOfArray([&] { vm.GetByStringFromRootTable("list"); },
                             [&](uint32_t index) { seen.push_back(vm.GetIntegerAt(-1) + static_cast<int32_t>(index)); });
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 21, 32}));
    int calls = 0;
    // An empty array never calls the body.
    vm.ForEachElementOfArray([&] { vm.GetByStringFromRootTable("empty"); }, [&](uint32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(MachineTest, ForEachKeyValueSeesKeyAndValue)
{
    SQInteger top = vm.GetNativeAPI().GetTop();
    std::string seen;
    // The body finds the key at -2 and the value on top. nested has one key, inner, whose value is
    // a table.
    vm.ForEachKeyValue([&] { vm.GetByStringFromRootTable("nested"); }, [&](VirtualMachine& machine) {
        seen += machine.GetStringAt(-2) + ":" + machine.GetTypeOfTop().ToString();
        machine.PushInteger(1); // left behind on purpose; the loop resets the top
    });
    EXPECT_EQ(seen, "inner:Table");
    // The value pushed inside the body is gone and the iteration leaves nothing behind.
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top);
}

TEST_F(MachineTest, UncaughtStringErrorCarriesCallStackAndLocals)
{
    try {
        // The source name is a Windows path that is only a label; it is never opened.
        vm.DoBufferAtRoot("function inner(a) {\n"
                          "  local f = 3.5; local s = \"abc\"; local t = {}; local n = -7; local b = false;\n"
                          "  throw \"bad thing\";\n"
                          "}\n"
                          "function outer() { inner(1); }\n"
                          "outer();\n",
                          false, "Z:\\scripts\\stack.nut");
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "bad thing");
        // inner, outer and the top-level script make at least three levels.
        ASSERT_GE(e.GetCallStack().size(), 3u);
        const auto& level = e.GetCallStack()[0];
        EXPECT_EQ(level.functionName, "inner");
        EXPECT_EQ(level.sourceName, "Z:\\scripts\\stack.nut");
        EXPECT_EQ(level.line, 3);
        std::vector<std::string> locals;
        for (const auto& local : level.locals) {
            locals.push_back(local.name + "=" + local.value);
        }
        // The machine lists a level's locals innermost declaration first.
        EXPECT_EQ(locals, (std::vector<std::string>{"b=false", "n=-7", "t=Table", "s=\"abc\"", "f=3.5", "a=1",
                                                    "this=Table"}));
        EXPECT_EQ(e.GetCallStack()[1].functionName, "outer");
        EXPECT_EQ(e.GetCallStack()[1].line, 5);
        // The message shows each level as [function()] source(line), followed by its locals
        // indented by two spaces, with CRLF line ends.
        EXPECT_NE(e.GetMessage().find("\r\n[inner()] Z:\\scripts\\stack.nut(3)\r\n  [b] false\r\n  [n] -7"),
                  std::string::npos);
    }
    // The error was thrown already, so nothing stays captured.
    EXPECT_NO_THROW(vm.RethrowCapturedError());
}

TEST_F(MachineTest, ThrownTableHasUnknownMessage)
{
    EXPECT_THROW(
        try { vm.DoBufferAtRoot("throw { code = 1 };", false, "t.nut"); } catch (const RuntimeException& e) {
            // A thrown value that is not a string gives the message unknown. The catch rethrows so
            // that EXPECT_THROW also sees the exception's type.
            EXPECT_EQ(e.GetErrorMessage(), "unknown");
            throw;
        },
        RuntimeException);
}

TEST_F(MachineTest, CaughtScriptErrorIsNotCaptured)
{
    // The script catches its own error, so the host gets a result and nothing is captured.
    EXPECT_EQ(Evaluate("try { fail(); } catch (e) { return e; }"), "failed on purpose");
    EXPECT_NO_THROW(vm.RethrowCapturedError());
}

TEST_F(MachineTest, CompileErrorIsCapturedOnceAndObserved)
{
    std::string observed;
    // The handler gets the message, source, line and column of a compile error, matching what the
    // exception carries.
    vm.SetCompilerErrorHandler([&](const std::string& message, const std::string& source, int32_t line, int32_t column) {
        observed = source + ":" + std::to_string(line) + ":" + std::to_string(column) + ":" + message;
    });
    try {
        vm.CompileBuffer("local a = 1;\nlocal b = ;\n", "C:\\x\\broken.nut");
        FAIL() << "no exception";
    } catch (const VySquirrel::CompilerException& e) {
        EXPECT_EQ(e.GetSourceName(), "C:\\x\\broken.nut");
        EXPECT_EQ(e.GetLine(), 2);
        EXPECT_GT(e.GetColumn(), 0);
        EXPECT_EQ(observed, "C:\\x\\broken.nut:2:" + std::to_string(e.GetColumn()) + ":" + e.GetErrorMessage());
    }
    EXPECT_NO_THROW(vm.RethrowCapturedError());
}

TEST_F(MachineTest, UserErrorHandlerRunsAfterTheCapture)
{
    int handled = 0;
    // The handler finds the error value on top of its machine's stack and runs once. The error
    // still reaches the host as a RuntimeException.
    vm.RegisterErrorHandler([&](VirtualMachine& machine) {
        ++handled;
        EXPECT_EQ(machine.GetStringAt(-1), "failed on purpose");
        return 0;
    });
    EXPECT_THROW(vm.DoBufferAtRoot("fail();", false, "h"), RuntimeException);
    EXPECT_EQ(handled, 1);
}

TEST_F(MachineTest, ParentWindowFallsBackToTheNullOwner)
{
    // With no parent set the machine falls back to the shared null owner; setting null later
    // restores that fallback.
    VyWindow* fallback = vm.GetParentWindow();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, &VyWindow::GetNullOwner());
    VyExtraordinarilyWindow owner(nullptr);
    vm.SetParentWindow(&owner);
    EXPECT_EQ(vm.GetParentWindow(), &owner);
    vm.SetParentWindow(nullptr);
    EXPECT_EQ(vm.GetParentWindow(), fallback);
}

TEST_F(MachineTest, FromHandleFindsTheMachine)
{
    // FromHandle maps a raw handle back to its wrapper. A null handle throws InternalException,
    // which names the source file and a line.
    EXPECT_EQ(&VirtualMachine::FromHandle(vm.GetHandle()), &vm);
    try {
        VirtualMachine::FromHandle(nullptr);
        FAIL();
    } catch (const VySquirrel::InternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "vy_squirrel_virtual_machine");
        EXPECT_EQ(e.GetLine(), 60);
    }
}

TEST_F(MachineTest, ObjectsOfTheMachineKeepValues)
{
    vm.GetByStringFromRootTable("nested");
    // Held, so the table survives both the pop and the script clearing its root slot, and it can
    // still be pushed and read.
    VySquirrel::Object nested = vm.GetObjectOfTop(true);
    vm.GetNativeAPI().PopTop();
    vm.DoBufferAtRoot("nested = null;", false, "o");
    vm.PushObject(nested);
    vm.GetByStringFromTop("inner");
    EXPECT_EQ(vm.GetTypeOfTop(), ObjectType(OT_TABLE));
    vm.GetNativeAPI().Pop(2);
    // GetNullObject gives an Object of null type.
    EXPECT_EQ(vm.GetNullObject(false).GetType(), ObjectType(OT_NULL));
}

// Native closures

class NativeClosureTest : public MachineTest {
protected:
    // Registers body under name in the root table. A nonzero count also sets the parameter check,
    // where the count includes this and the mask gives one type letter per parameter.
    void Register(const std::string& name, VirtualMachine::NativeFunction body, int32_t count = 0,
                  const std::string& mask = "")
    {
        // The push lambda captures by reference; it runs within this call, so body, name, count
        // and mask are all still alive.
        vm.NewSlotOfRootTableByString(name, [&] {
            vm.PushNativeClosure(body, name);
            if (count != 0) {
                vm.GetNativeAPI().SetParamsCheck(count, mask);
            }
        });
    }
};

TEST_F(NativeClosureTest, BodyResultIsTheScriptResult)
{
    Register("twice", [](VirtualMachine& machine) {
        // Index 1 is this, so the first script argument is at 2: 21 * 2 = 42. Returning 1 makes
        // the pushed value the result.
        machine.PushInteger(machine.GetIntegerAt(2) * 2);
        return 1;
    }, 2, ".i");
    EXPECT_EQ(Evaluate("return twice(21);"), "42");
}

TEST_F(NativeClosureTest, ParameterCheckFailsBeforeTheBody)
{
    int runs = 0;
    Register("checked", [&](VirtualMachine&) {
        ++runs;
        return 0;
    }, 2, ".i");
    // A string argument and a missing argument both fail the check (2 parameters, the second an
    // integer) before the body can run.
    EXPECT_THROW(Evaluate("return checked(\"x\");"), RuntimeException);
    EXPECT_THROW(Evaluate("return checked();"), RuntimeException);
    EXPECT_EQ(runs, 0);
}

TEST_F(NativeClosureTest, TableOfRowsBindsEachWithItsCheckAndStaticness)
{
    // A class with no instance yet: Squirrel locks a class once it has one.
    vm.DoBufferAtRoot("class Bound {}", false, "bound.nut");
    VySquirrel::StackKeeper keeper(vm);
    vm.GetByStringFromRootTable("Bound");
    // Each row gives a name, a body, a parameter count, a mask and, optionally, whether the slot
    // is static. twice needs an instance as this and an integer argument; made is static, so the
    // class itself can call it.
    vm.NewClosureSlotsOfTop({
        {"twice", [](VirtualMachine& machine) {
             machine.PushInteger(machine.GetIntegerAt(2) * 2);
             return 1;
         }, 2, "xi"},
        {"made", [](VirtualMachine& machine) {
             machine.PushString("made");
             return 1;
         }, 1, ".", true},
    });
    // 4 * 2 = 8, joined with made.
    EXPECT_EQ(Evaluate("return Bound().twice(4) + Bound.made();"), "8made");
    EXPECT_THROW(Evaluate("return Bound().twice(\"x\");"), RuntimeException);
}

TEST_F(NativeClosureTest, NativeAPIFailureBecomesACatchableScriptError)
{
    // A NativeAPIException thrown by a body becomes a script error with this text, which the
    // script can catch.
    Register("broken", [](VirtualMachine&) -> int { throw NativeAPIException("sq_getinteger", "M"); });
    EXPECT_EQ(Evaluate("try { broken(); } catch (e) { return e; }"), "Error in callback: sq_getinteger:M");
}

TEST_F(NativeClosureTest, RuntimeExceptionReachesTheCaller)
{
    Register("raise", [](VirtualMachine& machine) -> int {
        // The exception carries the machine's call stack at the time of the throw, whose first
        // level is go, the script function that called raise.
        throw RuntimeException("native refused", machine.GetCallStack());
    });
    try {
        vm.DoBufferAtRoot("function go() { raise(); }\ngo();", false, "r.nut");
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "native refused");
        ASSERT_FALSE(e.GetCallStack().empty());
        EXPECT_EQ(e.GetCallStack()[0].functionName, "go");
    }
}

// A value that a script throws below a native function of ours reaches the script's catch above
// it as that value, whatever its type.
struct ThrownValueCase {
    const char* label;
    const char* thrower;
};

void PrintTo(const ThrownValueCase& c, std::ostream* os) { *os << c.label; }

class ThrownValueTest : public NativeClosureTest, public ::testing::WithParamInterface<ThrownValueCase> {};

TEST_P(ThrownValueTest, ReachesTheCatchAsThrown)
{
    // The second case calls file.write_string, so the libraries are registered first.
    vm.RegisterStandardLibraries();
    vm.RegisterAdditionalLibrariesUtility();
    Register("relay", [](VirtualMachine& machine) -> int {
        // relay calls its first argument, the script function at stack index 2, with the root
        // table as this, so that function's throw passes through this native body.
        machine.CallWithoutReturn([&machine] { machine.GetNativeAPI().Push(2); },
                                  [&machine] {
                                      machine.GetNativeAPI().PushRootTable();
                                      return 1u;
                                  });
        return 0;
    });
    // In the second case Writer.writen throws under write_string. The catch then compares what it
    // caught with the original value.
    const std::string script = std::string("class Writer { function writen(c, f) { throw thrown; } }\n") +
                               "local caught = \"<nothing>\";\n"
                               "try { " + GetParam().thrower + "; } catch (e) { caught = e; }\n"
                               "return caught == thrown;";
    // One value of each kind: table, array, integer, string and null. == compares tables and
    // arrays by identity, so the very same object must arrive at the catch.
    for (const char* value : {"{ code = 1 }", "[1, 2]", "7", "\"text\"", "null"}) {
        SCOPED_TRACE(value);
        vm.DoBufferAtRoot(std::string("thrown <- ") + value + ";", false, "value.nut");
        EXPECT_EQ(Evaluate(script), "true");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mend, ThrownValueTest,
    ::testing::Values(ThrownValueCase{"ThroughARelay", "relay(function() { throw thrown; })"},
                      ThrownValueCase{"ThroughWriteString", "file.write_string.call(Writer(), \"a\")"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NativeClosureTest, CompileErrorOfABodyWins)
{
    Register("compile", [](VirtualMachine& machine) {
        // The host sees the compile error from inside the body, not the run-time error that the
        // failed body raises in the script.
        machine.CompileBuffer("this is not squirrel", "inner.nut");
        return 1;
    });
    EXPECT_THROW(vm.DoBufferAtRoot("compile();", false, "c.nut"), VySquirrel::CompilerException);
    // The handler's run-time error stays until a later rethrow takes it.
    EXPECT_THROW(vm.RethrowCapturedError(), RuntimeException);
    EXPECT_NO_THROW(vm.RethrowCapturedError());
}

TEST_F(NativeClosureTest, InHouseExceptionIsDescribedByTheMachine)
{
    Register("refuse", [](VirtualMachine&) -> int { throw VyInvalidOperationException(typeid(VirtualMachine)); });
    // By default a script sees the exception's Dump as its error; a describer set later changes
    // that text.
    const std::string dump = VyInvalidOperationException(typeid(VirtualMachine)).Dump();
    EXPECT_EQ(Evaluate("try { refuse(); } catch (e) { return e; }"), dump);
    vm.SetExceptionDescriber([](const VyException& e) { return "described: " + e.Dump(); });
    EXPECT_EQ(Evaluate("try { refuse(); } catch (e) { return e; }"), "described: " + dump);
}

TEST_F(NativeClosureTest, ForeignExceptionDoesNotUnwindThroughTheMachine)
{
    // A standard exception is not one of the in-house kinds. The script call fails, and the host
    // gets a RuntimeException carrying the exception's text.
    Register("foreign", [](VirtualMachine&) -> int { throw std::runtime_error("out of paper"); });
    try {
        vm.DoBufferAtRoot("foreign();", false, "f.nut");
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "out of paper");
    }
    // An in-house exception reaches the script as its description, the exception's Dump.
    Register("in_house", [](VirtualMachine&) -> int { throw VyFileAccessException("Z:\\a.wav", 2); });
    EXPECT_EQ(Evaluate("try { in_house(); } catch (e) { return e; }"),
              "class VyFileAccessException : Z:\\a.wav(errno = 2)");
    // The machine is still sound.
    EXPECT_EQ(Evaluate("return answer();"), "42");
}

TEST_F(NativeClosureTest, NegativeResultRaisesTheLastError)
{
    // ThrowError sets the error and returns a negative value; returning that from the body makes
    // the script see no as the error.
    Register("refuse", [](VirtualMachine& machine) { return static_cast<int>(machine.GetNativeAPI().ThrowError("no")); });
    EXPECT_EQ(Evaluate("try { refuse(); } catch (e) { return e; }"), "no");
}

using VySquirrel::NativeAPI;

TEST_F(NativeClosureTest, NameIsSetOnlyWhenGiven)
{
    VySquirrel::StackKeeper keeper(vm);
    NativeAPI api = vm.GetNativeAPI();
    vm.PushNativeClosure([](VirtualMachine&) { return 0; }, "named");
    // GetClosureName pushes the closure's name, or null when none was given.
    api.GetClosureName(-1);
    EXPECT_EQ(vm.GetStringAt(-1), "named");
    vm.PushNativeClosure([](VirtualMachine&) { return 0; });
    api.GetClosureName(-1);
    EXPECT_EQ(vm.GetTypeOfTop(), ObjectType(OT_NULL));
}

TEST(NativeClosureLife, ClosingTheMachineFreesEveryBodyOnce)
{
    // Each closure captures its own copy of token, so use_count counts the bodies still alive.
    auto token = std::make_shared<int>(0);
    {
        VirtualMachine vm(1024);
        for (int i = 0; i < 10; ++i) {
            vm.NewSlotOfRootTableByString("f" + std::to_string(i), [&] {
                vm.PushNativeClosure([token](VirtualMachine&) { return 0; });
            });
        }
        // One reference held here plus the ten bodies.
        EXPECT_EQ(token.use_count(), 11);
    }
    // Closing the machine destroyed each of the ten bodies, and each only once.
    EXPECT_EQ(token.use_count(), 1);
}

// The native interface

using VySquirrel::NativeAPI;

class NativeAPITest : public MachineTest {
protected:
    // Base members are built first, so the fixture's vm already exists when its NativeAPI is
    // taken.
    NativeAPI api = vm.GetNativeAPI();
};

TEST_F(NativeAPITest, GetIntegerKeepsTheLow32Bits)
{
    // 2^32 + 5 reads as 5 and -1 stays -1, so GetInteger keeps the low 32 bits as a signed number.
    sq_pushinteger(vm.GetHandle(), (SQInteger(1) << 32) + 5);
    EXPECT_EQ(api.GetInteger(-1), 5);
    sq_pushinteger(vm.GetHandle(), -1);
    EXPECT_EQ(api.GetInteger(-1), -1);
}

TEST_F(NativeAPITest, GuardedFailureNamesTheFunction)
{
    api.PushInteger(1);
    try {
        // Reading an integer as a string fails, and the failure names sq_getstring.
        api.GetString(-1);
        FAIL();
    } catch (const NativeAPIException& e) {
        EXPECT_EQ(e.GetFunctionName(), "sq_getstring");
        EXPECT_FALSE(e.GetErrorMessage().empty());
    }
    api.PushRootTable();
    api.PushString("no_such_key");
    try {
        // A missing key fails in sq_get, with a message that includes the key.
        api.Get(-2);
        FAIL();
    } catch (const NativeAPIException& e) {
        EXPECT_EQ(e.GetFunctionName(), "sq_get");
        EXPECT_NE(e.GetErrorMessage().find("no_such_key"), std::string::npos) << e.GetErrorMessage();
    }
}

TEST_F(NativeAPITest, FailedNumberAndBoolReadsNameTheirOwnFailure)
{
    struct Case {
        const char* function;
        std::function<void()> read;
        const char* message;
    };
    // The string "12" passes none of the three reads: no number, no Boolean.
    const Case cases[] = {
        {"sq_getinteger", [&] { api.GetInteger(-1); }, "the value at index -1 is String, not a number"},
        {"sq_getfloat", [&] { api.GetFloat(-1); }, "the value at index -1 is String, not a number"},
        {"sq_getbool", [&] { api.GetBool(-1); }, "the value at index -1 is String, not a Boolean"},
    };
    for (const Case& c : cases) {
        // A stale error from an earlier, unrelated failure must not be what the read reports.
        sq_throwerror(vm.GetHandle(), "the index 'Converter' does not exist");
        api.PushString("12");
        SQInteger top = sq_gettop(vm.GetHandle());
        try {
            c.read();
            ADD_FAILURE() << c.function;
        } catch (const NativeAPIException& e) {
            EXPECT_EQ(e.GetFunctionName(), c.function);
            EXPECT_EQ(e.GetErrorMessage(), c.message);
        }
        // A failed read leaves the stack top unchanged.
        EXPECT_EQ(sq_gettop(vm.GetHandle()), top) << c.function;
        api.PopTop();
    }
    // A real Boolean still reads after the failures.
    sq_pushbool(vm.GetHandle(), SQTrue);
    EXPECT_TRUE(api.GetBool(-1));
    api.PopTop();
}

TEST_F(NativeAPITest, StringsKeepTheirZeroBytes)
{
    // The length comes from the std::string, so the zero byte is kept and the size is 3.
    api.PushString(std::string("a\0b", 3));
    EXPECT_EQ(api.GetSize(-1), 3);
    EXPECT_EQ(api.GetString(-1), std::string("a\0b", 3));
}

TEST_F(NativeAPITest, VersionWithoutAMachine)
{
    // The version is static, so no machine is needed to read it.
    EXPECT_EQ(NativeAPI::GetVersion(), 310);
}

TEST_F(NativeAPITest, LocalPastTheLastIsEmpty)
{
    // Either argument past what exists gives an empty name rather than an error.
    EXPECT_EQ(api.GetLocal(0, 100), "");
    EXPECT_EQ(api.GetLocal(50, 0), "");
}

TEST_F(NativeAPITest, TypeTagsSeparateClasses)
{
    struct Mine {};
    struct Other {};
    SQUserPointer mine = VySquirrel::GetTypeTagOf(typeid(Mine)).Get();
    vm.GetByStringFromRootTable("Shape");
    // The tag goes on the class Shape. An instance of its subclass Square passes the check for
    // Mine, which shows the tag is inherited, but fails the check for Other.
    api.SetTypeTag(-1, mine);
    EXPECT_EQ(NativeAPI::GetObjTypeTag(api.GetStackObj(-1)), mine);
    api.PopTop();
    vm.DoBufferAtRoot("class Square extends Shape {} square <- Square();", false, "s");
    vm.GetByStringFromRootTable("square");
    EXPECT_NO_THROW(api.GetInstanceUp(-1, mine));
    EXPECT_THROW(api.GetInstanceUp(-1, VySquirrel::GetTypeTagOf(typeid(Other)).Get()), NativeAPIException);
    api.PushInteger(3);
    try {
        // An integer has no type tag, so asking for one throws with the message shown.
        NativeAPI::GetObjTypeTag(api.GetStackObj(-1));
        FAIL();
    } catch (const NativeAPIException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "object is not instance or user data or class");
    }
}

} // namespace

/*
 * Tests SquirrelVMBase on its own: how print, puts and error reach the output function, which
 * libraries and tables a machine registers, and how product functions find the SquirrelVMBase they
 * run on. Output records each call of an output function as one element, so tests can check both
 * the text and how it was split. RegisterWhoAmI and WhoAmI add and call a product function that
 * returns its own machine as a user pointer, which lets two machines be told apart.
 * RegisterFailing adds the two ways a product function can fail. A plain VirtualMachine shows that
 * product functions and FromHandle refuse machines that are not a SquirrelVMBase.
 */
#include "vy_gtest.h"
#include "common/exception.h"
#include "common_script/squirrel_vm_base.h"
#include "vyl/vy_window.h"

#include <string>
#include <vector>

namespace {

using VELKARO::SquirrelVMBase;
using VySquirrel::StackKeeper;

// What an output function received, one element per call.
struct Output {
    std::vector<std::string> calls;
    SquirrelVMBase::OutputFunction Function()
    {
        return [this](const std::string& text) { calls.push_back(text); };
    }
    std::string Joined() const
    {
        std::string all;
        for (const auto& call : calls) {
            all += call;
        }
        return all;
    }
};

// Runs the script with its return value kept and gives that value as text.
std::string Evaluate(SquirrelVMBase& vm, const std::string& script)
{
    StackKeeper keeper(vm);
    vm.DoBufferAtRoot(script, true, "test.nut");
    return vm.ToStringOf();
}

TEST(SquirrelVMBase, PrintAndErrorReachTheOutputUnchanged)
{
    SquirrelVMBase vm(nullptr);
    vm.Initialize();
    Output output;
    vm.SetOutputFunction(output.Function());
    // The texts contain format directives; getting them back unchanged shows that the text is not
    // used as a format string.
    Evaluate(vm, "print(\"100% %s %d done\"); error(\"%n%%\");");
    EXPECT_EQ(output.calls, (std::vector<std::string>{"100% %s %d done", "%n%%"}));
}

TEST(SquirrelVMBase, LongTextArrivesWholeInOneCall)
{
    SquirrelVMBase vm(nullptr);
    Output output;
    vm.SetOutputFunction(output.Function());
    // 10000 repetitions of 10 characters build a 100000-character string, which must arrive in a
    // single call.
    Evaluate(vm, "local s = \"\"; for (local i = 0; i < 10000; ++i) s += \"0123456789\"; print(s);");
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0].size(), 100000u);
    EXPECT_EQ(output.calls[0].substr(99990), "0123456789");
}

TEST(SquirrelVMBase, NothingIsPrintedBeforeTheOutputIsSet)
{
    SquirrelVMBase vm(nullptr);
    // With no output function set, printing is dropped without error and the script still returns
    // 1.
    EXPECT_EQ(Evaluate(vm, "print(\"lost\"); puts(\"lost too\"); error(\"gone\"); return 1;"), "1");
    Output output;
    vm.SetOutputFunction(output.Function());
    Evaluate(vm, "print(\"kept\");");
    EXPECT_EQ(output.calls, (std::vector<std::string>{"kept"}));
    // Setting nullptr goes back to dropping output.
    vm.SetOutputFunction(nullptr);
    Evaluate(vm, "print(\"dropped again\");");
    EXPECT_EQ(output.calls.size(), 1u);
}

TEST(SquirrelVMBase, EveryLibraryIsRegistered)
{
    SquirrelVMBase vm(nullptr);
    Output output;
    vm.SetOutputFunction(output.Function());
    // blob(4).len() is 4, sqrt(16) is 4 and format gives "2" of length 1, so puts prints 9, with
    // the newline arriving as a separate call.
    Evaluate(vm, "puts(blob(4).len() + sqrt(16).tointeger() + format(\"%d\", 2).len());");
    EXPECT_EQ(output.calls, (std::vector<std::string>{"9", "\n"}));
    // Looking up a missing member would fail the script, so a length of 6 shows that all six
    // library members exist.
    EXPECT_EQ(Evaluate(vm, "return [file.write_string, file.read_line, mkdir, getenv, MessageBox.YesNo,"
                           " Path.basename].len();"),
              "6");
}

TEST(SquirrelVMBase, OwnerIsTheParentOfScriptDialogs)
{
    VyExtraordinarilyWindow owner(nullptr);
    SquirrelVMBase owned(&owner);
    EXPECT_EQ(owned.GetParentWindow(), &owner);
    SquirrelVMBase alone(nullptr);
    // Without an owner, GetParentWindow gives the shared null owner instead of a null pointer.
    EXPECT_EQ(alone.GetParentWindow(), &VyWindow::GetNullOwner());
}

// A product function that tells which machine it was given.
void RegisterWhoAmI(SquirrelVMBase& vm)
{
    StackKeeper keeper(vm);
    vm.GetNativeAPI().PushRootTable();
    // The closure receives the machine it runs on, pushes that machine's address and returns 1,
    // the count of values it returns.
    vm.NewProductFunctionSlotOfTopByString(
        "who_am_i",
        [](SquirrelVMBase& machine) {
            machine.PushUserPointer(&machine);
            return 1;
        },
        1, ".");
}

SquirrelVMBase* WhoAmI(SquirrelVMBase& vm)
{
    StackKeeper keeper(vm);
    vm.DoBufferAtRoot("return who_am_i();", true, "who.nut");
    // The result stays on the kept stack and is read as a user pointer from its top.
    return static_cast<SquirrelVMBase*>(vm.GetUserPointerAt(-1));
}

TEST(SquirrelVMBase, TwoMachinesKeepTheirOutputsAndTheirFunctions)
{
    SquirrelVMBase main(nullptr);
    auto conversion = std::make_unique<SquirrelVMBase>(nullptr);
    Output mainOutput;
    Output conversionOutput;
    main.SetOutputFunction(mainOutput.Function());
    conversion->SetOutputFunction(conversionOutput.Function());
    RegisterWhoAmI(main);
    RegisterWhoAmI(*conversion);
    Evaluate(main, "print(\"main\");");
    Evaluate(*conversion, "print(\"conversion\");");
    EXPECT_EQ(mainOutput.calls, (std::vector<std::string>{"main"}));
    EXPECT_EQ(conversionOutput.calls, (std::vector<std::string>{"conversion"}));
    EXPECT_EQ(WhoAmI(main), &main);
    EXPECT_EQ(WhoAmI(*conversion), conversion.get());
    EXPECT_EQ(SquirrelVMBase::FromHandle(main.GetHandle()), &main);
    EXPECT_EQ(SquirrelVMBase::FromVirtualMachine(*conversion), conversion.get());

    // The handle is saved before its machine is destroyed. FromHandle must then throw
    // InternalException instead of returning the freed machine, while main still resolves to
    // itself.
    HSQUIRRELVM gone = conversion->GetHandle();
    conversion.reset();
    EXPECT_THROW(SquirrelVMBase::FromHandle(gone), VELKARO::InternalException);
    EXPECT_EQ(WhoAmI(main), &main);
}

TEST(SquirrelVMBase, UnknownHandleNamesThisUnit)
{
    VySquirrel::VirtualMachine plain(1024);
    try {
        SquirrelVMBase::FromHandle(plain.GetHandle());
        FAIL() << "no exception";
    } catch (const VELKARO::InternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "squirrel_vm_base");
    }
}

TEST(SquirrelVMBase, ProductFunctionOnAPlainMachineFailsAsAScriptError)
{
    VySquirrel::VirtualMachine plain(1024);
    {
        StackKeeper keeper(plain);
        plain.GetNativeAPI().PushRootTable();
        // ConvertClosure makes a closure that can be registered on a plain machine; calling it
        // fails the base lookup, and the caught error names squirrel_vm_base.
        plain.NewClosureSlotOfTopByString("product", SquirrelVMBase::ConvertClosure([](SquirrelVMBase&) { return 0; }),
                                          1, ".");
    }
    StackKeeper keeper(plain);
    plain.DoBufferAtRoot("try { product(); } catch (e) { return e; } return \"<none>\";", true, "plain.nut");
    EXPECT_NE(plain.ToStringOf().find("squirrel_vm_base"), std::string::npos) << plain.ToStringOf();
}

// The two error forms of a product function.
void RegisterFailing(SquirrelVMBase& vm)
{
    StackKeeper keeper(vm);
    vm.GetNativeAPI().PushRootTable();
    // returned_error returns the value of ThrowError.
    vm.NewProductFunctionSlotOfTopByString(
        "returned_error",
        [](SquirrelVMBase& machine) { return static_cast<int>(machine.GetNativeAPI().ThrowError("returned 50%")); },
        1, ".");
    // thrown_error is declared to return int but leaves through ThrowScriptError.
    vm.NewProductFunctionSlotOfTopByString(
        "thrown_error", [](SquirrelVMBase& machine) -> int { machine.ThrowScriptError("thrown 50%"); }, 1, ".");
}

TEST(SquirrelVMBase, ScriptErrorsOfProductFunctionsCanBeCaught)
{
    SquirrelVMBase vm(nullptr);
    RegisterFailing(vm);
    // Both forms become script errors that a try can catch, and the % in the message stays
    // unchanged.
    EXPECT_EQ(Evaluate(vm, "try { returned_error(); } catch (e) { return e; }"), "returned 50%");
    EXPECT_EQ(Evaluate(vm, "try { thrown_error(); } catch (e) { return e; }"), "thrown 50%");
}

TEST(SquirrelVMBase, UncaughtThrownErrorReachesTheCallerWithItsCallStack)
{
    SquirrelVMBase vm(nullptr);
    RegisterFailing(vm);
    Evaluate(vm, "function caller() { local here = 5; thrown_error(); }");
    try {
        vm.DoBufferAtRoot("caller();", false, "uncaught.nut");
        FAIL() << "no exception";
    } catch (const VySquirrel::RuntimeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "thrown 50%");
        // The thrown form carries the call stack, with the script function caller as its first
        // frame.
        ASSERT_FALSE(e.GetCallStack().empty());
        EXPECT_EQ(e.GetCallStack()[0].functionName, "caller");
    }
    try {
        vm.DoBufferAtRoot("returned_error();", false, "uncaught.nut");
        FAIL() << "no exception";
    } catch (const VySquirrel::RuntimeException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "returned 50%");
    }
}

TEST(SquirrelVMBase, InitializeLeavesTheStackAndTheLibraries)
{
    SquirrelVMBase vm(nullptr);
    // Initialize pushes and pops in balance, so the stack top is the same before and after.
    SQInteger top = vm.GetNativeAPI().GetTop();
    vm.Initialize();
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top);
    EXPECT_EQ(Evaluate(vm, "return typeof Path + typeof MessageBox;"), "tabletable");
    // Thirteen globals registered by Initialize; a missing one would make this lookup fail.
    EXPECT_EQ(Evaluate(vm, "return [VELKARO.system, ConvertException, BmsDescriptionException, ErrorLevel.Fatal,"
                           " NormalizeKind.Peak, SubMenu, UserInputDialog, UserInputDialogNumber, Utility, BmsData,"
                           " Parser, Wave, StringTable].len();"),
              "13");
    // BmsDescriptionException derives directly from ConvertException.
    EXPECT_EQ(Evaluate(vm, "return BmsDescriptionException.getbase() == ConvertException;"), "true");
    EXPECT_STREQ(SquirrelVMBase::BaseScriptName, "velkaro.base.nut");
}

} // namespace

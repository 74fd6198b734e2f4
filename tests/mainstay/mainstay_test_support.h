// A converter script machine with the table Main, for the tests of the converter's scripts.
#pragma once

#include "vy_gtest.h"
#include "common/string_table.h"
#include "mainstay/entry.h"
#include "mainstay/main_squirrel_vm.h"
#include "vyl/vy_squirrel_virtual_machine.h"

#include <string>

namespace MainstayTest {

class MainVMTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        vm.Initialize();
        vm.SetOutputFunction([this](const std::string& text) { printed += text; });
        vm.InitializeForMainstay();
    }

    // Runs the text in the root table; a script error fails the test with its message.
    void Run(const std::string& text)
    {
        try {
            vm.DoBufferAtRoot(text, false, "test");
        } catch (const VySquirrel::RuntimeException& e) {
            ADD_FAILURE() << e.GetErrorMessage() << "\n" << e.GetDetail();
        } catch (const VySquirrel::Exception& e) {
            ADD_FAILURE() << e.Dump();
        }
    }

    // The value of the expression as text ("null" for null).
    std::string Evaluate(const std::string& expression)
    {
        VySquirrel::StackKeeper keeper(vm);
        vm.DoBufferAtRoot("return " + expression + ";", true, "test");
        return vm.ToStringOf();
    }

    // The error message that the statement fails with; empty when it does not fail.
    std::string ErrorOf(const std::string& statement)
    {
        try {
            vm.DoBufferAtRoot(statement, false, "test");
        } catch (const VySquirrel::RuntimeException& e) {
            return e.GetErrorMessage();
        }
        return std::string();
    }

    // Gives the entry its script instance and makes that instance the root slot of the name.
    void Expose(const std::string& name, VELKARO::Mainstay::Entry& entry)
    {
        vm.CallEntryConstructorAndPushIt(&entry);
        vm.NewSlotOfRootTableByString(name, [&] { vm.PushObject(*entry.GetScriptObject()); });
    }

    VELKARO::Mainstay::SquirrelVM vm{nullptr};
    std::string printed;
};

} // namespace MainstayTest

// A converter script machine with the table Main, for the tests of the converter's scripts.
#pragma once

#include "vy_gtest.h"
#include "common_script/script_test_support.h"
#include "common/string_table.h"
#include "dialogs/entry.h"
#include "dialogs/main_squirrel_vm.h"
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

    void Run(const std::string& text) { ScriptTest::RunIn(vm, text); }
    std::string Evaluate(const std::string& expression) { return ScriptTest::EvaluateIn(vm, expression); }
    std::string ErrorOf(const std::string& statement) { return ScriptTest::ErrorIn(vm, statement); }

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

// A program's script machine base with the product's script API, a folder of the running test's own
// and the script files of these tests.
#pragma once

#include "vy_gtest.h"
#include "common_script/script_api.h"
#include "common_script/squirrel_vm_base.h"
#include "common/string_table.h"
#include "tests/support/test_files.h"
#include "vyl/vy_squirrel_virtual_machine.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ScriptTest {

using VySquirrel::VirtualMachine;

// Windows path syntax inside a Squirrel string literal.
inline std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '\\' ? std::string("\\\\") : c == '"' ? std::string("\\\"") : std::string(1, c);
    }
    return quoted + "\"";
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

inline void PutUInt32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

inline void PutUInt16(std::string& bytes, uint16_t value)
{
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>(value >> 8);
}

// A 16-bit PCM WAV file of the values (interleaved when stereo).
inline std::string WavBytes(uint16_t channels, uint32_t rate, const std::vector<int16_t>& values)
{
    std::string bytes = "RIFF";
    PutUInt32(bytes, static_cast<uint32_t>(36 + 2 * values.size()));
    bytes += "WAVEfmt ";
    PutUInt32(bytes, 16);
    PutUInt16(bytes, 1);
    PutUInt16(bytes, channels);
    PutUInt32(bytes, rate);
    PutUInt32(bytes, rate * channels * 2);
    PutUInt16(bytes, static_cast<uint16_t>(channels * 2));
    PutUInt16(bytes, 16);
    bytes += "data";
    PutUInt32(bytes, static_cast<uint32_t>(2 * values.size()));
    for (int16_t value : values) {
        PutUInt16(bytes, static_cast<uint16_t>(value));
    }
    return bytes;
}

// Runs the text in the machine's root table; a script error fails the test with its message.
inline void RunIn(VirtualMachine& vm, const std::string& text)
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
inline std::string EvaluateIn(VirtualMachine& vm, const std::string& expression)
{
    VySquirrel::StackKeeper keeper(vm);
    vm.DoBufferAtRoot("return " + expression + ";", true, "test");
    return vm.ToStringOf();
}

// The error message that the statement fails with; empty when it does not fail.
inline std::string ErrorIn(VirtualMachine& vm, const std::string& statement)
{
    try {
        vm.DoBufferAtRoot(statement, false, "test");
    } catch (const VySquirrel::RuntimeException& e) {
        return e.GetErrorMessage();
    }
    return std::string();
}

class ScriptApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/' || c == '\\' || c == ':' || c == ' ') {
                c = '_';
            }
        }
        folder = VyTest::MakeTempDirectory("script-" + name);

        VELKARO::StringTable::LoadLanguageDll("english.dll");
        vm.Initialize();
        // What scripts print is kept for the test to read.
        vm.SetOutputFunction([this](const std::string& text) { printed += text; });
        Run("work_folder <- " + Quoted(folder) + ";");
    }

    void Run(const std::string& text) { RunIn(vm, text); }

    // Runs the helpers and then the named file of tests/common_script/scripts.
    void RunScriptFile(const std::string& name)
    {
        for (const std::string& file : {std::string("helpers.nut"), name}) {
            try {
                vm.DoFile(std::string(VY_TEST_SOURCE_DIR) + "/tests/common_script/scripts/" + file, false);
            } catch (const VySquirrel::RuntimeException& e) {
                ADD_FAILURE() << file << ": " << e.GetErrorMessage() << "\n" << e.GetDetail();
                return;
            } catch (const VySquirrel::Exception& e) {
                ADD_FAILURE() << file << ": " << e.Dump();
                return;
            }
        }
    }

    std::string Evaluate(const std::string& expression) { return EvaluateIn(vm, expression); }
    std::string ErrorOf(const std::string& statement) { return ErrorIn(vm, statement); }

    std::string InFolder(const std::string& name) const { return folder + "\\" + name; }

    VELKARO::SquirrelVMBase vm{nullptr};
    std::string folder;
    std::string printed;
};

} // namespace ScriptTest

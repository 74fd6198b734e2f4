// The script libraries that every machine gets after Squirrel's standard ones, and the
// utility library: puts, mkdir, and line-wise text on the io library's file class.
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_utility.h"

#include <shlobj.h>

#include <vector>

namespace VySquirrel {

namespace {

// The format character of readn and writen for one byte.
const int32_t ByteFormat = 'c';

// puts (value): print of the root table, looked up at each call, then a line break.
int Puts(VirtualMachine& vm)
{
    NativeAPI api = vm.GetNativeAPI();
    vm.CallWithoutReturn([&] { vm.GetByStringFromRootTable("print"); },
                         [&] {
                             api.PushRootTable();
                             api.Push(2);
                             return 2u;
                         });
    vm.CallPrint("\n");
    return 0;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(1024);
    DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        // A deeper folder than the usual buffer holds: ask again with its size.
        buffer.resize(length + 1);
        length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    return std::string(buffer.data(), length < buffer.size() ? length : 0);
}

// mkdir (path): true when made, false when the folder was there already.
int MakeDirectory(VirtualMachine& vm)
{
    std::string path = vm.GetStringAt(-1);
    vm.GetNativeAPI().PopTop();
    if (VyPath::IsRelative(path)) {
        path = CurrentDirectory() + "\\" + path;
    }
    if (VyPath::IsDirectory(path)) {
        vm.PushBool(false);
        return 1;
    }
    int result = ::SHCreateDirectoryExA(nullptr, path.c_str(), nullptr);
    if (result != ERROR_SUCCESS) {
        vm.ThrowScriptError(VyUtility::GetLastErrorMessage(static_cast<uint32_t>(result)));
    }
    vm.PushBool(true);
    return 1;
}

// write_string (text): one writen of this per byte.
int WriteString(VirtualMachine& vm)
{
    NativeAPI api = vm.GetNativeAPI();
    Object self = vm.GetObjectAt(1, true);
    vm.ForEachKeyValue([&] { api.Push(2); },
                       [&](VirtualMachine& machine) {
                           int32_t character = machine.GetIntegerAt(-1);
                           machine.PushObject(self);
                           machine.CallObjectOfGetByStringFromTopWithoutReturn("writen", [&](Object object) {
                               machine.PushObject(object);
                               machine.PushInteger(character);
                               machine.PushInteger(ByteFormat);
                               return 3u;
                           });
                       });
    return 0;
}

// read_line (): the bytes up to and including the next line feed, one readn of this per byte.
// The last line of a file may lack its line feed; it is returned as it is, and only a read
// that finds nothing at all fails.
int ReadLine(VirtualMachine& vm)
{
    NativeAPI api = vm.GetNativeAPI();
    std::string line;
    for (;;) {
        int32_t byte = 0;
        try {
            StackKeeper keeper(vm);
            api.Push(1);
            vm.GetByStringFromTop("readn");
            api.Push(1);
            api.PushInteger(ByteFormat);
            // Without raising: the end of the file is an answer here, not yet an error.
            api.Call(2, true, false);
            byte = vm.GetIntegerAt(-1);
        } catch (const NativeAPIException& e) {
            if (e.GetFunctionName() != "sq_call") {
                throw;
            }
            if (line.empty()) {
                // The read's own error, as the script would have seen it from readn.
                api.GetLastError();
                return static_cast<int>(api.ThrowObject());
            }
            break;
        }
        line.push_back(static_cast<char>(byte & 0xFF));
        if ((byte & 0xFF) == '\n') {
            break;
        }
    }
    vm.PushString(line);
    return 1;
}

} // namespace

void VirtualMachine::NewClosureSlotOfTopByString(const std::string& name, NativeFunction body,
                                                 int32_t parameterCount, const std::string& typeMask, bool isStatic)
{
    NewSlotOfTopByString(
        name,
        [&] {
            PushNativeClosure(std::move(body));
            GetNativeAPI().SetParamsCheck(parameterCount, typeMask);
        },
        isStatic);
}

void VirtualMachine::NewClosureSlotsOfTop(const std::vector<ClosureRow>& rows)
{
    for (const ClosureRow& row : rows) {
        NewClosureSlotOfTopByString(row.name, row.body, row.parameterCount, row.typeMask, row.isStatic);
    }
}

void VirtualMachine::ThrowScriptError(const std::string& message)
{
    GetNativeAPI().ThrowError(message);
    throw RuntimeException(message, GetCallStack());
}

void VirtualMachine::RegisterAllLibraries()
{
    RegisterStandardLibraries();
    RegisterAdditionalLibrariesUtility();
    RegisterAdditionalLibrariesMessageBox();
    RegisterAdditionalLibrariesPath();
    RegisterAdditionalLibrariesFileDialog();
}

void VirtualMachine::RegisterAdditionalLibrariesUtility()
{
    StackKeeper keeper(*this);
    GetNativeAPI().PushRootTable();
    NewClosureSlotsOfTop({
        {"puts", Puts, 2, "t."},
        {"mkdir", MakeDirectory, 2, "ts"},
    });
    GetByStringFromTop("file");
    NewClosureSlotsOfTop({
        {"write_string", WriteString, 2, "xs"},
        {"read_line", ReadLine, 1, "x"},
    });
}

} // namespace VySquirrel

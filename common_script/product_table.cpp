// The table VELKARO: commands and programs, the shell, environment strings, chart words,
// preview playback and folder listings.
#include "common_script/script_api.h"
#include "common_script/script_builder.h"

#include "base/word.h"
#include "core/direct_sound_stream.h"
#include "vyl/vy_directory.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_process.h"
#include "vyl/vy_utility.h"
#include "vyl/vy_window.h"
#include "vyl/vy_windows_handle_holder.h"

#include <shellapi.h>

#include <cstring>

namespace VELKARO {
namespace ScriptApi {

namespace {

const char* const SourceName = "common\\script\\product_table";
const char* const CreateProcessError = "CreateProcess Error";

// A raw handle that is closed when the scope is left, however that happens. The holder keeps
// the Handle object, not its value: making it uninheritable replaces the value.
using HandleCloser = VyUtility::ScopedHandleHolder<VyProcess::Handle*>;

void CloseProcessHandle(VyProcess::Handle* handle)
{
    handle->Close();
}

// After a completed wait the process has ended, so every code it reports is its own, also
// 259, which the general reader would take for a process still running.
int32_t ExitCodeOfEndedProcess(VyProcess& process)
{
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.GetHandle(), &code)) {
        throw VyWindowsSystemCallException("::GetExitCodeProcess", ::GetLastError(), SourceName, 46);
    }
    return static_cast<int32_t>(code);
}

int RunSystem(VirtualMachine& vm)
{
    const std::string command = PopString(vm);

    VyProcess::Pipe pipe(true, 0);
    const HandleCloser readCloser(&pipe.GetReadHandle(), CloseProcessHandle);
    const HandleCloser writeCloser(&pipe.GetWriteHandle(), CloseProcessHandle);
    VyProcess::Handle errorWrite;
    const HandleCloser errorCloser(&errorWrite, CloseProcessHandle);
    pipe.GetWriteHandle().DuplicateTo(errorWrite, true);
    // The child must not inherit the end we read from, or reading would never end.
    pipe.GetReadHandle().SetInheritable(false);

    VyProcess::CreateInfo info("cmd.exe");
    info.arguments = "/C " + command;
    info.inheritHandles = true;
    info.useStandardHandles = true;
    info.standardInput = ::GetStdHandle(STD_INPUT_HANDLE);
    info.standardOutput = pipe.GetWriteHandle().Get();
    info.standardError = errorWrite.Get();
    info.showCommand = SW_HIDE;

    VyProcess process;
    try {
        process.Create(info);
    } catch (const VyWindowsSystemCallException&) {
        vm.ThrowScriptError(CreateProcessError);
    }
    // Reading ends once the child and whatever it started have closed their copies.
    pipe.GetWriteHandle().Close();
    errorWrite.Close();

    char buffer[1024 + 1];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(pipe.GetReadHandle().Get(), buffer, 1024, &read, nullptr)) {
            break;
        }
        buffer[read] = '\0';
        vm.CallPrint(std::string(buffer, std::strlen(buffer)));
    }
    process.Wait();
    vm.PushInteger(ExitCodeOfEndedProcess(process));
    return 1;
}

int RunCreateProcess(VirtualMachine& vm)
{
    const bool wait = PopBool(vm);
    const int32_t showCommand = PopInteger(vm);
    VyProcess::CreateInfo info;
    PopOptionalString(vm, info.currentDirectory);
    PopOptionalString(vm, info.arguments);
    info.applicationPath = PopString(vm);
    info.showCommand = showCommand;

    VyProcess process;
    int32_t exitCode = 0;
    try {
        process.Create(info);
        if (!wait) {
            return 0;
        }
        process.Wait();
        exitCode = ExitCodeOfEndedProcess(process);
    } catch (const VyWindowsSystemCallException&) {
        vm.ThrowScriptError(CreateProcessError);
    }
    vm.PushInteger(exitCode);
    return 1;
}

int RunShellExecute(VirtualMachine& vm)
{
    std::string folder;
    const bool hasFolder = PopOptionalString(vm, folder);
    std::string parameters;
    const bool hasParameters = PopOptionalString(vm, parameters);
    const std::string file = PopString(vm);
    const std::string operation = PopString(vm);
    HWND owner = vm.GetParentWindow()->GetHandle();
    HINSTANCE result = ::ShellExecuteA(owner, operation.c_str(), file.c_str(),
                                       hasParameters ? parameters.c_str() : nullptr,
                                       hasFolder ? folder.c_str() : nullptr, SW_SHOWNORMAL);
    vm.PushBool(reinterpret_cast<INT_PTR>(result) > 32);
    return 1;
}

int ExpandEnvironmentString(VirtualMachine& vm)
{
    vm.PushString(VyUtility::ExpandEnvironmentStrings(PopString(vm)));
    return 1;
}

int IntegerToWordString(VirtualMachine& vm)
{
    const BL::Word word(PopInteger(vm));
    vm.PushString(word.ToString());
    return 1;
}

int WordStringToInteger(VirtualMachine& vm)
{
    const BL::Word word(PopString(vm));
    vm.PushInteger(word.GetValue());
    return 1;
}

// The sound device's window: the machine's parent window, or the desktop for a machine
// that has none.
const VyWindow& SoundWindow(VirtualMachine& vm)
{
    const VyWindow* parent = vm.GetParentWindow();
    return parent->GetHandle() ? *parent : VyWindow::GetDesktop();
}

// Volume in percent; a negative one is taken as silence rather than as a huge unsigned number.
uint32_t PopVolume(VirtualMachine& vm)
{
    const int32_t volume = PopInteger(vm);
    return volume < 0 ? 0 : static_cast<uint32_t>(volume);
}

int PlayWavFileAsync(VirtualMachine& vm)
{
    const uint32_t volume = PopVolume(vm);
    const std::string path = PopString(vm);
    Core::DirectSoundStream::Player::PlayWavFileAsync(SoundWindow(vm), path, volume);
    return 0;
}

int PlayOggFileAsync(VirtualMachine& vm)
{
    const uint32_t volume = PopVolume(vm);
    const std::string path = PopString(vm);
    Core::DirectSoundStream::Player::PlayOggFileAsync(SoundWindow(vm), path, volume);
    return 0;
}

int GetDirectoryEntries(VirtualMachine& vm)
{
    const VyDirectory directory(PopString(vm));
    vm.NewArrayOf<std::string>(directory.GetEntries("*", VyDirectory::AllFilter),
                               [&vm](const std::string& path) { vm.PushString(path); });
    return 1;
}

void PushShowStateTable(VirtualMachine& vm)
{
    PushNewTable(vm);
    for (const auto& [value, name] : VyWindow::GetShowCommandTable().GetValueToName()) {
        vm.NewIntegerSlotOfTopByString(name, value);
    }
}

} // namespace

void PushVelkaroTable(VirtualMachine& vm)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewTable(vm);
    vm.NewSlotOfTopByString("ShowState", [&vm] { PushShowStateTable(vm); });
    NewFunctionSlotsOfTop(vm, {
        {"system", RunSystem, 2, ".s"},
        {"create_process", RunCreateProcess, 6, ".ss|os|oib"},
        {"shell_execute", RunShellExecute, 5, ".sss|os|o"},
        {"expand_environment_string", ExpandEnvironmentString, 2, ".s"},
        {"integer_to_word_string", IntegerToWordString, 2, "ti"},
        {"word_string_to_integer", WordStringToInteger, 2, "ts"},
        {"play_wav_file_async", PlayWavFileAsync, 3, "tsi"},
        {"play_ogg_file_async", PlayOggFileAsync, 3, "tsi"},
        {"get_directory_entries", GetDirectoryEntries, 2, "ts"},
    });
}

} // namespace ScriptApi
} // namespace VELKARO

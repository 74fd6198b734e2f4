/*
 * Starts and controls a child process. Handle owns a HANDLE, with INVALID_HANDLE_VALUE meaning
 * empty, and can replace or copy it with a duplicate of chosen inheritance. Pipe makes the two
 * ends of an anonymous pipe as Handles, ready to hand to a child as standard handles. Create
 * builds the command line and flags from CreateInfo, starts the child and keeps its process and
 * thread handles and IDs. The calls that work on the child first pass CheckCreated, which throws
 * when no child is held; the destructor closes both handles.
 */
#include "vyl/vy_process.h"
#include "vyl/vy_exception.h"

#include <typeinfo>
#include <vector>

namespace {

HANDLE DuplicateWithInheritance(HANDLE source, bool inheritable)
{
    HANDLE process = ::GetCurrentProcess();
    HANDLE copy = INVALID_HANDLE_VALUE;
    // The copy stays in this process with the same access; only the inheritance flag can differ.
    // The caller owns the copy.
    if (!::DuplicateHandle(process, source, process, &copy, 0, inheritable, DUPLICATE_SAME_ACCESS)) {
        throw VyWindowsSystemCallException("::DuplicateHandle", ::GetLastError(), "vy_process", 71);
    }
    return copy;
}

} // namespace

void VyProcess::Handle::Close()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

void VyProcess::Handle::SetInheritable(bool inheritable)
{
    // Duplicating before closing means a failed duplicate throws while the old handle is still
    // held.
    HANDLE copy = DuplicateWithInheritance(handle_, inheritable);
    Close();
    handle_ = copy;
}

void VyProcess::Handle::DuplicateTo(Handle& target, bool inheritable) const
{
    // The copy belongs to target; this object keeps its own handle.
    target.handle_ = DuplicateWithInheritance(handle_, inheritable);
}

VyProcess::Pipe::Pipe(bool inheritable, uint32_t bufferSize)
{
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = nullptr;
    // The inheritance flag applies to both ends of the pipe.
    attributes.bInheritHandle = inheritable;
    HANDLE read = INVALID_HANDLE_VALUE;
    HANDLE write = INVALID_HANDLE_VALUE;
    if (!::CreatePipe(&read, &write, &attributes, bufferSize)) {
        throw VyWindowsSystemCallException("::CreatePipe", ::GetLastError(), "vy_process", 87);
    }
    read_ = Handle(read);
    write_ = Handle(write);
}

const std::map<std::string, uint32_t>& VyProcess::PriorityTable::GetValues()
{
    static const std::map<std::string, uint32_t> values = {
        {"NORMAL", NORMAL_PRIORITY_CLASS},          {"IDLE", IDLE_PRIORITY_CLASS},
        {"HIGH", HIGH_PRIORITY_CLASS},              {"REALTIME", REALTIME_PRIORITY_CLASS},
        {"BELOW_NORMAL", BELOW_NORMAL_PRIORITY_CLASS}, {"ABOVE_NORMAL", ABOVE_NORMAL_PRIORITY_CLASS},
    };
    return values;
}

const std::map<uint32_t, std::string>& VyProcess::PriorityTable::GetNames()
{
    // Built once, on the first call, by turning GetValues around; each priority value is distinct,
    // so each maps to a single name.
    static const std::map<uint32_t, std::string> names = [] {
        std::map<uint32_t, std::string> reversed;
        for (const auto& [name, value] : GetValues()) {
            reversed.emplace(value, name);
        }
        return reversed;
    }();
    return names;
}

VyProcess::~VyProcess()
{
    CloseHandles();
}

void VyProcess::CloseHandles()
{
    if (process_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(process_);
        process_ = INVALID_HANDLE_VALUE;
    }
    if (thread_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(thread_);
        thread_ = INVALID_HANDLE_VALUE;
    }
}

std::string VyProcess::MakeCommandLine(const CreateInfo& info)
{
    // The quotes keep spaces in the program path from splitting it: "C:\\Program Files\\x.exe"
    // with "-v" gives "\"C:\\Program Files\\x.exe\" -v".
    return "\"" + info.applicationPath + "\" " + info.arguments;
}

void VyProcess::Create(const CreateInfo& info)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Windows reads wShowWindow only when STARTF_USESHOWWINDOW is set, and the three standard
    // handles only with STARTF_USESTDHANDLES.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(info.showCommand);
    if (info.useStandardHandles) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = info.standardInput;
        startup.hStdOutput = info.standardOutput;
        startup.hStdError = info.standardError;
    }

    // CreateProcessA may write into the command line.
    const std::string line = MakeCommandLine(info);
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');

    // The priority class is the base of the creation flags; the other options are OR-ed onto it.
    DWORD flags = info.priorityClass;
    if (info.newProcessGroup) {
        flags |= CREATE_NEW_PROCESS_GROUP;
    }
    if (info.suspended) {
        flags |= CREATE_SUSPENDED;
    }
    if (info.newConsole) {
        flags |= CREATE_NEW_CONSOLE;
    }

    PROCESS_INFORMATION created = {};
    // With commandLineOnly the application name is null, so Windows takes the program from the
    // first token of the command line.
    if (!::CreateProcessA(info.commandLineOnly ? nullptr : info.applicationPath.c_str(), commandLine.data(), nullptr,
                          nullptr, info.inheritHandles, flags, nullptr, info.currentDirectory.c_str(), &startup,
                          &created)) {
        throw VyWindowsSystemCallException("::CreateProcess", ::GetLastError(), "vy_process", 206);
    }
    // An object used again lets go of its earlier child's handles.
    CloseHandles();
    process_ = created.hProcess;
    processId_ = created.dwProcessId;
    thread_ = created.hThread;
    threadId_ = created.dwThreadId;
}

void VyProcess::CheckCreated() const
{
    if (!IsCreated()) {
        throw VyInvalidOperationException(typeid(*this));
    }
}

uint32_t VyProcess::Resume()
{
    // Without a process the empty handle is -1, which Windows reads as this process itself.
    CheckCreated();
    DWORD previous = ::ResumeThread(thread_);
    if (previous == static_cast<DWORD>(-1)) {
        throw VyWindowsSystemCallException("::ResumeThread", ::GetLastError(), "vy_process", 218);
    }
    return previous;
}

void VyProcess::Wait()
{
    CheckCreated();
    if (::WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0) {
        throw VyWindowsSystemCallException("::WaitForSingleObject", ::GetLastError(), "vy_process", 230);
    }
}

void VyProcess::Terminate(uint32_t exitCode)
{
    // TerminateProcess on the empty handle -1 would end this process.
    CheckCreated();
    if (!::TerminateProcess(process_, exitCode)) {
        throw VyWindowsSystemCallException("::TerminateProcess", ::GetLastError(), "vy_process", 239);
    }
}

bool VyProcess::IsFinished()
{
    CheckCreated();
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_, &code)) {
        throw VyWindowsSystemCallException("::GetExitCodeProcess", ::GetLastError(), "vy_process", 257);
    }
    // GetExitCodeProcess reports STILL_ACTIVE while the process runs.
    return code != STILL_ACTIVE;
}

uint32_t VyProcess::GetExitCode()
{
    CheckCreated();
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_, &code)) {
        throw VyWindowsSystemCallException("::GetExitCodeProcess", ::GetLastError(), "vy_process", 271);
    }
    if (code == STILL_ACTIVE) {
        // Throws while the child runs, so call it after Wait or after IsFinished returned true.
        throw VyInvalidOperationException(typeid(*this));
    }
    return code;
}

uint32_t VyProcess::GetProcessId() const
{
    CheckCreated();
    return processId_;
}

uint32_t VyProcess::GetThreadId() const
{
    CheckCreated();
    return threadId_;
}

uint32_t VyProcess::GetCurrentProcessId()
{
    // Needs no created child; it returns the calling process's own ID.
    return ::GetCurrentProcessId();
}

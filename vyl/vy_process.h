// Child processes started with CreateProcessA, the raw handles that go with them and
// anonymous pipes through which a caller reads a child's output.
#pragma once

#include <windows.h>
#include <cstdint>
#include <map>
#include <string>

class VyProcess {
public:
    // A plain handle value: copies share the raw handle and only Close closes it.
    class Handle {
    public:
        Handle() = default;
        explicit Handle(HANDLE handle) : handle_(handle) {}
        static Handle GetStandardInput() { return Handle(::GetStdHandle(STD_INPUT_HANDLE)); }
        static Handle GetStandardOutput() { return Handle(::GetStdHandle(STD_OUTPUT_HANDLE)); }
        static Handle GetStandardError() { return Handle(::GetStdHandle(STD_ERROR_HANDLE)); }

        HANDLE Get() const { return handle_; }
        void Close();
        // Replaces the handle by a copy with the given inheritance.
        void SetInheritable(bool inheritable);
        // Puts a copy with the given inheritance into the target; this handle stays open.
        void DuplicateTo(Handle& target, bool inheritable) const;

    private:
        HANDLE handle_ = INVALID_HANDLE_VALUE;
    };

    class Pipe {
    public:
        // A buffer size of 0 is the system's default.
        Pipe(bool inheritable, uint32_t bufferSize);
        Handle& GetReadHandle() { return read_; }
        Handle& GetWriteHandle() { return write_; }

    private:
        Handle read_;
        Handle write_;
    };

    struct CreateInfo {
        CreateInfo() = default;
        explicit CreateInfo(std::string path) : applicationPath(std::move(path)) {}

        std::string applicationPath;
        std::string arguments;
        std::string currentDirectory = ".";
        bool inheritHandles = false;
        bool useStandardHandles = false;
        HANDLE standardInput = ::GetStdHandle(STD_INPUT_HANDLE);
        HANDLE standardOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        HANDLE standardError = ::GetStdHandle(STD_ERROR_HANDLE);
        bool newProcessGroup = false;
        uint32_t priorityClass = NORMAL_PRIORITY_CLASS;
        int32_t showCommand = SW_SHOW;
        // Windows then finds the program from the quoted first word of the command line.
        bool commandLineOnly = true;
        bool suspended = false;
        bool newConsole = false;
    };

    // The priority classes by name and by value.
    class PriorityTable {
    public:
        static const std::map<std::string, uint32_t>& GetValues();
        static const std::map<uint32_t, std::string>& GetNames();
    };

    VyProcess() = default;
    VyProcess(const VyProcess&) = delete;
    VyProcess& operator=(const VyProcess&) = delete;
    // Closes the handles; a running child keeps running.
    ~VyProcess();

    void Create(const CreateInfo& info);
    // For a process created suspended; gives the previous suspend count.
    uint32_t Resume();
    void Wait();
    void Terminate(uint32_t exitCode);
    bool IsCreated() const { return process_ != INVALID_HANDLE_VALUE; }
    bool IsFinished();
    uint32_t GetExitCode();
    HANDLE GetHandle() const { return process_; }
    HANDLE GetThreadHandle() const { return thread_; }
    uint32_t GetProcessId() const;
    uint32_t GetThreadId() const;
    static uint32_t GetCurrentProcessId();

    // The command line that Create passes: the path always quoted, then a blank and the arguments.
    static std::string MakeCommandLine(const CreateInfo& info);

private:
    void CheckCreated() const;
    void CloseHandles();

    HANDLE process_ = INVALID_HANDLE_VALUE;
    uint32_t processId_ = 0;
    HANDLE thread_ = INVALID_HANDLE_VALUE;
    uint32_t threadId_ = 0;
};

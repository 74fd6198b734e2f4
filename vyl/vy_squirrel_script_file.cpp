// Script files and the path-taking functions of Squirrel's standard library. The library here is
// a Unix build: left alone it would open Unix paths, run /bin/sh and read the Unix environment.
// Scripts are written for Windows, so every path-taking member and script function goes through
// the in-house file layer and the Windows API instead, and script files are compiled under the
// path the program gave.
#include "vyl/vy_file.h"
#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_squirrel_virtual_machine.h"

#include <cstring>
#include <vector>

namespace VySquirrel {

namespace {

const char* const CannotOpen = "cannot open the file";

// Opens through VyFile::OpenStream, which reports success as 0; any other result gives null, which
// the loaders here turn into a thrown Squirrel error and FOpen hands back as it is.
SQFILE OpenScriptStream(const std::string& path, const char* mode)
{
    FILE* stream = nullptr;
    return VyFile::OpenStream(&stream, path, mode) == 0 ? stream : nullptr;
}

SQInteger ReadFromStream(SQUserPointer file, SQUserPointer buffer, SQInteger size)
{
    size_t read = std::fread(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(file));
    return read == 0 ? -1 : static_cast<SQInteger>(read);
}

// Writer callback for sq_writeclosure: returns the count that fwrite managed, so a short write
// shows as fewer bytes than were asked for.
SQInteger WriteToStream(SQUserPointer file, SQUserPointer buffer, SQInteger size)
{
    return static_cast<SQInteger>(std::fwrite(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(file)));
}

// Reader state for sq_readclosure over a file already loaded into memory. data is only borrowed,
// so the string must outlive the read; LoadScriptFile keeps both in one scope. position counts the
// bytes already handed out.
struct MemoryReader {
    const std::string& data;
    size_t position;
};

SQInteger ReadFromMemory(SQUserPointer reader, SQUserPointer buffer, SQInteger size)
{
    auto* memory = static_cast<MemoryReader*>(reader);
    // Hands out what is left, capped by the size asked. For example, with 10 bytes of data,
    // position 8 and size 4, count is 2; the next call finds 0 left and returns -1 as the end.
    size_t count = std::min(static_cast<size_t>(size), memory->data.size() - memory->position);
    if (count == 0) {
        return -1;
    }
    std::memcpy(buffer, memory->data.data() + memory->position, count);
    memory->position += count;
    return static_cast<SQInteger>(count);
}

// UTF-16 text reaches this 8-bit build one code unit per character, as Squirrel's own loader does it.
std::string NarrowUtf16(const std::string& data, bool bigEndian)
{
    std::string text;
    // Starts at 2 to skip the two-byte byte order mark, and keeps one byte of each pair. For
    // example, FF FE 41 00 42 00 gives "AB". An odd trailing byte is dropped by the i + 1 bound.
    for (size_t i = 2; i + 1 < data.size(); i += 2) {
        unsigned char low = static_cast<unsigned char>(data[bigEndian ? i + 1 : i]);
        text.push_back(static_cast<char>(low));
    }
    return text;
}

// sqstd_loadfile for a program path: compiles the file (or reads its byte code) and pushes the closure.
SQRESULT LoadScriptFile(HSQUIRRELVM vm, const std::string& path, bool printError)
{
    // Binary mode, so the byte order mark and the byte code tag arrive unchanged.
    FILE* file = static_cast<FILE*>(OpenScriptStream(path, "rb"));
    if (!file) {
        return sq_throwerror(vm, CannotOpen);
    }
    std::string data;
    char block[65536];
    size_t read;
    // The whole file is gathered before anything else, since the encoding is chosen from its first
    // bytes.
    while ((read = std::fread(block, 1, sizeof block, file)) > 0) {
        data.append(block, read);
    }
    // The error state is read before fclose, because the stream cannot be asked after it is
    // closed.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return sq_throwerror(vm, "cannot read the file");
    }

    // A file shorter than the tag compares only its shorter prefix, so it never matches; an empty
    // file falls through to being compiled as empty text.
    auto startsWith = [&](const char* tag, size_t length) { return data.compare(0, length, tag, length) == 0; };
    // Squirrel's byte code tag: the whole buffer, tag included, goes to sq_readclosure.
    if (startsWith("\xFA\xFA", 2)) {
        MemoryReader reader{data, 0};
        return sq_readclosure(vm, ReadFromMemory, &reader);
    }
    std::string text;
    if (startsWith("\xFF\xFE", 2)) {
        text = NarrowUtf16(data, false);
    } else if (startsWith("\xFE\xFF", 2)) {
        text = NarrowUtf16(data, true);
    } else if (startsWith("\xEF\xBB", 2)) {
        // A file that starts like a UTF-8 byte order mark but lacks its third byte is refused
        // rather than compiled.
        if (!startsWith("\xEF\xBB\xBF", 3)) {
            return sq_throwerror(vm, "Unrecognized encoding");
        }
        text = data.substr(3);
    } else {
        // No byte order mark: the bytes are compiled as they are, moved since data is not needed
        // again.
        text = std::move(data);
    }
    // The program's path is the source name, so compile errors and debug information name it.
    return sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), path.c_str(), printError);
}

// sqstd_dofile: runs the file with the value at the top as this.
SQRESULT DoScriptFile(HSQUIRRELVM vm, const std::string& path, bool returnValue, bool printError)
{
    // The value to run the file with as this must already be on the stack.
    if (sq_gettop(vm) == 0) {
        return sq_throwerror(vm, "environment table expected");
    }
    if (SQ_FAILED(LoadScriptFile(vm, path, printError))) {
        return SQ_ERROR;
    }
    // Copies the environment above the loaded closure as the call's only argument. sq_remove then
    // takes -2 when a result sits above the closure and -1 otherwise, so either way the closure
    // goes and only the result, if any, is left over the environment.
    sq_push(vm, -2);
    if (SQ_SUCCEEDED(GuardedCall(vm, 1, returnValue, SQTrue))) {
        sq_remove(vm, returnValue ? -2 : -1);
        return 1;
    }
    sq_pop(vm, 1);
    return SQ_ERROR;
}

// sqstd_writeclosuretofile: writes the closure at the top.
SQRESULT WriteClosureToScriptFile(HSQUIRRELVM vm, const std::string& path)
{
    // Creates the file or empties an existing one.
    FILE* file = static_cast<FILE*>(OpenScriptStream(path, "wb+"));
    if (!file) {
        return sq_throwerror(vm, CannotOpen);
    }
    SQRESULT result = sq_writeclosure(vm, WriteToStream, file);
    // A failed close after a successful write still fails, since buffered bytes may be lost at
    // close; an earlier write failure keeps its own result.
    if (std::fclose(file) != 0 && SQ_SUCCEEDED(result)) {
        return sq_throwerror(vm, "cannot write the file");
    }
    return result;
}

// The optional second argument of loadfile and dofile.
bool PrintErrorArgument(VirtualMachine& vm)
{
    // Index 1 is this and 2 the path; without a third argument printError is false.
    return vm.GetNativeAPI().GetTop() >= 3 && vm.GetBoolAt(3);
}

void RegisterFunction(VirtualMachine& vm, const std::string& name, VirtualMachine::NativeFunction body, int32_t count,
                      const std::string& mask)
{
    vm.NewSlotOfTopByString(name, [&] {
        vm.PushNativeClosure(std::move(body), name);
        vm.GetNativeAPI().SetParamsCheck(count, mask);
    });
}

std::string ProgramEnvironmentVariable(const std::string& name)
{
    // When the buffer is too small, GetEnvironmentVariableA returns the size it needs, terminator
    // included. For example, a 300-character value first returns 301; after the resize it returns
    // 300, which is less than 301, so the string is built.
    std::vector<char> buffer(256);
    for (;;) {
        DWORD length = ::GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        buffer.resize(length);
    }
}

bool HasProgramEnvironmentVariable(const std::string& name)
{
    char unused;
    // A zero result counts as absent only when the error is ERROR_ENVVAR_NOT_FOUND.
    return ::GetEnvironmentVariableA(name.c_str(), &unused, 1) != 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// system() of the Windows run-time library: the command interpreter runs the command; its exit
// code is the result, -1 when it cannot be started.
int32_t RunCommandInterpreter(const std::string& command)
{
    std::string interpreter = HasProgramEnvironmentVariable("COMSPEC") ? ProgramEnvironmentVariable("COMSPEC")
                                                                       : std::string("cmd.exe");
    // Only the interpreter is quoted, for paths with spaces; cmd's /c takes the rest of the line
    // as the command.
    std::string commandLine = "\"" + interpreter + "\" /c " + command;
    // CreateProcessA may write into its command line, so it gets a writable, null-terminated copy.
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Stays -1 if GetExitCodeProcess fails; an exit code of 0xFFFFFFFF also reads back as -1 after
    // the cast.
    DWORD exitCode = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hProcess);
    return static_cast<int32_t>(exitCode);
}

// The io library's file class opens its file in its constructor; ours opens it through the file
// layer and hands the stream to the library's constructor, which then owns it.
void ReplaceFileConstructor(VirtualMachine& vm)
{
    // Restores the stack top at the end, dropping the file class that is pushed below.
    StackKeeper keeper(vm);
    NativeAPI api = vm.GetNativeAPI();
    vm.GetByStringFromRootTable("file");
    vm.GetByStringFromTop("constructor");
    // Held, so the original constructor outlives the pop below and lives on in the closure's
    // captured copy.
    Object original = vm.GetObjectOfTop(true);
    api.PopTop();
    vm.NewSlotOfTopByString("constructor", [&] {
        vm.PushNativeClosure(
            [original](VirtualMachine& machine) -> int {
                NativeAPI native = machine.GetNativeAPI();
                // Index 1 is the new instance; 2 and 3 are the constructor's arguments.
                if (native.GetType(2) != ObjectType(OT_STRING) || native.GetType(3) != ObjectType(OT_STRING)) {
                    // A user pointer (a stream the caller owns) or a wrong argument: the library decides.
                    native.PushObject(original.GetHandle());
                    native.Push(1);
                    native.Push(2);
                    native.Push(3);
                    return SQ_SUCCEEDED(GuardedCall(machine.GetHandle(), 3, SQFalse, SQFalse)) ? 0 : -1;
                }
                std::string path = machine.GetStringAt(2);
                std::string mode = machine.GetStringAt(3);
                SQFILE stream = OpenScriptStream(path, mode.c_str());
                if (!stream) {
                    return static_cast<int>(native.ThrowError("cannot open file"));
                }
                native.PushObject(original.GetHandle());
                native.Push(1);
                native.PushUserPointer(stream);
                native.PushBool(true);
                // If the library's constructor fails, the stream is closed here.
                if (SQ_FAILED(GuardedCall(machine.GetHandle(), 3, SQFalse, SQFalse))) {
                    std::fclose(static_cast<FILE*>(stream));
                    return -1;
                }
                return 0;
            },
            "constructor");
        // Exactly three values: the instance, then the path or pointer, then the mode. Only this
        // is checked by the mask ("x", an instance), so the closure sorts out the other arguments
        // itself.
        api.SetParamsCheck(3, "x");
    });
}

void ReplaceIOFunctions(VirtualMachine& vm)
{
    StackKeeper keeper(vm);
    vm.GetNativeAPI().PushRootTable();
    // A count of -2 with ".sb" takes any this, a string path and an optional bool, so
    // loadfile(path) and loadfile(path, true) both pass.
    RegisterFunction(vm, "loadfile", [](VirtualMachine& machine) -> int {
        bool printError = PrintErrorArgument(machine);
        return SQ_SUCCEEDED(LoadScriptFile(machine.GetHandle(), machine.GetStringAt(2), printError)) ? 1 : -1;
    }, -2, ".sb");
    RegisterFunction(vm, "dofile", [](VirtualMachine& machine) -> int {
        bool printError = PrintErrorArgument(machine);
        std::string path = machine.GetStringAt(2);
        // Pushes this as the environment that DoScriptFile expects at the top; the result it
        // leaves there becomes the return value.
        machine.GetNativeAPI().Push(1);
        return SQ_SUCCEEDED(DoScriptFile(machine.GetHandle(), path, true, printError)) ? 1 : -1;
    }, -2, ".sb");
    RegisterFunction(vm, "writeclosuretofile", [](VirtualMachine& machine) -> int {
        return SQ_SUCCEEDED(WriteClosureToScriptFile(machine.GetHandle(), machine.GetStringAt(2))) ? 1 : -1;
    }, 3, ".sc");
}

void ReplaceSystemFunctions(VirtualMachine& vm)
{
    StackKeeper keeper(vm);
    vm.GetNativeAPI().PushRootTable();
    // An unset variable gives null; a set but empty one gives an empty string.
    RegisterFunction(vm, "getenv", [](VirtualMachine& machine) -> int {
        NativeAPI native = machine.GetNativeAPI();
        if (native.GetType(2) != ObjectType(OT_STRING)) {
            return 0;
        }
        std::string name = machine.GetStringAt(2);
        if (HasProgramEnvironmentVariable(name)) {
            native.PushString(ProgramEnvironmentVariable(name));
        } else {
            native.PushNull();
        }
        return 1;
    }, 2, ".s");
    RegisterFunction(vm, "system", [](VirtualMachine& machine) -> int {
        NativeAPI native = machine.GetNativeAPI();
        if (native.GetType(2) != ObjectType(OT_STRING)) {
            return static_cast<int>(native.ThrowError("wrong param"));
        }
        native.PushInteger(RunCommandInterpreter(machine.GetStringAt(2)));
        return 1;
    }, 2, ".s");
    RegisterFunction(vm, "remove", [](VirtualMachine& machine) -> int {
        // Returning 0 gives the script no value; a failure throws instead.
        if (!::DeleteFileA(machine.GetStringAt(2).c_str())) {
            return static_cast<int>(machine.GetNativeAPI().ThrowError("remove() failed"));
        }
        return 0;
    }, 2, ".s");
    RegisterFunction(vm, "rename", [](VirtualMachine& machine) -> int {
        // MoveFileA fails when the target already exists, and that failure is thrown.
        if (!::MoveFileA(machine.GetStringAt(2).c_str(), machine.GetStringAt(3).c_str())) {
            return static_cast<int>(machine.GetNativeAPI().ThrowError("rename() failed"));
        }
        return 0;
    }, 3, ".ss");
}

} // namespace

SQInteger NativeAPI::LoadFile(const std::string& path, bool printError) const
{
    return Check(LoadScriptFile(*vm_, path.c_str(), printError), "sqstd_loadfile");
}

SQInteger NativeAPI::DoFile(const std::string& path, bool returnValue, bool printError) const
{
    return Check(DoScriptFile(*vm_, path.c_str(), returnValue, printError), "sqstd_dofile");
}

SQInteger NativeAPI::WriteClosureToFile(const std::string& path) const
{
    return Check(WriteClosureToScriptFile(*vm_, path.c_str()), "sqstd_writeclosuretofile");
}

SQFILE NativeAPI::FOpen(const std::string& path, const std::string& mode)
{
    return OpenScriptStream(path, mode.c_str());
}

void VirtualMachine::RegisterStandardLibraries()
{
    {
        // The block ends the keeper before the replacements, each of which pushes the table it
        // needs.
        StackKeeper keeper(*this);
        NativeAPI api = GetNativeAPI();
        api.PushRootTable();
        api.RegisterBlobLib();
        api.RegisterIOLib();
        api.RegisterSystemLib();
        api.RegisterMathLib();
        api.RegisterStringLib();
    }
    // The replacements come after registration so they overwrite the library's slots; in the other
    // order the library would overwrite them.
    ReplaceIOFunctions(*this);
    ReplaceFileConstructor(*this);
    ReplaceSystemFunctions(*this);
}

} // namespace VySquirrel

// One Squirrel virtual machine: its life, the registry that finds it from its handle, the capture of
// compile and run-time errors, and the stack operations that the script API is built with.
#pragma once

#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_squirrel_native_api.h"
#include "vyl/vy_squirrel_object.h"

#include <squirrel.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VyWindow;

namespace VySquirrel {

class RunGuard;

class VirtualMachine {
public:
    // Pushes exactly one value.
    using Pusher = std::function<void()>;
    // Pushes the environment object (this) and the arguments of a call; returns their count.
    using ArgumentPusher = std::function<uint32_t()>;
    // The body of a native closure: the number of values it pushed (0 or 1), or negative for an error.
    using NativeFunction = std::function<int(VirtualMachine&)>;
    using CompilerErrorObserver =
        std::function<void(const std::string& message, const std::string& sourceName, int32_t line, int32_t column)>;

    explicit VirtualMachine(int32_t initialStackSize);
    virtual ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    HSQUIRRELVM GetHandle() const { return handle_; }
    NativeAPI GetNativeAPI() { return NativeAPI(&handle_); }
    // The registered machine of a handle; InternalException when there is none.
    static VirtualMachine& FromHandle(HSQUIRRELVM handle);

    // The owner of the dialogs that script functions open; not owned.
    void SetParentWindow(VyWindow* window) { parentWindow_ = window; }
    VyWindow* GetParentWindow() const;

    // Installs the error handler that captures uncaught script errors and then calls the function.
    void RegisterErrorHandler(NativeFunction handler);
    void SetCompilerErrorHandler(CompilerErrorObserver observer) { compilerErrorObserver_ = std::move(observer); }
    // The script error text of an in-house exception that a native function leaves uncaught; the
    // exception's Dump until a layer that knows better user texts sets one.
    using ExceptionDescriber = std::function<std::string(const VyException&)>;
    void SetExceptionDescriber(ExceptionDescriber describer) { exceptionDescriber_ = std::move(describer); }
    std::string DescribeException(const VyException& exception) const;
    // Throws (and forgets) the captured compile error, else the captured run-time error; returns when none.
    void RethrowCapturedError();
    // The script call stack from level 1 on, innermost first, with each level's locals.
    std::vector<RuntimeException::CallStackInfo> GetCallStack();
    // The levels from first up to, not including, last (or up to the end), innermost first.
    std::vector<RuntimeException::CallStackInfo> GetCallStackLevels(int32_t first, int64_t last);

    // Any thread: the script that runs in this machine now ends at its next line or call with a
    // StoppedException from the outermost call into the machine; the machine then runs no
    // script again. A machine that runs nothing now is not touched, unless later runs are to
    // stop as well: then the next call into it ends so before any script runs.
    void RequestStop(bool alsoLaterRuns = false);
    // A run was stopped or nested too deeply: the machine refuses every further call, and its
    // stack is left as the run left it.
    bool IsBroken() const;

    // blob, io, system, math and string, with the path-taking functions working on the program's paths.
    void RegisterStandardLibraries();
    // The standard libraries, then the utility, message-box, path and file-dialog libraries.
    void RegisterAllLibraries();
    // puts and mkdir; write_string and read_line on the io library's file class.
    void RegisterAdditionalLibrariesUtility();
    // The root table MessageBox.
    void RegisterAdditionalLibrariesMessageBox();
    // The root table Path.
    void RegisterAdditionalLibrariesPath();
    // The classes FileDialog, OpenFileDialog, SaveFileDialog and FolderBrowserDialog.
    void RegisterAdditionalLibrariesFileDialog();
    // print and error to the process's standard output and standard error.
    void SetStandardPrintFunctions();

    // The live-Object list; only Object calls these.
    void AddObject(Object* object);
    void RemoveObject(Object* object);

    // New slots (created or overwritten).
    void NewSlot(Pusher container, Pusher key, Pusher value, bool isStatic);
    void NewSlotOfRootTable(Pusher key, Pusher value);
    void NewSlotOfRootTableByString(const std::string& name, Pusher value);
    void NewSlotOfTop(Pusher key, Pusher value, bool isStatic = false);
    void NewSlotOfTopByString(const std::string& name, Pusher value, bool isStatic = false);
    void NewStaticSlotOfTopByString(const std::string& name, Pusher value);
    void NewStringSlotOfTopByString(const std::string& name, const std::string& text, bool isStatic = false);
    void NewIntegerSlotOfTopByString(const std::string& name, int32_t value, bool isStatic = false);
    void NewFloatSlotOfTopByString(const std::string& name, float value, bool isStatic = false);
    void NewBooleanSlotOfTopByString(const std::string& name, bool value, bool isStatic = false);
    void NewNullSlotOfTopByString(const std::string& name, bool isStatic = false);

    // Existing slots.
    void Set(Pusher container, Pusher key, Pusher value);
    void SetToTop(Pusher key, Pusher value);
    void SetToTopByString(const std::string& name, Pusher value);
    void SetStringToTopByString(const std::string& name, const std::string& text);
    void SetIntegerToTopByString(const std::string& name, int32_t value);
    void SetFloatToTopByString(const std::string& name, float value);
    void SetBooleanToTopByString(const std::string& name, bool value);

    // Reads; each leaves exactly the value read.
    void Get(Pusher container, Pusher key);
    void GetByString(Pusher container, const std::string& name);
    void GetByInteger(Pusher container, int32_t index);
    void GetFromRootTable(Pusher key);
    void GetByStringFromRootTable(const std::string& name);
    void GetByStringAt(int32_t stackIndex, const std::string& name);
    void GetByIntegerAt(int32_t stackIndex, int32_t index);
    void GetByStringFromTop(const std::string& name);
    void GetByIntegerFromTop(int32_t index);
    // No stack guard of its own: on failure what was pushed so far stays for the caller's keeper.
    void GetByStringPathFromRootTable(const std::vector<std::string>& names);

    std::string ToStringOf();
    bool InstanceOf(Pusher classPusher, Pusher instancePusher);
    bool InstanceAtTopOf(Pusher classPusher);
    ObjectType GetTypeOfTop();
    Object GetObjectAt(int32_t stackIndex, bool hold);
    Object GetObjectOfTop(bool hold);
    Object GetNullObject(bool hold);
    // An object of another machine, or of a closed one, raises NativeAPIException: its handle
    // means nothing to this machine (objects kept across a script reload, for one).
    void PushObject(const Object& object);

    void PushInteger(int32_t value);
    void PushFloat(float value);
    void PushString(const std::string& text);
    void PushBool(bool value);
    void PushUserPointer(SQUserPointer p);
    int32_t GetIntegerAt(int32_t stackIndex);
    float GetFloatAt(int32_t stackIndex);
    std::string GetStringAt(int32_t stackIndex);
    bool GetBoolAt(int32_t stackIndex);
    SQUserPointer GetUserPointerAt(int32_t stackIndex);
    // Runs the pusher and keeps only its topmost value.
    void PushByFunction(Pusher pusher);

    // Calls. A script's uncaught error arrives as RuntimeException.
    void Call(Pusher closure, ArgumentPusher arguments, bool keepReturnValue);
    void CallWithReturn(Pusher closure, ArgumentPusher arguments);
    void CallWithoutReturn(Pusher closure, ArgumentPusher arguments);
    void CallObjectOfGetByStringFromTop(const std::string& name, std::function<uint32_t(Object)> arguments,
                                        bool keepReturnValue);
    void CallObjectOfGetByStringFromTopWithReturn(const std::string& name, std::function<uint32_t(Object)> arguments);
    void CallObjectOfGetByStringFromTopWithoutReturn(const std::string& name, std::function<uint32_t(Object)> arguments);
    void CallPrint(const std::string& text);
    void CallPuts(const std::string& text);

    // Arrays and iteration.
    void ArrayAppend(int32_t stackIndex, Pusher value);
    void ArrayAppendToTop(Pusher value);
    void ArrayAppendOf(Pusher array, Pusher value);
    template <typename T>
    void NewArrayOf(const std::vector<T>& values, std::function<void(const T&)> pushValue)
    {
        StackKeeper keeper(*this, 1);
        GetNativeAPI().NewArray(0);
        for (const T& value : values) {
            ArrayAppendToTop([&] { pushValue(value); });
        }
    }
    void ForEachElementOfArray(Pusher array, std::function<void(uint32_t index)> element);
    // The function sees the key at -2 and the value at -1.
    void ForEachKeyValue(Pusher container, std::function<void(VirtualMachine&)> function);

    // Script execution. Compile errors arrive as CompilerException.
    void DoBufferAt(Pusher environment, const std::string& text, bool keepReturnValue, const std::string& sourceName);
    void DoBufferAtTop(const std::string& text, bool keepReturnValue, const std::string& sourceName);
    void DoBufferAtRoot(const std::string& text, bool keepReturnValue, const std::string& sourceName);
    void CompileBuffer(const std::string& text, const std::string& sourceName);
    // A file that cannot be run, without a captured error, raises FileExecutionException.
    void DoFile(const std::string& path, bool keepReturnValue);

    // Native closures: pushes one; an empty name leaves it unnamed.
    void PushNativeClosure(NativeFunction body, const std::string& name = std::string());
    // An unnamed native closure with its parameter check (count with this, negative for a
    // minimum, and type mask) as a new slot of the top value.
    void NewClosureSlotOfTopByString(const std::string& name, NativeFunction body, int32_t parameterCount,
                                     const std::string& typeMask, bool isStatic = false);
    // One native function of a table or class, as a row of a binding table.
    struct ClosureRow {
        std::string name;
        NativeFunction body;
        // With this; negative for a minimum.
        int32_t parameterCount;
        std::string typeMask;
        bool isStatic = false;
    };
    // A new slot of the top value for each row, in the rows' order.
    void NewClosureSlotsOfTop(const std::vector<ClosureRow>& rows);
    // The thrown script error of a native function: the message becomes the machine's error and
    // a RuntimeException with it and the call stack leaves the body.
    [[noreturn]] void ThrowScriptError(const std::string& message);

private:
    friend SQInteger NativeClosureTrampoline(HSQUIRRELVM handle);
    friend void CompileErrorHook(HSQUIRRELVM, const SQChar*, const SQChar*, SQInteger, SQInteger);

    Pusher TopCopy();
    Pusher RootTable();
    Pusher StringValue(const std::string& text);

    HSQUIRRELVM handle_;
    std::unique_ptr<RunGuard> runGuard_;
    VyWindow* parentWindow_ = nullptr;
    std::shared_ptr<CompilerException> capturedCompilerError_;
    std::shared_ptr<RuntimeException> capturedRuntimeError_;
    CompilerErrorObserver compilerErrorObserver_;
    ExceptionDescriber exceptionDescriber_;
    std::vector<Object*> objects_;
};

// The function of every native closure and the release hook of every body cell.
SQInteger NativeClosureTrampoline(HSQUIRRELVM handle);
SQInteger NativeClosureReleaseHook(SQUserPointer p, SQInteger size);

} // namespace VySquirrel

/*
 * Builds the product's script machine and keeps a process-wide locked map from each Squirrel
 * handle to its SquirrelVMBase, because native functions and Squirrel's print callback receive
 * only the raw handle. The constructor registers the machine first, then sets the dialog owner,
 * the exception describer, the libraries and the print function, and it undoes the registration if
 * any of these throws. Initialize adds the whole script API, while the Initialize and
 * Call…AndPushIt members forward to single parts of ScriptApi. Product functions become native
 * closures that look up their machine by handle at each call.
 */
#include "common_script/squirrel_vm_base.h"
#include "common/exception.h"
#include "common_script/script_api.h"
#include "vyl/vy_handle_map.h"
#include "vyl/vy_utility.h"

#include <cstdarg>
#include <cstdio>

namespace VELKARO {

namespace {

// Machines are built and destroyed on the GUI thread while worker threads look theirs up.
VyLockedMap<HSQUIRRELVM, SquirrelVMBase*>& TheBaseRegistry()
{
    // A function-local static is built on first use, so the map exists whichever machine or thread
    // reaches it first.
    static VyLockedMap<HSQUIRRELVM, SquirrelVMBase*> registry;
    return registry;
}

} // namespace

const char* const SquirrelVMBase::BaseScriptName = "velkaro.base.nut";

SquirrelVMBase::SquirrelVMBase(VyWindow* owner) : VySquirrel::VirtualMachine(1024)
{
    // Registered before the try, so the catch below always has an entry to erase, whichever later
    // step throws.
    TheBaseRegistry().Assign(GetHandle(), this);
    try {
        SetParentWindow(owner);
        // A product exception that a script function leaves uncaught tells the script its user text.
        SetExceptionDescriber([](const VyException& exception) {
            const auto* product = dynamic_cast<const Exception*>(&exception);
            // Exceptions of any other kind give their Dump text instead of a user message.
            return product ? product->GetMessage() : exception.Dump();
        });
        RegisterAllLibraries();
        // Ordinary output and error output both go through PrintFunction, so script errors reach
        // the same output_ as printed text.
        GetNativeAPI().SetPrintFunc(PrintFunction, PrintFunction);
    } catch (...) {
        // The destructor of this class will not run: no entry may outlive the object.
        TheBaseRegistry().Erase(GetHandle());
        throw;
    }
}

SquirrelVMBase::~SquirrelVMBase()
{
    TheBaseRegistry().Erase(GetHandle());
    output_ = nullptr;
}

void SquirrelVMBase::SetOutputFunction(OutputFunction output)
{
    output_ = std::move(output);
}

void SquirrelVMBase::Initialize()
{
    ScriptApi::RegisterAll(*this);
}

void SquirrelVMBase::InitializeBmsDataClass()
{
    ScriptApi::InitializeBmsDataClass(*this);
}

void SquirrelVMBase::InitializeWaveClass()
{
    ScriptApi::InitializeWaveClass(*this);
}

void SquirrelVMBase::InitializeStringTable()
{
    ScriptApi::InitializeStringTable(*this);
}

void SquirrelVMBase::CallBmsDataConstructorAndPushIt(std::shared_ptr<BL::BmsData> chart)
{
    ScriptApi::CallBmsDataConstructorAndPushIt(*this, std::move(chart));
}

void SquirrelVMBase::CallConvertExceptionConstructorAndPushIt(ConvertException& exception)
{
    ScriptApi::CallConvertExceptionConstructorAndPushIt(*this, exception);
}

void SquirrelVMBase::CallBmsDescriptionExceptionConstructorAndPushIt(ConvertBmsDescriptionException& exception)
{
    ScriptApi::CallBmsDescriptionExceptionConstructorAndPushIt(*this, exception);
}

SquirrelVMBase* SquirrelVMBase::FromHandle(HSQUIRRELVM handle)
{
    SquirrelVMBase* machine = TheBaseRegistry().Find(handle);
    if (!machine) {
        // An unknown handle means the machine is not a SquirrelVMBase or has already been
        // destroyed.
        throw InternalException("squirrel_vm_base", __LINE__);
    }
    return machine;
}

SquirrelVMBase* SquirrelVMBase::FromVirtualMachine(VySquirrel::VirtualMachine& machine)
{
    return FromHandle(machine.GetHandle());
}

SquirrelVMBase::NativeFunction SquirrelVMBase::ConvertClosure(ProductFunction function)
{
    return [function = std::move(function)](VySquirrel::VirtualMachine& machine) {
        // The closure captures only the function, and the machine is resolved from the registry on
        // every call; an unregistered handle throws InternalException at that point.
        return function(*FromHandle(machine.GetHandle()));
    };
}

void SquirrelVMBase::PrintFunction(HSQUIRRELVM handle, const SQChar* format, ...)
{
    // Squirrel cannot unwind from here; a machine that is not ours prints nothing.
    SquirrelVMBase* machine = TheBaseRegistry().Find(handle);
    if (!machine || !machine->output_) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    // A va_list can be consumed only once, so a copy is used for the measuring pass and the
    // original for formatting. vsnprintf with a null buffer writes nothing and returns the length:
    // "%d items" with 12 gives 8, and the buffer gets 9 bytes for the terminator.
    va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length is a formatting error, and nothing is printed.
    if (length < 0) {
        va_end(arguments);
        return;
    }
    VyUtility::CharBuffer buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.Get(), buffer.GetSize(), format, arguments);
    va_end(arguments);
    // The string is built from the measured length, so the terminating NUL is left out.
    machine->output_(std::string(buffer.Get(), static_cast<std::size_t>(length)));
}

void SquirrelVMBase::NewProductFunctionSlotOfTopByString(const std::string& name, ProductFunction function,
                                                         int32_t parameterCount, const std::string& typeMask,
                                                         bool isStatic)
{
    NewClosureSlotOfTopByString(name, ConvertClosure(std::move(function)), parameterCount, typeMask, isStatic);
}

} // namespace VELKARO

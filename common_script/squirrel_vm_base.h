// The script machine that both programs derive their own from: every script library, the
// program's output for what scripts print, the registry through which a native function finds
// its machine, and the product's script API.
#pragma once

#include "vyl/vy_squirrel_virtual_machine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VyWindow;

namespace VELKARO {

class ConvertException;
class ConvertBmsDescriptionException;
namespace BL {
struct BmsData;
}

class SquirrelVMBase : public VySquirrel::VirtualMachine {
public:
    using OutputFunction = std::function<void(const std::string& text)>;
    // A product script function: 1 when it left one result on the stack, 0 for none, negative
    // after raising a script error itself.
    using ProductFunction = std::function<int(SquirrelVMBase&)>;

    // The first script file of every program machine, beside the executable.
    static const char* const BaseScriptName;

    // The owner of the dialogs that scripts open; null for none.
    explicit SquirrelVMBase(VyWindow* owner);
    ~SquirrelVMBase() override;

    // Text printed while no output function is set is dropped.
    void SetOutputFunction(OutputFunction output);

    // Registers the product's script API in the root table; once, before the first script runs.
    void Initialize();

    // InternalException for a machine that is no SquirrelVMBase.
    static SquirrelVMBase* FromHandle(HSQUIRRELVM handle);
    static SquirrelVMBase* FromVirtualMachine(VySquirrel::VirtualMachine& machine);
    // The native-closure body of a product function; it looks its machine up at every call.
    static NativeFunction ConvertClosure(ProductFunction function);
    // Squirrel's print and error function.
    static void PrintFunction(HSQUIRRELVM handle, const SQChar* format, ...);

    // Parts of Initialize, for the program VMs that build on them.
    void InitializeBmsDataClass();
    void InitializeWaveClass();
    void InitializeStringTable();
    // Each leaves the new script instance on the top of the stack.
    void CallBmsDataConstructorAndPushIt(std::shared_ptr<BL::BmsData> chart);
    void CallConvertExceptionConstructorAndPushIt(ConvertException& exception);
    void CallBmsDescriptionExceptionConstructorAndPushIt(ConvertBmsDescriptionException& exception);

    // A product function with its parameter check as a new slot of the top value.
    void NewProductFunctionSlotOfTopByString(const std::string& name, ProductFunction function,
                                             int32_t parameterCount, const std::string& typeMask,
                                             bool isStatic = false);

private:
    OutputFunction output_;
};

} // namespace VELKARO

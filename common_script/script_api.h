// The product's script API that every program VM gets: what each part pushes or registers, and
// the native operations that hand charts and conversion errors to scripts.
#pragma once

#include "vyl/vy_squirrel_virtual_machine.h"

#include <memory>

namespace VELKARO {

class ConvertException;
class ConvertBmsDescriptionException;

namespace BL {
struct BmsData;
}

namespace ScriptApi {

using VySquirrel::VirtualMachine;

// Registers the whole API in the root table, in the order the programs rely on.
void RegisterAll(VirtualMachine& vm);

// Each pushes the value of one root slot.
void PushVelkaroTable(VirtualMachine& vm);
void PushConvertExceptionClass(VirtualMachine& vm);
void PushBmsDescriptionExceptionClass(VirtualMachine& vm);
void PushErrorLevelTable(VirtualMachine& vm);
void PushNormalizeKindTable(VirtualMachine& vm);
void PushSubMenuClass(VirtualMachine& vm);
void PushUserInputDialogClass(VirtualMachine& vm);
void PushUserInputDialogNumberClass(VirtualMachine& vm);
void PushUtilityTable(VirtualMachine& vm);

// Root slots BmsData and Parser.
void InitializeBmsDataClass(VirtualMachine& vm);
// Root slot Wave.
void InitializeWaveClass(VirtualMachine& vm);
// Root slot StringTable with its keys and the aliases StrT, PPS and SPS.
void InitializeStringTable(VirtualMachine& vm);

// Each leaves the new script instance on the top of the stack.
void CallBmsDataConstructorAndPushIt(VirtualMachine& vm, std::shared_ptr<BL::BmsData> chart);
void CallConvertExceptionConstructorAndPushIt(VirtualMachine& vm, ConvertException& exception);
void CallBmsDescriptionExceptionConstructorAndPushIt(VirtualMachine& vm, ConvertBmsDescriptionException& exception);

} // namespace ScriptApi
} // namespace VELKARO

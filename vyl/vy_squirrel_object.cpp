/*
 * Wraps a Squirrel value in an Object that registers itself with its VirtualMachine through
 * AddObject and RemoveObject, and holds a machine reference only when constructed with hold set.
 * Copy construction, assignment and destruction keep that registration and reference count
 * balanced. StackKeeper records a target stack top and restores it when it leaves scope, unless
 * the machine is broken. GetTypeTagOf hands out one process-wide tag address per type name,
 * guarded by a lock.
 */
#include "vyl/vy_squirrel_object.h"
#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_critical_section.h"

#include <cstring>
#include <map>

namespace VySquirrel {

// Codes outside the listed cases give "Unknown" rather than failing.
std::string ObjectType::ToString() const
{
    switch (code_) {
    case OT_NULL: return "Null";
    case OT_INTEGER: return "Integer";
    case OT_FLOAT: return "Float";
    case OT_BOOL: return "Boolean";
    case OT_STRING: return "String";
    case OT_TABLE: return "Table";
    case OT_ARRAY: return "Array";
    case OT_USERDATA: return "UserData";
    case OT_CLOSURE: return "Closure";
    case OT_NATIVECLOSURE: return "NativeClosure";
    case OT_GENERATOR: return "Generator";
    case OT_USERPOINTER: return "UserPointer";
    case OT_THREAD: return "Thread";
    case OT_FUNCPROTO: return "FuncProto";
    case OT_CLASS: return "Class";
    case OT_INSTANCE: return "Instance";
    case OT_WEAKREF: return "WeakReferrence";
    case OT_OUTER: return "Outer";
    default: return "Unknown";
    }
}

bool ObjectType::HasSlot() const
{
    return code_ == OT_TABLE || code_ == OT_CLASS || code_ == OT_INSTANCE;
}

bool ObjectType::IsContainer() const
{
    return code_ == OT_ARRAY || code_ == OT_TABLE || code_ == OT_USERDATA || code_ == OT_INSTANCE;
}

bool ObjectType::IsCallable() const
{
    return code_ == OT_CLOSURE || code_ == OT_NATIVECLOSURE || code_ == OT_CLASS;
}

void CheckObjectType(const ObjectType& actual, const ObjectType& required)
{
    if (actual != required) {
        throw ObjectTypeException(actual, required);
    }
}

// With a null machine the Object is neither registered nor referenced, and no later member touches
// the machine.
Object::Object(const HSQOBJECT& handle, VirtualMachine* virtualMachine, bool hold)
    : handle_(handle), virtualMachine_(virtualMachine), hold_(hold)
{
    if (virtualMachine_) {
        virtualMachine_->AddObject(this);
        if (hold_) {
            virtualMachine_->GetNativeAPI().AddRef(handle_);
        }
    }
}

// Delegates to the main constructor, so the copy registers itself and takes its own reference when
// the source holds one.
Object::Object(const Object& other) : Object(other.handle_, other.virtualMachine_, other.hold_) {}

Object& Object::operator=(const Object& other)
{
    if (this == &other) {
        return *this;
    }
    // Take the new reference before giving the old one back: when both name the same value,
    // releasing first could free it in between.
    if (other.hold_ && other.virtualMachine_) {
        HSQOBJECT copy = other.handle_;
        other.virtualMachine_->GetNativeAPI().AddRef(copy);
    }
    if (hold_ && virtualMachine_) {
        virtualMachine_->GetNativeAPI().Release(handle_);
    }
    // Registration moves only when the machines differ; on the same machine the existing entry
    // stays valid.
    if (virtualMachine_ != other.virtualMachine_) {
        if (virtualMachine_) {
            virtualMachine_->RemoveObject(this);
        }
        if (other.virtualMachine_) {
            other.virtualMachine_->AddObject(this);
        }
    }
    handle_ = other.handle_;
    virtualMachine_ = other.virtualMachine_;
    hold_ = other.hold_;
    return *this;
}

// Undoes the constructor: releases only when it held a reference, then unregisters.
Object::~Object()
{
    if (virtualMachine_) {
        if (hold_) {
            virtualMachine_->GetNativeAPI().Release(handle_);
        }
        virtualMachine_->RemoveObject(this);
    }
}

// Identity comparison on the type and raw value bits; the machine and hold flag are not compared.
bool Object::operator==(const Object& other) const
{
    return handle_._type == other.handle_._type && handle_._unVal.raw == other.handle_._unVal.raw;
}

// Ignores hold_, so each call must be balanced by the caller with Release.
void Object::AddRef()
{
    if (virtualMachine_) {
        virtualMachine_->GetNativeAPI().AddRef(handle_);
    }
}

void Object::Release()
{
    if (virtualMachine_) {
        virtualMachine_->GetNativeAPI().Release(handle_);
    }
}

int64_t Object::ToInteger() const
{
    return NativeAPI::ObjToInteger(handle_);
}

float Object::ToFloat() const
{
    return NativeAPI::ObjToFloat(handle_);
}

// Only a real boolean can be true; for example integer 1 gives false here, not script truthiness.
bool Object::ToBool() const
{
    return handle_._type == OT_BOOL && NativeAPI::ObjToBool(handle_);
}

SQUserPointer Object::ToUserPointer() const
{
    return NativeAPI::ObjToUserPointer(handle_);
}

// Non-strings give an empty string, which cannot be told apart from an empty script string.
std::string Object::ToString() const
{
    return handle_._type == OT_STRING ? NativeAPI::ObjToString(handle_) : std::string();
}

// With a top of 3 and extra 1, the destructor sets the top to 4, leaving exactly one pushed value.
StackKeeper::StackKeeper(VirtualMachine& virtualMachine, int32_t extra)
    : virtualMachine_(&virtualMachine), top_(static_cast<int32_t>(virtualMachine.GetNativeAPI().GetTop()) + extra)
{
}

StackKeeper::~StackKeeper()
{
    // A run taken down below this keeper left frames that are not its own.
    if (!virtualMachine_->IsBroken()) {
        virtualMachine_->GetNativeAPI().SetTop(top_);
    }
}

TypeTagPointer GetTypeTagOf(const std::type_info& type)
{
    // Keyed by name, not by type_info address, so the tag is the same wherever the class is seen.
    static VyCriticalSection lock;
    static std::map<std::string, int*> cells;
    VyCriticalSection::ScopedLock guard(lock);
    // The cell is created once per name and never freed; its address is the tag.
    int*& cell = cells[type.name()];
    if (!cell) {
        cell = new int(0);
    }
    return TypeTagPointer(cell);
}

} // namespace VySquirrel

// References to Squirrel values, their type codes, the stack scope guard and the type tags.
#pragma once

#include <squirrel.h>

#include <cstdint>
#include <string>
#include <typeinfo>

namespace VySquirrel {

class VirtualMachine;

// The type code of a Squirrel value with the name that error texts print.
class ObjectType {
public:
    ObjectType(int32_t code) : code_(code) {}
    int32_t Value() const { return code_; }
    std::string ToString() const;
    // Table, class and instance: the values that take new slots.
    bool HasSlot() const;
    bool IsContainer() const;
    bool IsCallable() const;
    bool operator==(const ObjectType& other) const { return code_ == other.code_; }
    bool operator!=(const ObjectType& other) const { return code_ != other.code_; }

private:
    int32_t code_;
};

// Throws ObjectTypeException when the two differ.
void CheckObjectType(const ObjectType& actual, const ObjectType& required);

// A reference to one Squirrel value that native code can keep beyond the stack. With hold set it
// owns one Squirrel reference, so the value outlives its stack slot. When the machine goes first it
// detaches the Object, which then never touches Squirrel again.
class Object {
public:
    Object(const HSQOBJECT& handle, VirtualMachine* virtualMachine, bool hold);
    Object(const Object& other);
    virtual Object& operator=(const Object& other);
    virtual ~Object();

    HSQOBJECT GetHandle() const { return handle_; }
    VirtualMachine* GetVirtualMachine() const { return virtualMachine_; }
    bool IsHolding() const { return hold_; }
    ObjectType GetType() const { return ObjectType(handle_._type); }
    bool operator==(const Object& other) const;
    bool operator!=(const Object& other) const { return !(*this == other); }

    void AddRef();
    void Release();

    int64_t ToInteger() const;
    float ToFloat() const;
    bool ToBool() const;
    SQUserPointer ToUserPointer() const;
    std::string ToString() const;

private:
    friend class VirtualMachine;
    void Detach() { virtualMachine_ = nullptr; }

    HSQOBJECT handle_;
    VirtualMachine* virtualMachine_;
    bool hold_;
};

// Sets the stack top back to what it was on entry plus extra, however the scope is left.
class StackKeeper {
public:
    StackKeeper(VirtualMachine& virtualMachine, int32_t extra = 0);
    ~StackKeeper();
    StackKeeper(const StackKeeper&) = delete;
    StackKeeper& operator=(const StackKeeper&) = delete;
    int32_t GetTop() const { return top_; }

private:
    VirtualMachine* virtualMachine_;
    int32_t top_;
};

// An index given before count values were pushed, turned into one that names the same slot after.
inline int32_t AdjustIndex(int32_t index, int32_t count) { return index <= 0 ? index - count : index; }
// The index of the value n places below the top.
inline int32_t IndexBelowTop(int32_t n) { return -n - 1; }

// The tag that a native class puts on its Squirrel class; the cell's address is the tag.
class TypeTagPointer {
public:
    explicit TypeTagPointer(int* cell) : cell_(cell) {}
    SQUserPointer Get() const { return cell_; }
    bool operator==(const TypeTagPointer& other) const { return cell_ == other.cell_; }

private:
    int* cell_;
};

TypeTagPointer GetTypeTagOf(const std::type_info& type);

} // namespace VySquirrel

// One Squirrel virtual machine, found again from its handle through a process-wide registry.
#pragma once

#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_squirrel_object.h"

#include <squirrel.h>

#include <cstdint>
#include <vector>

namespace VySquirrel {

class VirtualMachine {
public:
    explicit VirtualMachine(int32_t initialStackSize);
    virtual ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    HSQUIRRELVM GetHandle() const { return handle_; }
    // The registered machine of a handle; InternalException when there is none.
    static VirtualMachine& FromHandle(HSQUIRRELVM handle);

    // The live-Object list; only Object calls these.
    void AddObject(Object* object);
    void RemoveObject(Object* object);

private:
    HSQUIRRELVM handle_;
    std::vector<Object*> objects_;
};

} // namespace VySquirrel

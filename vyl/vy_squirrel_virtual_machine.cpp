#include "vyl/vy_squirrel_virtual_machine.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace VySquirrel {

namespace {

// Machines are created on the GUI thread while worker threads look theirs up from callbacks.
class Registry {
public:
    void Enter(HSQUIRRELVM handle, VirtualMachine* machine)
    {
        std::lock_guard<std::mutex> guard(lock_);
        machines_[handle] = machine;
    }
    void Leave(HSQUIRRELVM handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        machines_.erase(handle);
    }
    VirtualMachine* Find(HSQUIRRELVM handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = machines_.find(handle);
        return found == machines_.end() ? nullptr : found->second;
    }

private:
    std::mutex lock_;
    std::map<HSQUIRRELVM, VirtualMachine*> machines_;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

VirtualMachine::VirtualMachine(int32_t initialStackSize) : handle_(sq_open(initialStackSize))
{
    TheRegistry().Enter(handle_, this);
}

VirtualMachine::~VirtualMachine()
{
    TheRegistry().Leave(handle_);
    for (Object* object : objects_) {
        object->Detach();
    }
    objects_.clear();
    sq_close(handle_);
    handle_ = nullptr;
}

VirtualMachine& VirtualMachine::FromHandle(HSQUIRRELVM handle)
{
    VirtualMachine* machine = TheRegistry().Find(handle);
    if (!machine) {
        throw InternalException("vy_squirrel_virtual_machine", 60);
    }
    return *machine;
}

void VirtualMachine::AddObject(Object* object)
{
    objects_.push_back(object);
}

void VirtualMachine::RemoveObject(Object* object)
{
    // Objects mostly die in the reverse order of their making, so look from the back.
    auto found = std::find(objects_.rbegin(), objects_.rend(), object);
    if (found != objects_.rend()) {
        objects_.erase(std::next(found).base());
    }
}

} // namespace VySquirrel

/*
 * Checks how Object keeps or lets go of a reference to a value in a Squirrel virtual machine. A
 * watched user data block bumps a shared counter each time the machine frees it, so each test can
 * see exactly when a value is released. A test pushes a block, wraps its handle in an Object and
 * pops the stack, so from then on only Objects can keep the value alive. It then counts releases
 * as those Objects are copied, assigned and destroyed, and as machines are destroyed under them.
 * Further tests cover which machine may push an object, value conversions, stack index helpers,
 * type tags and type names.
 */
#include "vy_gtest.h"
#include "vyl/vy_squirrel_virtual_machine.h"

#include <memory>

namespace {

using VySquirrel::Object;
using VySquirrel::VirtualMachine;

// Release count for the running test; the fixture zeroes it in SetUp, and the one test without the
// fixture zeroes it by hand.
int releasedCount = 0;

// Release hook: every time the machine frees a watched block it adds one, whatever the block's
// pointer and size.
SQInteger CountRelease(SQUserPointer, SQInteger)
{
    ++releasedCount;
    return 0;
}

// Pushes a user data block whose release shows when the VM frees it, and returns its handle.
HSQOBJECT PushWatchedUserData(VirtualMachine& vm)
{
    // The size of eight bytes only gives the block room; its contents are never read. The hook is
    // set at -1 right after the push, so it lands on this block.
    sq_newuserdata(vm.GetHandle(), 8);
    sq_setreleasehook(vm.GetHandle(), -1, CountRelease);
    HSQOBJECT handle;
    // The handle is read while the block is still on the stack. The caller pops it, and until then
    // the stack slot also keeps the value alive.
    sq_getstackobj(vm.GetHandle(), -1, &handle);
    return handle;
}

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { releasedCount = 0; }
    // Each test gets its own machine with a stack of 1024. As a fixture member it is destroyed
    // after the Objects made in the test body.
    VirtualMachine vm{1024};
};

TEST_F(ObjectTest, HeldObjectKeepsTheValueAfterThePop)
{
    // Held (third argument true), so the Object takes its own reference: the value survives the
    // pop and a full collection, and is released only when the Object goes.
    auto object = std::make_unique<Object>(PushWatchedUserData(vm), &vm, true);
    sq_pop(vm.GetHandle(), 1);
    sq_collectgarbage(vm.GetHandle());
    EXPECT_EQ(releasedCount, 0);
    object.reset();
    EXPECT_EQ(releasedCount, 1);
}

TEST_F(ObjectTest, UnheldObjectLetsTheValueGo)
{
    // Not held, so once the pop drops the stack's reference nothing keeps the value. The pop alone
    // frees it, yet the Object still reports its machine.
    Object object(PushWatchedUserData(vm), &vm, false);
    sq_pop(vm.GetHandle(), 1);
    EXPECT_EQ(releasedCount, 1);
    EXPECT_EQ(object.GetVirtualMachine(), &vm);
}

TEST_F(ObjectTest, CopyTakesItsOwnReference)
{
    auto first = std::make_unique<Object>(PushWatchedUserData(vm), &vm, true);
    sq_pop(vm.GetHandle(), 1);
    // The copy adds a reference of its own, so destroying the original frees nothing and the copy
    // is still holding the value.
    Object copy(*first);
    first.reset();
    EXPECT_EQ(releasedCount, 0);
    EXPECT_TRUE(copy.IsHolding());
}

TEST_F(ObjectTest, AssignmentReleasesTheOldValueAndHoldsTheNew)
{
    Object target(PushWatchedUserData(vm), &vm, true);
    auto source = std::make_unique<Object>(PushWatchedUserData(vm), &vm, true);
    // Both blocks are popped, leaving each Object as the only owner of its block.
    sq_pop(vm.GetHandle(), 2);
    // Assignment frees the target's old block, making the count 1, and takes a reference to the
    // source's block, so destroying the source afterwards frees nothing.
    target = *source;
    EXPECT_EQ(releasedCount, 1);
    source.reset();
    EXPECT_EQ(releasedCount, 1);
    // Self-assignment leaves the count at 1, so the held value is not freed along the way.
    target = target;
    EXPECT_EQ(releasedCount, 1);
}

TEST_F(ObjectTest, AssignmentMovesBetweenMachines)
{
    auto other = std::make_unique<VirtualMachine>(64);
    // The integer 5 belongs to the second machine, so the target starts out listed with that
    // machine.
    sq_pushinteger(other->GetHandle(), 5);
    HSQOBJECT five;
    sq_getstackobj(other->GetHandle(), -1, &five);
    Object target(five, other.get(), true);
    Object source(PushWatchedUserData(vm), &vm, true);
    sq_pop(vm.GetHandle(), 1);
    target = source;
    EXPECT_EQ(target.GetVirtualMachine(), &vm);
    other.reset();
    // Had the target stayed listed with the other machine it would have been detached now.
    EXPECT_EQ(target.GetVirtualMachine(), &vm);
}

TEST_F(ObjectTest, NullMachineTakesNoReference)
{
    HSQOBJECT handle;
    sq_resetobject(&handle);
    // With no machine, the hold flag takes no reference, and copying such an Object needs no
    // machine either.
    Object object(handle, nullptr, true);
    Object copy(object);
    EXPECT_EQ(copy.GetVirtualMachine(), nullptr);
    // An ObjectType compares equal to one built from the raw OT_NULL tag.
    EXPECT_EQ(copy.GetType(), VySquirrel::ObjectType(OT_NULL));
}

// A plain TEST so the machine can be destroyed before its Objects; the counter is reset here
// because no SetUp runs.
TEST(ObjectDetach, MachineDestroyedFirstDetachesItsObjects)
{
    releasedCount = 0;
    auto vm = std::make_unique<VirtualMachine>(1024);
    auto object = std::make_unique<Object>(PushWatchedUserData(*vm), vm.get(), true);
    Object copy(*object);
    // Destroying the machine frees the block once, though two Objects hold it, and leaves both
    // with no machine.
    vm.reset();
    EXPECT_EQ(releasedCount, 1);
    EXPECT_EQ(object->GetVirtualMachine(), nullptr);
    EXPECT_EQ(copy.GetVirtualMachine(), nullptr);
    // AddRef and Release on a detached Object do not touch the freed value: the count is still 1
    // after the Object itself is destroyed.
    object->AddRef();
    object->Release();
    object.reset();
    EXPECT_EQ(releasedCount, 1);
}

TEST_F(ObjectTest, OnlyTheOwningMachineTakesAnObject)
{
    auto other = std::make_unique<VirtualMachine>(64);
    sq_pushinteger(other->GetHandle(), 5);
    // The other machine's top value, 5, held by an Object of that machine.
    Object foreign = other->GetObjectOfTop(true);
    // The machine's own stack starts empty: its top must be a value before it is taken.
    sq_pushinteger(vm.GetHandle(), 7);
    Object own = vm.GetObjectOfTop(true);
    HSQOBJECT null;
    sq_resetobject(&null);
    Object unowned(null, nullptr, false);
    struct Case {
        const char* label;
        const Object* object;
        const char* message; // null: pushed
    };
    for (const Case& c : {Case{"own", &own, nullptr},
                          Case{"another machine", &foreign, "the object belongs to another virtual machine"},
                          Case{"no machine", &unowned, "the object's virtual machine no longer exists"}}) {
        // The top before the push: a successful push must add exactly one slot, and a refused one
        // none.
        SQInteger top = sq_gettop(vm.GetHandle());
        try {
            vm.PushObject(*c.object);
            EXPECT_EQ(c.message, nullptr) << c.label;
            EXPECT_EQ(sq_gettop(vm.GetHandle()), top + 1) << c.label;
        } catch (const VySquirrel::NativeAPIException& e) {
            ASSERT_NE(c.message, nullptr) << c.label;
            EXPECT_EQ(e.GetFunctionName(), "sq_pushobject") << c.label;
            EXPECT_EQ(e.GetErrorMessage(), c.message) << c.label;
            EXPECT_EQ(sq_gettop(vm.GetHandle()), top) << c.label;
        }
    }
    // A machine that is gone leaves its objects detached: a new one never takes them.
    other.reset();
    EXPECT_THROW(vm.PushObject(foreign), VySquirrel::NativeAPIException);
}

TEST_F(ObjectTest, ConversionsReadTheValue)
{
    HSQUIRRELVM v = vm.GetHandle();
    // Builds a held Object from whatever push runs, then pops the slot so only the Object keeps
    // the value. The Object is returned by value.
    auto objectOf = [&](auto push) {
        push();
        HSQOBJECT handle;
        sq_getstackobj(v, -1, &handle);
        Object object(handle, &vm, true);
        sq_poptop(v);
        return object;
    };
    // ToInteger of a float truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(objectOf([&] { sq_pushfloat(v, 2.9f); }).ToInteger(), 2);
    EXPECT_EQ(objectOf([&] { sq_pushfloat(v, -2.9f); }).ToInteger(), -2);
    // 2^40 comes back whole, so ToInteger keeps more than 32 bits.
    EXPECT_EQ(objectOf([&] { sq_pushinteger(v, 1LL << 40); }).ToInteger(), 1LL << 40);
    // ToInteger does not parse strings: "12" gives 0.
    EXPECT_EQ(objectOf([&] { sq_pushstring(v, "12", -1); }).ToInteger(), 0);
    EXPECT_FLOAT_EQ(objectOf([&] { sq_pushinteger(v, 3); }).ToFloat(), 3.0f);
    // ToFloat reads only numbers; a Boolean gives 0.
    EXPECT_FLOAT_EQ(objectOf([&] { sq_pushbool(v, SQTrue); }).ToFloat(), 0.0f);
    EXPECT_TRUE(objectOf([&] { sq_pushbool(v, SQTrue); }).ToBool());
    // ToBool reads only Booleans: the integer 1 gives false.
    EXPECT_FALSE(objectOf([&] { sq_pushinteger(v, 1); }).ToBool());
    EXPECT_EQ(objectOf([&] { sq_pushuserpointer(v, &vm); }).ToUserPointer(), &vm);
    // A value of the wrong type gives the empty result, here a null pointer and below an empty
    // string.
    EXPECT_EQ(objectOf([&] { sq_pushinteger(v, 1); }).ToUserPointer(), nullptr);
    EXPECT_EQ(objectOf([&] { sq_pushstring(v, "abc", -1); }).ToString(), "abc");
    EXPECT_EQ(objectOf([&] { sq_pushinteger(v, 1); }).ToString(), "");
    // Equality compares type and value: two integer 7s are equal, integer 7 and float 7 are not,
    // and two separately made tables differ.
    EXPECT_EQ(objectOf([&] { sq_pushinteger(v, 7); }), objectOf([&] { sq_pushinteger(v, 7); }));
    EXPECT_NE(objectOf([&] { sq_pushinteger(v, 7); }), objectOf([&] { sq_pushfloat(v, 7); }));
    EXPECT_NE(objectOf([&] { sq_newtable(v); }), objectOf([&] { sq_newtable(v); }));
}

TEST(IndexFunctions, NameTheSameSlot)
{
    // IndexBelowTop(n) names the slot n below the top: 0 gives -1 and 2 gives -3. AdjustIndex
    // moves a negative index down by the count pushed since (-1 after one push is -2), keeps
    // positive indexes (3 stays 3) and maps 0 with one push to -1.
    EXPECT_EQ(VySquirrel::IndexBelowTop(0), -1);
    EXPECT_EQ(VySquirrel::IndexBelowTop(2), -3);
    EXPECT_EQ(VySquirrel::AdjustIndex(-1, 1), -2);
    EXPECT_EQ(VySquirrel::AdjustIndex(3, 2), 3);
    EXPECT_EQ(VySquirrel::AdjustIndex(0, 1), -1);
}

TEST(TypeTags, OnePerClassForTheWholeRun)
{
    // Asking twice for the same type gives the same tag, and different types give different tags.
    EXPECT_EQ(VySquirrel::GetTypeTagOf(typeid(int)).Get(), VySquirrel::GetTypeTagOf(typeid(int)).Get());
    EXPECT_NE(VySquirrel::GetTypeTagOf(typeid(int)).Get(), VySquirrel::GetTypeTagOf(typeid(double)).Get());
}

TEST(ObjectTypes, NamesAndKinds)
{
    using VySquirrel::ObjectType;
    // Names come from a fixed mapping; a value outside it, such as 12345, gives Unknown.
    EXPECT_EQ(ObjectType(OT_WEAKREF).ToString(), "WeakReferrence");
    EXPECT_EQ(ObjectType(OT_BOOL).ToString(), "Boolean");
    EXPECT_EQ(ObjectType(OT_USERDATA).ToString(), "UserData");
    EXPECT_EQ(ObjectType(12345).ToString(), "Unknown");
    // HasSlot holds for instances but not arrays, IsContainer for user data but not classes, and
    // IsCallable for classes but not instances.
    EXPECT_TRUE(ObjectType(OT_INSTANCE).HasSlot());
    EXPECT_FALSE(ObjectType(OT_ARRAY).HasSlot());
    EXPECT_TRUE(ObjectType(OT_USERDATA).IsContainer());
    EXPECT_FALSE(ObjectType(OT_CLASS).IsContainer());
    EXPECT_TRUE(ObjectType(OT_CLASS).IsCallable());
    EXPECT_FALSE(ObjectType(OT_INSTANCE).IsCallable());
    // CheckObjectType throws ObjectTypeException only when the two tags differ.
    EXPECT_NO_THROW(VySquirrel::CheckObjectType(OT_STRING, OT_STRING));
    EXPECT_THROW(VySquirrel::CheckObjectType(OT_INTEGER, OT_STRING), VySquirrel::ObjectTypeException);
}

} // namespace

// The one door to the Squirrel library: a member per API function, each failure of a tested call
// raised as a NativeAPIException that names the function and carries the machine's error text.
#pragma once

// Windows renames some members (CreateFile) by macro; every user must see the same names.
#include <windows.h>

#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_squirrel_object.h"

#include <squirrel.h>
#include <sqstdaux.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

#include <cstdint>
#include <string>
#include <utility>

namespace VySquirrel {

class NativeAPI {
public:
    // Over the handle field of a machine; valid while that machine lives.
    explicit NativeAPI(HSQUIRRELVM* handle) : vm_(handle) {}

#define VY_SQ_GUARDED(member, function, parameters, arguments) SQInteger member parameters const;
#define VY_SQ_FORWARD(result, member, function, parameters, arguments) result member parameters const;
#define VY_SQ_STATIC(result, member, function, parameters, arguments) static result member parameters;
#include "vyl/vy_squirrel_native_api_table.h"
#undef VY_SQ_GUARDED
#undef VY_SQ_FORWARD
#undef VY_SQ_STATIC

    // Opens a machine and stores its handle in the field this interface points at.
    void Open(int32_t initialStackSize) const;
    static SQInteger GetVersion();

    // Guarded reads of a stack value.
    std::string GetString(int32_t index) const;
    // The low 32 bits of the machine's 64-bit integer.
    int32_t GetInteger(int32_t index) const;
    float GetFloat(int32_t index) const;
    bool GetBool(int32_t index) const;
    SQUserPointer GetUserPointer(int32_t index) const;
    HSQUIRRELVM GetThread(int32_t index) const;
    // The block and its type tag.
    std::pair<SQUserPointer, SQUserPointer> GetUserData(int32_t index) const;
    // Fails unless the value is an instance whose class, or a base of it, carries the tag.
    SQUserPointer GetInstanceUp(int32_t index, SQUserPointer typeTag) const;
    SQUserPointer GetTypeTag(int32_t index) const;
    void GetClosureInfo(int32_t index, SQUnsignedInteger& parameters, SQUnsignedInteger& freeVariables) const;
    HSQOBJECT GetStackObj(int32_t index) const;
    HSQMEMBERHANDLE GetMemberHandle(int32_t index) const;
    SQFunctionInfo GetFunctionInfo(int32_t level) const;
    SQStackInfos StackInfos(int32_t level) const;
    // True when the value at -1 is an instance of the class at -2.
    bool InstanceOf() const;
    SQInteger GetDefaultDelegate(ObjectType type) const;
    SQInteger SetNativeClosureName(int32_t index, const std::string& name) const;
    // On the closure at the top: the parameter count (this included, negative for a minimum) and the type mask.
    SQInteger SetParamsCheck(int32_t count, const std::string& typeMask) const;
    SQInteger Compile(SQLEXREADFUNC read, SQUserPointer p, const std::string& sourceName, bool raiseError) const;
    SQInteger CompileBuffer(const std::string& buffer, int32_t length, const std::string& sourceName, bool raiseError) const;
    static SQUserPointer GetObjTypeTag(const HSQOBJECT& object);

    // Unguarded members with their own shapes.
    ObjectType GetType(int32_t index) const;
    bool ToBool(int32_t index) const;
    // Pushes the value's text; the result is not tested.
    SQInteger ToString(int32_t index) const;
    // The whole text with its length, zero bytes included.
    void PushString(const std::string& text) const;
    void PushInteger(int32_t value) const;
    // The result a native function returns after raising the error.
    SQInteger ThrowError(const std::string& message) const;
    // Pushes the local's value and returns its name; empty when the level has no such local.
    std::string GetLocal(uint32_t level, uint32_t index) const;
    std::string GetFreeVariable(int32_t index, uint32_t number) const;
    static std::string ObjToString(const HSQOBJECT& object);
    // sq_next without the test: true while it delivered a key and a value.
    bool NextUnchecked(int32_t index) const;

    // Standard library members. Paths are the program's (Windows) paths: the files are opened
    // through the in-house file layer and compiled under the path as given.
    SQUserPointer GetBlob(int32_t index) const;
    SQFILE GetFile(int32_t index) const;
    SQInteger LoadFile(const std::string& path, bool printError) const;
    SQInteger DoFile(const std::string& path, bool returnValue, bool printError) const;
    SQInteger WriteClosureToFile(const std::string& path) const;
    static SQFILE FOpen(const std::string& path, const std::string& mode);
    SQInteger Format(int32_t formatIndex, SQInteger& length, SQChar*& output) const;
    // Returns the compiled expression, or null with the error text.
    static SQRex* RexCompile(const std::string& pattern, std::string& error);
    static bool RexMatch(SQRex* expression, const std::string& text);
    static bool RexSearch(SQRex* expression, const SQChar* text, const SQChar*& begin, const SQChar*& end);
    static bool RexSearchRange(SQRex* expression, const SQChar* textBegin, const SQChar* textEnd,
                               const SQChar*& begin, const SQChar*& end);
    static bool RexGetSubExp(SQRex* expression, int32_t n, SQRexMatch& match);

    HSQUIRRELVM GetHandle() const { return *vm_; }

private:
    // Returns the result when it is not a failure; otherwise raises the machine's last error.
    SQInteger Check(SQInteger result, const char* functionName) const;
    // Check for a reader that sets no error of its own: the error names what the value was.
    SQInteger CheckTypedRead(SQInteger result, int32_t index, const char* expected, const char* functionName) const;

    HSQUIRRELVM* vm_;
};

} // namespace VySquirrel

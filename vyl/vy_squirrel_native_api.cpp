/*
 * Wraps the Squirrel C API for the machine handle that vm_ points to, and reads *vm_ at each call.
 * Most members are generated from the table header by three macros. Guarded members pass the
 * library's result through Check, which turns a negative result into a NativeAPIException with the
 * machine's last error text and the function's name. Forwarded members only cast the result, and
 * static members need no machine. The hand-written members below cover reads with out-parameters,
 * typed reads that set their own error text, the standard library's blob, file and format helpers,
 * and the regular expression calls. The forms that read names or convert values return quiet
 * defaults instead of throwing.
 */
#include "vyl/vy_squirrel_native_api.h"
#include "vyl/vy_squirrel_call_guard.h"

namespace VySquirrel {

// Each generated member declares a local named vm from *vm_, so the argument lists in the table
// header can name the machine as vm.
#define VY_SQ_GUARDED(member, function, parameters, arguments) \
    SQInteger NativeAPI::member parameters const               \
    {                                                          \
        HSQUIRRELVM vm = *vm_;                                 \
        return Check(function arguments, #function);           \
    }
// These members return the library's result cast to the declared type, with no error check.
#define VY_SQ_FORWARD(result, member, function, parameters, arguments) \
    result NativeAPI::member parameters const                          \
    {                                                                  \
        HSQUIRRELVM vm = *vm_;                                         \
        return static_cast<result>(function arguments);                \
    }
// These members touch no machine, so they are not const and declare no vm.
#define VY_SQ_STATIC(result, member, function, parameters, arguments) \
    result NativeAPI::member parameters                               \
    {                                                                 \
        return static_cast<result>(function arguments);               \
    }
// Every call into a machine goes through the depth guard; its failures still name sq_call.
#define sq_call(...) GuardedCall(__VA_ARGS__)
#include "vyl/vy_squirrel_native_api_table.h"
#undef sq_call
#undef VY_SQ_GUARDED
#undef VY_SQ_FORWARD
#undef VY_SQ_STATIC

// A non-negative result is returned unchanged, so counts and positions pass straight through. Any
// negative result throws.
SQInteger NativeAPI::Check(SQInteger result, const char* functionName) const
{
    if (result >= 0) {
        return result;
    }
    // A last error that is no string fails this read in turn, which then reports "sq_getstring".
    GetLastError();
    // The error value is popped before the throw, so the stack is back to its earlier height when
    // the exception leaves.
    std::string message = GetString(-1);
    PopTop();
    throw NativeAPIException(functionName, message);
}

// Every member reads *vm_ when it is called, so the handle stored here is the one that all later
// calls use.
void NativeAPI::Open(int32_t initialStackSize) const
{
    *vm_ = sq_open(initialStackSize);
}

SQInteger NativeAPI::GetVersion()
{
    return sq_getversion();
}

std::string NativeAPI::GetString(int32_t index) const
{
    const SQChar* text = nullptr;
    Check(sq_getstring(*vm_, index, &text), "sq_getstring");
    // The machine knows the length; strings with zero bytes keep them.
    return std::string(text, static_cast<size_t>(sq_getsize(*vm_, index)));
}

SQInteger NativeAPI::CheckTypedRead(SQInteger result, int32_t index, const char* expected,
                                    const char* functionName) const
{
    // These readers fail without setting the machine's error, which would leave the text of an
    // earlier, unrelated failure in the exception.
    if (result < 0) {
        const std::string message =
            std::string("the value at index ") + std::to_string(index) + " is " + GetType(index).ToString() +
            ", not " + expected;
        // The message then becomes the machine's error, and Check reads it back. For example, a
        // failed integer read at -1 reports "the value at index -1 is " followed by the type's
        // text and ", not a number".
        sq_throwerror(*vm_, message.c_str());
    }
    return Check(result, functionName);
}

int32_t NativeAPI::GetInteger(int32_t index) const
{
    SQInteger value = 0;
    CheckTypedRead(sq_getinteger(*vm_, index, &value), index, "a number", "sq_getinteger");
    // Only the low 32 bits of the SQInteger are kept. For example, 0x100000005 becomes 5, and
    // 4294967295 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

float NativeAPI::GetFloat(int32_t index) const
{
    SQFloat value = 0;
    CheckTypedRead(sq_getfloat(*vm_, index, &value), index, "a number", "sq_getfloat");
    return value;
}

bool NativeAPI::GetBool(int32_t index) const
{
    SQBool value = SQFalse;
    CheckTypedRead(sq_getbool(*vm_, index, &value), index, "a Boolean", "sq_getbool");
    return value != SQFalse;
}

SQUserPointer NativeAPI::GetUserPointer(int32_t index) const
{
    SQUserPointer value = nullptr;
    Check(sq_getuserpointer(*vm_, index, &value), "sq_getuserpointer");
    return value;
}

HSQUIRRELVM NativeAPI::GetThread(int32_t index) const
{
    HSQUIRRELVM value = nullptr;
    Check(sq_getthread(*vm_, index, &value), "sq_getthread");
    return value;
}

std::pair<SQUserPointer, SQUserPointer> NativeAPI::GetUserData(int32_t index) const
{
    SQUserPointer block = nullptr;
    SQUserPointer tag = nullptr;
    Check(sq_getuserdata(*vm_, index, &block, &tag), "sq_getuserdata");
    return {block, tag};
}

SQUserPointer NativeAPI::GetInstanceUp(int32_t index, SQUserPointer typeTag) const
{
    SQUserPointer value = nullptr;
    Check(sq_getinstanceup(*vm_, index, &value, typeTag), "sq_getinstanceup");
    return value;
}

SQUserPointer NativeAPI::GetTypeTag(int32_t index) const
{
    SQUserPointer value = nullptr;
    Check(sq_gettypetag(*vm_, index, &value), "sq_gettypetag");
    return value;
}

void NativeAPI::GetClosureInfo(int32_t index, SQUnsignedInteger& parameters, SQUnsignedInteger& freeVariables) const
{
    Check(sq_getclosureinfo(*vm_, index, &parameters, &freeVariables), "sq_getclosureinfo");
}

HSQOBJECT NativeAPI::GetStackObj(int32_t index) const
{
    HSQOBJECT object;
    // The handle is reset to a null object before the read, so it holds nothing random if the read
    // fails.
    sq_resetobject(&object);
    Check(sq_getstackobj(*vm_, index, &object), "sq_getstackobj");
    return object;
}

HSQMEMBERHANDLE NativeAPI::GetMemberHandle(int32_t index) const
{
    HSQMEMBERHANDLE handle{};
    Check(sq_getmemberhandle(*vm_, index, &handle), "sq_getmemberhandle");
    return handle;
}

SQFunctionInfo NativeAPI::GetFunctionInfo(int32_t level) const
{
    SQFunctionInfo info{};
    Check(sq_getfunctioninfo(*vm_, level, &info), "sq_getfunctioninfo");
    return info;
}

SQStackInfos NativeAPI::StackInfos(int32_t level) const
{
    SQStackInfos info{};
    Check(sq_stackinfos(*vm_, level, &info), "sq_stackinfos");
    return info;
}

bool NativeAPI::InstanceOf() const
{
    // The library returns its error result through the SQBool.
    SQInteger result = static_cast<SQInteger>(sq_instanceof(*vm_));
    return Check(result, "sq_instanceof") != 0;
}

SQInteger NativeAPI::GetDefaultDelegate(ObjectType type) const
{
    return Check(sq_getdefaultdelegate(*vm_, static_cast<SQObjectType>(type.Value())), "sq_getdefaultdelegate");
}

SQInteger NativeAPI::SetNativeClosureName(int32_t index, const std::string& name) const
{
    return Check(sq_setnativeclosurename(*vm_, index, name.c_str()), "sq_setnativeclosurename");
}

SQInteger NativeAPI::SetParamsCheck(int32_t count, const std::string& typeMask) const
{
    return Check(sq_setparamscheck(*vm_, count, typeMask.c_str()), "sq_setparamscheck");
}

SQInteger NativeAPI::Compile(SQLEXREADFUNC read, SQUserPointer p, const std::string& sourceName, bool raiseError) const
{
    return Check(sq_compile(*vm_, read, p, sourceName.c_str(), raiseError), "sq_compile");
}

SQInteger NativeAPI::CompileBuffer(const std::string& buffer, int32_t length, const std::string& sourceName,
                                   bool raiseError) const
{
    return Check(sq_compilebuffer(*vm_, buffer.data(), length, sourceName.c_str(), raiseError), "sq_compilebuffer");
}

SQUserPointer NativeAPI::GetObjTypeTag(const HSQOBJECT& object)
{
    SQUserPointer tag = nullptr;
    // This call takes no machine, so there is no last error to read, and the message text is fixed
    // here.
    if (sq_getobjtypetag(&object, &tag) < 0) {
        throw NativeAPIException("sq_getobjtypetag", "object is not instance or user data or class");
    }
    return tag;
}

ObjectType NativeAPI::GetType(int32_t index) const
{
    return ObjectType(sq_gettype(*vm_, index));
}

bool NativeAPI::ToBool(int32_t index) const
{
    SQBool value = SQFalse;
    // The library's result is ignored, so a failed conversion reads as false.
    sq_tobool(*vm_, index, &value);
    return value != SQFalse;
}

SQInteger NativeAPI::ToString(int32_t index) const
{
    return sq_tostring(*vm_, index);
}

void NativeAPI::PushString(const std::string& text) const
{
    // The explicit size keeps any zero bytes, which matches how GetString reads strings back.
    sq_pushstring(*vm_, text.data(), static_cast<SQInteger>(text.size()));
}

void NativeAPI::PushInteger(int32_t value) const
{
    sq_pushinteger(*vm_, value);
}

SQInteger NativeAPI::ThrowError(const std::string& message) const
{
    return sq_throwerror(*vm_, message.c_str());
}

std::string NativeAPI::GetLocal(uint32_t level, uint32_t index) const
{
    const SQChar* name = sq_getlocal(*vm_, level, index);
    // A null name becomes an empty string.
    return name ? std::string(name) : std::string();
}

std::string NativeAPI::GetFreeVariable(int32_t index, uint32_t number) const
{
    const SQChar* name = sq_getfreevariable(*vm_, index, number);
    return name ? std::string(name) : std::string();
}

std::string NativeAPI::ObjToString(const HSQOBJECT& object)
{
    const SQChar* text = sq_objtostring(&object);
    return text ? std::string(text) : std::string();
}

bool NativeAPI::NextUnchecked(int32_t index) const
{
    // This call is not passed through Check, so an ended iteration and a failure both return false
    // and nothing is thrown.
    return sq_next(*vm_, index) >= 0;
}

SQUserPointer NativeAPI::GetBlob(int32_t index) const
{
    SQUserPointer p = nullptr;
    Check(sqstd_getblob(*vm_, index, &p), "sqstd_getblob");
    return p;
}

SQFILE NativeAPI::GetFile(int32_t index) const
{
    SQFILE file = nullptr;
    Check(sqstd_getfile(*vm_, index, &file), "sqstd_getfile");
    return file;
}

SQInteger NativeAPI::Format(int32_t formatIndex, SQInteger& length, SQChar*& output) const
{
    return Check(sqstd_format(*vm_, formatIndex, &length, &output), "sqstd_format");
}

SQRex* NativeAPI::RexCompile(const std::string& pattern, std::string& error)
{
    const SQChar* text = nullptr;
    SQRex* expression = sqstd_rex_compile(pattern.c_str(), &text);
    // A null error text becomes an empty string. The expression is returned as the library gives
    // it.
    error = text ? text : "";
    return expression;
}

bool NativeAPI::RexMatch(SQRex* expression, const std::string& text)
{
    // The text is passed through c_str, so matching stops at the first zero byte.
    return sqstd_rex_match(expression, text.c_str()) != SQFalse;
}

bool NativeAPI::RexSearch(SQRex* expression, const SQChar* text, const SQChar*& begin, const SQChar*& end)
{
    return sqstd_rex_search(expression, text, &begin, &end) != SQFalse;
}

bool NativeAPI::RexSearchRange(SQRex* expression, const SQChar* textBegin, const SQChar* textEnd, const SQChar*& begin,
                               const SQChar*& end)
{
    // This range form bounds the search by textEnd instead of a terminating zero.
    return sqstd_rex_searchrange(expression, textBegin, textEnd, &begin, &end) != SQFalse;
}

bool NativeAPI::RexGetSubExp(SQRex* expression, int32_t n, SQRexMatch& match)
{
    return sqstd_rex_getsubexp(expression, n, &match) != SQFalse;
}

} // namespace VySquirrel

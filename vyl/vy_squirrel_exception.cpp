/*
 * Each exception type builds two texts from its fields. Dump appends them to VyException::Dump as
 * one log line joined by " : ". GetMessage starts with one of the caption constants below and puts
 * each field on its own line after a "\r\n", for the user. CompilerException and RuntimeException
 * build one detail text and share it between both forms. Line numbers pass through Unsigned32
 * before they are printed.
 */
#include "vyl/vy_squirrel_exception.h"

#include <cstdio>

namespace VySquirrel {

namespace {

// The captions are code page 932 bytes: the program shows them as the system's ANSI text.
const char* const ErrorCaption = "\x83\x47\x83\x89\x81\x5b";
const char* const InternalCaption = "\x93\xe0\x95\x94\x83\x47\x83\x89\x81\x5b";
const char* const NativeAPICaption =
    "\x83\x6c\x83\x43\x83\x65\x83\x42\x83\x75\x8a\xd6\x90\x94\x82\xcc\x83\x47\x83\x89\x81\x5b";
const char* const ObjectTypeCaption =
    "\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x83\x5e\x83\x43\x83\x76\x83\x47\x83\x89\x81\x5b";
const char* const ObjectHasNotSlotCaption =
    "\x94\xf1\x83\x58\x83\x8d\x83\x62\x83\x67\x8e\x9d\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x83\x47\x83\x89\x81\x5b";
const char* const GetOperationCaption = "get \x91\x80\x8d\xec\x83\x47\x83\x89\x81\x5b";
const char* const SetOperationCaption = "set \x91\x80\x8d\xec\x83\x47\x83\x89\x81\x5b";
const char* const FileExecutionCaption = "\x83\x74\x83\x40\x83\x43\x83\x8b\x8e\xc0\x8d\x73\x83\x47\x83\x89\x81\x5b";
const char* const CompilerCaption = "\x83\x52\x83\x93\x83\x70\x83\x43\x83\x8b\x83\x47\x83\x89\x81\x5b";
const char* const RuntimeCaption = "\x8e\xc0\x8d\x73\x8e\x9e\x83\x47\x83\x89\x81\x5b";

// Formats the value as a 32-bit unsigned number. A negative line such as -1 prints as
// "4294967295", and a value of 2^32 + 7 prints as "7".
std::string Unsigned32(int64_t value)
{
    return std::to_string(static_cast<uint32_t>(value));
}

} // namespace

// The base form gives the general caption alone, with no detail line. StoppedException adds its
// own line under this same caption.
std::string Exception::GetMessage() const
{
    return ErrorCaption;
}

std::string InternalException::Dump() const
{
    return VyException::Dump() + " : " + fileName_ + "(" + Unsigned32(line_) + ")";
}

std::string InternalException::GetMessage() const
{
    return std::string(InternalCaption) + "\r\nfile : " + fileName_ + "(" + Unsigned32(line_) + ")";
}

std::string NativeAPIException::Dump() const
{
    return VyException::Dump() + " : " + functionName_ + " : " + errorMessage_;
}

std::string NativeAPIException::GetMessage() const
{
    return std::string(NativeAPICaption) + "\r\nfunction : " + functionName_ + " : " + errorMessage_;
}

std::string ObjectTypeException::Dump() const
{
    // Both types print through ObjectType::ToString, the actual type first and the required type
    // second.
    return VyException::Dump() + " : actual = " + actualType_.ToString() + " : require = " + requiredType_.ToString();
}

std::string ObjectTypeException::GetMessage() const
{
    return std::string(ObjectTypeCaption) + "\r\nactual  : " + actualType_.ToString() +
           "\r\nrequire : " + requiredType_.ToString();
}

std::string ObjectHasNotSlotException::Dump() const
{
    return VyException::Dump() + " : actual = " + actualType_.ToString();
}

std::string ObjectHasNotSlotException::GetMessage() const
{
    return std::string(ObjectHasNotSlotCaption) + "\r\nactual  : " + actualType_.ToString();
}

std::string GetOperationException::Dump() const
{
    // The key, or the path for FileExecutionException, comes from the WithString base.
    return VyException::Dump() + " : " + GetString();
}

std::string GetOperationException::GetMessage() const
{
    return std::string(GetOperationCaption) + "\r\nkey  : " + GetString();
}

std::string SetOperationException::Dump() const
{
    return VyException::Dump() + " : " + GetString();
}

std::string SetOperationException::GetMessage() const
{
    return std::string(SetOperationCaption) + "\r\nkey  : " + GetString();
}

std::string FileExecutionException::Dump() const
{
    return VyException::Dump() + " : " + GetString();
}

std::string FileExecutionException::GetMessage() const
{
    return std::string(FileExecutionCaption) + "\r\nfile  : " + GetString();
}

std::string CompilerException::GetDetail() const
{
    // Long source names and messages are cut at the buffer's end rather than overrun it.
    char buffer[1024];
    // The line and column are int32_t and printed with %d. The strings go in through c_str, so a
    // name or message with a zero byte inside is cut at that byte.
    std::snprintf(buffer, sizeof buffer, "%s : line = (%d) : column = (%d) : %s", sourceName_.c_str(), line_, column_,
                  errorMessage_.c_str());
    return buffer;
}

std::string CompilerException::Dump() const
{
    return VyException::Dump() + " : " + GetDetail();
}

std::string CompilerException::GetMessage() const
{
    return std::string(CompilerCaption) + "\r\n" + GetDetail();
}

std::string StoppedException::GetMessage() const
{
    // This type has no Dump of its own, so it uses the inherited one with no detail.
    return std::string(ErrorCaption) + "\r\nthe script was stopped";
}

std::string RuntimeException::GetDetail() const
{
    // Each call stack level adds a line "[function()] source(line)", followed by its locals,
    // indented two spaces as "[name] value". For example, level main, a.nut, 12 with local x = 1
    // gives "...Call Stack\r\n[main()] a.nut(12)\r\n  [x] 1". A local's type is not printed.
    std::string detail = "Exception [" + errorMessage_ + "]\r\n\r\nCall Stack";
    for (const CallStackInfo& level : callStack_) {
        detail += "\r\n[" + level.functionName + "()] " + level.sourceName + "(" + Unsigned32(level.line) + ")";
        for (const LocalVariableInfo& local : level.locals) {
            detail += "\r\n  [" + local.name + "] " + local.value;
        }
    }
    return detail;
}

std::string RuntimeException::Dump() const
{
    // The log line carries only the message. The call stack appears only in GetMessage, through
    // GetDetail.
    return VyException::Dump() + " : " + errorMessage_;
}

std::string RuntimeException::GetMessage() const
{
    return std::string(RuntimeCaption) + "\r\n" + GetDetail();
}

} // namespace VySquirrel

// The script engine's exceptions: each gives a user text (GetMessage) and an error-log line (Dump).
#pragma once

// windows.h renames GetMessage by macro; every user must see the same name.
#include <windows.h>

#include "vyl/vy_exception.h"
#include "vyl/vy_squirrel_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VySquirrel {

class VirtualMachine;

class Exception : public VyException {
public:
    virtual std::string GetMessage() const;
};

class InternalException : public Exception {
public:
    InternalException(const char* fileName, int32_t line) : fileName_(fileName), line_(line) {}
    const char* GetFileName() const { return fileName_; }
    int32_t GetLine() const { return line_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    const char* fileName_;
    int32_t line_;
};

class NativeAPIException : public Exception {
public:
    NativeAPIException(std::string functionName, std::string errorMessage)
        : functionName_(std::move(functionName)), errorMessage_(std::move(errorMessage)) {}
    const std::string& GetFunctionName() const { return functionName_; }
    const std::string& GetErrorMessage() const { return errorMessage_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    std::string functionName_;
    std::string errorMessage_;
};

class ObjectTypeException : public Exception {
public:
    ObjectTypeException(ObjectType actualType, ObjectType requiredType)
        : actualType_(actualType), requiredType_(requiredType) {}
    ObjectType GetActualType() const { return actualType_; }
    ObjectType GetRequiredType() const { return requiredType_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    ObjectType actualType_;
    ObjectType requiredType_;
};

class ObjectHasNotSlotException : public Exception {
public:
    explicit ObjectHasNotSlotException(ObjectType actualType) : actualType_(actualType) {}
    ObjectType GetActualType() const { return actualType_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    ObjectType actualType_;
};

class WithString {
public:
    explicit WithString(std::string text) : string_(std::move(text)) {}
    const std::string& GetString() const { return string_; }

private:
    std::string string_;
};

class GetOperationException : public Exception, public WithString {
public:
    explicit GetOperationException(std::string key) : WithString(std::move(key)) {}
    std::string Dump() const override;
    std::string GetMessage() const override;
};

class SetOperationException : public Exception, public WithString {
public:
    explicit SetOperationException(std::string key) : WithString(std::move(key)) {}
    std::string Dump() const override;
    std::string GetMessage() const override;
};

class FileExecutionException : public Exception, public WithString {
public:
    explicit FileExecutionException(std::string path) : WithString(std::move(path)) {}
    std::string Dump() const override;
    std::string GetMessage() const override;
};

class CompilerException : public Exception {
public:
    CompilerException(std::string errorMessage, std::string sourceName, int32_t line, int32_t column)
        : errorMessage_(std::move(errorMessage)), sourceName_(std::move(sourceName)), line_(line), column_(column) {}
    const std::string& GetErrorMessage() const { return errorMessage_; }
    const std::string& GetSourceName() const { return sourceName_; }
    int32_t GetLine() const { return line_; }
    int32_t GetColumn() const { return column_; }
    // "source : line = (L) : column = (C) : message", at most 1023 bytes.
    std::string GetDetail() const;
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    std::string errorMessage_;
    std::string sourceName_;
    int32_t line_;
    int32_t column_;
};

// A script run that was stopped on request or after its machine had to take its frames down; the
// machine runs no script again.
class StoppedException : public Exception {
public:
    std::string GetMessage() const override;
};

class RuntimeException : public Exception {
public:
    struct LocalVariableInfo {
        LocalVariableInfo(std::string name, ObjectType type, std::string value)
            : name(std::move(name)), type(type), value(std::move(value)) {}
        std::string name;
        ObjectType type;
        std::string value;
    };

    struct CallStackInfo {
        CallStackInfo(std::string functionName, std::string sourceName, int64_t line)
            : functionName(std::move(functionName)), sourceName(std::move(sourceName)), line(line) {}
        std::string functionName;
        std::string sourceName;
        int64_t line;
        std::vector<LocalVariableInfo> locals;
    };

    RuntimeException(std::string errorMessage, std::vector<CallStackInfo> callStack)
        : errorMessage_(std::move(errorMessage)), callStack_(std::move(callStack)) {}
    // From the machine whose error handler runs, the error value at the stack top.
    explicit RuntimeException(VirtualMachine& virtualMachine);

    const std::string& GetErrorMessage() const { return errorMessage_; }
    const std::vector<CallStackInfo>& GetCallStack() const { return callStack_; }
    // The value the script threw, for an error that came from a script; null for one raised
    // with a message alone. A native function that passes the error on passes this value.
    const Object* GetErrorValue() const { return errorValue_.get(); }
    std::string GetDetail() const;
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    std::string errorMessage_;
    std::vector<CallStackInfo> callStack_;
    std::shared_ptr<const Object> errorValue_;
};

} // namespace VySquirrel

// The root of every exception of the system and the in-house library's own exceptions.
#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <cstdint>

// what() is the same fixed text for every exception of the system; Dump is what tells them apart.
class VyException : public std::domain_error {
public:
    VyException() : std::domain_error("VyException") {}
    virtual ~VyException() = default;
    // The text for the error log.
    virtual std::string Dump() const;
};

// Holds the source location the exception was raised at. fileName_ is kept as a pointer, not
// copied, so it must outlive the exception, as a string literal does.
class VyInternalException : public VyException {
public:
    VyInternalException(const char* fileName, uint32_t line) : fileName_(fileName), line_(line) {}
    const char* GetFileName() const { return fileName_; }
    uint32_t GetLine() const { return line_; }
    std::string Dump() const override;

private:
    const char* fileName_;
    uint32_t line_;
};

class VySystemCallException : public VyException {
public:
    // Both names are stored as pointers, not copied, so they must outlive the exception.
    VySystemCallException(const char* functionName, int32_t errorNumber, const char* fileName, uint32_t line)
        : fileName_(fileName), line_(line), functionName_(functionName), errorNumber_(errorNumber) {}
    const char* GetFileName() const { return fileName_; }
    uint32_t GetLine() const { return line_; }
    const char* GetFunctionName() const { return functionName_; }
    int32_t GetErrorNumber() const { return errorNumber_; }
    std::string Dump() const override;

private:
    const char* fileName_;
    uint32_t line_;
    const char* functionName_;
    int32_t errorNumber_;
};

class VyWindowsSystemCallException : public VySystemCallException {
public:
    // The API name reads "::CreateWindowEx": leading "::", no A/W suffix.
    VyWindowsSystemCallException(const char* apiName, uint32_t errorCode, const char* fileName, uint32_t line)
        : VySystemCallException(apiName, static_cast<int32_t>(errorCode), fileName, line) {}
    std::string GetErrorMessage() const;
    std::string Dump() const override;
};

// errorNumber_ is an errno value, for example ENOENT for a missing folder or EACCES for a folder
// opened as a file.
class VyFileAccessException : public VyException {
public:
    VyFileAccessException(std::string path, int32_t errorNumber) : path_(std::move(path)), errorNumber_(errorNumber) {}
    const std::string& GetPath() const { return path_; }
    int32_t GetErrorNumber() const { return errorNumber_; }
    std::string Dump() const override;

private:
    std::string path_;
    int32_t errorNumber_;
};

// Not derived from VyException: a mix-in that records which class a failure concerns. The
// reference stays valid because type_info objects last for the whole program.
class VyWithCauseClassException {
public:
    explicit VyWithCauseClassException(const std::type_info& causeClass) : causeClass_(causeClass) {}
    const std::type_info& GetCauseClass() const { return causeClass_; }

private:
    const std::type_info& causeClass_;
};

// Dump names the cause class, so the log shows whose operation was refused, for example a file
// holder used after Close.
class VyInvalidOperationException : public VyException, public VyWithCauseClassException {
public:
    explicit VyInvalidOperationException(const std::type_info& causeClass) : VyWithCauseClassException(causeClass) {}
    std::string Dump() const override;
};

// Carries both the class that judged the file and the path it judged.
class VyInvalidFileTypeException : public VyException, public VyWithCauseClassException {
public:
    VyInvalidFileTypeException(const std::type_info& causeClass, std::string path)
        : VyWithCauseClassException(causeClass), path_(std::move(path)) {}
    const std::string& GetPath() const { return path_; }
    std::string Dump() const override;

private:
    std::string path_;
};

namespace VyUtility {
// "class " and the fully qualified name, as error logs show a class.
std::string ClassNameOf(const std::type_info& type);
}

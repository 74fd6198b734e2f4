// The product's exceptions: a user text from the language library and, for conversion
// errors, an error level that the conversion pipeline (and its scripts) may change.
#pragma once

// windows.h renames GetMessage; include it here so that every user sees the same name.
#include <windows.h>

#include "common/error_level.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_squirrel_object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace VELKARO {

class Exception : public VyException {
public:
    // The user's text, fetched from the language library and filled with the exception's data.
    virtual std::string GetMessage() const = 0;
};

class InternalException : public Exception {
public:
    InternalException(const char* fileName, uint32_t line) : fileName_(fileName), line_(line) {}
    const char* GetFileName() const { return fileName_; }
    uint32_t GetLine() const { return line_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    const char* fileName_;
    uint32_t line_;
};

// The language library could not be loaded.
class LanguageException : public Exception {
public:
    explicit LanguageException(std::string language) : language_(std::move(language)) {}
    // The configured name; empty when none was configured.
    const std::string& GetLanguage() const { return language_; }
    std::string Dump() const override;
    // There is no library to take a text from: raises InternalException.
    std::string GetMessage() const override;

private:
    std::string language_;
};

class WithFilePathException {
public:
    explicit WithFilePathException(std::string path) : path_(std::move(path)) {}
    const std::string& GetFilePath() const { return path_; }

private:
    std::string path_;
};

class WithErrorNumberException {
public:
    explicit WithErrorNumberException(int32_t errorNumber) : errorNumber_(errorNumber) {}
    int32_t GetErrorNumber() const { return errorNumber_; }

private:
    int32_t errorNumber_;
};

class WithBarNumberException {
public:
    explicit WithBarNumberException(uint32_t barNumber) : barNumber_(barNumber) {}
    uint32_t GetBarNumber() const { return barNumber_; }

private:
    uint32_t barNumber_;
};

// The base of every error that a conversion reports.
class ConvertException : public Exception {
public:
    // Told when an exception that a script instance stands for is destroyed, so that the
    // instance can no longer reach it.
    using DestructionObserver = void (*)(const ConvertException& exception, const VySquirrel::Object& scriptObject);

    explicit ConvertException(int32_t errorLevel) : errorLevel_(errorLevel) {}
    ConvertException(const ConvertException&) = default;
    ConvertException& operator=(const ConvertException&) = default;
    ~ConvertException() override;
    static void SetDestructionObserver(DestructionObserver observer);
    int32_t GetErrorLevel() const { return errorLevel_; }
    // Stored unchanged: scripts may pass any number.
    void SetErrorLevel(int32_t errorLevel) { errorLevel_ = errorLevel; }

    // The script instance that stands for this exception once a script has seen it; copies of
    // the exception hold their own reference to it.
    const std::optional<VySquirrel::Object>& GetScriptObject() const { return scriptObject_; }
    void SetScriptObject(const VySquirrel::Object& scriptObject) { scriptObject_ = scriptObject; }

private:
    int32_t errorLevel_;
    std::optional<VySquirrel::Object> scriptObject_;
};

template <int32_t Level>
class ConvertExceptionWith : public ConvertException {
public:
    ConvertExceptionWith() : ConvertException(Level) {}
};

// A key sound or output file that cannot be read or written.
class AudioFileError : public ConvertException, public WithFilePathException {
public:
    AudioFileError(int32_t errorLevel, std::string path)
        : ConvertException(errorLevel), WithFilePathException(std::move(path))
    {
    }
    // A heap copy of the same most-derived class.
    virtual std::shared_ptr<AudioFileError> Clone() const = 0;
};

template <int32_t Level>
class AudioFileErrorWith : public AudioFileError {
public:
    explicit AudioFileErrorWith(std::string path) : AudioFileError(Level, std::move(path)) {}
};

// The errors of turning a bmson chart into the chart model.
class BmsonException : public ConvertExceptionWith<ErrorLevel::ImmediatelyAbort> {
public:
    virtual std::shared_ptr<BmsonException> Clone() const = 0;
};

// Something in the bmson chart that a BMS chart cannot hold.
class OutOfBmsRangeException : public BmsonException {
};

} // namespace VELKARO

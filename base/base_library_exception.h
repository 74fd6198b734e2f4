// The chart library's own exceptions: misuse of words and channel positions.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <string>

namespace VELKARO {
namespace BL {

class BaseLibraryException : public VELKARO::Exception {
};

class InvalidCharUsedAsWordException : public BaseLibraryException {
public:
    InvalidCharUsedAsWordException(char first, char second) : first_(first), second_(second) {}
    char GetFirstChar() const { return first_; }
    char GetSecondChar() const { return second_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    // The two characters as one text; a NUL among them ends it, as it ended the chart's text.
    std::string Characters() const;

    char first_;
    char second_;
};

class InvalidWordValueUsedException : public BaseLibraryException {
public:
    explicit InvalidWordValueUsedException(int32_t value) : value_(value) {}
    int32_t GetValue() const { return value_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    int32_t value_;
};

class BufferOutOfRangeAccessException : public BaseLibraryException {
public:
    explicit BufferOutOfRangeAccessException(uint32_t index) : index_(index) {}
    uint32_t GetIndex() const { return index_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    uint32_t index_;
};

class RequiredResolutionIsTooBigException : public BaseLibraryException {
public:
    explicit RequiredResolutionIsTooBigException(uint32_t resolution) : resolution_(resolution) {}
    uint32_t GetResolution() const { return resolution_; }
    std::string Dump() const override;
    std::string GetMessage() const override;

private:
    uint32_t resolution_;
};

} // namespace BL
} // namespace VELKARO

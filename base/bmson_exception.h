// The flaws of a bmson document: JSON syntax, a value of the wrong class, a missing key.
// Each carries the line of the file where the fault lies.
#pragma once

#include "base/parse_exception.h"
#include "vyl/vy_json.h"

#include <cstdint>
#include <string>
#include <typeinfo>

namespace VELKARO {
namespace BL {
namespace Bmson {

// The base class holds only the line. Each subclass adds its own detail and message text.
class BmsonDescriptionException : public VELKARO::BL::Parser::ParseException {
public:
    explicit BmsonDescriptionException(int32_t line) : line_(line) {}
    int32_t GetLine() const { return line_; }

private:
    int32_t line_;
};

class UnexpectedTokenException : public BmsonDescriptionException {
public:
    // Only the line and the token are copied, so this exception does not depend on the JSON
    // exception once it has been built.
    explicit UnexpectedTokenException(const VyJson::UnexpectedTokenException& cause)
        : BmsonDescriptionException(cause.GetLine()), token_(cause.GetToken())
    {
    }
    char GetToken() const { return token_; }
    std::string GetMessage() const override;

private:
    char token_;
};

class NumberFormatException : public BmsonDescriptionException {
public:
    explicit NumberFormatException(const VyJson::NumberFormatException& cause)
        : BmsonDescriptionException(cause.GetLine())
    {
    }
    std::string GetMessage() const override;
};

class UnicodeFormatException : public BmsonDescriptionException {
public:
    explicit UnicodeFormatException(const VyJson::UnicodeFormatException& cause)
        : BmsonDescriptionException(cause.GetLine())
    {
    }
    std::string GetMessage() const override;
};

class BadCastException : public BmsonDescriptionException {
public:
    // The type_info objects returned by typeid last for the whole program, so these pointers stay
    // valid after the cause is gone.
    explicit BadCastException(const VyJson::BadCastException& cause)
        : BmsonDescriptionException(cause.GetLine()), required_(&cause.GetRequiredType()),
          actual_(&cause.GetActualType())
    {
    }
    const std::type_info& GetRequiredType() const { return *required_; }
    const std::type_info& GetActualType() const { return *actual_; }
    std::string GetMessage() const override;

private:
    const std::type_info* required_;
    const std::type_info* actual_;
};

class RequiredKeyIsNothingException : public BmsonDescriptionException {
public:
    // The line reported is the line of the object that lacks the key, since a missing key has no
    // line of its own.
    RequiredKeyIsNothingException(const VyJson::HashTable& object, std::string key)
        : BmsonDescriptionException(object.GetLine()), key_(std::move(key))
    {
    }
    const std::string& GetKey() const { return key_; }
    std::string GetMessage() const override;

private:
    std::string key_;
};

} // namespace Bmson
} // namespace BL
} // namespace VELKARO

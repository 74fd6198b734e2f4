// The in-house JSON reader: one whole text becomes a tree of values that remember the line
// they start on; faults are exceptions that carry their line.
#pragma once

#include "vyl/vy_exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace VyJson {

class Exception : public VyException {
public:
    explicit Exception(int32_t line) : line_(line) {}
    int32_t GetLine() const { return line_; }

private:
    int32_t line_;
};

class UnexpectedTokenException : public Exception {
public:
    // The token is the offending byte; 0 when the text ended.
    UnexpectedTokenException(int32_t line, char token) : Exception(line), token_(token) {}
    char GetToken() const { return token_; }

private:
    char token_;
};

// Arrays and objects nested deeper than the parser accepts; the token is the bracket or
// brace that opened one level too many. Being an unexpected token, it reaches users as one.
class NestingTooDeepException : public UnexpectedTokenException {
public:
    using UnexpectedTokenException::UnexpectedTokenException;
};

class NumberFormatException : public Exception {
public:
    using Exception::Exception;
};

class UnicodeFormatException : public Exception {
public:
    using Exception::Exception;
};

class BadCastException : public Exception {
public:
    BadCastException(int32_t line, const std::type_info& required, const std::type_info& actual)
        : Exception(line), required_(required), actual_(actual)
    {
    }
    const std::type_info& GetRequiredType() const { return required_; }
    const std::type_info& GetActualType() const { return actual_; }

private:
    const std::type_info& required_;
    const std::type_info& actual_;
};

class Value {
public:
    explicit Value(int32_t line) : line_(line) {}
    virtual ~Value() = default;

    int32_t GetLine() const { return line_; }
    // The value exactly as written: a string with its quotes and escapes, a container with
    // its brackets and everything inside. Empty for a value that no parser made.
    std::string GetText() const;
    const std::type_info& GetTypeInfo() const { return typeid(*this); }

    // The value as a T; a value of another class raises BadCastException. No conversions.
    template <class T>
    const T& CastTo() const;
    template <class T>
    T& CastTo();

private:
    friend class Parser;

    int32_t line_;
    // Every value of one document shares a single copy of the text, so the memory for the
    // source texts stays that of the text however deep the values nest.
    std::shared_ptr<const std::string> document_;
    std::size_t offset_ = 0;
    std::size_t length_ = 0;
};

class Null : public Value {
public:
    using Value::Value;
};

class Boolean : public Value {
public:
    Boolean(int32_t line, bool value) : Value(line), value_(value) {}
    bool GetValue() const { return value_; }

private:
    bool value_;
};

class Number : public Value {
public:
    Number(int32_t line, double value) : Value(line), value_(value) {}
    double GetValue() const { return value_; }

private:
    double value_;
};

class String : public Value {
public:
    String(int32_t line, std::string value) : Value(line), value_(std::move(value)) {}
    // The decoded bytes.
    const std::string& GetValue() const { return value_; }

private:
    std::string value_;
};

class Array : public Value {
public:
    using Value::Value;
    using Vector = std::vector<std::shared_ptr<Value>>;
    const Vector& GetVector() const { return vector_; }
    Vector& GetVector() { return vector_; }
    void Add(std::shared_ptr<Value> value) { vector_.push_back(std::move(value)); }

private:
    Vector vector_;
};

class HashTable : public Value {
public:
    using Value::Value;
    using Map = std::unordered_map<std::string, std::shared_ptr<Value>>;
    const Map& GetMap() const { return map_; }
    Map& GetMap() { return map_; }
    // Inserts the key or replaces its value.
    void Set(const std::string& key, std::shared_ptr<Value> value) { map_[key] = std::move(value); }

private:
    Map map_;
};

template <class T>
const T& Value::CastTo() const
{
    if (typeid(*this) != typeid(T)) {
        throw BadCastException(line_, typeid(T), typeid(*this));
    }
    return static_cast<const T&>(*this);
}

template <class T>
T& Value::CastTo()
{
    return const_cast<T&>(static_cast<const Value&>(*this).CastTo<T>());
}

class Parser {
public:
    // Thrown by the \u decoder; the string reader turns it into UnicodeFormatException.
    struct UnicodeEscapeFormatError {};

    // Far above what charts need (bmson nests five levels), far below what exhausts a stack.
    static constexpr int MaximumDepth = 512;

    // The text ends at its first NUL byte. Throws UnexpectedTokenException,
    // NumberFormatException or UnicodeFormatException; nothing is kept from a failed parse.
    std::shared_ptr<Value> Parse(const std::string& text);

private:
    std::shared_ptr<Value> ParseValue();
    std::shared_ptr<Value> ParseNull();
    std::shared_ptr<Value> ParseBoolean();
    std::shared_ptr<Value> ParseNumber();
    std::shared_ptr<Value> ParseString();
    std::shared_ptr<Value> ParseArray();
    std::shared_ptr<Value> ParseHashTable();
    // Reads one quoted string after white space; gives its decoded bytes and its line.
    std::string ReadString(int32_t& line);
    void ParseUnicodeEscape(std::string& out);
    void ExpectWord(const char* word);
    void CheckDelimiter();
    void SkipWhitespace();
    void EnterNesting();
    void Finish(Value& value, const char* begin);

    const char* position_ = nullptr;
    int32_t line_ = 0;
    std::shared_ptr<const std::string> document_;
    int depth_ = 0;
};

} // namespace VyJson

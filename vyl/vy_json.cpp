/*
 * Reads JSON by recursive descent over one NUL-terminated copy of the text. Parse resets the
 * cursor, line and depth, then ParseValue picks a parser from the first byte. Each parser moves
 * position_ past its value and calls Finish, which records where the value sits in the shared copy
 * so GetText can cut it out later. Arrays and objects call ParseValue for each member and track
 * depth through EnterNesting. Object keys and string values both go through ReadString, which
 * decodes escapes. The parser drops its own reference to the copy when Parse leaves, while every
 * value it made keeps one.
 */
#include "vyl/vy_json.h"
#include "vyl/vy_utility.h"

namespace VyJson {

std::string Value::GetText() const
{
    return document_ ? document_->substr(offset_, length_) : std::string();
}

namespace {

bool IsWhitespace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

bool IsDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// Gives 0 to 15 for a hexadecimal digit of either case, for example 11 for 'B' or 'b', and -1 for
// any other byte.
int HexDigitValue(char byte)
{
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

// Four hexadecimal digits; the position moves past them. Stops at the first other byte,
// the terminating NUL included, so it never reads past the text.
uint32_t ReadFourHexDigits(const char*& position)
{
    // Example: "00e9" gives 0, 0, 14, then 14 * 16 + 9 = 233, and the position ends four bytes
    // later.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = HexDigitValue(*position);
        if (digit < 0) {
            throw Parser::UnicodeEscapeFormatError();
        }
        value = value * 16 + static_cast<uint32_t>(digit);
        ++position;
    }
    return value;
}

// Writes the code point as one to four UTF-8 bytes. Example: 233 is below 0x800, so it becomes
// 0xC0 | 3 = 0xC3 and then 0x80 | 41 = 0xA9. Callers pass at most 0x10FFFF, the largest value a
// surrogate pair yields, so the four-byte form always suffices.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::shared_ptr<Value> Parser::Parse(const std::string& text)
{
    // The copy ends at the first NUL, like the text itself; its terminator ends every scan.
    document_ = std::make_shared<const std::string>(text.c_str());
    // State is reset on every call, so one parser can be reused, even after a failed parse left
    // depth_ or the line raised.
    position_ = document_->c_str();
    line_ = 1;
    depth_ = 0;
    // The destructor runs whether Parse returns or throws, so the parser never holds the text
    // between calls. Values that were returned keep the copy alive through their own references.
    struct Release {
        Parser& parser;
        ~Release() { parser.document_.reset(); }
    } release{*this};

    std::shared_ptr<Value> root = ParseValue();
    SkipWhitespace();
    // Anything but white space after the root, such as the second value in "1 2", fails with its
    // first byte.
    if (*position_ != '\0') {
        throw UnexpectedTokenException(line_, *position_);
    }
    return root;
}

// Only '\n' counts a line, so CR LF text counts once per pair and a lone '\r' not at all.
void Parser::SkipWhitespace()
{
    while (IsWhitespace(*position_)) {
        if (*position_ == '\n') {
            ++line_;
        }
        ++position_;
    }
}

// Must run once position_ is past the value's last byte. Example: for "[1]" at the start, begin is
// offset 0 and position_ ends 3 bytes later, so the recorded text is "[1]".
void Parser::Finish(Value& value, const char* begin)
{
    value.document_ = document_;
    value.offset_ = static_cast<std::size_t>(begin - document_->c_str());
    value.length_ = static_cast<std::size_t>(position_ - begin);
}

std::shared_ptr<Value> Parser::ParseValue()
{
    SkipWhitespace();
    // One byte chooses the parser and that parser checks the rest, so "nope" reaches ParseNull and
    // fails there.
    const char byte = *position_;
    if (byte == '"') {
        return ParseString();
    }
    if (byte == '-' || IsDigit(byte)) {
        return ParseNumber();
    }
    if (byte == '[') {
        return ParseArray();
    }
    if (byte == '{') {
        return ParseHashTable();
    }
    if (byte == 't' || byte == 'f') {
        return ParseBoolean();
    }
    if (byte == 'n') {
        return ParseNull();
    }
    throw UnexpectedTokenException(line_, byte);
}

// The position does not move; the caller adds the word's length. A mismatch reports the word's
// first byte, not the differing one: "nul" reports 'n'.
void Parser::ExpectWord(const char* word)
{
    // A difference, the end of the text included, stops the comparison at once.
    for (const char* p = position_; *word != '\0'; ++p, ++word) {
        if (*p != *word) {
            throw UnexpectedTokenException(line_, *position_);
        }
    }
}

// Ends a literal: only white space, a separator, a closing bracket or brace, or the end of the
// text may follow, so "nullx" and "trueish" fail on their next byte.
void Parser::CheckDelimiter()
{
    switch (*position_) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case ',':
    case ':':
    case ']':
    case '}':
        return;
    default:
        throw UnexpectedTokenException(line_, *position_);
    }
}

std::shared_ptr<Value> Parser::ParseNull()
{
    const char* begin = position_;
    ExpectWord("null");
    position_ += 4;
    CheckDelimiter();
    auto value = std::make_shared<Null>(line_);
    Finish(*value, begin);
    return value;
}

std::shared_ptr<Value> Parser::ParseBoolean()
{
    const char* begin = position_;
    const bool truth = *position_ == 't';
    const char* word = truth ? "true" : "false";
    ExpectWord(word);
    position_ += truth ? 4 : 5;
    CheckDelimiter();
    auto value = std::make_shared<Boolean>(line_, truth);
    Finish(*value, begin);
    return value;
}

// Scans the JSON number grammar, then converts exactly the span it scanned. Example: "-12.5e3"
// takes the sign, digits 12, fraction 5 and exponent 3, and converts "-12.5e3" to -12500. A sign,
// dot or exponent with no digits after it, as in "-", "1." or "1e", throws.
std::shared_ptr<Value> Parser::ParseNumber()
{
    const char* begin = position_;
    auto requireDigits = [this] {
        if (!IsDigit(*position_)) {
            throw NumberFormatException(line_);
        }
        while (IsDigit(*position_)) {
            ++position_;
        }
    };
    if (*position_ == '-') {
        ++position_;
    }
    if (*position_ == '0') {
        // A digit after a leading 0 is left for the context, which fails on it.
        ++position_;
    } else {
        requireDigits();
    }
    if (*position_ == '.') {
        ++position_;
        requireDigits();
    }
    if (*position_ == 'e' || *position_ == 'E') {
        ++position_;
        if (*position_ == '+' || *position_ == '-') {
            ++position_;
        }
        requireDigits();
    }
    double number = 0.0;
    if (!VyUtility::StringToDouble(std::string(begin, position_), number)) {
        throw NumberFormatException(line_);
    }
    auto value = std::make_shared<Number>(line_, number);
    Finish(*value, begin);
    return value;
}

void Parser::ParseUnicodeEscape(std::string& out)
{
    const uint32_t first = ReadFourHexDigits(position_);
    if (first >= 0xDC00 && first <= 0xDFFF) {
        throw UnicodeEscapeFormatError();
    }
    if (first >= 0xD800 && first <= 0xDBFF) {
        if (position_[0] != '\\' || position_[1] != 'u') {
            // A high surrogate on its own cannot be written in any encoding.
            out += '?';
            return;
        }
        position_ += 2;
        const uint32_t second = ReadFourHexDigits(position_);
        if (second < 0xDC00 || second > 0xDFFF) {
            throw UnicodeEscapeFormatError();
        }
        AppendUtf8(out, 0x10000 + (first - 0xD800) * 1024 + (second - 0xDC00));
        return;
    }
    AppendUtf8(out, first);
}

// Errors carry the line of the opening quote, kept in line, because a string never spans lines: a
// raw newline or the end of the text inside it fails.
std::string Parser::ReadString(int32_t& line)
{
    SkipWhitespace();
    if (*position_ != '"') {
        throw UnexpectedTokenException(line_, *position_);
    }
    line = line_;
    ++position_;
    std::string decoded;
    for (;;) {
        const char byte = *position_;
        if (byte == '"') {
            ++position_;
            return decoded;
        }
        // Stopping at the terminator keeps every later read inside the copy.
        if (byte == '\0' || byte == '\n') {
            throw UnexpectedTokenException(line, byte);
        }
        ++position_;
        if (byte != '\\') {
            decoded += byte;
            continue;
        }
        const char escaped = *position_;
        if (escaped == '\0' || escaped == '\n') {
            throw UnexpectedTokenException(line, escaped);
        }
        ++position_;
        switch (escaped) {
        case 'b':
            decoded += '\b';
            break;
        case 'f':
            decoded += '\f';
            break;
        case 'n':
            decoded += '\n';
            break;
        case 'r':
            decoded += '\r';
            break;
        case 't':
            decoded += '\t';
            break;
        case 'u':
            // The internal error becomes the public exception, tagged with the string's line.
            try {
                ParseUnicodeEscape(decoded);
            } catch (const UnicodeEscapeFormatError&) {
                throw UnicodeFormatException(line);
            }
            break;
        default:
            decoded += escaped;
            break;
        }
    }
}

std::shared_ptr<Value> Parser::ParseString()
{
    // ParseValue has already skipped white space, so begin is the opening quote and GetText keeps
    // the quotes.
    const char* begin = position_;
    int32_t line = 0;
    std::string decoded = ReadString(line);
    auto value = std::make_shared<String>(line, std::move(decoded));
    Finish(*value, begin);
    return value;
}

// depth_ counts the containers now open and drops as each one closes. With MaximumDepth 512, the
// 513th nested opening bracket or brace throws.
void Parser::EnterNesting()
{
    if (depth_ >= MaximumDepth) {
        throw NestingTooDeepException(line_, *position_);
    }
    ++depth_;
}

std::shared_ptr<Value> Parser::ParseArray()
{
    EnterNesting();
    const char* begin = position_;
    auto array = std::make_shared<Array>(line_);
    ++position_;
    SkipWhitespace();
    if (*position_ != ']') {
        for (;;) {
            array->Add(ParseValue());
            SkipWhitespace();
            if (*position_ == ']') {
                break;
            }
            // An unclosed "[1" ends up here at the terminator and reports token 0.
            if (*position_ != ',') {
                throw UnexpectedTokenException(line_, *position_);
            }
            ++position_;
            SkipWhitespace();
            // A comma just before ']' also closes the array, so "[1,]" holds one element, while
            // "[,]" fails in ParseValue on ','.
            if (*position_ == ']') {
                break;
            }
        }
    }
    // Both exits leave position_ on the ']'; consuming it here makes the value's text include it.
    ++position_;
    --depth_;
    Finish(*array, begin);
    return array;
}

// Same shape as ParseArray, with a quoted key and ':' before each value. A key that appears twice
// keeps its last value, since Set replaces it.
std::shared_ptr<Value> Parser::ParseHashTable()
{
    EnterNesting();
    const char* begin = position_;
    auto table = std::make_shared<HashTable>(line_);
    ++position_;
    SkipWhitespace();
    if (*position_ != '}') {
        for (;;) {
            int32_t keyLine = 0;
            // ReadString demands a quote, so an unquoted key fails with its first byte.
            std::string key = ReadString(keyLine);
            SkipWhitespace();
            if (*position_ != ':') {
                throw UnexpectedTokenException(line_, *position_);
            }
            ++position_;
            table->Set(key, ParseValue());
            SkipWhitespace();
            if (*position_ == '}') {
                break;
            }
            if (*position_ != ',') {
                throw UnexpectedTokenException(line_, *position_);
            }
            ++position_;
            SkipWhitespace();
            if (*position_ == '}') {
                break;
            }
        }
    }
    ++position_;
    --depth_;
    Finish(*table, begin);
    return table;
}

} // namespace VyJson

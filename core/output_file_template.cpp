/*
 * Turns template text into a tree of literal text and functions, then expands that tree against a
 * table of named callables to build an output path. The Parser keeps a pointer to the text and a
 * position, and the pointer is set only while Parse runs. ReadElements collects literal runs and
 * hands each '%' to ReadFunction, which reads a name, an optional argument and an optional body;
 * for the body it recurses into ReadElements until "}%". Evaluate expands children before the
 * function itself. TranslateTemplatePath fills the table for one chart and runs both steps.
 */
#include "core/output_file_template.h"

#include "base/bms_data.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"

namespace VELKARO {
namespace Core {

namespace OutputFileTemplate {

namespace {

bool IsNameChar(char c)
{
    // Bytes, not the locale: a lead byte of a double-byte character is never part of a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string Text::Evaluate(const FunctionTable&) { return text; }

std::string FunctionCloser::Evaluate(const FunctionTable&) { return std::string(); }

std::string Function::Evaluate(const FunctionTable& table)
{
    // Children first, so that nested functions are expanded before this one sees its body.
    body.clear();
    for (auto& child : children) {
        body += child->Evaluate(table);
    }
    // The root is never looked up in the table, so it always yields its expanded children
    // unchanged.
    if (!top_level) {
        auto found = table.find(name);
        // An entry whose callable is empty counts as absent, and the function comes out as
        // written.
        if (found != table.end() && found->second) {
            return found->second(*this);
        }
    }
    return AsWritten();
}

std::string Function::AsWritten() const
{
    std::string result = source_text + body;
    // Only a closed body ends with a FunctionCloser, and its source_text then ends with '{'. For
    // example, an unknown "%x%{a}%" gives "%x%{" + "a" + "}%".
    if (!children.empty() && dynamic_cast<const FunctionCloser*>(children.back().get())) {
        result += "}%";
    }
    return result;
}

std::shared_ptr<Function> Parser::Parse(const std::string& text)
{
    text_ = &text;
    position_ = 0;
    auto root = std::make_shared<Function>();
    root->top_level = true;
    ReadElements(*root, false);
    text_ = nullptr;
    return root;
}

void Parser::ReadElements(Function& owner, bool inBody)
{
    const std::string& text = *text_;
    // A fresh Text follows every function, so children alternate between text and functions; some
    // Text elements may stay empty.
    auto current = std::make_shared<Text>();
    owner.children.push_back(current);
    for (;;) {
        if (position_ >= text.size()) {
            // Running out of text inside a body means a '{' was never closed, which is an error;
            // at top level it simply ends the parse.
            if (inBody) {
                throw IllegalFunction();
            }
            return;
        }
        char c = text[position_];
        // "}%" closes a body only inside one; at top level it stays literal text.
        if (inBody && c == '}' && position_ + 1 < text.size() && text[position_ + 1] == '%') {
            position_ += 2;
            owner.children.push_back(std::make_shared<FunctionCloser>());
            return;
        }
        // Every '%' starts a function, so a '%' with no name after it makes the whole template
        // illegal.
        if (c == '%') {
            owner.children.push_back(ReadFunction());
            current = std::make_shared<Text>();
            owner.children.push_back(current);
            continue;
        }
        current->text += c;
        ++position_;
    }
}

std::shared_ptr<Function> Parser::ReadFunction()
{
    const std::string& text = *text_;
    auto function = std::make_shared<Function>();
    size_t start = position_;
    ++position_; // the opening '%'
    size_t nameStart = position_;
    while (position_ < text.size() && IsNameChar(text[position_])) {
        ++position_;
    }
    if (position_ == nameStart) {
        throw IllegalFunction();
    }
    function->name = text.substr(nameStart, position_ - nameStart);
    if (!Peek('%')) {
        throw IllegalFunction();
    }
    ++position_;
    // Blanks are only part of the notation when an argument list or a body follows them.
    size_t notationEnd = position_;
    SkipBlanks();
    if (Peek('(')) {
        ++position_;
        SkipBlanks();
        ReadArgument(*function);
        SkipBlanks();
        if (!Peek(')')) {
            throw IllegalFunction();
        }
        ++position_;
        notationEnd = position_;
        SkipBlanks();
    }
    if (Peek('{')) {
        ++position_;
        // In this case the notation keeps the blanks before '{' and the '{' itself.
        function->source_text = text.substr(start, position_ - start);
        ReadElements(*function, true);
    } else {
        // Rewinding here returns the skipped blanks to the following text. For example, "%input%
        // (" without ')' throws, but "%input%  x" keeps "  x" as literal text.
        position_ = notationEnd;
        function->source_text = text.substr(start, notationEnd - start);
    }
    return function;
}

void Parser::ReadArgument(Function& function)
{
    const std::string& text = *text_;
    if (position_ < text.size() && IsDigit(text[position_])) {
        uint64_t value = 0;
        while (position_ < text.size() && IsDigit(text[position_])) {
            value = value * 10 + static_cast<uint64_t>(text[position_] - '0');
            // The check runs after each digit, so the value stays within 32 bits and the next "*
            // 10 + 9" cannot overflow 64 bits.
            if (value > 0xFFFFFFFFull) {
                throw IllegalFunction();
            }
            ++position_;
        }
        function.number_argument = static_cast<uint32_t>(value);
    } else if (Peek('"')) {
        ++position_;
        std::string argument;
        for (;;) {
            if (position_ >= text.size()) {
                throw IllegalFunction();
            }
            char c = text[position_++];
            if (c == '"') {
                break;
            }
            if (c == '\\') {
                if (position_ >= text.size()) {
                    throw IllegalFunction();
                }
                char escaped = text[position_++];
                switch (escaped) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                default: c = escaped; break;
                }
            }
            argument += c;
        }
        // With neither a digit nor a quote, no argument is set, so "()" is accepted as an empty
        // list.
        function.string_argument = std::move(argument);
    }
}

void Parser::SkipBlanks()
{
    while (Peek(' ')) {
        ++position_;
    }
}

bool Parser::Peek(char c) const { return position_ < text_->size() && (*text_)[position_] == c; }

} // namespace OutputFileTemplate

std::string TranslateTemplatePath(const std::string& templateText, const std::string& inputBmsPath, bool outputAsOgg,
                                  const BL::BmsData* bmsData)
{
    using OutputFileTemplate::Function;
    const std::string extension = outputAsOgg ? "ogg" : "wav";
    OutputFileTemplate::FunctionTable table;
    table["input_bms_path"] = [&](Function&) { return inputBmsPath; };
    // "input" shares the same callable as "input_bms_path".
    table["input"] = table["input_bms_path"];
    table["auto_extension"] = [&](Function&) { return extension; };
    table["velkaro_directory"] = [](Function&) { return VyPath::GetExecutingDirectory(); };
    // Header names are upper-cased before lookup. Without a chart, a placeholder such as
    // "VALUE_TITLE" is returned; a header the chart lacks yields an empty string.
    table["header"] = [bmsData](Function& f) {
        if (!f.string_argument) {
            return f.AsWritten();
        }
        std::string name = VyString::ToUpper(*f.string_argument);
        if (!bmsData) {
            return "VALUE_" + name;
        }
        auto found = bmsData->headers.find(name);
        return found == bmsData->headers.end() ? std::string() : found->second;
    };
    // These act on the already expanded body, so "%basename%{%input%}%" takes the file name of the
    // chart path.
    table["basename"] = [](Function& f) { return VyPath::GetFileName(f.body, ""); };
    table["dirname"] = [](Function& f) { return VyPath::GetDirectoryPart(f.body); };
    table["remove_extension"] = [](Function& f) { return VyPath::RemoveExtension(f.body); };
    table["change_auto_extension"] = [&](Function& f) { return VyPath::ChangeExtension(f.body, extension); };

    OutputFileTemplate::Parser parser;
    return parser.Parse(templateText)->Evaluate(table);
}

} // namespace Core
} // namespace VELKARO

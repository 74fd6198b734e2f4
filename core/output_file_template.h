// The output-file template language: %name%(argument){body}% functions over literal text,
// expanded against a table of named functions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VELKARO {
namespace BL {
class BmsData;
}

namespace Core {

namespace OutputFileTemplate {

class Function;

using FunctionTable = std::map<std::string, std::function<std::string(Function&)>>;

class Element {
public:
    virtual ~Element() = default;
    virtual std::string Evaluate(const FunctionTable& table) = 0;
};

class Text : public Element {
public:
    explicit Text(std::string text = std::string()) : text(std::move(text)) {}
    std::string Evaluate(const FunctionTable& table) override;

    std::string text;
};

// The "}%" that closed a body; it adds nothing to the body itself.
class FunctionCloser : public Element {
public:
    std::string Evaluate(const FunctionTable& table) override;

    std::string text = "}%";
};

class Function : public Element {
public:
    std::string Evaluate(const FunctionTable& table) override;
    // How the function comes out when nothing in the table answers it: its own notation,
    // its expanded body and the closer when it had one.
    std::string AsWritten() const;

    std::string source_text;
    bool top_level = false;
    std::string name;
    std::optional<uint32_t> number_argument;
    std::optional<std::string> string_argument;
    std::string body;
    std::vector<std::shared_ptr<Element>> children;
};

class Parser {
public:
    // Thrown for every syntax error; it carries nothing.
    struct IllegalFunction {};

    std::shared_ptr<Function> Parse(const std::string& text);

private:
    void ReadElements(Function& owner, bool inBody);
    std::shared_ptr<Function> ReadFunction();
    void ReadArgument(Function& function);
    void SkipBlanks();
    bool Peek(char c) const;

    const std::string* text_ = nullptr;
    size_t position_ = 0;
};

} // namespace OutputFileTemplate

// Expands a template for the given chart path; the chart (may be null) answers %header%.
std::string TranslateTemplatePath(const std::string& templateText, const std::string& inputBmsPath, bool outputAsOgg,
                                  const BL::BmsData* bmsData);

} // namespace Core
} // namespace VELKARO

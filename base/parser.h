// The BMS parser: chart text -> lines -> a statement tree with #IF blocks -> BmsData.
#pragma once

#include "base/bms_data.h"
#include "base/channel.h"
#include "base/word.h"
#include "common/error_level.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VELKARO {
namespace BL {
namespace Parser {

class Parser;
class BmsDescriptionException;

// One line of the chart file as read.
struct RawLine {
    enum Kind { Unclassified = 0, HeaderSyntax = 1, ChannelSyntax = 2, ControlStatement = 3, Other = 4 };

    int number = 0;
    std::string text;
    int kind = Unclassified;
    std::string name;
    std::string value;
};

class Statement {
public:
    explicit Statement(std::shared_ptr<RawLine> line) : line(std::move(line)) {}
    virtual ~Statement() = default;
    virtual void EvaluateBy(Parser& parser);

    std::shared_ptr<RawLine> line;
};

class Command : public Statement {
public:
    using Statement::Statement;
};

class Header : public Command {
public:
    Header(std::shared_ptr<RawLine> line, std::string name, std::string value)
        : Command(std::move(line)), name(std::move(name)), value(std::move(value))
    {
    }
    void EvaluateBy(Parser& parser) override;

    std::string name;
    std::string value;
};

class Channel : public Command {
public:
    Channel(std::shared_ptr<RawLine> line, unsigned barNumber, Word channelNumber, BL::Channel objects)
        : Command(std::move(line)), bar_number(barNumber), channel_number(channelNumber), objects(std::move(objects))
    {
    }
    void EvaluateBy(Parser& parser) override;

    unsigned bar_number;
    Word channel_number;
    // The objects as written until the line is placed, then stretched to its bar's resolution.
    BL::Channel objects;
};

class BarLengthChange : public Command {
public:
    BarLengthChange(std::shared_ptr<RawLine> line, unsigned barNumber, double ratio)
        : Command(std::move(line)), bar_number(barNumber), ratio(ratio)
    {
    }
    void EvaluateBy(Parser& parser) override;

    unsigned bar_number;
    double ratio;
};

class RandomStatement : public Statement {
public:
    using Statement::Statement;
    void EvaluateBy(Parser& parser) override;
    virtual uint32_t GetValue() const = 0;
};

class GenerateRandom : public RandomStatement {
public:
    GenerateRandom(std::shared_ptr<RawLine> line, uint32_t value) : RandomStatement(std::move(line)), value(value) {}
    // A fresh number from 1 to value on every call; 0 for #RANDOM 0, which offers no branch.
    uint32_t GetValue() const override;

    uint32_t value;
};

class SetRandom : public RandomStatement {
public:
    SetRandom(std::shared_ptr<RawLine> line, uint32_t value) : RandomStatement(std::move(line)), value(value) {}
    uint32_t GetValue() const override { return value; }

    uint32_t value;
};

class EndRandom : public Statement {
public:
    using Statement::Statement;
    void EvaluateBy(Parser& parser) override;
};

class Block : public Statement {
public:
    Block(std::shared_ptr<RawLine> line, Block* parent) : Statement(std::move(line)), parent(parent) {}
    Block(const Block&) = default;
    Block& operator=(const Block&) = default;
    // Takes the nested blocks apart one by one, so a deep tree cannot overflow the stack.
    ~Block() override;
    // Walks nested blocks with a stack of its own rather than by recursion.
    void EvaluateBy(Parser& parser) override;
    // Whether evaluation enters the block's statements (always for a plain block).
    virtual bool Enters(Parser& parser);

    // The enclosing block (none for the root); it lives in the same parser's work data.
    Block* parent;
    std::shared_ptr<RawLine> end_line;
    std::vector<std::shared_ptr<Statement>> statements;
};

class RootBlock : public Block {
public:
    RootBlock() : Block(nullptr, nullptr) {}
};

class IfBlock : public Block {
public:
    enum EvaluationType { ByRandomValue = 0, Always = 1, Never = 2 };

    IfBlock(std::shared_ptr<RawLine> line, Block* parent, uint32_t value, EvaluationType evaluationType = ByRandomValue)
        : Block(std::move(line), parent), value(value), evaluation_type(evaluationType)
    {
    }
    bool Enters(Parser& parser) override;

    uint32_t value;
    EvaluationType evaluation_type;
};

class Parser {
public:
    // Thrown to end a parse early; Parse catches it, it never leaves the parser.
    struct AbortController {
    };

    using ErrorPointer = std::shared_ptr<BmsDescriptionException>;
    using ErrorCallback = std::function<void(Parser&, const ErrorPointer&)>;

    struct DefinedObject {
        Header header;
        bool used;
    };
    using DefinedObjects = std::map<Word, DefinedObject>;

    struct WorkData {
        BmsData chart;
        std::vector<std::shared_ptr<RawLine>> lines;
        RootBlock root_block;
        std::vector<uint32_t> random_stack{0};
        std::vector<bool> bar_length_changed = std::vector<bool>(BmsData::BarCount);
        std::vector<std::function<void(Parser&)>> deferred_evaluations;
        std::vector<ErrorPointer> errors;
        bool abort_flag = false;
        DefinedObjects defined_wav;
        DefinedObjects defined_bmp;
        DefinedObjects defined_bpm;
        DefinedObjects defined_stop;
        Word lnobj;
        bool skip_line = false;
    };

    struct Callbacks {
        std::function<void(Parser&)> aborted_callback;
        std::function<void(Parser&, Channel&, uint32_t)> channel_expanding_callback;
        std::function<void(Parser&, const std::string&)> header_found_callback;
        std::function<void(Parser&, Word)> channel_found_callback;
        std::function<void(Parser&)> statements_built_callback;
        ErrorCallback first_error_callback;
        ErrorCallback second_error_callback;
        ErrorCallback no_beginning_end_random_callback;
        ErrorCallback header_collision_callback;
        ErrorCallback invalid_bpm_callback;
        ErrorCallback invalid_lnobj_callback;
        ErrorCallback object_collision_callback;
        ErrorCallback bar_length_change_collision_callback;
        ErrorCallback invalid_channel_or_header_syntax_callback;
        ErrorCallback corresponding_end_if_is_noting_callback;
        ErrorCallback invalid_random_statement_value_callback;
        ErrorCallback corresponding_if_is_noting_callback;
        ErrorCallback invalid_bar_length_change_value_callback;
        ErrorCallback invalid_object_expression_callback;
        ErrorCallback invalid_extended_bpm_callback;
        ErrorCallback invalid_stop_sequence_callback;
        ErrorCallback undefined_object_used_callback;
        ErrorCallback defined_object_not_used_callback;
        ErrorCallback resolution_exceeded_limit_callback;
    };

    static constexpr uint32_t DefaultResolutionLimit = 0x100000;
    // #IF blocks nested deeper than this end the parse; real charts nest a few levels.
    static constexpr uint32_t MaximumIfNesting = 512;

    Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    std::shared_ptr<BmsData> Parse(const std::string& path);
    // Reports an error found outside the parser (by a callback); no kind callback is called.
    void ReportException(const ErrorPointer& error);

    void Prepare(const std::string& path);
    void ReadLines();
    void BuildStatements();
    void Evaluate();
    void ReportUnusedDefinitions();
    void UpdateMostSeriousErrorLevel();
    void PlaceChannel(Channel& statement);
    // Records the error, calls the callbacks, then decides whether the parse ends here.
    void ReportError(const ErrorPointer& error, ErrorCallback Callbacks::*kindCallback);
    // Ends the parse when the error path or a callback asked for it.
    void AbortIfRequested();

    bool read_as_utf8 = false;
    bool not_nesting_if_statement = true;
    int abort_error_level = ErrorLevel::ImmediatelyAbort;
    uint32_t resolution_limit = DefaultResolutionLimit;
    std::optional<WorkData> work_data;
    Callbacks callbacks;

    // The longest line worth reading: a channel line of as many objects as a bar may hold, with
    // room for its name and blanks. A longer line makes the file no chart, and reading stops.
    size_t LineLimit() const;

private:
    WorkData& Work() { return *work_data; }
    void BuildHeader(Block*& current, const std::shared_ptr<RawLine>& line);
    void BuildChannel(Block* current, const std::shared_ptr<RawLine>& line);
    uint32_t ReadRandomValue(const std::shared_ptr<RawLine>& line, uint32_t fallback);
};

} // namespace Parser
} // namespace BL
} // namespace VELKARO

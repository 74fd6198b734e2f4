// Splits a command line into words, matches the "-" words against defined options and
// returns the remaining words, the operands, in order.
#pragma once

#include "vyl/vy_exception.h"

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The caller keeps the shared_ptr that a Define call returns and reads the outcome from that
// Option's Result after parsing.
class VyCommandLine {
public:
    // An option is selected only by the spellings given through AddName; its name is used only
    // when an indispensable option is missing.
    class Option {
    public:
        // Filled by MatchWords: specified is set on each occurrence, negated tells whether the
        // last occurrence used a spelling followed by "-", and operands holds only the words that
        // occurrence took.
        struct Result {
            bool specified = false;
            bool negated = false;
            std::vector<std::string> operands;
        };

        // Starts with no spellings and an empty Result; operandCount is the exact number of words
        // that must follow each occurrence.
        Option(std::string name, uint32_t operandCount, bool repeatable, bool negatable, bool indispensable)
            : name_(std::move(name)), operandCount_(operandCount), repeatable_(repeatable), negatable_(negatable),
              indispensable_(indispensable)
        {
        }

        // The word that selects the option, without its leading "-".
        void AddName(const std::string& spelling) { spellings_.insert(spelling); }
        const std::string& GetName() const { return name_; }
        // A set, so adding one spelling twice keeps one entry; a clash between two options is
        // found only at matching.
        const std::set<std::string>& GetNames() const { return spellings_; }
        uint32_t GetOperandCount() const { return operandCount_; }
        bool IsRepeatable() const { return repeatable_; }
        // The setters take effect at the next MatchWords, which reads these flags on every call.
        void SetRepeatable(bool value) { repeatable_ = value; }
        bool IsNegatable() const { return negatable_; }
        void SetNegatable(bool value) { negatable_ = value; }
        bool IsIndispensable() const { return indispensable_; }
        void SetIndispensable(bool value) { indispensable_ = value; }
        const Result& GetResult() const { return result_; }
        Result& GetResult() { return result_; }

    private:
        std::string name_;
        std::set<std::string> spellings_;
        uint32_t operandCount_;
        bool repeatable_;
        bool negatable_;
        bool indispensable_;
        Result result_;
    };

    class Exception : public VyException {};

    // Mixins that carry the option text; OperandTypeException and OperandRangeException also take
    // WithOperandString for the operand text.
    class WithOptionString {
    public:
        explicit WithOptionString(std::string option) : option_(std::move(option)) {}
        const std::string& GetOption() const { return option_; }

    private:
        std::string option_;
    };

    class WithOperandString {
    public:
        explicit WithOperandString(std::string operand) : operand_(std::move(operand)) {}
        const std::string& GetOperand() const { return operand_; }

    private:
        std::string operand_;
    };

    // The errors that carry one option text dump it the same way.
    class OptionException : public Exception, public WithOptionString {
    public:
        explicit OptionException(std::string option) : WithOptionString(std::move(option)) {}
        std::string Dump() const override;
    };

    // Thrown while the spelling table is built, when two spellings coincide, for example a
    // negatable v and another option spelled v-; it carries the repeated spelling.
    class OptionDuplicateDefinitionException : public OptionException {
        using OptionException::OptionException;
    };
    // Thrown when a non-repeatable option occurs a second time; it carries the spelling without
    // its leading "-".
    class OptionDuplicatedSpecifyException : public OptionException {
        using OptionException::OptionException;
    };
    // Thrown when fewer words than the operand count follow, or when the next word starts with
    // "-".
    class OperandCountException : public OptionException {
        using OptionException::OptionException;
    };
    // Carries the option's name, not one of its spellings.
    class IndispensableOptionIsNoneException : public OptionException {
        using OptionException::OptionException;
    };

    // Carries the whole word as given, leading "-" included.
    class UnknownOptionSpecifiedException : public Exception {
    public:
        explicit UnknownOptionSpecifiedException(std::string specified) : specified_(std::move(specified)) {}
        const std::string& GetSpecifiedString() const { return specified_; }
        std::string Dump() const override;

    private:
        std::string specified_;
    };

    // Thrown by the conversions when the operand does not parse; the required type is "int" or
    // "double".
    class OperandTypeException : public Exception, public WithOptionString, public WithOperandString {
    public:
        OperandTypeException(std::string option, std::string operand, std::string requiredType)
            : WithOptionString(std::move(option)), WithOperandString(std::move(operand)),
              requiredType_(std::move(requiredType))
        {
        }
        const std::string& GetRequiredType() const { return requiredType_; }
        std::string Dump() const override;

    private:
        std::string requiredType_;
    };

    // One template over the bound type, shared by the integer and double conversions; Dump prints
    // the maximum before the minimum.
    template <class T>
    class OperandRangeException : public Exception, public WithOptionString, public WithOperandString {
    public:
        OperandRangeException(std::string option, std::string operand, T minimum, T maximum)
            : WithOptionString(std::move(option)), WithOperandString(std::move(operand)), minimum_(minimum),
              maximum_(maximum)
        {
        }
        T GetMinimum() const { return minimum_; }
        T GetMaximum() const { return maximum_; }
        std::string Dump() const override
        {
            std::ostringstream text;
            text << Exception::Dump() << " ; option : " << GetOption() << " ; operand : " << GetOperand()
                 << " ; max : " << maximum_ << " ; min : " << minimum_;
            return text.str();
        }

    private:
        T minimum_;
        T maximum_;
    };

    VyCommandLine() = default;
    ~VyCommandLine() = default;

    // Appends to options_ and returns the Option shared with the list, so later AddName or setter
    // calls on it are seen by the next match.
    std::shared_ptr<Option> DefineOption(const std::string& name, uint32_t operandCount, bool repeatable, bool negatable,
                                         bool indispensable);
    // A switch takes no operand, while DefineOptionWithOperand takes exactly one.
    std::shared_ptr<Option> DefineSwitch(const std::string& name, bool repeatable, bool negatable, bool indispensable);
    std::shared_ptr<Option> DefineOptionWithOperand(const std::string& name, bool repeatable, bool negatable,
                                                    bool indispensable);

    // SplitWords, then MatchWords; the returned words are the operands.
    std::vector<std::string> Parse(const std::string& commandLine);
    // Every entry from arguments[0] up to count is matched, so a program name at index 0 comes
    // back as the first operand unless it starts with "-".
    std::vector<std::string> ParseArguments(int count, const char* const arguments[]);
    // Throws at the first error; Results already filled before the throw stay filled.
    std::vector<std::string> MatchWords(const std::vector<std::string>& words);

    // The words of a command line as Parse sees them, before options are matched.
    static std::vector<std::string> SplitWords(const std::string& commandLine);

    // An option's operand in base 10, taken as a signed 32-bit value, within [minimum, maximum].
    static int32_t OperandToInteger(const std::string& option, const std::string& operand, int32_t minimum,
                                    int32_t maximum);
    // Same contract as OperandToInteger, with both bounds inclusive.
    static double OperandToDouble(const std::string& option, const std::string& operand, double minimum,
                                  double maximum);

private:
    // Kept in definition order, so that the first missing indispensable option is the one named.
    std::vector<std::shared_ptr<Option>> options_;
};

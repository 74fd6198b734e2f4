/*
 * Turns a command line into operands and records, in each defined Option's Result, whether and how
 * that option was given. Parse splits a string with SplitWords and ParseArguments takes an
 * argument vector; both feed MatchWords. MatchWords builds a spelling table from options_, walks
 * the words, then checks the indispensable options. Errors are reported only by throwing the
 * nested exception types, whose Dump methods append their texts to the base dump. The specified
 * flag is never reset here, so across parses an option given earlier still counts as given.
 */
#include "vyl/vy_command_line.h"

#include "vyl/vy_utility.h"

#include <map>

std::string VyCommandLine::OptionException::Dump() const
{
    return Exception::Dump() + " ; option : " + GetOption();
}

std::string VyCommandLine::UnknownOptionSpecifiedException::Dump() const
{
    return Exception::Dump() + " ; specified string : " + specified_;
}

std::string VyCommandLine::OperandTypeException::Dump() const
{
    return Exception::Dump() + " ; option : " + GetOption() + " ; operand : " + GetOperand() +
           " ; require type : " + requiredType_;
}

// Each definition is appended to options_ and not checked here; clashing spellings are found only
// when MatchWords builds its table.
std::shared_ptr<VyCommandLine::Option> VyCommandLine::DefineOption(const std::string& name, uint32_t operandCount,
                                                                   bool repeatable, bool negatable, bool indispensable)
{
    auto option = std::make_shared<Option>(name, operandCount, repeatable, negatable, indispensable);
    options_.push_back(option);
    return option;
}

std::shared_ptr<VyCommandLine::Option> VyCommandLine::DefineSwitch(const std::string& name, bool repeatable,
                                                                   bool negatable, bool indispensable)
{
    return DefineOption(name, 0, repeatable, negatable, indispensable);
}

std::shared_ptr<VyCommandLine::Option> VyCommandLine::DefineOptionWithOperand(const std::string& name,
                                                                              bool repeatable, bool negatable,
                                                                              bool indispensable)
{
    return DefineOption(name, 1, repeatable, negatable, indispensable);
}

// Trace of a "b c" d\"e: "a" ends at the blank, the quotes keep "b c" together, and \" adds a
// quote, giving a, b c and d"e.
std::vector<std::string> VyCommandLine::SplitWords(const std::string& commandLine)
{
    enum class State { Normal, Quoted, Separator };
    std::vector<std::string> words;
    std::string word;
    State state = State::Normal;
    const size_t length = commandLine.size();
    for (size_t i = 0; i < length; ++i) {
        const char byte = commandLine[i];
        // Runs of blanks after a word are skipped, so two blanks between words do not make an
        // empty word.
        if (state == State::Separator) {
            if (byte == ' ' || byte == '\t') {
                continue;
            }
            state = State::Normal;
        }
        if (byte == '\\') {
            // Only a quote is escaped; every other backslash stays, as paths need them.
            if (i + 1 < length && commandLine[i + 1] == '"') {
                word += '"';
                ++i;
            } else {
                word += '\\';
            }
        } else if (byte == '"') {
            // A quote only switches the state and adds no character, so ab"c d"e is the single
            // word abc de.
            state = state == State::Quoted ? State::Normal : State::Quoted;
        } else if (state == State::Normal && (byte == ' ' || byte == '\t')) {
            // This is also how a quoted empty word such as "" followed by a blank is kept, as an
            // empty string.
            words.push_back(word);
            word.clear();
            state = State::Separator;
        } else {
            word += byte;
        }
    }
    // A last word that is empty is dropped, so trailing blanks and a closing "" add nothing.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> VyCommandLine::Parse(const std::string& commandLine)
{
    return MatchWords(SplitWords(commandLine));
}

std::vector<std::string> VyCommandLine::ParseArguments(int count, const char* const arguments[])
{
    return MatchWords(std::vector<std::string>(arguments, arguments + count));
}

std::vector<std::string> VyCommandLine::MatchWords(const std::vector<std::string>& words)
{
    // The table is rebuilt on every call, so spellings added or flags changed after an earlier
    // parse take effect.
    std::map<std::string, Option*> lookup;
    auto add = [&lookup](const std::string& spelling, Option* option) {
        if (!lookup.emplace(spelling, option).second) {
            throw OptionDuplicateDefinitionException(spelling);
        }
    };
    for (const auto& option : options_) {
        for (const auto& spelling : option->GetNames()) {
            add(spelling, option.get());
            if (option->IsNegatable()) {
                // A negatable option with spelling v also answers to v-; this can clash with
                // another option spelled v-.
                add(spelling + "-", option.get());
            }
        }
    }

    std::vector<std::string> operands;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Empty words and words not starting with "-" are operands, in their original order.
        if (word.empty() || word[0] != '-') {
            operands.push_back(word);
            continue;
        }
        // Only the leading "-" is stripped, so the word -- looks up the spelling "-".
        const std::string spelling = word.substr(1);
        auto found = lookup.find(spelling);
        if (found == lookup.end()) {
            throw UnknownOptionSpecifiedException(word);
        }
        Option& option = *found->second;
        Option::Result& result = option.GetResult();
        if (result.specified && !option.IsRepeatable()) {
            throw OptionDuplicatedSpecifyException(spelling);
        }
        result.specified = true;
        // The negated flag reflects the last occurrence only: with "-v -v-" on a repeatable option
        // it ends true.
        result.negated = !spelling.empty() && spelling.back() == '-';
        // Operands of an earlier occurrence are discarded, so "-o x -o y" on a repeatable
        // one-operand option leaves just y.
        result.operands.clear();
        for (uint32_t taken = 0; taken < option.GetOperandCount(); ++taken) {
            // An operand must not start with "-", so a value such as -5 cannot be taken and ends
            // the option with OperandCountException.
            if (i + 1 >= words.size() || (!words[i + 1].empty() && words[i + 1][0] == '-')) {
                throw OperandCountException(spelling);
            }
            result.operands.push_back(words[++i]);
        }
    }

    // Runs after all words, so the first indispensable option in definition order that was not
    // given is reported, by its name.
    for (const auto& option : options_) {
        if (option->IsIndispensable() && !option->GetResult().specified) {
            throw IndispensableOptionIsNoneException(option->GetName());
        }
    }
    return operands;
}

int32_t VyCommandLine::OperandToInteger(const std::string& option, const std::string& operand, int32_t minimum,
                                        int32_t maximum)
{
    // The text is read as an unsigned base-10 number and its bits are then reinterpreted:
    // "4294967295" gives -1, which is then range-checked.
    uint32_t bits = 0;
    if (!VyUtility::StringToUnsignedInteger(operand, bits, 10)) {
        throw OperandTypeException(option, operand, "int");
    }
    const int32_t value = static_cast<int32_t>(bits);
    if (value < minimum || value > maximum) {
        throw OperandRangeException<int32_t>(option, operand, minimum, maximum);
    }
    return value;
}

double VyCommandLine::OperandToDouble(const std::string& option, const std::string& operand, double minimum,
                                      double maximum)
{
    // Both bounds are inclusive: with [0, 1], "1" is accepted and "1.5" throws
    // OperandRangeException.
    double value = 0.0;
    if (!VyUtility::StringToDouble(operand, value)) {
        throw OperandTypeException(option, operand, "double");
    }
    if (value < minimum || value > maximum) {
        throw OperandRangeException<double>(option, operand, minimum, maximum);
    }
    return value;
}

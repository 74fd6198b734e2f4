/*
 * Turns a chart file into a BmsData in three passes: ReadLines sorts each text line into header,
 * channel or other syntax; BuildStatements builds a tree of statements in which #IF blocks are
 * nested Blocks; Evaluate walks the tree, picking branches from the random stack, and defers
 * channel placement until every header has been seen. All passes share the parser's work data,
 * which Prepare rebuilds for each call to Parse. Every flaw goes through ReportError, which
 * records it, runs the callbacks and throws AbortController once the level reaches the abort
 * level; Parse catches that and still returns the chart built so far.
 */
#include "base/parser.h"

#include "base/parse_exception.h"
#include "common/error_level.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_string.h"
#include "vyl/vy_utility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <utility>

namespace VELKARO {
namespace BL {
namespace Parser {

namespace {

// Names this source in internal exceptions.
const char SourceName[] = "base\\parser";

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetterOrDigit(char c) { return IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Matches "#", three digits, two letters or digits and ":", e.g. "#00111:0101"; the value after
// the colon may be empty.
bool IsChannelSyntax(const std::string& text)
{
    return text.size() >= 7 && text[0] == '#' && IsAsciiDigit(text[1]) && IsAsciiDigit(text[2]) &&
           IsAsciiDigit(text[3]) && IsAsciiLetterOrDigit(text[4]) && IsAsciiLetterOrDigit(text[5]) && text[6] == ':';
}

// Builds an error of the given kind as the ErrorPointer that ReportError takes.
template <typename Error, typename... Arguments>
Parser::ErrorPointer Make(Arguments&&... arguments)
{
    return std::make_shared<Error>(std::forward<Arguments>(arguments)...);
}

} // namespace

// --- Statements -------------------------------------------------------------------------

void Statement::EvaluateBy(Parser&) { throw InternalException(SourceName, 36); }

// Destroying a deep tree level by level would recurse once per nested block; children owned only
// here are instead moved into a flat list and released one at a time.
Block::~Block()
{
    // Children shared elsewhere (an error's copy of a block) stay whole for their other owners.
    std::vector<std::shared_ptr<Statement>> pending = std::move(statements);
    while (!pending.empty()) {
        std::shared_ptr<Statement> statement = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means this list holds the last owner, so emptying the block before release
        // is safe; a shared child is released whole by its last owner.
        if (statement.use_count() == 1) {
            if (auto* block = dynamic_cast<Block*>(statement.get())) {
                for (auto& child : block->statements) {
                    pending.push_back(std::move(child));
                }
                block->statements.clear();
            }
        }
    }
}

// A plain block is always entered; IfBlock overrides this.
bool Block::Enters(Parser&) { return true; }

// Walks the tree with an explicit stack of frames (block, next index) instead of recursion. Nested
// blocks are entered through Enters only; their own EvaluateBy is never called here.
void Block::EvaluateBy(Parser& parser)
{
    if (!Enters(parser)) {
        return;
    }
    struct Frame {
        const Block* block;
        std::size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        // The reference points into the vector; it is used only before push_back, which may move
        // the frames.
        Frame& frame = stack.back();
        if (frame.next == frame.block->statements.size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before any push, so returning to this frame resumes at the next
        // statement.
        Statement& statement = *frame.block->statements[frame.next++];
        if (auto* block = dynamic_cast<Block*>(&statement)) {
            if (block->Enters(parser)) {
                stack.push_back({block, 0});
            }
        } else {
            statement.EvaluateBy(parser);
        }
    }
}

// Marks the chart as using random statements whenever an #IF is reached, whether or not it is
// entered.
bool IfBlock::Enters(Parser& parser)
{
    auto& work = *parser.work_data;
    work.chart.has_random_statement = true;
    switch (evaluation_type) {
    case Always:
        return true;
    case Never:
        return false;
    case ByRandomValue:
        // back() needs a non-empty stack, and EndRandom never pops the last entry. E.g. after
        // #RANDOM 3 draws 2, only #IF 2 is entered.
        return value == work.random_stack.back();
    }
    return false;
}

// #RANDOM and #SETRANDOM both push their value; nested ones stack, and #ENDRANDOM returns to the
// outer value.
void RandomStatement::EvaluateBy(Parser& parser) { parser.work_data->random_stack.push_back(GetValue()); }

uint32_t GenerateRandom::GetValue() const
{
    // #RANDOM 0 offers no number to draw from; it gives 0, which no #IF n of a
    // #RANDOM block names, instead of asking for a number from 1 to 0.
    if (value == 0) {
        return 0;
    }
    // A fresh seed on each call, so one chart may take different branches on each parse; #RANDOM 3
    // gives 1, 2 or 3 with equal chance.
    std::random_device device;
    std::mt19937 generator(device());
    return std::uniform_int_distribution<uint32_t>(1, value)(generator);
}

void EndRandom::EvaluateBy(Parser& parser)
{
    auto& stack = parser.work_data->random_stack;
    // The bottom entry stays, so an #IF after a stray #ENDRANDOM still has a value to compare.
    if (stack.size() >= 2) {
        stack.pop_back();
    } else {
        parser.ReportError(Make<NoBeginningEndRandomException>(*this),
                           &Parser::Callbacks::no_beginning_end_random_callback);
    }
}

void BarLengthChange::EvaluateBy(Parser& parser)
{
    auto& work = *parser.work_data;
    // A repeat is reported; if the parse goes on, the later ratio replaces the earlier one, and if
    // ReportError aborts, the bar keeps the first.
    if (work.bar_length_changed[bar_number]) {
        parser.ReportError(Make<BarLengthChangeCollisionException>(*this),
                           &Parser::Callbacks::bar_length_change_collision_callback);
    }
    work.chart.bars[bar_number].SetLengthRatio(ratio);
    work.bar_length_changed[bar_number] = true;
}

// The lambda holds this statement, which the tree in the work data owns until the deferred list
// has run.
void Channel::EvaluateBy(Parser& parser)
{
    // Placed after the whole tree, so every line sees every table entry and #LNOBJ.
    parser.work_data->deferred_evaluations.push_back([this](Parser& p) { p.PlaceChannel(*this); });
}

namespace {

// The entry's word is the name's last two characters, e.g. "WAV0A" gives 0A; the entry starts
// unused until PlaceChannel marks it.
void DefineEntry(const Header& header, RegisterArray& table, Parser::DefinedObjects& defined)
{
    const Word word(header.name.substr(header.name.size() - 2));
    table.Set(word, header.value);
    defined.emplace(word, Parser::DefinedObject{header, false});
}

// A number other than 0. Infinity and NaN pass: the converter, which lays the time line out,
// refuses them and says so, once for the line.
bool IsTempo(const std::string& text)
{
    double value = 0.0;
    return VyUtility::StringToDouble(text, value) && value != 0.0;
}

} // namespace

// A repeated name is dropped whole; otherwise the value is stored under the upper-cased name and
// checked by kind. A name may match several tables, and each match defines its entry.
void Header::EvaluateBy(Parser& parser)
{
    auto& work = *parser.work_data;
    auto& chart = work.chart;
    // Case is ignored for names, so #bpm and #BPM collide.
    const std::string key = VyString::ToUpper(name);
    if (chart.headers.count(key) != 0) {
        parser.ReportError(Make<HeaderCollisionException>(*this), &Parser::Callbacks::header_collision_callback);
        return;
    }
    chart.headers[key] = value;

    // A bad #BPM is still stored; only the report tells of it.
    if (key == "BPM" && !IsTempo(value)) {
        parser.ReportError(Make<InvalidBpmException>(*this), &Parser::Callbacks::invalid_bpm_callback);
    }
    if (key == "LNOBJ") {
        if (value.size() != 2 || !Word::IsWord(value) || Word(value) == NullWord) {
            parser.ReportError(Make<InvalidLnobjException>(*this), &Parser::Callbacks::invalid_lnobj_callback);
        }
        // A value that gives no word leaves the long-note end unset.
        if (Word::IsWord(value)) {
            work.lnobj = Word(value);
        }
    }
    if (chart.wav.IsMatch(name)) {
        DefineEntry(*this, chart.wav, work.defined_wav);
    }
    if (chart.bmp.IsMatch(name)) {
        DefineEntry(*this, chart.bmp, work.defined_bmp);
    }
    if (chart.bpm.IsMatch(name)) {
        DefineEntry(*this, chart.bpm, work.defined_bpm);
        if (!IsTempo(value)) {
            parser.ReportError(Make<InvalidExtendedBpmException>(*this), &Parser::Callbacks::invalid_extended_bpm_callback);
        }
    }
    if (chart.stop.IsMatch(name)) {
        DefineEntry(*this, chart.stop, work.defined_stop);
        // Only the form is checked; the table keeps the text as written.
        uint32_t length = 0;
        if (!VyUtility::StringToUnsignedInteger(value, length, 10)) {
            parser.ReportError(Make<InvalidStopSequenceException>(*this), &Parser::Callbacks::invalid_stop_sequence_callback);
        }
    }
}

// --- Parser -----------------------------------------------------------------------------

std::shared_ptr<BmsData> Parser::Parse(const std::string& path)
{
    // Drops any earlier parse's data first, so one parser can be used again.
    Prepare(path);
    try {
        // A FileAccessException from here is not caught and leaves Parse with no chart.
        ReadLines();
        BuildStatements();
        // The abort flag is checked again after this callback, before evaluation starts.
        if (callbacks.statements_built_callback) {
            callbacks.statements_built_callback(*this);
        }
        AbortIfRequested();
        Evaluate();
    } catch (const AbortController&) {
        if (callbacks.aborted_callback) {
            callbacks.aborted_callback(*this);
        }
    }
    // Runs after an abort too, so the level covers every recorded error.
    UpdateMostSeriousErrorLevel();
    // Copies the chart out of the work data, which stays until the next Prepare.
    return std::make_shared<BmsData>(Work().chart);
}

void Parser::Prepare(const std::string& path)
{
    work_data.reset();
    work_data.emplace();
    Work().chart.path = path;
}

void Parser::Evaluate()
{
    // The tree runs first (headers fill the tables, channel lines queue), then the queued
    // placements, then the check for unused definitions, which needs placements to have marked
    // entries used.
    Work().root_block.EvaluateBy(*this);
    // A placement may not add to the list, but index anyway rather than trust iterators.
    for (std::size_t i = 0; i < Work().deferred_evaluations.size(); ++i) {
        Work().deferred_evaluations[i](*this);
    }
    ReportUnusedDefinitions();
}

// Covers the sound, image, BPM and stop tables; entries for NullWord are left out.
void Parser::ReportUnusedDefinitions()
{
    for (DefinedObjects* defined : {&Work().defined_wav, &Work().defined_bmp, &Work().defined_bpm, &Work().defined_stop}) {
        for (const auto& [word, entry] : *defined) {
            if (!entry.used && word != NullWord) {
                ReportError(Make<DefinedObjectNotUsedException>(entry.header),
                            &Callbacks::defined_object_not_used_callback);
            }
        }
    }
}

// Smaller levels are more serious, so the minimum wins; the chart's own level is the starting
// value.
void Parser::UpdateMostSeriousErrorLevel()
{
    auto& chart = Work().chart;
    for (const auto& error : Work().errors) {
        chart.most_serious_error_level = std::min(chart.most_serious_error_level, error->GetErrorLevel());
    }
}

void Parser::ReportException(const ErrorPointer& error) { ReportError(error, nullptr); }

// The error is recorded, then the two general callbacks run, then the kind's own; kindCallback is
// a member pointer into callbacks, null when no kind callback applies.
void Parser::ReportError(const ErrorPointer& error, ErrorCallback Callbacks::*kindCallback)
{
    Work().errors.push_back(error);
    if (callbacks.first_error_callback) {
        callbacks.first_error_callback(*this, error);
    }
    if (callbacks.second_error_callback) {
        callbacks.second_error_callback(*this, error);
    }
    if (kindCallback != nullptr && callbacks.*kindCallback) {
        (callbacks.*kindCallback)(*this, error);
    }
    // The level is read after the callbacks, which may have changed it.
    if (error->GetErrorLevel() <= abort_error_level) {
        Work().abort_flag = true;
    }
    // Throws AbortController when the flag is set, so code after a ReportError call runs only
    // while the parse goes on.
    AbortIfRequested();
}

void Parser::AbortIfRequested()
{
    if (Work().abort_flag) {
        throw AbortController();
    }
}

// The longest accepted line: two characters per object at the resolution limit plus 65536 of
// slack, computed in 64 bits; a limit of 1000 gives 67536, and a limit of 0 means the default.
size_t Parser::LineLimit() const
{
    const uint64_t limit = resolution_limit == 0 ? DefaultResolutionLimit : resolution_limit;
    return static_cast<size_t>(2 * limit + 65536);
}

// Splits the file into numbered lines and sorts each by its trimmed text; every line read is kept
// in the list, flawed ones included.
void Parser::ReadLines()
{
    const std::string& path = Work().chart.path;
    std::optional<Utility::TextFileReader> reader;
    // Opening errors from the library become the parser's own FileAccessException, which Parse
    // does not catch.
    try {
        reader.emplace(path);
    } catch (const VyFileAccessException& error) {
        throw FileAccessException(error);
    }
    // The reader converts a file that starts with the UTF-8 mark; the setting converts
    // every other file too.
    const bool convertHere = read_as_utf8 && !reader->IsUtf8();
    // The mark opens the first line; its converted form would hide a header there.
    const std::string convertedMark = reader->IsUtf8() ? VyString::Utf8ToAnsi("\xEF\xBB\xBF") : std::string();

    // Numbers start at 1 and count every line, including skipped ones.
    for (int number = 1;; ++number) {
        std::optional<std::string> read;
        bool tooLong = false;
        try {
            read = reader->ReadLineWithin(LineLimit(), tooLong);
        } catch (const VyFileAccessException& error) {
            throw FileAccessException(error);
        }
        if (!read) {
            break;
        }
        auto line = std::make_shared<RawLine>();
        line->number = number;
        // The skipped line keeps the kind it was created with, and BuildStatements makes any kind
        // but header or channel syntax an other line; it is reported at NeedFix with no kind
        // callback.
        if (tooLong) {
            // Longer than any line a bar can need: it is skipped, and no more of it is kept.
            Work().lines.push_back(line);
            ReportError(Make<BmsDescriptionCustomMessageException>(
                            *line, ErrorLevel::NeedFix,
                            Utility::Format(StringTable::Message::Parser::LineTooLong.GetString(), LineLimit())),
                        nullptr);
            continue;
        }
        line->text = convertHere ? VyString::Utf8ToAnsi(*read) : *read;

        // Matching uses the trimmed text; line->text keeps the line as read.
        std::string text = VyString::Trim(line->text, true, true);
        if (number == 1 && !convertedMark.empty() && VyString::StartsWith(text, convertedMark)) {
            text = VyString::Trim(text.substr(convertedMark.size()), true, true);
        }
        // A header is # then a character that is not a digit, tab or space; the name runs to the
        // first tab or space and the value starts after the gap, so "#WAV01 kick.wav" gives WAV01
        // and kick.wav. A lone # or "# text" stays ordinary text.
        if (text.size() >= 1 && text[0] == '#' && !(text.size() >= 2 && IsAsciiDigit(text[1]))) {
            const char second = text.size() >= 2 ? text[1] : '\0';
            if (second != '\0' && second != '\t' && second != ' ') {
                const std::size_t nameEnd = std::min(text.find_first_of("\t ", 1), text.size());
                const std::size_t valueStart = std::min(text.find_first_not_of("\t ", nameEnd), text.size());
                line->kind = RawLine::HeaderSyntax;
                line->name = text.substr(1, nameEnd - 1);
                line->value = text.substr(valueStart);
            }
        } else if (IsChannelSyntax(text)) {
            line->kind = RawLine::ChannelSyntax;
            line->name = text.substr(1, 5);
            line->value = text.substr(7);
        } else if (text.size() >= 2 && text[0] == '#') {
            RawLine copy;
            copy.number = line->number;
            copy.text = line->text;
            Work().lines.push_back(line);
            ReportError(Make<InvalidChannelOrHeaderSyntaxException>(copy),
                        &Callbacks::invalid_channel_or_header_syntax_callback);
            continue;
        }
        Work().lines.push_back(line);
    }
}

// On failure the error is reported and the fallback returned, so the statement is still built:
// #RANDOM and #IF use 1, #SETRANDOM 0.
uint32_t Parser::ReadRandomValue(const std::shared_ptr<RawLine>& line, uint32_t fallback)
{
    uint32_t value = 0;
    if (VyUtility::StringToUnsignedInteger(line->value, value, 10)) {
        return value;
    }
    ReportError(Make<InvalidRandomStatementValueException>(*line), &Callbacks::invalid_random_statement_value_callback);
    return fallback;
}

// current is the innermost open block: #IF opens a child and makes it current, #ENDIF moves back
// to its parent, so later statements land in the right block.
void Parser::BuildHeader(Block*& current, const std::shared_ptr<RawLine>& line)
{
    auto is = [&](const char* word) { return Utility::IsEqualIgnoreCase(line->name, word); };
    if (is("RANDOM")) {
        line->kind = RawLine::ControlStatement;
        current->statements.push_back(std::make_shared<GenerateRandom>(line, ReadRandomValue(line, 1)));
    } else if (is("SETRANDOM")) {
        line->kind = RawLine::ControlStatement;
        current->statements.push_back(std::make_shared<SetRandom>(line, ReadRandomValue(line, 0)));
    } else if (is("ENDRANDOM")) {
        line->kind = RawLine::ControlStatement;
        current->statements.push_back(std::make_shared<EndRandom>(line));
    } else if (is("IF")) {
        line->kind = RawLine::ControlStatement;
        // With not_nesting_if_statement, an #IF first closes the open block, so "#IF 1 ... #IF 2
        // ... #ENDIF" gives two sibling blocks instead of nested ones.
        if (not_nesting_if_statement && current->parent != nullptr) {
            current->end_line = line;
            current = current->parent;
        }
        // Depth counts the open #IF blocks, the root being 0.
        uint32_t depth = 0;
        for (const Block* open = current; open->parent != nullptr; open = open->parent) {
            ++depth;
        }
        // The parse ends here whatever abort_error_level is.
        if (depth >= MaximumIfNesting) {
            ReportError(Make<BmsDescriptionCustomMessageException>(
                            *line, ErrorLevel::ImmediatelyAbort,
                            Utility::Format(StringTable::Message::Parser::IfNestedTooDeeply.GetString(),
                                            MaximumIfNesting)),
                        nullptr);
            throw AbortController();
        }
        const uint32_t value = ReadRandomValue(line, 1);
        auto block = std::make_shared<IfBlock>(line, current, value);
        current->statements.push_back(block);
        current = block.get();
    } else if (is("ENDIF")) {
        line->kind = RawLine::ControlStatement;
        if (current->parent != nullptr) {
            current->end_line = line;
            current = current->parent;
        } else {
            // A stray #ENDIF is reported and otherwise ignored.
            ReportError(Make<CorrespondingIfIsNotingException>(*line), &Callbacks::corresponding_if_is_noting_callback);
        }
    } else {
        if (callbacks.header_found_callback) {
            callbacks.header_found_callback(*this, line->name);
        }
        AbortIfRequested();
        // skip_line, which BuildStatements clears before each line, leaves the header out of the
        // tree when set.
        if (!Work().skip_line) {
            current->statements.push_back(std::make_shared<Header>(line, line->name, line->value));
        }
    }
}

// Bar and channel come from the name's five characters, e.g. "00111" gives bar 1 and channel 11;
// IsChannelSyntax has already checked their form.
void Parser::BuildChannel(Block* current, const std::shared_ptr<RawLine>& line)
{
    uint32_t barNumber = 0;
    if (!VyUtility::StringToUnsignedInteger(line->name.substr(0, 3), barNumber, 10)) {
        throw InternalException(SourceName, 597);
    }
    const std::string channelText = line->name.substr(3, 2);
    if (!Word::IsWord(channelText)) {
        throw InternalException(SourceName, 601);
    }
    const Word channelNumber(channelText);

    if (callbacks.channel_found_callback) {
        callbacks.channel_found_callback(*this, channelNumber);
    }
    AbortIfRequested();
    if (Work().skip_line) {
        return;
    }

    // Channel 02 holds a bar length ratio instead of objects: a finite number above 0, e.g. 0.75.
    if (channelNumber == Word(2)) {
        double ratio = 0.0;
        if (VyUtility::StringToDouble(line->value, ratio) && ratio > 0.0 && std::isfinite(ratio)) {
            current->statements.push_back(std::make_shared<BarLengthChange>(line, barNumber, ratio));
        } else {
            ReportError(Make<InvalidBarLengthChangeValueException>(*line),
                        &Callbacks::invalid_bar_length_change_value_callback);
        }
        return;
    }

    const std::string& value = line->value;
    // Objects are two-character words, so "01000200" gives four.
    bool valid = !value.empty() && value.size() % 2 == 0;
    for (std::size_t i = 0; valid && i < value.size(); i += 2) {
        valid = Word::IsWord(value.substr(i, 2));
    }
    if (!valid) {
        ReportError(Make<InvalidObjectExpressionException>(*line), &Callbacks::invalid_object_expression_callback);
        return;
    }
    BL::Channel objects(channelNumber, 0);
    objects.GetObjects().reserve(value.size() / 2);
    for (std::size_t i = 0; i < value.size(); i += 2) {
        objects.GetObjects().push_back(Word(value[i], value[i + 1]));
    }
    current->statements.push_back(std::make_shared<Channel>(line, barNumber, channelNumber, std::move(objects)));
}

// Builds the tree from the lines in file order, closing a block at each #ENDIF.
void Parser::BuildStatements()
{
    Block* current = &Work().root_block;
    for (const auto& line : Work().lines) {
        Work().skip_line = false;
        switch (line->kind) {
        case RawLine::HeaderSyntax:
            BuildHeader(current, line);
            break;
        case RawLine::ChannelSyntax:
            BuildChannel(current, line);
            break;
        default:
            line->kind = RawLine::Other;
            break;
        }
    }
    // Blocks left open end at the last line and are reported innermost first. Only IfBlocks are
    // ever made current besides the root, which has no parent, so the cast holds.
    const auto lastLine = Work().lines.empty() ? nullptr : Work().lines.back();
    while (current->parent != nullptr) {
        auto* block = static_cast<IfBlock*>(current);
        block->end_line = lastLine;
        current = current->parent;
        ReportError(Make<CorrespondingEndIfIsNotingException>(*block), &Callbacks::corresponding_end_if_is_noting_callback);
    }
}

// Merges one channel line into its bar at the least common multiple of their resolutions: a bar at
// 4 and a line at 6 meet at 12, the bar stretched by 3 and the line by 2.
void Parser::PlaceChannel(Channel& statement)
{
    Bar& bar = Work().chart.bars[statement.bar_number];
    const uint32_t current = bar.GetResolution();
    const uint32_t length = statement.objects.GetResolution();
    // The least common multiple in 64 bits: two 32-bit resolutions cannot overflow it.
    const uint64_t required = static_cast<uint64_t>(current / std::gcd(current, length)) * length;
    const uint32_t limit = resolution_limit == 0 ? DefaultResolutionLimit : resolution_limit;
    // Over the limit, the true need is reported, capped at 32 bits, and the parse ends whatever
    // the abort level.
    if (required > limit) {
        const auto reported = static_cast<uint32_t>(std::min<uint64_t>(required, std::numeric_limits<uint32_t>::max()));
        ReportError(Make<ResolutionExceededLimitException>(statement, reported),
                    &Callbacks::resolution_exceeded_limit_callback);
        throw AbortController();
    }
    // At most the limit here, so it fits in 32 bits.
    const auto resolution = static_cast<uint32_t>(required);

    // Moving the bar's objects takes no memory. An allocation failure while the objects are
    // placed leaves Parse as it is: a chart cut short must never be mixed, and the caller
    // reports the failure as its own.
    bar.MultiplyResolution(resolution / current);

    // The callback gets a copy of the line before stretching, with the resolution it will take, so
    // it cannot change the statement.
    if (callbacks.channel_expanding_callback) {
        Channel copy = statement;
        callbacks.channel_expanding_callback(*this, copy, resolution);
    }
    AbortIfRequested();

    // The line's own objects are stretched to the bar's positions: its position i is the bar's
    // position i. Only the objects are stored, so a short line in a bar of high resolution
    // still costs no more than its text.
    statement.objects.MultiplyResolution(resolution / length);
    // Each channel 01 line takes a channel from AddBgmChannel; every other number goes to the
    // bar's GetChannel for that number.
    BL::Channel* target =
        statement.channel_number == Word(1) ? &bar.AddBgmChannel() : &bar.GetChannel(statement.channel_number);

    auto& work = Work();
    auto& chart = work.chart;
    const Word number = statement.channel_number;
    // Every error of this line names one copy of it, made at the first.
    std::shared_ptr<const Channel> named;
    // The copy is deep, line included, and taken after stretching, so every error of this line
    // shares it and it holds the stretched objects.
    auto namedStatement = [&]() -> const std::shared_ptr<const Channel>& {
        if (!named) {
            auto copy = std::make_shared<Channel>(statement);
            copy->line = std::make_shared<RawLine>(*statement.line);
            named = std::move(copy);
        }
        return named;
    };
    statement.objects.ForEachObject([&](uint32_t position, Word object) {
        const Word existing = std::as_const(*target).At(position);
        // A collision is reported, and if the parse goes on the new object replaces the old.
        if (existing != NullWord) {
            ReportError(Make<ObjectCollisionException>(namedStatement(), existing, object),
                        &Callbacks::object_collision_callback);
        }
        target->At(position) = object;

        auto use = [&](const RegisterArray& table, DefinedObjects& defined) {
            // An object with no entry is reported; one with an entry marks it used, so
            // ReportUnusedDefinitions passes over it.
            if (table.IsNotDefined(object)) {
                ReportError(Make<UndefinedObjectUsedException>(namedStatement(), object),
                            &Callbacks::undefined_object_used_callback);
            } else {
                auto found = defined.find(object);
                if (found != defined.end()) {
                    found->second.used = true;
                }
            }
        };
        // On a player channel the #LNOBJ word marks a long-note end and needs no sound entry.
        if (BL::Channel::IsSoundObjectChannel(number) &&
            !(BL::Channel::IsPlayerObjectChannel(number) && object == work.lnobj)) {
            use(chart.wav, work.defined_wav);
        }
        if (BL::Channel::IsBgaChannel(number)) {
            use(chart.bmp, work.defined_bmp);
        }
        if (BL::Channel::IsExtendedBpmChangeChannel(number)) {
            use(chart.bpm, work.defined_bpm);
        }
        if (BL::Channel::IsStopSequenceChannel(number)) {
            use(chart.stop, work.defined_stop);
        }
    });
}

} // namespace Parser
} // namespace BL
} // namespace VELKARO

// The parser's errors: an unreadable file, and the flaws of a chart's text (description
// errors), which are recorded and handed to callbacks rather than thrown out of a parse.
#pragma once

#include "base/parser.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "vyl/vy_exception.h"

#include <cstdint>
#include <string>

namespace VELKARO {
namespace BL {
namespace Parser {

// Root of every error the parser records or throws, so callers can catch or store one type; each
// kind overrides GetMessage, which the VELKARO::Exception base declares.
class ParseException : public VELKARO::Exception {
};

// Thrown out of Parse when the chart file cannot be opened or read; unlike a description error it
// is never recorded through ReportError, and Parse returns no chart.
class FileAccessException : public ParseException {
public:
    // Keeps only the path and error number of the library's exception, not the exception itself.
    explicit FileAccessException(const VyFileAccessException& cause)
        : path_(cause.GetPath()), error_number_(cause.GetErrorNumber())
    {
    }
    const std::string& GetFilePath() const { return path_; }
    int GetErrorNumber() const { return error_number_; }
    std::string GetMessage() const override;

private:
    std::string path_;
    int error_number_;
};

// A flaw found in the chart's text, tied to the line it came from. The level orders seriousness:
// the parser keeps the smallest level seen as the chart's most serious, and aborts when a level is
// at or below its abort level, so 1 outranks 4.
class BmsDescriptionException : public ParseException {
public:
    // Takes its own copy of the line, so each error built this way holds a separate one.
    BmsDescriptionException(RawLine line, int level)
        : line_(std::make_shared<const RawLine>(std::move(line))), level_(level)
    {
    }
    // The errors of one statement share one copy of its line, which nothing changes.
    BmsDescriptionException(std::shared_ptr<const RawLine> line, int level) : line_(std::move(line)), level_(level) {}
    // Returns a copy of the line; GetSharedRawLine reads it without one.
    RawLine GetRawLine() const { return *line_; }
    const std::shared_ptr<const RawLine>& GetSharedRawLine() const { return line_; }
    int GetErrorLevel() const { return level_; }
    // Callbacks may change the level; ReportError reads it only after they have run, so a change
    // decides whether the parse aborts.
    void SetErrorLevel(int level) { level_ = level; }

protected:
    // The message of the class's ID, used as a format when the kind has an argument.
    static std::string Text(const StringTable::ID& id);
    // Overloads that take a text or a number as the message's argument.
    static std::string Text(const StringTable::ID& id, const std::string& argument);
    static std::string Text(const StringTable::ID& id, uint32_t argument);

private:
    std::shared_ptr<const RawLine> line_;
    int level_;
};

// For errors without a class of their own, whose level and text the caller picks: the parser uses
// it for an over-long line and for #IF blocks nested too deeply.
class BmsDescriptionCustomMessageException : public BmsDescriptionException {
public:
    BmsDescriptionCustomMessageException(RawLine line, int level, std::string text)
        : BmsDescriptionException(std::move(line), level), text_(std::move(text))
    {
    }
    std::string GetMessage() const override { return text_; }

private:
    std::string text_;
};

// Gives each error kind its default level at compile time, e.g. 3 for collisions; SetErrorLevel
// can still change it later.
template <int Level>
class BmsDescriptionExceptionWith : public BmsDescriptionException {
public:
    explicit BmsDescriptionExceptionWith(RawLine line) : BmsDescriptionException(std::move(line), Level) {}
    explicit BmsDescriptionExceptionWith(std::shared_ptr<const RawLine> line)
        : BmsDescriptionException(std::move(line), Level)
    {
    }
};

// Added beside the line to errors about one header statement; it holds its own copy of the header.
class WithHeader {
public:
    explicit WithHeader(Header header) : header_(std::move(header)) {}
    Header GetHeader() const { return header_; }

private:
    Header header_;
};

// Added beside the line to errors about one channel line; the channel is held through a pointer to
// const, so no error can change it.
class WithChannel {
public:
    explicit WithChannel(Channel channel) : channel_(std::make_shared<const Channel>(std::move(channel))) {}
    // Errors of one channel line share one copy of it: a long line may give thousands.
    explicit WithChannel(std::shared_ptr<const Channel> channel) : channel_(std::move(channel)) {}
    // Returns a copy; GetSharedChannel reads it without one.
    Channel GetChannel() const { return *channel_; }
    const std::shared_ptr<const Channel>& GetSharedChannel() const { return channel_; }

private:
    std::shared_ptr<const Channel> channel_;
};

// An #ENDRANDOM met when no #RANDOM is open; the whole statement is kept.
class NoBeginningEndRandomException : public BmsDescriptionExceptionWith<4> {
public:
    // The base, built before the member, dereferences statement.line before the statement is moved
    // in, so the line must not be null.
    explicit NoBeginningEndRandomException(EndRandom statement)
        : BmsDescriptionExceptionWith(*statement.line), statement_(std::move(statement))
    {
    }
    EndRandom GetStatement() const { return statement_; }
    std::string GetMessage() const override;

private:
    EndRandom statement_;
};

// A header whose name, ignoring case, was already given; the later one is dropped.
class HeaderCollisionException : public BmsDescriptionExceptionWith<3>, public WithHeader {
public:
    explicit HeaderCollisionException(const Header& header) : BmsDescriptionExceptionWith(*header.line), WithHeader(header) {}
    std::string GetMessage() const override;
};

// A #BPM value that does not read as a number other than 0.
class InvalidBpmException : public BmsDescriptionExceptionWith<3>, public WithHeader {
public:
    explicit InvalidBpmException(const Header& header) : BmsDescriptionExceptionWith(*header.line), WithHeader(header) {}
    std::string GetMessage() const override;
};

// A #LNOBJ value that is not two characters forming a word other than NullWord.
class InvalidLnobjException : public BmsDescriptionExceptionWith<3>, public WithHeader {
public:
    explicit InvalidLnobjException(const Header& header) : BmsDescriptionExceptionWith(*header.line), WithHeader(header) {}
    std::string GetMessage() const override;
};

// Two objects at one position of a channel in one bar; the new object replaces the existing one if
// the parse goes on.
class ObjectCollisionException : public BmsDescriptionExceptionWith<3>, public WithChannel {
public:
    ObjectCollisionException(const Channel& channel, Word existingObject, Word newObject)
        : BmsDescriptionExceptionWith(*channel.line), WithChannel(channel), existing_object_(existingObject),
          new_object_(newObject)
    {
    }
    // The channel's line is shared too; the caller keeps both unchanged.
    ObjectCollisionException(const std::shared_ptr<const Channel>& channel, Word existingObject, Word newObject)
        : BmsDescriptionExceptionWith(std::shared_ptr<const RawLine>(channel->line)), WithChannel(channel),
          existing_object_(existingObject), new_object_(newObject)
    {
    }
    Word GetExistingObject() const { return existing_object_; }
    Word GetNewObject() const { return new_object_; }
    std::string GetMessage() const override;

private:
    Word existing_object_;
    Word new_object_;
};

// A second length for a bar that already has one; if the parse goes on, the later ratio replaces
// the earlier.
class BarLengthChangeCollisionException : public BmsDescriptionExceptionWith<3> {
public:
    explicit BarLengthChangeCollisionException(BarLengthChange statement)
        : BmsDescriptionExceptionWith(*statement.line), statement_(std::move(statement))
    {
    }
    BarLengthChange GetStatement() const { return statement_; }
    std::string GetMessage() const override;

private:
    BarLengthChange statement_;
};

// A line that starts with # and a digit but is not #, three digits, two letters or digits and a
// colon, e.g. "#0011:01".
class InvalidChannelOrHeaderSyntaxException : public BmsDescriptionExceptionWith<3> {
public:
    using BmsDescriptionExceptionWith::BmsDescriptionExceptionWith;
    std::string GetMessage() const override;
};

// An #IF block still open at the end of the file. Its copy of the block shares the child
// statements with the parse tree, which is why Block's destructor leaves shared children whole.
class CorrespondingEndIfIsNotingException : public BmsDescriptionExceptionWith<4> {
public:
    explicit CorrespondingEndIfIsNotingException(IfBlock block)
        : BmsDescriptionExceptionWith(*block.line), statement_(std::move(block))
    {
    }
    IfBlock GetStatement() const { return statement_; }
    std::string GetMessage() const override;

private:
    IfBlock statement_;
};

// A #RANDOM, #SETRANDOM or #IF value that is not a base-10 unsigned number; its level of 2 ranks
// it above most flaws here.
class InvalidRandomStatementValueException : public BmsDescriptionExceptionWith<2> {
public:
    using BmsDescriptionExceptionWith::BmsDescriptionExceptionWith;
    std::string GetMessage() const override;
};

// An #ENDIF met outside every #IF block.
class CorrespondingIfIsNotingException : public BmsDescriptionExceptionWith<4> {
public:
    using BmsDescriptionExceptionWith::BmsDescriptionExceptionWith;
    std::string GetMessage() const override;
};

// A channel 02 value that is not a finite number above 0.
class InvalidBarLengthChangeValueException : public BmsDescriptionExceptionWith<3> {
public:
    using BmsDescriptionExceptionWith::BmsDescriptionExceptionWith;
    std::string GetMessage() const override;
};

// A channel line whose value is empty, odd in length, or has a pair of characters that is not a
// word.
class InvalidObjectExpressionException : public BmsDescriptionExceptionWith<3> {
public:
    using BmsDescriptionExceptionWith::BmsDescriptionExceptionWith;
    std::string GetMessage() const override;
};

// An extended BPM definition whose value is not a number other than 0.
class InvalidExtendedBpmException : public BmsDescriptionExceptionWith<3>, public WithHeader {
public:
    explicit InvalidExtendedBpmException(const Header& header)
        : BmsDescriptionExceptionWith(*header.line), WithHeader(header)
    {
    }
    std::string GetMessage() const override;
};

// A stop definition whose value is not a base-10 unsigned integer.
class InvalidStopSequenceException : public BmsDescriptionExceptionWith<3>, public WithHeader {
public:
    explicit InvalidStopSequenceException(const Header& header)
        : BmsDescriptionExceptionWith(*header.line), WithHeader(header)
    {
    }
    std::string GetMessage() const override;
};

// An object on a channel whose table (sound, image, BPM or stop) has no entry for it.
class UndefinedObjectUsedException : public BmsDescriptionExceptionWith<3>, public WithChannel {
public:
    UndefinedObjectUsedException(const Channel& channel, Word object)
        : BmsDescriptionExceptionWith(*channel.line), WithChannel(channel), object_(object)
    {
    }
    UndefinedObjectUsedException(const std::shared_ptr<const Channel>& channel, Word object)
        : BmsDescriptionExceptionWith(std::shared_ptr<const RawLine>(channel->line)), WithChannel(channel),
          object_(object)
    {
    }
    Word GetObject() const { return object_; }
    std::string GetMessage() const override;

private:
    Word object_;
};

// A table entry that no channel line used; entries for NullWord are never reported.
class DefinedObjectNotUsedException : public BmsDescriptionExceptionWith<3>, public WithHeader {
public:
    explicit DefinedObjectNotUsedException(const Header& header)
        : BmsDescriptionExceptionWith(*header.line), WithHeader(header)
    {
    }
    std::string GetMessage() const override;
};

// Level 1: a bar whose resolution would pass the limit; the parse ends after it whatever the abort
// level.
class ResolutionExceededLimitException : public BmsDescriptionExceptionWith<1>, public WithChannel {
public:
    ResolutionExceededLimitException(const Channel& channel, uint32_t resolution)
        : BmsDescriptionExceptionWith(*channel.line), WithChannel(channel), resolution_(resolution)
    {
    }
    // The needed resolution, capped at the largest 32-bit value when it exceeds it.
    uint32_t GetResolution() const { return resolution_; }
    std::string GetMessage() const override;

private:
    uint32_t resolution_;
};

} // namespace Parser
} // namespace BL
} // namespace VELKARO

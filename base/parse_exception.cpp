/*
 * Renders the message text of the BMS parser's errors. The Text overloads fetch one string table
 * entry and fill it with no argument, a string or a number. Each exception picks its entry and the
 * one value it shows, if any: the raw line's name, the undefined object or the resolution that was
 * exceeded.
 */
#include "base/parse_exception.h"

#include "common/string_table.h"
#include "common/utility.h"

namespace VELKARO {
namespace BL {
namespace Parser {

namespace Message = StringTable::Message::Parser;

std::string FileAccessException::GetMessage() const
{
    // The path and the text for the saved error number fill the entry, in that order.
    return Utility::Format(Message::FileAccessError.GetString(), path_, Utility::ErrorNumberText(error_number_));
}

// The overloads differ only in the argument's type, so each exception passes what it has without
// converting it first.
std::string BmsDescriptionException::Text(const StringTable::ID& id) { return id.GetString(); }

std::string BmsDescriptionException::Text(const StringTable::ID& id, const std::string& argument)
{
    return Utility::Format(id.GetString(), argument);
}

std::string BmsDescriptionException::Text(const StringTable::ID& id, uint32_t argument)
{
    return Utility::Format(id.GetString(), argument);
}

std::string NoBeginningEndRandomException::GetMessage() const { return Text(Message::NoBeginningEndRandom); }

std::string HeaderCollisionException::GetMessage() const
{
    // The raw line's name is the header that appears twice.
    return Text(Message::HeaderCollision, GetRawLine().name);
}

std::string InvalidBpmException::GetMessage() const { return Text(Message::InvalidBpm); }

std::string InvalidLnobjException::GetMessage() const { return Text(Message::InvalidLnobj); }

std::string ObjectCollisionException::GetMessage() const { return Text(Message::ObjectCollision); }

std::string BarLengthChangeCollisionException::GetMessage() const { return Text(Message::BarLengthChangeCollision); }

std::string InvalidChannelOrHeaderSyntaxException::GetMessage() const
{
    return Text(Message::InvalidChannelOrHeaderSyntax);
}

std::string CorrespondingEndIfIsNotingException::GetMessage() const
{
    return Text(Message::CorrespondingEndIfIsNoting);
}

std::string InvalidRandomStatementValueException::GetMessage() const
{
    return Text(Message::InvalidRandomStatementValue, GetRawLine().name);
}

std::string CorrespondingIfIsNotingException::GetMessage() const { return Text(Message::CorrespondingIfIsNoting); }

std::string InvalidBarLengthChangeValueException::GetMessage() const
{
    return Text(Message::InvalidBarLengthChangeValue);
}

std::string InvalidObjectExpressionException::GetMessage() const { return Text(Message::InvalidObjectExpression); }

std::string InvalidExtendedBpmException::GetMessage() const { return Text(Message::InvalidExtendedBPM); }

std::string InvalidStopSequenceException::GetMessage() const { return Text(Message::InvalidStopSequence); }

std::string UndefinedObjectUsedException::GetMessage() const
{
    return Text(Message::UndefinedObjectUsed, object_.ToString());
}

std::string DefinedObjectNotUsedException::GetMessage() const
{
    return Text(Message::DefinedObjectNotUsed, GetRawLine().name);
}

std::string ResolutionExceededLimitException::GetMessage() const
{
    // The number shown is the resolution the error was built with.
    return Text(Message::ResolutionExceededLimit, resolution_);
}

} // namespace Parser
} // namespace BL
} // namespace VELKARO

/*
 * Produces the message for each bmson parse failure by putting the line number, and any detail the
 * exception kept (a token, two type names or a key), into its string table template.
 */
#include "base/bmson_exception.h"

#include "common/string_table.h"
#include "common/utility.h"

namespace VELKARO {
namespace BL {
namespace Bmson {

namespace Message = StringTable::Message::BmsonParser;

std::string UnexpectedTokenException::GetMessage() const
{
    return Utility::Format(Message::UnexpectedToken.GetString(), GetLine(), token_);
}

std::string NumberFormatException::GetMessage() const
{
    return Utility::Format(Message::NumberFormatError.GetString(), GetLine());
}

std::string UnicodeFormatException::GetMessage() const
{
    return Utility::Format(Message::UnicodeFormatError.GetString(), GetLine());
}

std::string BadCastException::GetMessage() const
{
    // The class names come from the type_info pointers stored when the exception was made.
    return Utility::Format(Message::DataTypeError.GetString(), GetLine(), VyUtility::ClassNameOf(*required_),
                           VyUtility::ClassNameOf(*actual_));
}

std::string RequiredKeyIsNothingException::GetMessage() const
{
    return Utility::Format(Message::RequiredKeyIsNothing.GetString(), GetLine(), key_);
}

} // namespace Bmson
} // namespace BL
} // namespace VELKARO

/*
 * Builds the two texts each chart library exception offers. Dump gives the class name and the
 * offending value for diagnostics. GetMessage puts the value into a localized template from the
 * string table. The three number-carrying exceptions share one helper for Dump.
 */
#include "base/base_library_exception.h"

#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_exception.h"

#include <typeinfo>

namespace VELKARO {
namespace BL {

namespace {

// Joins the class name and the number with " : ". For example, an index of 300 gives the class
// name followed by " : 300".
template <typename Number>
std::string DumpWithNumber(const std::type_info& type, Number number)
{
    return VyUtility::ClassNameOf(type) + " : " + std::to_string(number);
}

} // namespace

std::string InvalidCharUsedAsWordException::Characters() const
{
    // If first_ is NUL, the text ends before second_, so the result is empty.
    const char text[] = {first_, second_, '\0'};
    return text;
}

std::string InvalidCharUsedAsWordException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + Characters();
}

std::string InvalidCharUsedAsWordException::GetMessage() const
{
    // Characters() fills the template here too, so a NUL character shortens the message in the
    // same way as the dump.
    return Utility::Format(StringTable::Message::InvalidCharUsedAsWord.GetString(), Characters());
}

std::string InvalidWordValueUsedException::Dump() const { return DumpWithNumber(typeid(*this), value_); }

std::string InvalidWordValueUsedException::GetMessage() const
{
    return Utility::Format(StringTable::Message::InvalidWordValueUsed.GetString(), value_);
}

std::string BufferOutOfRangeAccessException::Dump() const { return DumpWithNumber(typeid(*this), index_); }

std::string BufferOutOfRangeAccessException::GetMessage() const
{
    return Utility::Format(StringTable::Message::BufferOutOfRangeAccess.GetString(), index_);
}

std::string RequiredResolutionIsTooBigException::Dump() const { return DumpWithNumber(typeid(*this), resolution_); }

std::string RequiredResolutionIsTooBigException::GetMessage() const
{
    return Utility::Format(StringTable::Message::RequiredResolutionIsTooBig.GetString(), resolution_);
}

} // namespace BL
} // namespace VELKARO

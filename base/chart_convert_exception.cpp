/*
 * Builds the message text of each conversion error that names a chart word or a placed object.
 * Each one fetches a format string from the string table and fills it with the error's bar, word,
 * file path or object location. The two wrapper constructors copy what they need from a BMS or
 * bmson description error, so the wrapper holds it by itself.
 */
#include "base/chart_convert_exception.h"

#include "base/bmson_exception.h"
#include "base/parse_exception.h"
#include "common/string_table.h"
#include "common/utility.h"

namespace VELKARO {

namespace Message = StringTable::Message;

namespace {

// Fills the format with bar, then channel, then object, in that order.
std::string Located(const StringTable::ID& id, const ObjectWithLocation& object)
{
    return Utility::Format(id.GetString(), object.bar_number, object.channel_number.ToString(),
                           object.object.ToString());
}

std::string BarAndWord(const StringTable::ID& id, uint32_t barNumber, BL::Word word)
{
    return Utility::Format(id.GetString(), barNumber, word.ToString());
}

} // namespace

std::string EntriedAudioFileNotFoundException::GetMessage() const
{
    return Utility::Format(Message::EntriedAudioFileNotFound.GetString(), GetWord().ToString(), GetFilePath());
}

std::string OutputFileIsInputFilePathException::GetMessage() const
{
    return Utility::Format(Message::OutputFileIsInputFilePath.GetString(), GetWord().ToString(), GetFilePath());
}

std::string InvalidFormatAsExtendedBpmChangeValueException::GetMessage() const
{
    return Utility::Format(Message::InvalidFormatAsExtendedBpm.GetString(), GetWord().ToString());
}

std::string InvalidFormatAsStopSequenceException::GetMessage() const
{
    return Utility::Format(Message::InvalidFormatAsStopSequence.GetString(), GetWord().ToString());
}

std::string LongNoteObjectInvalidEncloseException::GetMessage() const
{
    // Each of the two objects is first formatted on its own with the Add entry. Both texts then
    // fill the main entry.
    return Utility::Format(Message::LNObjectInvalidEnclose.GetString(), Located(Message::LNObjectInvalidEncloseAdd, first_),
                           Located(Message::LNObjectInvalidEncloseAdd, second_));
}

std::string LongNoteObjectNotEnclosedException::GetMessage() const
{
    return Located(Message::LNObjectNotEnclosed, GetObjectWithLocation());
}

std::string NotEntriedWavWasUsedException::GetMessage() const
{
    return Located(Message::NotEntriedWavWasUsed, GetObjectWithLocation());
}

std::string InvalidFormatAsBpmChangeValueException::GetMessage() const
{
    return BarAndWord(Message::InvalidFormatAsBpmChange, GetBarNumber(), GetWord());
}

std::string ExtendedBpmChangeEntryNotExistException::GetMessage() const
{
    return BarAndWord(Message::ExBpmChangeEntryNotExist, GetBarNumber(), GetWord());
}

std::string StopSequenceEntryNotExistException::GetMessage() const
{
    return BarAndWord(Message::StopSequenceEntryNotExist, GetBarNumber(), GetWord());
}

// Takes the level from the wrapped error and shares its raw line. The message is rendered now, so
// later calls return this copy.
ConvertBmsDescriptionException::ConvertBmsDescriptionException(const BL::Parser::BmsDescriptionException& error)
    : ConvertException(error.GetErrorLevel()), line_(error.GetSharedRawLine()), message_(error.GetMessage())
{
}

// The level comes from the base template, so only the line and the message are copied.
ConvertBmsonDescriptionException::ConvertBmsonDescriptionException(const BL::Bmson::BmsonDescriptionException& error)
    : line_(error.GetLine()), message_(error.GetMessage())
{
}

} // namespace VELKARO

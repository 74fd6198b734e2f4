/*
 * Builds the user message of each conversion error. Each method takes a text from the language
 * table by its StringTable ID and fills its placeholders with Utility::Format from the data the
 * exception holds: a path, an error number, a detail, or limits. Most file errors go through one
 * helper that also turns the error number into readable text.
 */
#include "common/file_convert_exception.h"

#include "common/string_table.h"
#include "common/utility.h"

namespace VELKARO {

namespace Message = StringTable::Message;

namespace {

// Fills the text with the path first and the readable form of the error number second, so each
// message ID passed here must take those two values in that order.
std::string PathAndErrno(const StringTable::ID& id, const std::string& path, int32_t errorNumber)
{
    return Utility::Format(id.GetString(), path, Utility::ErrorNumberText(errorNumber));
}

} // namespace

std::string AudioFileOpenException::GetMessage() const
{
    return PathAndErrno(Message::AudioFileOpenError, GetFilePath(), GetErrorNumber());
}

std::string WavFileReadException::GetMessage() const
{
    return PathAndErrno(Message::WavFileReadError, GetFilePath(), GetErrorNumber());
}

std::string WavFileWriteException::GetMessage() const
{
    return PathAndErrno(Message::WavFileWriteError, GetFilePath(), GetErrorNumber());
}

std::string OggFileOpenException::GetMessage() const
{
    // The Ogg Vorbis open result code goes in as a plain number and does not pass through
    // ErrorNumberText.
    return Utility::Format(Message::OggFileOpenError.GetString(), GetFilePath(), GetErrorNumber());
}

std::string OggFileReadException::GetMessage() const
{
    // A read error carries no number, so only the path fills the text.
    return Utility::Format(Message::OggFileReadError.GetString(), GetFilePath());
}

std::string InvalidWavFileFormatException::GetMessage() const
{
    return Utility::Format(Message::InvalidWavFileFormat.GetString(), GetFilePath(), detail_);
}

std::string UnsupportedWavFileFormatException::GetMessage() const
{
    return Utility::Format(Message::UnsupportedWavFileFormat.GetString(), GetFilePath(), detail_);
}

std::string BadAllocationException::GetMessage() const
{
    // Fills the text with what() of the stored bad_alloc.
    return Utility::Format(Message::BadAllocation.GetString(), cause_.what());
}

std::string BmsFileAccessException::GetMessage() const
{
    // Uses this class's own error_number_ field, because it does not derive from
    // WithErrorNumberException.
    return PathAndErrno(Message::BmsFileAccessError, GetFilePath(), error_number_);
}

std::string InvalidFormatAsBpmHeaderException::GetMessage() const
{
    // The header-format errors carry no data, so the message is the table text unchanged.
    return Message::InvalidFormatAsBpmHeader.GetString();
}

std::string InvalidFormatAsLongNoteObjectHeaderException::GetMessage() const
{
    return Message::InvalidFormatAsLNOBJHeader.GetString();
}

std::string OutputFileAccessException::GetMessage() const
{
    // The path and number are the ones copied from the AudioFileOpenException that caused this
    // error.
    return PathAndErrno(Message::OutputFileAccessError, GetFilePath(), GetErrorNumber());
}

std::string BmsonDataContradictionException::GetMessage() const
{
    return Utility::Format(Message::BmsonParser::BmsonDataContradiction.GetString(), text_);
}

std::string NumberOfObjectsIsOutOfBmsRangeException::GetMessage() const
{
    return Utility::Format(Message::BmsonParser::NumberOfObjectsIsOutOfBmsRange.GetString(), text_);
}

std::string BarIsOutOfBmsRangeException::GetMessage() const
{
    return Message::BmsonParser::BarIsOutOfBmsRange.GetString();
}

std::string BmsonObjectIsOutOfBmsonLineRangeException::GetMessage() const
{
    return Message::BmsonParser::BmsonObjectIsOutOfBmsonLineRange.GetString();
}

std::string BmsonResolutionExceededLimitException::GetMessage() const
{
    // Uses the parser's message ID and fills it with the resolution the bar would need.
    return Utility::Format(Message::Parser::ResolutionExceededLimit.GetString(), resolution_);
}

std::string BmsonUsedMemoryExceededLimitException::GetMessage() const
{
    // The placeholders take the megabytes first and the resolution second.
    return Utility::Format(Message::Converter::UsedMemoryExceededLimit.GetString(), mega_bytes_, resolution_);
}

} // namespace VELKARO

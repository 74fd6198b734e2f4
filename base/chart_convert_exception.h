// Every conversion error. Those declared here name a chart's words or placed objects, or wrap
// a BMS or bmson description error; they belong with the others (common/file_convert_exception.h, included)
// but carry the chart library's Word, ObjectWithLocation and RawLine, and common sits below
// the chart library, so they live here.
#pragma once

#include "base/object_with_location.h"
#include "base/parser.h"
#include "base/word.h"
#include "common/file_convert_exception.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VELKARO {

namespace BL {
namespace Parser {
class BmsDescriptionException;
}
namespace Bmson {
class BmsonDescriptionException;
}
} // namespace BL

class WithWordException {
public:
    explicit WithWordException(BL::Word word) : word_(word) {}
    BL::Word GetWord() const { return word_; }

private:
    BL::Word word_;
};

// The word is the number of a WAV, BPM or STOP entry.
class WithObjectNumberException : public WithWordException {
public:
    using WithWordException::WithWordException;
    BL::Word GetObjectNumber() const { return GetWord(); }
};

class WithObjectWithLocationException {
public:
    explicit WithObjectWithLocationException(const ObjectWithLocation& object) : object_(object) {}
    const ObjectWithLocation& GetObjectWithLocation() const { return object_; }

private:
    ObjectWithLocation object_;
};

class EntriedAudioFileNotFoundException
    : public AudioFileErrorOf<EntriedAudioFileNotFoundException, ErrorLevel::NeedFix>,
      public WithObjectNumberException {
public:
    EntriedAudioFileNotFoundException(BL::Word word, std::string path)
        : AudioFileErrorOf(std::move(path)), WithObjectNumberException(word)
    {
    }
    std::string GetMessage() const override;
};

class OutputFileIsInputFilePathException : public ConvertExceptionWith<ErrorLevel::Fatal>,
                                           public WithObjectNumberException,
                                           public WithFilePathException {
public:
    OutputFileIsInputFilePathException(BL::Word word, std::string path)
        : WithObjectNumberException(word), WithFilePathException(std::move(path))
    {
    }
    std::string GetMessage() const override;
};

class InvalidFormatAsExtendedBpmChangeValueException : public ConvertExceptionWith<ErrorLevel::NeedFix>,
                                                       public WithObjectNumberException {
public:
    explicit InvalidFormatAsExtendedBpmChangeValueException(BL::Word word) : WithObjectNumberException(word) {}
    std::string GetMessage() const override;
};

class InvalidFormatAsStopSequenceException : public ConvertExceptionWith<ErrorLevel::NeedFix>,
                                             public WithObjectNumberException {
public:
    explicit InvalidFormatAsStopSequenceException(BL::Word word) : WithObjectNumberException(word) {}
    std::string GetMessage() const override;
};

class LongNoteObjectInvalidEncloseException : public ConvertExceptionWith<ErrorLevel::NeedFix> {
public:
    LongNoteObjectInvalidEncloseException(const ObjectWithLocation& first, const ObjectWithLocation& second)
        : first_(first), second_(second)
    {
    }
    const ObjectWithLocation& GetFirstObject() const { return first_; }
    const ObjectWithLocation& GetSecondObject() const { return second_; }
    std::string GetMessage() const override;

private:
    ObjectWithLocation first_;
    ObjectWithLocation second_;
};

class LongNoteObjectNotEnclosedException : public ConvertExceptionWith<ErrorLevel::Tiny>,
                                           public WithObjectWithLocationException {
public:
    explicit LongNoteObjectNotEnclosedException(const ObjectWithLocation& object)
        : WithObjectWithLocationException(object)
    {
    }
    std::string GetMessage() const override;
};

class NotEntriedWavWasUsedException : public ConvertExceptionWith<ErrorLevel::Tiny>,
                                      public WithObjectWithLocationException {
public:
    explicit NotEntriedWavWasUsedException(const ObjectWithLocation& object) : WithObjectWithLocationException(object) {}
    std::string GetMessage() const override;
};

class InvalidFormatAsBpmChangeValueException : public ConvertExceptionWith<ErrorLevel::NeedFix>,
                                               public WithBarNumberException,
                                               public WithObjectNumberException {
public:
    InvalidFormatAsBpmChangeValueException(uint32_t barNumber, BL::Word word)
        : WithBarNumberException(barNumber), WithObjectNumberException(word)
    {
    }
    std::string GetMessage() const override;
};

class ExtendedBpmChangeEntryNotExistException : public ConvertExceptionWith<ErrorLevel::NeedFix>,
                                                public WithBarNumberException,
                                                public WithObjectNumberException {
public:
    ExtendedBpmChangeEntryNotExistException(uint32_t barNumber, BL::Word word)
        : WithBarNumberException(barNumber), WithObjectNumberException(word)
    {
    }
    std::string GetMessage() const override;
};

class StopSequenceEntryNotExistException : public ConvertExceptionWith<ErrorLevel::NeedFix>,
                                           public WithBarNumberException,
                                           public WithObjectNumberException {
public:
    StopSequenceEntryNotExistException(uint32_t barNumber, BL::Word word)
        : WithBarNumberException(barNumber), WithObjectNumberException(word)
    {
    }
    std::string GetMessage() const override;
};

// A description error of the BMS parser inside a conversion: its level, its line and its
// message as they were when it was wrapped.
class ConvertBmsDescriptionException : public ConvertException {
public:
    explicit ConvertBmsDescriptionException(const BL::Parser::BmsDescriptionException& error);
    const BL::Parser::RawLine& GetRawLine() const { return *line_; }
    std::string GetMessage() const override { return message_; }

private:
    // Shared with the wrapped error, whose line nothing changes.
    std::shared_ptr<const BL::Parser::RawLine> line_;
    std::string message_;
};

// A flaw of a bmson document inside a conversion: no chart exists without the document, so
// it always ends the conversion at the default settings.
class ConvertBmsonDescriptionException : public ConvertExceptionWith<ErrorLevel::ImmediatelyAbort> {
public:
    explicit ConvertBmsonDescriptionException(const BL::Bmson::BmsonDescriptionException& error);
    int32_t GetLine() const { return line_; }
    std::string GetMessage() const override { return message_; }

private:
    int32_t line_;
    std::string message_;
};

} // namespace VELKARO

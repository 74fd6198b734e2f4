// The conversion errors that carry no chart values: key sounds and output files, memory,
// the chart file, header formats and the bmson conversion. Those that name a chart's words
// or objects need the chart library's types and live beside them (base/chart_convert_exception.h).
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace VELKARO {

// A key-sound or output-file error of level L that copies itself as its own class.
template <typename Derived, int32_t Level>
class AudioFileErrorOf : public AudioFileErrorWith<Level> {
public:
    using AudioFileErrorWith<Level>::AudioFileErrorWith;
    std::shared_ptr<AudioFileError> Clone() const override
    {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

// A bmson-conversion error that copies itself as its own class.
template <typename Derived, typename Base>
class BmsonErrorOf : public Base {
public:
    std::shared_ptr<BmsonException> Clone() const override
    {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

class MessageOnlyException : public ConvertExceptionWith<ErrorLevel::Warning> {
public:
    explicit MessageOnlyException(std::string message) : message_(std::move(message)) {}
    std::string GetMessage() const override { return message_; }

private:
    std::string message_;
};

class AudioFileOpenException : public AudioFileErrorOf<AudioFileOpenException, ErrorLevel::NeedFix>,
                               public WithErrorNumberException {
public:
    AudioFileOpenException(std::string path, int32_t errorNumber)
        : AudioFileErrorOf(std::move(path)), WithErrorNumberException(errorNumber)
    {
    }
    std::string GetMessage() const override;
};

class WavFileReadException : public AudioFileErrorOf<WavFileReadException, ErrorLevel::NeedFix>,
                             public WithErrorNumberException {
public:
    WavFileReadException(std::string path, int32_t errorNumber)
        : AudioFileErrorOf(std::move(path)), WithErrorNumberException(errorNumber)
    {
    }
    std::string GetMessage() const override;
};

class WavFileWriteException : public AudioFileErrorOf<WavFileWriteException, ErrorLevel::Fatal>,
                              public WithErrorNumberException {
public:
    WavFileWriteException(std::string path, int32_t errorNumber)
        : AudioFileErrorOf(std::move(path)), WithErrorNumberException(errorNumber)
    {
    }
    std::string GetMessage() const override;
};

// The error number is the result code of the Ogg Vorbis open call.
class OggFileOpenException : public AudioFileErrorOf<OggFileOpenException, ErrorLevel::NeedFix>,
                             public WithErrorNumberException {
public:
    OggFileOpenException(std::string path, int32_t resultCode)
        : AudioFileErrorOf(std::move(path)), WithErrorNumberException(resultCode)
    {
    }
    std::string GetMessage() const override;
};

class OggFileReadException : public AudioFileErrorOf<OggFileReadException, ErrorLevel::NeedFix> {
public:
    explicit OggFileReadException(std::string path) : AudioFileErrorOf(std::move(path)) {}
    std::string GetMessage() const override;
};

class InvalidWavFileFormatException : public AudioFileErrorOf<InvalidWavFileFormatException, ErrorLevel::NeedFix> {
public:
    InvalidWavFileFormatException(std::string path, std::string detail)
        : AudioFileErrorOf(std::move(path)), detail_(std::move(detail))
    {
    }
    const std::string& GetDetail() const { return detail_; }
    std::string GetMessage() const override;

private:
    std::string detail_;
};

class UnsupportedWavFileFormatException
    : public AudioFileErrorOf<UnsupportedWavFileFormatException, ErrorLevel::NeedFix> {
public:
    UnsupportedWavFileFormatException(std::string path, std::string detail)
        : AudioFileErrorOf(std::move(path)), detail_(std::move(detail))
    {
    }
    const std::string& GetDetail() const { return detail_; }
    std::string GetMessage() const override;

private:
    std::string detail_;
};

class BadAllocationException : public ConvertExceptionWith<ErrorLevel::ImmediatelyAbort> {
public:
    explicit BadAllocationException(const std::bad_alloc& cause) : cause_(cause) {}
    const std::bad_alloc& GetBadAllocation() const { return cause_; }
    std::string GetMessage() const override;

private:
    std::bad_alloc cause_;
};

class BmsFileAccessException : public ConvertExceptionWith<ErrorLevel::ImmediatelyAbort>, public WithFilePathException {
public:
    BmsFileAccessException(std::string path, int32_t errorNumber)
        : WithFilePathException(std::move(path)), error_number_(errorNumber)
    {
    }
    int32_t GetErrorNumber() const { return error_number_; }
    std::string GetMessage() const override;

private:
    int32_t error_number_;
};

class InvalidFormatAsBpmHeaderException : public ConvertExceptionWith<ErrorLevel::NeedFix> {
public:
    std::string GetMessage() const override;
};

class InvalidFormatAsLongNoteObjectHeaderException : public ConvertExceptionWith<ErrorLevel::NeedFix> {
public:
    std::string GetMessage() const override;
};

// The output file could not be opened: the open error's path and errno, at the abort level.
class OutputFileAccessException : public ConvertExceptionWith<ErrorLevel::ImmediatelyAbort>,
                                  public WithFilePathException,
                                  public WithErrorNumberException {
public:
    explicit OutputFileAccessException(const AudioFileOpenException& cause)
        : WithFilePathException(cause.GetFilePath()), WithErrorNumberException(cause.GetErrorNumber())
    {
    }
    std::string GetMessage() const override;
};

class BmsonDataContradictionException : public BmsonErrorOf<BmsonDataContradictionException, BmsonException> {
public:
    explicit BmsonDataContradictionException(std::string text) : text_(std::move(text)) {}
    const std::string& GetText() const { return text_; }
    std::string GetMessage() const override;

private:
    std::string text_;
};

class NumberOfObjectsIsOutOfBmsRangeException
    : public BmsonErrorOf<NumberOfObjectsIsOutOfBmsRangeException, OutOfBmsRangeException> {
public:
    explicit NumberOfObjectsIsOutOfBmsRangeException(std::string text) : text_(std::move(text)) {}
    const std::string& GetText() const { return text_; }
    std::string GetMessage() const override;

private:
    std::string text_;
};

class BarIsOutOfBmsRangeException : public BmsonErrorOf<BarIsOutOfBmsRangeException, OutOfBmsRangeException> {
public:
    std::string GetMessage() const override;
};

class BmsonObjectIsOutOfBmsonLineRangeException
    : public BmsonErrorOf<BmsonObjectIsOutOfBmsonLineRangeException, BmsonException> {
public:
    std::string GetMessage() const override;
};

// The memory guard stopped a bmson chart while its bars grew: working set in MB, the bar's
// resolution then.
class BmsonUsedMemoryExceededLimitException
    : public BmsonErrorOf<BmsonUsedMemoryExceededLimitException, OutOfBmsRangeException> {
public:
    BmsonUsedMemoryExceededLimitException(uint32_t megaBytes, uint32_t resolution)
        : mega_bytes_(megaBytes), resolution_(resolution)
    {
    }
    std::string GetMessage() const override;

private:
    uint32_t mega_bytes_;
    uint32_t resolution_;
};

// A bar of a bmson chart that would need more positions than a BMS chart may have; the
// resolution is the one required, at most the largest 32-bit number.
class BmsonResolutionExceededLimitException
    : public BmsonErrorOf<BmsonResolutionExceededLimitException, OutOfBmsRangeException> {
public:
    explicit BmsonResolutionExceededLimitException(uint32_t resolution) : resolution_(resolution) {}
    uint32_t GetResolution() const { return resolution_; }
    std::string GetMessage() const override;

private:
    uint32_t resolution_;
};

} // namespace VELKARO

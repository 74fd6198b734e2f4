// The parse, header-check and key-sound stages of a conversion.
#include "core/converter.h"

#include "base/bms_data.h"
#include "base/chart_convert_exception.h"
#include "base/parse_exception.h"
#include "base/parser.h"
#include "common/file_convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "core/parallel.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "vyl/vy_file.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"
#include "vyl/vy_utility.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace VELKARO {
namespace Core {

namespace ConverterMessage = StringTable::Message::Converter;

namespace {

// Whether a key sound is the output file by another name (a link, a second name). Finding a
// program path's file costs more than reading a short key sound's header, so the output's is
// found once for an absolute path, and a key sound's only while the output exists at all.
class OutputFileCheck {
public:
    bool IsOutput(const std::string& keySound, const std::string& output)
    {
        if (output.empty()) {
            return false;
        }
        if (output != output_ || VyPath::IsRelative(output)) {
            output_ = output;
            runtimeOutput_ = VyFile::GetRuntimePath(output);
        }
        struct stat status;
        return runtimeOutput_ && ::stat(runtimeOutput_->c_str(), &status) == 0 &&
               VyFile::IsSameFile(keySound, *runtimeOutput_);
    }

private:
    std::string output_;
    std::optional<std::string> runtimeOutput_;
};

} // namespace

void Converter::BmsFileParse()
{
    BL::Parser::Parser parser;
    parser.read_as_utf8 = parameter_.read_as_utf8;
    parser.not_nesting_if_statement = parameter_.not_nesting_if_statement;
    parser.abort_error_level = parameter_.immediately_abort_error_level;
    parser.resolution_limit = ResolutionLimit();

    parser.callbacks.channel_expanding_callback = [this](BL::Parser::Parser& p, BL::Parser::Channel& statement,
                                                         uint32_t resolution) {
        uint32_t size = 0;
        if (UsedMemoryExceeded(size)) {
            std::string text =
                Utility::Format(ConverterMessage::UsedMemoryExceededLimit.GetString(), size, resolution);
            p.ReportException(std::make_shared<BL::Parser::BmsDescriptionCustomMessageException>(
                *statement.line, ErrorLevel::ImmediatelyAbort, text));
        }
    };
    parser.callbacks.first_error_callback = [this](BL::Parser::Parser&,
                                                   const BL::Parser::Parser::ErrorPointer& error) {
        ReportError(std::make_shared<ConvertBmsDescriptionException>(*error),
                    callbacks.convert_bms_description_exception_callback);
    };

    Notify(callbacks.parser_prepared_callback, parser);

    const std::string& path = parameter_.input_file_path;
    try {
        if (IsBmsonPath(path)) {
            bms_data_ = ReadBmsonChart(path);
        } else {
            bms_data_ = parser.Parse(path);
        }
    } catch (const BL::Parser::FileAccessException& error) {
        ReportBmsFileAccessError(error.GetFilePath(), error.GetErrorNumber());
        throw AbortController{error.GetMessage()};
    } catch (const std::bad_alloc& error) {
        ReportBadAllocation(error);
        throw AbortController{StringTable::Convert::MBErrorMemoryCaption.GetString()};
    }
    most_serious_error_level_ = std::min(most_serious_error_level_, bms_data_->most_serious_error_level);
    if (abort_requested_.load()) {
        throw AbortController{};
    }
    Notify(callbacks.chart_parsed_callback, parser);
}

bool Converter::UsedMemoryExceeded(uint32_t& megaBytes) const
{
    if (parameter_.usable_memory_mega_byte_size == 0) {
        return false;
    }
    const uint64_t size = Utility::GetWorkingSetSize() / 1000000;
    megaBytes = static_cast<uint32_t>(size);
    return size > static_cast<uint64_t>(static_cast<uint32_t>(parameter_.usable_memory_mega_byte_size));
}

uint64_t Converter::KeySoundMemory() const
{
    uint64_t available = Utility::GetAvailableMemorySize();
    if (parameter_.usable_memory_mega_byte_size != 0) {
        const uint64_t limit = static_cast<uint64_t>(static_cast<uint32_t>(parameter_.usable_memory_mega_byte_size)) * 1000000;
        const uint64_t used = Utility::GetWorkingSetSize();
        available = std::min(available, limit > used ? limit - used : 0);
    }
    return available;
}

void Converter::AbortForKeySoundMemory(const std::string& path, uint64_t bytes, uint64_t total, uint64_t available)
{
    auto megaBytesUp = [](uint64_t count) { return count / 1000000 + (count % 1000000 != 0 ? 1 : 0); };
    const std::string text = Utility::Format(ConverterMessage::KeySoundMemoryExceeded.GetString(), path,
                                             megaBytesUp(bytes), megaBytesUp(total), available / 1000000);
    auto error = std::make_shared<MessageOnlyException>(text);
    error->SetErrorLevel(ErrorLevel::ImmediatelyAbort);
    ReportError(error, callbacks.message_only_exception_callback);
    throw AbortController{text};
}

bool Converter::IsBmsonPath(const std::string& path)
{
    // The extension alone, ".bmson", names no bmson file: it is a hidden BMS file.
    std::string lower = VyString::ToLower(path);
    return lower.size() > 6 && VyString::EndsWith(lower, ".bmson");
}

void Converter::CheckHeaders()
{
    const auto& headers = bms_data_->headers;
    auto bpm = headers.find("BPM");
    if (bpm == headers.end()) {
        ReportMessage(ConverterMessage::UseDefaultBPMNoSpecified.GetString());
        current_bpm_ = 120.0;
    } else if (!VyUtility::StringToDouble(bpm->second, current_bpm_) || current_bpm_ == 0.0 ||
               !std::isfinite(current_bpm_)) {
        ReportError(std::make_shared<InvalidFormatAsBpmHeaderException>(),
                    callbacks.invalid_format_as_bpm_header_exception_callback);
        ReportMessage(ConverterMessage::UseDefaultBPM.GetString());
        current_bpm_ = 120.0;
    }

    for (BL::Word w; w.GetValue() < BL::Word::Count; ++w) {
        if (bms_data_->bpm.IsDefined(w)) {
            double value = 0.0;
            if (VyUtility::StringToDouble(bms_data_->bpm.Get(w), value) && value != 0.0 && std::isfinite(value)) {
                extended_bpm_table_[w] = value;
            } else {
                ReportError(std::make_shared<InvalidFormatAsExtendedBpmChangeValueException>(w),
                            callbacks.invalid_format_as_extended_bpm_change_value_exception_callback);
                ReportFormattedMessage(ConverterMessage::TreatExtendedBPMAsNotSpecified, w.ToCharPointer());
            }
        }
        if (bms_data_->stop.IsDefined(w)) {
            const std::string text = bms_data_->stop.Get(w);
            uint32_t integer = 0;
            if (VyUtility::StringToUnsignedInteger(text, integer, 10)) {
                stop_table_[w] = static_cast<double>(static_cast<int32_t>(integer));
            } else {
                ReportError(std::make_shared<InvalidFormatAsStopSequenceException>(w),
                            callbacks.invalid_format_as_stop_sequence_exception_callback);
                double decimal = 0.0;
                if (VyUtility::StringToDouble(text, decimal) && std::isfinite(decimal)) {
                    ReportFormattedMessage(ConverterMessage::DecimalIsSpecifiedAsStopSequence, w.ToCharPointer());
                    stop_table_[w] = decimal;
                } else {
                    ReportFormattedMessage(ConverterMessage::TreatStopSequenceAsNotSpecified, w.ToCharPointer());
                }
            }
        }
    }

    auto lnobj = headers.find("LNOBJ");
    if (lnobj != headers.end()) {
        const std::string& text = lnobj->second;
        if (text.size() == 2 && BL::Word::IsWord(text) && BL::Word(text) != BL::NullWord) {
            long_note_end_word_ = BL::Word(text);
        } else {
            ReportError(std::make_shared<InvalidFormatAsLongNoteObjectHeaderException>(),
                        callbacks.invalid_format_as_long_note_object_header_exception_callback);
            ReportMessage(ConverterMessage::TreatLNOBJAsNotSpecified.GetString());
        }
    }

    Notify(callbacks.decide_output_file_path_callback);
}

void Converter::ReadAudioFiles()
{
    WaveMaker maker(true);
    // The key sounds, of any length, must fit in the memory there is (within the memory
    // limit): a header may claim a rate of 1 Hz, and a few files of kilobytes would take
    // gigabytes. Checked before each one is allocated, so the end is an error, not a crash.
    const uint64_t available = KeySoundMemory();
    uint64_t taken = 0;
    uint64_t pendingBytes = 0;
    maker.SetMemoryCheck([&](const std::string& path, uint64_t bytes) {
        // What is taken always fits; a sound may ask for more than 64 bits can add to it.
        if (bytes > available - taken) {
            AbortForKeySoundMemory(path, bytes, bytes > UINT64_MAX - taken ? UINT64_MAX : taken + bytes, available);
        }
        pendingBytes = bytes;
    });
    // Files are opened, checked and read here in slot order with every callback; turning their
    // data into samples, which can no longer fail on the file, runs on the other cores meanwhile.
    Parallel::JobQueue finishing;
    OutputFileCheck outputFile;
    for (BL::Word w; w.GetValue() < BL::Word::Count; ++w) {
        if (!bms_data_->wav.IsDefined(w)) {
            continue;
        }
        Notify(callbacks.audio_file_progress_callback);
        Notify(callbacks.decide_audio_file_path_callback, bms_data_->wav.Get(w));
        // The callee sets the path for every slot; it is not cleared in between.
        const std::string path = audio_file_path_;
        if (!VyPath::FileExists(path)) {
            if (VyPath::IsTooLong(path)) {
                // The system's path functions take no longer path, so whether the file is there
                // is not known: the report says why the sound is not read.
                ReportError(std::make_shared<AudioFileOpenException>(path, ENAMETOOLONG),
                            callbacks.audio_file_error_callback);
            } else {
                ReportEntriedAudioFileNotFound(w, path);
            }
            ReportFormattedMessage(ConverterMessage::TreatWavAsNotSpecified, w.ToCharPointer());
            continue;
        }
        if (VyPath::IsSamePath(path, output_file_path_) || outputFile.IsOutput(path, output_file_path_)) {
            ReportOutputFileIsInputFilePath(w, path);
            ReportFormattedMessage(ConverterMessage::TreatWavAsNotSpecified, w.ToCharPointer());
            continue;
        }
        try {
            pendingBytes = 0;
            Notify(callbacks.audio_file_read_start_callback, w, path);
            WaveMaker::PendingHeldSound pending = maker.ReadHeldSound(path, WaveMaker::IsOggPath(path));
            sound_table_[w] = pending.sound;
            finishing.Give(std::move(pending.finish));
            taken += pendingBytes;
            Notify(callbacks.audio_file_read_end_callback, w, path);
        } catch (const AudioFileError& error) {
            ReportError(error.Clone(), callbacks.audio_file_error_callback);
            ReportFormattedMessage(ConverterMessage::TreatEmptyFileAsSpecifiedAsWav, w.ToCharPointer());
            sound_table_[w] = std::make_shared<HeldSound>();
        }
    }
    finishing.Finish();
}

} // namespace Core
} // namespace VELKARO

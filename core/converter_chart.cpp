// The parse, header-check and key-sound stages of a conversion.
#include "core/converter.h"

#include "base/bms_data.h"
#include "base/convert_exception.h"
#include "base/parse_exception.h"
#include "base/parser.h"
#include "common/convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "core/parallel.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"
#include "vyl/vy_utility.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VELKARO {
namespace Core {

namespace ConverterMessage = StringTable::Message::Converter;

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
    const std::string text = Utility::Format(
        "The key sound %s would need %u MB of memory, the key sounds up to it %u MB; only %u MB are available.",
        path, (bytes + 999999) / 1000000, (total + 999999) / 1000000, available / 1000000);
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

namespace {

// What a key sound read ahead of its turn came to, taken up in slot order as reading it there
// would have come to it.
struct AheadRead {
    BL::Word slot;
    std::string path;
    std::optional<WaveMaker::PendingHeldSound> pending;
    std::shared_ptr<AudioFileError> error;
    // The bytes its memory check was asked for, once the reading came that far.
    std::optional<uint64_t> bytes;
    // Its memory did not fit beside the reads in flight: it is read again in its turn.
    bool putOff = false;
    std::exception_ptr failure;
    // Last, so that it is destroyed first: it waits for the reading.
    std::unique_ptr<Parallel::JobQueue> job;
};

// Raised by the memory check of a read ahead whose memory does not fit beside the others.
struct ReadPutOff {};

} // namespace

void Converter::ReadAudioFiles()
{
    // With a memory limit no single key sound may take more than all of it.
    const auto megaBytes = static_cast<uint32_t>(parameter_.usable_memory_mega_byte_size);
    const uint64_t frameLimit = megaBytes == 0 ? WaveMaker::DefaultFrameLimit
                                               : static_cast<uint64_t>(megaBytes) * 1000000 / sizeof(Sample);
    WaveMaker maker(true, frameLimit);
    // Each key sound stays within the frame limit, but together they must fit in the memory
    // there is: a header may claim a rate of 1 Hz, and a few files of kilobytes would take
    // gigabytes. Checked before each one is allocated, so the end is an error, not a crash.
    const uint64_t available = KeySoundMemory();
    uint64_t taken = 0;
    uint64_t pendingBytes = 0;
    maker.SetMemoryCheck([&](const std::string& path, uint64_t bytes) {
        if (taken + bytes > available) {
            AbortForKeySoundMemory(path, bytes, taken + bytes, available);
        }
        pendingBytes = bytes;
    });
    // Turning the files' data into samples, which can no longer fail on the file, runs on the
    // other cores while the next files are read.
    Parallel::JobQueue finishing;

    auto failed = [&](BL::Word w, const std::shared_ptr<AudioFileError>& error) {
        ReportError(error, callbacks.audio_file_error_callback);
        ReportFormattedMessage(ConverterMessage::TreatEmptyFileAsSpecifiedAsWav, w.ToCharPointer());
        sound_table_[w] = std::make_shared<HeldSound>();
    };
    // A file opened, checked and read here, with every callback.
    auto readHere = [&](BL::Word w, const std::string& path) {
        try {
            pendingBytes = 0;
            Notify(callbacks.audio_file_read_start_callback, w, path);
            WaveMaker::PendingHeldSound pending = maker.ReadHeldSound(path, WaveMaker::IsOggPath(path));
            sound_table_[w] = pending.sound;
            finishing.Give(std::move(pending.finish));
            taken += pendingBytes;
            Notify(callbacks.audio_file_read_end_callback, w, path);
        } catch (const AudioFileError& error) {
            failed(w, error.Clone());
        }
    };

    // Without the callbacks of each file's reading nothing sees when a file is read: the files
    // are read on the other cores a few slots ahead, and what each reading came to (its sound,
    // its error, its memory) is taken up here in slot order, so that the reports, the memory
    // check and the sounds are those of reading them one after another.
    bool ahead = !callbacks.audio_file_read_start_callback && !callbacks.audio_file_read_end_callback &&
                 Parallel::WorkerCount() > 1;
    const size_t mostAhead = 2 * Parallel::WorkerCount();
    // The memory of the sounds taken up and of the reads in flight.
    std::atomic<uint64_t> promised{0};
    std::deque<std::unique_ptr<AheadRead>> reads;
    auto readAhead = [&](BL::Word w, const std::string& path) {
        auto read = std::make_unique<AheadRead>();
        read->slot = w;
        read->path = path;
        read->job = std::make_unique<Parallel::JobQueue>(1);
        AheadRead* const r = read.get();
        reads.push_back(std::move(read));
        r->job->Give([r, frameLimit, available, &promised] {
            WaveMaker own(true, frameLimit);
            own.SetMemoryCheck([r, available, &promised](const std::string&, uint64_t bytes) {
                r->bytes = bytes;
                uint64_t before = promised.load();
                do {
                    if (bytes > available || before > available - bytes) {
                        r->putOff = true;
                        throw ReadPutOff{};
                    }
                } while (!promised.compare_exchange_weak(before, before + bytes));
            });
            try {
                r->pending = own.ReadHeldSound(r->path, WaveMaker::IsOggPath(r->path));
            } catch (const ReadPutOff&) {
            } catch (const AudioFileError& error) {
                r->error = error.Clone();
            } catch (...) {
                r->failure = std::current_exception();
            }
        });
    };
    // The reads in flight are dropped and their slots, from the one put off on, read here.
    auto readRestHere = [&] {
        std::vector<std::pair<BL::Word, std::string>> slots;
        for (const auto& read : reads) {
            read->job->Finish();
            slots.emplace_back(read->slot, read->path);
        }
        reads.clear();
        ahead = false;
        for (const auto& [w, path] : slots) {
            readHere(w, path);
        }
    };
    // Takes up the earliest read in flight.
    auto takeUp = [&] {
        AheadRead& r = *reads.front();
        r.job->Finish();
        CheckAbortRequest();
        if (r.bytes && taken + *r.bytes > available) {
            AbortForKeySoundMemory(r.path, *r.bytes, taken + *r.bytes, available);
        }
        if (r.failure) {
            std::rethrow_exception(r.failure);
        }
        if (r.putOff) {
            readRestHere();
            return;
        }
        if (r.error) {
            if (r.bytes) {
                promised -= *r.bytes;
            }
            failed(r.slot, r.error);
        } else {
            sound_table_[r.slot] = r.pending->sound;
            finishing.Give(std::move(r.pending->finish));
            taken += r.bytes.value_or(0);
        }
        reads.pop_front();
    };
    // Every slot before the next report is taken up first.
    auto takeUpAll = [&] {
        while (!reads.empty()) {
            takeUp();
        }
    };

    for (BL::Word w; w.GetValue() < BL::Word::Count; ++w) {
        if (!bms_data_->wav.IsDefined(w)) {
            continue;
        }
        Notify(callbacks.audio_file_progress_callback);
        Notify(callbacks.decide_audio_file_path_callback, bms_data_->wav.Get(w));
        // The callee sets the path for every slot; it is not cleared in between.
        const std::string path = audio_file_path_;
        if (!VyPath::FileExists(path)) {
            takeUpAll();
            ReportEntriedAudioFileNotFound(w, path);
            ReportFormattedMessage(ConverterMessage::TreatWavAsNotSpecified, w.ToCharPointer());
            continue;
        }
        if (VyPath::IsSamePath(path, output_file_path_)) {
            takeUpAll();
            ReportOutputFileIsInputFilePath(w, path);
            ReportFormattedMessage(ConverterMessage::TreatWavAsNotSpecified, w.ToCharPointer());
            continue;
        }
        if (!ahead) {
            readHere(w, path);
            continue;
        }
        readAhead(w, path);
        // A few slots ahead: each read in flight holds its file's data.
        while (!reads.empty() && reads.size() >= mostAhead) {
            takeUp();
        }
    }
    takeUpAll();
    finishing.Finish();
}

} // namespace Core
} // namespace VELKARO

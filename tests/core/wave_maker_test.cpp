/*
 * Tests the reading of WAV and Ogg Vorbis files into waves at 44100 Hz by WaveMaker. Each test
 * writes a file into a temporary path with the audio_test_util helpers, reads it back, and
 * compares the frames with a reference. The reference is WaveMaker::Resample run over a channel
 * reader built from the same values, or the plain libvorbisfile decoding loop. Other tests check
 * the exception type, file path and detail raised for broken files in strict and lenient mode.
 * They also check that a memory check is asked before memory is taken, that descriptors are
 * closed, and how the reader is chosen by extension.
 */
#include "vy_gtest.h"
#include "audio_test_util.h"
#include "common/file_convert_exception.h"
#include "common/exception.h"
#include "common/utility.h"
#include "core/wave_maker.h"
#include "tests/support/audio_files.h"


#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <csignal>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VELKARO;
using namespace VELKARO::Core;
using namespace AudioTest;

namespace {

// Reference frames for a file: the full-scale values, interleaved by channel, go through the
// channel reader and are resampled from the file's rate. The file reader must give exactly these.
SampleVector Expected(const std::vector<int64_t>& fullScaleValues, uint32_t channels, uint32_t rate)
{
    SampleVector out;
    WaveMaker::Resample(out, WaveMaker::MakeChannelReader(channels, std::make_shared<ListHolder>(fullScaleValues)),
                        rate);
    return out;
}

// Scales a signed stored value to the 32-bit full scale: 8-bit by 2^24, 16-bit by 2^16, and any
// other depth (24-bit here) by 2^8. For example, 16-bit 100 becomes 6553600, and 24-bit -1 becomes
// -256.
int64_t FullScale(int64_t value, uint16_t bits)
{
    return value * (bits == 8 ? 16777216 : bits == 16 ? 65536 : 256);
}

// Values that reach both ends of the depth's range and its middle.
std::vector<int64_t> TestValues(uint16_t bits, size_t count)
{
    // Largest positive value at the depth: 16 bits gives 32767, so the list opens with 0, 32767,
    // -32768, 1 and -1.
    const int64_t top = (int64_t(1) << (bits - 1)) - 1;
    std::vector<int64_t> values{0, top, -top - 1, 1, -1};
    for (size_t i = values.size(); i < count; ++i) {
        // The rest is a slow sine at 90% of top, so it stays inside the depth's range without
        // touching its ends again.
        values.push_back(static_cast<int64_t>(std::lround(std::sin(i * 0.05) * top * 0.9)));
    }
    // Trims when count is below five: a count of 3 keeps 0, top and -top-1.
    values.resize(count);
    return values;
}

// The positive half is the sound read from the file. Readers here leave the negative half empty,
// which the format tests check with GetNegativeLength.
SampleVector Frames(const Wave& wave)
{
    return wave.GetPositiveHalf();
}

// ---- every depth, channel count and rate ----

struct FormatCase {
    uint16_t bits;
    uint16_t channels;
    uint32_t rate;
};
// Gives gtest a short name for the case in failure messages.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.bits << "bit_" << c.channels << "ch_" << c.rate; }

class WavFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Runs for every case of AllFormats, not only 44100 Hz stereo.
TEST_P(WavFormatTest, ReadsKnownValuesAt44100Stereo)
{
    const FormatCase& c = GetParam();
    // 301 frames, each of c.channels interleaved values.
    const std::vector<int64_t> values = TestValues(c.bits, 301 * c.channels);
    Format format;
    format.bits = c.bits;
    format.channels = c.channels;
    format.rate = c.rate;
    const std::string path = TempPath(".wav");
    WriteBytes(path, SimpleWav(format, values));

    std::vector<int64_t> fullScale;
    for (int64_t v : values) {
        fullScale.push_back(FullScale(v, c.bits));
    }
    const auto wave = WaveMaker(true).MakeFromWavFile(path);
    EXPECT_EQ(wave->GetNegativeLength(), 0u);
    EXPECT_EQ(Frames(*wave), Expected(fullScale, c.channels, c.rate));
    // For a well-formed file the strict maker gives the same frames as the lenient one.
    EXPECT_EQ(Frames(*WaveMaker(false).MakeFromWavFile(path)), Frames(*wave));
    if (c.rate == 44100) {
        // Unfiltered: the values themselves.
        ASSERT_EQ(wave->GetLength(), 301u);
        // Frame 1 starts at index `channels` of the interleaved values. For mono that is values[1]
        // (top); for stereo it is values[2] (-top-1).
        EXPECT_EQ(wave->At(1).left, FullScale(values[c.channels], c.bits));
        // Stereo's right channel of frame 1 is values[3] (1). Mono repeats the left value
        // values[1] on the right.
        EXPECT_EQ(wave->At(1).right, FullScale(values[c.channels == 2 ? 3 : 1], c.bits));
    }
    // Up-sampling multiplies the length: 22050 gives 602 and 11025 gives 1204. At 48000 the 300
    // frame steps become 300*44100/48000 = 275 whole steps plus the first frame, so 276.
    const size_t expectedLength = c.rate == 44100 ? 301 : c.rate == 22050 ? 602 : c.rate == 11025 ? 1204 : 1 + 300 * 44100 / 48000;
    EXPECT_EQ(wave->GetLength(), expectedLength);
}

// Three depths times two channel counts times four rates: 24 cases.
std::vector<FormatCase> AllFormats()
{
    std::vector<FormatCase> cases;
    for (uint16_t bits : {8, 16, 24}) {
        for (uint16_t channels : {1, 2}) {
            for (uint32_t rate : {11025u, 22050u, 44100u, 48000u}) {
                cases.push_back({bits, channels, rate});
            }
        }
    }
    return cases;
}

// Names each case like "16bit_2ch_44100Hz".
INSTANTIATE_TEST_SUITE_P(Formats, WavFormatTest, ::testing::ValuesIn(AllFormats()), [](const auto& info) {
    return std::to_string(info.param.bits) + "bit_" + std::to_string(info.param.channels) + "ch_" +
           std::to_string(info.param.rate) + "Hz";
});

// stored holds the raw unsigned words as they sit in the file; expected holds the full-scale
// samples they must become.
struct ValueCase {
    const char* label;
    uint16_t bits;
    uint16_t channels;
    std::vector<int64_t> stored;
    SampleVector expected;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class WavValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(WavValueTest, ConvertsToTheFullScale)
{
    const ValueCase& c = GetParam();
    Format format;
    format.bits = c.bits;
    format.channels = c.channels;
    const std::string path = TempPath(".wav");
    Bytes data;
    for (int64_t v : c.stored) {
        // Writes the low bits/8 bytes of each raw word, so the words go in unchanged rather than
        // through EncodePcm.
        AppendUInt(data, static_cast<uint64_t>(v), c.bits / 8);
    }
    // A bare RIFF with only a format and a data chunk, built by hand to hold the raw words.
    WriteBytes(path, Riff({FormatChunk(format), Chunk("data", data)}));
    EXPECT_EQ(Frames(*WaveMaker(true).MakeFromWavFile(path)), c.expected);
}

// Worked values. 8-bit 0 is (0-128)*2^24 = -2147483648 and 255 is 127*2^24 = 2130706432. 24-bit
// 0xFFFFFF sign-extends to -1, giving -256. 16-bit 0x7FFF is 32767*65536 = 2147418112, and 0xFFFF
// is -1, giving -65536.
INSTANTIATE_TEST_SUITE_P(
    Values, WavValueTest,
    ::testing::Values(
        // 8-bit data is unsigned: 128 is silence.
        ValueCase{"EightBitOffset", 8, 1, {128, 0, 255}, {Sample(0), Sample(-2147483648LL), Sample(2130706432)}},
        ValueCase{"TwentyFourBitSignExtension", 24, 1, {0x800000, 0x7FFFFF, 0xFFFFFF},
                  {Sample(-2147483648LL), Sample(2147483392), Sample(-256)}},
        ValueCase{"SixteenBitStereo", 16, 2, {0x8000, 0x7FFF, 0x0001, 0xFFFF},
                  {Sample(-2147483648LL, 2147418112), Sample(65536, -65536)}}),
    [](const auto& info) { return std::string(info.param.label); });

// 8000 Hz is added to the four format rates; with no frames every rate must still give length
// zero.
TEST(WaveMaker, AnEmptyDataChunkGivesAnEmptyWaveAtEveryRate)
{
    for (uint32_t rate : {11025u, 22050u, 44100u, 48000u, 8000u}) {
        Format format;
        format.rate = rate;
        const std::string path = TempPath(".wav");
        WriteBytes(path, SimpleWav(format, {}));
        EXPECT_EQ(WaveMaker(true).MakeFromWavFile(path)->GetLength(), 0u) << rate;
    }
}

TEST(WaveMaker, OneSecondAndOneFrameAt48000StaysOneSecondAndOneFrame)
{
    Format format;
    format.channels = 1;
    format.rate = 48000;
    const std::string path = TempPath(".wav");
    WriteBytes(path, SimpleWav(format, TestValues(16, 48001)));
    // 48001 frames are 48000 steps at 48000 Hz, which become 44100 steps at 44100 Hz; with the
    // first frame that makes 44101.
    EXPECT_EQ(WaveMaker(true).MakeFromWavFile(path)->GetLength(), 44101u);
}

// One case of the single memory ask made for a WAV file.
struct MemoryAskCase {
    const char* label;
    uint32_t rate;
    size_t frames;
    // Asked of the memory check: the resampled frames (one more than the estimate) as samples,
    // and the file's data.
    uint64_t asked;
};
void PrintTo(const MemoryAskCase& c, std::ostream* os) { *os << c.label; }

class WavMemoryCheck : public ::testing::TestWithParam<MemoryAskCase> {};

// A sound of any length is read when the memory check lets it; the check is asked before the
// memory is taken, and a check that refuses stops the reading there.
TEST_P(WavMemoryCheck, IsAskedForTheWholeSoundBeforeItsMemoryIsTaken)
{
    // A type local to the test, so only the check below can throw it.
    struct Refused {};
    // 100 MB: the limit above which the check refuses.
    const uint64_t room = 100000000;
    const auto& c = GetParam();
    Format format;
    format.channels = 1;
    format.rate = c.rate;
    const std::string path = TempPath(".wav");
    WriteBytes(path, SimpleWav(format, TestValues(16, c.frames)));
    WaveMaker maker(true);
    std::vector<uint64_t> asked;
    // The check is given the file's path and the bytes asked. It records each ask and refuses past
    // the room by throwing.
    maker.SetMemoryCheck([&](const std::string& named, uint64_t bytes) {
        EXPECT_EQ(named, path);
        asked.push_back(bytes);
        if (bytes > room) {
            throw Refused{};
        }
    });
    // The case's own ask decides whether the read must stop at the check or succeed.
    if (c.asked > room) {
        EXPECT_THROW(maker.MakeFromWavFile(path), Refused);
    } else {
        EXPECT_GT(maker.MakeFromWavFile(path)->GetLength(), 0u);
    }
    // Exactly one ask, of exactly the case's number of bytes.
    EXPECT_EQ(asked, std::vector<uint64_t>{c.asked});
}

// Each ask is (frames*44100/rate + 1)*16 plus two bytes per mono 16-bit frame. For example, 300
// frames at 11025 give 1200 + 1 = 1201 samples of 16 bytes, plus 600 bytes of data.
INSTANTIATE_TEST_SUITE_P(
    Lengths, WavMemoryCheck,
    ::testing::Values(
        // 5000 frames at 1 Hz would become 220 500 000 frames, 3.5 GB.
        MemoryAskCase{"OneHertz", 1, 5000, 220500001ull * 16 + 10000},
        MemoryAskCase{"AtTheOutputRate", 44100, 1000, 1001 * 16 + 2000},
        MemoryAskCase{"UpSampled", 11025, 300, 1201 * 16 + 600}),
    [](const auto& info) { return std::string(info.param.label); });

// A maker that was given no check asks the system: a sound past the memory that is free is the
// memory error, before the memory is taken.
TEST(WaveMaker, WithoutACheckASoundPastTheFreeMemoryIsAMemoryError)
{
    // The system's free memory, through the library's utility; the assert keeps the file below
    // written to a reasonable size.
    const uint64_t available = VELKARO::Utility::GetAvailableMemorySize();
    ASSERT_LT(available, 1ull << 40);
    // Each frame at 1 Hz becomes 44100 samples of 16 bytes: twice the memory there is.
    const size_t frames = static_cast<size_t>(2 * available / (44100 * 16) + 1);
    Format format;
    format.channels = 1;
    format.rate = 1;
    const std::string path = TempPath(".wav");
    WriteBytes(path, SimpleWav(format, TestValues(16, frames)));
    // When the resampled length reaches the wave's limit, the length is refused before memory is
    // considered.
    if (static_cast<double>(frames) * 44100 >= static_cast<double>(VELKARO::Core::Wave::MaxHalfLength)) {
        // More than a wave holds: the file says why.
        EXPECT_THROW(WaveMaker(true).MakeFromWavFile(path), UnsupportedWavFileFormatException);
    } else {
        EXPECT_THROW(WaveMaker(true).MakeFromWavFile(path), std::bad_alloc);
    }
}

// ---- the chunk walk ----

TEST(WaveMaker, OtherChunksBeforeAndAfterTheFormatAreSkipped)
{
    // Chunks the reader does not know, before and after the format chunk, must be stepped over by
    // their sizes.
    Format format;
    format.channels = 1;
    format.extra = {0, 0}; // an 18-byte format chunk with its cbSize
    const std::string path = TempPath(".wav");
    // The 3-byte junk chunk has no pad byte, so the data tag follows it directly.
    WriteBytes(path, Riff({Chunk("LIST", Bytes(10, 'x')), FormatChunk(format), Chunk("fact", Bytes(4, 0)),
                           Chunk("junk", Bytes(3, 'y')), Chunk("data", EncodePcm({100, -200}, 16))}));
    EXPECT_EQ(Frames(*WaveMaker(true).MakeFromWavFile(path)),
              (SampleVector{Sample(100 * 65536), Sample(-200 * 65536)}));
}

// The chunk walk moves by each chunk's size exactly, as the RIFF spec's pad byte is not assumed.
TEST(WaveMaker, ChunkSizesAreNotRoundedUpToEven)
{
    Format format;
    format.channels = 1;
    const std::string path = TempPath(".wav");
    // With a pad byte behind the odd chunk the next tag is read one byte early.
    Bytes padded = Chunk("junk", Bytes(3, 'y'));
    padded.push_back(0);
    WriteBytes(path, Riff({FormatChunk(format), padded, Chunk("data", EncodePcm({1}, 16))}));
    // The misaligned walk never finds a data chunk and runs off the file, which is the read error.
    EXPECT_THROW(WaveMaker(true).MakeFromWavFile(path), WavFileReadException);
}

// A lenient maker accepts RIFX/WAVX tags and a block size and byte rate that disagree with the
// format.
TEST(WaveMaker, InLenientModeTheHeaderTagsAndSizeFieldsAreIgnored)
{
    Format format;
    format.channels = 2;
    format.blockSize = 3;
    format.bytesPerSecond = 12345;
    const std::string path = TempPath(".wav");
    // Five bytes of 16-bit stereo: the odd byte is dropped.
    Bytes data = EncodePcm({10, 20}, 16);
    data.push_back(7);
    // Third and fourth arguments replace the RIFF and WAVE tags.
    WriteBytes(path, Riff({FormatChunk(format), Chunk("data", data)}, "RIFX", "WAVX"));
    // Two 16-bit values make one stereo frame; the seventh byte does not fill a frame.
    EXPECT_EQ(Frames(*WaveMaker(true).MakeFromWavFile(path)), (SampleVector{Sample(10 * 65536, 20 * 65536)}));
}

// One broken file: file builds its bytes, and check reads it with the strict or lenient maker and
// checks the exception raised.
struct BrokenCase {
    const char* label;
    std::function<Bytes()> file;
    bool lenient;
    std::function<void(const std::string& path)> check; // runs the read and checks the error
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }

// Reads with a strict maker and expects exception E carrying the file's path. more, when given,
// checks further fields; any other exception type escapes and fails the test.
template <class E>
std::function<void(const std::string&)> Raises(std::function<void(const E&)> more = nullptr)
{
    return [more](const std::string& path) {
        try {
            WaveMaker(false).MakeFromWavFile(path);
            ADD_FAILURE() << "nothing raised (strict)";
        } catch (const E& e) {
            EXPECT_EQ(e.GetFilePath(), path);
            if (more) {
                more(e);
            }
        }
    };
}

// The same with a lenient maker, for faults that lenient mode still raises.
template <class E>
std::function<void(const std::string&)> RaisesLeniently(std::function<void(const E&)> more = nullptr)
{
    return [more](const std::string& path) {
        try {
            WaveMaker(true).MakeFromWavFile(path);
            ADD_FAILURE() << "nothing raised (lenient)";
        } catch (const E& e) {
            EXPECT_EQ(e.GetFilePath(), path);
            if (more) {
                more(e);
            }
        }
    };
}

// A file that ends before the bytes it claims has that as its reason, not "Success".
void EndsEarly(const WavFileReadException& e)
{
    EXPECT_EQ(e.GetErrorNumber(), ENODATA);
}

// Checks the exception's detail text exactly.
template <class E>
std::function<void(const E&)> Detail(std::string text)
{
    return [text](const E& e) { EXPECT_EQ(e.GetDetail(), text); };
}

// A Format left at its defaults apart from one channel.
Format Mono16()
{
    Format f;
    f.channels = 1;
    return f;
}

// Mono16 with one field changed by the caller, to break one thing at a time.
Format With(std::function<void(Format&)> change)
{
    Format f = Mono16();
    change(f);
    return f;
}

class BrokenWavTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenWavTest, RaisesTheFilesError)
{
    const std::string path = TempPath(".wav");
    // Builds the case's bytes afresh for each run.
    WriteBytes(path, GetParam().file());
    GetParam().check(path);
}

using Invalid = InvalidWavFileFormatException;
using Unsupported = UnsupportedWavFileFormatException;

// The strict-only cases are NotRiff, NotWave, BlockSize, BytesPerSecond and OddDataSize; the rest
// raise even when lenient. A channel field of 0xFFFF is reported as -1. Each oversized or negative
// size field ends as ENODATA, because the file is shorter than claimed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenWavTest,
    ::testing::Values(
        BrokenCase{"NotRiff", [] { return Riff({FormatChunk(Mono16()), Chunk("data", {})}, "RIFX"); }, false,
                   Raises<Invalid>(Detail<Invalid>("RIFF header"))},
        BrokenCase{"NotWave", [] { return Riff({FormatChunk(Mono16()), Chunk("data", {})}, "RIFF", "AVI "); }, false,
                   Raises<Invalid>(Detail<Invalid>("WAVE header"))},
        BrokenCase{"FloatFormat", [] { return SimpleWav(With([](Format& f) { f.tag = 3; }), {}); }, true,
                   RaisesLeniently<Invalid>(Detail<Invalid>("fmt id"))},
        BrokenCase{"ThreeChannels", [] { return SimpleWav(With([](Format& f) { f.channels = 3; }), {}); }, true,
                   RaisesLeniently<Unsupported>(Detail<Unsupported>("channel count is 3"))},
        BrokenCase{"NoChannels", [] { return SimpleWav(With([](Format& f) { f.channels = 0; }), {}); }, true,
                   RaisesLeniently<Unsupported>(Detail<Unsupported>("channel count is 0"))},
        BrokenCase{"ChannelsAsSigned", [] { return SimpleWav(With([](Format& f) { f.channels = 0xFFFF; }), {}); }, true,
                   RaisesLeniently<Unsupported>(Detail<Unsupported>("channel count is -1"))},
        BrokenCase{"ThirtyTwoBits", [] { return SimpleWav(With([](Format& f) { f.bits = 32; }), {}); }, true,
                   RaisesLeniently<Unsupported>(Detail<Unsupported>("bit rate is 32"))},
        BrokenCase{"BlockSize", [] { return SimpleWav(With([](Format& f) { f.blockSize = 4; }), {}); }, false,
                   Raises<Invalid>(Detail<Invalid>("block size, bit rate, and channel count"))},
        BrokenCase{"BytesPerSecond", [] { return SimpleWav(With([](Format& f) { f.bytesPerSecond = 1; }), {}); }, false,
                   Raises<Invalid>(Detail<Invalid>("byte per second, frequency, and block size"))},
        BrokenCase{"OddDataSize", [] { return Riff({FormatChunk(Mono16()), Chunk("data", Bytes(3, 0))}); }, false,
                   Raises<Invalid>(Detail<Invalid>("data size can not be divided by block size"))},
        BrokenCase{"RateZero", [] { return SimpleWav(With([](Format& f) { f.rate = 0; }), {1, 2}); }, true,
                   RaisesLeniently<Invalid>(Detail<Invalid>("frequency is 0"))},
        // 100000 frames at 1 Hz would be 4.41e9 frames at 44100 Hz.
        BrokenCase{"RateTooLowToHold",
                   [] { return SimpleWav(With([](Format& f) { f.rate = 1; f.bits = 8; }), std::vector<int64_t>(100000, 0)); },
                   true, RaisesLeniently<Unsupported>(Detail<Unsupported>("frequency is 1"))},
        BrokenCase{"EndsBeforeTheFormat", [] { return Riff({Chunk("LIST", Bytes(4, 0))}); }, true,
                   RaisesLeniently<WavFileReadException>(EndsEarly)},
        BrokenCase{"DataBeforeTheFormat", [] { return Riff({Chunk("data", Bytes(4, 0)), FormatChunk(Mono16())}); },
                   true, RaisesLeniently<WavFileReadException>(EndsEarly)},
        BrokenCase{"ShortFormat", [] { return Riff({Chunk("fmt ", Bytes(6, 1))}); }, true,
                   RaisesLeniently<WavFileReadException>(EndsEarly)},
        BrokenCase{"DataLongerThanTheFile",
                   [] { return Riff({FormatChunk(Mono16()), Chunk("data", EncodePcm({1, 2}, 16), 400)}); }, true,
                   RaisesLeniently<WavFileReadException>(EndsEarly)},
        // A claim of fifty minutes of sound in a file of a few bytes: the file's own length answers
        // first, before the length of the sound or any memory is looked at.
        BrokenCase{"DataFarLongerThanTheFile",
                   [] { return Riff({FormatChunk(Mono16()), Chunk("data", EncodePcm({1, 2}, 16), 0x10000000LL)}); },
                   true, RaisesLeniently<WavFileReadException>(EndsEarly)},
        // Sizes with the top bit set: neither a backward seek nor a 2 GB allocation.
        BrokenCase{"NegativeDataSize",
                   [] { return Riff({FormatChunk(Mono16()), Chunk("data", EncodePcm({1, 2}, 16), 0x80000000LL)}); },
                   true, RaisesLeniently<WavFileReadException>(EndsEarly)},
        BrokenCase{"HugeDataSize",
                   [] { return Riff({FormatChunk(Mono16()), Chunk("data", EncodePcm({1, 2}, 16), 0xFFFFFFFELL)}); },
                   true, RaisesLeniently<WavFileReadException>(EndsEarly)},
        BrokenCase{"NegativeChunkSize",
                   [] { return Riff({Chunk("junk", {}, 0xFFFFFFF8LL), FormatChunk(Mono16()), Chunk("data", {})}); },
                   true, RaisesLeniently<WavFileReadException>(EndsEarly)},
        BrokenCase{"Empty", [] { return Bytes(); }, true, RaisesLeniently<WavFileReadException>(EndsEarly)}),
    [](const auto& info) { return std::string(info.param.label); });

// Error number 2 is ENOENT on POSIX systems; the level is 3, as for the read error below.
TEST(WaveMaker, AMissingWavFileIsAnOpenError)
{
    const std::string path = TempPath("-missing.wav");
    try {
        WaveMaker(true).MakeFromWavFile(path);
        FAIL();
    } catch (const AudioFileOpenException& e) {
        EXPECT_EQ(e.GetFilePath(), path);
        EXPECT_EQ(e.GetErrorNumber(), 2);
        EXPECT_EQ(e.GetErrorLevel(), 3);
    }
}

// Two bytes are too short for the RIFF header.
TEST(WaveMaker, ReadErrorsAreAudioFileErrorsOfTheKeySoundLevel)
{
    const std::string path = TempPath(".wav");
    WriteBytes(path, Bytes{'R', 'I'});
    try {
        WaveMaker(true).MakeFromWavFile(path);
        FAIL();
    } catch (const AudioFileError& e) {
        EXPECT_EQ(e.GetErrorLevel(), 3);
        // Clone keeps the dynamic type: the copy of the caught base is still a
        // WavFileReadException. The owning pointer lives until the end of the full expression.
        EXPECT_NE(dynamic_cast<WavFileReadException*>(e.Clone().get()), nullptr);
    }
}

// One good file, one cut at two bytes and one with a 12-bit depth, then an Ogg open of WAV bytes.
// The open descriptor count must come back to where it was.
TEST(WaveMaker, EveryReadClosesItsFile)
{
    const std::string path = TempPath(".wav");
    const std::string ogg = TempPath(".ogg");
    WriteBytes(ogg, SimpleWav(Mono16(), {1, 2, 3}));
    const int before = OpenDescriptorCount();
    for (const Bytes& bytes : {SimpleWav(Mono16(), {1, 2, 3}), Bytes{'R', 'I'}, SimpleWav(With([](Format& f) { f.bits = 12; }), {})}) {
        WriteBytes(path, bytes);
        try {
            WaveMaker(true).MakeFromWavFile(path);
        } catch (const AudioFileError&) {
        }
    }
    EXPECT_THROW(WaveMaker(true).MakeFromOggFile(ogg), OggFileOpenException);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// ---- Ogg Vorbis ----

// An Ogg Vorbis file of any channel count and rate, encoded here with the library itself.
void WriteOggFixture(const std::string& path, int channels, long rate, const std::vector<float>& interleaved)
{
    // Encodes with the Vorbis library at the quality value 0.4.
    const std::string bytes = VyTest::EncodeOgg(channels, rate, interleaved, 0.4f);
    WriteBytes(path, Bytes(bytes.begin(), bytes.end()));
}

// Interleaved tone at half amplitude: 440 Hz on channel 0 and 550 Hz on channel 1 (440 + 110*c).
std::vector<float> Tone(size_t frames, int channels, long rate)
{
    std::vector<float> v;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            v.push_back(0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * (440.0 + 110.0 * c) * i / rate)));
        }
    }
    return v;
}

struct OggCase {
    int channels;
    long rate;
    size_t frames;
    // The length expected after resampling to 44100 Hz.
    size_t expectedLength;
};
void PrintTo(const OggCase& c, std::ostream* os) { *os << c.channels << "ch_" << c.rate; }

class OggFormatTest : public ::testing::TestWithParam<OggCase> {};

TEST_P(OggFormatTest, DecodesAndResamples)
{
    const OggCase& c = GetParam();
    const std::string path = TempPath(".ogg");
    WriteOggFixture(path, c.channels, c.rate, Tone(c.frames, c.channels, c.rate));
    const auto wave = WaveMaker(true).MakeFromOggFile(path);
    EXPECT_EQ(wave->GetNegativeLength(), 0u);
    EXPECT_EQ(wave->GetLength(), c.expectedLength);
    // The tone comes out at 44100 Hz: compare with the same tone made at that rate.
    double dot = 0, a2 = 0, b2 = 0;
    // Leaves 1000 frames at each end out of the match, where the filter has not settled; the
    // lengths here are all well above 2000.
    for (size_t i = 1000; i < wave->GetLength() - 1000; ++i) {
        // Scales the 32-bit left sample to the range [-1, 1).
        const double a = static_cast<double>(wave->At(i).left) / 2147483648.0;
        const double b = 0.5 * std::sin(2 * 3.14159265358979 * 440.0 * i / 44100.0);
        dot += a * b;
        a2 += a * a;
        b2 += b * b;
    }
    // The low-pass filter shifts the phase a little: a high but not perfect match.
    EXPECT_GT(dot / std::sqrt(a2 * b2), 0.9);
    // Mono is copied to both channels; stereo carries two tones, so the channels differ.
    if (c.channels == 1) {
        EXPECT_EQ(wave->At(500).left, wave->At(500).right);
    } else {
        EXPECT_NE(wave->At(500).left, wave->At(500).right);
    }
}

// 10000 frames at 22050 and 5000 at 11025 both give 20000 at 44100. 48001 frames at 48000 give
// 44101, as in the WAV case.
INSTANTIATE_TEST_SUITE_P(Formats, OggFormatTest,
                         ::testing::Values(OggCase{1, 44100, 20000, 20000}, OggCase{2, 44100, 20000, 20000},
                                           OggCase{1, 22050, 10000, 20000}, OggCase{2, 22050, 10000, 20000},
                                           OggCase{1, 11025, 5000, 20000}, OggCase{2, 11025, 5000, 20000},
                                           OggCase{2, 48000, 48001, 44101}, OggCase{1, 48000, 48001, 44101}),
                         [](const auto& info) {
                             return std::to_string(info.param.channels) + "ch_" + std::to_string(info.param.rate) + "Hz";
                         });

// The page checksum of an Ogg page (its checksum field taken as zero).
uint32_t OggPageChecksum(const Bytes& page)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        const uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

TEST(WaveMaker, AnOggStreamClaimingOneFramePerSecondAsksForItsMemoryBeforeItIsTaken)
{
    // A few kilobytes encoded at 8000 Hz whose header then says 1 Hz: 44100 frames per frame.
    const std::string path = TempPath(".ogg");
    WriteOggFixture(path, 1, 8000, Tone(8000, 1, 8000));
    Bytes bytes = ReadBytes(path);
    // Byte 26 of an Ogg page header is the segment count; the segment table follows at 27.
    const size_t segments = bytes[26];
    const size_t packet = 27 + segments;
    // The first packet's type byte is 1; the next six bytes are "vorbis".
    ASSERT_EQ(bytes[packet], 1); // the identification packet opens the first page
    // Takes the first lacing value as the whole packet, so the page ends after it.
    const size_t pageSize = packet + bytes[27];
    for (int i = 0; i < 4; ++i) {
        // Offsets 12 to 15 of the identification packet hold the rate, little-endian; it is set to
        // 1.
        bytes[packet + 12 + i] = i == 0 ? 1 : 0;
    }
    // Recomputed over the changed page so the library does not reject the page.
    const uint32_t crc = OggPageChecksum(Bytes(bytes.begin(), bytes.begin() + pageSize));
    for (int i = 0; i < 4; ++i) {
        // Stores the checksum little-endian in bytes 22 to 25.
        bytes[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    WriteBytes(path, bytes);
    // 8000 frames, each 44100 samples of 16 bytes, and their decoded values.
    struct Refused {};
    // This check refuses every ask, so only the first ask is recorded.
    WaveMaker maker(true);
    std::vector<uint64_t> asked;
    maker.SetMemoryCheck([&](const std::string&, uint64_t bytes) {
        asked.push_back(bytes);
        throw Refused{};
    });
    EXPECT_THROW(maker.MakeFromOggFile(path), Refused);
    EXPECT_EQ(asked, std::vector<uint64_t>{(8000ull * 44100 + 4) * 16 + 8000 * 2});
}

// A stream that tells no length (read through a pipe) asks for its memory as it decodes, each
// time for at least twice what it asked before; refused, it stops there.
TEST(WaveMaker, AnOggStreamOfNoKnownLengthAsksForItsMemoryAsItGrows)
{
    const std::string file = TempPath(".ogg");
    WriteOggFixture(file, 2, 44100, Tone(44100 * 4, 2, 44100));
    const Bytes bytes = ReadBytes(file);
    // A unique path per process, so concurrent runs do not share the FIFO.
    const std::string fifo = "/tmp/velkaro-core-tests-" + VyTest::ProcessUniqueSuffix() + "-stream.ogg";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that stopped early closes its end: the rest is not wanted.
    ::signal(SIGPIPE, SIG_IGN);
    struct Case {
        const char* label;
        uint64_t room;
    };
    // The second case gives room for 882000 bytes, which the four-second stereo stream outgrows
    // while decoding.
    for (const Case& c : {Case{"room for it all", UINT64_MAX}, Case{"room for a second", 44100ull * 20}}) {
        SCOPED_TRACE(c.label);
        // The writer runs beside the read, since opening a FIFO for reading waits for a writer.
        std::thread writer([&] {
            // Waits a bounded time for the reader: a reader that never opens must not hold the test.
            int out = -1;
            // A non-blocking write open of a FIFO fails while no reader has it open; 200 tries at
            // 50 ms give up after about ten seconds.
            for (int tries = 0; out < 0 && tries < 200; ++tries) {
                out = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (out < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            if (out >= 0) {
                ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
                for (size_t done = 0; done < bytes.size();) {
                    const ssize_t wrote = ::write(out, bytes.data() + done, bytes.size() - done);
                    // With SIGPIPE ignored, a write after the reader closed returns an error,
                    // which ends the loop.
                    if (wrote <= 0) {
                        break;
                    }
                    done += static_cast<size_t>(wrote);
                }
                ::close(out);
            }
        });
        struct Refused {};
        WaveMaker maker(true);
        std::vector<uint64_t> asked;
        maker.SetMemoryCheck([&](const std::string&, uint64_t asking) {
            asked.push_back(asking);
            if (asking > c.room) {
                throw Refused{};
            }
        });
        if (c.room == UINT64_MAX) {
            const auto wave = maker.MakeFromOggFile(fifo);
            // Through the pipe the frames must equal those read from the regular file.
            EXPECT_EQ(Frames(*wave), Frames(*WaveMaker(true).MakeFromOggFile(file)));
            // The last ask covers the whole sound: its values and its samples.
            EXPECT_GE(asked.empty() ? 0 : asked.back(), static_cast<uint64_t>(wave->GetLength()) * (16 + 4));
        } else {
            EXPECT_THROW(maker.MakeFromOggFile(fifo), Refused);
            EXPECT_GT(asked.empty() ? 0 : asked.back(), c.room);
        }
        for (size_t i = 1; i < asked.size(); ++i) {
            // Each ask at least doubles the previous one, with 100 bytes of slack.
            EXPECT_GE(asked[i], 2 * asked[i - 1] - 100) << i;
        }
        // Joined after the read ends, so the writer has finished or stopped on a closed pipe.
        writer.join();
    }
    ::unlink(fifo.c_str());
}

// Six channels open as Vorbis but are refused while reading.
TEST(WaveMaker, AnOggFileWithSixChannelsIsAReadError)
{
    const std::string path = TempPath(".ogg");
    WriteOggFixture(path, 6, 44100, Tone(2000, 6, 44100));
    try {
        WaveMaker(true).MakeFromOggFile(path);
        FAIL();
    } catch (const OggFileReadException& e) {
        EXPECT_EQ(e.GetFilePath(), path);
    }
}

TEST(WaveMaker, AFileThatIsNoOggIsAnOggOpenErrorWithTheLibrarysCode)
{
    const std::string path = TempPath(".ogg");
    WriteBytes(path, SimpleWav(Mono16(), {1, 2, 3}));
    try {
        WaveMaker(true).MakeFromOggFile(path);
        FAIL();
    } catch (const OggFileOpenException& e) {
        EXPECT_EQ(e.GetFilePath(), path);
        // OV_ENOTVORBIS is the library's code for data that is not a Vorbis stream.
        EXPECT_EQ(e.GetErrorNumber(), OV_ENOTVORBIS);
    }
}

TEST(WaveMaker, AMissingOggFileIsAnOpenError)
{
    const std::string path = TempPath("-missing.ogg");
    try {
        WaveMaker(true).MakeFromOggFile(path);
        FAIL();
    } catch (const AudioFileOpenException& e) {
        EXPECT_EQ(e.GetFilePath(), path);
        EXPECT_EQ(e.GetErrorNumber(), 2);
    }
}

TEST(WaveMaker, ADamagedOggStreamEndsInAnErrorOrKeepsWhatDecoded)
{
    const std::string path = TempPath(".ogg");
    WriteOggFixture(path, 2, 44100, Tone(5 * 44100, 2, 44100));
    const Bytes good = ReadBytes(path);
    // Cut short, and with garbage in the middle of the audio pages (well behind the headers).
    std::vector<Bytes> damaged{Bytes(good.begin(), good.begin() + good.size() / 2), good, good};
    for (size_t i = good.size() / 2; i < good.size() / 2 + 2000; ++i) {
        damaged[1][i] ^= 0x5A;
    }
    for (size_t i = good.size() / 2; i < good.size(); i += 97) {
        damaged[2][i] ^= 0xFF;
    }
    for (const Bytes& bytes : damaged) {
        WriteBytes(path, bytes);
        try {
            const auto wave = WaveMaker(true).MakeFromOggFile(path);
            // Any frames kept can be no more than the five seconds that were encoded.
            EXPECT_LE(wave->GetLength(), 5u * 44100u);
        } catch (const OggFileReadException&) {
        }
    }
}

// What the plain decoding loop gives for a file: every 16-bit value of the stream, passing
// over gaps, made into the wave as its data; false when the loop meets a read error.
bool PlainOggWave(const std::string& path, SampleVector& frames)
{
    OggFile file(path);
    // -1 asks for the info of the current link of the stream.
    const vorbis_info* info = ov_info(file.GetDecoder(), -1);
    auto data = std::make_shared<std::vector<uint8_t>>();
    char buffer[4096];
    for (;;) {
        int stream = 0;
        // ov_read arguments: little-endian, 2-byte words, signed. It returns bytes read, 0 at the
        // end, or a negative error.
        const long got = ov_read(file.GetDecoder(), buffer, sizeof buffer, 0, 2, 1, &stream);
        // A hole marks lost or damaged data; decoding goes on past it.
        if (got == OV_HOLE) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        data->insert(data->end(), buffer, buffer + got);
    }
    frames.clear();
    // The decoded bytes are read as 16-bit WAV data at the stream's rate and resampled, as the
    // maker would.
    WaveMaker::Resample(frames, WaveMaker::MakeWavChannelReader(info->channels, 16, data),
                        static_cast<uint32_t>(info->rate));
    return true;
}

// The offsets of the pages of an Ogg file.
std::vector<size_t> OggPages(const Bytes& bytes)
{
    std::vector<size_t> pages;
    // Looks for the "OggS" capture pattern wherever a full 27-byte header could still fit.
    for (size_t i = 0; i + 27 <= bytes.size(); ++i) {
        if (bytes[i] == 'O' && bytes[i + 1] == 'g' && bytes[i + 2] == 'g' && bytes[i + 3] == 'S') {
            pages.push_back(i);
        }
    }
    return pages;
}

enum class OggDamage { None, Garbage, MovedGranule, CutShort, ClaimsLonger };

std::string DamageName(OggDamage damage)
{
    switch (damage) {
    case OggDamage::None:
        return "Whole";
    case OggDamage::Garbage:
        return "Garbage";
    case OggDamage::MovedGranule:
        return "MovedGranule";
    case OggDamage::CutShort:
        return "CutShort";
    case OggDamage::ClaimsLonger:
        return "ClaimsLonger";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

struct LongOggCase {
    int channels;
    long rate;
    int seconds;
    OggDamage damage;
};
void PrintTo(const LongOggCase& c, std::ostream* os) { *os << c.channels << "ch_" << c.rate << "_" << DamageName(c.damage); }

class LongOggTest : public ::testing::TestWithParam<LongOggCase> {};

// A long stream is decoded in pieces on all cores; what it gives, and which damage ends it in an
// error, must be what the plain loop from the start gives.
TEST_P(LongOggTest, GivesWhatThePlainDecodingGives)
{
    const LongOggCase& c = GetParam();
    const std::string path = TempPath(".ogg");
    std::vector<float> signal = Tone(static_cast<size_t>(c.seconds * c.rate), c.channels, c.rate);
    // A second, faster sine on every third sample adds detail to the signal.
    for (size_t i = 0; i < signal.size(); i += 3) {
        signal[i] += 0.1f * static_cast<float>(std::sin(static_cast<double>(i) * 0.37));
    }
    WriteOggFixture(path, c.channels, c.rate, signal);
    Bytes bytes = ReadBytes(path);
    const std::vector<size_t> pages = OggPages(bytes);
    ASSERT_GT(pages.size(), 10u);
    switch (c.damage) {
    case OggDamage::None:
        break;
    case OggDamage::Garbage:
        // A page well inside the second half fails its checksum: a gap.
        for (size_t i = pages[pages.size() * 2 / 3] + 40; i < pages[pages.size() * 2 / 3] + 240; ++i) {
            bytes[i] ^= 0x5A;
        }
        break;
    case OggDamage::MovedGranule: {
        // A page in the middle tells a position 5000 frames on, under a valid checksum.
        const size_t page = pages[pages.size() / 2];
        int64_t granule;
        // The granule position is the 8 bytes at offset 6 of the page header.
        std::memcpy(&granule, &bytes[page + 6], 8);
        granule += 5000;
        std::memcpy(&bytes[page + 6], &granule, 8);
        const size_t end = pages[pages.size() / 2 + 1];
        // The checksum covers the page up to the next page's start.
        const uint32_t crc = OggPageChecksum(Bytes(bytes.begin() + page, bytes.begin() + end));
        std::memcpy(&bytes[page + 22], &crc, 4);
        break;
    }
    case OggDamage::CutShort:
        // Ends the file 100 bytes into the page three quarters in.
        bytes.resize(pages[pages.size() * 3 / 4] + 100);
        break;
    case OggDamage::ClaimsLonger: {
        // The last page tells a length of twenty minutes, under a valid checksum.
        const size_t page = pages.back();
        // 20 minutes times the rate, in frames.
        const int64_t granule = 20ll * 60 * c.rate;
        std::memcpy(&bytes[page + 6], &granule, 8);
        // The last page runs to the file's end.
        const uint32_t crc = OggPageChecksum(Bytes(bytes.begin() + page, bytes.end()));
        std::memcpy(&bytes[page + 22], &crc, 4);
        break;
    }
    }
    WriteBytes(path, bytes);
    SampleVector expected;
    // The plain loop is the reference. When it meets a read error, the maker must raise the read
    // error as well.
    const bool plainReads = PlainOggWave(path, expected);
    if (!plainReads) {
        EXPECT_THROW(WaveMaker(true).MakeFromOggFile(path), OggFileReadException);
        return;
    }
    const SampleVector frames = Frames(*WaveMaker(true).MakeFromOggFile(path));
    ASSERT_EQ(frames.size(), expected.size());
    // Finds the first differing frame so a failure reports its index.
    const auto differs = std::mismatch(frames.begin(), frames.end(), expected.begin());
    EXPECT_TRUE(differs.first == frames.end()) << "first differing frame " << differs.first - frames.begin();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LongOggTest,
    ::testing::Values(LongOggCase{2, 44100, 15, OggDamage::None}, LongOggCase{1, 22050, 25, OggDamage::None},
                      LongOggCase{2, 48000, 12, OggDamage::None}, LongOggCase{2, 44100, 15, OggDamage::Garbage},
                      LongOggCase{1, 44100, 15, OggDamage::MovedGranule},
                      LongOggCase{2, 44100, 15, OggDamage::CutShort},
                      LongOggCase{2, 44100, 15, OggDamage::ClaimsLonger}),
    [](const auto& info) {
        return std::to_string(info.param.channels) + "ch_" + std::to_string(info.param.rate) + "Hz_" +
               DamageName(info.param.damage);
    });

// ---- choosing the reader ----

TEST(WaveMaker, MakeFromFileChoosesByTheExtension)
{
    // A base path plus suffixes gives three files: base.wav, base-only.ogg and base.OGG.
    const std::string base = TempPath("");
    WriteBytes(base + ".wav", SimpleWav(Mono16(), {1, 2, 3}));
    WriteOggFixture(base + "-only.ogg", 1, 44100, Tone(500, 1, 44100));
    WriteOggFixture(base + ".OGG", 1, 44100, Tone(700, 1, 44100));
    const WaveMaker maker(true);
    EXPECT_EQ(maker.MakeFromFile(base + ".wav")->GetLength(), 3u);
    // An upper-case extension is still read as Ogg: 700 frames at 44100.
    EXPECT_EQ(maker.MakeFromFile(base + ".OGG")->GetLength(), 700u);
    // A missing x.wav is looked for as x.ogg.
    EXPECT_EQ(maker.MakeFromFile(base + "-only.wav")->GetLength(), 500u);
    try {
        maker.MakeFromFile(base + "-none.wav");
        FAIL();
    } catch (const AudioFileOpenException& e) {
        // With neither file present, the error names the .ogg path that was tried last.
        EXPECT_EQ(e.GetFilePath(), base + "-none.ogg");
    }
}

TEST(WaveMaker, AResampledFileGivesTheFramesOfTheChannelReaderAtEveryDepth)
{
    // The file's data is made straight into frames on all cores; the channel reader over the
    // same data gives the frames one after another.
    for (uint32_t rate : {11025u, 22050u, 48000u}) {
        for (uint16_t bits : {uint16_t(8), uint16_t(16), uint16_t(24)}) {
            for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
                // 120001 frames test the long case split over the cores; 1 and 3 test the short
                // case.
                for (size_t frames : {size_t(1), size_t(3), size_t(120001)}) {
                    Format format;
                    format.channels = channels;
                    format.bits = bits;
                    format.rate = rate;
                    const std::vector<int64_t> values = TestValues(bits, frames * channels);
                    const std::string path = TempPath(std::to_string(rate) + "-" + std::to_string(bits) + "-" +
                                                      std::to_string(channels) + ".wav");
                    WriteBytes(path, SimpleWav(format, values));
                    SampleVector expected;
                    WaveMaker::Resample(
                        expected,
                        WaveMaker::MakeWavChannelReader(
                            channels, bits, std::make_shared<std::vector<uint8_t>>(EncodePcm(values, bits))),
                        rate);
                    const SampleVector made = Frames(*WaveMaker(true).MakeFromWavFile(path));
                    // Stops the loops at the first length mismatch, before comparing frames.
                    ASSERT_EQ(made.size(), expected.size()) << rate << " Hz, " << bits << " bits, " << channels;
                    EXPECT_TRUE(made == expected) << rate << " Hz, " << bits << " bits, " << channels << " channels, "
                                                  << frames << " frames";
                }
            }
        }
    }
}

TEST(WaveMaker, AFileAtAnExtremeRateGivesTheFramesOfTheChannelReader)
{
    // At billions of frames a second every frame but the first falls before the first output
    // time; at one a second each gives 44100.
    for (uint32_t rate : {1u, 7u, 4294967168u}) {
        for (size_t frames : {size_t(1), size_t(3), size_t(150)}) {
            Format format;
            // Default channel count, read as two by the reference reader below.
            format.bits = 24;
            format.rate = rate;
            const std::vector<int64_t> values = TestValues(24, frames * 2);
            const std::string path = TempPath(std::to_string(rate) + "-" + std::to_string(frames) + ".wav");
            WriteBytes(path, SimpleWav(format, values));
            SampleVector expected;
            WaveMaker::Resample(
                expected,
                WaveMaker::MakeWavChannelReader(2, 24, std::make_shared<std::vector<uint8_t>>(EncodePcm(values, 24))),
                rate);
            EXPECT_TRUE(Frames(*WaveMaker(true).MakeFromWavFile(path)) == expected) << rate << " Hz, " << frames;
        }
    }
}

TEST(WaveMaker, A44100HzFileGivesTheFramesOfTheChannelReaderAtEveryDepth)
{
    // Long enough to be split over the cores, and a short one that is not.
    for (uint16_t bits : {uint16_t(8), uint16_t(16), uint16_t(24)}) {
        for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
            for (size_t frames : {size_t(3), size_t(300001)}) {
                Format format;
                format.channels = channels;
                format.bits = bits;
                const std::vector<int64_t> values = TestValues(bits, frames * channels);
                const std::string path = TempPath(std::to_string(bits) + "-" + std::to_string(channels) + ".wav");
                WriteBytes(path, SimpleWav(format, values));
                SampleVector expected;
                WaveMaker::Resample(expected,
                                    WaveMaker::MakeWavChannelReader(
                                        channels, bits, std::make_shared<std::vector<uint8_t>>(EncodePcm(values, bits))),
                                    44100);
                // At 44100 Hz the reference keeps one frame per input frame.
                ASSERT_EQ(expected.size(), frames);
                EXPECT_EQ(Frames(*WaveMaker(true).MakeFromWavFile(path)), expected)
                    << bits << " bits, " << channels << " channels, " << frames << " frames";
            }
        }
    }
}

} // namespace

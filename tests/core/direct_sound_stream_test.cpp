/*
 * Tests the DirectSound playback layer in three tiers: pure helpers (volume to hundredths of a
 * decibel, end detection on a circular play cursor, wave-to-bytes reading and region filling), the
 * WAV and Ogg file readers, and real asynchronous playback through the static Player. Player tests
 * share one global playback, so the fixture stops it and waits after each test. Shared pointer use
 * counts show that a finished playback thread has released its wave. The last test runs this
 * binary again as a child process, with a sound configuration naming a missing card, to check how
 * device creation fails.
 */
#include "vy_gtest.h"
#include "audio_test_util.h"

#include "common/file_convert_exception.h"
#include "core/direct_sound_stream.h"
#include "core/wave.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_window.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using VELKARO::Core::DirectSoundStream;
using VELKARO::Core::Sample;
using VELKARO::Core::Wave;
using VELKARO::Core::WaveFileReader;
using Player = DirectSoundStream::Player;
using namespace AudioTest;

// Builds a stereo wave of the given frame count, left at value and right at its negation. The
// reader expectations below show 16-bit output takes the upper 16 bits of a sample, so the default
// 1 << 28 plays as 4096 and -4096.
std::shared_ptr<Wave> MakeWave(uint32_t frames, int64_t value = int64_t(1) << 28)
{
    auto wave = std::make_shared<Wave>();
    wave->GetPositiveHalf().assign(frames, Sample(value, -value));
    return wave;
}

// ---- pure parts ----

struct VolumeCase {
    uint32_t volume;
    LONG hundredths;
};
// Lets gtest name a failing parameter by its volume instead of dumping raw bytes.
void PrintTo(const VolumeCase& c, std::ostream* out) { *out << "volume " << c.volume; }

class DirectSoundStreamVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(DirectSoundStreamVolume, IsHundredthsOfADecibel)
{
    EXPECT_EQ(DirectSoundStream::ToBufferVolume(GetParam().volume), GetParam().hundredths);
}

// The values follow 20·log10(volume/100) in hundredths: 50 gives -6.02 dB as -602, 10 gives -2000
// and 1 gives -4000. Volumes above 100 clamp to 0, and 0, whose logarithm is undefined, maps to
// the DirectSound minimum.
INSTANTIATE_TEST_SUITE_P(Cases, DirectSoundStreamVolume,
                         ::testing::Values(VolumeCase{100, 0}, VolumeCase{50, -602}, VolumeCase{10, -2000},
                                           VolumeCase{1, -4000}, VolumeCase{150, 0},
                                           VolumeCase{0, DSBVOLUME_MIN}));

// previous and cursor are play positions from two successive polls, and end is where the written
// data stops in the circular buffer.
struct CursorCase {
    const char* name;
    DWORD previous;
    DWORD cursor;
    DWORD end;
    bool passed;
};
void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }

class DirectSoundStreamCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(DirectSoundStreamCursor, PassesTheEndBetweenPolls)
{
    const CursorCase& c = GetParam();
    EXPECT_EQ(DirectSoundStream::HasPassedEnd(c.previous, c.cursor, c.end), c.passed);
}

// An end equal to the cursor counts as passed. When the cursor wrapped (170000 to 1000), an end at
// or after the previous poll or at or before the cursor is passed, while 88200, between them, is
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectSoundStreamCursor,
    ::testing::Values(CursorCase{"BeforeTheEnd", 100, 200, 300, false}, CursorCase{"OverTheEnd", 100, 400, 300, true},
                      CursorCase{"OnTheEnd", 100, 300, 300, true}, CursorCase{"AlreadyPastAtTheStart", 0, 10, 0, true},
                      CursorCase{"EndBehindBothPolls", 200, 400, 100, false},
                      CursorCase{"WrappedOverAnEndNearTheBufferEnd", 170000, 1000, 176400, true},
                      CursorCase{"WrappedOverAnEndNearTheStart", 170000, 1000, 500, true},
                      CursorCase{"WrappedBeforeAnEndInTheMiddle", 170000, 1000, 88200, false}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

TEST(DirectSoundStreamWaveReader, WritesWholeFramesFromTheFirstIndexClamped)
{
    auto wave = std::make_shared<Wave>();
    // Frame -1 is silence and comes first, because reading starts at the wave's lowest index.
    wave->InsertFrontSilence(1);                                       // index -1
    wave->GetPositiveHalf().push_back(Sample(int64_t(1) << 40, -(int64_t(1) << 40))); // clamped
    wave->GetPositiveHalf().push_back(Sample(0x12340000, -0x10000));
    DirectSoundStream::WaveReader reader(wave);
    uint8_t bytes[16];
    std::memset(bytes, 0xEE, sizeof(bytes));
    // A frame is four bytes (two 16-bit channels), so 7 bytes hold only one frame: the silent one.
    // Byte 4 keeps its 0xEE.
    EXPECT_EQ(reader.Read(bytes, 7), 4u); // only whole frames
    EXPECT_EQ(Bytes(bytes, bytes + 5), (Bytes{0, 0, 0, 0, 0xEE}));
    EXPECT_FALSE(reader.IsEnd());
    EXPECT_EQ(reader.Read(bytes, 16), 8u);
    // 1 << 40 clamps to 0x7FFF left and -0x8000 right. 0x12340000 becomes 0x1234, and -0x10000
    // becomes -1, written little-endian as FF FF.
    EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12, 0xFF, 0xFF}));
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(reader.Read(bytes, 16), 0u);
}

// FillRegion returns the bytes taken from the reader and pads the rest only once the reader is at
// its end.
TEST(DirectSoundStreamFill, ReaderAtItsEndLeavesSilenceOfTheDepth)
{
    auto wave = MakeWave(1, 0x7FFF0000);
    for (uint16_t bits : {uint16_t(8), uint16_t(16)}) {
        DirectSoundStream::WaveReader reader(wave);
        Bytes region(12, 0xEE);
        // The reader writes its 16-bit frame (0x7FFF, -0x7FFF as 01 80) whatever the depth. The
        // eight remaining bytes take the depth's silence: 0x80 for unsigned 8-bit, 0 for signed
        // 16-bit.
        EXPECT_EQ(DirectSoundStream::FillRegion(reader, region.data(), 12, bits), 4u);
        const uint8_t silence = bits == 8 ? 0x80 : 0;
        EXPECT_EQ(region, (Bytes{0xFF, 0x7F, 0x01, 0x80, silence, silence, silence, silence, silence, silence, silence,
                                 silence}))
            << bits << " bits";
    }
    DirectSoundStream::WaveReader longer(MakeWave(10));
    Bytes region(8, 0xEE);
    // Six bytes fit one whole four-byte frame. Bytes 4 and 5 stay untouched because more data
    // follows.
    EXPECT_EQ(DirectSoundStream::FillRegion(longer, region.data(), 6, 16), 4u);
    EXPECT_EQ(region[4], 0xEE) << "a reader with more to come leaves the rest alone";
}

// ---- WAV files through multimedia I/O ----

TEST(WaveFileReader, ReadsItsOwnFormatAndData)
{
    const std::string path = TempPath(".wav");
    Format format;
    format.channels = 1;
    format.rate = 22050;
    WriteBytes(path, SimpleWav(format, {1, -2, 3}));
    WaveFileReader reader(path);
    EXPECT_EQ(reader.GetFormat().nChannels, 1);
    EXPECT_EQ(reader.GetFormat().nSamplesPerSec, 22050u);
    // Mono at 22050 Hz with two bytes per sample gives 44100 bytes a second.
    EXPECT_EQ(reader.GetFormat().nAvgBytesPerSec, 44100u);
    EXPECT_EQ(reader.GetFormat().cbSize, 0) << "a 16-byte format has no extra bytes";
    uint8_t bytes[16] = {};
    EXPECT_EQ(reader.Read(bytes, 4), 4u);
    EXPECT_FALSE(reader.IsEnd());
    // Three 16-bit samples make 6 data bytes. Four were read, so only 2 of the 12 requested
    // remain, and -2 shows up as FE FF.
    EXPECT_EQ(reader.Read(bytes + 4, 12), 2u);
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(Bytes(bytes, bytes + 6), (Bytes{1, 0, 0xFE, 0xFF, 3, 0}));
    ::DeleteFileA(path.c_str());
}

TEST(WaveFileReader, TakesTheExtensibleFormat)
{
    const std::string path = TempPath(".wav");
    Format format;
    format.tag = WAVE_FORMAT_EXTENSIBLE;
    // The first two extra bytes are cbSize, little-endian, so extra[0] = 22 declares the 22 bytes
    // after it. That makes a 40-byte format chunk.
    format.extra = Bytes(24, 0);
    format.extra[0] = 22; // the extra bytes that follow
    WriteBytes(path, SimpleWav(format, {1, 2}));
    WaveFileReader reader(path);
    EXPECT_EQ(reader.GetFormat().wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(reader.GetFormat().cbSize, 22);
    ::DeleteFileA(path.c_str());
}

struct BadFileCase {
    const char* name;
    Bytes file;
    std::string detail;
};
void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

class WaveFileReaderRejects : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(WaveFileReaderRejects, WithTheCause)
{
    const std::string path = TempPath(".wav");
    WriteBytes(path, GetParam().file);
    // The reader must throw from its constructor. The caught exception carries both the cause and
    // the path.
    try {
        WaveFileReader reader(path);
        ADD_FAILURE() << "accepted";
    } catch (const VELKARO::InvalidWavFileFormatException& e) {
        EXPECT_EQ(e.GetDetail(), GetParam().detail);
        EXPECT_EQ(e.GetFilePath(), path);
    }
    ::DeleteFileA(path.c_str());
}

// Builds a default format whose trailing extra bytes are given as-is, including a cbSize that
// contradicts the chunk.
Format WithExtra(Bytes extra)
{
    Format format;
    format.extra = std::move(extra);
    return format;
}

// 44 extra bytes plus the 16-byte PCM core give the 60 in the first detail. FF FF reads as a
// cbSize of 65535, and "RIFX" replaces the RIFF magic.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveFileReaderRejects,
    ::testing::Values(
        BadFileCase{"FormatChunkLongerThanTheRecord",
                    Riff({FormatChunk(WithExtra(Bytes(44, 0))), Chunk("data", Bytes(4, 0))}), "fmt size is 60"},
        BadFileCase{"FormatChunkShorterThanPcm", Riff({Chunk("fmt ", Bytes(12, 0)), Chunk("data", Bytes(4, 0))}),
                    "fmt size is 12"},
        BadFileCase{"ExtraSizeBeyondTheChunk",
                    Riff({FormatChunk(WithExtra(Bytes{0xFF, 0xFF})), Chunk("data", Bytes(4, 0))}),
                    "fmt extra size is 65535"},
        BadFileCase{"NoFormatChunk", Riff({Chunk("data", Bytes(4, 0))}), "fmt id"},
        BadFileCase{"NoDataChunk", Riff({FormatChunk(Format{})}), "data id"},
        BadFileCase{"NotRiff", Riff({FormatChunk(Format{})}, "RIFX"), "RIFF header"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST(WaveFileReader, DataChunkClaimingMoreThanTheFileEndsAtTheFileEnd)
{
    const std::string path = TempPath(".wav");
    // The data chunk header claims 1000 bytes but only 8 follow.
    WriteBytes(path, Riff({FormatChunk(Format{}), Chunk("data", Bytes(8, 1), 1000)}));
    WaveFileReader reader(path);
    uint8_t bytes[2000];
    uint32_t total = 0;
    // The loop is capped at ten reads so a reader that never reaches its end fails the test rather
    // than hanging it.
    for (int i = 0; i < 10 && !reader.IsEnd(); ++i) {
        total += reader.Read(bytes, sizeof(bytes));
    }
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(total, 8u);
    ::DeleteFileA(path.c_str());
}

TEST(WaveFileReader, MissingFileCannotBeOpened)
{
    try {
        WaveFileReader reader(TempPath("-missing.wav"));
        ADD_FAILURE() << "opened";
    } catch (const VELKARO::AudioFileOpenException& e) {
        // The error number is the C errno value for a file that does not exist.
        EXPECT_EQ(e.GetErrorNumber(), ENOENT);
        EXPECT_EQ(e.GetFilePath(), TempPath("-missing.wav"));
    }
}

TEST(DirectSoundStreamOggFileReader, DecodesToTheEnd)
{
    const std::string path = TempPath(".ogg");
    MakeWave(4410)->WriteToFileAsOgg(path, 0.3f);
    VELKARO::Core::OggFile file(path);
    DirectSoundStream::OggFileReader reader(file);
    std::vector<uint8_t> bytes(100000);
    uint32_t total = 0;
    for (int i = 0; i < 10 && !reader.IsEnd(); ++i) {
        total += reader.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    EXPECT_TRUE(reader.IsEnd());
    // Decoding yields exactly the 4410 encoded frames as four-byte 16-bit stereo, 17640 bytes in
    // all.
    EXPECT_EQ(total, 4410u * 4);
}

// ---- real playback through DirectSound ----

bool WaitUntilStopped(DWORD milliseconds)
{
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap. Polls every 10
    // ms and returns false on timeout.
    const DWORD start = ::GetTickCount();
    while (Player::IsPlaying()) {
        if (::GetTickCount() - start > milliseconds) {
            return false;
        }
        ::Sleep(10);
    }
    return true;
}

std::string FailureText()
{
    // An empty string means the last playback recorded no failure. A VyException is dumped in
    // full, and any other std::exception gives its message.
    std::exception_ptr failure = Player::GetLastFailure();
    if (!failure) {
        return "";
    }
    try {
        std::rethrow_exception(failure);
    } catch (const VyException& e) {
        return e.Dump();
    } catch (const std::exception& e) {
        return e.what();
    }
}

class DirectSoundPlayer : public ::testing::Test {
protected:
    // Stops any playback and waits, so the next test starts with no thread still holding the
    // global player.
    void TearDown() override
    {
        Player::Stop();
        WaitUntilStopped(5000);
    }
    // The desktop window serves as the owner window passed to every playback.
    const VyWindow& owner = VyWindow::GetDesktop();
};

TEST_F(DirectSoundPlayer, ShortPreviewEndsByItself)
{
    // 4410 frames at 44100 Hz, at full volume 100.
    auto wave = MakeWave(4410); // a tenth of a second
    Player::PlayWaveAsync(owner, wave, 100);
    EXPECT_TRUE(WaitUntilStopped(5000));
    EXPECT_EQ(FailureText(), "");
}

TEST_F(DirectSoundPlayer, StopEndsALongPreviewPromptly)
{
    auto wave = MakeWave(44100 * 30);
    Player::PlayWaveAsync(owner, wave, 50);
    ::Sleep(300);
    ASSERT_TRUE(Player::IsPlaying());
    Player::Stop();
    EXPECT_TRUE(WaitUntilStopped(3000)) << "a thirty-second preview still plays after Stop";
    EXPECT_EQ(FailureText(), "");
}

TEST_F(DirectSoundPlayer, WaitingStopReturnsOnceThePlaybackIsGone)
{
    // A delay of 0 stops the playback before its buffer starts, and 300 stops it while the buffer
    // plays. Stop(true) must not return until the playback is finished.
    for (DWORD delay : {0u, 300u}) { // before and while the buffer plays
        auto wave = MakeWave(44100 * 30);
        Player::PlayWaveAsync(owner, wave, 50);
        ::Sleep(delay);
        Player::Stop(true);
        EXPECT_FALSE(Player::IsPlaying()) << delay;
        // The thread object, its stream and the wave it held are gone.
        EXPECT_EQ(wave.use_count(), 1) << delay;
    }
    Player::Stop(true); // nothing plays: returns at once
}

TEST_F(DirectSoundPlayer, StopBeforeThePlayingBeginsEndsThePlayback)
{
    Player::PlayWaveAsync(owner, MakeWave(44100 * 30), 100);
    Player::Stop();
    EXPECT_TRUE(WaitUntilStopped(3000));
}

TEST_F(DirectSoundPlayer, NewPlaybackStopsTheRunningOne)
{
    auto first = MakeWave(44100 * 30);
    auto second = MakeWave(44100 * 30);
    Player::PlayWaveAsync(owner, first, 100);
    ::Sleep(200);
    // Checked right after the call, so starting the second playback must already have ended the
    // first one synchronously.
    Player::PlayWaveAsync(owner, second, 100);
    // The first thread has ended and its objects are gone with the wave it held.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_TRUE(Player::IsPlaying());
    EXPECT_GT(second.use_count(), 1);
}

// Four threads each make five calls, playing or stopping by the parity of i + t. This races starts
// against stops on the shared player.
TEST_F(DirectSoundPlayer, PlayAndStopFromManyThreadsAtOnce)
{
    auto wave = MakeWave(44100 * 30);
    std::vector<std::unique_ptr<VyFunctionThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(std::make_unique<VyFunctionThread>([&, t] {
            for (int i = 0; i < 5; ++i) {
                if ((i + t) % 2 == 0) {
                    Player::PlayWaveAsync(owner, wave, 10);
                } else {
                    Player::Stop();
                }
            }
        }));
        threads.back()->Start();
    }
    for (auto& thread : threads) {
        thread->Wait();
    }
    Player::Stop();
    EXPECT_TRUE(WaitUntilStopped(3000));
    // The finished playback's thread object is released only when the next playback starts, so the
    // wave's use count can drop to one after this call.
    Player::PlayWaveAsync(owner, MakeWave(10), 10); // frees the last thread object
    EXPECT_TRUE(WaitUntilStopped(3000));
    EXPECT_EQ(wave.use_count(), 1);
}

TEST_F(DirectSoundPlayer, WavFilePlaysInItsOwnFormat)
{
    const std::string path = TempPath(".wav");
    Format format;
    format.channels = 1;
    format.rate = 22050;
    format.bits = 8;
    // 2205 unsigned 8-bit mono samples at 22050 Hz are a tenth of a second, played without
    // conversion to the standard format.
    WriteBytes(path, SimpleWav(format, std::vector<int64_t>(2205, 20)));
    Player::PlayWavFileAsync(owner, path, 100);
    EXPECT_TRUE(WaitUntilStopped(5000));
    EXPECT_EQ(FailureText(), "");
    ::DeleteFileA(path.c_str());
}

TEST_F(DirectSoundPlayer, OggFilePlaysToItsEnd)
{
    const std::string path = TempPath(".ogg");
    MakeWave(4410)->WriteToFileAsOgg(path, 0.3f);
    Player::PlayOggFileAsync(owner, path, 150);
    EXPECT_TRUE(WaitUntilStopped(5000));
    EXPECT_EQ(FailureText(), "");
    ::DeleteFileA(path.c_str());
}

TEST_F(DirectSoundPlayer, BrokenFilesEndThePlaybackWithTheirError)
{
    const std::string path = TempPath(".wav");
    // 100 extra bytes make a 116-byte format chunk, which the reader rejects.
    WriteBytes(path, Riff({FormatChunk(WithExtra(Bytes(100, 0xFF))), Chunk("data", Bytes(4, 0))}));
    Player::PlayWavFileAsync(owner, path, 100);
    EXPECT_TRUE(WaitUntilStopped(5000));
    // The file error does not escape PlayWavFileAsync. It ends the playback thread and is kept as
    // the last failure.
    EXPECT_THROW(std::rethrow_exception(Player::GetLastFailure()), VELKARO::InvalidWavFileFormatException);
    Player::PlayOggFileAsync(owner, TempPath("-missing.ogg"), 100);
    EXPECT_TRUE(WaitUntilStopped(5000));
    EXPECT_THROW(std::rethrow_exception(Player::GetLastFailure()), VELKARO::AudioFileOpenException);
    ::DeleteFileA(path.c_str());
}

// ---- without a sound device ----

// Runs in a child process whose sound system has no device (see the test below).
TEST(DirectSoundWithoutDevice, DISABLED_CreationFailsWithTheCallNamed)
{
    // Wine starts the child with its own Unix environment: the sound system's configuration is
    // named here, before this process first opens a device.
    char config[MAX_PATH * 2] = {};
    // Disabled, so it runs only inside the child started below, which sets this variable. Without
    // it the test stops here.
    ASSERT_GT(::GetEnvironmentVariableA("VY_TEST_SOUND_CONFIG", config, sizeof(config)), 0u);
    ::setenv("ALSA_CONFIG_PATH", config, 1);
    DirectSoundStream stream;
    try {
        stream.Create(VyWindow::GetDesktop(), DirectSoundStream::GetStandardFormat());
        ADD_FAILURE() << "a device was found";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_NE(e.Dump().find("::DirectSoundCreate8"), std::string::npos) << e.Dump();
    }
    DirectSoundStream::WaveReader reader(MakeWave(10));
    // After Create has failed, the stream has no buffer, so Play is an invalid operation.
    EXPECT_THROW(stream.Play(reader, 100), VyInvalidOperationException);

    // The player's own creation fails the same way and reports the failing call through
    // GetLastFailure.
    Player::PlayWaveAsync(VyWindow::GetDesktop(), MakeWave(4410), 100);
    EXPECT_TRUE(WaitUntilStopped(5000));
    EXPECT_NE(FailureText().find("::DirectSoundCreate8"), std::string::npos) << FailureText();
}

TEST(DirectSoundWithoutDevice, PlaybackFailsWithAClearError)
{
    // The sound system reads its configuration by a Unix path.
    const std::string config = VY_TEST_BINARY_DIR "/direct-sound-without-device.conf";
    // A default device on a card that is not there.
    const std::string text = "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
    // card 99 names a card that no machine here has, so opening the default device fails.
    WriteBytes(config, Bytes(text.begin(), text.end()));
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The module is the winelib program itself; the .exe beside it is a shell launcher, which
    // Wine would run as a detached Unix process.
    std::string command = std::string("\"") + self + ".so" +
                          "\" --gtest_also_run_disabled_tests --gtest_filter=DirectSoundWithoutDevice.DISABLED_*";
    ::SetEnvironmentVariableA("VY_TEST_SOUND_CONFIG", config.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    BOOL started = ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                    &process);
    ::SetEnvironmentVariableA("VY_TEST_SOUND_CONFIG", nullptr);
    ASSERT_TRUE(started);
    // Waits up to a minute for the child's single test to finish.
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    // Starts nonzero so that if GetExitCodeProcess fails, the test still fails.
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u) << "the child's own test failed or crashed";
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::remove(config.c_str());
}

} // namespace

/*
 * Tests the WAV and Ogg Vorbis writers of Wave by writing through them and checking the files,
 * folders and errors they leave. Stereo builds the waves, including samples stored before index 0,
 * and each test sends one through WriteToFile or WriteToFileAsOgg. It then reads the result back
 * as raw bytes, through WaveMaker or through libvorbisfile. Stop requests, a lowered file size
 * limit, devices, FIFOs, file modes, long names and a second concurrent writer check that an
 * unfinished write keeps the old file, or no file, in place.
 */
#include "vy_gtest.h"
#include "audio_test_util.h"
#include "common/file_convert_exception.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "common/error_level.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_thread.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace VELKARO;
using namespace VELKARO::Core;
using namespace AudioTest;

namespace {

// Builds a wave whose first sample sits at index first, which may be negative, so that samples can
// land on both sides of zero.
Wave Stereo(int64_t first, const SampleVector& samples)
{
    Wave w;
    // Makes room for the indices first to -1: for first = -10 there are 10 silent samples before
    // zero, and for first = 0 nothing is added.
    w.InsertFrontSilence(-first);
    for (size_t j = 0; j < samples.size(); ++j) {
        const int64_t i = first + static_cast<int64_t>(j);
        // Indices from 0 up are appended to the positive half in order; earlier ones overwrite the
        // inserted silence through At. With first = -10 and 15 samples, j = 0..9 go to At(-10..-1)
        // and j = 10..14 become indices 0..4.
        if (i >= 0) {
            w.GetPositiveHalf().push_back(samples[j]);
        } else {
            w.At(i) = samples[j];
        }
    }
    return w;
}

// ---- WAV ----

TEST(WaveWriteToFile, AnEmptyWaveIsTheHeaderAlone)
{
    const std::string path = TempPath(".wav");
    Wave().WriteToFile(path);
    const Bytes file = ReadBytes(path);
    // 44 bytes is the plain PCM header with an empty data chunk: nothing follows it.
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 44 - 8 = 36.
    EXPECT_EQ(GetUInt(file, 4, 4), 36u);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    // A 16-byte fmt chunk, format 1 (PCM), two channels at 44100 Hz follow.
    EXPECT_EQ(GetUInt(file, 16, 4), 16u);
    EXPECT_EQ(GetUInt(file, 20, 2), 1u);
    EXPECT_EQ(GetUInt(file, 22, 2), 2u);
    EXPECT_EQ(GetUInt(file, 24, 4), 44100u);
    // Bytes per second are 44100 frames times 4 bytes a frame; the block holds 2 channels of 2
    // bytes, 16 bits each.
    EXPECT_EQ(GetUInt(file, 28, 4), 176400u);
    EXPECT_EQ(GetUInt(file, 32, 2), 4u);
    EXPECT_EQ(GetUInt(file, 34, 2), 16u);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    // The data chunk is empty.
    EXPECT_EQ(GetUInt(file, 40, 4), 0u);
}

TEST(WaveWriteToFile, ClampsAndKeepsTheHighSixteenBits)
{
    // Each pair is an input sample and the 16-bit value expected on the left. Inside the 32-bit
    // range the high half is kept by an arithmetic shift: 65535 gives 0, 65536 gives 1, -1 gives
    // -1 and -65537 gives -2. Beyond it the value clamps to 32767 or -32768.
    const std::vector<std::pair<int64_t, int16_t>> cases{
        {2147483647, 32767}, {-2147483648LL, -32768}, {65535, 0}, {65536, 1}, {-1, -1},
        {-65537, -2},        {3000000000LL, 32767},   {-3000000000LL, -32768}, {INT64_MIN, -32768}};
    SampleVector samples;
    for (const auto& c : cases) {
        // The right channel takes minus half the input and is checked against
        // SampleArithmetic::ToInt16 rather than a fixed table.
        samples.push_back(Sample(c.first, -c.first / 2));
    }
    const std::string path = TempPath(".wav");
    Stereo(0, samples).WriteToFile(path);
    const Bytes file = ReadBytes(path);
    // Each frame is 4 bytes, so the 9 cases add 36 bytes of data after the header.
    ASSERT_EQ(file.size(), 44 + 4 * cases.size());
    EXPECT_EQ(GetUInt(file, 4, 4), 36 + 4 * cases.size());
    EXPECT_EQ(GetUInt(file, 40, 4), 4 * cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Frame i starts at byte 44 + 4i, with the left value first and the right value 2 bytes
        // later.
        EXPECT_EQ(static_cast<int16_t>(GetUInt(file, 44 + 4 * i, 2)), cases[i].second) << cases[i].first;
        EXPECT_EQ(static_cast<int16_t>(GetUInt(file, 46 + 4 * i, 2)), SampleArithmetic::ToInt16(-cases[i].first / 2));
    }
}

TEST(WaveWriteToFile, WritesTheNegativeHalfFirst)
{
    SampleVector samples;
    for (int64_t v = 1; v <= 15; ++v) {
        // Multiples of 65536 keep v exactly in the high 16 bits, so frame v of the file must read
        // v and -v.
        samples.push_back(Sample(v * 65536, -v * 65536));
    }
    const std::string path = TempPath(".wav");
    // With first = -10 the first ten samples lie in the negative half; the expected order v =
    // 1..15 shows that the file starts at the earliest index.
    Stereo(-10, samples).WriteToFile(path);
    const Bytes file = ReadBytes(path);
    // 15 frames of 4 bytes each.
    ASSERT_EQ(file.size(), 44u + 60u);
    for (int64_t v = 1; v <= 15; ++v) {
        EXPECT_EQ(static_cast<int16_t>(GetUInt(file, 44 + 4 * (v - 1), 2)), v);
        EXPECT_EQ(static_cast<int16_t>(GetUInt(file, 46 + 4 * (v - 1), 2)), -v);
    }
}

TEST(WaveWriteToFile, ALongWaveReadsBackAsWritten)
{
    // More than one write block, and a negative half longer than one block too.
    SampleVector samples;
    for (int64_t i = 0; i < 70000; ++i) {
        // Each value is a multiple of 65536 within the 32-bit range, so the 16-bit file keeps it
        // exactly and the read-back can be compared for equality.
        samples.push_back(Sample((i % 65536 - 32768) * 65536, (32767 - i % 65536) * 65536));
    }
    const std::string path = TempPath(".wav");
    // 20000 of the 70000 samples lie before zero.
    const Wave wave = Stereo(-20000, samples);
    wave.WriteToFile(path);
    const auto back = WaveMaker(false).MakeFromWavFile(path);
    // The read-back wave starts at index 0, so its positive half holds all 70000 samples in the
    // written order.
    EXPECT_EQ(back->GetPositiveHalf(), samples);
}

TEST(WaveWriteToFile, CreatesTheMissingFolders)
{
    // Neither a nor b exists under the new folder, so both must be made.
    const std::string path = TempPath("-folder") + "\\a\\b\\out.wav";
    Stereo(0, {Sample(65536)}).WriteToFile(path);
    // 44 header bytes plus one 4-byte frame.
    EXPECT_EQ(ReadBytes(path).size(), 48u);
}

TEST(WaveWriteToFile, AFileThatCannotBeOpenedIsAnOpenError)
{
    // The path names a folder.
    const std::string folder = TempPath("-folder");
    CreateDirectoryA(folder.c_str(), nullptr);
    try {
        // The folder exists, so opening it as the output must fail with the path and a nonzero
        // error number.
        Wave().WriteToFile(folder);
        FAIL();
    } catch (const AudioFileOpenException& e) {
        EXPECT_EQ(e.GetFilePath(), folder);
        EXPECT_NE(e.GetErrorNumber(), 0);
    }
}

TEST(WaveWriteToFile, AFolderThatIsAFileIsAnOpenErrorNotADirectory)
{
    // A file stands where the folder should be: the reason is that, not a missing file.
    const std::string blocker = TempPath("-blocker");
    // A one-byte file takes the place a parent folder would need.
    WriteBytes(blocker, {1});
    // Both a direct child of the file and a path one folder deeper must report ENOTDIR, with
    // either writer.
    for (const std::string& path : {blocker + "\\out.wav", blocker + "\\sub\\out.wav"}) {
        for (bool ogg : {false, true}) {
            SCOPED_TRACE(path + (ogg ? " ogg" : " wav"));
            try {
                if (ogg) {
                    Wave().WriteToFileAsOgg(path, 0.5f);
                } else {
                    Wave().WriteToFile(path);
                }
                ADD_FAILURE();
            } catch (const AudioFileOpenException& e) {
                EXPECT_EQ(e.GetFilePath(), path);
                EXPECT_EQ(e.GetErrorNumber(), ENOTDIR);
            }
        }
    }
}

// The soft limit of file sizes of this process, which makes every write beyond it fail as a
// full disk does (EFBIG instead of ENOSPC), for the test's lifetime.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so that a write past the limit returns EFBIG instead of ending the
    // process. Only the soft limit changes; the hard limit stays as it was.
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Restores the old limit and then the old handler, in the reverse of the constructor's order.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    // The limits found on entry.
    rlimit previous_{};
    // The SIGXFSZ handler found on entry.
    void (*previousSignal_)(int) = SIG_DFL;
};

// Only the files of a folder, by name.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The pattern lists every entry of the folder. No entries or a missing folder give an empty
    // list.
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Folders are skipped, and with them the . and .. entries.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                names.push_back(found.cFileName);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return names;
}

// A write that fails half-way (a full disk) leaves the file that was there, or none, and
// nothing cut off beside it.
TEST(WaveWriteToFile, AFailedWriteLeavesTheOldFile)
{
    // 441000 frames make about 1.7 MB of WAV data, far beyond the 16384-byte limit, so every
    // writer fails part-way.
    const Wave wave = Stereo(0, SampleVector(441000, Sample(1 << 30)));
    for (bool ogg : {false, true}) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(std::string(ogg ? "ogg" : "wav") + (existing ? ", over an old file" : ", new"));
            const std::string folder = TempPath(std::string("-limited-") + (ogg ? "ogg" : "wav") +
                                                (existing ? "-old" : "-new"));
            CreateDirectoryA(folder.c_str(), nullptr);
            // The same name without an extension serves both writers.
            const std::string path = folder + "\\out";
            if (existing) {
                WriteBytes(path, {'o', 'l', 'd'});
            }
            try {
                // The limit lives inside the try, so it is lifted again before the checks and the
                // cleanup write or delete anything.
                FileSizeLimit limit(16384);
                if (ogg) {
                    wave.WriteToFileAsOgg(path, 0.5f);
                } else {
                    wave.WriteToFile(path);
                }
                ADD_FAILURE() << "no write error";
            } catch (const WavFileWriteException& e) {
                EXPECT_EQ(e.GetFilePath(), path);
                EXPECT_EQ(e.GetErrorNumber(), EFBIG);
            }
            if (existing) {
                EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));
                // The old file alone is left: no partly written file or other leftover remains
                // beside it.
                EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"out"});
            } else {
                EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
            }
            DeleteFileA(path.c_str());
            RemoveDirectoryA(folder.c_str());
        }
    }
}

// The caller is asked between the blocks of both writers whether to stop. A stop at the first,
// a middle or the last question leaves what the path held before byte for byte (an old file,
// or nothing) and nothing else in the folder; a write never stopped is whole.
TEST(WaveWriteStop, AStoppedWriteLeavesWhatWasThereAndAnUnstoppedOneIsWhole)
{
    enum StopAt { Never, First, Middle, Last };
    const std::pair<StopAt, const char*> stops[] = {
        {Never, "never"}, {First, "at the first block"}, {Middle, "in the middle"}, {Last, "at the last block"}};
    // Many blocks of either writer, and a negative half.
    const Wave wave = Stereo(-30000, SampleVector(200000, Sample(1 << 28, -(1 << 28))));
    const std::string old = "an old file that must stay as it is";
    for (bool ogg : {false, true}) {
        // The questions a whole write asks.
        int questions = 0;
        {
            const std::string counted = TempPath(ogg ? "-counted.ogg" : "-counted.wav");
            // The comma expression counts the question and answers no, so this write runs whole
            // and counts every question it asks.
            const Wave::StopRequest count = [&] { return ++questions, false; };
            ASSERT_TRUE(ogg ? wave.WriteToFileAsOgg(counted, 0.1f, count) : wave.WriteToFile(counted, count));
            ::DeleteFileA(counted.c_str());
        }
        // With more than 4 questions, questions / 2 is at least 2 and below questions, so first,
        // middle and last are three distinct questions.
        ASSERT_GT(questions, 4);
        for (const auto& [stop, stopName] : stops) {
            for (bool existing : {false, true}) {
                SCOPED_TRACE(std::string(ogg ? "Ogg" : "WAV") + ", stopped " + stopName +
                             (existing ? ", over an old file" : ", no file before"));
                // Each combination of writer, stop and old file gets its own folder, named from
                // their three numbers.
                const std::string folder = VyTest::MakeTempDirectory(
                    "stop-" + std::to_string(ogg) + std::to_string(stop) + std::to_string(existing));
                const std::string path = folder + (ogg ? "\\out.ogg" : "\\out.wav");
                if (existing) {
                    VyTest::WriteBytes(path, old);
                }
                // 0 for Never is never matched, since asked reaches 1 at the first question and
                // only grows.
                const int stopAt = stop == Never ? 0 : stop == First ? 1 : stop == Middle ? questions / 2 : questions;
                int asked = 0;
                const Wave::StopRequest request = [&] { return ++asked == stopAt; };
                const bool written = ogg ? wave.WriteToFileAsOgg(path, 0.1f, request) : wave.WriteToFile(path, request);
                // A stopped write returns false rather than throwing.
                EXPECT_EQ(written, stop == Never);
                if (stop == Never) {
                    // An unstopped write asks the same number of questions as the counted run.
                    EXPECT_EQ(asked, questions);
                    if (ogg) {
                        EXPECT_EQ(WaveMaker(false).MakeFromOggFile(path)->GetLength(), wave.GetLength());
                    } else {
                        // The WAV is the 44-byte header plus 4 bytes for every frame, those before
                        // index 0 included.
                        EXPECT_EQ(ReadBytes(path).size(), 44u + 4u * wave.GetLength());
                    }
                    EXPECT_EQ(VyTest::NamesIn(folder), std::vector<std::string>{ogg ? "out.ogg" : "out.wav"});
                    continue;
                }
                // The writer asks no more questions after the first yes.
                EXPECT_EQ(asked, stopAt);
                if (existing) {
                    EXPECT_EQ(VyTest::ReadBytesIfAny(path), old);
                    EXPECT_EQ(VyTest::NamesIn(folder), std::vector<std::string>{ogg ? "out.ogg" : "out.wav"});
                } else {
                    EXPECT_EQ(VyTest::NamesIn(folder), std::vector<std::string>{});
                }
            }
        }
    }
}

// A stopped write through a device leaves the device and a link to it where they are: only a
// file of the writer's own is ever removed.
TEST(WaveWriteStop, AStoppedWriteThroughADeviceRemovesNothing)
{
    const std::string folder = VyTest::MakeTempDirectory("stop-device");
    // The same folder in the path form that symlink, mknod and lstat below take.
    const std::optional<std::string> unixFolder = VyFile::GetRuntimePath(folder);
    ASSERT_TRUE(unixFolder);
    std::vector<std::string> devices;
    ASSERT_EQ(::symlink("/dev/null", (*unixFolder + "/link-to-null").c_str()), 0);
    devices.push_back("link-to-null");
    // A private copy of the null device, where the system lets this process make one.
    if (::mknod((*unixFolder + "/null-copy").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        devices.push_back("null-copy");
    } else {
        std::printf("no private null device (%s): only the link is tried\n", std::strerror(errno));
    }
    const Wave wave = Stereo(0, SampleVector(100000, Sample(1 << 28)));
    for (const std::string& device : devices) {
        for (bool ogg : {false, true}) {
            SCOPED_TRACE(device + (ogg ? ", Ogg" : ", WAV"));
            const std::string path = folder + "\\" + device;
            int asked = 0;
            // Stops at the second question, after the writer has started on the device.
            const Wave::StopRequest request = [&] { return ++asked == 2; };
            EXPECT_FALSE(ogg ? wave.WriteToFileAsOgg(path, 0.1f, request) : wave.WriteToFile(path, request));
            EXPECT_EQ(asked, 2);
            struct stat status;
            // lstat does not follow the link, so this checks the folder entry itself is still
            // there.
            ASSERT_EQ(::lstat((*unixFolder + "/" + device).c_str(), &status), 0) << "the device was removed";
            // The link must still be a link, and the device copy must not have been turned into
            // one.
            EXPECT_EQ(S_ISLNK(status.st_mode), device == "link-to-null");
            // The link's target must still be the null character device.
            EXPECT_EQ(::stat("/dev/null", &status), 0);
            EXPECT_TRUE(S_ISCHR(status.st_mode));
        }
    }
    // Nothing was added to the folder or removed from it.
    EXPECT_EQ(VyTest::NamesIn(folder).size(), devices.size());
}

// A name that a plain open of the folder takes is written by both writers, whatever room it
// leaves on the disk: over an old file of that name and with none before.
void ExpectBothWritersTakeTheName(const std::string& folder, const std::string& name)
{
    const Wave wave = Stereo(0, SampleVector(20000, Sample(1 << 28)));
    // A folder starting with / is in the Unix form and is joined with /, and any other with a
    // backslash.
    const std::string path = folder + (folder[0] == '/' ? "/" : "\\") + name;
    if (folder[0] == '/') {
        // A plain create must take the name first, so a later failure belongs to the writers and
        // not to the file system.
        const int plain = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ASSERT_GE(plain, 0) << "a plain open refuses the name: " << std::strerror(errno);
        ::close(plain);
    } else {
        HANDLE plain = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(plain, INVALID_HANDLE_VALUE) << "a plain open refuses the name: error " << ::GetLastError();
        ::CloseHandle(plain);
    }
    for (bool ogg : {false, true}) {
        // The first pass of each writer finds a file already there, left by the plain open or by
        // the previous writer. The second deletes it and writes with no file before.
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(ogg ? "Ogg" : "WAV") + (existing ? ", over an old file" : ", new"));
            if (!existing) {
                ASSERT_EQ(::unlink(VyFile::GetRuntimePath(path)->c_str()), 0);
            }
            try {
                EXPECT_TRUE(ogg ? wave.WriteToFileAsOgg(path, 0.1f) : wave.WriteToFile(path));
            } catch (const AudioFileOpenException& e) {
                // An open error is reported as a failure with its message, so the loop goes on
                // with the other cases.
                ADD_FAILURE() << e.GetMessage();
            }
            if (ogg) {
                EXPECT_EQ(WaveMaker(false).MakeFromOggFile(path)->GetLength(), wave.GetLength());
            } else {
                EXPECT_EQ(ReadBytes(path).size(), 44u + 4u * wave.GetLength());
            }
            // A single entry shows that no temporary file was left beside the target.
            EXPECT_EQ(VyTest::NamesIn(folder).size(), 1u);
        }
    }
}

// Names of 254 and 255 bytes on the disk, the most a name can have: a Unix path of 255 letters,
// and 125 letters e of code page 1252 (two bytes each on the disk, one in the program).
TEST(WaveWriteToFile, ANameOfTheLongestLengthIsWritten)
{
    // The byte values below are read as code page 1252 letters only when that is the ANSI code
    // page.
    ASSERT_EQ(::GetACP(), 1252u) << "the letters below are those of code page 1252";
    const std::string folder = VyTest::MakeTempDirectory("long-name");
    // 251 letters plus .wav make a 255-byte name.
    ExpectBothWritersTakeTheName(*VyFile::GetRuntimePath(folder), std::string(251, 'a') + ".wav");
    // 125 two-byte letters plus the 4 bytes of .wav make 254 bytes on the disk.
    ExpectBothWritersTakeTheName(VyTest::MakeTempDirectory("long-name-1252"), std::string(125, '\xe9') + ".wav");
}

// Run by ctest under the Japanese user locale: 81 kana a (two bytes each in the program, three on
// the disk), 247 bytes on the disk.
TEST(WaveWriteJapaneseLocale, ALongShiftJisNameIsWritten)
{
    // Code page 932 is the Japanese ANSI code page that gives these bytes their meaning.
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    std::string name;
    // 81 letters of three bytes each on the disk plus .wav give 81 × 3 + 4 = 247 bytes.
    for (int i = 0; i < 81; ++i) {
        name += "\x82\xa0";
    }
    ExpectBothWritersTakeTheName(VyTest::MakeTempDirectory("long-name-932"), name + ".wav");
}

// Two writers of one target at once each write a file of their own: neither takes the other's
// for a leftover, both complete, and the target is one of the two whole files.
TEST(WaveWriteToFile, TwoWritesOfOneTargetAtOnceBothComplete)
{
    const std::string folder = VyTest::MakeTempDirectory("two-writers");
    const std::string path = folder + "\\out.wav";
    const Wave first = Stereo(0, SampleVector(100000, Sample(1 << 28)));
    const Wave second = Stereo(0, SampleVector(50000, Sample(-(1 << 28))));
    for (bool ogg : {false, true}) {
        SCOPED_TRACE(ogg ? "the second in Ogg" : "both WAV");
        // Shared between the test thread and the writer thread: 1 means the first write is held, 2
        // lets it go on.
        std::atomic<int> stage{0};
        // The first write waits at its second block until the second write has ended.
        const Wave::StopRequest holdAtTheSecondBlock = [&, asked = 0]() mutable {
            if (++asked == 2) {
                stage = 1;
                while (stage.load() != 2) {
                    ::Sleep(1);
                }
            }
            return false;
        };
        bool firstWritten = false;
        // The first write is always WAV and runs on its own thread.
        VyFunctionThread writer([&] { firstWritten = first.WriteToFile(path, holdAtTheSecondBlock); });
        writer.Start();
        // Goes on only once the first write is held inside its second block.
        ASSERT_TRUE(VyTest::WaitUntil([&] { return stage.load() == 1; }, 10000));
        // The second write must complete in full even though the first write's file of the same
        // target is still open.
        EXPECT_TRUE(ogg ? second.WriteToFileAsOgg(path, 0.1f) : second.WriteToFile(path));
        if (ogg) {
            EXPECT_EQ(WaveMaker(false).MakeFromOggFile(path)->GetLength(), second.GetLength());
        } else {
            // While the first is held, the target holds the second write's whole file.
            EXPECT_EQ(ReadBytes(path).size(), 44u + 4u * second.GetLength());
        }
        // Releases the first write so it can finish.
        stage = 2;
        writer.Wait();
        EXPECT_TRUE(firstWritten);
        // The first write finishes last, so its whole file replaces the second's.
        EXPECT_EQ(ReadBytes(path).size(), 44u + 4u * first.GetLength());
        // The target is the only name in the folder: neither write left a temporary file.
        EXPECT_EQ(VyTest::NamesIn(folder), std::vector<std::string>{"out.wav"});
    }
}

// A replaced file keeps its mode, read-only and private ones too; a new one gets the mode a plain
// open gives it.
TEST(WaveWriteToFile, AReplacedFileKeepsItsMode)
{
    const std::string folder = VyTest::MakeTempDirectory("modes");
    const std::string unixFolder = *VyFile::GetRuntimePath(folder);
    const Wave wave = Stereo(0, SampleVector(1000, Sample(1 << 28)));
    // Gives the permission bits, setuid, setgid and sticky included, or ~0u when stat fails, so a
    // missing file never matches a mode.
    auto modeOf = [](const std::string& unixPath) {
        struct stat status;
        return ::stat(unixPath.c_str(), &status) == 0 ? status.st_mode & 07777 : ~0u;
    };
    // A plain create with 0666 shows the mode the umask leaves to a new file, the mode expected of
    // a fresh output.
    const int plain = ::open((unixFolder + "/plain").c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(plain, 0);
    ::close(plain);
    const mode_t newMode = modeOf(unixFolder + "/plain");
    for (bool ogg : {false, true}) {
        for (const mode_t mode : {0444u, 0600u, 0640u, 0755u}) {
            SCOPED_TRACE(std::string(ogg ? "Ogg, mode " : "WAV, mode ") + std::to_string(mode));
            const std::string name = std::string("out-") + (ogg ? "ogg-" : "wav-") + std::to_string(mode);
            VyTest::WriteBytes(folder + "\\" + name, "old");
            ASSERT_EQ(::chmod((unixFolder + "/" + name).c_str(), mode), 0);
            // A read-only mode still lets a privileged owner write. Without write access this mode
            // is skipped, since the writers would refuse it.
            if (::access((unixFolder + "/" + name).c_str(), W_OK) != 0) {
                // Only the owner who may write anyway replaces a read-only file.
                continue;
            }
            EXPECT_TRUE(ogg ? wave.WriteToFileAsOgg(folder + "\\" + name, 0.1f) : wave.WriteToFile(folder + "\\" + name));
            // The contents must be replaced while the mode below stays the one set before the
            // write.
            EXPECT_NE(VyTest::ReadBytes(folder + "\\" + name), "old");
            EXPECT_EQ(modeOf(unixFolder + "/" + name), mode);
        }
        const std::string fresh = std::string("new-") + (ogg ? "ogg" : "wav");
        EXPECT_TRUE(ogg ? wave.WriteToFileAsOgg(folder + "\\" + fresh, 0.1f) : wave.WriteToFile(folder + "\\" + fresh));
        // A file with no predecessor gets the same mode as the plain create.
        EXPECT_EQ(modeOf(unixFolder + "/" + fresh), newMode);
    }
}

// An output that is neither a file nor a character device is refused at once with EINVAL, as a
// chart is: a FIFO (that nobody reads, or read through a link) would hold the writer until someone
// reads it. The FIFO stays.
TEST(WaveWriteToFile, AFifoIsRefusedAtOnce)
{
    const std::string folder = VyTest::MakeTempDirectory("fifo");
    const std::string unixFolder = *VyFile::GetRuntimePath(folder);
    // The FIFO takes the output name itself, and link.wav reaches it through a relative symlink.
    ASSERT_EQ(::mkfifo((unixFolder + "/out.wav").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("out.wav", (unixFolder + "/link.wav").c_str()), 0);
    const Wave wave = Stereo(0, SampleVector(1000, Sample(1 << 28)));
    for (const std::string name : {"out.wav", "link.wav"}) {
        for (bool ogg : {false, true}) {
            SCOPED_TRACE(name + (ogg ? ", Ogg" : ", WAV"));
            const std::string path = folder + "\\" + name;
            // A writer that waits is let go by a reader, so that the test ends either way.
            std::atomic<bool> done{false};
            // The reader thread waits up to 5000 ms in 10 ms steps. If the write is still running,
            // it opens the FIFO without blocking and drains it for up to 500 rounds, so a blocked
            // writer can go on and the test ends.
            VyFunctionThread reader([&] {
                for (int waited = 0; waited < 5000 && !done.load(); waited += 10) {
                    ::Sleep(10);
                }
                if (!done.load()) {
                    const int fifo = ::open((unixFolder + "/out.wav").c_str(), O_RDONLY | O_NONBLOCK);
                    char buffer[65536];
                    for (int round = 0; round < 500 && !done.load(); ++round) {
                        while (::read(fifo, buffer, sizeof buffer) > 0) {
                        }
                        ::Sleep(10);
                    }
                    ::close(fifo);
                }
            });
            reader.Start();
            // Start time in milliseconds, used to check that the refusal came without waiting.
            const DWORD start = ::GetTickCount();
            try {
                if (ogg) {
                    wave.WriteToFileAsOgg(path, 0.1f);
                } else {
                    wave.WriteToFile(path);
                }
                ADD_FAILURE() << "written";
            } catch (const AudioFileOpenException& e) {
                EXPECT_EQ(e.GetFilePath(), path);
                // The refusal carries the path as given, the link included, and EINVAL.
                EXPECT_EQ(e.GetErrorNumber(), EINVAL);
            }
            done = true;
            // The limit of 4000 ms lies below the reader's 5000 ms wait, so a write that only
            // ended because the reader opened the FIFO fails here.
            EXPECT_LT(::GetTickCount() - start, 4000u) << "the writer waited for a reader";
            reader.Wait();
            struct stat status;
            // Neither the writer nor the reader replaced the FIFO.
            ASSERT_EQ(::stat((unixFolder + "/out.wav").c_str(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        }
    }
}

TEST(WaveWriteToFile, ACompleteWriteReplacesTheOldFile)
{
    const std::string folder = TempPath("-replaced");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\out.wav";
    // The old file is far larger than the new one, so any bytes kept from it would show in the
    // size.
    WriteBytes(path, Bytes(100000, 7));
    Stereo(0, {Sample(65536)}).WriteToFile(path);
    // 48 bytes, one header and one frame, shows that the old file was replaced whole and not
    // overwritten in place.
    EXPECT_EQ(ReadBytes(path).size(), 48u);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"out.wav"});
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

// Writes that the disk refuses surface as write errors, not as a truncated file.
TEST(WaveWriteToFile, AFullDiskIsAWriteError)
{
    // /dev/full refuses every write with ENOSPC.
    const std::string full = "/dev/full";
    for (bool ogg : {false, true}) {
        try {
            if (ogg) {
                Stereo(0, SampleVector(1000, Sample(1 << 30))).WriteToFileAsOgg(full, 0.5f);
            } else {
                Stereo(0, SampleVector(1000, Sample(1 << 30))).WriteToFile(full);
            }
            ADD_FAILURE() << (ogg ? "ogg" : "wav");
        } catch (const WavFileWriteException& e) {
            EXPECT_EQ(e.GetFilePath(), full);
            EXPECT_EQ(e.GetErrorNumber(), ENOSPC);
            // A refused write is reported at the Fatal level.
            EXPECT_EQ(e.GetErrorLevel(), VELKARO::ErrorLevel::Fatal);
        }
    }
}

// ---- Ogg Vorbis ----

struct OggDecoded {
    // Channel count and sample rate from the stream's info.
    int channels = 0;
    long rate = 0;
    // Each comment of the stream, taken with its stated length.
    std::vector<std::string> comments;
    // Decoded 16-bit values, split by channel.
    std::vector<int16_t> left, right;
};

// Decodes a whole Ogg file through libvorbisfile into its info, its comments and 16-bit samples
// per channel.
OggDecoded DecodeOgg(const std::string& path)
{
    OggDecoded d;
    OggFile file(path);
    // -1 asks libvorbisfile for the current logical bitstream.
    const vorbis_info* info = ov_info(file.GetDecoder(), -1);
    d.channels = info->channels;
    d.rate = info->rate;
    const vorbis_comment* comment = ov_comment(file.GetDecoder(), -1);
    for (int i = 0; i < comment->comments; ++i) {
        d.comments.emplace_back(comment->user_comments[i], comment->comment_lengths[i]);
    }
    char buffer[4096];
    int bitstream = 0;
    std::vector<int16_t> values;
    long n;
    // ov_read returns the bytes it decoded, 0 at the end of the stream and a negative value on
    // error. The arguments ask for little-endian, 2-byte, signed samples.
    while ((n = ov_read(file.GetDecoder(), buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0) {
        for (long i = 0; i + 1 < n; i += 2) {
            // Two little-endian bytes form one signed value: low byte first, high byte shifted up
            // by 8.
            values.push_back(static_cast<int16_t>(static_cast<uint8_t>(buffer[i]) | (static_cast<uint8_t>(buffer[i + 1]) << 8)));
        }
    }
    // The loop must have ended at the end of the stream, not on an error.
    EXPECT_EQ(n, 0);
    // The decoded values alternate left and right; an odd value left over at the end is dropped.
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        d.left.push_back(values[i]);
        d.right.push_back(values[i + 1]);
    }
    return d;
}

// Uncentred correlation, the cosine of the angle between the vectors, over their common length. 1
// means the same shape at any scale, and 0 means unrelated.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    double dot = 0, a2 = 0, b2 = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        dot += a[i] * b[i];
        a2 += a[i] * a[i];
        b2 += b[i] * b[i];
    }
    return dot / std::sqrt(a2 * b2);
}

TEST(WaveWriteToFileAsOgg, DecodesBackToItsSource)
{
    // Two different tones, part of them before index 0.
    SampleVector samples;
    for (int64_t i = 0; i < 30000; ++i) {
        // Two sines of different frequency and amplitude, so each channel is recognisable and
        // neither resembles the other.
        samples.push_back(Sample(static_cast<int64_t>(0.6 * 2147483647.0 * std::sin(i * 0.03)),
                                 static_cast<int64_t>(0.3 * 2147483647.0 * std::sin(i * 0.11))));
    }
    const std::string path = TempPath(".ogg");
    // 4141 of the samples lie before index 0.
    Stereo(-4141, samples).WriteToFileAsOgg(path, 0.5f);

    const OggDecoded d = DecodeOgg(path);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.rate, 44100);
    // The encoder writes a single comment.
    EXPECT_EQ(d.comments, std::vector<std::string>{"ENCODER=core\\wave.cpp"});
    // The decoded stream has one value per written sample, those before index 0 included.
    ASSERT_EQ(d.left.size(), samples.size());
    std::vector<double> left, right, sourceLeft, sourceRight;
    for (size_t i = 0; i < samples.size(); ++i) {
        left.push_back(d.left[i]);
        right.push_back(d.right[i]);
        sourceLeft.push_back(static_cast<double>(samples[i].left));
        sourceRight.push_back(static_cast<double>(samples[i].right));
    }
    EXPECT_GT(Correlation(left, sourceLeft), 0.99);
    EXPECT_GT(Correlation(right, sourceRight), 0.99);
    // A low correlation between left and the right source shows the channels are not swapped or
    // mixed.
    EXPECT_LT(std::abs(Correlation(left, sourceRight)), 0.1);
}

TEST(WaveWriteToFileAsOgg, ReadsBackThroughTheKeySoundReader)
{
    SampleVector samples;
    for (int64_t i = 0; i < 4141; ++i) {
        samples.push_back(Sample(static_cast<int64_t>(0.5 * 2147483647.0 * std::sin(i * 0.05))));
    }
    const std::string path = TempPath(".ogg");
    Stereo(0, samples).WriteToFileAsOgg(path, 0.3f);
    // Reads the file back through WaveMaker's general MakeFromFile instead of the raw decoder.
    const auto back = WaveMaker(true).MakeFromFile(path);
    // All 4141 samples come back, none added or lost.
    ASSERT_EQ(back->GetLength(), 4141u);
    std::vector<double> a, b;
    for (size_t i = 0; i < samples.size(); ++i) {
        a.push_back(static_cast<double>(back->At(i).left));
        b.push_back(static_cast<double>(samples[i].left));
    }
    EXPECT_GT(Correlation(a, b), 0.99);
}

TEST(WaveWriteToFileAsOgg, AnEmptyWaveIsAValidStreamWithoutAudio)
{
    const std::string path = TempPath(".ogg");
    Wave().WriteToFileAsOgg(path, 0.5f);
    const OggDecoded d = DecodeOgg(path);
    EXPECT_EQ(d.channels, 2);
    EXPECT_TRUE(d.left.empty());
    // WaveMaker reads the empty stream as a wave of length 0.
    EXPECT_EQ(WaveMaker(true).MakeFromOggFile(path)->GetLength(), 0u);
}

TEST(WaveWriteToFileAsOgg, ValuesBeyondFullScaleReachTheEncoderUnclamped)
{
    // Twice full scale decodes as a clipped square, not as a wrapped value.
    SampleVector samples;
    for (int64_t i = 0; i < 8000; ++i) {
        // A square wave with a half-period of 50 samples at about twice the 32-bit full scale.
        // Samples 0..49 are negative and 50..99 positive. Kept to 32 bits, the value would wrap to
        // near zero.
        samples.push_back(Sample(((i / 50) % 2 ? 1 : -1) * 4294967294LL));
    }
    const std::string path = TempPath(".ogg");
    Stereo(0, samples).WriteToFileAsOgg(path, 0.5f);
    const OggDecoded d = DecodeOgg(path);
    ASSERT_EQ(d.left.size(), samples.size());
    // Sample 125 is in the third half-period (125 / 50 = 2, even, so negative) and must clip to
    // -32768. Sample 175 (175 / 50 = 3, odd) must clip to 32767. Both lie mid-period, away from
    // the edges.
    EXPECT_EQ(d.left[125], -32768);
    EXPECT_EQ(d.left[175], 32767);
}

TEST(WaveWriteToFileAsOgg, AQualityTheEncoderRefusesIsASystemCallError)
{
    const std::string path = TempPath(".ogg");
    try {
        // A quality of -1 is refused by the encoder's setup.
        Wave().WriteToFileAsOgg(path, -1.0f);
        FAIL();
    } catch (const VySystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "vorbis_encode_init_vbr");
        // Error number 0: the failure is a refusal by the encoder, not a failed system call.
        EXPECT_EQ(e.GetErrorNumber(), 0);
        EXPECT_STREQ(e.GetFileName(), "core\\wave");
    }
    // Nothing is left of a stream that was never written.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WaveWriteToFileAsOgg, AMissingFolderIsNotCreated)
{
    const std::string path = TempPath("-nofolder") + "\\x\\out.ogg";
    // The Ogg writer throws an open error when x does not exist, where WriteToFile above made the
    // missing folders.
    EXPECT_THROW(Wave().WriteToFileAsOgg(path, 0.5f), AudioFileOpenException);
}

} // namespace

/*
 * Checks the exception classes raised during conversion. Each row of the parameter table builds
 * one class through a factory lambda and gives the level, message number and arguments it must
 * report. The shared test checks these through ExpectLevelClassAndMessage, then changes the level.
 * The plain tests check the message-only class and an output error built from an open error. They
 * also check that Clone keeps the dynamic class and that the file-access class keeps its errno.
 */
#include "vy_gtest.h"
#include "tests/support/english_messages.h"

#include "common/file_convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_utility.h"

#include <functional>
#include <memory>

using namespace VELKARO;

namespace {

namespace Level = VELKARO::ErrorLevel;
using namespace VyTest;

class Messages : public WithEnglish<::testing::Test> {};

// Each parameter is an ErrorCase: a label used as the test name, a factory, the expected level,
// the message number (0 for none) and the arguments the message is formatted with.
class ConversionError : public WithEnglish<::testing::TestWithParam<ErrorCase>> {};

TEST_P(ConversionError, LevelAndMessage)
{
    const auto& c = GetParam();
    // The factory builds a fresh object for each run, so the level change below cannot leak into
    // another case.
    const auto error = c.make();
    // Every class gives the same what() text, so the class-specific message has to be checked
    // through the text built from the message number.
    EXPECT_STREQ(error->what(), "VyException");
    // No message number: the stored text is the message.
    const std::string text = c.message == 0 ? "as %s given" : StringTable::ID(c.message).GetString();
    // If english.dll had no text for the number, the expected text would be the fallback, and the
    // comparison could pass while checking nothing.
    ASSERT_NE(text, StringTable::GetFallbackText(c.message)) << "english.dll lacks " << c.message;
    ExpectLevelClassAndMessage(c, *error, text);
    // The level is only a starting value: it can be overwritten after construction, even for
    // classes that start at Warning.
    error->SetErrorLevel(Level::Warning);
    EXPECT_EQ(error->GetErrorLevel(), Level::Warning);
}

// Errno 2 is passed to every file-access class below, and each one formats its system text as the
// second argument after the path.
const std::string NoSuchFile = VyUtility::GetErrnoMessage(2);

// The Ogg open error passes -132 as a plain number instead of turning it into errno text.
// BadAllocationException takes its one argument from bad_alloc::what(). The output error takes the
// path and errno of the open error it wraps, but has its own level and message 50053.
INSTANTIATE_TEST_SUITE_P(
    Classes, ConversionError,
    ::testing::Values(
        ErrorCase{"MessageOnlyException", [] { return std::make_shared<MessageOnlyException>("as %s given"); },
                  Level::Warning, 0, {}},
        ErrorCase{"AudioFileOpenException", [] { return std::make_shared<AudioFileOpenException>("a.wav", 2); },
                  Level::NeedFix, 50032, {"a.wav", NoSuchFile}},
        ErrorCase{"WavFileReadException", [] { return std::make_shared<WavFileReadException>("b.wav", 2); },
                  Level::NeedFix, 50033, {"b.wav", NoSuchFile}},
        ErrorCase{"WavFileWriteException", [] { return std::make_shared<WavFileWriteException>("c.wav", 2); },
                  Level::Fatal, 50034, {"c.wav", NoSuchFile}},
        ErrorCase{"OggFileOpenException", [] { return std::make_shared<OggFileOpenException>("d.ogg", -132); },
                  Level::NeedFix, 50035, {"d.ogg", -132}},
        ErrorCase{"OggFileReadException", [] { return std::make_shared<OggFileReadException>("e.ogg"); },
                  Level::NeedFix, 50036, {"e.ogg"}},
        ErrorCase{"InvalidWavFileFormatException",
                  [] { return std::make_shared<InvalidWavFileFormatException>("f.wav", "no fmt chunk"); },
                  Level::NeedFix, 50037, {"f.wav", "no fmt chunk"}},
        ErrorCase{"UnsupportedWavFileFormatException",
                  [] { return std::make_shared<UnsupportedWavFileFormatException>("g.wav", "24 bits"); },
                  Level::NeedFix, 50038, {"g.wav", "24 bits"}},
        ErrorCase{"BadAllocationException", [] { return std::make_shared<BadAllocationException>(std::bad_alloc()); },
                  Level::ImmediatelyAbort, 50039, {std::bad_alloc().what()}},
        ErrorCase{"BmsFileAccessException", [] { return std::make_shared<BmsFileAccessException>("h.bms", 2); },
                  Level::ImmediatelyAbort, 50040, {"h.bms", NoSuchFile}},
        ErrorCase{"InvalidFormatAsBpmHeaderException",
                  [] { return std::make_shared<InvalidFormatAsBpmHeaderException>(); }, Level::NeedFix, 50042, {}},
        ErrorCase{"InvalidFormatAsLongNoteObjectHeaderException",
                  [] { return std::make_shared<InvalidFormatAsLongNoteObjectHeaderException>(); }, Level::NeedFix,
                  50045, {}},
        ErrorCase{"OutputFileAccessException",
                  [] { return std::make_shared<OutputFileAccessException>(AudioFileOpenException("out.wav", 2)); },
                  Level::ImmediatelyAbort, 50053, {"out.wav", NoSuchFile}},
        ErrorCase{"BmsonDataContradictionException",
                  [] { return std::make_shared<BmsonDataContradictionException>("two lines at once"); },
                  Level::ImmediatelyAbort, 50375, {"two lines at once"}},
        ErrorCase{"NumberOfObjectsIsOutOfBmsRangeException",
                  [] { return std::make_shared<NumberOfObjectsIsOutOfBmsRangeException>("2000 sounds"); },
                  Level::ImmediatelyAbort, 50377, {"2000 sounds"}},
        ErrorCase{"BarIsOutOfBmsRangeException", [] { return std::make_shared<BarIsOutOfBmsRangeException>(); },
                  Level::ImmediatelyAbort, 50376, {}},
        ErrorCase{"BmsonObjectIsOutOfBmsonLineRangeException",
                  [] { return std::make_shared<BmsonObjectIsOutOfBmsonLineRangeException>(); }, Level::ImmediatelyAbort,
                  50379, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The stored text comes back unchanged: its '%' is not read as a conversion, because nothing
// formats it.
TEST(MessageOnlyException, TheStoredTextIsTheMessage)
{
    EXPECT_EQ(MessageOnlyException("50% done").GetMessage(), "50% done");
}

TEST_F(Messages, OutputFileAccessTakesTheOpenErrorsPathAndNumber)
{
    // Errno 13 is used so that the path and number checked below cannot match the table's errno 2
    // cases by chance.
    const AudioFileOpenException open("Z:\\out\\x.wav", 13);
    const OutputFileAccessException error(open);
    EXPECT_EQ(error.GetFilePath(), open.GetFilePath());
    EXPECT_EQ(error.GetErrorNumber(), 13);
    // The wrapped open error keeps NeedFix while the output error built from it reports
    // ImmediatelyAbort, so the level belongs to the class and is not copied.
    EXPECT_EQ(open.GetErrorLevel(), VELKARO::ErrorLevel::NeedFix);
    EXPECT_EQ(error.GetErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
    // The message holds the system text of the copied errno, so the number is formatted and not
    // just stored.
    EXPECT_NE(error.GetMessage().find(VyUtility::GetErrnoMessage(13)), std::string::npos);
}

TEST(AudioFileError, ClonesAsItsOwnClass)
{
    const InvalidWavFileFormatException error("a.wav", "short");
    // Clone is called through the concrete object but returns a pointer to the AudioFileError
    // base. The dynamic_cast below shows that the copy is still the derived class, with its detail
    // and path.
    const std::shared_ptr<AudioFileError> copy = error.Clone();
    const auto* same = dynamic_cast<const InvalidWavFileFormatException*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetDetail(), "short");
    EXPECT_EQ(same->GetFilePath(), "a.wav");
    // The same holds for an Ogg class, so Clone is not tied to the WAV branch.
    EXPECT_NE(dynamic_cast<const OggFileOpenException*>(OggFileOpenException("b.ogg", -1).Clone().get()), nullptr);
}

TEST(BmsonException, ClonesAsItsOwnClass)
{
    const NumberOfObjectsIsOutOfBmsRangeException error("many");
    const auto copy = error.Clone();
    const auto* same = dynamic_cast<const NumberOfObjectsIsOutOfBmsRangeException*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetText(), "many");
    // The copy also converts to OutOfBmsRangeException, so the cloned object keeps its
    // intermediate base as well as its own class.
    EXPECT_NE(dynamic_cast<const OutOfBmsRangeException*>(copy.get()), nullptr);
}

TEST(BmsFileAccessException, KeepsItsNumber)
{
    EXPECT_EQ(BmsFileAccessException("x.bms", 13).GetErrorNumber(), 13);
    EXPECT_EQ(BmsFileAccessException("x.bms", 13).GetFilePath(), "x.bms");
}

} // namespace

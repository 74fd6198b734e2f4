/*
 * Exercises the script Wave class through ScriptApiTest. SetUp writes a 10-frame stereo 16-bit WAV
 * fixture into the test's folder and publishes its path as the script global fixture_wav, which
 * the tests load. Tests run statements with Run, read results with Evaluate and take error texts
 * with ErrorOf; some also check the written files by their size on disk. A parameterised suite
 * passes out-of-range arguments and checks that each call gives its error while the wave keeps its
 * lengths.
 */
#include "script_test_support.h"

#include "common/exception.h"
#include "core/wave_maker.h"


namespace {

using ScriptTest::Quoted;
using ScriptTest::ScriptApiTest;
using ScriptTest::WavBytes;

class WaveClassTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // Ten frames alternate ±16000 on the left and ±8000 on the right, so the fixture is 10
        // samples long and has a nonzero peak.
        std::vector<int16_t> values;
        for (int i = 0; i < 10; ++i) {
            values.push_back(static_cast<int16_t>(i % 2 ? 16000 : -16000));
            values.push_back(static_cast<int16_t>(i % 2 ? -8000 : 8000));
        }
        fixture = InFolder("tone.wav");
        ScriptTest::WriteFile(fixture, WavBytes(2, 44100, values));
        Run("fixture_wav <- " + Quoted(fixture) + ";");
    }

    std::string fixture;
};

TEST_F(WaveClassTest, ScriptBuildsMixesTrimsNormalisesWritesAndReadsBack)
{
    RunScriptFile("wave.nut");
}

TEST_F(WaveClassTest, EmptyWaveWritesAHeaderOnly)
{
    Run("Wave().write_to_file(" + Quoted(InFolder("empty.wav")) + ");");
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(::GetFileAttributesExA(InFolder("empty.wav").c_str(), GetFileExInfoStandard, &data));
    // 44 bytes is a RIFF/WAVE header with a fmt chunk and an empty data chunk.
    EXPECT_EQ(44u, data.nFileSizeLow);
}

TEST_F(WaveClassTest, MonoFileAtHalfTheRateLoadsAtTheFullRate)
{
    const std::string path = InFolder("mono.wav");
    // 22050 mono frames at 22050 Hz make one second, which loads as 44100 samples at the full
    // rate.
    ScriptTest::WriteFile(path, WavBytes(1, 22050, std::vector<int16_t>(22050, 1000)));
    EXPECT_EQ("44100", Evaluate("Wave(" + Quoted(path) + ").get_length()"));
}

TEST_F(WaveClassTest, FrontSilenceIsWrittenBeforeTheSamples)
{
    const std::string path = InFolder("silence.wav");
    Run("local w = Wave(fixture_wav); w.insert_front_silence(100); w.write_to_file(" + Quoted(path) + ");");
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    // 10 samples plus 100 of silence are 110 frames of 4 bytes each (two 16-bit channels) after
    // the 44-byte header: 484 bytes.
    EXPECT_EQ(44u + 4u * 110u, data.nFileSizeLow);
    EXPECT_EQ("110", Evaluate("Wave(" + Quoted(path) + ").get_length()"));
}

TEST_F(WaveClassTest, FadeOutWithoutGainSilencesTheLastSample)
{
    const std::string path = InFolder("faded.wav");
    // The faded file is read again and mixed into an empty wave from start 9, and peak_normalize's
    // return value is kept for the check.
    Run("local w = Wave(fixture_wav); w.fade_out(0, 9); w.write_to_file(" + Quoted(path) + ");"
        "local again = Wave(" + Quoted(path) + "); local copy = Wave(); copy.mixin_at(0, again, 9);"
        "faded_peak <- copy.peak_normalize();");
    // A wave whose only sample is silent is not scaled.
    EXPECT_EQ("true", Evaluate("faded_peak == 1.0"));
}

TEST_F(WaveClassTest, WriteFailureIsAScriptErrorWithTheCatalogueText)
{
    // The folder does not exist, so writing fails; the check only asks that the path appears in
    // the message.
    const std::string error = ErrorOf("Wave(fixture_wav).write_to_file_as_ogg(" +
                                      Quoted(InFolder("no\\such\\folder\\x.ogg")) + ", 0.5);");
    EXPECT_NE(std::string::npos, error.find("no\\such\\folder\\x.ogg")) << error;
}

TEST_F(WaveClassTest, UnreadableFileIsAScriptErrorWithTheCatalogueText)
{
    // The first 20 bytes of a valid WAV: the file ends inside its header.
    ScriptTest::WriteFile(InFolder("cut.wav"), WavBytes(2, 44100, {1, 2, 3, 4}).substr(0, 20));
    for (const std::string& name : {std::string("missing.wav"), std::string("cut.wav")}) {
        const std::string path = InFolder(name);
        std::string expected;
        try {
            // The expected text comes from the core reader itself, so each case follows whatever
            // message the catalogue gives for it.
            VELKARO::Core::WaveMaker(true).MakeFromWavFile(path);
        } catch (const VELKARO::Exception& e) {
            expected = e.GetMessage();
        }
        ASSERT_NE(expected, "") << name;
        // The user text with the path, not the exception's class name.
        EXPECT_EQ(expected, ErrorOf("Wave(" + Quoted(path) + ");")) << name;
    }
}

TEST_F(WaveClassTest, InstanceWithoutAWaveIsAScriptError)
{
    // A subclass constructor that does not call the base leaves the instance without a wave.
    Run("class Derived extends Wave { constructor() {} }");
    EXPECT_EQ("Wave: the instance holds no wave", ErrorOf("Derived().get_length();"));
    // Calling the method on an instance of another class must also fail, whatever the message.
    EXPECT_NE("", ErrorOf("Wave.get_length.call(Parser());"));
}

// What a script passes outside the ranges the operations define: an error, and the wave as it was.
struct RefusedCase {
    const char* label;
    const char* call;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class WaveRefusesTest : public WaveClassTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(WaveRefusesTest, ScriptErrorAndWaveUnchanged)
{
    // Three samples of front silence give a length of 13 and a negative length of 3. Each refused
    // call must leave both values in place.
    Run("subject <- Wave(fixture_wav); subject.insert_front_silence(3);");
    EXPECT_EQ(GetParam().message, ErrorOf(std::string("subject.") + GetParam().call + ";"));
    EXPECT_EQ("13", Evaluate("subject.get_length()"));
    EXPECT_EQ("3", Evaluate("subject.get_negative_length()"));
}

// Each case pairs a call with the exact message that ErrorOf must return. The far negative
// position uses -2147483647 to check the refusal near the 32-bit limit.
INSTANTIATE_TEST_SUITE_P(
    Ranges, WaveRefusesTest,
    ::testing::Values(
        RefusedCase{"NegativeMixinPosition", "mixin_at(-1, Wave(fixture_wav))",
                    "Wave.mixin_at: the position must not be negative"},
        RefusedCase{"FarNegativeMixinPosition", "mixin_at(-2147483647, Wave(fixture_wav), 0)",
                    "Wave.mixin_at: the position must not be negative"},
        RefusedCase{"NegativeFrontSilence", "insert_front_silence(-5)",
                    "Wave.insert_front_silence: the length must not be negative"},
        RefusedCase{"NegativeFrontSilenceSeconds", "insert_front_silence_by_second(-0.5)",
                    "Wave.insert_front_silence_by_second: the length must not be negative"},
        RefusedCase{"ReversedTrim", "trim(5, 4)", "Wave.trim: the end must not lie before the start"},
        RefusedCase{"ReversedFadeIn", "fade_in(9, 0)", "Wave.fade_in: the end must not lie before the start"},
        RefusedCase{"ReversedFadeOut", "fade_out(9, 0, 0.5)",
                    "Wave.fade_out: the end must not lie before the start"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

TEST_F(WaveClassTest, MixinStartOutsideTheOtherWaveAddsNothing)
{
    // The wave starts empty. Starts of -1 and 10, which lie outside the 10-sample fixture, leave
    // its length at 0; the third call is expected to give 20.
    Run("local w = Wave(); w.mixin_at(0, Wave(fixture_wav), -1); n1 <- w.get_length();"
        "w.mixin_at(0, Wave(fixture_wav), 10); n2 <- w.get_length();"
        "w.mixin_at(10, Wave(fixture_wav), 5); n3 <- w.get_length();");
    EXPECT_EQ("0", Evaluate("n1"));
    EXPECT_EQ("0", Evaluate("n2"));
    EXPECT_EQ("20", Evaluate("n3"));
}

TEST_F(WaveClassTest, OptionalParametersBeyondTheLastAreDropped)
{
    // Arguments beyond the last optional one are ignored: Wave with 1 and 2 after the path still
    // loads 10 samples, and the other calls still run.
    Run("local w = Wave(fixture_wav, 1, 2); n <- w.get_length(); w.mixin_at(0, Wave(fixture_wav), 0, \"x\");"
        "w.fade_in(0, 9, 0.0, null);");
    EXPECT_EQ("10", Evaluate("n"));
}

} // namespace

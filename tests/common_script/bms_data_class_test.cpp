/*
 * Checks the script-side BmsData class against a chart parsed from disk and against one built
 * natively. The fixture writes a valid chart and a broken one into the test folder. The broken one
 * has a non-numeric BPM, a RANDOM/IF block and a channel with a bad character. Both paths are
 * stored as the root slots chart_path and broken_path before each test. The tests cover a script
 * file run on the fixture, an instance keeping a native chart alive, replacing the root class, an
 * instance with no chart, and calling a method with the wrong kind of object.
 */
#include "script_test_support.h"

#include "base/bms_data.h"

namespace {

using ScriptTest::Quoted;
using ScriptTest::ScriptApiTest;

class BmsDataClassTest : public ScriptApiTest {
protected:
    void SetUp() override
    {
        // The base setup comes first, because InFolder and Run below rely on it.
        ScriptApiTest::SetUp();
        chart = InFolder("fixture.bms");
        ScriptTest::WriteFile(chart, "#TITLE Script fixture\r\n#BPM 120\r\n#WAV0Z a.wav\r\n#WAVZZ z.wav\r\n"
                                     "#BPM01 150.5\r\n#STOP01 48\r\n#00111:0Z0Z\r\n#00112:ZZ\r\n"
                                     "#00108:01\r\n#00109:01\r\n");
        broken = InFolder("broken.bms");
        ScriptTest::WriteFile(broken, "#BPM fast\r\n#RANDOM 2\r\n#IF 1\r\n#00111:0101\r\n#ENDIF\r\n#00211:zz!\r\n");
        Run("chart_path <- " + Quoted(chart) + "; broken_path <- " + Quoted(broken) + ";");
    }

    std::string chart;
    std::string broken;
};

TEST_F(BmsDataClassTest, ScriptParsesTheFixtureChartAndReadsItsSnapshot)
{
    RunScriptFile("chart.nut");
}

TEST_F(BmsDataClassTest, NativeChartBecomesAnInstanceOnTheStack)
{
    auto model = std::make_shared<VELKARO::BL::BmsData>();
    model->path = "native.bms";
    model->headers["GENRE"] = "test";
    model->wav.Set(VELKARO::BL::Word(7), "seven.wav");
    {
        VySquirrel::StackKeeper keeper(vm);
        VELKARO::ScriptApi::CallBmsDataConstructorAndPushIt(vm, model);
        VySquirrel::Object instance = vm.GetObjectOfTop(true);
        // The instance is stored as a root slot, so it outlives the stack entries pushed inside
        // this block.
        vm.NewSlotOfRootTableByString("native", [&] { vm.PushObject(instance); });
    }
    // The instance holds its own reference: the chart outlives the caller's pointer.
    std::weak_ptr<VELKARO::BL::BmsData> watch = model;
    // Dropping the test's pointer leaves the script instance as the only owner, so the chart must
    // still be alive.
    model.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ("native.bms", Evaluate("native.path"));
    EXPECT_EQ("test", Evaluate("native.headers.GENRE"));
    // Word 7, set natively, reads as index 7 of wav_array.
    EXPECT_EQ("seven.wav", Evaluate("native.wav_array[7]"));
    Run("native = null;");
    // Clearing the slot and collecting garbage release the instance, and with it the last
    // reference to the chart.
    vm.GetNativeAPI().CollectGarbage();
    EXPECT_TRUE(watch.expired());
}

TEST_F(BmsDataClassTest, ReplacedRootClassIsWhatParseCalls)
{
    Run("class Other extends BmsData { tag = \"other\"; } ::BmsData <- Other;");
    // parse looks up ::BmsData when it runs, so the replacing class builds the result.
    EXPECT_EQ("other", Evaluate("Parser().parse(chart_path).tag"));
}

TEST_F(BmsDataClassTest, InstanceWithoutAChartIsAScriptError)
{
    // This constructor skips the base constructor, so no chart is ever attached.
    Run("class Derived extends BmsData { constructor() {} }");
    EXPECT_EQ("BmsData: the instance holds no chart", ErrorOf("Derived().convert_to_file_format();"));
}

TEST_F(BmsDataClassTest, MethodsOnAnotherClassFailTheTypeTagCheck)
{
    const std::string error = ErrorOf("BmsData.convert_to_file_format.call(Parser());");
    // Passing a Parser instance as this fails the instance check before the method body runs, and
    // the error must start with the callback prefix.
    EXPECT_EQ(0u, error.find("Error in callback: sq_getinstanceup:")) << error;
}

} // namespace

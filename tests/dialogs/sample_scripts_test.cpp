// The sample scripts that ship beside the converter, run in a real machine from beside the
// test program, as the converter runs them.
#include "vy_gtest.h"
#include "core/conversion_fixture.h"

#include "base/chart_convert_exception.h"
#include "base/word.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "core/convert_parameter.h"
#include "core/converter.h"
#include "core/wave.h"
#include "dialogs/entry.h"
#include "dialogs/main_squirrel_vm.h"
#include "vyl/vy_path.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using VELKARO::Core::ConvertParameter;
using VELKARO::Core::Converter;
using VELKARO::Mainstay::Entry;
using VELKARO::Mainstay::SquirrelVM;
using Maker = VySubMenuCommandMaker;
using Tag = SquirrelVM::TagName;

// Charts and key sounds are read from the source tree; tests that convert work on copies made by
// CopyDemo, so nothing is written here.
const std::string Demo = std::string(VY_TEST_SOURCE_DIR) + "/samples/demo";

std::string ProgramFile(const std::string& name)
{
    // The scripts are looked for in the test program's own folder and joined with a backslash,
    // since the machine loads them from beside the executable, as the converter does.
    return VyPath::GetExecutingDirectory() + "\\" + name;
}

// A machine with the sample scripts loaded in the converter's order; a converter, when given,
// gets its instance before velkaro.class.nut runs, as in a conversion.
class SampleScripts : public ::testing::Test {
protected:
    // The order matters: the language library first so texts exist, then the base script, then the
    // mainstay setup, then the converter object, then the class script. A script error becomes a
    // non-fatal failure, so Load returns and the test goes on with a partly loaded machine.
    void Load(Converter* converter)
    {
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        vm.Initialize();
        // Everything the scripts print is appended to printed, in order, and is never cleared, so
        // later checks search all output of the test.
        vm.SetOutputFunction([this](const std::string& text) { printed += text; });
        try {
            vm.DoFile(ProgramFile(SquirrelVM::BaseScriptName), false);
            vm.InitializeForMainstay();
            if (converter) {
                vm.CallConverterConstructor(*converter);
            }
            vm.DoFile(ProgramFile(SquirrelVM::ClassScriptName), false);
        } catch (const VySquirrel::Exception& e) {
            ADD_FAILURE() << e.GetMessage();
        }
    }

    // gtest builds a new fixture for each test, so each test gets its own machine and scripts
    // never carry state between tests.
    SquirrelVM vm{nullptr};
    std::string printed;
};

class MainWindowScripts : public SampleScripts {
protected:
    void SetUp() override
    {
        Load(nullptr);
        // An entry must be built in the machine before column or dialog functions are called on
        // it; tests that use other entries push them first.
        vm.CallEntryConstructorAndPushIt(&demo);
    }
    // Initialised before SetUp runs; it names the chart in the source tree, so tests here only
    // read it.
    Entry demo{Demo + "/demo.bms"};
};

TEST_F(MainWindowScripts, ColumnsShowTheChartsHeaders)
{
    // Asserted, because every index below assumes that group 0 is the chart group.
    ASSERT_EQ(vm.GetColumnGroupNames(), (std::vector<std::string>{"Chart"}));
    EXPECT_EQ(vm.GetColumnNamesFromColumnGroupIndex(0), (std::vector<std::string>{"Title", "Artist", "Level", "Path"}));
    // Cell indices start at 1 while group indices start at 0: cell 1 is Title, 2 Artist, 3 Level
    // and 4 Path, and the level comes back as text.
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 1, &demo), "Demo chart");
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 2, &demo), "velkaro");
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 3, &demo), "1");
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 4, &demo), demo.GetPath());
    ASSERT_TRUE(vm.HasFirstColumn());
    EXPECT_EQ(vm.GetFirstColumnName(), "File");
    EXPECT_EQ(vm.CallFirstColumnDisplayCell(&demo), "demo.bms");
}

TEST_F(MainWindowScripts, ColumnsCompareByTheirValues)
{
    const std::string folder = VyTest::MakeTempDirectory("sample-compare");
    // The pair tells the orders apart: as text "Zeta" sorts after "Alpha", giving 1, but level 9
    // sorts before 10, giving -1, where text order would put "9" after "10". For paths, "nine.bms"
    // sorts before "ten.bms".
    VyTest::WriteBytes(folder + "\\nine.bms", "#TITLE Zeta\r\n#PLAYLEVEL 9\r\n");
    VyTest::WriteBytes(folder + "\\ten.bms", "#TITLE Alpha\r\n#PLAYLEVEL 10\r\n");
    Entry nine(folder + "\\nine.bms");
    Entry ten(folder + "\\ten.bms");
    vm.CallEntryConstructorAndPushIt(&nine);
    vm.CallEntryConstructorAndPushIt(&ten);
    EXPECT_EQ(vm.CallColumnCompare(0, 1, &nine, &ten), 1) << "titles as text";
    EXPECT_EQ(vm.CallColumnCompare(0, 3, &nine, &ten), -1) << "levels as numbers";
    EXPECT_EQ(vm.CallColumnCompare(0, 4, &nine, &ten), -1) << "paths";
    // The first column compares file names, so "ten.bms" against "nine.bms" gives 1.
    EXPECT_EQ(vm.CallFirstColumnCompare(&ten, &nine), 1);
}

TEST_F(MainWindowScripts, EntryDialogRowsAndProcessorMenu)
{
    const auto rows = vm.GetEntryDialogListItems(&demo);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>("Title", "Demo chart")));
    EXPECT_EQ(rows.back().first, "Objects");

    // One top-level submenu named Chart, whose three children are checked by type: an item, then a
    // separator.
    auto maker = vm.GetSubMenuCommandMakerOfEntryProcessors();
    ASSERT_EQ(maker.GetElements().size(), 1u);
    auto* chart = dynamic_cast<Maker::SubMenu*>(maker.GetElements()[0].get());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->name, "Chart");
    ASSERT_EQ(chart->children.size(), 3u);
    auto* print = dynamic_cast<Maker::Item*>(chart->children[0].get());
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->GetName(), "Print the key sounds");
    EXPECT_NE(dynamic_cast<Maker::Separator*>(chart->children[1].get()), nullptr);

    maker.SetMenuCreatedCallback([](VySubMenuCommand&) {});
    VySubMenuCommand menu = maker.MakeMenu();
    // Only the item data is asked for, and cbSize must hold the structure's size for the call to
    // accept it.
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    menu.GetSubMenu(0).GetItem(0).GetInfo(&info);
    ASSERT_NE(info.dwItemData, 0u);
    // The item data holds the address of the script object for the command, which is run here with
    // the demo chart as its entry.
    vm.CallExecuteOf(*reinterpret_cast<VySquirrel::Object*>(info.dwItemData), &demo);
    // The demo's key sounds lie beside its chart, so the print lists them without the missing
    // mark.
    EXPECT_NE(printed.find("01 kick.wav\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("(missing)"), std::string::npos) << printed;
}

// One conversion with the hooks that decide the paths and report errors, on this thread.
class ConversionScripts : public SampleScripts {
protected:
    // Each call builds a fresh converter from parameter and reloads the machine against it; the
    // hooks hand the parsed chart to the script, take the output and key-sound paths from script
    // callbacks, and route errors to script handlers.
    void Convert()
    {
        Converter converter(parameter);
        Load(&converter);
        auto& callbacks = converter.callbacks;
        callbacks.chart_parsed_callback = [this](Converter& c, VELKARO::BL::Parser::Parser&) {
            vm.SetBmsDataToConverterObject(c);
        };
        callbacks.decide_output_file_path_callback = [this](Converter& c) {
            VySquirrel::StackKeeper keeper(vm);
            vm.CallCallbackFunctionAndPushReturnValue(Tag::decide_output_file_path, c);
            // The callback's return value is on top of the stack, at index -1.
            c.SetOutputFilePath(vm.GetStringAt(-1));
            vm.SetOutputFilePathToConverterObject(c);
        };
        callbacks.decide_audio_file_path_callback = [this](Converter& c, const std::string& name) {
            VySquirrel::StackKeeper keeper(vm);
            vm.CallCallbackFunctionAndPushReturnValue(Tag::decide_audio_file_path, c, name);
            audioPaths.push_back(vm.GetStringAt(-1));
            // Each key-sound path is recorded in the order the converter asks for it; Convert
            // never clears the list.
            c.SetAudioFilePath(audioPaths.back());
        };
        callbacks.exception_occurred_callback = [this](Converter& c, VELKARO::ConvertException& error) {
            VySquirrel::StackKeeper keeper(vm);
            // Chart description errors go to the parser handler, which can report their line; any
            // other conversion error goes to the general handler.
            if (auto* description = dynamic_cast<VELKARO::ConvertBmsDescriptionException*>(&error)) {
                vm.CallBmsDescriptionExceptionConstructorAndPushIt(*description);
                vm.CallCallbackFunctionAndPushReturnValue(Tag::parser_exception_occurred, c, *description);
            } else {
                vm.CallConvertExceptionConstructorAndPushIt(error);
                vm.CallCallbackFunctionAndPushReturnValue(Tag::exception_occurred, c, error);
            }
        };
        try {
            converter.Convert();
        } catch (const VySquirrel::Exception& e) {
            ADD_FAILURE() << e.GetMessage();
        }
        // Read after every run, so a later Convert in the same test replaces it.
        outputPath = converter.GetOutputFilePath();
    }

    // A copy of the demo chart with its key sounds in a folder of this test's own.
    std::string CopyDemo()
    {
        // The folder is named after the current test, so tests never share files.
        const std::string folder =
            VyTest::MakeTempDirectory(std::string("sample-") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* name : {"demo.bms", "kick.wav", "snare.wav", "hat.wav", "bass_c.wav", "bass_g.wav",
                                 "lead_c.wav", "lead_e.wav", "lead_g.wav", "pad.wav"}) {
            VyTest::WriteBytes(folder + "\\" + name, VyTest::ReadBytes(Demo + "/" + name));
        }
        // Outputs of an earlier run are removed, so numbering of free names starts again from
        // demo.wav.
        for (const char* name : {"demo.wav", "demo.1.wav", "Demo chart velkaro.ogg"}) {
            ::DeleteFileA((folder + "\\" + name).c_str());
        }
        parameter.input_file_path = folder + "\\demo.bms";
        return folder;
    }

    ConvertParameter parameter;
    std::vector<std::string> audioPaths;
    std::string outputPath;
};

TEST_F(ConversionScripts, KeySoundsComeFromTheChartsFolderAndOutputIsNamedAfterIt)
{
    const std::string folder = CopyDemo();
    Convert();
    EXPECT_EQ(outputPath, folder + "\\demo.wav");
    EXPECT_TRUE(VyTest::FileExists(outputPath));
    ASSERT_EQ(audioPaths.size(), 9u);
    EXPECT_EQ(audioPaths[0], folder + "\\kick.wav");
    EXPECT_EQ(audioPaths[8], folder + "\\pad.wav");

    // The parameter set never overwrites by default: the next name is free.
    audioPaths.clear();
    // demo.wav exists now, so the name that is never overwritten moves on to demo.1.wav; with
    // overwriting allowed the plain name comes back.
    Convert();
    EXPECT_EQ(outputPath, folder + "\\demo.1.wav");
    parameter.never_overwrite_output_file = false;
    Convert();
    EXPECT_EQ(outputPath, folder + "\\demo.wav");
}

TEST_F(ConversionScripts, TheTemplateDecidesTheOutputWithUnusableCharactersRemoved)
{
    const std::string folder = CopyDemo();
    parameter.output_as_ogg = true;
    // With TITLE "Demo chart" and ARTIST "velkaro", the template gives "Demo chart <velkaro>.ogg"
    // in the chart's folder; the angle brackets are dropped as unusable in a file name.
    parameter.output_file_template = "%dirname%{%input%}%\\%header%(\"TITLE\") <%header%(\"ARTIST\")>.%auto_extension%";
    Convert();
    EXPECT_EQ(outputPath, folder + "\\Demo chart velkaro.ogg");
    EXPECT_TRUE(VyTest::FileExists(outputPath));
}

TEST_F(ConversionScripts, AMissingKeySoundIsTakenWithTheOtherExtension)
{
    const std::string folder = CopyDemo();
    // shipped.wav exists only as .ogg, named.ogg only as .wav, and nowhere.wav in neither form.
    VyTest::WriteBytes(parameter.input_file_path,
                       "#BPM 120\r\n#WAV01 shipped.wav\r\n#WAV02 named.ogg\r\n#WAV03 nowhere.wav\r\n"
                       "#00111:010203\r\n");
    VELKARO::Core::Wave silence;
    silence.GetPositiveHalf().resize(4410, VELKARO::Core::Sample());
    silence.WriteToFileAsOgg(folder + "\\shipped.ogg", 0.5f);
    VyTest::WriteBytes(folder + "\\named.wav", VyTest::MakeClickWav(100, 1000));
    Convert();
    // Paths follow the order 01, 02, 03; a sound found in neither form keeps its own name.
    EXPECT_EQ(audioPaths, (std::vector<std::string>{folder + "\\shipped.ogg", folder + "\\named.wav",
                                                     folder + "\\nowhere.wav"}));
    EXPECT_NE(printed.find("nowhere.wav"), std::string::npos) << "the missing sound is reported: " << printed;
}

TEST_F(ConversionScripts, ChartErrorsArePrintedWithTheirLine)
{
    CopyDemo();
    // Counting lines from 1 (BPM 1, WAV01 2, 00111 3), the error is expected on the fourth line.
    VyTest::WriteBytes(parameter.input_file_path, "#BPM 120\r\n#WAV01 kick.wav\r\n#00111:0100\r\n#00112:0Z00\r\n");
    Convert();
    EXPECT_NE(printed.find("line 4: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("] line 4: "), std::string::npos) << "with its level: " << printed;
}

} // namespace

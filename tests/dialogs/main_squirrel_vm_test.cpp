/*
 * Tests the script machine's Main table as the program binds it. This covers the Entry and
 * Converter script classes, the ConvertParameter snapshot and the callback table of hooks. Tests
 * drive the machine through the fixture's helpers: Run executes script, Evaluate returns an
 * expression as text, ErrorOf returns a statement's script error, and Expose binds a native Entry
 * to a root-table name. MainTable works on a fresh machine. Hooks first builds the converter's
 * script instance, since hook calls without one fail. Several tests also check that native calls
 * leave the stack top as they found it.
 */
#include "main_squirrel_vm_test_support.h"

#include "base/word.h"
#include "core/convert_parameter.h"
#include "core/converter.h"
#include "dialogs/entry.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using MainstayTest::MainVMTest;
using VELKARO::Core::ConvertParameter;
using VELKARO::Core::Converter;
using VELKARO::Mainstay::Entry;
using VELKARO::Mainstay::SquirrelVM;

class MainTable : public MainVMTest {};

TEST_F(MainTable, StartsEmpty)
{
    EXPECT_TRUE(vm.GetColumnGroupNames().empty());
    EXPECT_FALSE(vm.HasFirstColumn());
    Entry entry("a.bms");
    vm.CallEntryConstructorAndPushIt(&entry);
    EXPECT_TRUE(vm.GetEntryDialogListItems(&entry).empty());
    EXPECT_TRUE(vm.GetSubMenuCommandMakerOfEntryProcessors().GetElements().empty());
    // entry_processors exists from the start as an unnamed SubMenu with no elements.
    EXPECT_EQ(Evaluate("Main.entry_processors.name"), "");
    EXPECT_EQ(Evaluate("Main.entry_processors instanceof SubMenu"), "true");
}

TEST_F(MainTable, CallbackTableHoldsEveryHookAsNull)
{
    Run("hook_names <- []; foreach (k, v in Main.callback_table) { if (v == null) hook_names.append(k); }");
    // Every hook starts as a key holding null, 23 of them. Each TagName is such a key, and a null
    // slot counts as absent for HasTagNameInCallbackTable.
    EXPECT_EQ(Evaluate("hook_names.len()"), "23");
    for (const SquirrelVM::TagName* tag : SquirrelVM::TagName::All()) {
        EXPECT_FALSE(vm.HasTagNameInCallbackTable(*tag)) << tag->Get();
        EXPECT_EQ(Evaluate(std::string("\"") + tag->Get() + "\" in Main.callback_table"), "true") << tag->Get();
    }
}

TEST_F(MainTable, ParameterSnapshotHasEveryFieldWithTheNativeValues)
{
    ConvertParameter common;
    common.input_file_path = "C:\\charts\\a.bms";
    common.name = "mine";
    common.volume = 80;
    common.ogg_base_quality = 0.25;
    vm.SetCommonParameter(&common);
    Run("p <- Main.get_common_parameter();");
    struct Case {
        const char* slot;
        const char* expected;
    };
    // The first four fields carry the values set above; the rest show the values of a default
    // ConvertParameter.
    const Case cases[] = {
        {"input_file_path", "C:\\charts\\a.bms"},
        {"name", "mine"},
        {"volume", "80"},
        {"ogg_base_quality", "0.25"},
        {"normalize_kind", "0"},
        {"immediately_abort_error_level", "1"},
        {"delay_abort_error_level", "2"},
        {"read_as_utf8", "false"},
        {"normalize_over_ppm", "100"},
        {"triming_end_bar_number", "999"},
        {"insert_front_silence_second", "0.7"},
        {"usable_memory_mega_byte_size", "0"},
        {"after_process_wait_for_process_exit", "false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Evaluate(std::string("p.") + c.slot), c.expected) << c.slot;
    }
    Run("class_slots <- 0; foreach (k, v in Main.ConvertParameter) { ++class_slots; }");
    // The script class has 37 slots, more than the fields listed here, so this count catches a
    // field added on one side only.
    EXPECT_EQ(Evaluate("class_slots"), "37");
    // A snapshot: changing it changes nothing native, and the next one has the native values.
    Run("p.volume = 5;");
    // Writing to the snapshot did not reach the native parameter, and a fresh snapshot still reads
    // 80.
    EXPECT_EQ(common.volume, 80);
    EXPECT_EQ(Evaluate("Main.get_common_parameter().volume"), "80");
}

TEST_F(MainTable, ConversionMachineHasNoCommonParameter)
{
    // With no SetCommonParameter call, the getter gives null.
    EXPECT_EQ(Evaluate("Main.get_common_parameter() == null"), "true");
}

TEST_F(MainTable, EntryCompareOrdersPathsByByte)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    };
    // Paths compare as unsigned bytes. "A" (0x41) sorts before "a" (0x61), giving -1. In
    // "a\xE0.bms" against "a.bms" the second bytes are 0xE0 and '.' (0x2E), and 0xE0 is greater,
    // giving 1; a signed comparison would give -1.
    const Case cases[] = {
        {"a.bms", "b.bms", "-1"}, {"b.bms", "a.bms", "1"}, {"a.bms", "a.bms", "0"}, {"A.bms", "a.bms", "-1"},
        {"a\xE0.bms", "a.bms", "1"},
    };
    for (const Case& c : cases) {
        Entry a(c.a);
        Entry b(c.b);
        Expose("ea", a);
        Expose("eb", b);
        EXPECT_EQ(Evaluate("Main.Entry.compare(ea, eb)"), c.expected) << c.a << " " << c.b;
    }
}

TEST_F(MainTable, EntryInstanceCarriesThePathAndTheIndividualParameter)
{
    Entry entry("C:\\charts\\x.bms");
    Expose("e", entry);
    EXPECT_EQ(Evaluate("e.path"), "C:\\charts\\x.bms");
    // Stays null until SetIndividualParameter; after it, the same instance reads the new value 42.
    EXPECT_EQ(Evaluate("e.get_individual_parameter() == null"), "true");
    ConvertParameter own;
    own.volume = 42;
    entry.SetIndividualParameter(own);
    EXPECT_EQ(Evaluate("e.get_individual_parameter().volume"), "42");
}

TEST_F(MainTable, ParseOnceWrapsTheExistingChartAgainAfterBmsDataIsCleared)
{
    Entry entry("Z:\\nowhere\\missing.bms");
    Expose("e", entry);
    // A missing file still gives a chart, at level 0.
    Run("e.parse_as_bms_data_once();");
    EXPECT_EQ(Evaluate("e.bms_data.most_serious_error_level"), "0");
    const auto chart = entry.GetBmsData();
    // Any non-null value, here 7, makes parse_as_bms_data_once leave the slot untouched.
    Run("e.bms_data = 7; e.parse_as_bms_data_once();");
    EXPECT_EQ(Evaluate("e.bms_data"), "7");
    Run("e.bms_data = null; e.parse_as_bms_data_once();");
    // With the slot cleared, the once-call wraps the chart the Entry already holds instead of
    // reading the file; the pointer stays the same. parse_as_bms_data, by contrast, reads again
    // and replaces it.
    EXPECT_EQ(entry.GetBmsData(), chart) << "the file was read again";
    EXPECT_EQ(Evaluate("e.bms_data.path"), "Z:\\nowhere\\missing.bms");
    Run("e.parse_as_bms_data();");
    EXPECT_NE(entry.GetBmsData(), chart);
}

TEST_F(MainTable, NativeCallsHonourAScriptClassThatOverridesThem)
{
    // Main.Entry is replaced before Expose, so the exposed instance is made from Counting.
    Run("class Counting extends Main.Entry { calls = 0; function parse_as_bms_data_once() { ++calls; } }"
        " Main.Entry = Counting;");
    Entry entry("a.bms");
    Expose("e", entry);
    vm.CallParseAsBmsDataOnce(&entry);
    vm.CallParseAsBmsDataOnce(&entry);
    // The native call went through the script method, twice, so the override ran and no chart was
    // ever read.
    EXPECT_EQ(Evaluate("e.calls"), "2");
    EXPECT_FALSE(entry.GetBmsData());
}

TEST_F(MainTable, AKeptEntryInstanceFailsWithAScriptErrorOnceItsEntryIsGone)
{
    auto entry = std::make_unique<Entry>("a.bms");
    Expose("kept", *entry);
    Entry other("b.bms");
    Expose("other", other);
    entry.reset();
    for (const char* statement : {"kept.parse_as_bms_data();", "kept.parse_as_bms_data_once();",
                                  "kept.get_individual_parameter();", "Main.Entry.compare(kept, other);"}) {
        // Each method that needs the native Entry fails with this message once the Entry is
        // destroyed, while the path slot is still readable from the instance.
        EXPECT_EQ(ErrorOf(statement), "Entry: the entry of this instance no longer exists") << statement;
    }
    EXPECT_EQ(Evaluate("kept.path"), "a.bms");
}

TEST_F(MainTable, AnEntryOrConverterWithoutInstanceIsAScriptError)
{
    Entry entry("a.bms");
    // No constructor call was made, so the Entry and the converter have no script instance, and
    // each call throws.
    EXPECT_THROW(vm.CallParseAsBmsData(&entry), VySquirrel::Exception);
    EXPECT_THROW(vm.CallParseAsBmsDataOnce(&entry), VySquirrel::Exception);
    Converter converter{ConvertParameter()};
    EXPECT_THROW(vm.SetOutputFilePathToConverterObject(converter), VySquirrel::Exception);
    EXPECT_THROW(vm.SetBmsDataToConverterObject(converter), VySquirrel::Exception);
    Run("Main.callback_table.before_parse = function(c) {};");
    EXPECT_THROW(vm.CallCallbackFunctionAndPushReturnValue(SquirrelVM::TagName::before_parse, converter),
                 VySquirrel::Exception);
}

TEST_F(MainTable, ConstructorCallersLeaveTheStackAsTheyFoundIt)
{
    const auto top = vm.GetNativeAPI().GetTop();
    std::vector<std::unique_ptr<Entry>> entries;
    for (int i = 0; i < 100; ++i) {
        entries.push_back(std::make_unique<Entry>("e" + std::to_string(i) + ".bms"));
        // The loop runs 100 times, and despite the name each call leaves the stack top where it
        // was, as 444 checks.
        vm.CallEntryConstructorAndPushIt(entries.back().get());
    }
    Converter converter{ConvertParameter()};
    vm.CallConverterConstructor(converter);
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top);
    ASSERT_TRUE(entries[57]->GetScriptObject());
    {
        // Restores the stack top when the block ends, so the pushes inside it do not shift the
        // count checked at 453.
        VySquirrel::StackKeeper keeper(vm);
        vm.PushObject(*entries[57]->GetScriptObject());
        vm.GetByStringFromTop("path");
        EXPECT_EQ(vm.GetStringAt(-1), "e57.bms");
    }
    vm.CallConvertParameterConstructorAndPushIt(ConvertParameter());
    // Unlike the calls above, this constructor leaves exactly one value, the new parameter, on the
    // stack.
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top + 1);
}

TEST_F(MainTable, ConverterInstanceIsMadeFromTheClassOfItsTime)
{
    ConvertParameter parameter;
    parameter.input_file_path = "in.bms";
    Converter converter(parameter);
    vm.CallConverterConstructor(converter);
    Run("class Later extends Main.Converter { marker = 1; } Main.Converter = Later;");
    ASSERT_TRUE(converter.GetScriptObject());
    vm.NewSlotOfRootTableByString("c", [&] { vm.PushObject(*converter.GetScriptObject()); });
    // The instance keeps the class it was made from; replacing Main.Converter afterwards does not
    // change it.
    EXPECT_EQ(Evaluate("c instanceof Later"), "false");
    EXPECT_EQ(Evaluate("c.parameter.input_file_path"), "in.bms");
    // output_file_path is null until the native path is set and then copied across by
    // SetOutputFilePathToConverterObject at 472.
    EXPECT_EQ(Evaluate("c.output_file_path == null"), "true");
    Run("t <- c.get_processing_time();");
    EXPECT_EQ(Evaluate("typeof t"), "float");
    EXPECT_EQ(Evaluate("t >= 0.0"), "true");
    converter.SetOutputFilePath("out.wav");
    vm.SetOutputFilePathToConverterObject(converter);
    EXPECT_EQ(Evaluate("c.output_file_path"), "out.wav");
}

TEST_F(MainTable, TranslateTemplatePathNeedsAChart)
{
    // With null in place of a chart, the call fails with a script error.
    EXPECT_NE(ErrorOf("Main.translate_template_path(\"%input%\", \"a.bms\", false, null);"), "");
}

class Hooks : public MainVMTest {
protected:
    void SetUp() override
    {
        MainVMTest::SetUp();
        // Builds the converter's script instance, which every hook call needs as its first
        // argument.
        vm.CallConverterConstructor(converter);
    }
    // The hook's result as text.
    template <class... Arguments>
    std::string Call(const SquirrelVM::TagName& tag, Arguments&&... arguments)
    {
        // Restores the stack after the hook's return value is read as text, so each Call leaves
        // the stack as it found it.
        VySquirrel::StackKeeper keeper(vm);
        vm.CallCallbackFunctionAndPushReturnValue(tag, converter, std::forward<Arguments>(arguments)...);
        return vm.ToStringOf();
    }
    Converter converter{ConvertParameter()};
};

TEST_F(Hooks, ArgumentsArriveAfterTheConverterInTheirScriptTypes)
{
    Run("Main.callback_table.audio_file_read_start = function(c, slot, path) {"
        " return (this == getroottable()) + \" \" + (c instanceof Main.Converter) + \" \" + slot + \" \" + path; };"
        "Main.callback_table.complete_normalize = function(c, ratio) { return typeof ratio + \" \" + ratio; };"
        "Main.callback_table.aborted = function(c, byUser) { return byUser; };"
        "Main.callback_table.decide_audio_file_path = function(c, name) { return \"dir\\\\\" + name; };");
    struct Case {
        const char* word;
        const char* expected;
    };
    // A Word arrives as a base-36 integer: "0A" is 0*36+10 = 10, and "ZZ" is 35*36+35 = 1295.
    // Hooks run with the root table as this, and the converter always comes before the other
    // arguments.
    for (const Case& c : {Case{"01", "true true 1 k.wav"}, Case{"0A", "true true 10 k.wav"},
                          Case{"ZZ", "true true 1295 k.wav"}}) {
        EXPECT_EQ(Call(SquirrelVM::TagName::audio_file_read_start, VELKARO::BL::Word(c.word), std::string("k.wav")),
                  c.expected);
    }
    EXPECT_EQ(Call(SquirrelVM::TagName::complete_normalize, 1.5), "float 1.5");
    EXPECT_EQ(Call(SquirrelVM::TagName::aborted, true), "true");
    EXPECT_EQ(Call(SquirrelVM::TagName::decide_audio_file_path, std::string("a.wav")), "dir\\a.wav");
}

TEST_F(Hooks, NullSlotIsAbsentAndAMissingKeyIsAScriptError)
{
    EXPECT_FALSE(vm.HasTagNameInCallbackTable(SquirrelVM::TagName::before_parse));
    // A non-null value counts as present even when it is not a function, and calling it throws.
    Run("Main.callback_table.before_parse = 1;");
    EXPECT_TRUE(vm.HasTagNameInCallbackTable(SquirrelVM::TagName::before_parse));
    EXPECT_THROW(Call(SquirrelVM::TagName::before_parse), VySquirrel::Exception);
    Run("Main.callback_table = { decide_output_file_path = function(c) { return \"x\"; } };");
    EXPECT_TRUE(vm.HasTagNameInCallbackTable(SquirrelVM::TagName::decide_output_file_path));
    // Once callback_table is replaced by a table without the key, the presence test throws rather
    // than returning false. A call still throws and leaves the stack top unchanged.
    EXPECT_THROW(vm.HasTagNameInCallbackTable(SquirrelVM::TagName::after_parse), VySquirrel::GetOperationException);
    const auto top = vm.GetNativeAPI().GetTop();
    EXPECT_THROW(Call(SquirrelVM::TagName::after_parse), VySquirrel::Exception);
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top);
}

TEST_F(Hooks, AHookClearedAfterThePresenceTestIsAScriptError)
{
    Run("Main.callback_table.before_parse = function(c) {};");
    ASSERT_TRUE(vm.HasTagNameInCallbackTable(SquirrelVM::TagName::before_parse));
    Run("Main.callback_table.before_parse = null;");
    // A presence test gives no promise about later calls: a hook cleared between the test and the
    // call still throws.
    EXPECT_THROW(Call(SquirrelVM::TagName::before_parse), VySquirrel::Exception);
}

} // namespace

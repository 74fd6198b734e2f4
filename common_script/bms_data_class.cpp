// The script classes BmsData (a snapshot of a parsed chart) and Parser.
#include "common_script/script_api.h"
#include "common_script/script_builder.h"

#include "base/bms_data.h"
#include "base/parser.h"
#include "vyl/vy_exception.h"

#include <memory>

namespace VELKARO {
namespace ScriptApi {

namespace {

using ChartInstance = InstanceHolder<BL::BmsData>;
using ChartHolder = ChartInstance::Pointer;

// Stack slot 1 holds the instance the method was called on. The message is used when that instance
// holds no chart.
const BL::BmsData& ThisChart(VirtualMachine& vm)
{
    return *ChartInstance::Get(vm, 1, "BmsData: the instance holds no chart");
}

void PushTableArray(VirtualMachine& vm, const BL::RegisterArray& table)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    VySquirrel::NativeAPI api = vm.GetNativeAPI();
    // The new array has one slot per possible word value, Word::Count in all. Words that are not
    // defined keep their null slot, so an element's index is the word's value.
    api.NewArray(BL::Word::Count);
    for (BL::Word word(0); word.GetValue() < BL::Word::Count; ++word) {
        if (table.IsDefined(word)) {
            api.PushInteger(word.GetValue());
            api.PushString(table.Get(word));
            // With the array at -3, the pushed index and string set one element. Example: a chart
            // defining only word 1 gives Word::Count nulls with a string at index 1.
            api.Set(-3);
        }
    }
}

void PushHeaders(VirtualMachine& vm, const BL::BmsData& chart)
{
    VySquirrel::StackKeeper keeper(vm, 1);
    PushNewTable(vm);
    for (const auto& [name, value] : chart.headers) {
        vm.NewStringSlotOfTopByString(name, value);
    }
}

int BmsDataConstructor(VirtualMachine& vm)
{
    // The second argument is a user pointer to a ChartHolder, pushed by PushChartInstance. It
    // points to a local of that call, so the holder is copied into the instance at once.
    auto* given = static_cast<ChartHolder*>(PopUserPointer(vm));
    if (!given || !*given) {
        return ReturnScriptError(vm, "BmsData: no chart was given");
    }
    ChartHolder chart = *given;
    // The instance shares ownership of the chart, which lives at least as long as the instance.
    ChartInstance::Set(vm, chart);

    // Member values are copied from the chart once, here. A script that changes them does not
    // change the chart.
    vm.SetToTopByString("headers", [&] { PushHeaders(vm, *chart); });
    vm.SetToTopByString("wav_array", [&] { PushTableArray(vm, chart->wav); });
    vm.SetToTopByString("bmp_array", [&] { PushTableArray(vm, chart->bmp); });
    vm.SetToTopByString("extended_bpm_array", [&] { PushTableArray(vm, chart->bpm); });
    vm.SetToTopByString("stop_sequence_array", [&] { PushTableArray(vm, chart->stop); });
    vm.SetStringToTopByString("path", chart->path);
    // Counts are narrowed to 32 bits for the script's integers.
    vm.SetIntegerToTopByString("object_count", static_cast<int32_t>(chart->GetObjectCount()));
    vm.SetIntegerToTopByString("object_count_of_1P", static_cast<int32_t>(chart->GetObjectCountOf1P()));
    vm.SetIntegerToTopByString("object_count_of_2P", static_cast<int32_t>(chart->GetObjectCountOf2P()));
    vm.SetIntegerToTopByString("most_serious_error_level", chart->most_serious_error_level);
    vm.SetBooleanToTopByString("has_random_statement", chart->has_random_statement);
    vm.SetIntegerToTopByString("max_resolution", static_cast<int32_t>(chart->GetMaxResolution()));
    vm.SetIntegerToTopByString("bar_number_of_max_resolution",
                               static_cast<int32_t>(chart->GetMaxResolutionBarNumber()));
    return 0;
}

int ConvertToFileFormat(VirtualMachine& vm)
{
    vm.PushString(ThisChart(vm).ToString());
    return 1;
}

int CalculatePlayingTime(VirtualMachine& vm)
{
    const BL::BmsData& chart = ThisChart(vm);
    double seconds = 0.0;
    try {
        // A chart whose playing time cannot be calculated gives null to the script instead of an
        // error.
        seconds = chart.CalculatePlayTime();
    } catch (const VyException&) {
        vm.GetNativeAPI().PushNull();
        return 1;
    }
    // The seconds are narrowed to float for the script.
    vm.PushFloat(static_cast<float>(seconds));
    return 1;
}

int ParserConstructor(VirtualMachine& vm)
{
    // Defaults that a script may change before it calls parse, which reads them back from the
    // instance.
    vm.SetBooleanToTopByString("must_read_as_utf8", false);
    vm.SetBooleanToTopByString("not_nesting_if_statement", true);
    return 0;
}

bool ReadBoolMember(VirtualMachine& vm, const std::string& name)
{
    VySquirrel::StackKeeper keeper(vm);
    vm.GetByStringFromTop(name);
    return vm.GetBoolAt(-1);
}

void PushChartInstance(VirtualMachine& vm, ChartHolder chart)
{
    // Calls the BmsData class from the root table with two arguments: the root table as this, and
    // a pointer to the local holder. The constructor copies the holder before the call returns.
    vm.CallWithReturn([&] { vm.GetByStringFromRootTable("BmsData"); },
                      [&] {
                          vm.GetNativeAPI().PushRootTable();
                          vm.PushUserPointer(&chart);
                          return 2u;
                      });
}

int Parse(VirtualMachine& vm)
{
    // Popping the path first leaves the Parser instance on top, where ReadBoolMember reads its
    // members.
    const std::string path = PopString(vm);
    BL::Parser::Parser parser;
    parser.read_as_utf8 = ReadBoolMember(vm, "must_read_as_utf8");
    parser.not_nesting_if_statement = ReadBoolMember(vm, "not_nesting_if_statement");
    ChartHolder chart;
    // A chart that cannot be read gives no instance; its errors go with it unreported.
    try {
        // Any exception at all gives null, not only VyException.
        chart = parser.Parse(path);
    } catch (...) {
        vm.GetNativeAPI().PushNull();
        return 1;
    }
    PushChartInstance(vm, std::move(chart));
    return 1;
}

// The members that BmsData declares as null slots so that its constructor can set them. The names
// must match those set in BmsDataConstructor.
const char* const ChartMembers[] = {
    "headers", "wav_array", "bmp_array", "extended_bpm_array", "stop_sequence_array", "path", "object_count",
    "object_count_of_1P", "object_count_of_2P", "most_serious_error_level", "has_random_statement",
    "max_resolution", "bar_number_of_max_resolution",
};

} // namespace

void InitializeBmsDataClass(VirtualMachine& vm)
{
    vm.NewSlotOfRootTableByString("BmsData", [&vm] {
        // The tag marks BmsData instances so that ChartInstance::Get can check them; Parser is
        // made with no tag.
        PushNewClass(vm, std::string(), ChartInstance::Tag());
        for (const char* member : ChartMembers) {
            vm.NewNullSlotOfTopByString(member);
        }
        // Argument counts include the instance. In the type masks, "x" is the instance, "p" a user
        // pointer and "s" a string.
        NewFunctionSlotsOfTop(vm, {
            {"constructor", BmsDataConstructor, 2, "xp"},
            {"convert_to_file_format", ConvertToFileFormat, 1, "x"},
            {"calculate_playing_time", CalculatePlayingTime, 1, "x"},
        });
    });
    vm.NewSlotOfRootTableByString("Parser", [&vm] {
        PushNewClass(vm, std::string(), nullptr);
        vm.NewNullSlotOfTopByString("must_read_as_utf8");
        vm.NewNullSlotOfTopByString("not_nesting_if_statement");
        NewFunctionSlotsOfTop(vm, {
            {"constructor", ParserConstructor, 1, "x"},
            {"parse", Parse, 2, "xs"},
        });
    });
}

void CallBmsDataConstructorAndPushIt(VirtualMachine& vm, std::shared_ptr<BL::BmsData> chart)
{
    // Makes a BmsData instance for a chart that native code already holds, by the same path as
    // parse.
    PushChartInstance(vm, std::move(chart));
}

} // namespace ScriptApi
} // namespace VELKARO

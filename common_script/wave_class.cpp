// The script class Wave: audio in memory that scripts load, change and write.
#include "common_script/script_api.h"
#include "common_script/script_builder.h"

#include "common/exception.h"
#include "core/wave.h"
#include "core/wave_maker.h"

#include <memory>
#include <new>

namespace VELKARO {
namespace ScriptApi {

namespace {

using WaveInstance = InstanceHolder<Core::Wave>;
using WaveHolder = WaveInstance::Pointer;

// The wave of the Wave instance at the index.
const WaveHolder& HolderAt(VirtualMachine& vm, int32_t index)
{
    // Gets the wave held by the instance at that stack index, passing the message a script sees
    // when the instance holds no wave.
    return WaveInstance::Get(vm, index, "Wave: the instance holds no wave");
}

Core::Wave& This(VirtualMachine& vm)
{
    // Index 1 is the script's this.
    return *HolderAt(vm, 1);
}

int Constructor(VirtualMachine& vm)
{
    // With the path omitted, a null is pushed in its place, so PopOptionalString fails and an
    // empty wave is made.
    CompleteParameters(vm, 2, [&vm](int32_t) { vm.GetNativeAPI().PushNull(); });
    WaveHolder wave;
    std::string path;
    if (PopOptionalString(vm, path)) {
        const Core::WaveMaker maker(true);
        // An Ogg path is decoded as Ogg; any other path is read as WAV.
        wave = Core::WaveMaker::IsOggPath(path) ? maker.MakeFromOggFile(path) : maker.MakeFromWavFile(path);
    } else {
        wave = std::make_shared<Core::Wave>();
    }
    WaveInstance::Set(vm, std::move(wave));
    return 0;
}

int GetLength(VirtualMachine& vm)
{
    vm.PushInteger(static_cast<int32_t>(This(vm).GetLength()));
    return 1;
}

int GetPositiveLength(VirtualMachine& vm)
{
    vm.PushInteger(static_cast<int32_t>(This(vm).GetPositiveLength()));
    return 1;
}

int GetNegativeLength(VirtualMachine& vm)
{
    vm.PushInteger(static_cast<int32_t>(This(vm).GetNegativeLength()));
    return 1;
}

int ChangeVolume(VirtualMachine& vm)
{
    const float ratio = PopFloat(vm);
    This(vm).ChangeVolume(ratio);
    return 0;
}

int MixinAt(VirtualMachine& vm)
{
    // The script calls mixin_at(position, other[, start]), and a missing start is filled with 0.
    // The arguments are popped in reverse order: start, then other, then position.
    CompleteParameters(vm, 4, [&vm](int32_t) { vm.PushInteger(0); });
    const int32_t start = PopInteger(vm);
    // A copy of the holder: popping a temporary instance may free it.
    const WaveHolder other = HolderAt(vm, -1);
    // The other wave stays alive through the copied holder after its instance is popped.
    vm.GetNativeAPI().PopTop();
    const int32_t position = PopInteger(vm);
    if (position < 0) {
        return ReturnScriptError(vm, "Wave.mixin_at: the position must not be negative");
    }
    Core::Wave& wave = This(vm);
    // Only the other wave's samples from 0 on are mixed; a start outside them adds nothing.
    if (start < 0 || static_cast<uint32_t>(start) >= other->GetPositiveLength()) {
        return 0;
    }
    // Scripts see the wave grown to the position plus the whole other wave, even when the
    // mixed part ends earlier.
    const uint64_t otherLength = other->GetPositiveLength();
    // Example: position 100, other length 50 and start 10 need 140 samples. A shorter wave grows
    // to 150, the position plus the whole other wave.
    if (wave.GetPositiveLength() < static_cast<uint64_t>(position) + otherLength - static_cast<uint64_t>(start)) {
        const uint64_t grown = static_cast<uint64_t>(position) + otherLength;
        // A size above MaxHalfLength is reported as a failed allocation before any resize is
        // tried.
        if (grown > Core::Wave::MaxHalfLength) {
            throw std::bad_alloc();
        }
        wave.GetPositiveHalf().resize(grown, Core::Sample());
    }
    wave.MixinAt(position, *other, start);
    return 0;
}

int PeakNormalize(VirtualMachine& vm)
{
    vm.PushFloat(static_cast<float>(This(vm).PeakNormalize()));
    return 1;
}

int GetOverNormalizeRatio(VirtualMachine& vm)
{
    const float fraction = PopFloat(vm);
    vm.PushFloat(static_cast<float>(This(vm).GetOverNormalizeRatio(fraction)));
    return 1;
}

int OverNormalize(VirtualMachine& vm)
{
    const float fraction = PopFloat(vm);
    vm.PushFloat(static_cast<float>(This(vm).OverNormalize(fraction)));
    return 1;
}

int Trim(VirtualMachine& vm)
{
    const int32_t end = PopInteger(vm);
    const int32_t start = PopInteger(vm);
    // An equal start and end is allowed; only a reversed range is refused.
    if (end < start) {
        return ReturnScriptError(vm, "Wave.trim: the end must not lie before the start");
    }
    This(vm).Trim(start, end);
    return 0;
}

int TrimFrontSilence(VirtualMachine& vm)
{
    This(vm).TrimFrontSilence();
    return 0;
}

int InsertFrontSilence(VirtualMachine& vm)
{
    const int32_t count = PopInteger(vm);
    if (count < 0) {
        return ReturnScriptError(vm, "Wave.insert_front_silence: the length must not be negative");
    }
    This(vm).InsertFrontSilence(count);
    return 0;
}

int InsertFrontSilenceBySecond(VirtualMachine& vm)
{
    const float seconds = PopFloat(vm);
    // Written as a negated comparison so that NaN is refused as well as negative values.
    if (!(seconds >= 0.0f)) {
        return ReturnScriptError(vm, "Wave.insert_front_silence_by_second: the length must not be negative");
    }
    This(vm).InsertFrontSilenceBySecond(seconds);
    return 0;
}

template <bool FadesIn>
int Fade(VirtualMachine& vm)
{
    // An omitted gain becomes 0.0. The stack holds this, start, end and gain.
    CompleteParameters(vm, 4, [&vm](int32_t) { vm.PushFloat(0.0f); });
    const float gain = PopFloat(vm);
    const int32_t end = PopInteger(vm);
    const int32_t start = PopInteger(vm);
    if (end < start) {
        return ReturnScriptError(vm, FadesIn ? "Wave.fade_in: the end must not lie before the start"
                                             : "Wave.fade_out: the end must not lie before the start");
    }
    // FadesIn is fixed at compile time, so one body serves both fade_in and fade_out.
    if (FadesIn) {
        This(vm).FadeIn(start, end, gain);
    } else {
        This(vm).FadeOut(start, end, gain);
    }
    return 0;
}

int Clear(VirtualMachine& vm)
{
    This(vm).Clear();
    return 0;
}

int WriteToFile(VirtualMachine& vm)
{
    const std::string path = PopString(vm);
    try {
        This(vm).WriteToFile(path);
    } catch (const Exception& e) {
        // Product exceptions become script errors carrying their user message; other exceptions
        // propagate unchanged.
        return ReturnScriptError(vm, e.GetMessage());
    }
    return 0;
}

int WriteToFileAsOgg(VirtualMachine& vm)
{
    // The quality is popped first because it is the last argument.
    const float quality = PopFloat(vm);
    const std::string path = PopString(vm);
    try {
        This(vm).WriteToFileAsOgg(path, quality);
    } catch (const Exception& e) {
        return ReturnScriptError(vm, e.GetMessage());
    }
    return 0;
}

} // namespace

void InitializeWaveClass(VirtualMachine& vm)
{
    vm.NewSlotOfRootTableByString("Wave", [&vm] {
        // The class carries WaveInstance's tag, which lets the instance lookup reject objects of
        // other classes.
        PushNewClass(vm, std::string(), WaveInstance::Tag());
        // A negative count means at least that many parameters, counting this. So the Wave
        // constructor may omit the path, and mixin_at, fade_in and fade_out may omit their last
        // argument.
        NewFunctionSlotsOfTop(vm, {
            {"constructor", Constructor, -1, "xs"},
            {"get_length", GetLength, 1, "x"},
            {"get_positive_length", GetPositiveLength, 1, "x"},
            {"get_negative_length", GetNegativeLength, 1, "x"},
            {"change_volume", ChangeVolume, 2, "xf"},
            {"mixin_at", MixinAt, -3, "xixi"},
            {"peak_normalize", PeakNormalize, 1, "x"},
            {"get_over_normalize_ratio", GetOverNormalizeRatio, 2, "xf"},
            {"over_normalize", OverNormalize, 2, "xf"},
            {"trim", Trim, 3, "xii"},
            {"trim_front_silence", TrimFrontSilence, 1, "x"},
            {"insert_front_silence", InsertFrontSilence, 2, "xi"},
            {"insert_front_silence_by_second", InsertFrontSilenceBySecond, 2, "xf"},
            {"fade_in", Fade<true>, -3, "xiif"},
            {"fade_out", Fade<false>, -3, "xiif"},
            {"clear", Clear, 1, "x"},
            {"write_to_file", WriteToFile, 2, "xs"},
            {"write_to_file_as_ogg", WriteToFileAsOgg, 3, "xsf"},
        });
    });
}

} // namespace ScriptApi
} // namespace VELKARO

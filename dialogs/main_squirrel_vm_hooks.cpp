// The conversion hooks of Main.callback_table: their names, the presence test and the call.
#include "dialogs/main_squirrel_vm.h"

#include "base/chart_convert_exception.h"
#include "base/word.h"
#include "common/exception.h"

namespace VELKARO {
namespace Mainstay {

// Each hook's key is its identifier spelled as text, so before_parse looks up
// Main.callback_table.before_parse.
#define VY_TAG_NAME(name) const SquirrelVM::TagName SquirrelVM::TagName::name(#name);
VY_TAG_NAME(before_initialize)
VY_TAG_NAME(after_initialize)
VY_TAG_NAME(before_parse)
VY_TAG_NAME(after_parse)
VY_TAG_NAME(before_read_audio_files)
VY_TAG_NAME(after_read_audio_files)
VY_TAG_NAME(before_mixin_waves)
VY_TAG_NAME(after_mixin_waves)
VY_TAG_NAME(before_affect_wave)
VY_TAG_NAME(after_affect_wave)
VY_TAG_NAME(before_output_to_file)
VY_TAG_NAME(after_output_to_file)
VY_TAG_NAME(before_finalize)
VY_TAG_NAME(after_finalize)
VY_TAG_NAME(decide_output_file_path)
VY_TAG_NAME(decide_audio_file_path)
VY_TAG_NAME(audio_file_read_start)
VY_TAG_NAME(audio_file_read_end)
VY_TAG_NAME(complete_normalize)
VY_TAG_NAME(after_process)
VY_TAG_NAME(aborted)
VY_TAG_NAME(exception_occurred)
VY_TAG_NAME(parser_exception_occurred)
#undef VY_TAG_NAME

const std::vector<const SquirrelVM::TagName*>& SquirrelVM::TagName::All()
{
    // The list is built once, on the first call. A new hook needs both a VY_TAG_NAME line above
    // and its address here, or All leaves it out.
    static const std::vector<const TagName*> all = {
        &before_initialize,   &after_initialize,     &before_parse,
        &after_parse,         &before_read_audio_files, &after_read_audio_files,
        &before_mixin_waves,  &after_mixin_waves,    &before_affect_wave,
        &after_affect_wave,   &before_output_to_file, &after_output_to_file,
        &before_finalize,     &after_finalize,       &decide_output_file_path,
        &decide_audio_file_path, &audio_file_read_start, &audio_file_read_end,
        &complete_normalize,  &after_process,        &aborted,
        &exception_occurred,  &parser_exception_occurred,
    };
    return all;
}

bool SquirrelVM::HasTagNameInCallbackTable(const TagName& tag)
{
    VySquirrel::StackKeeper keeper(*this);
    // The keeper discards the looked-up value, so this test leaves the stack as it found it.
    GetByStringPathFromRootTable({"Main", "callback_table", tag.Get()});
    return GetTypeOfTop() != VySquirrel::ObjectType(OT_NULL);
}

void SquirrelVM::CallTagNameInCallbackTable(const TagName& tag, ArgumentPusher arguments)
{
    // There is no keeper here: the first lambda pushes the hook, the pusher supplies this and the
    // arguments, and the return value stays for the caller.
    CallWithReturn([this, &tag] { GetByStringPathFromRootTable({"Main", "callback_table", tag.Get()}); },
                   std::move(arguments));
}

void SquirrelVM::CallErrorCallback(const TagName& tag, Core::Converter& converter, ConvertException& exception)
{
    // The exception selects the ConvertException overload of PushArgument, so the hook receives
    // this, the converter's instance and the exception's script instance.
    CallCallbackFunctionAndPushReturnValue(tag, converter, exception);
}

void SquirrelVM::PushWordArgument(const BL::Word& word)
{
    // Scripts see a Word only as its integer value.
    PushInteger(word.GetValue());
}

namespace {

// The instance that the error rule made for the exception; a script error when there is none.
const VySquirrel::Object& ScriptObjectOf(SquirrelVM& vm, const ConvertException& exception)
{
    const auto& object = exception.GetScriptObject();
    // The instance must exist and belong to this machine; one made by another machine, such as
    // another dialog's, is refused as a script error.
    if (!object || object->GetVirtualMachine() != &vm) {
        throw VySquirrel::RuntimeException("the conversion error has no script instance", {});
    }
    return *object;
}

} // namespace

void SquirrelVM::PushConvertExceptionArgument(ConvertException& exception)
{
    PushObject(ScriptObjectOf(*this, exception));
}

void SquirrelVM::PushConvertBmsDescriptionExceptionArgument(ConvertBmsDescriptionException& exception)
{
    // The description exception goes through the same check, taken as its ConvertException base.
    PushObject(ScriptObjectOf(*this, exception));
}

} // namespace Mainstay
} // namespace VELKARO

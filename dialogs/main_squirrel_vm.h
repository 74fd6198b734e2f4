// The converter's script machine: the table Main with its classes ConvertParameter, Entry and
// Converter, the conversion hooks of Main.callback_table, and the readers of the script
// columns, entry-dialog rows and entry processors. The main window owns one; every conversion
// dialog owns another.
#pragma once

#include "common_script/squirrel_vm_base.h"
#include "vyl/vy_menu.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace VELKARO {
class ConvertException;
class ConvertBmsDescriptionException;
namespace BL {
class Word;
}
namespace Core {
class ConvertParameter;
class Converter;
} // namespace Core

namespace Mainstay {

class Entry;

class SquirrelVM : public SquirrelVMBase {
public:
    using MainstayFunction = std::function<int(SquirrelVM&)>;

    // The name of one hook of Main.callback_table.
    class TagName {
    public:
        const char* Get() const { return name_; }

        static const TagName before_initialize;
        static const TagName after_initialize;
        static const TagName before_parse;
        static const TagName after_parse;
        static const TagName before_read_audio_files;
        static const TagName after_read_audio_files;
        static const TagName before_mixin_waves;
        static const TagName after_mixin_waves;
        static const TagName before_affect_wave;
        static const TagName after_affect_wave;
        static const TagName before_output_to_file;
        static const TagName after_output_to_file;
        static const TagName before_finalize;
        static const TagName after_finalize;
        static const TagName decide_output_file_path;
        static const TagName decide_audio_file_path;
        static const TagName audio_file_read_start;
        static const TagName audio_file_read_end;
        static const TagName complete_normalize;
        static const TagName after_process;
        static const TagName aborted;
        static const TagName exception_occurred;
        static const TagName parser_exception_occurred;
        // Every hook, in the order of the table's slots.
        static const std::vector<const TagName*>& All();

    private:
        explicit TagName(const char* name) : name_(name) {}
        const char* name_;
    };

    // The second script file of the converter's machines, beside the executable.
    static const char* const ClassScriptName;

    explicit SquirrelVM(VyWindow* owner);
    ~SquirrelVM() override;

    // Only the main window's machine has one; the set is not owned.
    void SetCommonParameter(const Core::ConvertParameter* parameter) { commonParameter_ = parameter; }
    const Core::ConvertParameter* GetCommonParameter() const { return commonParameter_; }

    // Creates the root slot Main; after Initialize, which made the root SubMenu.
    void InitializeForMainstay();

    static NativeFunction ConvertClosure(MainstayFunction function);

    // Leaves a new ConvertParameter instance, a snapshot of the set, on the top of the stack.
    void CallConvertParameterConstructorAndPushIt(const Core::ConvertParameter& parameter);
    // The entry and the converter keep their new instance; nothing stays on the stack, so a list
    // of many entries does not make the stack grow.
    void CallEntryConstructorAndPushIt(Entry* entry);
    void CallConverterConstructor(Core::Converter& converter);
    // Call the instance's own member, so that a script class that overrides it is honoured.
    void CallParseAsBmsData(Entry* entry);
    void CallParseAsBmsDataOnce(Entry* entry);
    // Update the converter's instance for the hooks that come later.
    void SetBmsDataToConverterObject(Core::Converter& converter);
    void SetOutputFilePathToConverterObject(Core::Converter& converter);

    // Hooks. A null slot is an absent hook; a missing key is a script error.
    bool HasTagNameInCallbackTable(const TagName& tag);
    // Leaves the hook's result on the top of the stack for the caller's stack keeper.
    void CallTagNameInCallbackTable(const TagName& tag, ArgumentPusher arguments);
    // this is the root table, then the converter's instance, then the arguments.
    template <class... Arguments>
    void CallCallbackFunctionAndPushReturnValue(const TagName& tag, Core::Converter& converter,
                                                Arguments&&... arguments);
    void CallErrorCallback(const TagName& tag, Core::Converter& converter, ConvertException& exception);
    void PushWordArgument(const BL::Word& word);
    void PushConvertExceptionArgument(ConvertException& exception);
    void PushConvertBmsDescriptionExceptionArgument(ConvertBmsDescriptionException& exception);

    // Script columns and entry-dialog rows. Column numbers are the list's: 0 is the first
    // column, 1 to n the columns of the group.
    std::vector<std::string> GetColumnGroupNames();
    std::vector<std::string> GetColumnNamesFromColumnGroupIndex(int group);
    bool HasFirstColumn();
    std::string GetFirstColumnName();
    std::string CallFirstColumnDisplayCell(Entry* entry);
    int CallFirstColumnCompare(Entry* a, Entry* b);
    std::string CallColumnDisplayCell(int group, int column, Entry* entry);
    int CallColumnCompare(int group, int column, Entry* a, Entry* b);
    std::vector<std::pair<std::string, std::string>> GetEntryDialogListItems(Entry* entry);

    // Entry processors. A chosen item's data is the address of its element's Object, valid
    // while the maker lives.
    VySubMenuCommandMaker GetSubMenuCommandMakerOfEntryProcessors();
    void CallExecuteOf(VySquirrel::Object item, Entry* entry);

    // How deep sub-menus may nest before the menu is refused.
    static constexpr int MaxSubMenuDepth = 32;

private:
    void PushScriptObjectOf(Entry* entry, const char* operation);
    void PushScriptObjectOf(Core::Converter& converter, const char* operation);
    void PushArgument(bool value) { PushBool(value); }
    void PushArgument(double value) { PushFloat(static_cast<float>(value)); }
    void PushArgument(const std::string& text) { PushString(text); }
    void PushArgument(const BL::Word& word) { PushWordArgument(word); }
    void PushArgument(ConvertException& exception) { PushConvertExceptionArgument(exception); }
    void PushArgument(ConvertBmsDescriptionException& exception)
    {
        PushConvertBmsDescriptionExceptionArgument(exception);
    }
    // Pushes the element found by the path; failures leave the stack to the caller's keeper.
    void PushColumnElement(int group, int column);
    void PushFirstColumn();
    std::string CallDisplayCellOfTop(Entry* entry);
    int CallCompareOfTop(Entry* a, Entry* b);
    void BuildEntryProcessors(VySubMenuCommandMaker::ElementList& elements, std::vector<HSQOBJECT>& path);

    const Core::ConvertParameter* commonParameter_ = nullptr;
};

template <class... Arguments>
void SquirrelVM::CallCallbackFunctionAndPushReturnValue(const TagName& tag, Core::Converter& converter,
                                                        Arguments&&... arguments)
{
    CallTagNameInCallbackTable(tag, [&]() -> uint32_t {
        GetNativeAPI().PushRootTable();
        PushScriptObjectOf(converter, tag.Get());
        (PushArgument(arguments), ...);
        return static_cast<uint32_t>(2 + sizeof...(Arguments));
    });
}

} // namespace Mainstay
} // namespace VELKARO

/*
 * Checks how native conversion errors appear in scripts as ConvertException and
 * BmsDescriptionException instances. A native error is passed to a constructor call, and the
 * instance is stored in a root slot. The script then reads its message and line and changes its
 * error level through it. The native error keeps a link to the instance it was given. A level
 * written by the script lands in the native object, the link ends when the error is destroyed, and
 * a second instance replaces the first as the held one.
 */
#include "script_test_support.h"

#include "base/chart_convert_exception.h"
#include "base/parse_exception.h"

#include <memory>
#include <optional>

namespace {

using ScriptTest::ScriptApiTest;
using VELKARO::ConvertBmsDescriptionException;
using VELKARO::MessageOnlyException;

class ScriptExceptionTest : public ScriptApiTest {
protected:
    // The instance of the error becomes the root slot name, as a hook would receive it.
    void Hand(VELKARO::ConvertException& exception, const std::string& name)
    {
        VySquirrel::StackKeeper keeper(vm);
        VELKARO::ScriptApi::CallConvertExceptionConstructorAndPushIt(vm, exception);
        // The instance is held as an Object so the slot lambda can push it again when the slot is
        // created.
        VySquirrel::Object instance = vm.GetObjectOfTop(true);
        vm.NewSlotOfRootTableByString(name, [&] { vm.PushObject(instance); });
    }

    // Builds a description error for a raw line; only the line number and the level vary, while
    // the raw text and message stay fixed.
    static ConvertBmsDescriptionException DescriptionError(int line, int level)
    {
        VELKARO::BL::Parser::RawLine raw;
        raw.number = line;
        raw.text = "#00111:zz";
        return ConvertBmsDescriptionException(
            VELKARO::BL::Parser::BmsDescriptionCustomMessageException(raw, level, "bad object"));
    }
};

TEST_F(ScriptExceptionTest, ErrorLevelAndNormalizeKindTables)
{
    RunScriptFile("enumerations.nut");
}

TEST_F(ScriptExceptionTest, HookChangesTheLevelOfTheNativeError)
{
    MessageOnlyException error("disk is full");
    Hand(error, "received");
    EXPECT_EQ("disk is full", Evaluate("received.message"));
    // A new MessageOnlyException reads level 5; after a reset to ErrorLevel.Fatal both sides read
    // 2, so Fatal is 2 in the script enumeration.
    EXPECT_EQ("5", Evaluate("received.get_error_level()"));
    Run("received.reset_error_level(ErrorLevel.Fatal);");
    EXPECT_EQ(VELKARO::ErrorLevel::Fatal, error.GetErrorLevel());
    EXPECT_EQ("2", Evaluate("received.get_error_level()"));
    // No range check: the dialog compares levels as numbers.
    Run("received.reset_error_level(42);");
    // The 42 lands in the native error unchanged.
    EXPECT_EQ(42, error.GetErrorLevel());
    EXPECT_EQ("true", Evaluate("received instanceof ConvertException"));
}

TEST_F(ScriptExceptionTest, DescriptionErrorIsBothClassesWithItsLine)
{
    ConvertBmsDescriptionException error = DescriptionError(17, VELKARO::ErrorLevel::NeedFix);
    {
        VySquirrel::StackKeeper keeper(vm);
        // Hand is not used here because this error needs the BmsDescriptionException constructor
        // instead of the ConvertException one.
        VELKARO::ScriptApi::CallBmsDescriptionExceptionConstructorAndPushIt(vm, error);
        VySquirrel::Object instance = vm.GetObjectOfTop(true);
        vm.NewSlotOfRootTableByString("received", [&] { vm.PushObject(instance); });
    }
    // The raw line number 17 given to DescriptionError becomes received.line.
    EXPECT_EQ("17", Evaluate("received.line"));
    EXPECT_EQ("bad object", Evaluate("received.message"));
    EXPECT_EQ("true", Evaluate("received instanceof ConvertException"));
    EXPECT_EQ("true", Evaluate("received instanceof BmsDescriptionException"));
    Run("received.reset_error_level(ErrorLevel.Warning);");
    EXPECT_EQ(VELKARO::ErrorLevel::Warning, error.GetErrorLevel());
}

TEST_F(ScriptExceptionTest, InstanceKeptBeyondItsErrorNoLongerReachesIt)
{
    auto error = std::make_unique<MessageOnlyException>("short-lived");
    Hand(*error, "kept");
    // A copy holds the same instance; it must not end the link when it goes.
    std::optional<MessageOnlyException> copy(*error);
    // Destroying the copy leaves the link intact, so the level still reads 5.
    copy.reset();
    EXPECT_EQ("5", Evaluate("kept.get_error_level()"));
    error.reset();
    const std::string gone = "ConvertException: the conversion error of this instance no longer exists";
    // Once the original is destroyed, both level methods fail with this fixed message.
    EXPECT_EQ(gone, ErrorOf("kept.get_error_level();"));
    EXPECT_EQ(gone, ErrorOf("kept.reset_error_level(1);"));
    // What was copied into the instance stays readable.
    EXPECT_EQ("short-lived", Evaluate("kept.message"));
}

TEST_F(ScriptExceptionTest, SecondInstanceReplacesTheHeldOneAndBothEndWithTheError)
{
    auto error = std::make_unique<MessageOnlyException>("twice");
    Hand(*error, "first");
    Hand(*error, "second");
    // One error gives two separate instances, yet a level set through first is read through
    // second, because both reach the same native error.
    EXPECT_EQ("true", Evaluate("first != second"));
    Run("first.reset_error_level(3);");
    EXPECT_EQ("3", Evaluate("second.get_error_level()"));
    // The error holds only the second one now; the first lives on through its slot.
    Run("second = null;");
    // Collecting garbage after second is dropped shows that first does not depend on it.
    vm.GetNativeAPI().CollectGarbage();
    EXPECT_EQ("3", Evaluate("first.get_error_level()"));
    error.reset();
    // Only when the error itself goes does first start to fail.
    EXPECT_NE("", ErrorOf("first.get_error_level();"));
}

TEST_F(ScriptExceptionTest, ErrorOutlivingItsMachineIsHarmless)
{
    MessageOnlyException error("outlives");
    {
        VELKARO::SquirrelVMBase other(nullptr);
        other.Initialize();
        VySquirrel::StackKeeper keeper(other);
        // The machine is destroyed while the error still exists; leaving the scope must not crash,
        // and the error still holds its script object value.
        other.CallConvertExceptionConstructorAndPushIt(error);
    }
    EXPECT_TRUE(error.GetScriptObject().has_value());
}

TEST_F(ScriptExceptionTest, InstancesWithoutAnErrorAndOfOtherClassesAreScriptErrors)
{
    Run("class Mine extends ConvertException { constructor() {} }");
    // A subclass whose constructor skips the base constructor has no native error, and gives the
    // same message as a destroyed one.
    EXPECT_EQ("ConvertException: the conversion error of this instance no longer exists",
              ErrorOf("Mine().get_error_level();"));
    // Calling the method with a Parser instance as this is refused.
    EXPECT_NE("", ErrorOf("ConvertException.get_error_level.call(Parser());"));
    EXPECT_NE("", ErrorOf("ConvertException(1);"));
}

} // namespace

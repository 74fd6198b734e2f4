/*
 * Checks the exception hierarchy: the shared what() text, Dump strings, messages read from a
 * loaded language library, error levels that copies carry, Clone keeping the most derived type,
 * the ErrorLevelMap name table, and script values attached to conversion errors. Tests that touch
 * StringTable use a fixture that clears the loaded library before and after each test, so one
 * test's library cannot leak into the next. The script tests wrap a Squirrel userdata whose
 * release hook counts frees, so holding and letting go of the value can be observed directly.
 */
#include "common/exception.h"
#include "common/string_table.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vy_gtest.h"

#include <functional>
#include <memory>

using namespace VELKARO;

namespace {

class ExceptionTest : public ::testing::Test {
protected:
    // Clearing on both sides keeps each test starting and ending with no language library loaded.
    void SetUp() override { StringTable::LanguageLibrary.reset(); }
    void TearDown() override { StringTable::LanguageLibrary.reset(); }
};

} // namespace

// Concrete members of the abstract families, as the conversion code derives them.
class TestConvertError : public ConvertExceptionWith<ErrorLevel::NeedFix> {
public:
    // The error level comes from the template argument; the subclass only supplies the message.
    std::string GetMessage() const override { return "test"; }
};

class TestAudioError : public AudioFileErrorWith<ErrorLevel::Fatal> {
public:
    using AudioFileErrorWith::AudioFileErrorWith;
    std::string GetMessage() const override { return GetFilePath(); }
    // Each concrete class overrides Clone so that copies made through the base keep this class and
    // its file path.
    std::shared_ptr<AudioFileError> Clone() const override { return std::make_shared<TestAudioError>(*this); }
};

class TestBmsonError : public OutOfBmsRangeException {
public:
    std::string GetMessage() const override { return "bmson"; }
    std::shared_ptr<BmsonException> Clone() const override { return std::make_shared<TestBmsonError>(*this); }
};


TEST_F(ExceptionTest, WhatIsTheSameForEveryClass)
{
    std::vector<std::function<void()>> throwers = {
        [] { throw InternalException("file", 1); },
        [] { throw LanguageException("x.dll"); },
        [] { throw TestConvertError(); },
        [] { throw TestAudioError("a.wav"); },
        [] { throw TestBmsonError(); },
    };
    for (const auto& thrower : throwers) {
        try {
            thrower();
            FAIL();
        } catch (const VyException& e) {
            // Every family, whatever its level or data, returns the same what() text.
            EXPECT_STREQ("VyException", e.what());
        }
    }
}

TEST_F(ExceptionTest, DumpTexts)
{
    EXPECT_EQ("class VELKARO::InternalException : common\\x(92)", InternalException("common\\x", 92).Dump());
    EXPECT_EQ("class VELKARO::InternalException : f(0)", InternalException("f", 0).Dump());
    // The line is printed as an unsigned number, so the 32-bit maximum appears in full.
    EXPECT_EQ("class VELKARO::InternalException : f(4294967295)", InternalException("f", 0xFFFFFFFFu).Dump());
    EXPECT_EQ("class VELKARO::LanguageException : english.dll", LanguageException("english.dll").Dump());
    // An empty file name still keeps the " : " separator.
    EXPECT_EQ("class VELKARO::LanguageException : ", LanguageException("").Dump());
    // Classes that only add a level dump as their type name alone.
    EXPECT_EQ("class TestConvertError", TestConvertError().Dump());
    EXPECT_EQ("class TestAudioError", TestAudioError("a.wav").Dump());
}

TEST_F(ExceptionTest, InternalMessageIsFormattedFromTheLibrary)
{
    // The loaded fixture library fills the file and line into its internal-error entry.
    StringTable::LoadLanguageDll("..\\lang-fixtures\\partial.dll");
    EXPECT_EQ("internal:base\\parser:123", InternalException("base\\parser", 123).GetMessage());
}

TEST_F(ExceptionTest, InternalMessageWithoutLibraryIsTheFallback)
{
    // The fixture has left no library loaded, so GetMessage returns the fallback text naming the
    // message ID.
    EXPECT_EQ("Failed to get the message. ID = 50001", InternalException("x", 5).GetMessage());
}

TEST_F(ExceptionTest, LanguageExceptionHasNoMessage)
{
    StringTable::LoadLanguageDll("english.dll");
    try {
        // With a library loaded, this GetMessage throws an InternalException that points at the
        // exception source itself.
        LanguageException("x.dll").GetMessage();
        FAIL() << "no exception";
    } catch (const InternalException& e) {
        EXPECT_STREQ("common\\exception", e.GetFileName());
        EXPECT_EQ(92u, e.GetLine());
    }
}

TEST_F(ExceptionTest, ErrorLevelTravelsWithCopies)
{
    TestConvertError error;
    EXPECT_EQ(ErrorLevel::NeedFix, error.GetErrorLevel());
    // The level is stored per object, so a copy taken before the change keeps NeedFix.
    TestConvertError before = error;
    error.SetErrorLevel(ErrorLevel::Warning);
    TestConvertError after = error;
    EXPECT_EQ(ErrorLevel::Warning, error.GetErrorLevel());
    EXPECT_EQ(ErrorLevel::Warning, after.GetErrorLevel());
    EXPECT_EQ(ErrorLevel::NeedFix, before.GetErrorLevel());
    // Scripts may store any number.
    error.SetErrorLevel(-7);
    EXPECT_EQ(-7, error.GetErrorLevel());
}

TEST_F(ExceptionTest, CloneKeepsTheMostDerivedClassAndItsData)
{
    TestAudioError error("C:\\k.wav");
    error.SetErrorLevel(ErrorLevel::Tiny);
    // Calling through the base reference shows Clone dispatches virtually to the most derived
    // override.
    std::shared_ptr<AudioFileError> copy = static_cast<const AudioFileError&>(error).Clone();
    ASSERT_NE(nullptr, std::dynamic_pointer_cast<TestAudioError>(copy));
    EXPECT_EQ("C:\\k.wav", copy->GetFilePath());
    EXPECT_EQ(ErrorLevel::Tiny, copy->GetErrorLevel());

    std::shared_ptr<BmsonException> bmson = TestBmsonError().Clone();
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<TestBmsonError>(bmson));
    // OutOfBmsRangeException fixes its level at ImmediatelyAbort without any setter call.
    EXPECT_EQ(ErrorLevel::ImmediatelyAbort, bmson->GetErrorLevel());
}

TEST(ErrorLevelMapTest, NamesAndLevels)
{
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "Internal"}, {1, "ImmediatelyAbort"}, {2, "Fatal"}, {3, "NeedFix"},
        {4, "Tiny"},     {5, "Warning"},          {6, "None"},
    };
    EXPECT_EQ(expected, ErrorLevelMap::GetPairs());
    for (const auto& [level, name] : expected) {
        EXPECT_EQ(name, ErrorLevelMap::GetName(level));
        EXPECT_EQ(level, ErrorLevelMap::GetLevel(name));
    }
    // Name lookup is case-sensitive, and an empty name matches nothing.
    EXPECT_FALSE(ErrorLevelMap::GetLevel("needfix").has_value());
    EXPECT_FALSE(ErrorLevelMap::GetLevel("").has_value());
    // Levels outside 0..6 have no name in either direction.
    EXPECT_FALSE(ErrorLevelMap::GetName(7).has_value());
    EXPECT_FALSE(ErrorLevelMap::GetName(-1).has_value());
}

namespace {

// Global counter of release-hook calls; each script test resets it before use.
int releasedValues = 0;

SQInteger CountRelease(SQUserPointer, SQInteger)
{
    ++releasedValues;
    return 0;
}

// A script value whose release shows when the machine frees it, left on no stack.
VySquirrel::Object MakeWatchedValue(VySquirrel::VirtualMachine& vm)
{
    sq_newuserdata(vm.GetHandle(), 8);
    // Attaches the counting hook to the userdata just pushed at the top of the stack.
    sq_setreleasehook(vm.GetHandle(), -1, CountRelease);
    HSQOBJECT handle;
    sq_getstackobj(vm.GetHandle(), -1, &handle);
    // The Object is built to hold the value, as IsHolding confirms later, so after the pop it is
    // kept alive only through this Object.
    VySquirrel::Object object(handle, &vm, true);
    sq_pop(vm.GetHandle(), 1);
    return object;
}

} // namespace

TEST(ConvertExceptionScriptObjectTest, CopiesHoldTheScriptValue)
{
    releasedValues = 0;
    VySquirrel::VirtualMachine vm(1024);
    auto error = std::make_unique<TestConvertError>();
    EXPECT_FALSE(error->GetScriptObject().has_value());
    error->SetScriptObject(MakeWatchedValue(vm));
    ASSERT_TRUE(error->GetScriptObject().has_value());
    EXPECT_TRUE(error->GetScriptObject()->IsHolding());

    TestConvertError copy = *error;
    error.reset();
    // Collection is forced after the original exception is gone; the count stays 0 because the
    // copy holds its own reference.
    sq_collectgarbage(vm.GetHandle());
    EXPECT_EQ(0, releasedValues);
    EXPECT_TRUE(copy.GetScriptObject().has_value());

    // A second instance replaces the first, which the exception then lets go.
    copy.SetScriptObject(MakeWatchedValue(vm));
    // The old value is released at the Set call itself, with no collection needed.
    EXPECT_EQ(1, releasedValues);
}

TEST(ConvertExceptionScriptObjectTest, ExceptionMayOutliveTheMachine)
{
    releasedValues = 0;
    TestConvertError error;
    {
        VySquirrel::VirtualMachine vm(1024);
        error.SetScriptObject(MakeWatchedValue(vm));
    }
    // Once the machine is destroyed, the held object reports no machine, and copying such an
    // exception leaves that null in the copy.
    EXPECT_EQ(nullptr, error.GetScriptObject()->GetVirtualMachine());
    TestConvertError copy = error;
    EXPECT_EQ(nullptr, copy.GetScriptObject()->GetVirtualMachine());
}

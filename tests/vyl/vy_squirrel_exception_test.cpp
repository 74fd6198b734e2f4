/*
 * Checks the text each script exception class produces and how the classes are caught. A
 * parameterized suite builds one exception per row through a factory lambda and compares
 * GetMessage, Dump and what with exact strings. The message strings are compared byte for byte,
 * including their literal multibyte bytes, and each Dump begins with the qualified class name. Two
 * plain tests follow: one checks that a long compiler message is cut to a fixed detail length, and
 * one checks that every class is caught through the Exception base.
 */
#include "vy_gtest.h"
#include "vyl/vy_squirrel_exception.h"

#include <functional>
#include <memory>

namespace {

using namespace VySquirrel;

// One row of the suite: make builds a fresh exception for each test, and message and dump are the
// exact texts expected back.
struct TextCase {
    const char* label;
    std::function<std::unique_ptr<Exception>()> make;
    std::string message;
    std::string dump;
};

// Lets gtest name a row by its label instead of printing its fields, one of which is a
// std::function.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class ScriptExceptionTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ScriptExceptionTextTest, MessageAndDump)
{
    // The unique_ptr owns the exception, and the row's factory is called once per test run.
    auto exception = GetParam().make();
    EXPECT_EQ(exception->GetMessage(), GetParam().message);
    EXPECT_EQ(exception->Dump(), GetParam().dump);
    // what() is expected to be the same fixed text for every class in the suite.
    EXPECT_STREQ(exception->what(), "VyException");
}

// Builds a call stack level with locals, since the CallStackInfo constructor takes only function,
// source and line.
RuntimeException::CallStackInfo Level(const char* function, const char* source, int64_t line,
                                      std::vector<RuntimeException::LocalVariableInfo> locals)
{
    RuntimeException::CallStackInfo level(function, source, line);
    level.locals = std::move(locals);
    return level;
}

// The last argument makes each label the test name, so labels must stay unique and be letters,
// digits or underscores. The negative-line row expects -1 shown as 4294967295 in both texts, the
// value read as an unsigned 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Classes, ScriptExceptionTextTest,
    ::testing::Values(
        TextCase{"Plain", [] { return std::make_unique<Exception>(); }, "\x83\x47\x83\x89\x81\x5b",
                 "class VySquirrel::Exception"},
        TextCase{"Internal", [] { return std::make_unique<InternalException>("vy_squirrel_virtual_machine", 60); },
                 "\x93\xe0\x95\x94\x83\x47\x83\x89\x81\x5b\r\nfile : vy_squirrel_virtual_machine(60)",
                 "class VySquirrel::InternalException : vy_squirrel_virtual_machine(60)"},
        TextCase{"InternalNegativeLinePrintsUnsigned", [] { return std::make_unique<InternalException>("f", -1); },
                 "\x93\xe0\x95\x94\x83\x47\x83\x89\x81\x5b\r\nfile : f(4294967295)",
                 "class VySquirrel::InternalException : f(4294967295)"},
        TextCase{"NativeAPI", [] { return std::make_unique<NativeAPIException>("sq_newslot", "null key"); },
                 "\x83\x6c\x83\x43\x83\x65\x83\x42\x83\x75\x8a\xd6\x90\x94\x82\xcc\x83\x47\x83\x89\x81\x5b"
                 "\r\nfunction : sq_newslot : null key",
                 "class VySquirrel::NativeAPIException : sq_newslot : null key"},
        TextCase{"ObjectType", [] { return std::make_unique<ObjectTypeException>(OT_INTEGER, OT_STRING); },
                 "\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x83\x5e\x83\x43\x83\x76\x83\x47\x83\x89\x81\x5b"
                 "\r\nactual  : Integer\r\nrequire : String",
                 "class VySquirrel::ObjectTypeException : actual = Integer : require = String"},
        TextCase{"ObjectTypeUnknownCode", [] { return std::make_unique<ObjectTypeException>(3, OT_WEAKREF); },
                 "\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x83\x5e\x83\x43\x83\x76\x83\x47\x83\x89\x81\x5b"
                 "\r\nactual  : Unknown\r\nrequire : WeakReferrence",
                 "class VySquirrel::ObjectTypeException : actual = Unknown : require = WeakReferrence"},
        TextCase{"ObjectHasNotSlot", [] { return std::make_unique<ObjectHasNotSlotException>(OT_ARRAY); },
                 "\x94\xf1\x83\x58\x83\x8d\x83\x62\x83\x67\x8e\x9d\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67"
                 "\x83\x47\x83\x89\x81\x5b\r\nactual  : Array",
                 "class VySquirrel::ObjectHasNotSlotException : actual = Array"},
        TextCase{"GetOperation", [] { return std::make_unique<GetOperationException>("integer : -1"); },
                 "get \x91\x80\x8d\xec\x83\x47\x83\x89\x81\x5b\r\nkey  : integer : -1",
                 "class VySquirrel::GetOperationException : integer : -1"},
        TextCase{"SetOperation", [] { return std::make_unique<SetOperationException>("string : a"); },
                 "set \x91\x80\x8d\xec\x83\x47\x83\x89\x81\x5b\r\nkey  : string : a",
                 "class VySquirrel::SetOperationException : string : a"},
        TextCase{"FileExecution", [] { return std::make_unique<FileExecutionException>("Z:\\a.nut"); },
                 "\x83\x74\x83\x40\x83\x43\x83\x8b\x8e\xc0\x8d\x73\x83\x47\x83\x89\x81\x5b\r\nfile  : Z:\\a.nut",
                 "class VySquirrel::FileExecutionException : Z:\\a.nut"},
        TextCase{"Compiler", [] { return std::make_unique<CompilerException>("expected ';'", "C:\\s.nut", 12, 5); },
                 "\x83\x52\x83\x93\x83\x70\x83\x43\x83\x8b\x83\x47\x83\x89\x81\x5b"
                 "\r\nC:\\s.nut : line = (12) : column = (5) : expected ';'",
                 "class VySquirrel::CompilerException : C:\\s.nut : line = (12) : column = (5) : expected ';'"},
        TextCase{"RuntimeEmptyStack", [] { return std::make_unique<RuntimeException>("boom", std::vector<RuntimeException::CallStackInfo>{}); },
                 "\x8e\xc0\x8d\x73\x8e\x9e\x83\x47\x83\x89\x81\x5b\r\nException [boom]\r\n\r\nCall Stack",
                 "class VySquirrel::RuntimeException : boom"},
        TextCase{"RuntimeWithLevels",
                 [] {
                     // The second level's line is (1LL << 32) + 9 = 4294967305, and the expected
                     // text shows b.nut(9), only its low 32 bits. Locals are listed under their
                     // level, indented two spaces as [name] value. A level with no locals adds no
                     // lines, and an empty stack ends the message at Call Stack.
                     return std::make_unique<RuntimeException>(
                         "bad", std::vector<RuntimeException::CallStackInfo>{
                                    Level("f", "a.nut", 3, {{"this", OT_TABLE, "Table"}, {"x", OT_INTEGER, "-7"}}),
                                    Level("main", "b.nut", (1LL << 32) + 9, {})});
                 },
                 "\x8e\xc0\x8d\x73\x8e\x9e\x83\x47\x83\x89\x81\x5b\r\nException [bad]\r\n\r\nCall Stack"
                 "\r\n[f()] a.nut(3)\r\n  [this] Table\r\n  [x] -7\r\n[main()] b.nut(9)",
                 "class VySquirrel::RuntimeException : bad"}),
    [](const auto& info) { return std::string(info.param.label); });

// A 2000-character message comes back as a 1023-character detail whose file, line and column
// prefix is intact, so the cut falls inside the message text.
TEST(CompilerException, DetailIsCutToTheFormattingBuffer)
{
    CompilerException e(std::string(2000, 'm'), "s.nut", 1, 2);
    EXPECT_EQ(e.GetDetail().size(), 1023u);
    EXPECT_EQ(e.GetDetail().substr(0, 35), "s.nut : line = (1) : column = (2) :");
}

// Each thrower is checked by EXPECT_THROW against the Exception base. The try block then catches
// GetOperationException as WithString and reads back the key text it was built with.
TEST(ScriptExceptions, AllCaughtAsTheEngineBase)
{
    std::vector<std::function<void()>> throwers = {
        [] { throw GetOperationException("k"); },  [] { throw SetOperationException("k"); },
        [] { throw FileExecutionException("p"); }, [] { throw CompilerException("m", "s", 1, 1); },
        [] { throw RuntimeException("m", {}); },   [] { throw NativeAPIException("f", "m"); },
        [] { throw ObjectHasNotSlotException(OT_NULL); }};
    for (auto& thrower : throwers) {
        EXPECT_THROW(thrower(), Exception);
    }
    // If WithString did not match, the exception would leave the test body and gtest would report
    // the test as failed.
    try {
        throw GetOperationException("string : x");
    } catch (const WithString& e) {
        EXPECT_EQ(e.GetString(), "string : x");
    }
}

} // namespace

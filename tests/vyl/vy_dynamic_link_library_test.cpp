/*
 * Tests VyDynamicLinkLibrary against fixture libraries beside the test executable: export names in
 * function order, string resources, the call each failure names, and when the module is freed.
 * Whether a module is still loaded is checked through GetModuleHandleA on its path.
 */
#include "vyl/vy_dynamic_link_library.h"
#include "vyl/vy_exception.h"
#include "vy_gtest.h"

#include <windows.h>

namespace {

// Takes the executable's path up to its last backslash and appends lang-fixtures and the name.
std::string FixturePath(const char* name)
{
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, sizeof(module));
    std::string path(module);
    return path.substr(0, path.find_last_of('\\')) + "\\lang-fixtures\\" + name;
}

bool IsLoaded(const std::string& path)
{
    return ::GetModuleHandleA(path.c_str()) != nullptr;
}

} // namespace

TEST(VyDynamicLinkLibraryTest, ExportNamesFollowTheFunctionOrder)
{
    VyDynamicLinkLibrary library(FixturePath("exports.dll"));
    // By function: Zeta (ordinal 1), Alpha (2), the unnamed one (3), Beta (4); the name table
    // itself is sorted by name.
    EXPECT_EQ((std::vector<std::string>{"Zeta", "Alpha", "Beta"}), library.GetExportNames());
    EXPECT_NE(nullptr, library.GetProcedureAddress("Alpha"));
}

TEST(VyDynamicLinkLibraryTest, ResourceOnlyLibraryHasNoExports)
{
    VyDynamicLinkLibrary library(FixturePath("partial.dll"));
    EXPECT_TRUE(library.GetExportNames().empty());
    EXPECT_EQ("Fixture file", library.LoadString(40021));
}

TEST(VyDynamicLinkLibraryTest, FailuresNameTheCall)
{
    struct Case {
        const char* label;
        const char* function;
        void (*run)(const VyDynamicLinkLibrary& library);
    };
    VyDynamicLinkLibrary library(FixturePath("partial.dll"));
    // All cases run against the same partial.dll; the missing-file case builds its own library, so
    // that failure comes from the constructor.
    for (const Case& c : {
             // A string id absent from the library and one whose text is empty both fail through
             // ::LoadString.
             Case{"missing text", "::LoadString", [](const VyDynamicLinkLibrary& l) { l.LoadString(12345); }},
             Case{"empty text", "::LoadString", [](const VyDynamicLinkLibrary& l) { l.LoadString(40022); }},
             Case{"missing export", "::GetProcAddress",
                  [](const VyDynamicLinkLibrary& l) { l.GetProcedureAddress("NoSuchFunction"); }},
             Case{"missing file", "::LoadLibrary",
                  [](const VyDynamicLinkLibrary&) { VyDynamicLinkLibrary(FixturePath("no_such.dll")); }},
         }) {
        try {
            c.run(library);
            ADD_FAILURE() << c.label << ": no exception";
        } catch (const VyWindowsSystemCallException& e) {
            EXPECT_STREQ(c.function, e.GetFunctionName()) << c.label;
            EXPECT_STREQ("vy_dynamic_link_library", e.GetFileName()) << c.label;
        }
    }
}

TEST(VyDynamicLinkLibraryTest, LastCopyFreesAnOwnedModule)
{
    std::string path = FixturePath("exports.dll");
    {
        VyDynamicLinkLibrary library(path);
        {
            VyDynamicLinkLibrary copy = library;
            // A copy shares the handle, and the module stays loaded until the last copy is
            // destroyed.
            EXPECT_EQ(library.GetHandle(), copy.GetHandle());
            EXPECT_EQ(library.GetExportNames(), copy.GetExportNames());
        }
        EXPECT_TRUE(IsLoaded(path));
    }
    EXPECT_FALSE(IsLoaded(path));
}

TEST(VyDynamicLinkLibraryTest, WrappedModuleIsFreedOnlyWhenOwned)
{
    std::string path = FixturePath("exports.dll");
    HINSTANCE module = ::LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, module);
    {
        // The third argument supplies the export names as given, and GetExportNames reports
        // exactly those.
        VyDynamicLinkLibrary notOwned(module, false, {"x"});
        EXPECT_EQ(std::vector<std::string>{"x"}, notOwned.GetExportNames());
    }
    EXPECT_TRUE(IsLoaded(path));
    {
        // With owned true the wrapper frees the module when destroyed, dropping the one reference
        // LoadLibraryA took above.
        VyDynamicLinkLibrary owned(module, true, {});
    }
    EXPECT_FALSE(IsLoaded(path));
}

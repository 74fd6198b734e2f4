/*
 * Tests how the script machine reads the column definitions, entry-dialog rows and entry-processor
 * menus that scripts store in the Main table. Each test runs script text, then calls one of the
 * vm's readers and checks its result or that it throws a script exception. The fixture makes
 * script entries for a and b before every test, and Processors reuses that fixture. Shape flattens
 * a built element tree into one string, so a whole menu can be compared in a single check.
 */
#include "main_squirrel_vm_test_support.h"

#include "common/exception.h"
#include "dialogs/entry.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using MainstayTest::MainVMTest;
using VELKARO::Mainstay::Entry;
using VELKARO::Mainstay::SquirrelVM;
using Maker = VySubMenuCommandMaker;

class Columns : public MainVMTest {
protected:
    // The base SetUp must run first so the vm exists before the two entries are constructed on it.
    void SetUp() override
    {
        MainVMTest::SetUp();
        vm.CallEntryConstructorAndPushIt(&a);
        vm.CallEntryConstructorAndPushIt(&b);
    }
    // The display tests compare against these paths, e.g. "1:" + e.path gives "1:C:\\a.bms".
    Entry a{"C:\\a.bms"};
    Entry b{"C:\\b.bms"};
};

TEST_F(Columns, FirstColumnTextsComeFromTheEngineConversion)
{
    struct Case {
        const char* name;
        const char* cell;
        const char* expectedName;
        const char* expectedCell;
    };
    // An integer name such as 12 is still read as the text "12". A cell of null is compared with
    // the engine's own conversion instead of a literal.
    const Case cases[] = {
        {"12", "e.path", "12", "C:\\a.bms"},
        {"\"File\"", "null", "File", nullptr},
        {"\"F\"", "1.5", "F", "1.5"},
        {"\"F\"", "7", "F", "7"},
    };
    for (const Case& c : cases) {
        // Each case replaces Main.first_column whole, so no slot from an earlier case survives
        // into the next.
        Run(std::string("Main.first_column = { name = ") + c.name + ", display_cell = function(e) { return " +
            c.cell + "; }, compare = function(x, y) { return 0; } };");
        ASSERT_TRUE(vm.HasFirstColumn());
        EXPECT_EQ(vm.GetFirstColumnName(), c.expectedName);
        // nullptr: the engine's own text for null.
        const std::string expected = c.expectedCell ? c.expectedCell : Evaluate("null");
        EXPECT_EQ(vm.CallFirstColumnDisplayCell(&a), expected) << c.cell;
    }
}

TEST_F(Columns, CompareResultsAreReadAsIntegers)
{
    struct Case {
        const char* result;
        int expected;
    };
    // 2.9 is read as 2, truncated toward zero. The ternary gives -1 because "C:\\a.bms" sorts
    // before "C:\\b.bms".
    for (const Case& c : {Case{"-1", -1}, Case{"2.9", 2}, Case{"(x.path < y.path) ? -1 : 1", -1}}) {
        Run(std::string("Main.first_column = { name = \"n\", display_cell = function(e) { return 0; },"
                        " compare = function(x, y) { return ") +
            c.result + "; } };");
        EXPECT_EQ(vm.CallFirstColumnCompare(&a, &b), c.expected) << c.result;
    }
    // A string cannot be read as an integer, so the compare fails as a script error rather than
    // yielding some number.
    Run("Main.first_column.compare = function(x, y) { return \"less\"; };");
    EXPECT_THROW(vm.CallFirstColumnCompare(&a, &b), VySquirrel::Exception);
}

TEST_F(Columns, AFirstColumnClearedAfterThePresenceTestIsAScriptError)
{
    Run("Main.first_column = { name = \"n\", display_cell = function(e) { return 0; },"
        " compare = function(x, y) { return 0; } };");
    ASSERT_TRUE(vm.HasFirstColumn());
    // HasFirstColumn was true a moment ago, so each reader has to look the column up again instead
    // of trusting the earlier presence test.
    Run("Main.first_column = null;");
    // Not the product's internal error, which would pass every script error wrapper.
    EXPECT_THROW(vm.GetFirstColumnName(), VySquirrel::Exception);
    EXPECT_THROW(vm.CallFirstColumnDisplayCell(&a), VySquirrel::Exception);
    EXPECT_THROW(vm.CallFirstColumnCompare(&a, &b), VySquirrel::Exception);
}

TEST_F(Columns, GroupColumnsAreNumberedFromOne)
{
    Run("Main.column_groups.append({ name = \"G\", columns = ["
        " { name = \"one\", display_cell = function(e) { return \"1:\" + e.path; }, compare = function(x, y) { return 5; } },"
        " { name = \"two\", display_cell = function(e) { return this.name; }, compare = function(x, y) { return 6; } }"
        "] });"
        "Main.column_groups.append({ name = \"H\", columns = [] });");
    EXPECT_EQ(vm.GetColumnGroupNames(), (std::vector<std::string>{"G", "H"}));
    EXPECT_EQ(vm.GetColumnNamesFromColumnGroupIndex(0), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(vm.GetColumnNamesFromColumnGroupIndex(1).empty());
    // Column indices start at 1: (0, 1) is "one". Column "two" returns this.name, so its
    // display_cell runs with the column table as this.
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 1, &a), "1:C:\\a.bms");
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 2, &a), "two");
    EXPECT_EQ(vm.CallColumnCompare(0, 2, &a, &b), 6);
    // Column 3 lies past the two columns and group 2 past the two groups; both are script errors.
    EXPECT_THROW(vm.CallColumnDisplayCell(0, 3, &a), VySquirrel::Exception);
    EXPECT_THROW(vm.CallColumnDisplayCell(2, 1, &a), VySquirrel::Exception);
}

TEST_F(Columns, NamesThatMustBeStringsAreReadStrictly)
{
    // The first-column name accepts an integer, but group and column names do not.
    Run("Main.column_groups.append({ name = 12, columns = [] });");
    EXPECT_THROW(vm.GetColumnGroupNames(), VySquirrel::Exception);
    // The whole list is replaced so the bad group name above cannot fail this read first.
    Run("Main.column_groups = [{ name = \"G\", columns = [{ name = 3 }] }];");
    EXPECT_THROW(vm.GetColumnNamesFromColumnGroupIndex(0), VySquirrel::Exception);
}

TEST_F(Columns, EntryDialogRowsPairNamesWithCells)
{
    Run("Main.entry_dialog_list_items.extend(["
        " { name = \"Path\", display_cell = function(e) { return e.path; } },"
        " { name = \"Nothing\", display_cell = function(e) { return null; } }]);");
    // Rows come back in list order, each pairing the name with display_cell applied to b.
    const auto rows = vm.GetEntryDialogListItems(&b);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>("Path", "C:\\b.bms")));
    EXPECT_EQ(rows[1].first, "Nothing");
    EXPECT_EQ(rows[1].second, Evaluate("null")) << "the engine's text for null";
    // The stack top is saved so the failing read can be shown to leave the native stack as it
    // found it.
    const auto top = vm.GetNativeAPI().GetTop();
    // This row has no name, so the whole read fails with GetOperationException.
    Run("Main.entry_dialog_list_items.append({ display_cell = function(e) { return 1; } });");
    EXPECT_THROW(vm.GetEntryDialogListItems(&b), VySquirrel::GetOperationException);
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), top);
}

// The shape of a built element tree, one letter per element: S(...) sub-menu, - separator, I item.
std::string Shape(const Maker::ElementList& elements)
{
    std::string shape;
    for (const auto& element : elements) {
        // SubMenu is checked before the other kinds, and each element is followed by a space, e.g.
        // "- S:more(I:run ) I:run ". An element of none of the three kinds adds only the space.
        if (auto* subMenu = dynamic_cast<Maker::SubMenu*>(element.get())) {
            shape += "S:" + subMenu->name + "(" + Shape(subMenu->children) + ")";
        } else if (dynamic_cast<Maker::Separator*>(element.get())) {
            shape += "-";
        } else if (auto* item = dynamic_cast<Maker::Item*>(element.get())) {
            shape += "I:" + item->GetName();
        }
        shape += " ";
    }
    return shape;
}

class Processors : public Columns {};

TEST_F(Processors, SeparatorsSubMenusOfDerivedClassesAndItems)
{
    // null becomes a separator, and an instance of a class derived from SubMenu is still a
    // sub-menu. The same item table is used twice.
    Run("class Deeper extends SubMenu {}"
        "local item = { name = \"run\", execute = function(e) { print(\"ran \" + e.path); } };"
        "Main.entry_processors.items.extend([null, Deeper(\"more\", [item]), item]);");
    auto maker = vm.GetSubMenuCommandMakerOfEntryProcessors();
    EXPECT_EQ(Shape(maker.GetElements()), "- S:more(I:run ) I:run ");
}

TEST_F(Processors, ChosenItemRunsItsExecuteWithTheEntry)
{
    Run("Main.entry_processors.items.append({ name = \"run\", execute = function(e) { print(\"ran \" + e.path); } });");
    auto maker = vm.GetSubMenuCommandMakerOfEntryProcessors();
    // A callback is set before MakeMenu. Each item's data then holds a pointer to its script
    // object, which CallExecuteOf runs with a.
    maker.SetMenuCreatedCallback([](VySubMenuCommand&) {});
    VySubMenuCommand menu = maker.MakeMenu();
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    menu.GetItem(0).GetInfo(&info);
    ASSERT_NE(info.dwItemData, 0u);
    vm.CallExecuteOf(*reinterpret_cast<VySquirrel::Object*>(info.dwItemData), &a);
    EXPECT_EQ(printed, "ran C:\\a.bms");
}

TEST_F(Processors, ReplacingRootSubMenuChangesWhatCountsAsSubMenu)
{
    // The instance comes from the old SubMenu class. Once the root name points at an unrelated
    // class, that instance is read as a plain item named "was".
    Run("local old = SubMenu;"
        "Main.entry_processors.items.append(old(\"was\", [{ name = \"x\", execute = null }]));"
        "SubMenu = class { name = null; items = null; };");
    EXPECT_EQ(Shape(vm.GetSubMenuCommandMakerOfEntryProcessors().GetElements()), "I:was ");
}

TEST_F(Processors, ASubMenuThatContainsItselfIsRefused)
{
    struct Case {
        const char* label;
        const char* script;
    };
    // The cases are a direct self-reference, a cycle a to b to a, and a list that serves both as a
    // sub-menu's items and as the root's items.
    const Case cases[] = {
        {"self", "local m = SubMenu(\"loop\", []); m.items.append(m); Main.entry_processors.items.append(m);"},
        {"through another", "local a = SubMenu(\"a\", []); local b = SubMenu(\"b\", [a]); a.items.append(b);"
                            "Main.entry_processors.items.append(a);"},
        {"shared items", "local list = []; list.append(SubMenu(\"x\", list)); Main.entry_processors.items = list;"},
    };
    for (const Case& c : cases) {
        // The root is reset for each case so a cycle built earlier cannot fail a later case.
        Run("Main.entry_processors = SubMenu(\"\", []);");
        Run(c.script);
        EXPECT_THROW(vm.GetSubMenuCommandMakerOfEntryProcessors(), VySquirrel::Exception) << c.label;
    }
}

TEST_F(Processors, DeepButFiniteNestingIsRefusedBeyondTheLimit)
{
    // The leaf is wrapped in DEPTH sub-menus. One less than MaxSubMenuDepth builds, while
    // MaxSubMenuDepth itself is refused.
    const std::string build = "local m = SubMenu(\"leaf\", []);"
                              "for (local i = 0; i < DEPTH; ++i) { m = SubMenu(\"n\" + i, [m]); }"
                              "Main.entry_processors.items = [m];";
    Run("DEPTH <- " + std::to_string(SquirrelVM::MaxSubMenuDepth - 1) + ";" + build);
    EXPECT_NO_THROW(vm.GetSubMenuCommandMakerOfEntryProcessors());
    Run("DEPTH <- " + std::to_string(SquirrelVM::MaxSubMenuDepth) + ";" + build);
    EXPECT_THROW(vm.GetSubMenuCommandMakerOfEntryProcessors(), VySquirrel::Exception);
}

TEST_F(Processors, AnElementWithoutNameFailsTheWholeBuild)
{
    // The first element is valid, but the nameless second one fails the whole build instead of
    // being dropped.
    Run("Main.entry_processors.items.extend([{ name = \"ok\", execute = null }, { execute = null }]);");
    EXPECT_THROW(vm.GetSubMenuCommandMakerOfEntryProcessors(), VySquirrel::GetOperationException);
}

} // namespace

/*
 * Tests the searcher's Squirrel VM by driving it the way the searcher does. Each test gets a
 * temporary tree with two charts, a text file and a subfolder, and a VM whose printed output is
 * collected in `printed`. The pool is wired so that each entry it adds gets a script instance.
 * Tests expose those instances as root slots and run script text that fills
 * `Searcher.display_filters`, `search_methods`, `column_groups` and `entry_processors`. They then
 * call the VM's `Call*` methods and check the results, the exceptions thrown and that the stack
 * top is back to zero. The last test loads the sample script and runs a search and a listing with
 * it.
 */
#include "searcher_test_support.h"
#include "common_script/script_test_support.h"
#include "searcher/searcher_entry.h"
#include "searcher/searcher_squirrel_vm.h"

#include "base/bms_data.h"
#include "common/string_table.h"
#include "vyl/vy_squirrel_exception.h"

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using VELKARO::Searcher::DirectoryEntry;
using VELKARO::Searcher::Entry;
using VELKARO::Searcher::EntryPool;
using VELKARO::Searcher::FileEntry;
using VELKARO::Searcher::SquirrelVM;

using SearcherTest::ItemOf;

// The system's own texts are Japanese; the program holds them in the ANSI code page.
std::string Ansi(const std::string& utf8)
{
    // UTF-8 never needs more UTF-16 units than it has bytes, so a buffer of `utf8.size()` always
    // fits; the resize trims it to the count returned, which is 0 and so an empty text when the
    // conversion fails.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                      static_cast<int>(wide.size())));
    // Two bytes for each wide character is the upper bound of the target code page. For example,
    // 10 wide characters get a 20-byte buffer, which is then trimmed to the bytes actually
    // written.
    std::string text(wide.size() * 2, '\0');
    text.resize(::WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                                      static_cast<int>(text.size()), nullptr, nullptr));
    return text;
}

std::string Quoted(const std::string& path)
{
    std::string text = "\"";
    for (char c : path) {
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return text + "\"";
}

// The tree, pool and VM live per test. Members are destroyed in reverse order, so the VM and then
// the pool go before the tree's folder is removed.
class SearcherVMTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded before each test so that messages taken from the string table come from one known
        // library, whatever an earlier test loaded.
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        // The titles, artists and levels here are what the sample-script test expects in its
        // cells. The levels 9 and 10 are what make the numeric sort visible.
        tree.File("demo.bms", "#TITLE Demo Song\n#ARTIST someone\n#PLAYLEVEL 9\n#WAV01 kick.wav\n#00111:01\n");
        tree.File("other.bme", "#TITLE Another\n#ARTIST nobody\n#PLAYLEVEL 10\n");
        tree.File("notes.txt", "no chart");
        tree.Folder("sub");
        // Order matters: the VM is initialized, gets its output function and the searcher's
        // bindings before the pool's callback can call into it.
        vm.Initialize();
        vm.SetOutputFunction([this](const std::string& text) { printed += text; });
        vm.InitializeForSearcher(pool);
        // From here on each entry the pool adds runs the script's Entry constructor, so AddFile
        // and AddFolder return entries that already carry a script instance. Entries made with
        // MakeFileEntry or MakeDirectoryEntry are not added to the pool.
        pool.SetEntryMadeCallback([this](Entry* entry) { vm.CallEntryConstructor(entry); });
    }

    // Adds the entry to the pool, so it gets an index and an instance; the tests rely on pool
    // indices in adding order.
    std::shared_ptr<FileEntry> AddFile(const std::string& name) { return pool.AddFileEntry(ItemOf(tree.PathOf(name))); }
    std::shared_ptr<DirectoryEntry> AddFolder(const std::string& name)
    {
        return pool.AddDirectoryEntry(ItemOf(tree.PathOf(name)));
    }

    void Run(const std::string& text) { ScriptTest::RunIn(vm, text); }

    std::string Evaluate(const std::string& expression) { return ScriptTest::EvaluateIn(vm, expression); }

    // The script error that the statement ends with; empty when it runs through.
    std::string ErrorOf(const std::string& statement) { return ScriptTest::ErrorIn(vm, statement); }

    // Hands the entry's script instance to the script as the root slot of the name.
    void Expose(const std::string& name, Entry* entry)
    {
        // The lambda runs inside NewSlotOfRootTableByString to push the slot's value. It
        // dereferences the instance, so the entry must already have one.
        vm.NewSlotOfRootTableByString(name, [&] { vm.PushObject(*entry->GetScriptInstance()); });
    }

    SearcherTest::TempTree tree;
    EntryPool pool;
    SquirrelVM vm{nullptr};
    std::string printed;
};

TEST_F(SearcherVMTest, WithoutScriptsEverythingIsEmpty)
{
    EXPECT_TRUE(vm.GetDisplayFilterNames().empty());
    EXPECT_TRUE(vm.GetColumnGroupNames().empty());
    EXPECT_TRUE(vm.GetSearchMethodNames().empty());
    EXPECT_TRUE(vm.GetSubMenuCommandMakerOfEntryProcessors().GetElements().empty());
    // Even without any script, `entry_processors` is a SubMenu, with an empty name.
    EXPECT_EQ(Evaluate("Searcher.entry_processors instanceof SubMenu"), "true");
    EXPECT_EQ(Evaluate("Searcher.entry_processors.name"), "");
}

TEST_F(SearcherVMTest, EveryEntryGetsAnInstanceThatDescribesIt)
{
    auto file = AddFile("demo.bms");
    auto folder = AddFolder("sub");
    ASSERT_TRUE(file->GetScriptInstance());
    ASSERT_TRUE(folder->GetScriptInstance());
    Expose("file", file.get());
    Expose("folder", folder.get());
    EXPECT_EQ(Evaluate("file.is_file"), "true");
    EXPECT_EQ(Evaluate("file.is_directory"), "false");
    EXPECT_EQ(Evaluate("folder.is_directory"), "true");
    EXPECT_EQ(Evaluate("file.path"), tree.PathOf("demo.bms"));
    EXPECT_EQ(Evaluate("folder.display_name"), "sub");
    EXPECT_EQ(Evaluate("file.type_name"), file->GetTypeName());
    EXPECT_EQ(Evaluate("file.bms_data == null && file.search_hit == null"), "true");
    EXPECT_EQ(Evaluate("file instanceof Entry"), "true");
    // Pool order: the third entry against the first.
    AddFile("notes.txt");
    Expose("third", pool.GetEntry(2).get());
    // The file is at index 0 and the folder at 1, so notes.txt is at 2. The comparison gives 2 - 0
    // = 2 here, and -2 with the arguments swapped.
    EXPECT_EQ(Evaluate("Entry.compare(third, file)"), "2");
    EXPECT_EQ(Evaluate("Entry.compare(file, third)"), "-2");
}

TEST_F(SearcherVMTest, TheClassOfNewEntriesIsWhateverTheRootSlotHoldsNow)
{
    // Replacing the root `Entry` slot changes the class of every later entry. The override counts
    // calls and never calls Entry's own method, so no chart gets set.
    Run("class CountingEntry extends Entry { parses = 0; function parse_as_bms_data_once() { parses++; } }"
        "::Entry <- CountingEntry;");
    auto file = AddFile("demo.bms");
    Expose("file", file.get());
    EXPECT_EQ(Evaluate("file instanceof CountingEntry"), "true");
    // The native call goes through the instance's script method, so the override runs instead of
    // the parse.
    vm.CallParseAsBmsDataOnce(file.get());
    EXPECT_EQ(Evaluate("file.parses"), "1");
    EXPECT_FALSE(file->GetBmsData());
}

TEST_F(SearcherVMTest, ParsingSetsTheChartOnceOrAgainAndOnlyForFiles)
{
    auto file = AddFile("demo.bms");
    auto folder = AddFolder("sub");
    Expose("file", file.get());
    Expose("folder", folder.get());
    vm.CallParseAsBmsDataOnce(file.get());
    ASSERT_TRUE(file->GetBmsData());
    auto first = file->GetBmsData();
    EXPECT_EQ(Evaluate("file.bms_data.headers.TITLE"), "Demo Song");
    Run("file.parse_as_bms_data_once();");
    // `_once` leaves an existing chart in place, while `parse_as_bms_data` replaces it with a new
    // one.
    EXPECT_EQ(file->GetBmsData(), first);
    Run("file.parse_as_bms_data();");
    EXPECT_NE(file->GetBmsData(), first);
    EXPECT_EQ(Evaluate("file.bms_data.headers.ARTIST"), "someone");
    // A chart that a script set counts as parsed.
    auto other = AddFile("other.bme");
    Expose("other", other.get());
    // Any non-null `bms_data` counts as parsed, so `_once` skips the parse and the native chart
    // stays null.
    Run("other.bms_data = 1; other.parse_as_bms_data_once();");
    EXPECT_FALSE(other->GetBmsData());
    // The parse thread may have parsed the entry already: the script then gets that chart.
    auto parsed = AddFile("demo.bms");
    // The entry is parsed natively before the script asks, standing in for the parse thread having
    // reached it first.
    parsed->ParseAsBmsDataOnce();
    Expose("parsed", parsed.get());
    Run("parsed.parse_as_bms_data_once();");
    EXPECT_EQ(Evaluate("parsed.bms_data.headers.TITLE"), "Demo Song");

    struct Case {
        const char* statement;
        const char* utf8;
    };
    // The expected messages are the VM's own texts. They are compared byte for byte after
    // conversion to the program's code page, spacing included.
    const Case cases[] = {
        {"folder.parse_as_bms_data();", "ファイルでないエントリオブジェクトには parse_as_bms_data 関数は呼び出せません。"},
        {"folder.parse_as_bms_data_once();",
         "ファイルでないエントリオブジェクトには parse_as_bms_data_once 関数は呼び出せません。"},
        {"Searcher.add_directory_entry_to_list(file);",
         "ディレクトリでないエントリオブジェクトを引数に add_directory_entry_to_list  関数は呼び出せません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(ErrorOf(c.statement), Ansi(c.utf8));
    }
    // An instance of a class without the entry's tag is no entry.
    const std::string stranger = ErrorOf("class Stranger {}; Entry.compare(file, Stranger());");
    // A search from position 0 finds the prefix only at 0, so this checks that the error starts
    // with that text.
    EXPECT_EQ(stranger.rfind("Error in callback: ", 0), 0u) << stranger;
}

TEST_F(SearcherVMTest, AListedFolderBecomesANewEntryOfThePool)
{
    // Made outside the pool, so the pool stays empty until the script lists the folder.
    auto folder = pool.MakeDirectoryEntry(ItemOf(tree.PathOf("sub")));
    Expose("folder", folder.get());
    Run("Searcher.add_directory_entry_to_list(folder);");
    ASSERT_EQ(pool.GetEntryCount(), 1u);
    auto listed = pool.GetEntry(0);
    // Listing adds a new entry for the same path rather than the object passed in, and that new
    // entry gets its own instance.
    EXPECT_NE(listed, folder);
    EXPECT_TRUE(listed->IsDirectory());
    EXPECT_EQ(listed->GetPath(), tree.PathOf("sub"));
    EXPECT_TRUE(listed->GetScriptInstance());
}

// A filter may list folders while the pool is walked for the display.
TEST_F(SearcherVMTest, AFilterThatListsFoldersDuringTheWalkLeavesTheWalkWhole)
{
    // Three files are in the pool before the walk starts.
    for (const char* name : {"demo.bms", "other.bme", "notes.txt"}) {
        AddFile(name);
    }
    auto folder = pool.MakeDirectoryEntry(ItemOf(tree.PathOf("sub")));
    Expose("folder", folder.get());
    Run("Searcher.display_filters.append({ name = \"lists\", filtering = function(entry) {"
        "  for (local i = 0; i < 20; i++) Searcher.add_directory_entry_to_list(::folder);"
        "  return entry.is_file; } });");
    std::vector<std::string> shown;
    pool.ForEachEntry([&](const std::shared_ptr<Entry>& entry) {
        if (vm.CallDisplayFilter(0, entry.get())) {
            shown.push_back(entry->GetDisplayName().substr(0, 4));
        }
    });
    // The walk visits only the three entries present when it started. The first four characters
    // are enough to tell them apart.
    EXPECT_EQ(shown, (std::vector<std::string>{"demo", "othe", "note"}));
    // 3 files plus 20 listings for each of the 3 filter calls: 3 + 60 = 63.
    EXPECT_EQ(pool.GetEntryCount(), 63u);
}

TEST_F(SearcherVMTest, OnlyATrueBoolIsAYesOfAFilterOrASearch)
{
    auto file = AddFile("demo.bms");
    struct Case {
        const char* value;
        bool yes;
    };
    // Only a bool true counts as yes; 1, a string and null all count as no.
    const Case cases[] = {{"true", true}, {"false", false}, {"null", false}, {"1", false}, {"\"yes\"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // `<-` replaces both arrays on each case, so index 0 is always the current case's
        // function.
        Run(std::string("Searcher.display_filters <- [{ name = \"f\", filtering = function(e) { return ") + c.value +
            "; } }];"
            "Searcher.search_methods <- [{ name = \"s\", search = function(e) { return " + c.value + "; } }];");
        EXPECT_EQ(vm.CallDisplayFilter(0, file.get()), c.yes);
        EXPECT_EQ(vm.CallSearchMethodSearch(0, file.get()), c.yes);
    }
}

TEST_F(SearcherVMTest, ByEachDirectoryDecidesTheHitsThroughSearchHit)
{
    auto folder = pool.MakeDirectoryEntry(ItemOf(tree.PathOf("sub")));
    struct Case {
        const char* statement;
        bool hit;
    };
    // A candidate stays a hit unless its `search_hit` ends as null or false: untouched, 0 and a
    // string all keep the hit.
    const Case cases[] = {
        {"", true}, {"c.search_hit = 0;", true}, {"c.search_hit = \"no\";", true},
        {"c.search_hit = null;", false}, {"c.search_hit = false;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Run(std::string("seen <- null; Searcher.search_methods <- [{ name = \"m\", by_each_directory = "
                        "function(directory, candidates) { seen = [directory.display_name, candidates.len()];"
                        "  foreach (c in candidates) { ") +
            c.statement + " } } }];");
        // Fresh entries for each case, so a verdict from an earlier case cannot carry over.
        auto a = pool.MakeFileEntry(ItemOf(tree.PathOf("demo.bms")));
        auto b = pool.MakeFileEntry(ItemOf(tree.PathOf("other.bme")));
        vm.CallSearchMethodByEachDirectory(0, folder, {a.get(), b.get()});
        EXPECT_EQ(a->IsSearchHit(), c.hit);
        EXPECT_EQ(b->IsSearchHit(), c.hit);
        EXPECT_EQ(Evaluate("seen[0] + \" \" + seen[1]"), "sub 2");
    }
    // An empty candidate list still calls the function, which records 0 candidates.
    vm.CallSearchMethodByEachDirectory(0, folder, {});
    EXPECT_EQ(Evaluate("seen[1]"), "0");
}

TEST_F(SearcherVMTest, CellsAreTextsAndComparisonsIntegers)
{
    auto a = AddFile("demo.bms");
    auto b = AddFile("other.bme");
    struct Case {
        const char* returned;
        std::string cell;
    };
    // The expected text for null is taken from the VM itself, so it matches however the VM renders
    // null.
    const Case cases[] = {{"12", "12"}, {"null", Evaluate("null")}, {"\"text\"", "text"}, {"true", "true"}, {"1.5", "1.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.returned);
        Run(std::string("Searcher.column_groups <- [{ name = \"g\", columns = ["
                        "  { name = \"first\", display_cell = function(e) { return ") +
            c.returned + "; }, compare = function(x, y) { return 1.9; } },"
                         "  { name = \"second\", display_cell = function(e) { return e.display_name; },"
                         "    compare = function(x, y) { return \"no number\"; } } ] }];");
        // Column indices start at 1 and group indices at 0: (0, 1) is the group's column "first",
        // and (0, 3) lies past the two columns.
        EXPECT_EQ(vm.CallColumnDisplayCell(0, 1, a.get()), c.cell);
    }
    EXPECT_EQ(vm.GetColumnGroupNames(), std::vector<std::string>{"g"});
    EXPECT_EQ(vm.GetColumnNamesFromColumnGroupIndex(0), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 2, b.get()).substr(0, 5), "other");
    // The compare function's 1.9 comes back as the integer 1. A text result throws
    // NativeAPIException instead of giving a number.
    EXPECT_EQ(vm.CallColumnCompare(0, 1, a.get(), b.get()), 1);
    EXPECT_THROW(vm.CallColumnCompare(0, 2, a.get(), b.get()), VySquirrel::NativeAPIException);
    EXPECT_THROW(vm.CallColumnDisplayCell(0, 3, a.get()), VySquirrel::GetOperationException);
    EXPECT_THROW(vm.GetColumnNamesFromColumnGroupIndex(1), VySquirrel::GetOperationException);
    Run("Searcher.display_filters.append({ name = \"no function\" });");
    // A filter table without `filtering` throws when called instead of counting as no.
    EXPECT_THROW(vm.CallDisplayFilter(0, a.get()), VySquirrel::GetOperationException);
    // Every call leaves the stack as it found it.
    EXPECT_EQ(vm.GetNativeAPI().GetTop(), 0);
}

// A script may keep an instance in a global past the listing that made its entry.
TEST_F(SearcherVMTest, AKeptInstanceOfAReleasedEntryFailsWithAScriptError)
{
    auto file = AddFile("demo.bms");
    AddFolder("sub");
    Expose("kept", file.get());
    Expose("folder", pool.GetEntry(1).get());
    // Both the test's pointer and the pool's hold are dropped, so the entries are released. The
    // instances kept in root slots outlive them.
    file.reset();
    pool.ClearEntries();
    auto fresh = AddFile("other.bme");
    Expose("fresh", fresh.get());
    const char* const statements[] = {
        "kept.parse_as_bms_data();",
        "kept.parse_as_bms_data_once();",
        "Entry.compare(kept, fresh);",
        "Entry.compare(fresh, kept);",
        "Searcher.add_directory_entry_to_list(folder);",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        // Every kind of use that reaches the released entry fails with the same script error.
        EXPECT_EQ(ErrorOf(statement), "Entry: the entry of this instance no longer exists");
    }
    // What the instance was told stays readable.
    EXPECT_EQ(Evaluate("kept.display_name").substr(0, 4), "demo");
    // The failed listing adds nothing, so only `fresh` is in the pool.
    EXPECT_EQ(pool.GetEntryCount(), 1u);
}

// A script class whose constructor does not chain to Entry's leaves its entry unbound.
TEST_F(SearcherVMTest, AnEntryWhoseClassSkipsTheNativeConstructorIsAScriptError)
{
    // Unbound's constructor does nothing, so Entry's native constructor never binds the instance;
    // the filter and column give the native calls something to call.
    Run("Searcher.display_filters.append({ name = \"All\", filtering = function(e) { return true; } });"
        "Searcher.column_groups.append({ name = \"G\", columns = [{ name = \"C\","
        "  display_cell = function(e) { return 1; }, compare = function(a, b) { return 0; } }] });"
        "class Unbound extends Entry { constructor(p) {} } ::Entry <- Unbound;");
    auto file = AddFile("demo.bms");
    // With the instance left unbound, the entry has no script instance at all.
    EXPECT_FALSE(file->GetScriptInstance());
    const std::function<void()> calls[] = {
        [&] { vm.CallDisplayFilter(0, file.get()); },
        [&] { vm.CallColumnDisplayCell(0, 1, file.get()); },
        [&] { vm.CallColumnCompare(0, 1, file.get(), file.get()); },
        [&] { vm.CallParseAsBmsDataOnce(file.get()); },
    };
    // Each call must throw an error that names the missing instance. Even after the throw, the
    // stack must be back at zero.
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const VySquirrel::Exception& error) {
            EXPECT_NE(error.GetMessage().find("no script instance"), std::string::npos) << error.GetMessage();
        }
        EXPECT_EQ(vm.GetNativeAPI().GetTop(), 0);
    }
}

TEST_F(SearcherVMTest, EntryProcessorsBecomeAMenuTreeWhoseItemsRunWithTheEntries)
{
    // `items` holds a command, then null, which becomes a separator, then a nested SubMenu with
    // one command.
    Run("log <- [];"
        "local run = { name = \"Run\", execute = function(entry, entries) {"
        "  log.append(entry.display_name.slice(0, 4) + \" of \" + entries.len()); } };"
        "Searcher.entry_processors.items.extend([run, null,"
        "  SubMenu(\"More\", [{ name = \"Inner\", execute = function(e, es) { log.append(\"inner\"); } }])]);");
    VySubMenuCommandMaker maker = vm.GetSubMenuCommandMakerOfEntryProcessors();
    auto& elements = maker.GetElements();
    ASSERT_EQ(elements.size(), 3u);
    auto* item = dynamic_cast<VySubMenuCommandMaker::Item*>(elements[0].get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetName(), "Run");
    EXPECT_TRUE(dynamic_cast<VySubMenuCommandMaker::Separator*>(elements[1].get()));
    auto* more = dynamic_cast<VySubMenuCommandMaker::SubMenu*>(elements[2].get());
    ASSERT_TRUE(more);
    EXPECT_EQ(more->name, "More");
    ASSERT_EQ(more->children.size(), 1u);

    // The menu entries carry the script elements; choosing one runs its execute.
    maker.SetMenuCreatedCallback([](VySubMenuCommand&) {});
    VySubMenuCommand menu = maker.MakeMenu();
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    // Position 0, counted by position, is the "Run" item; its item data points at the script
    // element it was built from.
    ASSERT_TRUE(::GetMenuItemInfoA(menu.GetHandle(), 0, TRUE, &info));
    ASSERT_NE(info.dwItemData, 0u);
    const auto& element = *reinterpret_cast<const VySquirrel::Object*>(info.dwItemData);
    auto a = AddFile("demo.bms");
    auto b = AddFile("other.bme");
    auto c = AddFile("notes.txt");
    // `execute` gets the chosen entry and the whole list, hence "othe of 3".
    vm.CallExecuteOf(element, b.get(), {a.get(), b.get(), c.get()});
    EXPECT_EQ(Evaluate("log[0]"), "othe of 3");

    // A SubMenu that contains itself makes building the menu tree throw RuntimeException.
    Run("local loop = SubMenu(\"Loop\", []); loop.items.append(loop); Searcher.entry_processors.items.append(loop);");
    EXPECT_THROW(vm.GetSubMenuCommandMakerOfEntryProcessors(), VySquirrel::RuntimeException);
}

TEST_F(SearcherVMTest, TheSampleScriptFindsTheDemoChartAndShowsItsTitle)
{
    vm.DoFile(std::string(VY_TEST_SOURCE_DIR) + "/scripts/velkaro_searcher.class.nut", false);
    EXPECT_EQ(vm.GetDisplayFilterNames(), (std::vector<std::string>{"Charts", "All files"}));
    EXPECT_EQ(vm.GetColumnGroupNames(), std::vector<std::string>{"Chart"});
    EXPECT_EQ(vm.GetColumnNamesFromColumnGroupIndex(0), (std::vector<std::string>{"Title", "Artist", "Level"}));
    ASSERT_EQ(vm.GetSearchMethodNames().size(), 1u);
    EXPECT_EQ(vm.GetSubMenuCommandMakerOfEntryProcessors().GetElements().size(), 1u);

    // A search as the search task runs it: candidates of the folder, the folder's verdict,
    // the hits added to the pool and parsed by the pool's thread.
    auto root = ItemOf(tree.Root());
    // The parse thread runs while the hits are added to the pool and is stopped before their cells
    // are read.
    pool.StartParseThread();
    std::vector<Entry*> candidates;
    std::vector<std::shared_ptr<FileEntry>> files;
    for (const auto& child : root->GetChildNonFolders(nullptr)) {
        files.push_back(pool.MakeFileEntry(child));
        // The per-file search narrows the files to candidates; the folder's `by_each_directory`
        // then decides which of them are hits.
        if (vm.CallSearchMethodSearch(0, files.back().get())) {
            candidates.push_back(files.back().get());
        }
    }
    auto directory = pool.MakeDirectoryEntry(root);
    vm.CallSearchMethodByEachDirectory(0, directory, candidates);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_TRUE(candidates[0]->IsSearchHit());
    EXPECT_EQ(candidates[0]->GetPath(), tree.PathOf("demo.bms"));
    for (auto& file : files) {
        if (file->IsSearchHit()) {
            // Only the hits enter the pool, as the search task adds them.
            pool.AddEntry(file);
        }
    }
    pool.StopParseThread();
    ASSERT_EQ(pool.GetEntryCount(), 1u);
    Entry* hit = pool.GetEntry(0).get();
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 1, hit), "Demo Song");
    // Column 3 of the group is Level, and demo.bms has level 9.
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 3, hit), "9");

    // Filters and cells of the listing.
    pool.ClearEntries();
    auto demo = AddFile("demo.bms");
    auto other = AddFile("other.bme");
    auto notes = AddFile("notes.txt");
    auto folder = AddFolder("sub");
    EXPECT_TRUE(vm.CallDisplayFilter(0, demo.get()));
    EXPECT_FALSE(vm.CallDisplayFilter(0, notes.get()));
    EXPECT_TRUE(vm.CallDisplayFilter(1, notes.get()));
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 2, other.get()), "nobody");
    // Levels sort as numbers, 9 before 10.
    EXPECT_LT(vm.CallColumnCompare(0, 3, demo.get(), other.get()), 0);
    // Title "Demo Song" sorts after "Another".
    EXPECT_GT(vm.CallColumnCompare(0, 1, demo.get(), other.get()), 0);
    // Cells of folders parse nothing.
    EXPECT_EQ(vm.CallColumnDisplayCell(0, 1, folder.get()), "");
    // The entry processor prints the paths of the entries it is given.
    VySubMenuCommandMaker maker = vm.GetSubMenuCommandMakerOfEntryProcessors();
    maker.SetMenuCreatedCallback([](VySubMenuCommand&) {});
    VySubMenuCommand menu = maker.MakeMenu();
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(::GetMenuItemInfoA(menu.GetHandle(), 0, TRUE, &info));
    vm.CallExecuteOf(*reinterpret_cast<const VySquirrel::Object*>(info.dwItemData), demo.get(),
                     {demo.get(), other.get()});
    // The processor prints each path given, followed by a newline, through the output function set
    // in SetUp.
    EXPECT_EQ(printed, tree.PathOf("demo.bms") + "\n" + tree.PathOf("other.bme") + "\n");
}

} // namespace

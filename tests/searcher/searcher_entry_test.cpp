/*
 * Exercises the searcher's entry pool against real chart files written into a temporary folder
 * tree. It covers how added entries are numbered and cleared, how made entries reach the callback,
 * and how a wrong kind of item is refused. It also checks that charts are parsed once or again,
 * and that the background parse thread takes the files added while it runs, starts and stops
 * cleanly, and is waited for when its pool is destroyed. Threads parsing one entry at once must
 * settle on a single shared chart, and the wait dialog must close only when its watched thread
 * ends.
 */
#include "searcher_test_support.h"
#include "searcher/searcher_entry.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "base/bms_data.h"
#include "common/exception.h"
#include "common/string_table.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using VELKARO::InternalException;
using VELKARO::Searcher::DirectoryEntry;
using VELKARO::Searcher::Entry;
using VELKARO::Searcher::EntryPool;
using VELKARO::Searcher::FileEntry;
using VELKARO::Searcher::ItemIDList;
using VELKARO::Searcher::ShellScope;

// Upper bound for each wait on background work; the race test gives its threads four times this to
// finish.
constexpr DWORD BoundMilliseconds = 30000;

using SearcherTest::ItemOf;

// Builds chart text with fixed headers and, for each bar, nine channel lines (11 to 19) of 96
// two-digit objects; larger bar counts make files whose parsing takes noticeable time.
std::string Chart(const std::string& title, int bars = 1)
{
    std::string text = "#TITLE " + title + "\n#ARTIST tester\n#PLAYLEVEL 7\n#WAV01 kick.wav\n";
    for (int bar = 0; bar < bars; ++bar) {
        char number[8];
        // Bar numbers are zero-padded to three digits, so bar 7 on channel 11 gives the key
        // #00711.
        std::snprintf(number, sizeof number, "%03d", bar);
        for (int channel = 11; channel <= 19; ++channel) {
            text += "#" + std::string(number) + std::to_string(channel) + ":";
            for (int i = 0; i < 96; ++i) {
                // i % 3 is zero for i = 0, 3, 6 and so on, so those slots get 01 and the rest 00.
                text += i % 3 ? "00" : "01";
            }
            text += "\n";
        }
    }
    return text;
}

class EntryPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The English string table must be loaded for type names and dialog texts to resolve; the
        // sub folder is the directory item several tests use.
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        tree.Folder("sub");
    }

    // A file item for a new chart in the tree.
    ItemIDList::SharedPtr ChartItem(const std::string& name, int bars = 1)
    {
        // The chart's title is its own file name, which the parse tests read back through
        // headers.at("TITLE").
        tree.File(name, Chart(name, bars));
        return ItemOf(tree.PathOf(name));
    }

    SearcherTest::TempTree tree;
    // Declared after the tree, so the language destroys the pool first and the tree's files
    // afterwards.
    EntryPool pool;
};

// Indices follow arrival across both entry kinds: file, folder, file give 0, 1, 2, and after
// ClearEntries the next added entry is 0 again.
TEST_F(EntryPoolTest, AddedEntriesAreNumberedInArrivalOrderAndTheNumbersStartAgainAfterClearing)
{
    auto a = pool.AddFileEntry(ChartItem("a.bms"));
    auto d = pool.AddDirectoryEntry(ItemOf(tree.PathOf("sub")));
    auto b = pool.AddFileEntry(ChartItem("b.bms"));
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(d->GetIndex(), 1);
    EXPECT_EQ(b->GetIndex(), 2);
    ASSERT_EQ(pool.GetEntryCount(), 3u);
    EXPECT_EQ(pool.GetEntry(1), d);
    EXPECT_TRUE(a->IsFile());
    EXPECT_FALSE(a->IsDirectory());
    EXPECT_EQ(a->AsFileEntry(), a.get());
    EXPECT_EQ(a->AsDirectoryEntry(), nullptr);
    EXPECT_TRUE(d->IsDirectory());
    EXPECT_EQ(d->AsFileEntry(), nullptr);
    EXPECT_EQ(a->GetPath(), tree.PathOf("a.bms"));
    EXPECT_EQ(d->GetDisplayName(), "sub");
    EXPECT_FALSE(d->GetTypeName().empty());
    pool.ClearEntries();
    EXPECT_EQ(pool.GetEntryCount(), 0u);
    EXPECT_EQ(pool.AddFileEntry(ChartItem("c.bms"))->GetIndex(), 0);
}

// Entries that are made but not added keep index -1, and the pool does not count them. The
// callback sees each one before the Make call returns it.
TEST_F(EntryPoolTest, EveryMadeEntryMeetsTheCallbackAndAWrongKindOfItemIsRefused)
{
    std::vector<Entry*> made;
    pool.SetEntryMadeCallback([&](Entry* entry) {
        EXPECT_EQ(entry->GetIndex(), -1);
        made.push_back(entry);
    });
    auto file = pool.MakeFileEntry(ChartItem("a.bms"));
    auto folder = pool.MakeDirectoryEntry(ItemOf(tree.PathOf("sub")));
    EXPECT_EQ(made, (std::vector<Entry*>{file.get(), folder.get()}));
    EXPECT_EQ(file->GetIndex(), -1);
    EXPECT_FALSE(file->IsSearchHit());
    EXPECT_FALSE(file->GetScriptInstance());
    EXPECT_EQ(pool.GetEntryCount(), 0u);

    // Each case holds the file position the InternalException must report for that refusal.
    struct Case {
        const char* name;
        std::function<void()> make;
        uint32_t line;
    };
    const Case cases[] = {
        {"file entry of a folder", [&] { pool.MakeFileEntry(ItemOf(tree.PathOf("sub"))); }, 165},
        {"directory entry of a file", [&] { pool.MakeDirectoryEntry(ChartItem("b.bms")); }, 178},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that only a callback run by this refused item would show up.
        made.clear();
        try {
            c.make();
            ADD_FAILURE() << "no exception";
        } catch (const InternalException& e) {
            EXPECT_STREQ(e.GetFileName(), "searcher\\searcher_entry");
            EXPECT_EQ(e.GetLine(), c.line);
        }
        EXPECT_TRUE(made.empty());
    }
}

// ParseAsBmsDataOnce keeps the first chart object, while ParseAsBmsData always replaces it with a
// new one.
TEST_F(EntryPoolTest, AChartIsParsedOnceOrAgainAndAnUnreadableFileGivesAnEmptyChart)
{
    auto entry = pool.MakeFileEntry(ChartItem("song.bms"));
    EXPECT_FALSE(entry->GetBmsData());
    entry->ParseAsBmsDataOnce();
    auto first = entry->GetBmsData();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->headers.at("TITLE"), "song.bms");
    entry->ParseAsBmsDataOnce();
    EXPECT_EQ(entry->GetBmsData(), first);
    entry->ParseAsBmsData();
    ASSERT_TRUE(entry->GetBmsData());
    EXPECT_NE(entry->GetBmsData(), first);

    auto gone = pool.MakeFileEntry(ChartItem("gone.bms"));
    // The file is deleted after its entry is made, so parsing meets a missing file. The result is
    // still a chart object: it has the path, no headers and error level 0, and a later once-parse
    // keeps it.
    ASSERT_TRUE(::DeleteFileA(tree.PathOf("gone.bms").c_str()));
    gone->ParseAsBmsDataOnce();
    auto empty = gone->GetBmsData();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->path, tree.PathOf("gone.bms"));
    EXPECT_EQ(empty->most_serious_error_level, 0);
    EXPECT_TRUE(empty->headers.empty());
    gone->ParseAsBmsDataOnce();
    EXPECT_EQ(gone->GetBmsData(), empty);
}

TEST_F(EntryPoolTest, TheParseThreadParsesTheFilesAddedWhileItRuns)
{
    auto before = pool.AddFileEntry(ChartItem("before.bms"));
    pool.StartParseThread();
    EXPECT_TRUE(pool.IsParseThreadRunning());
    std::vector<std::shared_ptr<FileEntry>> queued;
    for (int i = 0; i < 5; ++i) {
        queued.push_back(pool.AddFileEntry(ChartItem("q" + std::to_string(i) + ".bms")));
    }
    // A directory entry among the queued files; only the file entries are waited for.
    pool.AddDirectoryEntry(ItemOf(tree.PathOf("sub")));
    EXPECT_TRUE(VyTest::WaitUntil(
        [&] {
            return std::all_of(queued.begin(), queued.end(), [](const auto& e) { return e->GetBmsData() != nullptr; });
        },
        BoundMilliseconds));
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i]->GetBmsData()->headers.at("TITLE"), "q" + std::to_string(i) + ".bms");
    }
    pool.StopParseThread();
    EXPECT_FALSE(pool.IsParseThreadRunning());
    // Added before the thread ran: never queued, so never parsed.
    EXPECT_FALSE(before->GetBmsData());
    // After StopParseThread a new file entry stays unparsed; the sleep gives a stray parse time to
    // show.
    auto after = pool.AddFileEntry(ChartItem("after.bms"));
    ::Sleep(100);
    EXPECT_FALSE(after->GetBmsData());
}

TEST_F(EntryPoolTest, AStopWithoutAThreadIsDrainedByTheNextStart)
{
    // Stopping with no thread running, even twice, must not hinder the next start, and the file
    // added afterwards is still parsed.
    pool.StopParseThread();
    pool.StopParseThread();
    pool.StartParseThread();
    auto entry = pool.AddFileEntry(ChartItem("late.bms"));
    EXPECT_TRUE(VyTest::WaitUntil([&] { return entry->GetBmsData() != nullptr; }, BoundMilliseconds));
    pool.StopParseThread();
}

TEST_F(EntryPoolTest, ASecondParseThreadIsRefusedWhileTheFirstRunsButNotAfterItEnded)
{
    pool.StartParseThread();
    try {
        // A second start while the first thread runs must throw; after the stop, a start succeeds
        // and parses again.
        pool.StartParseThread();
        ADD_FAILURE() << "no exception";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.GetLine(), 215u);
    }
    pool.StopParseThread();
    pool.StartParseThread();
    auto entry = pool.AddFileEntry(ChartItem("again.bms"));
    EXPECT_TRUE(VyTest::WaitUntil([&] { return entry->GetBmsData() != nullptr; }, BoundMilliseconds));
    pool.StopParseThread();
}

// Scripts on the task thread parse entries that the parse thread may be parsing at the same
// moment: each entry must end with one chart that every parser saw.
TEST_F(EntryPoolTest, ThreadsRacingForTheChartOfOneEntryAllSeeTheSameChart)
{
    std::vector<std::shared_ptr<FileEntry>> entries;
    for (int i = 0; i < 12; ++i) {
        // Twelve 40-bar charts, long enough to parse that the three threads overlap on the same
        // entries.
        entries.push_back(pool.MakeFileEntry(ChartItem("race" + std::to_string(i) + ".bms", 40)));
    }
    // Manual-reset and initially unset: one SetEvent releases all three threads together.
    HANDLE go = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    constexpr int Threads = 3;
    std::vector<std::vector<std::shared_ptr<VELKARO::BL::BmsData>>> seen(Threads);
    std::vector<std::unique_ptr<VyFunctionThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.push_back(std::make_unique<VyFunctionThread>([&, t] {
            // Each thread opens its own ShellScope before it touches any entry.
            ShellScope shell;
            ::WaitForSingleObject(go, INFINITE);
            for (auto& entry : entries) {
                entry->ParseAsBmsDataOnce();
                seen[t].push_back(entry->GetBmsData());
            }
        }));
        threads.back()->Start();
    }
    ::SetEvent(go);
    for (auto& thread : threads) {
        ASSERT_EQ(::WaitForSingleObject(thread->GetHandle(), BoundMilliseconds * 4), WAIT_OBJECT_0);
    }
    ::CloseHandle(go);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // Thread 0's chart is the reference: every other thread and the entry itself must hold
        // that very pointer.
        ASSERT_TRUE(seen[0][i]);
        for (int t = 1; t < Threads; ++t) {
            EXPECT_EQ(seen[t][i], seen[0][i]);
        }
        EXPECT_EQ(entries[i]->GetBmsData(), seen[0][i]);
    }
}

// A display filter may add entries to the pool while the pool is walked.
TEST_F(EntryPoolTest, AWalkIsNotDisturbedByEntriesAddedDuringIt)
{
    auto folder = ItemOf(tree.PathOf("sub"));
    std::vector<Entry*> original;
    for (int i = 0; i < 3; ++i) {
        original.push_back(pool.AddDirectoryEntry(folder).get());
    }
    std::vector<Entry*> visited;
    pool.ForEachEntry([&](const std::shared_ptr<Entry>& entry) {
        visited.push_back(entry.get());
        // Each visit adds 200 entries, so the pool ends with 3 + 3 × 200 = 603, the last at index
        // 602. The walk still sees only the three that existed when it began.
        for (int i = 0; i < 200; ++i) {
            pool.AddDirectoryEntry(folder);
        }
    });
    EXPECT_EQ(visited, original);
    EXPECT_EQ(pool.GetEntryCount(), 603u);
    EXPECT_EQ(pool.GetEntry(602)->GetIndex(), 602);
}

TEST_F(EntryPoolTest, APoolDestroyedWhileItsThreadParsesWaitsForTheThread)
{
    // A 300-bar chart makes each parse slow, so the eight entries cannot all be parsed before the
    // reset.
    auto item = ChartItem("big.bms", 300);
    auto doomed = std::make_unique<EntryPool>();
    doomed->StartParseThread();
    std::vector<std::shared_ptr<FileEntry>> kept;
    for (int i = 0; i < 8; ++i) {
        kept.push_back(doomed->AddFileEntry(item));
    }
    // Destroying the pool while its thread parses must wait for that thread before it returns.
    doomed.reset();
    // Once the pool is gone no thread parses any more: what is parsed now stays so.
    std::vector<bool> parsed;
    for (auto& entry : kept) {
        parsed.push_back(entry->GetBmsData() != nullptr);
    }
    EXPECT_FALSE(parsed.back()) << "the thread parsed everything before the pool went; the chart is too small";
    ::Sleep(1000);
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i]->GetBmsData() != nullptr, parsed[i]) << i;
    }
}

class WaitThreadDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        // The owner is a shown top-level window at a known place, so the dialog's size and
        // centring can be measured against it.
        owner.CreateTopLevel();
        owner.SetText("Searcher");
        owner.SetPositionSize(100, 100, 480, 320);
        owner.Show();
    }
    void TearDown() override { ::DestroyWindow(owner.GetHandle()); }

    VyWindowTest::TopPanel owner;
};

TEST_F(WaitThreadDialogTest, ItEndsWhenTheWatchedThreadEndsAndNotBefore)
{
    HANDLE gate = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The task blocks on the gate until the driver callback has read the dialog and tried to close
    // it.
    VyFunctionThread task([&] { ::WaitForSingleObject(gate, INFINITE); });
    task.Start();
    EntryPool::WaitThreadDialog dialog(task);
    std::string title, text;
    bool visibleAfterClose = false;
    size_t png = 0;
    RECT place{}, ownerPlace{};
    // The callback runs while the dialog is on screen. Setting the gate at its end lets the task
    // finish, and the dialog must then close by itself.
    auto shown = VyWindowTest::DialogDriver::Show(dialog, owner, [&](HWND box) {
        title = VyWindowTest::DialogDriver::GetText(box);
        text = VyWindowTest::DialogDriver::GetText(::GetWindow(box, GW_CHILD));
        ::GetWindowRect(box, &place);
        ::GetWindowRect(owner.GetHandle(), &ownerPlace);
        png = VyScreenshot::SaveWindow(box, VY_TEST_BINARY_DIR "/searcher_wait_thread_dialog.png");
        // A close request while the task runs is refused.
        ::SendMessageA(box, WM_CLOSE, 0, 0);
        ::Sleep(100);
        visibleAfterClose = ::IsWindow(box) && ::IsWindowVisible(box);
        ::SetEvent(gate);
    });
    ::CloseHandle(gate);
    EXPECT_TRUE(shown.found);
    EXPECT_TRUE(task.IsFinished());
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(title, VELKARO::StringTable::Searcher::EntryWaitDialog::Title.GetString());
    EXPECT_EQ(text, VELKARO::StringTable::Searcher::EntryWaitDialog::Text.GetString());
    // The dialog is 160 by 90 pixels and centred horizontally on the owner within 2 pixels.
    EXPECT_EQ(place.right - place.left, 160);
    EXPECT_EQ(place.bottom - place.top, 90);
    EXPECT_NEAR((place.left + place.right) / 2, (ownerPlace.left + ownerPlace.right) / 2, 2);
    EXPECT_GT(png, 0u);
}

TEST_F(WaitThreadDialogTest, AThreadThatHasEndedClosesItAtOnce)
{
    // The thread has finished before the dialog exists, so ShowDialog must return 0 at once.
    VyFunctionThread task([] {});
    task.Start();
    task.Wait();
    EntryPool::WaitThreadDialog dialog(task);
    // Should it stay, a close after the bound ends it and fails the test instead of hanging.
    std::atomic<bool> stayed{false};
    HANDLE returned = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // If ShowDialog has not returned within 5 seconds, the guard sets stayed and posts WM_CLOSE,
    // so the test fails instead of hanging.
    VyFunctionThread guard([&] {
        if (::WaitForSingleObject(returned, 5000) != WAIT_OBJECT_0) {
            stayed = true;
            ::PostMessageA(dialog.GetHandle(), WM_CLOSE, 0, 0);
        }
    });
    guard.Start();
    EXPECT_EQ(dialog.ShowDialog(owner), 0);
    ::SetEvent(returned);
    guard.Wait();
    ::CloseHandle(returned);
    EXPECT_FALSE(stayed);
}

} // namespace

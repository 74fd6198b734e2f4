/*
 * Tests the parallel helpers. ForEachSlice splits a count of items into SliceCount consecutive
 * slices and calls a function on each slice, and JobQueue runs the jobs it is given on worker
 * threads until Finish. The tests check that every item is visited exactly once, that the earliest
 * slice's or job's exception is rethrown only after all work has ended, and that a job may call
 * ForEachSlice itself.
 */
#include "vy_gtest.h"
#include "core/parallel.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Parallel = VELKARO::Core::Parallel;

namespace {

struct SliceCase {
    const char* label;
    size_t count;
    size_t minSlice;
};
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.label; }

class ForEachSliceTest : public ::testing::TestWithParam<SliceCase> {};

TEST_P(ForEachSliceTest, VisitsEveryItemOnceInConsecutiveSlices)
{
    const size_t count = GetParam().count;
    const size_t slices = Parallel::SliceCount(count, GetParam().minSlice);
    // Atomic counters, because slices run on several threads at once; every counter must end at
    // exactly 1.
    std::vector<std::atomic<int>> visits(count);
    // SIZE_MAX marks bounds that were never written, so a slice that is never called fails the
    // front, back or adjacency checks.
    std::vector<std::pair<size_t, size_t>> bounds(slices, {SIZE_MAX, SIZE_MAX});
    std::mutex lock;
    Parallel::ForEachSlice(count, GetParam().minSlice, [&](size_t slice, size_t begin, size_t end) {
        {
            std::lock_guard<std::mutex> hold(lock);
            bounds.at(slice) = {begin, end};
        }
        for (size_t i = begin; i < end; ++i) {
            ++visits[i];
        }
    });
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(visits[i].load(), 1) << i;
    }
    EXPECT_EQ(bounds.front().first, 0u);
    EXPECT_EQ(bounds.back().second, count);
    // Slices must touch: each begins where the one before it ended, leaving no gap and no overlap.
    for (size_t s = 1; s < slices; ++s) {
        EXPECT_EQ(bounds[s].first, bounds[s - 1].second) << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ForEachSliceTest,
                         ::testing::Values(SliceCase{"Empty", 0, 1}, SliceCase{"OneItem", 1, 1},
                                           SliceCase{"BelowOneSlice", 99, 100}, SliceCase{"Uneven", 1001, 10},
                                           SliceCase{"Many", 1 << 20, 1 << 10}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ForEachSlice, RethrowsTheEarliestSlicesFailureAfterAllEnded)
{
    // The test needs at least three slices so that slices 1 and 2 both exist and throw; with fewer
    // it is skipped.
    const size_t slices = Parallel::SliceCount(1000, 1);
    if (slices < 3) {
        GTEST_SKIP() << "one processor";
    }
    std::atomic<size_t> ended{0};
    try {
        Parallel::ForEachSlice(1000, 1, [&](size_t slice, size_t, size_t) {
            ++ended;
            if (slice == 1 || slice == 2) {
                throw std::runtime_error(std::to_string(slice));
            }
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // Slice 1's exception is expected even if slice 2 threw first in time.
        EXPECT_STREQ(error.what(), "1");
    }
    // Every slice still ran, so one failure does not cancel the others.
    EXPECT_EQ(ended.load(), slices);
}

TEST(JobQueue, RunsManySmallJobsGivenFasterThanTheyEnd)
{
    // A tight bound and jobs of nearly no work: every wake-up of the workers and of the giver
    // is tested thousands of times.
    std::atomic<int> done{0};
    Parallel::JobQueue queue(2);
    for (int i = 0; i < 20000; ++i) {
        queue.Give([&done] { ++done; });
    }
    queue.Finish();
    EXPECT_EQ(done.load(), 20000);
}

TEST(JobQueue, FinishRethrowsTheEarliestJobsFailure)
{
    std::atomic<int> done{0};
    Parallel::JobQueue queue;
    for (int i = 0; i < 100; ++i) {
        queue.Give([&done, i] {
            ++done;
            if (i == 30 || i == 60) {
                throw std::runtime_error(std::to_string(i));
            }
        });
    }
    try {
        queue.Finish();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // Job 30's exception is rethrown, not job 60's, and all 100 jobs still ran before Finish
        // returned.
        EXPECT_STREQ(error.what(), "30");
    }
    EXPECT_EQ(done.load(), 100);
    // The queue serves on after a failure.
    queue.Give([&done] { ++done; });
    queue.Finish();
    EXPECT_EQ(done.load(), 101);
}

TEST(JobQueue, JobsMaySplitTheirOwnWorkOverTheCores)
{
    std::atomic<long> sum{0};
    Parallel::JobQueue queue;
    for (int job = 0; job < 32; ++job) {
        queue.Give([&sum] {
            // Nested use: each job splits its own 10000 items into slices of at least 100.
            Parallel::ForEachSlice(10000, 100, [&sum](size_t, size_t begin, size_t end) {
                long part = 0;
                for (size_t i = begin; i < end; ++i) {
                    part += static_cast<long>(i);
                }
                sum += part;
            });
        });
    }
    queue.Finish();
    // Each job sums 0 to 9999, which is 10000 × 9999 / 2 = 49995000; the 32 jobs give 32 times
    // that.
    EXPECT_EQ(sum.load(), 32L * (10000L * 9999L / 2));
}

} // namespace

/*
 * Tests the blocking message queue across threads. Cases cover the order from one producer, a
 * receiver blocking until a post, a null message ending a receiver loop while later messages stay
 * queued, non-blocking TryGetMessage, and several producers and receivers delivering each message
 * exactly once. Threads are joined by waiting on their handles with a time bound, so a hang fails
 * the test instead of stalling it.
 */
#include "vy_gtest.h"
#include "vyl/vy_message_queue.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// Long enough for a blocked thread to have run on if it were not blocked; never a pass condition.
constexpr DWORD SettleMilliseconds = 200;
// Upper bound for waits that are expected to succeed. Reaching it fails the test instead of
// hanging it.
constexpr DWORD BoundMilliseconds = 20000;

// The thread handle is signalled when the thread ends, so this returns true only if the thread
// ended within the given time.
bool EndsWithin(VyThread& thread, DWORD milliseconds)
{
    return ::WaitForSingleObject(thread.GetHandle(), milliseconds) == WAIT_OBJECT_0;
}

TEST(VyMessageQueue, MessagesFromAnotherThreadArriveInTheirOrder)
{
    VyMessageQueue<int> queue;
    VyFunctionThread producer([&] {
        for (int i = 1; i <= 2000; ++i) {
            queue.PostMessage(i);
        }
    });
    producer.Start();
    // The main thread receives while the producer posts, so GetMessage blocks whenever it gets
    // ahead. The values must come out from 1 to 2000 in order.
    for (int i = 1; i <= 2000; ++i) {
        ASSERT_EQ(queue.GetMessage(), i);
    }
    ASSERT_TRUE(EndsWithin(producer, BoundMilliseconds));
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST(VyMessageQueue, AReceiverWaitsUntilAMessageIsPosted)
{
    VyMessageQueue<std::string> queue;
    std::string received;
    VyFunctionThread receiver([&] { received = queue.GetMessage(); });
    receiver.Start();
    // Nothing has been posted yet, so the receiver must still be blocked when the settle time
    // ends.
    EXPECT_FALSE(EndsWithin(receiver, SettleMilliseconds));
    queue.PostMessage("wake");
    ASSERT_TRUE(EndsWithin(receiver, BoundMilliseconds));
    EXPECT_EQ(received, "wake");
}

TEST(VyMessageQueue, ANullMessageEndsAReceiverLoopAndLeavesTheRestQueued)
{
    VyMessageQueue<const int*> queue;
    const int values[] = {1, 2, 3};
    std::vector<int> seen;
    VyFunctionThread receiver([&] {
        // The loop stops at the first null. The value posted after the null is never taken by the
        // receiver and stays as the only queued message.
        for (const int* p = queue.GetMessage(); p; p = queue.GetMessage()) {
            seen.push_back(*p);
        }
    });
    receiver.Start();
    queue.PostMessage(&values[0]);
    queue.PostMessage(&values[1]);
    queue.PostMessage(nullptr);
    queue.PostMessage(&values[2]);
    ASSERT_TRUE(EndsWithin(receiver, BoundMilliseconds));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.GetCount(), 1u);
    const int* left = nullptr;
    ASSERT_TRUE(queue.TryGetMessage(left));
    EXPECT_EQ(left, &values[2]);
}

TEST(VyMessageQueue, TryGetMessageTakesWhatIsThereWithoutWaiting)
{
    VyMessageQueue<int> queue;
    int message = -1;
    // On an empty queue, TryGetMessage returns false and leaves the output value unchanged.
    EXPECT_FALSE(queue.TryGetMessage(message));
    EXPECT_EQ(message, -1);
    queue.PostMessage(7);
    queue.PostMessage(8);
    EXPECT_EQ(queue.GetCount(), 2u);
    ASSERT_TRUE(queue.TryGetMessage(message));
    EXPECT_EQ(message, 7);
    ASSERT_TRUE(queue.TryGetMessage(message));
    EXPECT_EQ(message, 8);
    EXPECT_FALSE(queue.TryGetMessage(message));
    // The count the semaphore keeps matches the queue: a later post still wakes a waiter.
    queue.PostMessage(9);
    EXPECT_EQ(queue.GetMessage(), 9);
}

TEST(VyMessageQueue, SeveralProducersAndReceiversLoseAndDuplicateNothing)
{
    constexpr int Producers = 4;
    constexpr int Receivers = 3;
    constexpr int Each = 1500;
    VyMessageQueue<int> queue;
    // One counter per message value. The counters are atomic because several receivers increment
    // them at the same time.
    std::vector<std::atomic<int>> counts(Producers * Each);
    std::vector<std::unique_ptr<VyFunctionThread>> threads;
    for (int r = 0; r < Receivers; ++r) {
        threads.push_back(std::make_unique<VyFunctionThread>([&] {
            // A negative value ends a receiver. One -1 per receiver is posted only after every
            // producer has ended, so in arrival order every real message comes before the stop
            // values.
            for (int m = queue.GetMessage(); m >= 0; m = queue.GetMessage()) {
                counts[m]++;
            }
        }));
    }
    std::vector<std::unique_ptr<VyFunctionThread>> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.push_back(std::make_unique<VyFunctionThread>([&queue, p] {
            for (int i = 0; i < Each; ++i) {
                queue.PostMessage(p * Each + i);
            }
        }));
    }
    // The receivers start first and block on the empty queue.
    for (auto& thread : threads) {
        thread->Start();
    }
    for (auto& producer : producers) {
        producer->Start();
    }
    for (auto& producer : producers) {
        ASSERT_TRUE(EndsWithin(*producer, BoundMilliseconds));
    }
    for (int r = 0; r < Receivers; ++r) {
        queue.PostMessage(-1);
    }
    for (auto& thread : threads) {
        ASSERT_TRUE(EndsWithin(*thread, BoundMilliseconds));
    }
    // Each value from 0 to 5999 must have been received exactly once, so none was lost and none
    // was taken twice.
    for (int m = 0; m < Producers * Each; ++m) {
        ASSERT_EQ(counts[m], 1) << "message " << m;
    }
    EXPECT_EQ(queue.GetCount(), 0u);
}

} // namespace

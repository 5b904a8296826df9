// The queue between threads: producers on several threads, one consumer, run
// under ThreadSanitizer by scripts/test --tsan.

#include "AudioModulesFrame/AM_LockFreeQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Carries its origin and position, so the consumer can check order per producer without any shared
// record of what was pushed.
struct Item {
    int producer;
    int sequence;
};

} // namespace

TEST(LockFreeQueue, ConcurrentProducersKeepTheirOrderAndLoseNothingButWhatIsRefused)
{
    // 3072 is not a power of two: the event queue's own capacity.
    constexpr int kProducers = 4;
    constexpr int kItems = 50000;
    static AM_LockFreeQueue<Item, 3072> queue;
    std::array<std::atomic<int>, kProducers> refused{};
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kItems; ++i) {
                if (!queue.tryPush({p, i}))
                    refused[p].fetch_add(1, std::memory_order_relaxed);
            }
            // Release here pairs with the acquire load in the consumer's loop: once it reads 0,
            // every push made before these decrements is visible to it.
            running.fetch_sub(1, std::memory_order_release);
        });
    }
    std::array<int, kProducers> next{};
    std::array<int, kProducers> received{};
    bool ordered = true;
    auto drain = [&] {
        for (Item item; queue.tryPop(item);) {
            // Refused pushes leave gaps; what arrives comes in the producer's order.
            ordered = ordered && item.sequence >= next[item.producer];
            // Moves past the item just seen, so a duplicate or an older item fails the check:
            // after 7 the next must be at least 8.
            next[item.producer] = item.sequence + 1;
            ++received[item.producer];
        }
    };
    while (running.load(std::memory_order_acquire) > 0)
        drain();
    for (std::thread& producer : producers)
        producer.join();
    // Items pushed after the loop's last pass are still queued; this drain must follow the joins,
    // or the sums below could fall short.
    drain();
    EXPECT_TRUE(ordered);
    for (int p = 0; p < kProducers; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(received[p] + refused[p].load(), kItems);
    }
}

// All six slots are usable, with none kept free to tell full from empty. Three rounds reuse the
// slots, and the refused 99 must not show up among the values popped.
TEST(LockFreeQueue, HoldsExactlyItsCapacityAndWrapsAround)
{
    AM_LockFreeQueue<int, 6> queue;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(queue.tryPush(round * 10 + i));
        EXPECT_FALSE(queue.tryPush(99));
        int value = -1;
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(queue.tryPop(value));
            EXPECT_EQ(value, round * 10 + i);
        }
        EXPECT_FALSE(queue.tryPop(value));
    }
}

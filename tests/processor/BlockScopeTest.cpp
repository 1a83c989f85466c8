// Which threads are inside a block: hosts run several instances' blocks on several threads at once,
// start new audio threads and end old ones. Each thread must see only its own mark, nested blocks
// keep it, and a thread that has left gives its mark up, however many threads come and go.

#include "AudioThreadHandOff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** Threads meet here: each arrives and waits until all have, or until the deadline. */
class Meeting
{
public:
    explicit Meeting (int expectedToUse) : expected (expectedToUse) {}

    /** False when not everyone arrived within 30 s. */
    bool arriveAndWait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (++arrived == expected)
            allHere.notify_all();
        return allHere.wait_for (lock, std::chrono::seconds (30), [this] { return arrived >= expected; });
    }

private:
    std::mutex mutex;
    std::condition_variable allHere;
    int arrived = 0;
    const int expected;
};

struct ThreadFindings
{
    bool met = false, insideAtFirst = true, inside = false, insideNested = false, insideAfterNested = false,
         insideAfterwards = true;
};
} // namespace

TEST (BlockScope, EachThreadSeesItsOwnMarkWhileManyComeAndGo)
{
    // More threads over the waves than there are marks at once: a mark not given up would run out.
    constexpr int threadsPerWave = 12, waves = 10;

    for (int wave = 0; wave < waves; ++wave)
    {
        Meeting inside (threadsPerWave + 1), leave (threadsPerWave + 1);
        std::vector<ThreadFindings> findings (threadsPerWave);
        std::vector<std::thread> threads;

        for (int t = 0; t < threadsPerWave; ++t)
            threads.emplace_back ([&, t]
            {
                auto& found = findings[(size_t) t];
                found.insideAtFirst = AudioThreadHandOff::isInsideBlock();
                {
                    const AudioThreadHandOff::BlockScope block;
                    found.met = inside.arriveAndWait(); // every thread inside a block at once
                    found.inside = AudioThreadHandOff::isInsideBlock();
                    {
                        const AudioThreadHandOff::BlockScope nested;
                        found.insideNested = AudioThreadHandOff::isInsideBlock();
                    }
                    found.insideAfterNested = AudioThreadHandOff::isInsideBlock();
                    found.met = leave.arriveAndWait() && found.met;
                }
                found.insideAfterwards = AudioThreadHandOff::isInsideBlock();
            });

        ASSERT_TRUE (inside.arriveAndWait()) << "wave " << wave << ": the threads never all entered their blocks";
        EXPECT_FALSE (AudioThreadHandOff::isInsideBlock()) << "wave " << wave << ": this thread runs no block";
        ASSERT_TRUE (leave.arriveAndWait()) << "wave " << wave << ": the threads never all got to leave their blocks";

        for (auto& thread : threads)
            thread.join();

        for (int t = 0; t < threadsPerWave; ++t)
        {
            const auto& found = findings[(size_t) t];
            EXPECT_TRUE (found.met) << "wave " << wave << ", thread " << t << " waited for the others in vain";
            EXPECT_FALSE (found.insideAtFirst) << "wave " << wave << ", thread " << t << " before its block";
            EXPECT_TRUE (found.inside) << "wave " << wave << ", thread " << t << " in its block";
            EXPECT_TRUE (found.insideNested) << "wave " << wave << ", thread " << t << " in a nested block";
            EXPECT_TRUE (found.insideAfterNested) << "wave " << wave << ", thread " << t << " after the nested block";
            EXPECT_FALSE (found.insideAfterwards) << "wave " << wave << ", thread " << t << " after its block";
        }
    }
}

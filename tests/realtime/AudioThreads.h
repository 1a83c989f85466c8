#pragma once

#include <atomic>
#include <functional>
#include <thread>

/** Runs blocks as a host with two audio threads does (some hosts spread a plug-in's process calls
    over a pool of threads): block k runs on thread k % 2, strictly one after the other. A format
    delivers the host's changes on the thread that is about to run the block, so each block's
    changes arrive on a different thread from the one that ran the block before. */
inline void runOnTwoAudioThreads (int numBlocks, const std::function<void (int block)>& runBlock)
{
    std::atomic<int> next { 0 };

    auto loop = [&] (int parity)
    {
        for (int block = parity; block < numBlocks; block += 2)
        {
            while (next.load (std::memory_order_acquire) != block)
                std::this_thread::yield();

            runBlock (block);
            next.store (block + 1, std::memory_order_release);
        }
    };

    std::thread first (loop, 0), second (loop, 1);
    first.join();
    second.join();
}

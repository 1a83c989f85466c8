#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

/** Tells the host, from the message thread, the values of parameters that a whole load set on
    another thread.

    JUCE's VST3 wrapper passes a change announced off its message thread on to the host with the next
    block, carrying the value it was announced with; a value the host sets in between is then
    overwritten by the older one, and the host is never asked to read the values again. So a load made
    on a host's thread sets its values without announcing them and marks them here. The message
    thread then announces each marked parameter with the value it holds at that moment, which the
    wrappers pass on at once (VST3: the controller's value and performEdit) or with the next block
    (LV2, which reads the value when it sends it).

    Create it with create(); the owner calls detach() before it goes. A report runs under a lock
    that detach() takes, so one in progress finishes first and none starts after. Nothing here runs
    on the audio thread. */
class HostValueReport
{
public:
    /** Receives the marked parameters, one bit per index, on the message thread. */
    using Send = std::function<void (std::uint32_t marks)>;

    static std::shared_ptr<HostValueReport> create (Send send);

    /** Marks a parameter (index 0..31) and asks the message thread for a report. False when no
        report will come (no message manager, or it takes no more messages). */
    bool mark (int index);

    /** Waits for a report in progress; no report starts after it returns. */
    void detach();

private:
    explicit HostValueReport (Send sendToUse) : send (std::move (sendToUse)) {}
    void run();

    std::mutex mutex;
    Send send;
    std::atomic<std::uint32_t> marks { 0 };
    std::atomic<bool> posted { false };
    std::weak_ptr<HostValueReport> self;
};

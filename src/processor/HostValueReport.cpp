#include "HostValueReport.h"

#include <juce_events/juce_events.h>

std::shared_ptr<HostValueReport> HostValueReport::create (Send send)
{
    std::shared_ptr<HostValueReport> report (new HostValueReport (std::move (send)));
    report->self = report;
    return report;
}

bool HostValueReport::mark (int index)
{
    if (index < 0 || index >= 32 || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    marks.fetch_or (std::uint32_t { 1 } << index, std::memory_order_acq_rel);

    // One message at a time; it holds only a weak reference, so it may outlive the report.
    if (posted.exchange (true, std::memory_order_acq_rel))
        return true;

    if (juce::MessageManager::callAsync ([weak = self] { if (auto report = weak.lock()) report->run(); }))
        return true;

    posted.store (false, std::memory_order_release);
    return false;
}

void HostValueReport::detach()
{
    const std::lock_guard<std::mutex> lock (mutex);
    send = nullptr;
}

void HostValueReport::run()
{
    // Cleared before the marks are taken: a mark made from here on posts a message of its own.
    posted.store (false, std::memory_order_release);

    const std::lock_guard<std::mutex> lock (mutex);
    const auto taken = marks.exchange (0, std::memory_order_acq_rel);

    if (send != nullptr && taken != 0)
        send (taken);
}

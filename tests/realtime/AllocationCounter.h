#pragma once

#include <atomic>
#include <cstddef>

/** Counts heap allocations and blocking mutex locks made by the arming thread while it is armed
    (other threads, such as a worker the code under test wakes, are not counted). The program
    replaces the global operator new/delete, the malloc family and pthread_mutex_lock to feed it. */
namespace AllocationCounter
{
void arm();
void disarm();
std::size_t allocations();
std::size_t locks();

/** Arms for its lifetime. */
struct Scope
{
    Scope() { arm(); }
    ~Scope() { disarm(); }
};
} // namespace AllocationCounter

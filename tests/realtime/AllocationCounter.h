#pragma once

#include <atomic>
#include <cstddef>

/** Counts heap allocations and mutex locks made by any thread while armed. The program replaces
    the global operator new/delete, the malloc family and pthread_mutex_lock to feed it. */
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

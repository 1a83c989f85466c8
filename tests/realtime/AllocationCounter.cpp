/*
 * Counts heap allocations and blocking pthread_mutex_lock calls made by a thread between arm and
 * disarm, by defining the process's malloc family, pthread_mutex_lock and global operator
 * new/delete. Each replacement bumps a shared atomic counter only when the calling thread's
 * thread_local flag is set. It then forwards to glibc's __libc_ entry points or, for the mutex, to
 * the next pthread_mutex_lock found with dlsym. Counts from every armed thread land in the same
 * two counters, and each arm zeroes them.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
// Forwarding to these internal entry points rather than to malloc and friends keeps the
// replacements below from calling themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Per thread, so allocations made by other threads while one thread is armed go uncounted.
thread_local bool armed = false;
// Relaxed increments suffice: only the totals matter, not their order relative to other memory.
std::atomic<std::size_t> allocationCount { 0 };
std::atomic<std::size_t> lockCount { 0 };

void countAllocation()
{
    if (armed)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace AllocationCounter
{
void arm()
{
    // The counters are zeroed before the flag is set, so a read after disarm reports only what
    // happened since this arm.
    allocationCount = 0;
    lockCount = 0;
    armed = true;
}

// Disarming leaves the counts in place to be read afterwards.
void disarm() { armed = false; }
std::size_t allocations() { return allocationCount.load(); }
std::size_t locks() { return lockCount.load(); }
} // namespace AllocationCounter

// Everything below replaces a library function for the whole process, the plug-in libraries a test
// loads included, so it is exported whatever the build's default visibility.
#pragma GCC visibility push(default)

// The malloc family, forwarded to glibc's own entry points.
extern "C"
{
void* malloc (std::size_t size)
{
    // Counted before forwarding, so an allocation that fails is still counted.
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    // Every realloc counts, whatever the pointer or size.
    countAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();
    *result = __libc_memalign (alignment, size);
    // The result pointer is written even on failure, as null.
    return *result != nullptr ? 0 : 12; // ENOMEM
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void free (void* pointer)
{
    // Freeing is never counted.
    __libc_free (pointer);
}

// A blocking lock while armed is counted; try-locks are allowed on the audio thread and are not.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    // Resolved once, on the first call, to the next definition after this one in lookup order,
    // that is, the library's real lock.
    static const auto next = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    // Counted whenever armed, even if the mutex is free and the call would not actually wait.
    if (armed)
        lockCount.fetch_add (1, std::memory_order_relaxed);

    return next (mutex);
}
}

// operator new and delete go through malloc and free above.
void* operator new (std::size_t size)
{
    // A zero size becomes 1 so that operator new still returns a distinct non-null pointer;
    // failure throws instead of returning null.
    if (auto* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
// The nothrow forms pass malloc's null straight back instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    // Aligned new goes through aligned_alloc above, so it is counted the same way.
    if (auto* p = aligned_alloc ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

// Every delete form ignores size and alignment; glibc's free also releases memalign'd blocks.
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { free (p); }

#pragma GCC visibility pop

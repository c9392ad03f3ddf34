// An array of plain values in storage asked for directly from the system, in
// huge pages: the tables of a million-entry map are walked at random, and
// with small pages nearly every step would miss the address cache as well as
// the data cache. New elements read as zero bytes.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <type_traits>

#include "map_text.h"

template <class T>
class huge_array {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    huge_array() = default;
    huge_array(const huge_array&) = delete;
    huge_array& operator=(const huge_array&) = delete;
    ~huge_array() { release(); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    // n elements of zero bytes, in fresh storage.
    void assign_zero(std::size_t n)
    {
        release();
        if (n == 0)
            return;
        const std::size_t huge = std::size_t(2) << 20;
        std::size_t bytes = n * sizeof(T);
        bytes = bytes < huge ? (bytes + 4095) / 4096 * 4096 : (bytes + huge - 1) / huge * huge;
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            storage_exhausted();
        if (bytes >= huge)
            ::madvise(p, bytes, MADV_HUGEPAGE);
        data_ = static_cast<T*>(p);
        bytes_ = bytes;
    }

    void release()
    {
        if (data_ != nullptr)
            ::munmap(data_, bytes_);
        data_ = nullptr;
        bytes_ = 0;
    }

private:
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
};

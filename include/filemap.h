// The File_Map held in memory: one entry per accepted line, in file order.
#pragma once

#include <cstddef>

#include "filemap_entry.h"

// The entry list, in the order of the input lines. Nothing is removed during
// a run: erasing only sets `deleted`.
class entry_list {
public:
    entry_list() = default;
    entry_list(const entry_list&) = delete;
    entry_list& operator=(const entry_list&) = delete;
    ~entry_list() { release(); }

    filemap_entry* data() { return data_; }
    const filemap_entry* data() const { return data_; }
    std::size_t size() const { return size_; }
    filemap_entry& operator[](std::size_t i) { return data_[i]; }
    const filemap_entry& operator[](std::size_t i) const { return data_[i]; }
    filemap_entry* begin() { return data_; }
    filemap_entry* end() { return data_ + size_; }
    const filemap_entry* begin() const { return data_; }
    const filemap_entry* end() const { return data_ + size_; }
    void clear() { size_ = 0; }

    // Room for n entries, not yet written: the reader places them where
    // they belong, at once. What the list held goes.
    void make_room(std::size_t n);
    // The first n entries of the room are the list.
    void set_size(std::size_t n) { size_ = n; }
    void release();

private:
    filemap_entry* data_ = nullptr;
    std::size_t size_ = 0;
};
extern entry_list filemap_list;
extern int h_locked;

void orv_initialize_list();
void orv_lock_filemap();
void orv_unlock_filemap();

// The entry list of the map held in memory.
#include "filemap.h"

#include <sys/mman.h>

#include <cstdlib>

#include "console.h"
#include "map_text.h"

entry_list filemap_list;
int h_locked = 0;

void orv_initialize_list()
{
    ORV_TRACE("orv_initialize_list begin");
    filemap_list.clear();
    // A new entry may come to stand where the owner of the splits stood.
    forget_entry_splits();
    ORV_TRACE("orv_initialize_list return OK");
}

void orv_lock_filemap()
{
    ORV_TRACE("orv_lock_filemap begin");
    h_locked = 1;
    ORV_TRACE("orv_lock_filemap return OK");
}

void orv_unlock_filemap()
{
    ORV_TRACE("orv_unlock_filemap begin, h_locked=%d", h_locked);
    if (h_locked)
        h_locked = 0;
    ORV_TRACE("orv_unlock_filemap return OK");
}

void entry_list::make_room(std::size_t n)
{
    release();
    if (n == 0)
        return;
    // Not cleared: every entry of the list is written by the reader, and
    // the pages of a large list are then first touched by the piece that
    // fills them. A large list is asked for in huge pages where the system
    // has them: a fault for each small page cost a sixth of a listing.
    const std::size_t huge = std::size_t(2) << 20;
    const std::size_t bytes = n * sizeof(filemap_entry);
    const std::size_t pages = (bytes + huge - 1) / huge * huge;
    void* p = bytes < huge ? std::malloc(bytes) : std::aligned_alloc(huge, pages);
    if (p == nullptr)
        storage_exhausted();
#ifdef MADV_HUGEPAGE
    if (bytes >= huge)
        ::madvise(p, pages, MADV_HUGEPAGE);
#endif
    data_ = static_cast<filemap_entry*>(p);
}

void entry_list::release()
{
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

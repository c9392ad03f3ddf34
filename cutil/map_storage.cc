#include "map_storage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

[[noreturn]] void storage_exhausted()
{
    // As operator new does: the handler reports and ends the run, which a
    // thrown bad_alloc could not do without storage of its own.
    if (std::new_handler handler = std::get_new_handler())
        handler();
    throw std::bad_alloc();
}

namespace {

struct storage_piece {
    void* base = nullptr;
    std::size_t length = 0;  // of a mapping; 0 for storage from malloc
};

class storage_pieces {
public:
    ~storage_pieces() { release(); }
    void add(storage_piece piece) { list_.push_back(piece); }
    void make_room() { list_.reserve(list_.size() + 1); }
    void release()
    {
        for (const storage_piece& piece : list_) {
            if (piece.length != 0)
                ::munmap(piece.base, piece.length);
            else
                std::free(piece.base);
        }
        list_.clear();
    }

private:
    std::vector<storage_piece> list_;
};
storage_pieces pieces;

}  // namespace

// Large pieces come directly from the system, in huge pages: a map of a
// million entries is read in a fraction of the time that small pages need.
char* map_storage(std::size_t size)
{
    const std::size_t huge = std::size_t(2) << 20;
    pieces.make_room();
    if (size < huge) {
        void* p = std::malloc(size + sizeof(std::uint64_t));
        if (p == nullptr)
            storage_exhausted();
        pieces.add({p, 0});
        return static_cast<char*>(p);
    }
    std::size_t length = (size + huge - 1) / huge * huge + huge;
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        storage_exhausted();
    pieces.add({p, length});
    auto base = reinterpret_cast<std::uintptr_t>(p);
    auto aligned = (base + huge - 1) / huge * huge;
    ::madvise(reinterpret_cast<void*>(aligned), length - (aligned - base), MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

void make_room_for_piece()
{
    pieces.make_room();
}

void keep_mapping(void* base, std::size_t length)
{
    pieces.add({base, length});
}

void release_map_storage()
{
    pieces.release();
}

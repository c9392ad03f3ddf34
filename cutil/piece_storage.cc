// The storage of large pieces that the map and the entries' new lines live
// in, each followed by a window of zero bytes, kept until the map is loaded
// anew.
#include "piece_storage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_scan.h"
#include "exhausted_storage.h"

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

// Large pieces come directly from the system, in pages of the common size.
// Huge pages would mean far fewer faults, but a huge page that the system
// must first find and clear costs more than the faults of its small pages,
// which the pieces of a map take on all processors at once.
char* map_storage(std::size_t size)
{
    const std::size_t large = std::size_t(2) << 20;
    pieces.make_room();
    if (size < large) {
        void* p = std::malloc(size + window_bytes);
        if (p == nullptr)
            storage_exhausted();
        pieces.add({p, 0});
        std::memset(static_cast<char*>(p) + size, 0, window_bytes);
        return static_cast<char*>(p);
    }
    const std::size_t length = size + window_bytes;
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        storage_exhausted();
    pieces.add({p, length});
    return static_cast<char*>(p);
}

void reserve_storage_piece()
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

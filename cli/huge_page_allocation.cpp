// Large allocations go to 2 MiB-aligned blocks backed by transparent huge pages.
//
// A converter touches every byte of its input, tree and output once; with 4 KiB
// pages each first touch is a page fault, which costs more than the parsing
// itself on large documents (measured 25x slower per byte on this kind of VM).
#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

// Large blocks come from the heap and stay there when freed, so that the next
// document reuses pages that are already mapped instead of faulting in fresh ones.
[[maybe_unused]] const bool kHeapKeepsLargeBlocks = [] {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  return true;
}();

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kThreshold = 1024 * 1024;

void* allocate(std::size_t size) {
  if (size >= kThreshold) {
    std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (void* p = std::aligned_alloc(kHugePage, rounded)) {
      madvise(p, rounded, MADV_HUGEPAGE);
      return p;
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// Growable arrays: owned one-word slots with a count in use, appended to at the end, doubled when full.
#include "xarray.h"

namespace Omb_Xarray_detail {

// The run time's limit on one allocation.
constexpr std::size_t max_alloc_bytes = std::size_t{1} << 28;

void *alloc_storage(std::size_t bytes) {
  if (bytes > max_alloc_bytes) throw Omb_Bad_alloc();
  return Omb_Runtime_gc_malloc(bytes);
}

void free_storage(void *p) { GC_FREE(p); }

}  // namespace Omb_Xarray_detail

// Directed graphs: persistent maps from each node to its target set, with closures, kernels, components and sorting.
#include "graph.h"

namespace Omb_Graph_detail {

void put_text(file_t f, const char *s) { Omb_fputs(s, f); }

}  // namespace Omb_Graph_detail

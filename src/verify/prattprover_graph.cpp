// Prover graphs: terms as nodes, signed and unsigned difference constraints as edges, and their shortest-path closure.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "flags.h"
#include "prattprover_parts.h"
#include "printf.h"
#include "warn.h"

const Omb_PrattProver_Inconsistent Omb_PrattProver_inconsistent;
region_t Omb_PrattProver_arena = nullptr;
unsigned long Omb_PrattProver_fresh_nodes = 0;
unsigned long Omb_PrattProver_max_work = 1ul << 21;
unsigned long Omb_PrattProver_work_left = ULONG_MAX;

namespace {

// Spends w of the running refutation's work, ending it when none is left.
void spend(unsigned long w) {
  if (Omb_PrattProver_work_left == ULONG_MAX) return;  // outside a refutation
  if (w > Omb_PrattProver_work_left) throw Omb_PrattProver_Too_large();
  Omb_PrattProver_work_left -= w;
}

[[noreturn]] void inconsistent() { throw Omb_PrattProver_Inconsistent(); }

const int domains[2] = {Omb_PrattProver_unsigned_domain, Omb_PrattProver_signed_domain};

// The tables of a new graph have room for this many nodes; they double as
// nodes come.
constexpr unsigned initial_cap = 8;
constexpr unsigned initial_map_cap = 32;

unsigned char *new_edges(unsigned cap) {
  return static_cast<unsigned char *>(
      Omb_Region_malloc_atomic(Omb_PrattProver_arena, Omb_PrattProver_edges_bytes(cap)));
}

prover_node_t *new_by_index(unsigned cap) {
  return static_cast<prover_node_t *>(Omb_Region_malloc(Omb_PrattProver_arena, cap * sizeof(prover_node_t)));
}

void map_put(Omb_PrattProver_Slot *map, unsigned map_cap, term_t t, prover_node_t n) {
  unsigned i = Omb_PrattProver_slot_of(t, map_cap);
  while (map[i].term != nullptr && map[i].term != t) i = (i + 1) & (map_cap - 1);
  map[i] = {t, n};
}

Omb_PrattProver_Slot *new_map(unsigned map_cap) {
  return static_cast<Omb_PrattProver_Slot *>(
      Omb_Region_malloc(Omb_PrattProver_arena, map_cap * sizeof(Omb_PrattProver_Slot)));
}

void map_insert(prover_graph_t g, term_t t, prover_node_t n) {
  if (2 * (g->map_used + 1) > g->map_cap) {
    unsigned cap = 2 * g->map_cap;
    Omb_PrattProver_Slot *m = new_map(cap);
    for (unsigned i = 0; i < g->map_cap; ++i)
      if (g->map[i].term) map_put(m, cap, g->map[i].term, g->map[i].node);
    g->map = m;
    g->map_cap = cap;
  }
  ++g->map_used;
  map_put(g->map, g->map_cap, t, n);
}

// Copies the edge tables of g, of size nodes, into tables of cap rows; with
// reverse, each list of targets comes out in the opposite order.
unsigned char *copy_edges(prover_graph_t g, unsigned cap, bool reverse) {
  unsigned char *e = new_edges(cap);
  Omb_PrattProver_Graph to{};
  Omb_PrattProver_set_edges(&to, e, cap);
  for (int d : domains) {
    const int *dist = Omb_PrattProver_dists(g, d);
    const unsigned char *target = Omb_PrattProver_targets(g, d);
    const unsigned char *len = Omb_PrattProver_lengths(g, d);
    int *tdist = Omb_PrattProver_dists(&to, d);
    unsigned char *tplace = Omb_PrattProver_places(&to, d), *ttarget = Omb_PrattProver_targets(&to, d);
    unsigned char *tlen = Omb_PrattProver_lengths(&to, d);
    for (unsigned i = 0; i < g->size; ++i) {
      std::size_t row = static_cast<std::size_t>(i) * g->cap, trow = static_cast<std::size_t>(i) * cap;
      unsigned n = len[i];
      tlen[i] = static_cast<unsigned char>(n);
      for (unsigned k = 0; k < n; ++k) {
        unsigned j = target[row + (reverse ? n - 1 - k : k)];
        ttarget[trow + k] = static_cast<unsigned char>(j);
        tplace[trow + j] = static_cast<unsigned char>(k + 1);
        tdist[trow + j] = dist[row + j];
      }
    }
  }
  return e;
}

// Makes room for one node more.
void grow(prover_graph_t g) {
  if (g->size < g->cap) return;
  unsigned cap = 2 * g->cap;
  unsigned char *e = copy_edges(g, cap, false);
  prover_node_t *b = new_by_index(cap);
  for (unsigned i = 0; i < g->size; ++i) b[i] = g->by_index[i];
  Omb_PrattProver_set_edges(g, e, cap);
  g->by_index = b;
  for (unsigned i = 0; i < g->size; ++i) b[i]->row = i * cap;
}

prover_graph_t new_graph(unsigned cap, unsigned map_cap) {
  auto *g = Omb_rnew<Omb_PrattProver_Graph>(Omb_PrattProver_arena);
  g->by_index = new_by_index(cap);
  Omb_PrattProver_set_edges(g, new_edges(cap), cap);
  g->map = new_map(map_cap);
  g->map_cap = map_cap;
  return g;
}

}  // namespace

// ---------------------------------------------------------------------------
// Graphs, nodes and edges

prover_graph_t Omb_PrattProver_true_graph() { return new_graph(initial_cap, initial_map_cap); }

namespace {

// The node of a term not in the map yet: an equal term's node, or a new one.
[[gnu::noinline]] prover_node_t term2node_slow(prover_graph_t g, term_t t) {
  // An oversized term gets an unconstrained node of its own at every request.
  unsigned size = Omb_AssnDef_term_size(t);
  if (size > static_cast<unsigned>(Omb_Flags_max_vc_term_size)) {
    t = Omb_AssnDef_fresh_var(nullptr, Omb_AssnDef_get_term_type(t));
    ++Omb_PrattProver_fresh_nodes;
    size = 1;
  }
  prover_node_t *link = &g->nodes;
  unsigned long work = 0;
  for (prover_node_t n = g->nodes; n; n = n->next) {
    work += std::min(size, n->size);
    int c = Omb_AssnDef_termcmp(t, n->term);
    if (c == 0) {
      map_insert(g, t, n);
      spend(work);
      return n;
    }
    if (c >= 2) break;
    link = &n->next;
  }
  spend(work);
  if (g->size >= Omb_PrattProver_max_nodes) throw Omb_PrattProver_Too_large();
  grow(g);
  unsigned index = g->size++;
  unsigned char broken = 3;
  if (auto *b = Omb_Absyn_dyn<Omb_AssnDef_Binop>(t))
    if (b->op == Omb_Absyn_Plus && b->right->tag == Omb_AssnDef_Uint::tag_value) broken = 0;
  auto *n = Omb_rnew<Omb_PrattProver_Node>(Omb_PrattProver_arena, *link, t, g, index, broken, index * g->cap, size);
  g->by_index[index] = n;
  map_insert(g, t, n);
  *link = n;
  Omb_PrattProver_add_type_info(g, n);
  return n;
}

}  // namespace

// Most requests find the term in the map; the rest is kept out of line, so
// that a lookup costs no more than the probe.
prover_node_t Omb_PrattProver_term2node(prover_graph_t g, term_t t) {
  if (prover_node_t hit = Omb_PrattProver_map_find(g, t)) return hit;
  return term2node_slow(g, t);
}

prover_node_t Omb_PrattProver_find_zero(prover_graph_t g) {
  term_t z = Omb_AssnDef_zero();
  prover_node_t n = Omb_PrattProver_term2node(g, z);
  // An oversized zero (a term size limit of 0) has no node in the map, and
  // every request makes a new one: then nothing is kept.
  if (Omb_PrattProver_map_find(g, z) == n) g->zero = n;
  return n;
}

int *Omb_PrattProver_lookup_dist(prover_node_t i, prover_node_t j, int domain) {
  return Omb_PrattProver_find_dist(i, j, domain);
}

void Omb_PrattProver_raise_inconsistent() { inconsistent(); }

void Omb_PrattProver_set_distance(prover_graph_t g, term_t a, term_t b, int dist, int domain) {
  if (!Omb_PrattProver_set_distance_consistent(g, a, b, dist, domain)) inconsistent();
}

bool Omb_PrattProver_equal_nodes(prover_node_t i, prover_node_t j) {
  return Omb_PrattProver_eq_nodes(i, j, Omb_PrattProver_unsigned_domain) ||
         Omb_PrattProver_eq_nodes(i, j, Omb_PrattProver_signed_domain);
}

int Omb_PrattProver_num_of_nodes(prover_graph_t g) {
  int k = 0;
  for (prover_node_t n = g->nodes; n; n = n->next) ++k;
  return k;
}

namespace {

// A copy visits the edges of each node in the opposite order; the search has
// always gone on from its copies so, and what it finds may depend on that
// order, through the potentials and the edges they remove.
prover_graph_t copy_graph(prover_graph_t g) {
  prover_graph_t c = Omb_rnew<Omb_PrattProver_Graph>(Omb_PrattProver_arena);
  c->changed = g->changed;
  c->size = g->size;
  c->by_index = new_by_index(g->cap);
  Omb_PrattProver_set_edges(c, copy_edges(g, g->cap, true), g->cap);
  prover_node_t *link = &c->nodes;
  for (prover_node_t n = g->nodes; n; n = n->next) {
    auto *m = Omb_rnew<Omb_PrattProver_Node>(Omb_PrattProver_arena, nullptr, n->term, c, n->index, n->broken, n->row,
                                             n->size);
    c->by_index[n->index] = m;
    *link = m;
    link = &m->next;
  }
  c->map = new_map(g->map_cap);
  c->map_cap = g->map_cap;
  c->map_used = g->map_used;
  if (g->zero) c->zero = c->by_index[g->zero->index];
  for (unsigned i = 0; i < g->map_cap; ++i)
    if (term_t t = g->map[i].term) c->map[i] = {t, c->by_index[g->map[i].node->index]};
  return c;
}

}  // namespace

prover_graph_t Omb_PrattProver_copy_graphs(prover_graph_t gs) {
  prover_graph_t res = nullptr;
  for (; gs; gs = gs->next) {
    prover_graph_t c = copy_graph(gs);
    c->next = res;
    res = c;
  }
  return res;
}

int Omb_PrattProver_num_graphs(prover_graph_t gs) {
  int k = 0;
  for (; gs; gs = gs->next) ++k;
  return k;
}

prover_graph_t Omb_PrattProver_graph_append(prover_graph_t g1, prover_graph_t g2) {
  if (g1 == nullptr) return g2;
  prover_graph_t last = g1;
  while (last->next) last = last->next;
  last->next = g2;
  return g1;
}

// ---------------------------------------------------------------------------
// Shortest paths

namespace {

// The edges of one node in one domain, read and changed in place: the
// targets in the order of the list (oldest first; visited newest first), and
// the distances by target.
struct Row {
  unsigned char *target;
  unsigned char *place;
  int *dist;
  unsigned char *len;
};
Row row_of(prover_graph_t g, unsigned i, int domain) {
  std::size_t at = static_cast<std::size_t>(i) * g->cap;
  return {Omb_PrattProver_targets(g, domain) + at, Omb_PrattProver_places(g, domain) + at,
          Omb_PrattProver_dists(g, domain) + at, Omb_PrattProver_lengths(g, domain) + i};
}

// The potentials of the last run of bellman_ford, by domain and node index;
// INT_MIN stands for minus infinity. Plain memory: numbers only.
std::vector<int> potentials[2];

// The potential a path of potential p and an edge of distance d give, in 64
// bits: the 32-bit sum when it does not wrap; INT_MIN, which stands for minus
// infinity, when it wraps below; and above INT_MAX, above every potential,
// when it wraps above. So it is below a potential exactly when the sum lowers
// it, counted by its true sign.
inline int64_t relaxed(int p, int d) {
  int64_t s = static_cast<int64_t>(p) + d;
  return s < INT_MIN ? INT_MIN : s;
}

}  // namespace

bool Omb_PrattProver_bellman_ford_consistent(prover_graph_t g) {
  int n = Omb_PrattProver_num_of_nodes(g);
  const std::size_t cap = g->cap;
  const unsigned char *targets[2], *lengths[2];
  const int *dists[2];
  int *pots[2];
  for (int domain : domains) {
    potentials[domain].assign(cap, 0);
    pots[domain] = potentials[domain].data();
    targets[domain] = Omb_PrattProver_targets(g, domain);
    lengths[domain] = Omb_PrattProver_lengths(g, domain);
    dists[domain] = Omb_PrattProver_dists(g, domain);
  }
  // Whether a node's potential was lowered after its edges were last
  // relaxed, by domain and index, and how many are.
  unsigned char dirty[2][Omb_PrattProver_max_nodes];
  unsigned dirty_count = 0;
  // Relaxes the edges of node i in the domain.
  auto relax = [&](unsigned i, int domain) {
    bool lowered = false;
    int *pot = pots[domain];
    const unsigned char *target = targets[domain] + i * cap;
    const int *dist = dists[domain] + i * cap;
    int p = pot[i];
    for (unsigned k = lengths[domain][i]; k-- > 0;) {
      unsigned j = target[k];
      int &pv = pot[j];
      if (pv == INT_MIN) continue;
      if (int64_t s = relaxed(p, dist[j]); s < pv) {
        pv = static_cast<int>(s);
        lowered = true;
        if (!dirty[domain][j]) {
          dirty[domain][j] = 1;
          ++dirty_count;
        }
      }
    }
    return lowered;
  };
  // The first round, which also finds the shortest edge and counts them.
  bool lowered = false;
  int64_t least = 0;
  int64_t edges = 0;
  if (n > 0) {
    for (prover_node_t u = g->nodes; u; u = u->next)
      for (int domain : domains) dirty[domain][u->index] = 0;
    for (prover_node_t u = g->nodes; u; u = u->next)
      for (int domain : domains) {
        unsigned i = u->index;
        unsigned len = lengths[domain][i];
        edges += len;
        const unsigned char *target = targets[domain] + i * cap;
        const int *dist = dists[domain] + i * cap;
        for (unsigned k = 0; k < len; ++k) least = std::min<int64_t>(least, dist[target[k]]);
        if (dirty[domain][i]) {
          dirty[domain][i] = 0;
          --dirty_count;
        }
        if (relax(i, domain)) lowered = true;
      }
  }
  // Every potential is the sum of the edges of a walk, one edge per lowering
  // and at most one lowering per edge and round, so no sum of n rounds comes
  // near INT_MIN when n times the edges (and one) times the shortest edge does
  // not. Then the sums are exact: the rounds find the shortest distances, the
  // same whatever their order, or never end on a negative cycle. The rounds
  // after the first then relax only the edges of the nodes lowered since, and
  // a negative cycle is what still lowers a potential after n rounds.
  if ((static_cast<int64_t>(n) * edges + 1) * -least < (static_cast<int64_t>(1) << 31)) {
    for (int rounds = 1; dirty_count > 0; ++rounds) {
      if (rounds >= n) return false;
      for (prover_node_t u = g->nodes; u; u = u->next)
        for (int domain : domains) {
          unsigned i = u->index;
          if (!dirty[domain][i]) continue;
          dirty[domain][i] = 0;
          --dirty_count;
          relax(i, domain);
        }
    }
    return true;
  }
  // Otherwise a sum may wrap, where INT_MIN stands for minus infinity, and
  // the rounds go on over every edge. A round that lowers no potential leaves
  // the next one nothing to do, so the rounds stop there.
  for (int round = 1; round < n && lowered; ++round) {
    lowered = false;
    for (prover_node_t u = g->nodes; u; u = u->next)
      for (int domain : domains)
        if (relax(u->index, domain)) lowered = true;
  }
  for (prover_node_t u = g->nodes; u; u = u->next)
    for (int domain : domains) {
      unsigned i = u->index;
      const int *pot = pots[domain];
      const unsigned char *target = targets[domain] + i * cap;
      const int *dist = dists[domain] + i * cap;
      int p = pot[i];
      for (unsigned k = lengths[domain][i]; k-- > 0;) {
        unsigned j = target[k];
        int pv = pot[j];
        if (pv == INT_MIN) continue;
        if (relaxed(p, dist[j]) < pv) return false;
      }
    }
  return true;
}

void Omb_PrattProver_bellman_ford(prover_graph_t g) {
  if (!Omb_PrattProver_bellman_ford_consistent(g)) inconsistent();
}

namespace {

// The shortest paths of one domain, from the potentials of bellman_ford, in
// three steps over the nodes in the order of the list.
//
// Reweighting, in 64 bits: an edge at a node whose potential is minus
// infinity, or whose reweighted distance is negative or does not fit in 32
// bits, cannot take part in the search: it is removed, which forgets a fact
// but never invents one. The others, all between 0 and INT_MAX, go into a
// matrix, and each node's list keeps those left in their order.
//
// The shortest paths of the reweighted edges, which become edges: s to v
// gets the shortest distance of a path from s to v when it is at most
// INT_MAX; a longer one is no fact a 32-bit edge holds. A distance is kept in
// 32 unsigned bits, where none (INT_MAX + 1) also stands for every longer
// one, since a path only grows; a sum of a distance and none still fits.
//
// The way back, in 64 bits as well: a distance below INT_MIN is weakened to
// INT_MIN, and an edge whose distance is above INT_MAX says nothing a 32-bit
// edge can hold, so it goes. A wrapped sum here would be a false fact.
//
// The edges of s come out as setting the shortest distances source by source
// and target by target in the order of the nodes (each at most the edge it
// replaces and at least 0, so setting one is writing it: a node's old edges
// keep their places, the new ones follow in node order), then taking each
// list back through the potentials in its order, dropping what does not fit:
// here both at once, source by source. Each domain has tables and potentials
// of its own, so closing one domain after the other gives what reweighting
// both, closing both and taking both back did.
[[gnu::target_clones("avx2", "default")]] void close_domain(prover_graph_t g, int domain) {
  const std::uint32_t none = 0x80000000u;
  unsigned n = g->size;
  const int *pot = potentials[domain].data();
  // The matrix is laid out by the nodes' places in the list, not by their
  // indices: a shortest distance does not depend on the order of the rounds
  // (every sum is exact, none stands for all that are too long), and the
  // targets are taken back in list order, which is then the order of a row.
  // Rows of w entries, w a multiple of 4: the relaxation of a row runs in
  // whole vectors, and the entries past n stay none.
  const std::size_t w = (n + 3) & ~3u;
  static std::vector<std::uint32_t> m;  // plain memory: distances only
  m.assign(n * w, none);
  // order: the index at each place of the list (every node is on it); at:
  // the place of each index.
  unsigned char order[Omb_PrattProver_max_nodes], at[Omb_PrattProver_max_nodes];
  unsigned count = 0;
  for (prover_node_t v = g->nodes; v; v = v->next) {
    at[v->index] = static_cast<unsigned char>(count);
    order[count++] = static_cast<unsigned char>(v->index);
  }
  // A node without edges out or without edges in stays so, and is on no
  // shortest path between two others: the rounds for it change nothing.
  unsigned char through[Omb_PrattProver_max_nodes] = {};
  for (unsigned a = 0; a < count; ++a) {
    unsigned i = order[a];
    std::uint32_t *mi = &m[a * w];
    mi[a] = 0;
    Row r = row_of(g, i, domain);
    int pu = pot[i];
    unsigned kept = 0;
    for (unsigned k = 0; k < *r.len; ++k) {
      unsigned j = r.target[k];
      int pv = pot[j];
      int64_t rw = static_cast<int64_t>(pu) + r.dist[j] - pv;
      if (pu == INT_MIN || pv == INT_MIN || rw < 0 || rw > INT_MAX) {
        r.place[j] = 0;
        continue;
      }
      r.target[kept] = static_cast<unsigned char>(j);
      r.place[j] = static_cast<unsigned char>(++kept);
      mi[at[j]] = static_cast<std::uint32_t>(rw);
      through[at[j]] |= 2;
    }
    *r.len = static_cast<unsigned char>(kept);
    if (kept != 0) through[a] |= 1;
  }
  // The row of k itself never changes: its distance to k is 0, as no distance
  // is below 0.
  for (unsigned k = 0; k < n; ++k) {
    if (through[k] != 3) continue;
    const std::uint32_t *__restrict mk = &m[k * w];
    for (unsigned i = 0; i < n; ++i) {
      if (i == k) continue;
      std::uint32_t *__restrict mi = &m[i * w];
      std::uint32_t ik = mi[k];
      if (ik == none) continue;
      for (std::size_t j = 0; j < w; ++j) mi[j] = std::min(mi[j], ik + mk[j]);
    }
  }
  for (unsigned a = 0; a < count; ++a) {
    unsigned s = order[a];
    const std::uint32_t *ms = &m[a * w];
    Row r = row_of(g, s, domain);
    int64_t ps = pot[s];
    // The targets s had no edge to, in node order, before the old edges
    // drop out and free their places.
    unsigned char fresh[Omb_PrattProver_max_nodes];
    unsigned fresh_count = 0;
    for (unsigned b = 0; b < count; ++b) {
      if (ms[b] == none || b == a) continue;
      unsigned j = order[b];
      if (r.place[j] != 0) continue;
      fresh[fresh_count++] = static_cast<unsigned char>(j);
    }
    // Every old edge has a shortest distance, at most its own.
    auto back = [&](unsigned j) {
      int64_t d = static_cast<int64_t>(pot[j]) + static_cast<int64_t>(ms[at[j]]) - ps;
      if (d > INT_MAX) return false;
      r.dist[j] = d < INT_MIN ? INT_MIN : static_cast<int>(d);
      return true;
    };
    unsigned kept = 0;
    for (unsigned k = 0; k < *r.len; ++k) {
      unsigned j = r.target[k];
      if (back(j)) {
        r.target[kept] = static_cast<unsigned char>(j);
        r.place[j] = static_cast<unsigned char>(++kept);
      } else {
        r.place[j] = 0;
      }
    }
    for (unsigned f = 0; f < fresh_count; ++f) {
      unsigned j = fresh[f];
      if (!back(j)) continue;
      r.target[kept] = static_cast<unsigned char>(j);
      r.place[j] = static_cast<unsigned char>(++kept);
    }
    *r.len = static_cast<unsigned char>(kept);
  }
}

}  // namespace

bool Omb_PrattProver_johnson_consistent(prover_graph_t g) {
  if (g->changed == 0) return true;
  if (!Omb_PrattProver_bellman_ford_consistent(g)) return false;
  for (int domain : domains) close_domain(g, domain);
  return true;
}

void Omb_PrattProver_johnson(prover_graph_t g) {
  if (!Omb_PrattProver_johnson_consistent(g)) inconsistent();
}

prover_graph_t Omb_PrattProver_app_graphs(Omb_PrattProver_step_t f, void *env, prover_graph_t gs) {
  prover_graph_t *link = &gs;
  while (prover_graph_t g = *link) {
    try {
      f(env, g);
      link = &g->next;
    } catch (const Omb_PrattProver_Inconsistent &) {
      *link = g->next;
    }
  }
  return gs;
}

// ---------------------------------------------------------------------------
// Printing

void Omb_PrattProver_print_graph(prover_graph_t g) {
  Omb_fprintf(Omb_stderr, Omb_lit("{"));
  if (g->nodes == nullptr) Omb_fprintf(Omb_stderr, Omb_lit("<true>"));
  for (prover_node_t n = g->nodes; n; n = n->next) {
    string_t s = Omb_AssnDef_term2string(n->term);
    Omb_PrattProver_each_edge(n, Omb_PrattProver_unsigned_domain, [s](prover_node_t v, int d) {
      Omb_fprintf(Omb_stderr, Omb_lit("  %s - %s U<= %d\n "), Omb_String_pa(s),
                  Omb_String_pa(Omb_AssnDef_term2string(v->term)), Omb_Int_pa(d));
    });
    Omb_PrattProver_each_edge(n, Omb_PrattProver_signed_domain, [s](prover_node_t v, int d) {
      Omb_fprintf(Omb_stderr, Omb_lit("  %s - %s S<= %d\n "), Omb_String_pa(s),
                  Omb_String_pa(Omb_AssnDef_term2string(v->term)), Omb_Int_pa(d));
    });
  }
  Omb_fprintf(Omb_stderr, Omb_lit("}\n"));
}

void Omb_PrattProver_print_graphs(prover_graph_t gs) {
  Omb_fprintf(Omb_stderr, Omb_lit("Graphs:-----------\n"));
  if (gs == nullptr) Omb_fprintf(Omb_stderr, Omb_lit("<false>\n"));
  int k = 0;
  for (; gs; gs = gs->next) {
    Omb_fprintf(Omb_stderr, Omb_lit("graph %d:\n"), Omb_Int_pa(k++));
    Omb_PrattProver_print_graph(gs);
  }
  Omb_fprintf(Omb_stderr, Omb_lit("------------------\n"));
}

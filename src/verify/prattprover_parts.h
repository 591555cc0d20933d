// Difference-constraint prover, private: the graphs and the steps of a proof, shared by the prattprover*.cpp files.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "prattprover.h"

// ---------------------------------------------------------------------------
// Types

extern const Omb_PrattProver_Inconsistent Omb_PrattProver_inconsistent;

OMB_EXN_NOPAYLOAD(Omb_PrattProver_Too_large, "Too_large");

// ---------------------------------------------------------------------------
// Where a proof allocates

// The region of the running refutation: its graphs, their nodes and tables,
// its choices and the scratch of its steps, none of which outlives it, go
// there; the collected heap outside a refutation.
extern region_t Omb_PrattProver_arena;

// The nodes made so far for oversized terms, each with a new logic variable.
extern unsigned long Omb_PrattProver_fresh_nodes;
// The work left to the running refutation of Omb_PrattProver_max_work;
// unbounded outside one.
extern unsigned long Omb_PrattProver_work_left;

// ---------------------------------------------------------------------------
// Graphs, nodes and edges

// The edge tables of a graph of cap rows, for domain d (0 or 1), each an
// array of 2 * cap * cap or 2 * cap entries: the distance of i to j at
// i * cap + j; the place of that edge in i's list plus one, 0 for none; i's
// list of targets from i * cap on, oldest first (it is visited newest first);
// and the length of i's list. Places and targets fit in a byte, since a graph
// has at most max_nodes nodes and an edge never joins a node to itself.
static_assert(Omb_PrattProver_max_nodes <= 255, "node indices and list places are bytes");
inline std::size_t Omb_PrattProver_edges_bytes(unsigned cap) {
  return (2 * sizeof(int) + 4) * static_cast<std::size_t>(cap) * cap + 2 * cap;
}
// Makes e, of cap rows, the edge tables of g.
inline void Omb_PrattProver_set_edges(prover_graph_t g, unsigned char *e, unsigned cap) {
  const std::size_t cells = static_cast<std::size_t>(cap) * cap;
  g->edges = e;
  g->cap = cap;
  for (int d = 0; d < 2; ++d) {
    g->dist[d] = reinterpret_cast<int *>(e) + d * cells;
    g->place[d] = e + (2 * sizeof(int) + d) * cells;
    g->target[d] = e + (2 * sizeof(int) + 2 + d) * cells;
    g->length[d] = e + (2 * sizeof(int) + 4) * cells + static_cast<std::size_t>(d) * cap;
  }
}
inline int *Omb_PrattProver_dists(prover_graph_t g, int d) { return g->dist[d]; }
inline unsigned char *Omb_PrattProver_places(prover_graph_t g, int d) { return g->place[d]; }
inline unsigned char *Omb_PrattProver_targets(prover_graph_t g, int d) { return g->target[d]; }
inline unsigned char *Omb_PrattProver_lengths(prover_graph_t g, int d) { return g->length[d]; }

// The distance of the node to itself; never written.
inline int Omb_PrattProver_self_distance = 0;

// lookup_dist, for the steps of a proof to inline.
inline int *Omb_PrattProver_find_dist(prover_node_t i, prover_node_t j, int domain) {
  if (i == j) return &Omb_PrattProver_self_distance;
  prover_graph_t g = i->graph;
  std::size_t at = i->row + j->index;
  if (Omb_PrattProver_places(g, domain)[at] == 0) return nullptr;
  return &Omb_PrattProver_dists(g, domain)[at];
}

// Calls f(target, distance) on every edge of n in the domain, newest first.
// f may change the distance and add edges of the other domain, but not
// nodes; the edges it adds in this domain are not visited.
template <class F>
void Omb_PrattProver_each_edge(prover_node_t n, int domain, F f) {
  prover_graph_t g = n->graph;
  std::size_t row = n->row;
  const unsigned char *target = Omb_PrattProver_targets(g, domain) + row;
  int *dist = Omb_PrattProver_dists(g, domain) + row;
  prover_node_t *by_index = g->by_index;
  for (unsigned k = Omb_PrattProver_lengths(g, domain)[n->index]; k-- > 0;) {
    unsigned j = target[k];
    f(by_index[j], dist[j]);
  }
}

// The slot where the map of a graph of map_cap slots starts looking for t.
// The map finds a node by the very term it was asked for, so it hashes the
// term's address, not its contents.
inline unsigned Omb_PrattProver_slot_of(term_t t, unsigned map_cap) {
  auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t));
  return static_cast<unsigned>((a * 0x9E3779B97F4A7C15ull) >> 40) & (map_cap - 1);
}

// The node the map holds for t, or null.
inline prover_node_t Omb_PrattProver_map_find(prover_graph_t g, term_t t) {
  for (unsigned i = Omb_PrattProver_slot_of(t, g->map_cap);; i = (i + 1) & (g->map_cap - 1)) {
    Omb_PrattProver_Slot &s = g->map[i];
    if (s.term == t) return s.node;
    if (s.term == nullptr) return nullptr;
  }
}

// term2node, for the steps of a proof: most terms are in the map already.
inline prover_node_t Omb_PrattProver_node_of(prover_graph_t g, term_t t) {
  if (prover_node_t hit = Omb_PrattProver_map_find(g, t)) return hit;
  return Omb_PrattProver_term2node(g, t);
}

// The node of zero, as term2node gives it. The map never drops or changes a
// term's node, so once it holds zero the node is kept in the graph and not
// looked up again.
prover_node_t Omb_PrattProver_find_zero(prover_graph_t g);
inline prover_node_t Omb_PrattProver_zero_node(prover_graph_t g) {
  if (prover_node_t z = g->zero) return z;
  return Omb_PrattProver_find_zero(g);
}

// Adds the edge i to j, which must not be there yet.
inline void Omb_PrattProver_new_distance(prover_node_t i, prover_node_t j, int domain, int dist) {
  prover_graph_t g = i->graph;
  std::size_t row = i->row;
  unsigned char &len = Omb_PrattProver_lengths(g, domain)[i->index];
  Omb_PrattProver_targets(g, domain)[row + len] = static_cast<unsigned char>(j->index);
  Omb_PrattProver_places(g, domain)[row + j->index] = static_cast<unsigned char>(len + 1);
  Omb_PrattProver_dists(g, domain)[row + j->index] = dist;
  ++len;
}

// The same without the exception for the contradiction found by the edge
// itself: false where those raise Inconsistent, after the same changes to the
// graph. (Making a node may still raise.) The search records its facts
// through these, since most of its paths end by such a contradiction.
inline bool Omb_PrattProver_set_dist_consistent(prover_graph_t g, prover_node_t i, prover_node_t j, int dist,
                                                int domain) {
  if (i == j) {
    if (dist < 0) return false;
    if (dist > 0) return true;
  } else {
    int *old = Omb_PrattProver_find_dist(i, j, domain);
    if (old) {
      if (*old == INT_MIN || (dist != INT_MIN && *old < dist)) return true;
      *old = dist;
    } else {
      Omb_PrattProver_new_distance(i, j, domain, dist);
    }
  }
  g->changed = 1;
  if (int *rev = Omb_PrattProver_find_dist(j, i, domain)) {
    Omb_PrattProver_Sum s = Omb_PrattProver_is_signed_overflow(*rev, dist);
    if (s.value < 0) return false;
  }
  return true;
}

inline bool Omb_PrattProver_set_distance_consistent(prover_graph_t g, term_t a, term_t b, int dist, int domain) {
  prover_node_t na = Omb_PrattProver_node_of(g, a);
  prover_node_t nb = Omb_PrattProver_node_of(g, b);
  return Omb_PrattProver_set_dist_consistent(g, na, nb, dist, domain);
}

// Raises Inconsistent; out of line, so that the steps that raise stay small.
[[noreturn]] void Omb_PrattProver_raise_inconsistent();

// Records term(i) - term(j) <= dist; raises Inconsistent on a negative cycle of two edges.
inline void Omb_PrattProver_set_dist(prover_graph_t g, prover_node_t i, prover_node_t j, int dist, int domain) {
  if (!Omb_PrattProver_set_dist_consistent(g, i, j, dist, domain)) Omb_PrattProver_raise_inconsistent();
}
// Whether the edges of i and j in the domain say term(i) = term(j); inline for the closure's loops over node pairs.
inline bool Omb_PrattProver_eq_nodes(prover_node_t i, prover_node_t j, int domain) {
  if (i == j) return true;
  int *a = Omb_PrattProver_find_dist(i, j, domain);
  if (a == nullptr || *a != 0) return false;
  int *b = Omb_PrattProver_find_dist(j, i, domain);
  return b && *b == 0;
}
bool Omb_PrattProver_equal_nodes(prover_node_t i, prover_node_t j);
prover_graph_t Omb_PrattProver_graph_append(prover_graph_t g1, prover_graph_t g2);

void Omb_PrattProver_bellman_ford(prover_graph_t g);
// bellman_ford and johnson answering false where they raise Inconsistent (a negative cycle).
bool Omb_PrattProver_bellman_ford_consistent(prover_graph_t g);
bool Omb_PrattProver_johnson_consistent(prover_graph_t g);

// Debugging aids on standard error.
void Omb_PrattProver_print_graph(prover_graph_t g);
void Omb_PrattProver_print_graphs(prover_graph_t gs);

// ---------------------------------------------------------------------------
// The refutation search and the facts it records

void Omb_PrattProver_add_eq(prover_graph_t g, term_t t1, term_t t2);
// add_constraint and add_eq answering false where they raise Inconsistent on their own facts.
bool Omb_PrattProver_add_constraint_consistent(prover_graph_t g, term_t t1, prim_relation_t rel, term_t t2);
bool Omb_PrattProver_add_eq_consistent(prover_graph_t g, term_t t1, term_t t2);
void Omb_PrattProver_add_prim(Omb_AssnDef_Prim *p, prover_graph_t g);
// The facts of the type of n's term, n being the graph's node of it, just made.
void Omb_PrattProver_add_type_info(prover_graph_t g, prover_node_t n);
exp_t Omb_PrattProver_strip_cast(exp_t e);
void Omb_PrattProver_add_type_assns(prover_graph_t g);
void Omb_PrattProver_add_numelts_info(void *env, prover_graph_t g);
void Omb_PrattProver_add_numelts_info_graphs(prover_graph_t *gs);

// ---------------------------------------------------------------------------
// Closure over terms

struct Omb_PrattProver_ConstResult {
  bool is_const;
  unsigned value;    // 0xbad when not a constant
  term_t rewritten;  // or null
};
struct Omb_PrattProver_Broken {
  bool ok;
  term_t x;
  int c;
};
struct Omb_PrattProver_NodeConst {
  bool is_const;
  unsigned value;
};

bool Omb_PrattProver_is_relation(primop_t p);
int Omb_PrattProver_range_of_term(prover_graph_t g, prover_node_t n);
Omb_PrattProver_Broken Omb_PrattProver_break_term(prover_graph_t g, term_t t, int domain);
Omb_PrattProver_ConstResult Omb_PrattProver_subst_term_with_const(prover_graph_t g, term_t t);
unsigned Omb_PrattProver_eval_unop(primop_t p, unsigned a);
// The constant n's term is, when its edges to and from z (zero) in the domain say so.
inline Omb_PrattProver_NodeConst Omb_PrattProver_eq_node_const(prover_node_t n, prover_node_t z, int domain) {
  int *d1 = Omb_PrattProver_find_dist(n, z, domain);
  if (d1 == nullptr) return {false, 0xbad};
  int *d2 = Omb_PrattProver_find_dist(z, n, domain);
  if (d2 && static_cast<int64_t>(*d2) == -static_cast<int64_t>(*d1)) return {true, static_cast<unsigned>(*d1)};
  return {false, 0xbad};
}
Omb_PrattProver_NodeConst Omb_PrattProver_equal_node_const(prover_node_t n, prover_node_t z);
void Omb_PrattProver_subst_close_graph(int vars_only, prover_graph_t g);
bool Omb_PrattProver_better_term(term_t a, term_t b);
bool Omb_PrattProver_is_var_term(term_t t);
bool Omb_PrattProver_occurs(term_t needle, term_t hay);
void Omb_PrattProver_reduce_terms(void *env, prover_graph_t g);

// The list forms of the closure steps.
void Omb_PrattProver_associate_ud_sd_in_graphs(prover_graph_t *gs);
void Omb_PrattProver_break_term_in_graphs(prover_graph_t *gs);
void Omb_PrattProver_subst_close_graphs(prover_graph_t *gs);
void Omb_PrattProver_reduce_close_graphs(prover_graph_t *gs);

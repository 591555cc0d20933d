// Prover graphs: terms as nodes, signed and unsigned difference constraints as edges, and their shortest-path closure.
#include <climits>
#include <cstdint>

#include "flags.h"
#include "prattprover_parts.h"
#include "printf.h"
#include "warn.h"

const dist_set_t Omb_PrattProver_infinity = {Omb_PrattProver_Infinity_tag, 0};
const Omb_PrattProver_Inconsistent Omb_PrattProver_inconsistent;

namespace {

int term_ptrcmp(term_t a, term_t b) { return Omb_Core_ptrcmp(a, b); }
// A node is found by the very term it stands for, so the map hashes the
// term's address, not its contents.
int term_ptrhash(term_t a) { return Omb_AssnDef_hash_ptr(a); }

// The distance of a node to itself; never written.
int self_distance = 0;

prover_edge_t *edges_of(prover_node_t n, int domain) {
  return domain == Omb_PrattProver_unsigned_domain ? &n->unsigned_edges : &n->signed_edges;
}
int *potential_of(prover_node_t n, int domain) {
  return domain == Omb_PrattProver_unsigned_domain ? &n->unsigned_potential : &n->signed_potential;
}

[[noreturn]] void inconsistent() { throw Omb_PrattProver_Inconsistent(); }

}  // namespace

// ---------------------------------------------------------------------------
// Graphs, nodes and edges

hashtable_t<term_t, prover_node_t> Omb_PrattProver_empty_map(int buckets) {
  return Omb_Hashtable_create<term_t, prover_node_t>(buckets, term_ptrcmp, term_ptrhash);
}

prover_graph_t Omb_PrattProver_true_graph() {
  return Omb_new<Omb_PrattProver_Graph>(nullptr, nullptr, Omb_PrattProver_empty_map(17), 0u, 0u);
}

prover_node_t Omb_PrattProver_term2node(prover_graph_t g, term_t t) {
  if (prover_node_t *hit = Omb_Hashtable_lookup_ptr_opt(g->map, t)) return *hit;
  // An oversized term gets an unconstrained node of its own at every request.
  if (Omb_AssnDef_term_size(t) > static_cast<unsigned>(Omb_Flags_max_vc_term_size))
    t = Omb_AssnDef_fresh_var(nullptr, Omb_AssnDef_get_term_type(t));
  prover_node_t *link = &g->nodes;
  for (prover_node_t n = g->nodes; n; n = n->next) {
    int c = Omb_AssnDef_termcmp(t, n->term);
    if (c == 0) {
      Omb_Hashtable_insert(g->map, t, n);
      return n;
    }
    if (c >= 2) break;
    link = &n->next;
  }
  if (g->size >= Omb_PrattProver_max_nodes) throw Omb_PrattProver_Too_large();
  ++g->size;
  unsigned char broken = 3;
  if (auto *b = Omb_Absyn_dyn<Omb_AssnDef_Binop>(t))
    if (b->op == Omb_Absyn_Plus && b->right->tag == Omb_AssnDef_Uint::tag_value) broken = 0;
  auto *n = Omb_new<Omb_PrattProver_Node>(*link, t, broken, nullptr, nullptr, 0, 0, Omb_PrattProver_infinity);
  Omb_Hashtable_insert(g->map, t, n);
  *link = n;
  Omb_PrattProver_add_type_info(g, t);
  return n;
}

int *Omb_PrattProver_lookup_dist(prover_node_t i, prover_node_t j, int domain) {
  if (i == j) return &self_distance;
  for (prover_edge_t e = *edges_of(i, domain); e; e = e->next)
    if (e->target == j) return &e->dist;
  return nullptr;
}

prover_edge_t Omb_PrattProver_new_distance(prover_node_t i, prover_node_t j, int domain, int dist) {
  prover_edge_t *head = edges_of(i, domain);
  *head = Omb_new<Omb_PrattProver_Edge>(*head, j, dist);
  return *head;
}

bool Omb_PrattProver_set_dist_consistent(prover_graph_t g, prover_node_t i, prover_node_t j, int dist, int domain) {
  if (i == j) {
    if (dist < 0) return false;
    if (dist > 0) return true;
  } else {
    int *old = Omb_PrattProver_lookup_dist(i, j, domain);
    if (old) {
      if (*old == INT_MIN || (dist != INT_MIN && *old < dist)) return true;
      *old = dist;
    } else {
      Omb_PrattProver_new_distance(i, j, domain, dist);
    }
  }
  g->changed = 1;
  if (int *rev = Omb_PrattProver_lookup_dist(j, i, domain)) {
    Omb_PrattProver_Sum s = Omb_PrattProver_is_signed_overflow(*rev, dist);
    if (s.value < 0) return false;
  }
  return true;
}

void Omb_PrattProver_set_dist(prover_graph_t g, prover_node_t i, prover_node_t j, int dist, int domain) {
  if (!Omb_PrattProver_set_dist_consistent(g, i, j, dist, domain)) inconsistent();
}

bool Omb_PrattProver_set_distance_consistent(prover_graph_t g, term_t a, term_t b, int dist, int domain) {
  prover_node_t na = Omb_PrattProver_term2node(g, a);
  prover_node_t nb = Omb_PrattProver_term2node(g, b);
  return Omb_PrattProver_set_dist_consistent(g, na, nb, dist, domain);
}

void Omb_PrattProver_set_distance(prover_graph_t g, term_t a, term_t b, int dist, int domain) {
  if (!Omb_PrattProver_set_distance_consistent(g, a, b, dist, domain)) inconsistent();
}

bool Omb_PrattProver_eq_nodes(prover_node_t i, prover_node_t j, int domain) {
  if (i == j) return true;
  int *a = Omb_PrattProver_lookup_dist(i, j, domain);
  int *b = Omb_PrattProver_lookup_dist(j, i, domain);
  return a && b && *a == 0 && *b == 0;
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

prover_edge_t copy_edges(prover_edge_t e, hashtable_t<term_t, prover_node_t> map) {
  prover_edge_t res = nullptr;  // reversed, as the copies come out
  for (; e; e = e->next)
    res = Omb_new<Omb_PrattProver_Edge>(res, *Omb_check_null(Omb_Hashtable_lookup_ptr_opt(map, e->target->term)),
                                        e->dist);
  return res;
}

prover_graph_t copy_graph(prover_graph_t g) {
  prover_graph_t c =
      Omb_new<Omb_PrattProver_Graph>(nullptr, nullptr, Omb_PrattProver_empty_map(17), g->changed, g->size);
  prover_node_t *link = &c->nodes;
  for (prover_node_t n = g->nodes; n; n = n->next) {
    auto *m =
        Omb_new<Omb_PrattProver_Node>(nullptr, n->term, n->broken, nullptr, nullptr, 0, 0, Omb_PrattProver_infinity);
    Omb_Hashtable_insert(c->map, n->term, m);
    *link = m;
    link = &m->next;
  }
  for (prover_node_t n = g->nodes, m = c->nodes; n; n = n->next, m = m->next) {
    m->unsigned_edges = copy_edges(n->unsigned_edges, c->map);
    m->signed_edges = copy_edges(n->signed_edges, c->map);
  }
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

Omb_PrattProver_Sum Omb_PrattProver_is_signed_overflow(int a, int b) {
  int s = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
  if ((a < 0) == (b < 0) && (s < 0) != (a < 0)) return {true, a < 0 ? -1 : 1};
  return {false, s};
}

bool Omb_PrattProver_bellman_ford_consistent(prover_graph_t g) {
  int n = Omb_PrattProver_num_of_nodes(g);
  for (prover_node_t u = g->nodes; u; u = u->next) u->signed_potential = u->unsigned_potential = 0;
  const int domains[2] = {Omb_PrattProver_unsigned_domain, Omb_PrattProver_signed_domain};
  // A round that lowers no potential leaves the next one nothing to do, so
  // the rounds stop there.
  bool lowered = true;
  for (int round = 0; round < n && lowered; ++round) {
    lowered = false;
    for (prover_node_t u = g->nodes; u; u = u->next)
      for (int domain : domains) {
        int p = *potential_of(u, domain);
        for (prover_edge_t e = *edges_of(u, domain); e; e = e->next) {
          int *pv = potential_of(e->target, domain);
          if (*pv == INT_MIN) continue;
          Omb_PrattProver_Sum s = Omb_PrattProver_is_signed_overflow(p, e->dist);
          if (!s.overflowed && s.value < *pv) {
            *pv = s.value;
            lowered = true;
          } else if (s.overflowed && s.value < 0) {
            *pv = INT_MIN;
            lowered = true;
          }
        }
      }
  }
  for (prover_node_t u = g->nodes; u; u = u->next)
    for (int domain : domains) {
      int p = *potential_of(u, domain);
      for (prover_edge_t e = *edges_of(u, domain); e; e = e->next) {
        int pv = *potential_of(e->target, domain);
        if (pv == INT_MIN) continue;
        Omb_PrattProver_Sum s = Omb_PrattProver_is_signed_overflow(p, e->dist);
        if ((!s.overflowed && s.value < pv) || (s.overflowed && s.value < 0)) return false;
      }
    }
  return true;
}

void Omb_PrattProver_bellman_ford(prover_graph_t g) {
  if (!Omb_PrattProver_bellman_ford_consistent(g)) inconsistent();
}

void Omb_PrattProver_initialize_dist_set(prover_node_t s, prover_graph_t g) {
  for (prover_node_t n = g->nodes; n; n = n->next) n->dist = Omb_PrattProver_infinity;
  s->dist = {Omb_PrattProver_Current_tag, 0};
}

prover_node_t Omb_PrattProver_extract_min(prover_graph_t g) {
  prover_node_t best = nullptr;
  for (prover_node_t n = g->nodes; n; n = n->next) {
    if (n->dist.tag != Omb_PrattProver_Current_tag) continue;
    if (best && best->dist.tag != Omb_PrattProver_Current_tag)
      Omb_Warn_impos(Omb_lit("current_shortest_node should always be NULL or &Current(d)\n"));
    if (best == nullptr || n->dist.d <= best->dist.d) best = n;
  }
  if (best == nullptr) return nullptr;
  if (best->dist.tag != Omb_PrattProver_Current_tag)
    Omb_Warn_impos(Omb_lit("current_shortest_node should always contain &Current(d)\n"));
  best->dist.tag = Omb_PrattProver_Shortest_tag;
  return best;
}

void Omb_PrattProver_relaxation(prover_node_t u, int domain) {
  if (u->dist.tag != Omb_PrattProver_Shortest_tag)
    Omb_Warn_impos(Omb_lit("current_shortest_node should always containe &Shortest(d)\n"));
  int du = u->dist.d;
  for (prover_edge_t e = *edges_of(u, domain); e; e = e->next) {
    prover_node_t v = e->target;
    if (v->dist.tag == Omb_PrattProver_Shortest_tag) continue;
    Omb_PrattProver_Sum s = Omb_PrattProver_is_signed_overflow(du, e->dist);
    if (s.overflowed) continue;  // a wrapped sum never relaxes
    if (v->dist.tag == Omb_PrattProver_Infinity_tag || s.value < v->dist.d)
      v->dist = {Omb_PrattProver_Current_tag, s.value};
  }
}

void Omb_PrattProver_set_shortest_dist_from_s(prover_graph_t g, prover_node_t s, int domain) {
  for (prover_node_t v = g->nodes; v; v = v->next)
    if (v->dist.tag == Omb_PrattProver_Shortest_tag) Omb_PrattProver_set_dist(g, s, v, v->dist.d, domain);
}

void Omb_PrattProver_dijkstra(prover_node_t s, prover_graph_t g) {
  const int domains[2] = {Omb_PrattProver_unsigned_domain, Omb_PrattProver_signed_domain};
  for (int domain : domains) {
    Omb_PrattProver_initialize_dist_set(s, g);
    while (prover_node_t u = Omb_PrattProver_extract_min(g)) Omb_PrattProver_relaxation(u, domain);
    Omb_PrattProver_set_shortest_dist_from_s(g, s, domain);
  }
}

namespace {

// Reweighting is done in 64 bits. An edge at a node whose potential is minus
// infinity, or whose reweighted distance is negative or does not fit in 32
// bits, cannot take part in the search: it is removed, which forgets a fact
// but never invents one.
void reweight(prover_node_t u, int domain) {
  int pu = *potential_of(u, domain);
  prover_edge_t *link = edges_of(u, domain);
  while (prover_edge_t e = *link) {
    int pv = *potential_of(e->target, domain);
    int64_t w = static_cast<int64_t>(pu) + e->dist - pv;
    if (pu == INT_MIN || pv == INT_MIN || w < 0 || w > INT_MAX) {
      *link = e->next;
      continue;
    }
    e->dist = static_cast<int>(w);
    link = &e->next;
  }
}

// The way back, in 64 bits as well: a distance below INT_MIN is weakened to
// INT_MIN, and an edge whose distance is above INT_MAX says nothing a 32-bit
// edge can hold, so it goes. A wrapped sum here would be a false fact.
void unweight(prover_node_t u, int domain) {
  int pu = *potential_of(u, domain);
  prover_edge_t *link = edges_of(u, domain);
  while (prover_edge_t e = *link) {
    int64_t d = static_cast<int64_t>(*potential_of(e->target, domain)) + e->dist - pu;
    if (d > INT_MAX) {
      *link = e->next;
      continue;
    }
    e->dist = d < INT_MIN ? INT_MIN : static_cast<int>(d);
    link = &e->next;
  }
}

}  // namespace

bool Omb_PrattProver_johnson_consistent(prover_graph_t g) {
  if (g->changed == 0) return true;
  if (!Omb_PrattProver_bellman_ford_consistent(g)) return false;
  const int domains[2] = {Omb_PrattProver_unsigned_domain, Omb_PrattProver_signed_domain};
  for (prover_node_t u = g->nodes; u; u = u->next)
    for (int domain : domains) reweight(u, domain);
  for (prover_node_t s = g->nodes; s; s = s->next) Omb_PrattProver_dijkstra(s, g);
  for (prover_node_t u = g->nodes; u; u = u->next)
    for (int domain : domains) unweight(u, domain);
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
    for (prover_edge_t e = n->unsigned_edges; e; e = e->next)
      Omb_fprintf(Omb_stderr, Omb_lit("  %s - %s U<= %d\n "), Omb_String_pa(s),
                  Omb_String_pa(Omb_AssnDef_term2string(e->target->term)), Omb_Int_pa(e->dist));
    for (prover_edge_t e = n->signed_edges; e; e = e->next)
      Omb_fprintf(Omb_stderr, Omb_lit("  %s - %s S<= %d\n "), Omb_String_pa(s),
                  Omb_String_pa(Omb_AssnDef_term2string(e->target->term)), Omb_Int_pa(e->dist));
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

void Omb_PrattProver_print_shortestpathinfo(dist_set_t d) {
  if (d.tag == Omb_PrattProver_Infinity_tag)
    Omb_fprintf(Omb_stderr, Omb_lit("not reachable from s\n"));
  else if (d.tag == Omb_PrattProver_Shortest_tag)
    Omb_fprintf(Omb_stderr, Omb_lit("shortest distance from s is %d\n"), Omb_Int_pa(d.d));
  else
    Omb_fprintf(Omb_stderr, Omb_lit("current distance from s is %d\n"), Omb_Int_pa(d.d));
}

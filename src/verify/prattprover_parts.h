// Difference-constraint prover, private: the graphs and the steps of a proof, shared by the prattprover*.cpp files.
#pragma once

#include "prattprover.h"

// ---------------------------------------------------------------------------
// Types

// The state of one node during one shortest-path run from a source.
enum Omb_PrattProver_DistTag : int {
  Omb_PrattProver_Infinity_tag = 1,
  Omb_PrattProver_Shortest_tag = 2,
  Omb_PrattProver_Current_tag = 3,
};
extern const dist_set_t Omb_PrattProver_infinity;

extern const Omb_PrattProver_Inconsistent Omb_PrattProver_inconsistent;

OMB_EXN_NOPAYLOAD(Omb_PrattProver_Too_large, "Too_large");

// ---------------------------------------------------------------------------
// Graphs, nodes and edges

hashtable_t<term_t, prover_node_t> Omb_PrattProver_empty_map(int buckets);
prover_edge_t Omb_PrattProver_new_distance(prover_node_t i, prover_node_t j, int domain, int dist);
// Records term(i) - term(j) <= dist; raises Inconsistent on a negative cycle of two edges.
void Omb_PrattProver_set_dist(prover_graph_t g, prover_node_t i, prover_node_t j, int dist, int domain);
// The same without the exception for the contradiction found by the edge
// itself: false where those raise Inconsistent, after the same changes to the
// graph. (Making a node may still raise.) The search records its facts
// through these, since most of its paths end by such a contradiction.
bool Omb_PrattProver_set_dist_consistent(prover_graph_t g, prover_node_t i, prover_node_t j, int dist, int domain);
bool Omb_PrattProver_set_distance_consistent(prover_graph_t g, term_t a, term_t b, int dist, int domain);
bool Omb_PrattProver_eq_nodes(prover_node_t i, prover_node_t j, int domain);
bool Omb_PrattProver_equal_nodes(prover_node_t i, prover_node_t j);
prover_graph_t Omb_PrattProver_graph_append(prover_graph_t g1, prover_graph_t g2);

void Omb_PrattProver_bellman_ford(prover_graph_t g);
void Omb_PrattProver_initialize_dist_set(prover_node_t s, prover_graph_t g);
prover_node_t Omb_PrattProver_extract_min(prover_graph_t g);
void Omb_PrattProver_relaxation(prover_node_t u, int domain);
void Omb_PrattProver_set_shortest_dist_from_s(prover_graph_t g, prover_node_t s, int domain);
void Omb_PrattProver_dijkstra(prover_node_t s, prover_graph_t g);
// bellman_ford and johnson answering false where they raise Inconsistent (a negative cycle).
bool Omb_PrattProver_bellman_ford_consistent(prover_graph_t g);
bool Omb_PrattProver_johnson_consistent(prover_graph_t g);

// Debugging aids on standard error.
void Omb_PrattProver_print_graph(prover_graph_t g);
void Omb_PrattProver_print_graphs(prover_graph_t gs);
void Omb_PrattProver_print_shortestpathinfo(dist_set_t d);

// ---------------------------------------------------------------------------
// The refutation search and the facts it records

void Omb_PrattProver_add_eq(prover_graph_t g, term_t t1, term_t t2);
// add_constraint and add_eq answering false where they raise Inconsistent on their own facts.
bool Omb_PrattProver_add_constraint_consistent(prover_graph_t g, term_t t1, prim_relation_t rel, term_t t2);
bool Omb_PrattProver_add_eq_consistent(prover_graph_t g, term_t t1, term_t t2);
void Omb_PrattProver_add_prim(Omb_AssnDef_Prim *p, prover_graph_t g);
void Omb_PrattProver_add_type_info(prover_graph_t g, term_t t);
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
Omb_PrattProver_NodeConst Omb_PrattProver_eq_node_const(prover_node_t n, prover_node_t z, int domain);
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

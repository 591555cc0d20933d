// Difference-constraint prover: proves an assertion from a hypothesis by refuting its negation over graphs of difference constraints.
#pragma once

#include "assndef.h"
#include "file.h"
#include "hashtable.h"

// ---------------------------------------------------------------------------
// Types

// The state of one node during one shortest-path run from a source.
enum Omb_PrattProver_DistTag : int {
  Omb_PrattProver_Infinity_tag = 1,
  Omb_PrattProver_Shortest_tag = 2,
  Omb_PrattProver_Current_tag = 3,
};
struct dist_set_t {
  int tag;  // Omb_PrattProver_DistTag
  int d;    // meaningless for Infinity
};
extern const dist_set_t Omb_PrattProver_infinity;

struct Omb_PrattProver_Node;

// An edge from i to j with distance d: term(i) - term(j) <= d, read in the
// domain of the list that holds it.
struct Omb_PrattProver_Edge {
  Omb_PrattProver_Edge *next;
  Omb_PrattProver_Node *target;
  int dist;
};
using prover_edge_t = Omb_PrattProver_Edge *;

struct Omb_PrattProver_Node {
  Omb_PrattProver_Node *next;
  term_t term;
  unsigned char broken;  // bit 0: the signed form of x + c is recorded; bit 1: the unsigned one
  prover_edge_t unsigned_edges;
  prover_edge_t signed_edges;
  int signed_potential;  // INT_MIN stands for minus infinity
  int unsigned_potential;
  dist_set_t dist;
};
using prover_node_t = Omb_PrattProver_Node *;

// A graph; a list of graphs linked through next stands for their disjunction,
// the empty list for False.
struct Omb_PrattProver_Graph {
  Omb_PrattProver_Graph *next;
  prover_node_t nodes;
  hashtable_t<term_t, prover_node_t> map;
  unsigned changed;  // set by every edge insertion, never cleared
  unsigned size;     // the number of nodes
};
using prover_graph_t = Omb_PrattProver_Graph *;

// The facts are contradictory.
OMB_EXN_NOPAYLOAD(Omb_PrattProver_Inconsistent, "Inconsistent");
extern const Omb_PrattProver_Inconsistent Omb_PrattProver_inconsistent;

// The most nodes a graph may have. The closure costs the cube of the node
// count and a search closes many graphs, so a refutation that needs more
// nodes (a clause nesting hundreds of operators, say) is given up: the
// implication is then not proved, which every caller takes as the safe
// answer. The checking and run cases need fewer than a hundred.
inline constexpr unsigned Omb_PrattProver_max_nodes = 128;
OMB_EXN_NOPAYLOAD(Omb_PrattProver_Too_large, "Too_large");

// Domains of edges.
inline constexpr int Omb_PrattProver_unsigned_domain = 0;
inline constexpr int Omb_PrattProver_signed_domain = 1;

// ---------------------------------------------------------------------------
// Graphs, nodes and edges

prover_graph_t Omb_PrattProver_true_graph();
hashtable_t<term_t, prover_node_t> Omb_PrattProver_empty_map(int buckets);
prover_node_t Omb_PrattProver_term2node(prover_graph_t g, term_t t);
// The distance of the edge i to j, the shared 0 when i is j, or null.
int *Omb_PrattProver_lookup_dist(prover_node_t i, prover_node_t j, int domain);
prover_edge_t Omb_PrattProver_new_distance(prover_node_t i, prover_node_t j, int domain, int dist);
// Records term(i) - term(j) <= dist; raises Inconsistent on a negative cycle of two edges.
void Omb_PrattProver_set_dist(prover_graph_t g, prover_node_t i, prover_node_t j, int dist, int domain);
void Omb_PrattProver_set_distance(prover_graph_t g, term_t a, term_t b, int dist, int domain);
// The same without the exception for the contradiction found by the edge
// itself: false where those raise Inconsistent, after the same changes to the
// graph. (Making a node may still raise.) The search records its facts
// through these, since most of its paths end by such a contradiction.
bool Omb_PrattProver_set_dist_consistent(prover_graph_t g, prover_node_t i, prover_node_t j, int dist, int domain);
bool Omb_PrattProver_set_distance_consistent(prover_graph_t g, term_t a, term_t b, int dist, int domain);
bool Omb_PrattProver_eq_nodes(prover_node_t i, prover_node_t j, int domain);
bool Omb_PrattProver_equal_nodes(prover_node_t i, prover_node_t j);
int Omb_PrattProver_num_of_nodes(prover_graph_t g);
prover_graph_t Omb_PrattProver_copy_graphs(prover_graph_t gs);
int Omb_PrattProver_num_graphs(prover_graph_t gs);
prover_graph_t Omb_PrattProver_graph_append(prover_graph_t g1, prover_graph_t g2);

// Shortest paths: 32-bit sums that count by their true sign, and the closure.
struct Omb_PrattProver_Sum {
  bool overflowed;
  int value;  // -1 or +1 after an overflow
};
Omb_PrattProver_Sum Omb_PrattProver_is_signed_overflow(int a, int b);
void Omb_PrattProver_bellman_ford(prover_graph_t g);
void Omb_PrattProver_initialize_dist_set(prover_node_t s, prover_graph_t g);
prover_node_t Omb_PrattProver_extract_min(prover_graph_t g);
void Omb_PrattProver_relaxation(prover_node_t u, int domain);
void Omb_PrattProver_set_shortest_dist_from_s(prover_graph_t g, prover_node_t s, int domain);
void Omb_PrattProver_dijkstra(prover_node_t s, prover_graph_t g);
void Omb_PrattProver_johnson(prover_graph_t g);
// bellman_ford and johnson answering false where they raise Inconsistent (a negative cycle).
bool Omb_PrattProver_bellman_ford_consistent(prover_graph_t g);
bool Omb_PrattProver_johnson_consistent(prover_graph_t g);

// A step on every graph of a list; the graphs on which it raises Inconsistent are dropped.
using Omb_PrattProver_step_t = void (*)(void *env, prover_graph_t g);
prover_graph_t Omb_PrattProver_app_graphs(Omb_PrattProver_step_t f, void *env, prover_graph_t gs);

// Debugging aids on standard error.
void Omb_PrattProver_print_graph(prover_graph_t g);
void Omb_PrattProver_print_graphs(prover_graph_t gs);
void Omb_PrattProver_print_shortestpathinfo(dist_set_t d);

// ---------------------------------------------------------------------------
// The refutation search and the facts it records

// True when ctxt implies goal.
bool Omb_PrattProver_constraint_prove(assn_t ctxt, assn_t goal);
// True when every path of a is contradictory.
bool Omb_PrattProver_inconsist(assn_t a);
void Omb_PrattProver_add_constraint(prover_graph_t g, term_t t1, prim_relation_t rel, term_t t2);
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
  unsigned value;  // 0xbad when not a constant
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
void Omb_PrattProver_associate_ud_sd_in_graph(void *env, prover_graph_t g);
int Omb_PrattProver_range_of_term(prover_graph_t g, prover_node_t n);
Omb_PrattProver_Broken Omb_PrattProver_break_term(prover_graph_t g, term_t t, int domain);
void Omb_PrattProver_break_term_in_graph(void *env, prover_graph_t g);
Omb_PrattProver_ConstResult Omb_PrattProver_subst_term_with_const(prover_graph_t g, term_t t);
unsigned Omb_PrattProver_eval_binop(primop_t p, unsigned a, unsigned b);
unsigned Omb_PrattProver_eval_unop(primop_t p, unsigned a);
Omb_PrattProver_NodeConst Omb_PrattProver_eq_node_const(prover_node_t n, prover_node_t z, int domain);
Omb_PrattProver_NodeConst Omb_PrattProver_equal_node_const(prover_node_t n, prover_node_t z);
void Omb_PrattProver_subst_close_graph(int vars_only, prover_graph_t g);
bool Omb_PrattProver_better_term(term_t a, term_t b);
bool Omb_PrattProver_is_var_term(term_t t);
bool Omb_PrattProver_occurs(term_t needle, term_t hay);
void Omb_PrattProver_reduce_terms(void *env, prover_graph_t g);
bool Omb_PrattProver_equal_terms(prover_graph_t g, term_t t1, term_t t2);
bool Omb_PrattProver_neq_terms(prover_graph_t g, term_t t1, term_t t2);
bool Omb_PrattProver_address_disjoint(prover_graph_t g, term_t a1, term_t a2);

// The list forms of the closure steps.
void Omb_PrattProver_associate_ud_sd_in_graphs(prover_graph_t *gs);
void Omb_PrattProver_break_term_in_graphs(prover_graph_t *gs);
void Omb_PrattProver_subst_close_graphs(prover_graph_t *gs);
void Omb_PrattProver_reduce_close_graphs(prover_graph_t *gs);

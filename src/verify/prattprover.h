// Difference-constraint prover: proves an assertion from a hypothesis by refuting its negation over graphs of difference constraints.
#pragma once

#include "assndef.h"
#include "file.h"
#include "hashtable.h"

// ---------------------------------------------------------------------------
// Types

struct dist_set_t {
  int tag;  // Omb_PrattProver_DistTag
  int d;    // meaningless for Infinity
};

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

// The most nodes a graph may have. The closure costs the cube of the node
// count and a search closes many graphs, so a refutation that needs more
// nodes (a clause nesting hundreds of operators, say) is given up: the
// implication is then not proved, which every caller takes as the safe
// answer. The checking and run cases need fewer than a hundred.
inline constexpr unsigned Omb_PrattProver_max_nodes = 128;

// Domains of edges.
inline constexpr int Omb_PrattProver_unsigned_domain = 0;
inline constexpr int Omb_PrattProver_signed_domain = 1;

// ---------------------------------------------------------------------------
// Graphs, nodes and edges

prover_graph_t Omb_PrattProver_true_graph();
prover_node_t Omb_PrattProver_term2node(prover_graph_t g, term_t t);
// The distance of the edge i to j, the shared 0 when i is j, or null.
int *Omb_PrattProver_lookup_dist(prover_node_t i, prover_node_t j, int domain);
void Omb_PrattProver_set_distance(prover_graph_t g, term_t a, term_t b, int dist, int domain);
int Omb_PrattProver_num_of_nodes(prover_graph_t g);
prover_graph_t Omb_PrattProver_copy_graphs(prover_graph_t gs);
int Omb_PrattProver_num_graphs(prover_graph_t gs);

// Shortest paths: 32-bit sums that count by their true sign, and the closure.
struct Omb_PrattProver_Sum {
  bool overflowed;
  int value;  // -1 or +1 after an overflow
};
Omb_PrattProver_Sum Omb_PrattProver_is_signed_overflow(int a, int b);
void Omb_PrattProver_johnson(prover_graph_t g);

// A step on every graph of a list; the graphs on which it raises Inconsistent are dropped.
using Omb_PrattProver_step_t = void (*)(void *env, prover_graph_t g);
prover_graph_t Omb_PrattProver_app_graphs(Omb_PrattProver_step_t f, void *env, prover_graph_t gs);

// ---------------------------------------------------------------------------
// The refutation search and the facts it records

// True when ctxt implies goal.
bool Omb_PrattProver_constraint_prove(assn_t ctxt, assn_t goal);
// True when every path of a is contradictory.
bool Omb_PrattProver_inconsist(assn_t a);
void Omb_PrattProver_add_constraint(prover_graph_t g, term_t t1, prim_relation_t rel, term_t t2);

// ---------------------------------------------------------------------------
// Closure over terms

void Omb_PrattProver_associate_ud_sd_in_graph(void *env, prover_graph_t g);
void Omb_PrattProver_break_term_in_graph(void *env, prover_graph_t g);
unsigned Omb_PrattProver_eval_binop(primop_t p, unsigned a, unsigned b);
bool Omb_PrattProver_equal_terms(prover_graph_t g, term_t t1, term_t t2);
bool Omb_PrattProver_neq_terms(prover_graph_t g, term_t t1, term_t t2);
bool Omb_PrattProver_address_disjoint(prover_graph_t g, term_t a1, term_t a2);

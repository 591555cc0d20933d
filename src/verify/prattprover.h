// Difference-constraint prover: proves an assertion from a hypothesis by refuting its negation over graphs of difference constraints.
#pragma once

#include "assndef.h"
#include "file.h"

// ---------------------------------------------------------------------------
// Types

struct Omb_PrattProver_Graph;

// A node: a term of one graph.
struct Omb_PrattProver_Node {
  Omb_PrattProver_Node *next;  // the graph's nodes in the order of their terms
  term_t term;
  Omb_PrattProver_Graph *graph;
  unsigned index;        // its row and column in the graph's edge tables; the order of creation
  unsigned char broken;  // bit 0: the signed form of x + c is recorded; bit 1: the unsigned one
  unsigned row;          // index times the rows of the graph's tables: where its row starts
  unsigned size;         // its term's size
};
using prover_node_t = Omb_PrattProver_Node *;

// A slot of a graph's table from terms to nodes; a null term is a free slot.
struct Omb_PrattProver_Slot {
  term_t term;
  prover_node_t node;
};

// A graph; a list of graphs linked through next stands for their disjunction,
// the empty list for False. An edge from i to j with distance d says
// term(i) - term(j) <= d, read in the domain of the edge. The edges live in
// one pointer-free block of tables of cap rows (see prattprover_parts.h): for
// each domain the distances by (i, j), the place of each edge in the list of
// its source, and those lists, which keep the order in which the edges of a
// node are visited.
struct Omb_PrattProver_Graph {
  Omb_PrattProver_Graph *next;
  prover_node_t nodes;
  unsigned changed;           // set by every edge insertion, never cleared
  unsigned size;              // the number of nodes
  unsigned cap;               // the rows of the edge tables
  prover_node_t *by_index;    // cap nodes by their index
  unsigned char *edges;       // the edge tables
  int *dist[2];               // within edges, by domain: the distances,
  unsigned char *place[2];    // the places in the lists,
  unsigned char *target[2];   // the lists of targets
  unsigned char *length[2];   // and their lengths
  Omb_PrattProver_Slot *map;  // open addressing by the term's address; at most half full
  unsigned map_cap;           // a power of two
  unsigned map_used;
  prover_node_t zero;  // the node the map holds for zero, once looked up; or null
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

// The most work a refutation may spend placing terms among its nodes, where
// each term compared costs the smaller of the two sizes. The nodes of a query
// over a chain of n pointer reads are chains of every depth up to n, and
// placing them cost about the square of n per query: past this budget the
// refutation is given up as above. The benchmark's queries spend a few
// hundred, the checking and run cases at most about 350,000.
extern unsigned long Omb_PrattProver_max_work;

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
inline Omb_PrattProver_Sum Omb_PrattProver_is_signed_overflow(int a, int b) {
  int s = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
  if ((a < 0) == (b < 0) && (s < 0) != (a < 0)) return {true, a < 0 ? -1 : 1};
  return {false, s};
}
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

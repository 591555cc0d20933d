// Difference-constraint graphs: bounds x - y <= d between integer terms, kept closed under shortest paths; NULL is the inconsistent graph.
#pragma once

#include "absyn.h"
#include "ap.h"

// ---------------------------------------------------------------------------
// Nodes

// A node, passed and stored by value: the tag and its payload.
enum : int {
  Omb_Pratt_Zero_tag = 1,           // the number 0
  Omb_Pratt_NVar_tag = 2,           // a variable
  Omb_Pratt_NNumelts_tag = 3,       // the element count of a variable
  Omb_Pratt_NType_tag = 4,          // the integer a type stands for
  Omb_Pratt_NParam_tag = 5,         // a parameter, 0-based
  Omb_Pratt_NParamNumelts_tag = 6,  // the element count of a parameter
  Omb_Pratt_NReturn_tag = 7,        // the return value
};
struct pratt_node_t {
  int tag;
  union {
    unsigned i;    // Zero (0), NParam, NParamNumelts, NReturn (0)
    vardecl_t vd;  // NVar, NNumelts
    type_t t;      // NType
  };
};

// The zero node.
extern const pratt_node_t Omb_Pratt_zero_node;

// Constructors.
pratt_node_t Omb_Pratt_NVar(vardecl_t vd);
pratt_node_t Omb_Pratt_NNumelts(vardecl_t vd);
pratt_node_t Omb_Pratt_NType(type_t t);
pratt_node_t Omb_Pratt_NParam(unsigned i);
pratt_node_t Omb_Pratt_NParamNumelts(unsigned i);
pratt_node_t Omb_Pratt_NReturn();

// Order: zero, NReturn, NVar, NNumelts, NType, NParam, NParamNumelts; within a
// kind by payload. Types are equal when they unify, which may bind variables.
int Omb_Pratt_cmp_node(pratt_node_t x, pratt_node_t y);

// ---------------------------------------------------------------------------
// Graphs

// An edge x - y <= d; the bound is replaced, never changed.
struct Omb_Pratt_Edge {
  pratt_node_t x;
  pratt_node_t y;
  ap_t d;
};
using pratt_edge_t = Omb_Pratt_Edge *;

// The nodes (boxed, newest first, ending with zero) and the edges (newest first).
struct Omb_Pratt_Graph {
  list_t<pratt_node_t *> nodes;
  list_t<pratt_edge_t> edges;
};
using pratt_graph_t = Omb_Pratt_Graph *;

// Making and copying; a copy shares the nodes and the numbers, not the edge records.
pratt_graph_t Omb_Pratt_empty_graph();
pratt_graph_t Omb_Pratt_copy_graph(pratt_graph_t g);

// Adds x - y <= d to g in place and closes it again; NULL once contradictory.
pratt_graph_t Omb_Pratt_add_edge(pratt_graph_t g, pratt_node_t x, pratt_node_t y, ap_t d);

// Text: a node as a new heap string; a graph on standard error.
string_t Omb_Pratt_node2string(pratt_node_t n);
void Omb_Pratt_print_graph(pratt_graph_t g);

// The steps add_edge is made of: the slot of the bound x - y (the shared zero
// for x equal to y, NULL when unknown), storing a bound, adding a node, and
// copying an edge list.
ap_t *Omb_Pratt_lookup_distance(pratt_graph_t g, pratt_node_t x, pratt_node_t y);
void Omb_Pratt_set_distance(pratt_graph_t g, pratt_node_t x, pratt_node_t y, ap_t d);
void Omb_Pratt_add_node(pratt_graph_t g, pratt_node_t n);
list_t<pratt_edge_t> Omb_Pratt_copy_edges(list_t<pratt_edge_t> es);

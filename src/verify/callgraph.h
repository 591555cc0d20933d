// Call graph: the functions of a program, each with an edge to every function its body names.
#pragma once

#include "absyn.h"
#include "file.h"
#include "graph.h"
#include "hashtable.h"
#include "set.h"

// The table from a defined function's name to its declaration.
using Omb_Callgraph_names_t = hashtable_t<qvar_t, fndecl_t>;
// The walk's state: the name table and the targets found so far.
using Omb_Callgraph_env_t = Omb_Core_pair<Omb_Callgraph_names_t, set_t<fndecl_t>>;

// Building the graph.
graph_t<fndecl_t> Omb_Callgraph_compute_callgraph(list_t<decl_t> ds);
int Omb_Callgraph_fndecl_cmp(fndecl_t a, fndecl_t b);
int Omb_Callgraph_hash_fndecl(fndecl_t fd);
graph_t<fndecl_t> Omb_Callgraph_enter_fndecls(Omb_Callgraph_names_t names, graph_t<fndecl_t> g, list_t<decl_t> ds);
graph_t<fndecl_t> Omb_Callgraph_cg_topdecls(Omb_Callgraph_names_t names, graph_t<fndecl_t> g, list_t<decl_t> ds);
set_t<fndecl_t> Omb_Callgraph_cg_stmt(Omb_Callgraph_names_t names, stmt_t body, set_t<fndecl_t> targets);
bool Omb_Callgraph_visit_cg_f1(void *env, exp_t e);
bool Omb_Callgraph_visit_cg_f2(void *env, stmt_t s);

// The defined functions in the order check insertion visits them, each with
// its targets in the call graph (ascending by name): the reverse of
// Omb_Graph_tsort of the graph, so that every callee outside a caller's
// cycle comes first. It is found on the functions' positions in the order of
// their names, without building the graph keyed by names.
struct Omb_Callgraph_Visit {
  fndecl_t fd;
  list_t<fndecl_t> callees;
  list_t<fndecl_t> nested;  // the functions declared anywhere inside fd's body, the last met first
};
using callgraph_visit_t = Omb_Callgraph_Visit *;
// What the caller has done on the same walk of every definition's body: start
// before each body, exp on every expression of it (its answer is not read:
// the walk goes into every expression that has parts).
struct Omb_Callgraph_BodyWalk {
  void (*start)(void *env, fndecl_t fd);
  void (*exp)(void *env, exp_t e);
  void *env;
};
list_t<callgraph_visit_t> Omb_Callgraph_callees_first(list_t<decl_t> ds, const Omb_Callgraph_BodyWalk *also = nullptr);

// Printing in Graphviz form.
void Omb_Callgraph_print_callgraph(file_t f, graph_t<fndecl_t> g);
void Omb_Callgraph_print_fndecl(file_t f, fndecl_t fd);

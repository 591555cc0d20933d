// Directed graphs: persistent maps from each node to its target set, with closures, kernels, components and sorting.
#pragma once

#include "core.h"
#include "dict.h"
#include "file.h"
#include "list.h"
#include "set.h"

// ---------------------------------------------------------------------------
// Types

// A graph: each node mapped to the set of its direct targets, all under the
// graph's compare. A target need not be a node. Graphs are values.
template <class T>
using graph_t = dict_t<T, set_t<T>>;

namespace Omb_Graph_detail {

// Writes the NUL-terminated text to the file.
void put_text(file_t f, const char *s);

template <class T>
set_t<T> *targets_slot(graph_t<T> g, T n) {
  return Omb_Dict_lookup_opt(g, n);
}

}  // namespace Omb_Graph_detail

// ---------------------------------------------------------------------------
// Construction and queries

template <class T>
graph_t<T> Omb_Graph_empty(int (*compare)(T, T)) {
  return Omb_Dict_empty<T, set_t<T>>(compare);
}

// g itself when the node is in it.
template <class T>
graph_t<T> Omb_Graph_add_node(graph_t<T> g, Omb_Dict_nd<T> s) {
  if (Omb_Dict_member(g, s)) return g;
  return Omb_Dict_insert(g, s, Omb_Set_empty(g.compare));
}

// The source becomes a node if it was not one; the target does not.
template <class T>
graph_t<T> Omb_Graph_add_edge(graph_t<T> g, Omb_Dict_nd<T> s, Omb_Dict_nd<T> t) {
  set_t<T> *ts = Omb_Graph_detail::targets_slot(g, s);
  if (ts) return Omb_Dict_insert(g, s, Omb_Set_insert(*ts, t));
  return Omb_Dict_insert(g, s, Omb_Set_singleton(g.compare, t));
}

template <class T>
graph_t<T> Omb_Graph_add_edges(graph_t<T> g, Omb_Dict_nd<T> s, set_t<T> ts) {
  set_t<T> *old = Omb_Graph_detail::targets_slot(g, s);
  if (old) return Omb_Dict_insert(g, s, Omb_Set_union_two(*old, ts));
  return Omb_Dict_insert(g, s, ts);
}

template <class T>
graph_t<T> Omb_Graph_remove_edge(graph_t<T> g, Omb_Dict_nd<T> s, Omb_Dict_nd<T> t) {
  set_t<T> *ts = Omb_Graph_detail::targets_slot(g, s);
  if (ts) return Omb_Dict_insert(g, s, Omb_Set_delete(*ts, t));
  return Omb_Dict_insert(g, s, Omb_Set_empty(g.compare));
}

template <class T>
graph_t<T> Omb_Graph_remove_edges(graph_t<T> g, Omb_Dict_nd<T> s, set_t<T> ts) {
  set_t<T> *old = Omb_Graph_detail::targets_slot(g, s);
  if (old) return Omb_Dict_insert(g, s, Omb_Set_diff(*old, ts));
  return Omb_Dict_insert(g, s, Omb_Set_empty(g.compare));
}

// An empty set when the node is not in the graph.
template <class T>
set_t<T> Omb_Graph_get_targets(graph_t<T> g, Omb_Dict_nd<T> s) {
  set_t<T> *ts = Omb_Graph_detail::targets_slot(g, s);
  return ts ? *ts : Omb_Set_empty(g.compare);
}

template <class T>
bool Omb_Graph_is_edge(graph_t<T> g, Omb_Dict_nd<T> s, Omb_Dict_nd<T> t) {
  set_t<T> *ts = Omb_Graph_detail::targets_slot(g, s);
  return ts && Omb_Set_member(*ts, t);
}

// ---------------------------------------------------------------------------
// Internal steps

// The set's elements in DESCENDING order.
template <class T>
list_t<T> Omb_Graph_to_list(set_t<T> ts) {
  list_t<T> res = nullptr;
  while (!Omb_Set_is_empty(ts)) {
    T z = Omb_Set_choose(ts);
    ts = Omb_Set_delete(ts, z);
    res = Omb_List_cons<T>(z, res);
  }
  return res;
}

// The nodes that have n as a target, ascending.
template <class T>
list_t<T> Omb_Graph_sourcesOf(graph_t<T> g, Omb_Dict_nd<T> n) {
  list_t<T> res = nullptr;
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl)
    if (Omb_Set_member(l->hd->f1, n)) res = Omb_List_cons<T>(l->hd->f0, res);
  return res;
}

// (n's targets, g without n), or (an empty set, g) when n is no node.
template <class T>
Omb_Core_pair<set_t<T>, graph_t<T>> Omb_Graph_divideGraph(graph_t<T> g, Omb_Dict_nd<T> n) {
  set_t<T> *ts = Omb_Graph_detail::targets_slot(g, n);
  if (ts) return {*ts, Omb_Dict_delete(g, n)};
  return {Omb_Set_empty(g.compare), g};
}

// Adds the edge s -> t to a transitively closed graph and keeps it closed.
template <class T>
graph_t<T> Omb_Graph_add_edgeTc(graph_t<T> g, Omb_Dict_nd<T> s, Omb_Dict_nd<T> t) {
  set_t<T> ts = Omb_Graph_get_targets(g, t);
  auto [ss, rest] = Omb_Graph_divideGraph(g, s);
  set_t<T> b = Omb_Set_insert(Omb_Set_union_two(ss, ts), t);
  graph_t<T> res = Omb_Dict_insert(rest, s, b);
  for (list_t<T> l = Omb_Graph_sourcesOf(rest, s); l; l = l->tl) res = Omb_Graph_add_edges(res, l->hd, b);
  return res;
}

// ---------------------------------------------------------------------------
// Printing

// The graph in DOT form: nodes and their targets in descending order.
template <class T, class P>
void Omb_Graph_print(file_t f, graph_t<T> g, P nodeprint) {
  Omb_Graph_detail::put_text(f, "digraph {\n");
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl) {
    T s = l->hd->f0;
    set_t<T> ts = l->hd->f1;
    if (Omb_Set_is_empty(ts)) {
      nodeprint(f, s);
      Omb_Graph_detail::put_text(f, "; // no targets\n");
      continue;
    }
    for (list_t<T> t = Omb_Graph_to_list(ts); t; t = t->tl) {
      nodeprint(f, s);
      Omb_Graph_detail::put_text(f, " -> ");
      nodeprint(f, t->hd);
      Omb_Graph_detail::put_text(f, ";\n");
    }
  }
  Omb_Graph_detail::put_text(f, "}\n");
}

// ---------------------------------------------------------------------------
// Transitive closure by components: one depth-first search finds the strongly
// connected components and their successor components together.

namespace Omb_Graph_detail {

template <class T>
struct node_info {
  T root;
  int component;  // 0 while none
  int index;
};

template <class T>
struct comp_record {
  set_t<int> successors;
  set_t<T> members;
};

template <class T>
struct tc_state {
  set_t<T> visited;
  int next_index;
  dict_t<T, node_info<T> *> info;
  dict_t<int, comp_record<T> *> components;
  int next_component;
  list_t<T> node_stack;
  list_t<int> component_stack;
};

template <class T>
int list_height(list_t<T> l) {
  int n = 0;
  for (; l; l = l->tl) ++n;
  return n;
}

}  // namespace Omb_Graph_detail

template <class T>
void Omb_Graph_comp_tc(Omb_Graph_detail::tc_state<T> *st, graph_t<T> g, Omb_Dict_nd<T> v) {
  using namespace Omb_Graph_detail;
  auto cmp = g.compare;
  Omb_Set_imp_insert(st->visited, v);
  auto *vi = Omb_new<node_info<T>>(v, 0, st->next_index++);
  st->info = Omb_Dict_insert(st->info, v, vi);
  st->node_stack = Omb_List_cons<T>(v, st->node_stack);
  int height = list_height(st->component_stack);
  bool self_loop = false;
  for (list_t<T> l = Omb_Set_to_list(Omb_Graph_get_targets(g, v)); l; l = l->tl) {
    T w = l->hd;
    if (cmp(w, v) == 0) {
      self_loop = true;
      continue;
    }
    bool forward;
    if (!Omb_Set_member(st->visited, w)) {
      Omb_Graph_comp_tc(st, g, w);
      forward = false;
    } else {
      forward = vi->index <= Omb_Dict_lookup(st->info, w)->index;
    }
    node_info<T> *wi = Omb_Dict_lookup(st->info, w);
    if (wi->component == 0) {
      if (Omb_Dict_lookup(st->info, wi->root)->index < Omb_Dict_lookup(st->info, vi->root)->index) vi->root = wi->root;
    } else if (!forward) {
      st->component_stack = Omb_List_cons<int>(wi->component, st->component_stack);
    }
  }
  if (cmp(vi->root, v) != 0) return;
  // v closes a component.
  int c = st->next_component++;
  auto *rec = Omb_new<comp_record<T>>(Omb_Set_empty(Omb_Core_intcmp), Omb_Set_empty(cmp));
  st->components = Omb_Dict_insert(st->components, c, rec);
  if (cmp(st->node_stack->hd, v) != 0 || self_loop) rec->successors = Omb_Set_insert(rec->successors, c);
  while (list_height(st->component_stack) > height) {
    int d = st->component_stack->hd;
    st->component_stack = st->component_stack->tl;
    if (!Omb_Set_member(rec->successors, d)) {
      rec->successors = Omb_Set_insert(rec->successors, d);
      rec->successors = Omb_Set_union_two(rec->successors, Omb_Dict_lookup(st->components, d)->successors);
    }
  }
  for (;;) {
    T x = st->node_stack->hd;
    st->node_stack = st->node_stack->tl;
    Omb_Dict_lookup(st->info, x)->component = c;
    rec->members = Omb_Set_insert(rec->members, x);
    if (cmp(x, v) == 0) break;
  }
}

// x has target y exactly when y is reachable from x by one or more edges;
// every node, and every node reached from one, is a node of the result.
template <class T>
graph_t<T> Omb_Graph_tc(graph_t<T> g) {
  using namespace Omb_Graph_detail;
  auto cmp = g.compare;
  auto *st = Omb_new<tc_state<T>>(Omb_Set_empty(cmp), 1, Omb_Dict_empty<T, node_info<T> *>(cmp),
                                  Omb_Dict_empty<int, comp_record<T> *>(Omb_Core_intcmp), 1, nullptr, nullptr);
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl)
    if (!Omb_Set_member(st->visited, l->hd->f0)) Omb_Graph_comp_tc(st, g, l->hd->f0);
  graph_t<T> res = Omb_Graph_empty(cmp);
  for (int c = 1; c < st->next_component; ++c) {
    comp_record<T> *rec = Omb_Dict_lookup(st->components, c);
    set_t<T> reach = Omb_Set_empty(cmp);
    for (list_t<int> s = Omb_Set_to_list(rec->successors); s; s = s->tl)
      reach = Omb_Set_union_two(reach, Omb_Dict_lookup(st->components, s->hd)->members);
    for (list_t<T> m = Omb_Set_to_list(rec->members); m; m = m->tl) res = Omb_Graph_add_edges(res, m->hd, reach);
  }
  return res;
}

// The closure built edge by edge; a node that is only ever a target does not
// become a node of it.
template <class T>
graph_t<T> Omb_Graph_tc_slow(graph_t<T> g) {
  graph_t<T> res = Omb_Graph_empty(g.compare);
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl) {
    T s = l->hd->f0;
    if (Omb_Set_is_empty(l->hd->f1)) {
      res = Omb_Graph_add_node(res, s);
      continue;
    }
    for (list_t<T> t = Omb_Graph_to_list(l->hd->f1); t; t = t->tl) res = Omb_Graph_add_edgeTc(res, s, t->hd);
  }
  return res;
}

// The edges not implied by those kept before them, nodes in descending order
// and targets ascending.
template <class T>
graph_t<T> Omb_Graph_tkernel(graph_t<T> g) {
  graph_t<T> closure = Omb_Graph_empty(g.compare), kernel = closure;
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl) {
    T n = l->hd->f0;
    for (list_t<T> t = Omb_Set_to_list(l->hd->f1); t; t = t->tl) {
      if (Omb_Graph_is_edge(closure, n, t->hd)) continue;
      closure = Omb_Graph_add_edgeTc(closure, n, t->hd);
      kernel = Omb_Graph_add_edge(kernel, n, t->hd);
    }
  }
  return kernel;
}

// ---------------------------------------------------------------------------
// Strongly connected components and topological sorting. Every target must be
// a node: a depth lookup of another raises Omb_Dict_Absent. Depths compare as
// unsigned numbers, so the mark of a finished node, -1, is above every depth.

namespace Omb_Graph_detail {

// The search shared by scc and tsort: close(members) is called when v roots
// a component, with its members in the order they are popped, top first.
template <class T, class Close>
void traverse(graph_t<T> g, dict_t<T, int> depth, list_t<T> *stack, T v, int d, Close &close) {
  *stack = Omb_List_cons<T>(v, *stack);
  int *dv = Omb_Dict_lookup_opt(depth, v);
  if (dv == nullptr) throw Omb_Dict_Absent();
  *dv = d;
  for (list_t<T> l = Omb_Set_to_list(Omb_Graph_get_targets(g, v)); l; l = l->tl) {
    T w = l->hd;
    int *dw = Omb_Dict_lookup_opt(depth, w);
    if (dw == nullptr) throw Omb_Dict_Absent();
    if (*dw == 0) traverse(g, depth, stack, w, d + 1, close);
    if (static_cast<unsigned>(*dw) < static_cast<unsigned>(*dv)) *dv = *dw;
  }
  if (*dv != d) return;
  list_t<T> popped = nullptr;  // top first
  list_t<T> *tail = &popped;
  for (;;) {
    T x = (*stack)->hd;
    *stack = (*stack)->tl;
    *Omb_Dict_lookup_opt(depth, x) = -1;
    *tail = Omb_List_list<T>(x);
    tail = &(*tail)->tl;
    if (g.compare(x, v) == 0) break;
  }
  close(popped);
}

}  // namespace Omb_Graph_detail

template <class T>
void Omb_Graph_traverse(graph_t<T> g, graph_t<T> *result, dict_t<T, int> depth, list_t<T> *stack, Omb_Dict_nd<T> v,
                        int d) {
  auto close = [&](list_t<T> members) {
    set_t<T> ms = Omb_Set_empty(g.compare);
    for (list_t<T> m = members; m; m = m->tl) ms = Omb_Set_insert(ms, m->hd);
    for (list_t<T> m = members; m; m = m->tl) *result = Omb_Graph_add_edges(*result, m->hd, ms);
  };
  Omb_Graph_detail::traverse(g, depth, stack, v, d, close);
}

// Every node mapped to the members of its strongly connected component.
template <class T>
graph_t<T> Omb_Graph_scc(graph_t<T> g) {
  graph_t<T> result = Omb_Graph_empty(g.compare);
  dict_t<T, int> depth = Omb_Dict_map([](set_t<T>) { return 0; }, g);
  list_t<T> stack = nullptr;
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl)
    if (Omb_Dict_lookup(depth, l->hd->f0) == 0) Omb_Graph_traverse(g, &result, depth, &stack, l->hd->f0, 1);
  return result;
}

template <class T>
void Omb_Graph_tsort0(graph_t<T> g, list_t<T> *result, dict_t<T, int> depth, list_t<T> *stack, Omb_Dict_nd<T> v,
                      int d) {
  auto close = [&](list_t<T> members) {
    for (list_t<T> m = members; m; m = m->tl) *result = Omb_List_cons<T>(m->hd, *result);
  };
  Omb_Graph_detail::traverse(g, depth, stack, v, d, close);
}

// The nodes so that each comes before those it reaches in other components;
// a component's members are adjacent, its root first.
template <class T>
list_t<T> Omb_Graph_tsort(graph_t<T> g) {
  list_t<T> result = nullptr;
  dict_t<T, int> depth = Omb_Dict_map([](set_t<T>) { return 0; }, g);
  list_t<T> stack = nullptr;
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl)
    if (Omb_Dict_lookup(depth, l->hd->f0) == 0) Omb_Graph_tsort0(g, &result, depth, &stack, l->hd->f0, 1);
  return result;
}

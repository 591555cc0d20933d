// Difference-constraint graphs: bounds x - y <= d between integer terms, kept closed under shortest paths; NULL is the inconsistent graph.
#include "pratt.h"

#include "absynpp.h"
#include "file.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"

// Nodes stand for terms and an edge from x to y stores the bound on x - y; a missing edge means no
// bound is known. Node identity comes from cmp_node, so lookups, updates and insertions agree on
// which terms are the same. New bounds enter through add_edge, which changes its graph in place
// and derives the bounds that follow, so a caller that still needs the old graph has to copy it
// first. Terms are compared with constants through the zero node: x - 0 <= 5 says x <= 5.
const pratt_node_t Omb_Pratt_zero_node = {Omb_Pratt_Zero_tag, {0}};

namespace {

// The bound of a node to itself, handed out by lookup_distance and never written.
ap_t shared_zero = nullptr;

pratt_node_t node_of(int tag) {
  pratt_node_t n{};
  n.tag = tag;
  return n;
}

// Position of a node kind in the order of nodes.
int kind_rank(int tag) {
  switch (tag) {
    case Omb_Pratt_Zero_tag: return 0;
    case Omb_Pratt_NReturn_tag: return 1;
    case Omb_Pratt_NVar_tag: return 2;
    case Omb_Pratt_NNumelts_tag: return 3;
    case Omb_Pratt_NType_tag: return 4;
    case Omb_Pratt_NParam_tag: return 5;
    // The element count of a parameter comes last.
    default: return 6;
  }
}

bool same_node(pratt_node_t x, pratt_node_t y) { return Omb_Pratt_cmp_node(x, y) == 0; }

pratt_edge_t find_edge(pratt_graph_t g, pratt_node_t x, pratt_node_t y) {
  for (list_t<pratt_edge_t> es = g->edges; es; es = es->tl)
    if (same_node(es->hd->x, x) && same_node(es->hd->y, y)) return es->hd;
  return nullptr;
}

}  // namespace

pratt_node_t Omb_Pratt_NVar(vardecl_t vd) {
  pratt_node_t n = node_of(Omb_Pratt_NVar_tag);
  n.vd = vd;
  return n;
}

pratt_node_t Omb_Pratt_NNumelts(vardecl_t vd) {
  pratt_node_t n = node_of(Omb_Pratt_NNumelts_tag);
  n.vd = vd;
  return n;
}

pratt_node_t Omb_Pratt_NType(type_t t) {
  pratt_node_t n = node_of(Omb_Pratt_NType_tag);
  n.t = t;
  return n;
}

pratt_node_t Omb_Pratt_NParam(unsigned i) {
  pratt_node_t n = node_of(Omb_Pratt_NParam_tag);
  n.i = i;
  return n;
}

pratt_node_t Omb_Pratt_NParamNumelts(unsigned i) {
  pratt_node_t n = node_of(Omb_Pratt_NParamNumelts_tag);
  n.i = i;
  return n;
}

pratt_node_t Omb_Pratt_NReturn() { return node_of(Omb_Pratt_NReturn_tag); }

// A total order by kind first and then by content: variables by address, parameters by index. A
// result of 0 is what makes two nodes one and the same throughout the graph.
int Omb_Pratt_cmp_node(pratt_node_t x, pratt_node_t y) {
  int rx = kind_rank(x.tag), ry = kind_rank(y.tag);
  if (rx != ry) return rx < ry ? -1 : 1;
  switch (x.tag) {
    case Omb_Pratt_NVar_tag:
    case Omb_Pratt_NNumelts_tag: return Omb_Core_ptrcmp(x.vd, y.vd);
    case Omb_Pratt_NType_tag:
      // Types that unify count as one node even if typecmp would tell them apart, so this test has
      // to come first.
      if (Omb_Unify_unify(x.t, y.t)) return 0;
      return Omb_Tcutil_typecmp(x.t, y.t);
    case Omb_Pratt_NParam_tag:
    case Omb_Pratt_NParamNumelts_tag: return x.i == y.i ? 0 : (x.i < y.i ? -1 : 1);
    default: return 0;
  }
}

pratt_graph_t Omb_Pratt_empty_graph() {
  auto *zero = Omb_new<pratt_node_t>(Omb_Pratt_zero_node);
  return Omb_new<Omb_Pratt_Graph>(Omb_List_list<pratt_node_t *>(zero), nullptr);
}

list_t<pratt_edge_t> Omb_Pratt_copy_edges(list_t<pratt_edge_t> es) {
  return Omb_List_map([](pratt_edge_t e) { return Omb_new<Omb_Pratt_Edge>(*e); }, es);
}

pratt_graph_t Omb_Pratt_copy_graph(pratt_graph_t g) {
  // The node list is shared, because add_node only puts new cells in front of it and never alters
  // old ones. The edges are copied one by one, since their bounds are overwritten in place.
  return Omb_new<Omb_Pratt_Graph>(g->nodes, Omb_Pratt_copy_edges(g->edges));
}

// Returns null when no bound is known. The pointer leads into the graph's own edge, so a later
// change to that edge shows through it.
ap_t *Omb_Pratt_lookup_distance(pratt_graph_t g, pratt_node_t x, pratt_node_t y) {
  if (same_node(x, y)) {
    if (Omb_AP_zero == nullptr) Omb_AP_init();
    // Set again on each such call, so the slot holds zero whenever it is handed out.
    shared_zero = Omb_AP_zero;
    return &shared_zero;
  }
  pratt_edge_t e = find_edge(g, x, y);
  return e ? &e->d : nullptr;
}

// Stores one bound without deriving others or adding nodes, so the graph may no longer be closed
// afterwards. A bound of a node to itself is ignored.
void Omb_Pratt_set_distance(pratt_graph_t g, pratt_node_t x, pratt_node_t y, ap_t d) {
  if (same_node(x, y)) return;
  if (pratt_edge_t e = find_edge(g, x, y)) {
    e->d = d;
    return;
  }
  g->edges = Omb_List_cons(Omb_new<Omb_Pratt_Edge>(x, y, d), g->edges);
}

void Omb_Pratt_add_node(pratt_graph_t g, pratt_node_t n) {
  for (list_t<pratt_node_t *> ns = g->nodes; ns; ns = ns->tl)
    if (same_node(*ns->hd, n)) return;
  g->nodes = Omb_List_cons(Omb_new<pratt_node_t>(n), g->nodes);
}

// Adds x - y <= d to a closed, non-null graph. Returns the same graph, changed in place, or null
// if the bound contradicts it; by then both nodes have already been added.
pratt_graph_t Omb_Pratt_add_edge(pratt_graph_t g, pratt_node_t x, pratt_node_t y, ap_t d) {
  Omb_Pratt_add_node(g, x);
  Omb_Pratt_add_node(g, y);
  // A bound at least as tight is already known: with x - y <= 3 stored, adding 5 changes nothing.
  if (ap_t *known = Omb_Pratt_lookup_distance(g, x, y); known && Omb_AP_cmp(*known, d) <= 0) return g;
  // Two opposite bounds must not sum below zero. With y - x <= -4 known, adding x - y <= 3 gives
  // -1, a contradiction; with -3 known the sum is 0, which fixes x - y at 3.
  if (ap_t *back = Omb_Pratt_lookup_distance(g, y, x); back && Omb_AP_cmpi(Omb_AP_add(*back, d), 0) < 0) return nullptr;
  // Every path i -> x -> y -> j may now be shorter. The graph was closed and
  // the new edge closes no negative cycle, so the bounds i - x and y - j read
  // here are not themselves tightened by this loop.
  for (list_t<pratt_node_t *> is = g->nodes; is; is = is->tl) {
    pratt_node_t i = *is->hd;
    ap_t *a = Omb_Pratt_lookup_distance(g, i, x);
    if (a == nullptr) continue;
    ap_t ai = *a;
    for (list_t<pratt_node_t *> js = g->nodes; js; js = js->tl) {
      pratt_node_t j = *js->hd;
      ap_t *c = Omb_Pratt_lookup_distance(g, y, j);
      if (c == nullptr) continue;
      // For example, i - x <= 2, x - y <= 3 and y - j <= -1 give i - j <= 4.
      ap_t bound = Omb_AP_add(ai, Omb_AP_add(d, *c));
      if (same_node(i, j)) continue;
      if (pratt_edge_t e = find_edge(g, i, j)) {
        // An existing bound is only ever lowered, so a tighter one survives.
        if (Omb_AP_cmp(e->d, bound) > 0) e->d = bound;
      } else {
        g->edges = Omb_List_cons(Omb_new<Omb_Pratt_Edge>(i, j, bound), g->edges);
      }
    }
  }
  return g;
}

string_t Omb_Pratt_node2string(pratt_node_t n) {
  switch (n.tag) {
    case Omb_Pratt_Zero_tag: return Omb_aprintf(Omb_lit("0"));
    case Omb_Pratt_NVar_tag: return Omb_aprintf(Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_qvar2string(n.vd->name)));
    case Omb_Pratt_NNumelts_tag:
      return Omb_aprintf(Omb_lit("numelts(%s)"), Omb_String_pa(Omb_Absynpp_qvar2string(n.vd->name)));
    case Omb_Pratt_NType_tag: return Omb_aprintf(Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_typ2string(n.t)));
    case Omb_Pratt_NParam_tag: return Omb_aprintf(Omb_lit("param(%d)"), Omb_Int_pa(n.i));
    case Omb_Pratt_NParamNumelts_tag: return Omb_aprintf(Omb_lit("numelts(param(%d))"), Omb_Int_pa(n.i));
    default: return Omb_aprintf(Omb_lit("return_value"));
  }
}

void Omb_Pratt_print_graph(pratt_graph_t g) {
  // Null has no edges to walk and is printed as the contradiction it stands for; a graph without
  // edges prints nothing.
  if (g == nullptr) {
    Omb_fprintf(Omb_stderr, Omb_lit("<inconsistent>"));
    return;
  }
  for (list_t<pratt_edge_t> es = g->edges; es; es = es->tl) {
    pratt_edge_t e = es->hd;
    Omb_fprintf(Omb_stderr, Omb_lit("%s - %s <= %s"), Omb_String_pa(Omb_Pratt_node2string(e->x)),
                Omb_String_pa(Omb_Pratt_node2string(e->y)), Omb_String_pa(Omb_AP_tostr(e->d, 10)));
    if (es->tl) Omb_fprintf(Omb_stderr, Omb_lit(", "));
  }
}

// Tests of the difference-constraint graph: closure, implied and contradictory bounds, copies and printing.
#include <gtest/gtest.h>

#include <string>

#include "flow_support.h"
#include "kinds.h"
#include "pratt.h"
#include "string.h"

namespace {

ap_t num(int n) { return Omb_AP_fromint(n); }

// The bound x - y, or "none".
std::string bound(pratt_graph_t g, pratt_node_t x, pratt_node_t y) {
  // The lookup gives a pointer to the number held, and null when no bound links the two nodes, so
  // a bound of 0 and no bound at all stay apart.
  ap_t *d = Omb_Pratt_lookup_distance(g, x, y);
  return d ? S(Omb_AP_tostr(*d, 10)) : "none";
}

std::string printed(pratt_graph_t g) {
  return stderr_of([&] { Omb_Pratt_print_graph(g); });
}

// Members are initialised in the order of their declaration, so the variables must stay above the
// nodes built from them.
struct Nodes {
  vardecl_t xv = local_var("x"), yv = local_var("y");
  pratt_node_t x = Omb_Pratt_NVar(xv), y = Omb_Pratt_NVar(yv), zero = Omb_Pratt_zero_node;
};

TEST(Pratt, EmptyGraphHoldsOnlyZero) {
  pratt_graph_t g = Omb_Pratt_empty_graph();
  EXPECT_EQ(Omb_List_length(g->nodes), 1);
  EXPECT_EQ(g->nodes->hd->tag, Omb_Pratt_Zero_tag);
  EXPECT_EQ(g->edges, nullptr);
  EXPECT_EQ(printed(g), "");
  // A null graph is the contradictory one, which is what adding an edge returns on a negative
  // cycle; it prints a text of its own, unlike the empty graph.
  EXPECT_EQ(printed(nullptr), "<inconsistent>");
}

TEST(Pratt, ImpliedBoundsLeaveTheGraphAndTighterOnesReplace) {
  Nodes n;
  pratt_graph_t g = Omb_Pratt_add_edge(Omb_Pratt_empty_graph(), n.x, n.y, num(5));
  ASSERT_NE(g, nullptr);
  list_t<pratt_edge_t> edges = g->edges;
  // Read out before the next insertion, so the later comparison shows whether the stored value was
  // exchanged.
  ap_t five = *Omb_Pratt_lookup_distance(g, n.x, n.y);
  // x - y <= 5 already gives x - y <= 7, so nothing changes.
  EXPECT_EQ(Omb_Pratt_add_edge(g, n.x, n.y, num(7)), g);
  EXPECT_EQ(g->edges, edges) << "an implied bound adds no edge";
  EXPECT_EQ(*Omb_Pratt_lookup_distance(g, n.x, n.y), five) << "and keeps the number";
  // A tighter bound changes the graph in place: the same pointer comes back and the one edge now
  // carries 3.
  EXPECT_EQ(Omb_Pratt_add_edge(g, n.x, n.y, num(3)), g);
  EXPECT_EQ(bound(g, n.x, n.y), "3");
  EXPECT_EQ(Omb_List_length(g->edges), 1);
}

TEST(Pratt, NegativeCyclesMakeTheGraphInconsistent) {
  Nodes n;
  // xy bounds x - y and yx bounds y - x. The two hold together unless their sum is negative: 3 +
  // -4 = -1 fails, 3 + -3 = 0 is allowed.
  struct Case {
    int xy, yx;
    bool consistent;
  };
  const Case cases[] = {
      {3, -4, false},  // x - y <= 3 and y - x <= -4: x - y >= 4
      {3, -3, true},   // x - y = 3
      {0, 0, true},    // x = y
      {-1, 0, false}, {-1, 1, true},
  };
  for (const Case &c : cases) {
    // Each case starts from its own graph, because insertion changes the graph it is given.
    pratt_graph_t g = Omb_Pratt_add_edge(Omb_Pratt_empty_graph(), n.x, n.y, num(c.xy));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Omb_Pratt_add_edge(g, n.y, n.x, num(c.yx)) != nullptr, c.consistent) << c.xy << " " << c.yx;
  }
  pratt_graph_t g = Omb_Pratt_empty_graph();
  // x - x <= -1 is a negative cycle of one node, so no second edge is needed for a contradiction.
  EXPECT_EQ(Omb_Pratt_add_edge(g, n.x, n.x, num(-1)), nullptr);
  pratt_graph_t h = Omb_Pratt_empty_graph();
  EXPECT_EQ(Omb_Pratt_add_edge(h, n.x, n.x, num(0)), h);
  EXPECT_EQ(h->edges, nullptr) << "a node gets no edge to itself";
  EXPECT_EQ(Omb_List_length(h->nodes), 2) << "but joins the node list";
  // The distance from a node to itself is 0 although no edge holds it.
  EXPECT_EQ(bound(h, n.x, n.x), "0");
}

TEST(Pratt, InsertionClosesPathsThroughTheNewEdge) {
  Nodes n;
  pratt_graph_t g = Omb_Pratt_add_edge(Omb_Pratt_empty_graph(), n.x, n.zero, num(10));
  // x - 0 <= 10 and 0 - y <= -20 add up to x - y <= -10. No path leads from y back to x, so that
  // direction has no bound.
  g = Omb_Pratt_add_edge(g, n.zero, n.y, num(-20));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(bound(g, n.x, n.y), "-10");
  EXPECT_EQ(bound(g, n.y, n.x), "none");
  // A chain closed into a cycle: x <= y - 1, y <= z - 1, then z <= x + 1 fails and z <= x + 2 holds.
  vardecl_t zv = local_var("z");
  pratt_node_t z = Omb_Pratt_NVar(zv);
  pratt_graph_t c = Omb_Pratt_add_edge(Omb_Pratt_empty_graph(), n.x, n.y, num(-1));
  c = Omb_Pratt_add_edge(c, n.y, z, num(-1));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(bound(c, n.x, z), "-2");
  // Inserted into a copy, since c is needed again with only its first bounds. The cycle sums to -2
  // + 2 = 0; the new edge gives y - x <= -1 + 2 = 1 and z - y <= 2 - 1 = 1.
  pratt_graph_t ok = Omb_Pratt_add_edge(Omb_Pratt_copy_graph(c), z, n.x, num(2));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(bound(ok, n.y, n.x), "1");
  EXPECT_EQ(bound(ok, z, n.y), "1");
  // Here the cycle sums to -2 + 1 = -1.
  EXPECT_EQ(Omb_Pratt_add_edge(c, z, n.x, num(1)), nullptr);
}

TEST(Pratt, BoundsBeyondThe32BitRangeAreExact) {
  Nodes n;
  ap_t big = Omb_AP_fromstr(cstr("4294967296"), 10);  // 2^32
  pratt_graph_t g = Omb_Pratt_add_edge(Omb_Pratt_empty_graph(), n.x, n.zero, big);
  g = Omb_Pratt_add_edge(g, n.zero, n.y, Omb_AP_neg(big));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(bound(g, n.x, n.y), "0");
  // x - y <= 0 was derived from 2^32 - 2^32, and with y - x <= -1 the cycle sums to -1.
  EXPECT_EQ(Omb_Pratt_add_edge(g, n.y, n.x, num(-1)), nullptr);
}

TEST(Pratt, PrintsEdgesNewestFirst) {
  Nodes n;
  pratt_graph_t g = Omb_Pratt_add_edge(Omb_Pratt_empty_graph(), n.x, n.zero, num(10));
  // The two edges run in opposite directions between the same nodes and sum to 8, so both are
  // kept.
  g = Omb_Pratt_add_edge(g, n.zero, n.x, num(-2));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Omb_List_length(g->edges), 2);
  EXPECT_EQ(printed(g), "0 - x <= -2, x - 0 <= 10");
}

TEST(Pratt, CopiesKeepTheirOwnBounds) {
  Nodes n;
  pratt_graph_t g = Omb_Pratt_add_edge(Omb_Pratt_empty_graph(), n.x, n.y, num(5));
  pratt_graph_t old = Omb_Pratt_copy_graph(g);
  // The copy shares the node list, so a node added later must go into a new list cell and leave
  // the shared ones alone.
  EXPECT_EQ(old->nodes, g->nodes);
  vardecl_t zv = local_var("z");
  pratt_node_t z = Omb_Pratt_NVar(zv);
  g = Omb_Pratt_add_edge(g, n.x, n.y, num(1));
  // Closure also derives x - z <= 1 + 1 = 2 in g, while the copy still has its single edge.
  g = Omb_Pratt_add_edge(g, n.y, z, num(1));
  EXPECT_EQ(bound(g, n.x, n.y), "1");
  EXPECT_EQ(bound(old, n.x, n.y), "5");
  EXPECT_EQ(Omb_List_length(old->edges), 1);
  EXPECT_EQ(Omb_List_length(old->nodes), 3) << "the node z was added to the new graph only";
  EXPECT_EQ(Omb_List_length(g->nodes), 4);
}

TEST(Pratt, NodeOrderAndText) {
  Nodes n;
  type_t t = Omb_Absyn_var_type(Omb_new<Omb_Absyn_Tvar>(V("`T"), 7, Omb_Kinds_kind_to_bound(Omb_Kinds_ik), nullptr));
  // Listed in ascending order, position for position with the texts below. Within one kind,
  // parameters go by their number.
  const pratt_node_t ordered[] = {n.zero,
                                  Omb_Pratt_NReturn(),
                                  n.x,
                                  Omb_Pratt_NNumelts(n.xv),
                                  Omb_Pratt_NType(t),
                                  Omb_Pratt_NParam(0),
                                  Omb_Pratt_NParam(1),
                                  Omb_Pratt_NParamNumelts(0)};
  const char *texts[] = {"0", "return_value", "x", "numelts(x)", "`T", "param(0)", "param(1)", "numelts(param(0))"};
  for (std::size_t i = 0; i < std::size(ordered); ++i) {
    EXPECT_EQ(S(Omb_Pratt_node2string(ordered[i])), texts[i]);
    EXPECT_EQ(Omb_Pratt_cmp_node(ordered[i], ordered[i]), 0) << texts[i];
    // Each pair is compared both ways, so the sign has to turn with the arguments.
    for (std::size_t j = i + 1; j < std::size(ordered); ++j) {
      EXPECT_LT(Omb_Pratt_cmp_node(ordered[i], ordered[j]), 0) << texts[i] << " before " << texts[j];
      EXPECT_GT(Omb_Pratt_cmp_node(ordered[j], ordered[i]), 0) << texts[j] << " after " << texts[i];
    }
  }
  // Only the difference is checked, as which of two variables comes first is not fixed here.
  EXPECT_EQ(Omb_Pratt_cmp_node(n.x, n.y) == 0, false) << "declarations by identity";
}

}  // namespace

// Directed graphs: construction, DOT output, the closures and kernel, components and topological order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graph.h"

namespace {

using G = graph_t<int>;
using Edges = std::map<int, std::set<int>>;

// Adding an edge makes a node of its source only, so a target that must be a node has to be listed
// in nodes. Each operation returns a new graph, hence the reassignment of g.
G build(std::initializer_list<int> nodes, std::initializer_list<std::pair<int, int>> edges) {
  G g = Omb_Graph_empty(Omb_Core_intcmp);
  for (int n : nodes) g = Omb_Graph_add_node(g, n);
  for (auto [s, t] : edges) g = Omb_Graph_add_edge(g, s, t);
  return g;
}

// Copies the graph into standard containers so that comparison does not depend on the shape of the
// trees.
Edges edges_of(G g) {
  Edges e;
  Omb_Dict_iter(
      [&](int n, set_t<int> ts) {
        // Indexing creates the entry even when ts is empty, so nodes without targets stay visible
        // in the result.
        auto &out = e[n];
        Omb_Set_iter([&](int t) { out.insert(t); }, ts);
      },
      g);
  return e;
}

list_t<int> vec_list(std::initializer_list<int> xs) {
  list_t<int> l = nullptr;
  // Cons adds at the front, so walking xs backwards gives a list in the order written.
  for (auto it = std::rbegin(xs); it != std::rend(xs); ++it) l = Omb_List_cons<int>(*it, l);
  return l;
}

std::vector<int> vec(list_t<int> l) {
  std::vector<int> v;
  for (; l; l = l->tl) v.push_back(l->hd);
  return v;
}

void print_int(file_t f, int n) { std::fprintf(f->stream, "%d", n); }

// Wraps a temporary C stream in a file record on the stack, lets Omb_Graph_print write to it and
// reads the text back.
std::string printed(G g) {
  FILE *tmp = std::tmpfile();
  Omb___cycFILE f{tmp};
  Omb_Graph_print(&f, g, print_int);
  std::fflush(tmp);
  // C requires a flush or a reposition between writing and reading one stream; the rewind also
  // returns to the start of the output.
  std::rewind(tmp);
  std::string out;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(tmp)) != EOF;) out += static_cast<char>(c);
  std::fclose(tmp);
  return out;
}

TEST(Graph, ConstructionAndQueries) {
  G g = Omb_Graph_empty(Omb_Core_intcmp);
  g = Omb_Graph_add_edge(g, 1, 2);
  EXPECT_TRUE(Omb_Graph_is_edge(g, 1, 2));
  EXPECT_FALSE(Omb_Dict_member(g, 2)) << "the target does not become a node";
  // Comparing tree pointers shows that nothing was rebuilt, which equal contents alone would not
  // prove.
  EXPECT_EQ(Omb_Graph_add_node(g, 1).tree, g.tree) << "already a node";
  g = Omb_Graph_add_edges(g, 3, Omb_Set_empty(Omb_Core_intcmp));
  EXPECT_TRUE(Omb_Dict_member(g, 3)) << "a node also with an empty set";
  // The new targets are joined to those already there: node 1 keeps 2 and gains 4.
  g = Omb_Graph_add_edges(g, 1, Omb_Set_singleton(Omb_Core_intcmp, 4));
  g = Omb_Graph_add_edge(g, 1, 1);
  EXPECT_EQ(edges_of(g), (Edges{{1, {1, 2, 4}}, {3, {}}}));
  G r = Omb_Graph_remove_edge(g, 1, 2);
  // Removing from an absent node still leaves that node in the result with no targets, here 5 and,
  // for the set form below, 6.
  r = Omb_Graph_remove_edge(r, 5, 1);
  r = Omb_Graph_remove_edges(r, 1, Omb_Set_singleton(Omb_Core_intcmp, 4));
  r = Omb_Graph_remove_edges(r, 6, Omb_Set_singleton(Omb_Core_intcmp, 4));
  EXPECT_EQ(edges_of(r), (Edges{{1, {1}}, {3, {}}, {5, {}}, {6, {}}}));
  EXPECT_EQ(edges_of(g), (Edges{{1, {1, 2, 4}}, {3, {}}})) << "the argument is unchanged";
  // An absent node reads as one without targets; these queries do not throw.
  EXPECT_TRUE(Omb_Set_is_empty(Omb_Graph_get_targets(g, 9)));
  EXPECT_FALSE(Omb_Graph_is_edge(g, 9, 1));
}

TEST(Graph, InternalSteps) {
  set_t<int> s = Omb_Set_from_list(Omb_Core_intcmp, vec_list({3, 1, 2}));
  // The list comes out descending, whatever the order of insertion.
  EXPECT_EQ(vec(Omb_Graph_to_list(s)), (std::vector<int>{3, 2, 1}));
  G g = build({}, {{5, 1}, {2, 1}, {9, 1}, {3, 4}});
  // Sources are listed in ascending order, and 3 is left out because its only target is 4.
  EXPECT_EQ(vec(Omb_Graph_sourcesOf(g, 1)), (std::vector<int>{2, 5, 9}));
  // Dividing takes one node out: the first part is its target set, the second the graph without
  // it. For an absent node the set is empty and the graph is the same tree.
  auto [ts, rest] = Omb_Graph_divideGraph(g, 3);
  EXPECT_EQ(vec(Omb_Set_to_list(ts)), (std::vector<int>{4}));
  EXPECT_FALSE(Omb_Dict_member(rest, 3));
  auto [none, same] = Omb_Graph_divideGraph(g, 7);
  EXPECT_TRUE(Omb_Set_is_empty(none));
  EXPECT_EQ(same.tree, g.tree);
}

TEST(Graph, PrintsDotInDescendingOrder) {
  G g = build({1, 2}, {{1, 2}, {1, 3}});
  // Nodes and targets both run from the largest down, so 2 comes before 1 and 3 before 2. Node 3
  // is only a target and gets no line of its own.
  EXPECT_EQ(printed(g), "digraph {\n2; // no targets\n1 -> 3;\n1 -> 2;\n}\n");
  EXPECT_EQ(printed(Omb_Graph_empty(Omb_Core_intcmp)), "digraph {\n}\n");
}

TEST(Graph, ClosureSmallCases) {
  // On a cycle each node reaches itself by going round, so it belongs to its own closure.
  EXPECT_EQ(edges_of(Omb_Graph_tc(build({}, {{1, 2}, {2, 1}}))), (Edges{{1, {1, 2}}, {2, {1, 2}}}));
  EXPECT_EQ(edges_of(Omb_Graph_tc(build({}, {{1, 1}}))), (Edges{{1, {1}}}));
  EXPECT_EQ(edges_of(Omb_Graph_tc(build({1}, {}))), (Edges{{1, {}}}));
  // A node that is only a target becomes a node of the component closure only.
  EXPECT_EQ(edges_of(Omb_Graph_tc(build({}, {{1, 2}}))), (Edges{{1, {2}}, {2, {}}}));
  EXPECT_EQ(edges_of(Omb_Graph_tc_slow(build({}, {{1, 2}}))), (Edges{{1, {2}}}));
  // 2 and 3 reach each other and themselves; 1 reaches both, but nothing leads back to it.
  EXPECT_EQ(edges_of(Omb_Graph_tc(build({}, {{1, 2}, {2, 3}, {3, 2}}))),
            (Edges{{1, {2, 3}}, {2, {2, 3}}, {3, {2, 3}}}));
}

// A plain search that serves as the reference for the closures. It starts from the direct targets
// and not from n, so n is in its own set only if a path returns to it.
Edges reach(const Edges &e) {
  Edges out;
  for (auto &[n, _] : e) {
    std::set<int> seen;
    std::vector<int> todo(e.at(n).begin(), e.at(n).end());
    while (!todo.empty()) {
      int x = todo.back();
      todo.pop_back();
      // A node already seen is not expanded again, which is what ends the loop on cycles.
      if (!seen.insert(x).second) continue;
      // A target without an entry of its own has no outgoing edges, and the search stops there.
      auto it = e.find(x);
      if (it != e.end()) todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    out[n] = seen;
  }
  return out;
}

// Targets are drawn from 0 to nodes + 2, so some may lie outside the range of sources. With
// targets_are_nodes set, those are made nodes too, as tsort and scc throw Omb_Dict_Absent on a
// target that is not a node.
G random_graph(std::mt19937 &rng, int nodes, int edges, bool targets_are_nodes) {
  G g = Omb_Graph_empty(Omb_Core_intcmp);
  if (targets_are_nodes)
    for (int i = 0; i < nodes; ++i) g = Omb_Graph_add_node(g, i);
  for (int i = 0; i < edges; ++i)
    g = Omb_Graph_add_edge(g, static_cast<int>(rng() % nodes), static_cast<int>(rng() % (nodes + 3)));
  // The callback replaces g while the walk is under way, so the walk goes over a copy.
  if (targets_are_nodes)
    Omb_Dict_iter([&](int, set_t<int> ts) { Omb_Set_iter([&](int t) { g = Omb_Graph_add_node(g, t); }, ts); },
                  Omb_Dict_copy(g));
  return g;
}

TEST(Graph, ClosuresAgreeWithReachability) {
  // A fixed seed repeats the same sequence on each run, so the case number in a failure message
  // can be found again.
  std::mt19937 rng(17);
  for (int t = 0; t < 60; ++t) {
    int n = 2 + t % 12;
    G g = random_graph(rng, n, static_cast<int>(rng() % (3 * n)), false);
    Edges e = edges_of(g), want = reach(e);
    Edges tc = edges_of(Omb_Graph_tc(g));
    for (auto &[node, ts] : want) EXPECT_EQ(tc[node], ts) << "tc of node " << node << " in case " << t;
    for (auto &[node, ts] : tc) {
      // A node that tc added was only a target, so want has no entry for it and its closure must
      // be empty.
      if (!e.count(node)) {
        EXPECT_EQ(ts, want.count(node) ? want[node] : std::set<int>{}) << node;
      }
    }
    Edges slow = edges_of(Omb_Graph_tc_slow(g));
    // Unlike tc, the slow form must match exactly, with no added nodes.
    EXPECT_EQ(slow, want) << "tc_slow in case " << t;
    G k = Omb_Graph_tkernel(g);
    Edges ke = edges_of(k);
    for (auto &[node, ts] : ke)
      for (int x : ts) EXPECT_TRUE(e[node].count(x)) << "kernel edges come from the graph";
    // An edge may be dropped only if the remaining ones still imply it, so closing the kernel
    // again must give back what the graph reaches.
    Edges kc = edges_of(Omb_Graph_tc_slow(k));
    for (auto &[node, ts] : want) {
      if (!ts.empty()) {
        EXPECT_EQ(kc[node], ts) << "the kernel keeps the closure, node " << node;
      }
    }
  }
}

TEST(Graph, KernelDropsImpliedEdges) {
  // 1 -> 3 follows from 1 -> 2 -> 3 and is dropped. Node 3 keeps no edge, so it has no entry.
  EXPECT_EQ(edges_of(Omb_Graph_tkernel(build({}, {{1, 2}, {2, 3}, {1, 3}}))), (Edges{{1, {2}}, {2, {3}}}));
  EXPECT_EQ(edges_of(Omb_Graph_tkernel(build({5}, {}))), Edges{}) << "only nodes that keep an edge";
}

TEST(Graph, TopologicalSort) {
  EXPECT_EQ(vec(Omb_Graph_tsort(build({1, 2, 3}, {{1, 2}, {2, 3}}))), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(vec(Omb_Graph_tsort(build({1, 2, 3}, {{1, 2}, {2, 3}, {3, 2}}))), (std::vector<int>{1, 3, 2}))
      << "the search starts from the largest node, which roots {2, 3}";
  EXPECT_THROW(Omb_Graph_tsort(build({1}, {{1, 2}})), Omb_Dict_Absent);
  EXPECT_THROW(Omb_Graph_scc(build({1}, {{1, 2}})), Omb_Dict_Absent);

  std::mt19937 rng(23);
  for (int t = 0; t < 60; ++t) {
    int n = 2 + t % 15;
    G g = random_graph(rng, n, static_cast<int>(rng() % (2 * n)), true);
    std::vector<int> order = vec(Omb_Graph_tsort(g));
    Edges e = edges_of(g), r = reach(e);
    // Stops the test on a mismatch, because the position lookups below would read a missing node
    // as position 0.
    ASSERT_EQ(order.size(), e.size());
    std::map<int, int> pos;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) pos[order[i]] = i;
    for (auto &[u, ts] : e) {
      for (int v : ts) {
        // If v also leads back to u, both are in one component and no order could satisfy both
        // directions, so only edges between components are checked.
        if (!r[v].count(u)) {
          EXPECT_LT(pos[u], pos[v]) << u << " -> " << v << " in case " << t;
        }
      }
    }
    // The members of one component are adjacent.
    Edges comps = edges_of(Omb_Graph_scc(g));
    // Positions are distinct, so a component is contiguous exactly when its span equals its size:
    // in the order 1, 3, 2 the members 2 and 3 hold positions 2 and 1, and 2 - 1 + 1 = 2.
    for (auto &[u, members] : comps) {
      int lo = pos[u], hi = pos[u];
      for (int m : members) lo = std::min(lo, pos[m]), hi = std::max(hi, pos[m]);
      EXPECT_EQ(hi - lo + 1, static_cast<int>(members.size())) << "component of " << u;
    }
  }
}

TEST(Graph, StronglyConnectedComponents) {
  // The result is itself a graph in which each node points to all members of its component, itself
  // included.
  EXPECT_EQ(edges_of(Omb_Graph_scc(build({}, {{1, 2}, {2, 3}, {3, 1}}))),
            (Edges{{1, {1, 2, 3}}, {2, {1, 2, 3}}, {3, {1, 2, 3}}}));
  EXPECT_EQ(edges_of(Omb_Graph_scc(build({1, 2, 3, 4}, {{1, 2}, {2, 1}, {2, 3}, {4, 4}}))),
            (Edges{{1, {1, 2}}, {2, {1, 2}}, {3, {3}}, {4, {4}}}))
      << "a node on no closed path maps to itself alone";
  std::mt19937 rng(29);
  for (int t = 0; t < 40; ++t) {
    int n = 2 + t % 10;
    G g = random_graph(rng, n, static_cast<int>(rng() % (3 * n)), true);
    Edges r = reach(edges_of(g)), comps = edges_of(Omb_Graph_scc(g));
    for (auto &[u, members] : comps)
      for (auto &[v, _] : comps) {
        // Two nodes share a component when each reaches the other. u == v is tested separately
        // because reach leaves out a node that is on no cycle.
        bool same = u == v || (r[u].count(v) && r[v].count(u));
        EXPECT_EQ(members.count(v) == 1, same) << u << " " << v << " in case " << t;
      }
  }
}

}  // namespace

// Tests of the call graph: programs parsed and bound, their functions and the functions each body names, in the order check insertion visits them.
#include <gtest/gtest.h>

#include <string>

#include "binder.h"
#include "callgraph.h"
#include "child.h"
#include "file.h"
#include "lex.h"
#include "parse.h"
#include "string.h"
#include "warn.h"
#include "program.h"

namespace {

std::string name_of(fndecl_t fd) { return std::string((*fd->name->name).curr, Omb_strlen(*fd->name->name)); }

// The call graph of text, parsed as the file x.omb and bound.
graph_t<fndecl_t> callgraph(const std::string &text) {
  list_t<decl_t> ds = parse_program(text);
  Omb_Binding_resolve_all(ds);
  return Omb_Callgraph_compute_callgraph(ds);
}

// "g:;f:g,h;" -- every node with its targets, as the graph lists them (nodes descending).
std::string edges(graph_t<fndecl_t> g) {
  std::string s;
  for (auto l = Omb_Dict_to_list(g); l; l = l->tl) {
    s += name_of(l->hd->f0) + ":";
    bool first = true;
    for (list_t<fndecl_t> t = Omb_Set_to_list(l->hd->f1); t; t = t->tl) {
      s += (first ? "" : ",") + name_of(t->hd);
      first = false;
    }
    s += ";";
  }
  return s;
}

// The order check insertion visits the functions in: callees first.
std::string visit_order(graph_t<fndecl_t> g) {
  std::string s;
  for (list_t<fndecl_t> l = Omb_List_rev(Omb_Graph_tsort(g)); l; l = l->tl) s += name_of(l->hd) + " ";
  return s;
}

TEST(Callgraph, FunctionsAndTheFunctionsTheirBodiesName) {
  struct Case {
    const char *program;
    const char *want;
  };
  const Case cases[] = {
      {"int g() { return 1; }\nint f() { return g() + g(); }\n", "g:;f:g;"},
      // Only declared: no node and no edge.
      {"int p(int);\nint f() { return p(1); }\n", "f:;"},
      // Named, not called: the address stored still counts.
      {"int g() { return 1; }\nint f() { int (*h)() = g; return 0; }\n", "g:;f:g;"},
      {"int f(int n) { return n ? f(n - 1) : 0; }\n", "f:f;"},
      {"namespace N { int g() { return 1; } }\nint f() { return N::g(); }\n", "g:;f:g;"},
      {"extern \"C\" { int c() { return 1; } }\nint f() { return c(); }\n", "f:;"},
  };
  for (const Case &c : cases) EXPECT_EQ(edges(callgraph(c.program)), c.want) << c.program;
}

TEST(Callgraph, CheckInsertionVisitsCalleesFirstAndKeepsCyclesTogether) {
  graph_t<fndecl_t> chain = callgraph("int c() { return 0; }\nint b() { return c(); }\nint a() { return b(); }\n");
  EXPECT_EQ(visit_order(chain), "c b a ");

  graph_t<fndecl_t> mutual = callgraph(
      "int even(int n);\nint odd(int n);\n"
      "int leaf() { return 0; }\n"
      "int even(int n) { return n == 0 ? leaf() : odd(n - 1); }\n"
      "int odd(int n) { return n == 0 ? 0 : even(n - 1); }\n"
      "int main() { return even(4); }\n");
  EXPECT_EQ(edges(mutual), "odd:even;main:even;leaf:;even:leaf,odd;");
  std::string order = visit_order(mutual);
  EXPECT_EQ(order.substr(0, 5), "leaf ") << order;
  EXPECT_TRUE(order == "leaf even odd main " || order == "leaf odd even main ") << order;
}

TEST(Callgraph, TheOrderOfCheckInsertionIsTheReversedSortOfTheGraph) {
  // Callees first, found without the graph, in the very order the graph's
  // sort gives: roots by descending name, callees by ascending name, cycles
  // kept together.
  const char *programs[] = {
      "int c() { return 0; }\nint b() { return c(); }\nint a() { return b(); }\n",
      "int even(int n);\nint odd(int n);\nint leaf() { return 0; }\n"
      "int even(int n) { return n == 0 ? leaf() : odd(n - 1); }\n"
      "int odd(int n) { return n == 0 ? 0 : even(n - 1); }\nint main() { return even(4); }\n",
      "int z() { return 0; }\nint y() { return z() + x(); }\nint x() { return y(); }\n"
      "int w() { return x() + z(); }\nint v() { return v() + w(); }\nint u() { return 1; }\n",
      "namespace N { int g() { return 1; } int h() { return g(); } }\n"
      "int f() { return N::h() + N::g(); }\nint g() { return f(); }\n",
      "int p(int);\nint f() { int (*q)() = f; return p(1); }\nextern \"C\" { int c() { return 1; } }\n",
      "",
  };
  for (const char *text : programs) {
    list_t<decl_t> ds = parse_program(text);
    Omb_Binding_resolve_all(ds);
    graph_t<fndecl_t> g = Omb_Callgraph_compute_callgraph(ds);
    std::string want = visit_order(g), got, want_callees, got_callees;
    for (list_t<callgraph_visit_t> l = Omb_Callgraph_callees_first(ds); l; l = l->tl) {
      got += name_of(l->hd->fd) + " ";
      got_callees += name_of(l->hd->fd) + ":";
      for (list_t<fndecl_t> t = l->hd->callees; t; t = t->tl) got_callees += name_of(t->hd) + ",";
      want_callees += name_of(l->hd->fd) + ":";
      for (list_t<fndecl_t> t = Omb_Set_to_list(Omb_Graph_get_targets(g, l->hd->fd)); t; t = t->tl)
        want_callees += name_of(t->hd) + ",";
    }
    EXPECT_EQ(got, want) << text;
    EXPECT_EQ(got_callees, want_callees) << text;
  }
}

}  // namespace

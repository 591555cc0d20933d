// Call graph: the functions of a program, each with an edge to every function its body names.
#include "callgraph.h"

#include <gc/gc_allocator.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "absynpp.h"
#include "printf.h"

int Omb_Callgraph_fndecl_cmp(fndecl_t a, fndecl_t b) { return Omb_Absyn_qvar_cmp(a->name, b->name); }

int Omb_Callgraph_hash_fndecl(fndecl_t fd) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(fd)); }

graph_t<fndecl_t> Omb_Callgraph_enter_fndecls(Omb_Callgraph_names_t names, graph_t<fndecl_t> g, list_t<decl_t> ds) {
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r)) {
      Omb_Hashtable_insert(names, f->fd->name, f->fd);
      g = Omb_Graph_add_node(g, f->fd);
    } else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r)) {
      g = Omb_Callgraph_enter_fndecls(names, g, n->decls);
    } else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r)) {
      g = Omb_Callgraph_enter_fndecls(names, g, u->decls);
    }
  }
  return g;
}

namespace {

// The name of the global or function a variable expression stands for, or
// null for any other expression: the names a body's calls and uses can reach.
qvar_t global_or_function_named(exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return nullptr;
  if (auto *gb = Omb_Absyn_dyn<Omb_Absyn_Global_b>(v->b)) return gb->vd->name;
  if (auto *fb = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b)) return fb->fd->name;
  return nullptr;
}

}  // namespace

bool Omb_Callgraph_visit_cg_f1(void *env, exp_t e) {
  auto *st = static_cast<Omb_Callgraph_env_t *>(env);
  qvar_t name = global_or_function_named(e);
  if (name == nullptr) return true;
  // A name that is not of a function defined in the program adds no edge.
  if (auto *callee = Omb_Hashtable_lookup_opt(st->f0, name)) st->f1 = Omb_Set_insert(st->f1, *callee);
  return false;
}

bool Omb_Callgraph_visit_cg_f2(void *, stmt_t) { return true; }

set_t<fndecl_t> Omb_Callgraph_cg_stmt(Omb_Callgraph_names_t names, stmt_t body, set_t<fndecl_t> targets) {
  auto *env = Omb_new<Omb_Callgraph_env_t>(names, targets);
  Omb_Absyn_visit_stmt(Omb_Callgraph_visit_cg_f1, Omb_Callgraph_visit_cg_f2, env, body);
  return env->f1;
}

graph_t<fndecl_t> Omb_Callgraph_cg_topdecls(Omb_Callgraph_names_t names, graph_t<fndecl_t> g, list_t<decl_t> ds) {
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r)) {
      set_t<fndecl_t> targets =
          Omb_Callgraph_cg_stmt(names, f->fd->body, Omb_Set_empty<fndecl_t>(Omb_Callgraph_fndecl_cmp));
      g = Omb_Graph_add_edges(g, f->fd, targets);
    } else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r)) {
      g = Omb_Callgraph_cg_topdecls(names, g, n->decls);
    } else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r)) {
      g = Omb_Callgraph_cg_topdecls(names, g, u->decls);
    }
  }
  return g;
}

graph_t<fndecl_t> Omb_Callgraph_compute_callgraph(list_t<decl_t> ds) {
  Omb_Callgraph_names_t names =
      Omb_Hashtable_create_large<qvar_t, fndecl_t>(51, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar);
  graph_t<fndecl_t> g = Omb_Graph_empty<fndecl_t>(Omb_Callgraph_fndecl_cmp);
  g = Omb_Callgraph_enter_fndecls(names, g, ds);
  return Omb_Callgraph_cg_topdecls(names, g, ds);
}

// ---------------------------------------------------------------------------
// The order of check insertion

namespace {

using fndecls_t = std::vector<fndecl_t, gc_allocator<fndecl_t>>;

// The functions defined in ds, in the order of the declarations, where the
// graph finds them.
void collect_defs(list_t<decl_t> ds, fndecls_t &defs) {
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r))
      defs.push_back(f->fd);
    else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r))
      collect_defs(n->decls, defs);
    else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r))
      collect_defs(u->decls, defs);
  }
}

// The graph on node numbers: node k stands for the k-th name in ascending
// order and for the last function defined with it, which is both the graph's
// key for the name and the callee its name table gives.
struct NodeGraph {
  hashtable_t<qvar_t, int> index;  // a defined function's name to its node
  fndecls_t fds;
  std::vector<std::vector<int>> targets;  // ascending, without repeats
  // The node of the global or function a declaration names, -1 for none:
  // found by name once per declaration, then by the declaration's address
  // (the tree holds every declaration, so the keys need not be traced).
  std::unordered_map<const void *, int> node_of_decl;
};

// The walk of one definition's body: its targets, the functions declared in
// it when it is the definition its node stands for, and the caller's own walk.
struct BodyWalk {
  NodeGraph *g;
  std::vector<int> *targets;
  list_t<fndecl_t> *nested;  // null: not gathered
  const Omb_Callgraph_BodyWalk *also;
};

int node_named(NodeGraph &g, const void *decl, qvar_t name) {
  auto [at, fresh] = g.node_of_decl.try_emplace(decl, -1);
  if (fresh)
    if (int *k = Omb_Hashtable_lookup_opt(g.index, name)) at->second = *k;
  return at->second;
}

bool visit_callee(void *env, exp_t e) {
  auto *w = static_cast<BodyWalk *>(env);
  if (w->also != nullptr) w->also->exp(w->also->env, e);
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return true;
  int k = -1;
  if (auto *gb = Omb_Absyn_dyn<Omb_Absyn_Global_b>(v->b))
    k = node_named(*w->g, gb->vd, gb->vd->name);
  else if (auto *fb = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b))
    k = node_named(*w->g, fb->fd, fb->fd->name);
  if (k >= 0) w->targets->push_back(k);
  return false;
}

bool visit_callee_stmt(void *env, stmt_t s) {
  auto *w = static_cast<BodyWalk *>(env);
  if (w->nested != nullptr)
    if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r))
      if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->d->r)) *w->nested = Omb_List_cons(f->fd, *w->nested);
  return true;
}

// The search of Omb_Graph_tsort on node numbers: depth 0 for a node not met
// yet, -1 for one placed, and the components prepended to *result as they
// close, each with its members in the order they leave the stack.
void traverse(const NodeGraph &g, std::vector<int> &depth, std::vector<int> &stack, list_t<int> *result, int v, int d) {
  stack.push_back(v);
  depth[v] = d;
  for (int w : g.targets[v]) {
    if (depth[w] == 0) traverse(g, depth, stack, result, w, d + 1);
    if (static_cast<unsigned>(depth[w]) < static_cast<unsigned>(depth[v])) depth[v] = depth[w];
  }
  if (depth[v] != d) return;
  for (;;) {
    int x = stack.back();
    stack.pop_back();
    depth[x] = -1;
    *result = Omb_List_cons(x, *result);
    if (x == v) break;
  }
}

}  // namespace

list_t<callgraph_visit_t> Omb_Callgraph_callees_first(list_t<decl_t> ds, const Omb_Callgraph_BodyWalk *also) {
  fndecls_t defs;
  collect_defs(ds, defs);
  std::vector<int> by_name(defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i) by_name[i] = static_cast<int>(i);
  std::stable_sort(by_name.begin(), by_name.end(),
                   [&](int a, int b) { return Omb_Absyn_qvar_cmp(defs[a]->name, defs[b]->name) < 0; });
  NodeGraph g{Omb_Hashtable_create_large<qvar_t, int>(51, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar), {}, {}, {}};
  std::vector<int> node_of(defs.size());
  for (std::size_t i = 0; i < by_name.size();) {
    // One node for the definitions of one name, the last of them standing for it.
    std::size_t j = i + 1;
    while (j < by_name.size() && Omb_Absyn_qvar_cmp(defs[by_name[i]]->name, defs[by_name[j]]->name) == 0) ++j;
    int last = by_name[i];
    for (std::size_t m = i; m < j; ++m) {
      node_of[by_name[m]] = static_cast<int>(g.fds.size());
      if (by_name[m] > last) last = by_name[m];
    }
    Omb_Hashtable_insert(g.index, defs[last]->name, static_cast<int>(g.fds.size()));
    g.fds.push_back(defs[last]);
    i = j;
  }
  g.targets.resize(g.fds.size());
  std::vector<list_t<fndecl_t>, gc_allocator<list_t<fndecl_t>>> nested(g.fds.size(), nullptr);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    int v = node_of[i];
    BodyWalk w{&g, &g.targets[v], g.fds[v] == defs[i] ? &nested[v] : nullptr, also};
    if (also != nullptr) also->start(also->env, defs[i]);
    Omb_Absyn_visit_stmt(visit_callee, visit_callee_stmt, &w, defs[i]->body);
  }
  for (std::vector<int> &ts : g.targets) {
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
  }
  // The roots are taken as the graph lists its nodes, in descending order.
  std::vector<int> depth(g.fds.size(), 0), stack;
  list_t<int> placed = nullptr;
  for (int v = static_cast<int>(g.fds.size()) - 1; v >= 0; --v)
    if (depth[v] == 0) traverse(g, depth, stack, &placed, v, 1);
  // placed lists the nodes in the sort's order, callers first: each is
  // prepended in turn, callees first.
  list_t<callgraph_visit_t> result = nullptr;
  for (; placed; placed = placed->tl) {
    int v = placed->hd;
    list_t<fndecl_t> callees = nullptr;
    for (auto t = g.targets[v].rbegin(); t != g.targets[v].rend(); ++t) callees = Omb_List_cons(g.fds[*t], callees);
    result = Omb_List_cons(Omb_new<Omb_Callgraph_Visit>(g.fds[v], callees, nested[v]), result);
  }
  return result;
}

void Omb_Callgraph_print_fndecl(file_t f, fndecl_t fd) {
  Omb_fprintf(f, Omb_lit("%s "), Omb_String_pa(Omb_Absynpp_qvar2string(fd->name)));
}

void Omb_Callgraph_print_callgraph(file_t f, graph_t<fndecl_t> g) { Omb_Graph_print(f, g, Omb_Callgraph_print_fndecl); }

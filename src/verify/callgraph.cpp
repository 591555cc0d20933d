// Call graph: the functions of a program, each with an edge to every function its body names.
#include "callgraph.h"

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

bool Omb_Callgraph_visit_cg_f1(void *env, exp_t e) {
  auto *st = static_cast<Omb_Callgraph_env_t *>(env);
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return true;
  qvar_t name;
  if (auto *gb = Omb_Absyn_dyn<Omb_Absyn_Global_b>(v->b))
    name = gb->vd->name;
  else if (auto *fb = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b))
    name = fb->fd->name;
  else
    return true;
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
  Omb_Callgraph_names_t names = Omb_Hashtable_create<qvar_t, fndecl_t>(51, Omb_Absyn_qvar_cmp, Omb_Absyn_hash_qvar);
  graph_t<fndecl_t> g = Omb_Graph_empty<fndecl_t>(Omb_Callgraph_fndecl_cmp);
  g = Omb_Callgraph_enter_fndecls(names, g, ds);
  return Omb_Callgraph_cg_topdecls(names, g, ds);
}

void Omb_Callgraph_print_fndecl(file_t f, fndecl_t fd) {
  Omb_fprintf(f, Omb_lit("%s "), Omb_String_pa(Omb_Absynpp_qvar2string(fd->name)));
}

void Omb_Callgraph_print_callgraph(file_t f, graph_t<fndecl_t> g) { Omb_Graph_print(f, g, Omb_Callgraph_print_fndecl); }

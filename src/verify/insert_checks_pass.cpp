// Check insertion, the pass: escaping functions, the statement and declaration walk, functions callees first, and the statistics.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "assndef.h"
#include "callgraph.h"
#include "file.h"
#include "flags.h"
#include "insert_checks_parts.h"
#include "printf.h"
#include "vcgen.h"

namespace {

// ---------------------------------------------------------------------------
// Escaping functions

// The callee expressions of the direct calls met so far in one declaration:
// an open-addressed set of the nodes' addresses, in plain memory (the tree
// holds every node), kept from one declaration to the next.
class CalleeSet {
 public:
  void clear() {
    if (count_ == 0) return;
    if (slots_.size() > 256)
      slots_.assign(16, nullptr);
    else
      std::fill(slots_.begin(), slots_.end(), nullptr);
    count_ = 0;
  }
  void insert(exp_t e) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::size_t i = find(e);
    if (slots_[i] == nullptr) {
      slots_[i] = e;
      ++count_;
    }
  }
  bool contains(exp_t e) const { return slots_[find(e)] != nullptr; }

 private:
  std::size_t find(exp_t e) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = (reinterpret_cast<std::uintptr_t>(e) >> 4) * 0x9E3779B97F4A7C15u >> 20 & mask;
    while (slots_[i] != nullptr && slots_[i] != e) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<exp_t> old(2 * slots_.size(), nullptr);
    old.swap(slots_);
    for (exp_t e : old)
      if (e != nullptr) slots_[find(e)] = e;
  }
  std::vector<exp_t> slots_ = std::vector<exp_t>(16, nullptr);
  std::size_t count_ = 0;
};

// Marks the escaping functions of ds. With bodies_walked the bodies of the
// functions the call graph finds (outside extern "C" blocks) are left out:
// the call graph's walk has marked them.
void mark_escaped_decls(list_t<decl_t> ds, CalleeSet &called, bool bodies_walked) {
  auto walk_exp = [&](exp_t e) {
    called.clear();
    Omb_Absyn_visit_exp(Omb_InsertChecks_visit_esc_fn_exp, Omb_InsertChecks_visit_esc_fn_stmt, &called, e);
  };
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    switch (r->tag) {
      case Omb_Absyn_Var_d::tag_value: {
        exp_opt_t init = static_cast<Omb_Absyn_Var_d *>(r)->vd->initializer;
        if (init != nullptr) walk_exp(init);
        break;
      }
      case Omb_Absyn_Fn_d::tag_value: {
        fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(r)->fd;
        if (fd->sc != Omb_Absyn_Static) fd->escapes = true;
        if (!bodies_walked) {
          called.clear();
          Omb_Absyn_visit_stmt(Omb_InsertChecks_visit_esc_fn_exp, Omb_InsertChecks_visit_esc_fn_stmt, &called,
                               fd->body);
        }
        break;
      }
      case Omb_Absyn_Let_d::tag_value: walk_exp(static_cast<Omb_Absyn_Let_d *>(r)->e); break;
      case Omb_Absyn_Region_d::tag_value: {
        exp_opt_t open = static_cast<Omb_Absyn_Region_d *>(r)->open_exp;
        if (open != nullptr) walk_exp(open);
        break;
      }
      case Omb_Absyn_Namespace_d::tag_value:
        mark_escaped_decls(static_cast<Omb_Absyn_Namespace_d *>(r)->decls, called, bodies_walked);
        break;
      case Omb_Absyn_Using_d::tag_value:
        mark_escaped_decls(static_cast<Omb_Absyn_Using_d *>(r)->decls, called, bodies_walked);
        break;
      case Omb_Absyn_ExternC_d::tag_value:
        mark_escaped_decls(static_cast<Omb_Absyn_ExternC_d *>(r)->decls, called, false);
        break;
      default: break;
    }
  }
}

int exp_ptrcmp(exp_t a, exp_t b) { return Omb_Core_ptrcmp(a, b); }

// The escape marking of a definition's body, on the call graph's walk.
void start_escape_walk(void *called, fndecl_t) { static_cast<CalleeSet *>(called)->clear(); }
void escape_walk_exp(void *called, exp_t e) { Omb_InsertChecks_visit_esc_fn_exp(called, e); }

// One function on its own: the generator fills the function's own checks
// table, the walk reads it, and the hash-consing tables are dropped after it.
// A clause the generator cannot prove is reported at the body's place.
void do_one_fndecl(check_env_t env, fndecl_t fd) {
  check_env_t fenv = Omb_InsertChecks_fn_body_env(env);
  fenv.checks_table = Omb_new<exp_checks_table_t>(
      Omb_Hashtable_create_large<exp_t, exp_checks_t>(13, exp_ptrcmp, Omb_InsertChecks_hash_ptr<exp_t>));
  if (fenv.flags & Omb_InsertChecks_run_vcgen)
    Omb_Vcgen_vcgen_fundecl(fd->body->loc, fenv.tables, fd, fenv.checks_table, fenv.precond_table);
  Omb_InsertChecks_do_stmt(fenv, fd->body);
  Omb_AssnDef_reset_hash_cons_table();
}

// ---------------------------------------------------------------------------
// Statistics

void print_statistics() {
  int tb = Omb_InsertChecks_total_bounds_checks, tn = Omb_InsertChecks_total_null_checks;
  int bt = Omb_InsertChecks_types_eliminated_bounds_checks, bs = Omb_InsertChecks_simple_eliminated_bounds_checks,
      bc = Omb_InsertChecks_constraints_eliminated_bounds_checks;
  int nt = Omb_InsertChecks_types_eliminated_null_checks, nf = Omb_InsertChecks_flow_eliminated_null_checks,
      ns = Omb_InsertChecks_simple_eliminated_null_checks, nc = Omb_InsertChecks_constraints_eliminated_null_checks;
  int be = bt + bs + bc, ne = nt + nf + ns + nc;
  auto pc = [](int a, int b) { return Omb_Double_pa(Omb_InsertChecks_percent(a, b)); };
  file_t f = Omb_stderr;
  Omb_fprintf(f, Omb_lit("****INSERT CHECKS***********************************\n"));
  Omb_fprintf(f, Omb_lit("eliminated %d out of a total of %d checks (%g%%).\n"), Omb_Int_pa(be + ne),
              Omb_Int_pa(tb + tn), pc(be + ne, tb + tn));
  Omb_fprintf(f, Omb_lit("eliminated %d out of a total of %d bounds checks (%g%%).\n"), Omb_Int_pa(be), Omb_Int_pa(tb),
              pc(be, tb));
  Omb_fprintf(f, Omb_lit("\tbounds checks eliminated by types            : %d (%g%%)\n"), Omb_Int_pa(bt), pc(bt, tb));
  Omb_fprintf(f, Omb_lit("\tbounds checks eliminated by simple prover    : %d (%g%%)\n"), Omb_Int_pa(bs), pc(bs, tb));
  Omb_fprintf(f, Omb_lit("\tbounds checks eliminated by constraint solver: %d (%g%%)\n"), Omb_Int_pa(bc), pc(bc, tb));
  Omb_fprintf(f, Omb_lit("eliminated %d out of a total of %d null checks (%g%%).\n"), Omb_Int_pa(ne), Omb_Int_pa(tn),
              pc(ne, tn));
  Omb_fprintf(f, Omb_lit("\tnull checks eliminated by types              : %d (%g%%)\n"), Omb_Int_pa(nt), pc(nt, tn));
  Omb_fprintf(f, Omb_lit("\tnull checks eliminated by flow analysis      : %d (%g%%)\n"), Omb_Int_pa(nf), pc(nf, tn));
  Omb_fprintf(f, Omb_lit("\tnull checks eliminated by simple prover      : %d (%g%%)\n"), Omb_Int_pa(ns), pc(ns, tn));
  Omb_fprintf(f, Omb_lit("\tnull checks eliminated by constraint solver  : %d (%g%%)\n"), Omb_Int_pa(nc), pc(nc, tn));
  Omb_fprintf(f, Omb_lit("****************************************************\n"));
}

}  // namespace

// ---------------------------------------------------------------------------
// Escaping functions

bool Omb_InsertChecks_visit_esc_fn_exp(void *called_env, exp_t e) {
  auto *called = static_cast<CalleeSet *>(called_env);
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_FnCall_e>(e->r)) {
    exp_t f = c->f;
    if (auto *n = Omb_Absyn_dyn<Omb_Absyn_NoInstantiate_e>(f->r))
      f = n->e;
    else if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(f->r))
      f = i->e;
    called->insert(f);
  } else if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r)) {
    if (auto *fb = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b))
      if (!fb->fd->escapes && !called->contains(e)) fb->fd->escapes = true;
  }
  return true;
}

bool Omb_InsertChecks_visit_esc_fn_stmt(void *, stmt_t) { return true; }

void Omb_InsertChecks_mark_escaped_fns(list_t<decl_t> ds) {
  CalleeSet called;
  mark_escaped_decls(ds, called, false);
}

// ---------------------------------------------------------------------------
// The walk of statements and declarations

void Omb_InsertChecks_do_scs(check_env_t env, list_t<switch_clause_t> scs) {
  for (; scs; scs = scs->tl) {
    Omb_InsertChecks_do_exp_opt(env, scs->hd->where_clause);
    Omb_InsertChecks_do_stmt(env, scs->hd->body);
  }
}

void Omb_InsertChecks_do_decl(check_env_t env, decl_t d) {
  raw_decl_t r = d->r;
  switch (r->tag) {
    case Omb_Absyn_Var_d::tag_value:
      Omb_InsertChecks_do_exp_opt(env, static_cast<Omb_Absyn_Var_d *>(r)->vd->initializer);
      return;
    case Omb_Absyn_Let_d::tag_value: Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Let_d *>(r)->e); return;
    case Omb_Absyn_Region_d::tag_value:
      Omb_InsertChecks_do_exp_opt(env, static_cast<Omb_Absyn_Region_d *>(r)->open_exp);
      return;
    case Omb_Absyn_Namespace_d::tag_value:
      for (list_t<decl_t> l = static_cast<Omb_Absyn_Namespace_d *>(r)->decls; l; l = l->tl)
        Omb_InsertChecks_do_decl(env, l->hd);
      return;
    case Omb_Absyn_Using_d::tag_value:
      for (list_t<decl_t> l = static_cast<Omb_Absyn_Using_d *>(r)->decls; l; l = l->tl)
        Omb_InsertChecks_do_decl(env, l->hd);
      return;
    case Omb_Absyn_ExternC_d::tag_value:
      for (list_t<decl_t> l = static_cast<Omb_Absyn_ExternC_d *>(r)->decls; l; l = l->tl)
        Omb_InsertChecks_do_decl(env, l->hd);
      return;
    default: return;  // function bodies are done one function at a time
  }
}

void Omb_InsertChecks_do_stmt(check_env_t env, stmt_t s) {
  raw_stmt_t r = s->r;
  switch (r->tag) {
    case Omb_Absyn_Skip_s::tag_value:
    case Omb_Absyn_Break_s::tag_value:
    case Omb_Absyn_Continue_s::tag_value:
    case Omb_Absyn_Goto_s::tag_value: return;
    case Omb_Absyn_Exp_s::tag_value: Omb_InsertChecks_do_exp(env, static_cast<Omb_Absyn_Exp_s *>(r)->e); return;
    case Omb_Absyn_Seq_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Seq_s *>(r);
      Omb_InsertChecks_do_stmt(env, x->s1);
      Omb_InsertChecks_do_stmt(env, x->s2);
      return;
    }
    case Omb_Absyn_Return_s::tag_value:
      Omb_InsertChecks_do_exp_opt(env, static_cast<Omb_Absyn_Return_s *>(r)->e);
      return;
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      Omb_InsertChecks_do_exp(env, x->e);
      Omb_InsertChecks_do_stmt(env, x->s1);
      Omb_InsertChecks_do_stmt(env, x->s2);
      return;
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_While_s *>(r);
      Omb_InsertChecks_do_exp(env, x->cond);
      Omb_InsertChecks_do_stmt(env, x->body);
      return;
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Do_s *>(r);
      Omb_InsertChecks_do_exp(env, x->cond);
      Omb_InsertChecks_do_stmt(env, x->body);
      return;
    }
    case Omb_Absyn_For_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_For_s *>(r);
      Omb_InsertChecks_do_exp(env, x->init);
      Omb_InsertChecks_do_exp(env, x->cond);
      Omb_InsertChecks_do_exp(env, x->incr);
      Omb_InsertChecks_do_stmt(env, x->body);
      return;
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Switch_s *>(r);
      Omb_InsertChecks_do_exp(env, x->e);
      Omb_InsertChecks_do_scs(env, x->scs);
      return;
    }
    case Omb_Absyn_Fallthru_s::tag_value:
      for (list_t<exp_t> es = static_cast<Omb_Absyn_Fallthru_s *>(r)->es; es; es = es->tl)
        Omb_InsertChecks_do_exp(env, es->hd);
      return;
    case Omb_Absyn_Decl_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Decl_s *>(r);
      Omb_InsertChecks_do_decl(env, x->d);
      Omb_InsertChecks_do_stmt(env, x->s);
      return;
    }
    case Omb_Absyn_Label_s::tag_value: Omb_InsertChecks_do_stmt(env, static_cast<Omb_Absyn_Label_s *>(r)->s); return;
    case Omb_Absyn_TryCatch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_TryCatch_s *>(r);
      Omb_InsertChecks_do_stmt(env, x->body);
      Omb_InsertChecks_do_scs(env, x->scs);
      return;
    }
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Functions

// The functions declared inside fd's body are not in the call graph, and the
// declaration walk passes over them; each is done here on its own, inner and
// later ones first, before the function that encloses them.
void Omb_InsertChecks_do_fndecl(check_env_t env, fndecl_t fd, list_t<fndecl_t> nested) {
  for (; nested; nested = nested->tl) do_one_fndecl(env, nested->hd);
  do_one_fndecl(env, fd);
}

// ---------------------------------------------------------------------------
// The pass

double Omb_InsertChecks_percent(int a, int b) {
  return 100.0f * (b != 0 ? static_cast<double>(a) / static_cast<double>(b) : 1.0);
}

void Omb_InsertChecks_insert_checks(list_t<decl_t> ds, jump_tables_t tables, int pass_flags) {
  Omb_InsertChecks_reset_counters();
  check_env_t env = Omb_InsertChecks_toplevel_env(tables, pass_flags);
  // Callees first: every callee's summary is ready when its callers are
  // generated. The walk that finds the callees marks the escaping functions
  // of the bodies it walks; the rest of the declarations are walked after it.
  CalleeSet called;
  Omb_Callgraph_BodyWalk escapes{start_escape_walk, escape_walk_exp, &called};
  list_t<callgraph_visit_t> order = Omb_Callgraph_callees_first(ds, &escapes);
  mark_escaped_decls(ds, called, true);
  for (list_t<decl_t> l = ds; l; l = l->tl) Omb_InsertChecks_do_decl(env, l->hd);
  // A function's summary is looked up only from the bodies that name it:
  // counting, per function, itself and those bodies, the summary goes when
  // the last of them has been generated. Every function met here is the one
  // the call graph keeps for its name, so its declaration stands for the name.
  std::unordered_map<fndecl_t, int> pending;
  auto done = [&](fndecl_t f) {
    auto n = pending.find(f);
    if (n != pending.end() && --n->second == 0) Omb_Vcgen_drop_fn_summary(f->name);
  };
  int functions = 0;
  for (list_t<callgraph_visit_t> vs = order; vs; vs = vs->tl) {
    ++functions;
    ++pending[vs->hd->fd];
    for (list_t<fndecl_t> t = vs->hd->callees; t; t = t->tl) ++pending[t->hd];
  }
  Omb_Vcgen_expect_fn_summaries(functions);
  for (list_t<callgraph_visit_t> vs = order; vs; vs = vs->tl) {
    Omb_InsertChecks_do_fndecl(env, vs->hd->fd, vs->hd->nested);
    done(vs->hd->fd);
    for (list_t<fndecl_t> t = vs->hd->callees; t; t = t->tl) done(t->hd);
  }
  Omb_Vcgen_keep_clause_summaries();
  if (Omb_Flags_verbose) print_statistics();
}

// Check insertion, the pass: escaping functions, the statement and declaration walk, functions callees first, and the statistics.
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

// The callee expressions of direct calls met so far in one declaration.
using called_table_t = hashtable_t<exp_t, exp_t>;

int exp_ptrcmp(exp_t a, exp_t b) { return Omb_Core_ptrcmp(a, b); }

void mark_escaped_decls(list_t<decl_t> ds) {
  // The table of called expressions is only entered and looked up: it starts
  // at 13 buckets, from the thread's free lists, and grows with its chains;
  // a declaration without expressions gets none.
  auto new_table = [] { return Omb_Hashtable_create<exp_t, exp_t>(13, exp_ptrcmp, Omb_InsertChecks_hash_ptr<exp_t>); };
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    switch (r->tag) {
      case Omb_Absyn_Var_d::tag_value: {
        exp_opt_t init = static_cast<Omb_Absyn_Var_d *>(r)->vd->initializer;
        if (init != nullptr)
          Omb_Absyn_visit_exp(Omb_InsertChecks_visit_esc_fn_exp, Omb_InsertChecks_visit_esc_fn_stmt, new_table(), init);
        break;
      }
      case Omb_Absyn_Fn_d::tag_value: {
        fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(r)->fd;
        if (fd->sc != Omb_Absyn_Static) fd->escapes = true;
        Omb_Absyn_visit_stmt(Omb_InsertChecks_visit_esc_fn_exp, Omb_InsertChecks_visit_esc_fn_stmt, new_table(),
                             fd->body);
        break;
      }
      case Omb_Absyn_Let_d::tag_value:
        Omb_Absyn_visit_exp(Omb_InsertChecks_visit_esc_fn_exp, Omb_InsertChecks_visit_esc_fn_stmt, new_table(),
                            static_cast<Omb_Absyn_Let_d *>(r)->e);
        break;
      case Omb_Absyn_Region_d::tag_value: {
        exp_opt_t open = static_cast<Omb_Absyn_Region_d *>(r)->open_exp;
        if (open != nullptr)
          Omb_Absyn_visit_exp(Omb_InsertChecks_visit_esc_fn_exp, Omb_InsertChecks_visit_esc_fn_stmt, new_table(), open);
        break;
      }
      case Omb_Absyn_Namespace_d::tag_value: mark_escaped_decls(static_cast<Omb_Absyn_Namespace_d *>(r)->decls); break;
      case Omb_Absyn_Using_d::tag_value: mark_escaped_decls(static_cast<Omb_Absyn_Using_d *>(r)->decls); break;
      case Omb_Absyn_ExternC_d::tag_value: mark_escaped_decls(static_cast<Omb_Absyn_ExternC_d *>(r)->decls); break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------------------
// Functions declared inside a body

bool walk_on_exp(void *, exp_t) { return true; }

// Collects the functions declared anywhere inside a body, the last one met first.
bool collect_nested_fn(void *env, stmt_t s) {
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r))
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->d->r)) {
      auto *found = static_cast<list_t<fndecl_t> *>(env);
      *found = Omb_List_cons(f->fd, *found);
    }
  return true;
}

// One function on its own: the generator fills the function's own checks
// table, the walk reads it, and the hash-consing tables are dropped after it.
// A clause the generator cannot prove is reported at the body's place.
void do_one_fndecl(check_env_t env, fndecl_t fd) {
  check_env_t fenv = Omb_InsertChecks_fn_body_env(env);
  fenv.checks_table = Omb_new<exp_checks_table_t>(
      Omb_Hashtable_create<exp_t, exp_checks_t>(13, exp_ptrcmp, Omb_InsertChecks_hash_ptr<exp_t>));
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

bool Omb_InsertChecks_visit_esc_fn_exp(void *table_env, exp_t e) {
  auto table = static_cast<called_table_t>(table_env);
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_FnCall_e>(e->r)) {
    exp_t f = c->f;
    if (auto *n = Omb_Absyn_dyn<Omb_Absyn_NoInstantiate_e>(f->r))
      f = n->e;
    else if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(f->r))
      f = i->e;
    Omb_Hashtable_insert(table, f, f);
  } else if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r)) {
    if (auto *fb = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b))
      if (Omb_Hashtable_lookup_opt(table, e) == nullptr) fb->fd->escapes = true;
  }
  return true;
}

bool Omb_InsertChecks_visit_esc_fn_stmt(void *, stmt_t) { return true; }

void Omb_InsertChecks_mark_escaped_fns(list_t<decl_t> ds) { mark_escaped_decls(ds); }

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
void Omb_InsertChecks_do_fndecl(check_env_t env, fndecl_t fd) {
  list_t<fndecl_t> nested = nullptr;
  Omb_Absyn_visit_stmt(walk_on_exp, collect_nested_fn, &nested, fd->body);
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
  // Callees first: every callee's summary is ready when its callers are generated.
  list_t<callgraph_visit_t> order = Omb_Callgraph_callees_first(ds);
  Omb_InsertChecks_mark_escaped_fns(ds);
  for (list_t<decl_t> l = ds; l; l = l->tl) Omb_InsertChecks_do_decl(env, l->hd);
  // A function's summary is looked up only from the bodies that name it:
  // counting, per function, itself and those bodies, the summary goes when
  // the last of them has been generated.
  hashtable_t<qvar_t, int> pending = Omb_Hashtable_create<qvar_t, int>(101, Omb_Absyn_qvar_cmp, Omb_Absyn_hash_qvar);
  auto count = [&](fndecl_t f) {
    if (int *n = Omb_Hashtable_lookup_opt(pending, f->name))
      ++*n;
    else
      Omb_Hashtable_insert(pending, f->name, 1);
  };
  auto done = [&](fndecl_t f) {
    int *n = Omb_Hashtable_lookup_opt(pending, f->name);
    if (n != nullptr && --*n == 0) Omb_Vcgen_drop_fn_summary(f->name);
  };
  for (list_t<callgraph_visit_t> vs = order; vs; vs = vs->tl) {
    count(vs->hd->fd);
    for (list_t<fndecl_t> t = vs->hd->callees; t; t = t->tl) count(t->hd);
  }
  for (list_t<callgraph_visit_t> vs = order; vs; vs = vs->tl) {
    Omb_InsertChecks_do_fndecl(env, vs->hd->fd);
    done(vs->hd->fd);
    for (list_t<fndecl_t> t = vs->hd->callees; t; t = t->tl) done(t->hd);
  }
  Omb_Vcgen_keep_clause_summaries();
  if (Omb_Flags_verbose) print_statistics();
}

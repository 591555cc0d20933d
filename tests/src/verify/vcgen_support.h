// Running the condition generator on small programs: the program checked from source text in a child, the generator run over one function, and the verdicts on its accesses printed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "absynpp.h"
#include "binder.h"
#include "child.h"
#include "currgn.h"
#include "file.h"
#include "helpers.h"
#include "jumpanalysis.h"
#include "lex.h"
#include "parse.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "tc.h"
#include "tcenv.h"
#include "vcgen.h"
#include "warn.h"
#include "program.h"

namespace vcgen_test {

// A program parsed, bound and type-checked, with its jump tables.
struct Program {
  list_t<decl_t> ds;
  jump_tables_t tables;
};

inline Program load(const std::string &src) {
  list_t<decl_t> ds = parse_program(src);
  Omb_Lex_lex_init(1);
  Omb_Binding_resolve_all(ds);
  Omb_CurRgn_adjust_all(ds);
  Omb_Tc_tc(Omb_Tcenv_tc_init(), true, ds);
  Omb_Warn_flush_warnings();
  if (Omb_Warn_error_p()) {
    Omb_fprintf(Omb_stderr, Omb_lit("(the program does not check)\n"));
    Omb_fflush(Omb_stderr);
    std::exit(3);
  }
  return {ds, Omb_JumpAnalysis_jump_analysis(ds)};
}

inline fndecl_t function(const Program &p, const char *name) {
  for (list_t<decl_t> d = p.ds; d; d = d->tl)
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->hd->r))
      if (Omb_strcmp(*f->fd->name->name, Omb_cstring(name)) == 0) return f->fd;
  ADD_FAILURE() << "no function " << name;
  std::exit(4);
}

// The generator run over fd with a new checks table; the table's cell.
inline exp_checks_table_t *generate(const Program &p, fndecl_t fd) {
  auto *cell = Omb_new<exp_checks_table_t>(Omb_Hashtable_create<exp_t, exp_checks_t>(
      33, [](exp_t a, exp_t b) { return Omb_Core_ptrcmp(a, b); }, [](exp_t e) { return Omb_Vcgen_hash_ptr(e); }));
  precond_table_t pre = Omb_Hashtable_create<qvar_t, list_t<call_site_t>>(313, Omb_Absyn_qvar_cmp, Omb_Absyn_hash_qvar);
  Omb_Vcgen_vcgen_fundecl(0, p.tables, fd, cell, pre);
  return cell;
}

// The pointer operands of the accesses and of the pointer casts in fd's body,
// in the order of the walk.
// Casts count when the generator recorded their operand in cell.
struct OperandWalk {
  list_t<exp_t> acc;
  exp_checks_table_t *cell;
};
inline list_t<exp_t> operands(fndecl_t fd, exp_checks_table_t *cell) {
  OperandWalk w{nullptr, cell};
  Omb_Absyn_visit_stmt(
      [](void *env, exp_t e) {
        auto *w = static_cast<OperandWalk *>(env);
        exp_t op = nullptr;
        if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Deref_e>(e->r)) op = d->e;
        if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(e->r)) op = s->e1;
        if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AggrArrow_e>(e->r)) op = a->e;
        if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
          // A cast between pointer representations is checked on its operand.
          type_opt_t from = c->e->topt;
          if (from != nullptr && Omb_Tcutil_is_pointer_type(from) && Omb_Tcutil_is_pointer_type(c->t) &&
              Omb_Hashtable_lookup_opt(*w->cell, c->e) != nullptr)
            op = c->e;
        }
        if (op != nullptr) w->acc = Omb_List_cons(op, w->acc);
        return true;
      },
      [](void *, stmt_t) { return true; }, &w, fd->body);
  return Omb_List_imp_rev(w.acc);
}

// "B" when the record of e proves the access within bounds, "N" when it
// proves the pointer not null, "-" for each that it does not prove.
inline std::string verdict(exp_checks_table_t *cell, exp_t e) {
  exp_checks_t c = Omb_Vcgen_exp2ctxt_checks(cell, e);
  std::string v = Omb_Vcgen_implies(c->ctxt.assn, c->bounds) ? "B" : "-";
  v += Omb_Vcgen_implies(c->ctxt.assn, c->null) ? "N" : "-";
  return v;
}

// The verdicts on every access of fd, "operand:verdict" joined by blanks.
inline std::string verdicts(exp_checks_table_t *cell, fndecl_t fd) {
  std::string s;
  for (list_t<exp_t> es = operands(fd, cell); es; es = es->tl) {
    if (!s.empty()) s += " ";
    s += S(Omb_Absynpp_exp2string(es->hd)) + ":" + verdict(cell, es->hd);
  }
  return s;
}

// What a run leaves: standard output, and standard error with the file's
// lines written "@N ".
struct Outcome {
  std::string out, err;
};
inline Outcome run(const std::string &src, const std::function<std::string(const Program &)> &body) {
  ChildResult r = run_in_child([&] {
    std::string out;
    try {
      Program p = load(src);
      out = body(p);
    } catch (const Omb_Core_Impossible &x) {
      out = "impossible: " + S(x.msg);
    } catch (const Omb_Exn &x) {
      out = std::string("exception ") + x.name + " from " + x.where.file_name() + ":" + std::to_string(x.where.line());
    }
    Omb_Warn_flush_warnings();
    Omb_fflush(Omb_stderr);
    Omb_fprintf(Omb_stdout, Omb_lit("%s"), Omb_String_pa(out.c_str()));
    Omb_fflush(Omb_stdout);
    return 0;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  std::string err = r.err;
  for (std::size_t at; (at = err.find("x.omb:")) != std::string::npos;) err.replace(at, 6, "@");
  // Messages without a location name the preprocessed file.
  const std::string unlocated = "/parsed.omp:1:";
  for (std::size_t at; (at = err.find(unlocated)) != std::string::npos;) {
    std::size_t from = err.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    err.replace(from, at + unlocated.size() - from, "@0:");
  }
  return {r.out, err};
}

// The verdicts on fn's accesses after the generator ran over the functions
// named in order (callees first), with the diagnostics.
inline Outcome verdicts_of(const std::string &src, const char *fn, std::initializer_list<const char *> before = {}) {
  std::vector<std::string> names(before.begin(), before.end());
  return run(src, [&](const Program &p) {
    for (const std::string &n : names) generate(p, function(p, n.c_str()));
    fndecl_t fd = function(p, fn);
    return verdicts(generate(p, fd), fd);
  });
}

}  // namespace vcgen_test

// Parser actions of expressions, statements, patterns, type names and constraint files: the builders their grammar rules share.
#include "parse_actions_exp.h"

#include "kinds.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// Builds the tree nodes that grammar actions need for patterns, allocation expressions, switch
// clauses and solver constraints. Patterns and expressions cross over in both directions:
// Omb_Parse_pat2exp reads a pattern as an expression, and the constant builder turns a literal
// expression into a pattern. Mistakes in the source text are mostly reported through Omb_Warn_err
// and answered with a usable node, so the parse goes on; an operator that does not fit a
// constraint ends the parse instead. The function modifier and its parameter record are placed in
// the region passed in.
pat_t new_pat(raw_pat_t r, seg_t loc) { return Omb_Absyn_new_pat(r, loc); }

}  // namespace

// ---------------------------------------------------------------------------
// Patterns

exp_t Omb_Parse_pat2exp(pat_t p) {
  // Sub-patterns are converted by recursion, so a pattern without an expression form deep inside
  // is reported at its own location while the nodes around it are still built.
  seg_t loc = p->loc;
  raw_pat_t r = p->r;
  switch (r->tag) {
    case Omb_Absyn_Exp_p::tag_value: return static_cast<Omb_Absyn_Exp_p *>(r)->e;
    case Omb_Absyn_UnknownId_p::tag_value:
      return Omb_Absyn_unknownid_exp(static_cast<Omb_Absyn_UnknownId_p *>(r)->name, loc);
    case Omb_Absyn_UnknownCall_p::tag_value: {
      auto *c = static_cast<Omb_Absyn_UnknownCall_p *>(r);
      // A call pattern that ends in dots leaves arguments unnamed, which no call expression can
      // say, so it goes to the error below.
      if (c->dots) break;
      list_t<exp_t> args = nullptr;
      // Arguments are put in front one by one and then reversed in place: f(1, x) collects (x, 1)
      // and ends as (1, x).
      for (list_t<pat_t> ps = c->ps; ps != nullptr; ps = ps->tl) args = Omb_ParseActionsExp_cons(Omb_Parse_pat2exp(ps->hd), args);
      return Omb_Absyn_unknowncall_exp(Omb_Absyn_unknownid_exp(c->name, loc), Omb_List_imp_rev(args), loc);
    }
    case Omb_Absyn_Int_p::tag_value: {
      auto *i = static_cast<Omb_Absyn_Int_p *>(r);
      return Omb_Absyn_int_exp(i->sign, i->i, loc);
    }
    case Omb_Absyn_Char_p::tag_value: return Omb_Absyn_char_exp(static_cast<Omb_Absyn_Char_p *>(r)->c, loc);
    case Omb_Absyn_Float_p::tag_value: {
      auto *f = static_cast<Omb_Absyn_Float_p *>(r);
      return Omb_Absyn_float_exp(f->text, f->fkind, loc);
    }
    case Omb_Absyn_Null_p::tag_value: return Omb_Absyn_null_exp(loc);
    case Omb_Absyn_Pointer_p::tag_value:
      return Omb_Absyn_address_exp(Omb_Parse_pat2exp(static_cast<Omb_Absyn_Pointer_p *>(r)->p), loc);
    case Omb_Absyn_Reference_p::tag_value: {
      // Only *x, the reference pattern without a sub-pattern, reads as a dereference.
      auto *rp = static_cast<Omb_Absyn_Reference_p *>(r);
      // A named sub-pattern under the star would be lost in a plain dereference, so it is refused
      // rather than dropped.
      if (!Omb_Absyn_is<Omb_Absyn_Wild_p>(rp->p->r)) break;
      return Omb_Absyn_deref_exp(Omb_Absyn_unknownid_exp(rp->vd->name, loc), loc);
    }
    default: break;
  }
  Omb_Warn_err(loc, Omb_lit("cannot mix patterns and expressions in case"));
  // The result after an error is a null-constant expression at loc, not a null pointer, so a
  // caller can go on building with it.
  return Omb_Absyn_null_exp(loc);
}

// An expression that is not a constant at all skips the switch and ends in the last error.
// Patterns made here take the location of e, while errors are reported at loc.
pat_t Omb_ParseActionsExp_constant_pat(exp_t e, seg_t loc) {
  if (auto *k = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r)) {
    const cnst_t &c = k->c;
    switch (c.tag) {
      case Omb_Absyn_Null_c_tag: return new_pat(&Omb_Absyn_Null_p_val, e->loc);
      case Omb_Absyn_Char_c_tag: return new_pat(Omb_Absyn_mk<Omb_Absyn_Char_p>(c.c), e->loc);
      case Omb_Absyn_Short_c_tag:
        // There is no separate short pattern here: the value is widened to int and the written
        // sign is kept beside it.
        return new_pat(Omb_Absyn_mk<Omb_Absyn_Int_p>(c.sign, static_cast<int>(c.s)), e->loc);
      case Omb_Absyn_Int_c_tag: return new_pat(Omb_Absyn_mk<Omb_Absyn_Int_p>(c.sign, c.i), e->loc);
      case Omb_Absyn_Float_c_tag: return new_pat(Omb_Absyn_mk<Omb_Absyn_Float_p>(c.str, c.fkind), e->loc);
      case Omb_Absyn_LongLong_c_tag:
        Omb_Warn_err(loc, Omb_lit("long long's in patterns not yet implemented"));
        // Wrapping e unchanged keeps the case label in the tree after the error.
        return Omb_Absyn_exp_pat(e);
      case Omb_Absyn_String_c_tag:
      case Omb_Absyn_Wstring_c_tag:
        Omb_Warn_err(loc, Omb_lit("strings cannot occur within patterns"));
        return Omb_Absyn_exp_pat(e);
      default: break;
    }
  }
  Omb_Warn_err(loc, Omb_lit("bad constant in case"));
  return Omb_Absyn_exp_pat(e);
}

vardecl_t Omb_ParseActionsExp_pat_vardecl(seg_t loc, string_t name, type_t t) {
  // The name is put in the local namespace, and the declaration has neither an initializer nor an
  // asm expression.
  qvar_t q = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_ParseActionsExp_box(name));
  return Omb_Absyn_new_vardecl(loc, q, t, nullptr, nullptr);
}

void Omb_ParseActionsExp_expect_word(string_t word, const char *want, seg_t loc, const char *msg) {
  // The words are compared by content. A mismatch is only reported, so the action that called goes
  // on as if the right word had been written.
  if (Omb_strcmp(word, Omb_cstring(want)) != 0) Omb_Warn_err(loc, Omb_cstring(msg));
}

pat_t Omb_ParseActionsExp_alias_pat(string_t tvname, type_t t, string_t x, seg_t loc) {
  // This check only reports a reserved region name; the type variable is made from tvname either
  // way.
  Omb_Parse_tvar_ok(tvname, loc);
  tvar_t tv = Omb_new<Omb_Absyn_Tvar>(Omb_ParseActionsExp_box(tvname), -1, Omb_Kinds_kind_to_bound(Omb_Kinds_ek),
                                      static_cast<type_opt_t>(nullptr));
  vardecl_t vd = Omb_ParseActionsExp_pat_vardecl(loc, x, t);
  return new_pat(Omb_Absyn_mk<Omb_Absyn_AliasVar_p>(tv, vd), loc);
}

pat_t Omb_ParseActionsExp_tagint_pat(string_t x, string_t tvname, seg_t loc, seg_t tvloc) {
  tvar_t tv;
  type_t t;
  if (!tvname.is_null()) {
    // The variable is taken back out of the type just made, so tv and t name the same one. Should
    // id2type answer with something other than a type variable, typ2tvar ends the parse at tvloc.
    t = Omb_Parse_id2type(tvname, Omb_Kinds_kind_to_bound(Omb_Kinds_ik), nullptr, tvloc);
    tv = Omb_Parse_typ2tvar(tvloc, t);
  } else {
    // For the wildcard form a new variable of the same kind is made, and t is built from it, so
    // both branches leave tv and t in agreement.
    tv = Omb_Tcutil_new_tvar(Omb_Kinds_kind_to_bound(Omb_Kinds_ik));
    t = Omb_Absyn_var_type(tv);
  }
  vardecl_t vd = Omb_ParseActionsExp_pat_vardecl(loc, x, Omb_Absyn_tag_type(t));
  return new_pat(Omb_Absyn_mk<Omb_Absyn_TagInt_p>(tv, vd), loc);
}

// ---------------------------------------------------------------------------
// Expressions

exp_t Omb_ParseActionsExp_malloc_exp(malloc_kind_t kind, exp_opt_t rgn, exp_opt_t aqual, type_opt_t elt, exp_t num,
                           bool inline_call, seg_t loc) {
  // A null elt must stay a null box; a box around a null type would look like a given element
  // type.
  opt_t<type_t> box = elt != nullptr ? Omb_new<Omb_Core_Opt<type_t>>(elt) : nullptr;
  malloc_info_t mi{kind, rgn, aqual, box, num, false, inline_call};
  return Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), loc);
}

int Omb_ParseActionsExp_float_kind(string_t text) {
  std::size_t n = Omb_strlen(text);
  // An empty text must leave here, because n - 1 would wrap around for an unsigned zero.
  if (n == 0) return 1;
  // Only the last character decides: "1.5f" has length 4, text[3] is 'f' and the result is 0;
  // "2.0L" gives 2 and "1e3" gives 1.
  char last = text[static_cast<int>(n - 1)];
  if (last == 'f' || last == 'F') return 0;
  if (last == 'l' || last == 'L') return 2;
  return 1;
}

// ---------------------------------------------------------------------------
// Statements

list_t<switch_clause_t> Omb_ParseActionsExp_clause(pat_t p, exp_opt_t where, stmt_t body, seg_t loc,
                                         list_t<switch_clause_t> rest) {
  // The pattern variables start as null, and where may be null for a clause without a guard.
  switch_clause_t c =
      Omb_new<Omb_Absyn_SwitchClause>(p, static_cast<Omb_Absyn_patvars_t>(nullptr), where, body, loc);
  return Omb_ParseActionsExp_cons(c, rest);
}

// ---------------------------------------------------------------------------
// Constraint files

constraint_t Omb_Parse_composite_constraint(Omb_Parse_ConstraintOps op, constraint_t c1, constraint_t c2) {
  switch (op) {
    case Omb_Parse_A_op: return Omb_SolverIf_and_constraint(c1, c2);
    case Omb_Parse_V_op: return Omb_SolverIf_or_constraint(c1, c2);
    case Omb_Parse_Ex_op: return Omb_SolverIf_not_constraint(c1);
    // The abort throws, which is why this path needs no return value.
    default: Omb_Parse_parse_abort(0, Omb_lit("Unexpected operator for composite constraint"));
  }
}

constraint_t Omb_Parse_comparison_constraint(Omb_Parse_ConstraintOps op, type_t t1, type_t t2) {
  switch (op) {
    case Omb_Parse_Eq_op: return Omb_SolverIf_cmpeq_constraint(t1, t2);
    // The less-than operator builds an inclusion constraint between t1 and t2, so the order of the
    // operands matters.
    case Omb_Parse_Lt_op: return Omb_SolverIf_inclusion_constraint(t1, t2);
    default: Omb_Parse_parse_abort(0, Omb_lit("Unexpected operator for composite constraint"));
  }
}

// ---------------------------------------------------------------------------
// Small builders

designator_t Omb_ParseActionsExp_tuple_field(unsigned i) {
  // Index 1023 still uses the shared table, while 1024 gets a new box reading "f1024". The
  // FieldName node is new in both cases; only the name box may be shared.
  constexpr unsigned shared_limit = 1024;
  var_t name = i < shared_limit
                   ? Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Absyn_tuple_field_designator(static_cast<int>(i)))->name
                   : Omb_ParseActionsExp_box(Omb_aprintf(Omb_lit("f%u"), Omb_Int_pa(i)));
  return Omb_Absyn_mk<Omb_Absyn_FieldName>(name);
}

type_modifier_t Omb_ParseActionsExp_function_mod(region_t r, Omb_Parse_ParamList *ps, Omb_Parse_Clauses cl) {
  // The fields are filled by position, so the four clauses must stay in the order checks,
  // requires, ensures, throws. The lists of ps are passed on as they are, not rebuilt.
  fn_params_t params =
      Omb_ParseActionsExp_rmk<Omb_Absynpp_Typed_params>(r, ps->args, ps->c_varargs, ps->cyc_varargs, ps->effect, ps->effconstr,
                                              ps->qual_bnd, cl.checks_clause, cl.requires_clause,
                                              cl.ensures_clause, cl.throws_clause);
  return Omb_ParseActionsExp_rmk<Omb_Absynpp_Function_mod>(r, params);
}

list_t<tvar_t> Omb_ParseActionsExp_typs2tvars(seg_t loc, types_t ts) {
  list_t<tvar_t> out = nullptr;
  // Each variable goes in front of out, and the reversal at the end restores the written order; an
  // empty list gives null.
  for (; ts != nullptr; ts = ts->tl) out = Omb_ParseActionsExp_cons(Omb_Parse_typ2tvar(loc, ts->hd), out);
  return Omb_List_imp_rev(out);
}

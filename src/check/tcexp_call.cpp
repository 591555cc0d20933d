// Expression checking, calls: arguments against parameters, format attributes, variadic parts, alias-qualifier bounds, the rewrite of calls with a @checks clause, throw, and the instantiation of polymorphic function values.
#include "tcexp_parts.h"

#include <algorithm>
#include <climits>

#include "absynpp.h"
#include "atts.h"
#include "currgn.h"
#include "formatstr.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "subtype.h"
#include "tcpat.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// The mismatch of an argument with its parameter, on one line when it is
// short and with each type on a line of its own otherwise.
void report_argument_mismatch(exp_t a, type_t p) {
  string_t s1 = Omb_lit("actual argument has type "), s2 = Omb_lit(" but formal has type ");
  string_t t1 = Omb_Absynpp_typ2string(Omb_check_null(a->topt)), t2 = Omb_Absynpp_typ2string(p);
  string_t msg;
  // The two fixed pieces take 25 and 21 characters, so the one-line form is used while both type
  // texts together have at most 23.
  if (Omb_strlen(s1) + Omb_strlen(t1) + Omb_strlen(s2) + Omb_strlen(t2) <= 69)
    msg = Omb_aprintf(Omb_lit("%s%s%s%s"), Omb_String_pa(s1), Omb_String_pa(t1), Omb_String_pa(s2), Omb_String_pa(t2));
  else
    msg = Omb_aprintf(Omb_lit("%s\n\t%s\n%s\n\t%s"), Omb_String_pa(s1), Omb_String_pa(t1), Omb_String_pa(s2),
                      Omb_String_pa(t2));
  Omb_Warn_err2(a->loc, msg);
  // The result is ignored. The unification is run for its failure, so that the explanation that
  // follows speaks of these two types and not of some earlier pair.
  Omb_Unify_unify(Omb_check_null(a->topt), p);
  Omb_Unify_explain_failure();
}

// What the format attributes of a call checked.
struct FormatChecked {
  bool any;          // some attribute checked its format
  // It stays INT_MAX while no attribute names a first argument, so a test of pos < checked_from
  // then holds for each trailing argument.
  int checked_from;  // the position from which on every argument has been checked
};

// The format attributes of the callee check the arguments they name.
FormatChecked check_format_attributes(Tenv *te, seg_t loc, fn_info_t &fi, list_t<exp_t> args, list_t<int> *alias_args) {
  FormatChecked checked{false, INT_MAX};
  int n = Omb_List_length(args);
  for (attributes_t as = fi.attributes; as; as = as->tl) {
    auto *fa = Omb_Absyn_dyn<Omb_Atts_Format_att>(as->hd);
    if (fa == nullptr) continue;
    // The attribute counts arguments from 1 and the lists from 0. With a format index of 1 and a
    // first argument of 2, the format is element 0 and its arguments start at element 1. A first
    // argument of 0 means that only the format itself is looked at.
    int fpos = fa->format_index - 1, first = fa->first_arg_index;
    bool fmt_ok = fpos >= 0 && fpos < n;
    // A start equal to n is accepted: a call with the format alone has n = 1 and first = 2, which
    // gives an empty tail and not an error.
    bool tail_ok = first == 0 || (first - 1 >= 0 && first - 1 <= n);
    if (!fmt_ok || !tail_ok) {
      Omb_Warn_err2(loc, "bad format arguments");
      continue;
    }
    exp_t fmt = Omb_List_nth(args, fpos);
    // A null option says that there are no arguments to compare, while an option holding an empty
    // list says that the format must ask for none.
    opt_t<list_t<exp_t>> rest = first == 0 ? nullptr
                                           : Omb_new<Omb_Core_Opt<list_t<exp_t>>>(Omb_List_nth_tail(args, first - 1));
    // Both results are set before the check runs, so arguments whose check fails still count as
    // checked and their errors are not reported a second time by the variadic loop in the caller.
    checked.any = true;
    // Several attributes may apply to one callee; the lowest start covers the tails of the others.
    if (first != 0) checked.checked_from = std::min(checked.checked_from, first - 1);
    try {
      Omb_Tcexp_check_format_args(
          te, fmt, rest, first - 1, alias_args, fi.c_varargs,
          fa->ft == Omb_Atts_Printf_ft ? Omb_Formatstr_get_format_types : Omb_Formatstr_get_scanf_types);
    } catch (const Omb_List_Nth &) {
      // An index that runs off a list during the check becomes an ordinary error, and the loop
      // goes on with the next attribute.
      Omb_Warn_err2(loc, "bad format arguments");
    }
  }
  return checked;
}

// The arguments of the dialect's variadic part, each of the variadic type.
void check_plain_varargs(Tenv *te, seg_t loc, type_t vt, list_t<exp_t> args, int pos, vararg_call_info_t vci,
                         list_t<int> *alias_args) {
  // The position goes on from the fixed parameters, so what lands in alias_args is an index into
  // the whole argument list and not into the variadic part.
  for (; args; args = args->tl, ++pos) {
    exp_t a = args->hd;
    // The count goes up before the check, so an argument of the wrong type is counted too.
    ++vci->vararg_count;
    // The variadic type is given as the expected type, so that literals can adapt to it before the
    // coercion is tried.
    Omb_Tcexp_tcExp(te, &vt, a);
    int alias = 0;
    if (!Omb_Tcutil_coerce_arg(Omb_Tcenv_curr_aquals_bounds(te), a, vt, &alias))
      Omb_Tcexp_err_and_explain(loc, "vararg requires type ", vt, " but argument has type ", Omb_check_null(a->topt));
    if (alias) *alias_args = Omb_List_cons(pos, *alias_args);
    Omb_Tcexp_check_consume(a->loc, Omb_Tcenv_curr_aquals_bounds(te), vt, a);
  }
}

// Whether t, a parameter's type, is a pointer or may still become one.
// Nothing is compressed: the look has no effect on the types.
bool may_be_pointer(type_t t) {
  // Each turn follows one link, a resolved type variable or a typedef's expansion, until a tag
  // decides. The answer errs towards true: a needless true costs a copy of the call, while a wrong
  // false would let a call take an alias variable with no copy made.
  for (;;) {
    switch (t->tag) {
      case Omb_Absyn_Evar::tag_value: {
        type_opt_t r = static_cast<Omb_Absyn_Evar *>(t)->ref;
        // An unresolved variable may yet be unified with a pointer type.
        if (r == nullptr) return true;
        t = r;
        break;
      }
      case Omb_Absyn_TypedefType::tag_value: {
        type_opt_t x = static_cast<Omb_Absyn_TypedefType *>(t)->expansion;
        // A typedef without an expansion hides what it stands for, so a pointer cannot be ruled
        // out.
        if (x == nullptr) return true;
        t = x;
        break;
      }
      case Omb_Absyn_AppType::tag_value:
      case Omb_Absyn_VarType::tag_value:
      case Omb_Absyn_ArrayType::tag_value:
      case Omb_Absyn_FnType::tag_value:
      case Omb_Absyn_AnonAggrType::tag_value: return false;
      // Pointers end here, and so does any tag not listed above; a new kind of type is thus taken
      // for a possible pointer until it is added to the list.
      default: return true;
    }
  }
}

// Whether checking a call of a function of type fi may pass an argument
// through an alias variable: only a parameter of pointer type, the dialect's
// variadic part and the arguments a format checks can take one.
bool may_take_alias(const fn_info_t &fi) {
  // The variadic element type is not looked at: the presence of the part is enough.
  if (fi.vararg_info != nullptr) return true;
  for (list_t<Omb_Absyn_funarg_t> ps = fi.args; ps; ps = ps->tl)
    if (may_be_pointer(ps->hd->f2)) return true;
  for (attributes_t as = fi.attributes; as; as = as->tl)
    if (Omb_Absyn_is<Omb_Atts_Format_att>(as->hd)) return true;
  return false;
}

using subst_pairs_t = list_t<Omb_Core_pair<vardecl_t, exp_t> *>;

// The environment must point to the head of the pair list. rewrite_checked_call passes the address
// of a local variable, which lives as long as the visit.
bool substitute_in_exp(void *env, exp_t e) {
  return Omb_Tcexp_substitute_vars_exp(static_cast<subst_pairs_t *>(env), e);
}
bool substitute_in_stmt(void *env, stmt_t s) {
  return Omb_Tcexp_substitute_vars_stmt(static_cast<subst_pairs_t *>(env), s);
}

qvar_t local_name(string_t name) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(name)); }

decl_t var_decl(vardecl_t vd, seg_t loc) { return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), loc); }

// The call of a function with a @checks clause becomes
//   { T temp = $(args); let $(arg0, ..., argN) = temp; assert(clause); f(arg0, ..., argN); }
// in which the clause speaks of the argument variables instead of the
// parameters. Every node is made with its type: nothing is checked again.
void rewrite_checked_call(Tenv *te, seg_t loc, exp_t call, exp_t f, list_t<exp_t> args, const fn_info_t &fi) {
  // For parameters a and b and the clause a < b, a call f(x, 3) gives temp = $(x, 3), binds arg0
  // and arg1 from it, asserts arg0 < arg1 and then calls f(arg0, arg1). The arguments must already
  // be checked and coerced, since the tuple is typed from the parameters and not from the
  // arguments.
  list_t<vardecl_t> vds = nullptr;              // newest first, each argument variable
  list_t<exp_t> vars = nullptr;                 // newest first, their expressions
  list_t<Omb_Absyn_tqtype_t> fields = nullptr;  // newest first, the tuple's components
  int i = 0;
  for (list_t<Omb_Absyn_funarg_t> ps = fi.args; ps; ps = ps->tl, ++i) {
    type_t p = ps->hd->f2;
    vardecl_t vd =
        Omb_Absyn_new_vardecl(loc, local_name(Omb_aprintf(Omb_lit("arg%d"), Omb_Int_pa(i))), p, nullptr, nullptr);
    // The variable is bound by the let pattern below, so its expression carries a pattern binding,
    // and its type is set by hand because nobody will check this node.
    exp_t v = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Pat_b>(vd), loc);
    v->topt = p;
    vds = Omb_List_cons(vd, vds);
    vars = Omb_List_cons(v, vars);
    fields = Omb_List_cons(Omb_new<Omb_Core_pair<tqual_t, type_t>>(ps->hd->f1, p), fields);
  }
  // The lists are reversed in place back to parameter order. The patterns, the substitution pairs
  // and the inner call all rely on these lists running in step.
  vds = Omb_List_imp_rev(vds);
  vars = Omb_List_imp_rev(vars);
  type_t tt = Omb_Absyn_tuple_type(Omb_List_imp_rev(fields));

  list_t<Omb_Absyn_dpat_t> dps = nullptr;  // newest first
  for (list_t<vardecl_t> l = vds; l; l = l->tl) {
    // Each variable pattern wraps a wildcard, so it matches whatever its component holds and only
    // gives it a name.
    pat_t vp = Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Var_p>(l->hd, Omb_Tcpat_wild_pat(loc)), loc);
    vp->topt = l->hd->type;
    // The null designator list makes the field positional: the order of the list alone decides
    // which component goes to which variable.
    dps = Omb_List_cons(Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(nullptr, vp), dps);
  }
  pat_t tp = Omb_Absyn_new_pat(
      Omb_Absyn_mk<Omb_Absyn_Aggr_p>(tt, true, static_cast<list_t<tvar_t>>(nullptr), Omb_List_imp_rev(dps), false),
      loc);
  tp->topt = tt;

  // The argument nodes move into the tuple, which is the one place where they are evaluated. An
  // argument such as i++ therefore runs once, although the clause and the inner call both use its
  // value.
  exp_t tuple = Omb_Absyn_tuple_exp(args, loc);
  tuple->topt = tt;

  // The clause's parameters, as binding made them, give way to the argument variables.
  subst_pairs_t pairs = nullptr;  // newest first
  list_t<vardecl_t> pv = fi.arg_vardecls;
  // The walk stops at the shorter of the two lists.
  for (list_t<exp_t> v = vars; pv && v; pv = pv->tl, v = v->tl)
    pairs = Omb_List_cons(Omb_new<Omb_Core_pair<vardecl_t, exp_t>>(pv->hd, v->hd), pairs);
  pairs = Omb_List_imp_rev(pairs);
  // The clause belongs to the function type, which other calls use too, and the substitution
  // overwrites nodes; without the copy, the first call would put its own variables into the clause
  // for the later ones.
  exp_t clause = Omb_Tcutil_deep_copy_exp(1, fi.checks_clause);
  Omb_Absyn_visit_exp(substitute_in_exp, substitute_in_stmt, &pairs, clause);
  exp_t assertion = Omb_Absyn_assert_exp(clause, false, loc);
  assertion->topt = Omb_Absyn_sint_type;

  exp_t inner = Omb_Absyn_fncall_exp(f, vars, loc);
  inner->topt = fi.ret_type;

  vardecl_t temp = Omb_Absyn_new_vardecl(loc, local_name(Omb_strdup(Omb_lit("temp"))), tt, tuple, nullptr);
  exp_t tempv = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(temp), loc);
  tempv->topt = tt;

  // The types are already known, but the let declaration also needs the list of variables that the
  // pattern binds, and that comes from this check.
  Omb_Tcpat_TcPatResult pr = Omb_Tcpat_tcPat(te, tp, &tt, nullptr);
  decision_t dec = nullptr;
  // This fills in the decision tree that the let declaration carries.
  Omb_Tcpat_check_let_pat_exhaustive(loc, te, tp, &dec);
  auto *let =
      Omb_Absyn_mk<Omb_Absyn_Let_d>(tp, Omb_new<Omb_Core_Opt<list_t<Omb_Absyn_patvar_t>>>(pr.patvars), tempv, dec);

  // The call comes last because a statement expression takes the value of its last statement.
  stmt_t body = Omb_Absyn_seq_stmt(Omb_Absyn_exp_stmt(assertion, loc), Omb_Absyn_exp_stmt(inner, loc), loc);
  // The declarations nest: the scope of temp encloses the let that reads it, and the let encloses
  // the assertion and the call that use its variables.
  stmt_t s =
      Omb_Absyn_decl_stmt(var_decl(temp, loc), Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(let, loc), body, loc), loc);
  // The node is changed in place, so whoever holds the call expression now holds the block.
  call->r = Omb_Absyn_mk<Omb_Absyn_StmtExp_e>(s);
}

}  // namespace

// ---------------------------------------------------------------------------
// Calls

type_t Omb_Tcexp_tcFnCall(Tenv *te0, seg_t loc, type_t *topt, exp_t call, exp_t f, list_t<exp_t> args,
                          vararg_call_info_t *vai, list_t<int> *alias_args, Omb_Tcexp_CallCopy *copy) {
  Tenv *te = Omb_Tcenv_clear_abstract_val_ok(Omb_Tcenv_new_block(loc, te0));
  Omb_Tcexp_tcExp(te, nullptr, f);
  type_t t = Omb_Absyn_compress(Omb_check_null(f->topt));
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  // On this return the arguments have not been checked, and neither the copy nor the variadic
  // record has been touched.
  if (p == nullptr) return Omb_Tcexp_expr_err(te, loc, topt, "expected pointer to function but found ", t);
  // Calling goes through the pointer, so its region must be accessible here and its bound must
  // allow at least one element.
  Omb_Tcenv_check_effect_accessible_nodelay(te, loc, p->rgn);
  Omb_Tcutil_check_nonzero_bound(loc, p->bounds);
  // The function type may speak of the current region; that is replaced by the caller's innermost
  // one before the parameters are compared with arguments.
  type_t ft = Omb_Absyn_compress(Omb_CurRgn_instantiate(Omb_Absyn_compress(p->elt_type), Omb_Tcenv_curr_lifo_rgn(te)));
  auto *fn = Omb_Absyn_dyn<Omb_Absyn_FnType>(ft);
  if (fn == nullptr) return Omb_Tcexp_expr_err(te, loc, topt, "expected pointer to function but found ", t);
  fn_info_t &fi = fn->i;
  // The copy has to be made before any argument is checked, because checking rewrites argument
  // nodes in place, for example with casts or narrowed constants. A failure is recorded so that
  // the copy is not tried again.
  if (!copy->failed && may_take_alias(fi)) {
    try {
      copy->call = Omb_Tcutil_deep_copy_call(call, copy->f);
    } catch (const Omb_Core_Failure &) {
      copy->failed = true;
    }
  }
  if (fi.tvars != nullptr || fi.effconstr != nullptr)
    Omb_Warn_err2(f->loc, "function should have been instantiated prior to use -- probably a compiler bug");
  // The result type is unified before the arguments are looked at, so that type variables shared
  // with the parameters are settled by what the context expects. The outcome is ignored here.
  if (topt != nullptr) Omb_Unify_unify(fi.ret_type, *topt);

  list_t<exp_t> as = args;
  list_t<Omb_Absyn_funarg_t> ps = fi.args;
  int pos = 0;
  // For each pair the order matters: the check gives the argument its type, the coercion compares
  // that type with the parameter's, and only then is consumption of a unique value tested.
  for (; as && ps; as = as->tl, ps = ps->tl, ++pos) {
    exp_t a = as->hd;
    type_t pt = ps->hd->f2;
    Omb_Tcexp_tcExp(te, &pt, a);
    int alias = 0;
    if (!Omb_Tcutil_coerce_arg(Omb_Tcenv_curr_aquals_bounds(te), a, pt, &alias)) report_argument_mismatch(a, pt);
    if (alias) *alias_args = Omb_List_cons(pos, *alias_args);
    Omb_Tcexp_check_consume(a->loc, Omb_Tcenv_curr_aquals_bounds(te), pt, a);
  }

  // This must come before the trailing arguments are handled, since it says which of them are
  // done. With two parameters, four arguments and a format whose first argument is 4, checked_from
  // is 3: the loop below checks position 2 and skips position 3.
  FormatChecked format = check_format_attributes(te, loc, fi, args, alias_args);

  if (ps != nullptr) {
    Omb_Warn_err2(loc, "too few arguments for function");
  } else if (as == nullptr && !fi.c_varargs && fi.vararg_info == nullptr) {
    // every argument has its parameter
  } else if (fi.c_varargs) {
    // An argument that a format has checked is not checked again: a second
    // check would repeat its errors and cast its conversions twice.
    for (; as; as = as->tl, ++pos)
      if (pos < format.checked_from) Omb_Tcexp_tcExp(te, nullptr, as->hd);
  } else if (fi.vararg_info == nullptr) {
    Omb_Warn_err2(loc, "too many arguments for function");
  } else {
    // The record is made only for a callee with the dialect's variadic part, and before the
    // checks, which count the arguments in it.
    vararg_info_t vi = fi.vararg_info;
    *vai = Omb_new<Omb_Absyn_VarargCallInfo>(0, static_cast<list_t<datatypefield_t>>(nullptr), vi);
    if (vi->inject)
      Omb_Tcexp_check_injected_varargs(te, loc, vi->type, as, format.any, *vai);
    else
      check_plain_varargs(te, loc, vi->type, as, pos, *vai, alias_args);
  }

  // The bounds wait until the arguments are done, since matching those may resolve alias
  // qualifiers that the bounds mention.
  Omb_Tcexp_check_all_aqual_bounds(loc, te, fi.qual_bnd);
  // The alias list must be complete by now: a single recorded position leaves the effect unchecked
  // here.
  if (*alias_args == nullptr && fi.effect != nullptr) Omb_Tcenv_check_effect_accessible(te, loc, fi.effect);
  // A @requires clause alone leaves the call as it is.
  if (fi.checks_clause != nullptr) rewrite_checked_call(te, loc, call, f, args, fi);
  // A rewritten call has a new form but keeps the type of the original one.
  return fi.ret_type;
}

// Each pair is a type and the bound that its alias qualifier must meet. A violation is reported
// and the walk goes on, so one call can give several errors.
void Omb_Tcexp_check_all_aqual_bounds(seg_t loc, Tenv *te, list_t<Omb_Absyn_qualbnd_t> bnds) {
  for (; bnds; bnds = bnds->tl) {
    type_t c = Omb_Absyn_compress(bnds->hd->f0);
    type_t b = bnds->hd->f1;
    // A variable that is still unresolved has nothing to compare yet and is passed over.
    if (auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(c); ev != nullptr && ev->ref == nullptr) continue;
    type_t named = c;
    bool holds;
    auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(c);
    bool evar_arg = app != nullptr && app->args != nullptr && Omb_Absyn_is<Omb_Absyn_Evar>(app->args->hd);
    if (evar_arg && Omb_Absyn_is<Omb_Absyn_AqualsCon>(app->con)) {
      // The qualifiers of a type variable are judged as if they were the plain aliasable
      // qualifier.
      holds = Omb_Subtype_check_aqual_bounds(Omb_Tcenv_curr_aquals_bounds(te), Omb_Absyn_al_qual_type, b);
    } else if (evar_arg && Omb_Absyn_is<Omb_Absyn_AqualVarCon>(app->con) && app->args->tl != nullptr) {
      // For a qualifier variable the second argument stands in for it, both in the test and in the
      // message. The bound is accepted when the two are related in either direction.
      type_t w = app->args->tl->hd;
      named = w;
      holds = Omb_Subtype_check_aqual_bounds(nullptr, w, b) || Omb_Subtype_check_aqual_bounds(nullptr, b, w);
    } else {
      holds = Omb_Subtype_check_aqual_bounds(Omb_Tcenv_curr_aquals_bounds(te), c, b);
    }
    if (!holds) Omb_Warn_err2(loc, "alias qualifier bounds violated: ", named, " <> ", b);
  }
}

// The result is false only where a node was replaced. Variables are matched by qualified name and
// not by declaration, and the first matching pair wins; a pair without a declaration is skipped.
bool Omb_Tcexp_substitute_vars_exp(list_t<Omb_Core_pair<vardecl_t, exp_t> *> *pairs, exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return true;
  vardecl_t vd;
  switch (v->b->tag) {
    case Omb_Absyn_Param_b::tag_value: vd = static_cast<Omb_Absyn_Param_b *>(v->b)->vd; break;
    case Omb_Absyn_Local_b::tag_value: vd = static_cast<Omb_Absyn_Local_b *>(v->b)->vd; break;
    case Omb_Absyn_Pat_b::tag_value: vd = static_cast<Omb_Absyn_Pat_b *>(v->b)->vd; break;
    // Globals and functions keep their meaning inside a clause and are never replaced.
    default: return true;
  }
  for (list_t<Omb_Core_pair<vardecl_t, exp_t> *> l = *pairs; l; l = l->tl)
    if (l->hd->f0 != nullptr && Omb_Absyn_qvar_cmp(l->hd->f0->name, vd->name) == 0) {
      // Only the raw expression is taken over; the node keeps its own location and type.
      e->r = l->hd->f1->r;
      return false;
    }
  return true;
}

// A statement needs no change of its own, since variables are replaced as expressions.
bool Omb_Tcexp_substitute_vars_stmt(list_t<Omb_Core_pair<vardecl_t, exp_t> *> *, stmt_t) { return true; }

// ---------------------------------------------------------------------------
// throw

type_t Omb_Tcexp_tcThrow(Tenv *te, seg_t loc, type_t *topt, exp_t e) {
  type_t exn = Omb_Absyn_exn_type();
  Omb_Tcexp_tcExp(te, &exn, e);
  type_t t = Omb_check_null(e->topt);
  if (Omb_Subtype_coercible(loc, t, exn) == Omb_Absyn_Coerce_unknown)
    Omb_Warn_err2(loc, "expected ", exn, " but found ", t);
  // A throw yields no value, so it can take whatever type the context expects; without an
  // expectation it gets a type that can still become any other.
  if (topt != nullptr) return *topt;
  return Omb_Absyn_wildtyp(Omb_Tcenv_lookup_opt_type_vars(te));
}

// ---------------------------------------------------------------------------
// Instantiation

type_t Omb_Tcexp_tcInstantiate(Tenv *te, seg_t loc, type_t *topt, exp_t e, types_t ts) {
  // The value has to keep its type variables, because the explicit types that follow are meant for
  // them.
  Omb_Tcexp_tcExpNoInst(te, nullptr, e);
  // A function becomes a pointer to a function first, the only form that doInstantiate accepts.
  e->topt = Omb_Tcexp_expand_function(e, Omb_check_null(e->topt));
  return Omb_Tcexp_doInstantiate(te, loc, topt, e, ts);
}

type_t Omb_Tcexp_doInstantiate(Tenv *te, seg_t loc, type_t *topt, exp_t e, types_t ts) {
  type_t t = Omb_Absyn_compress(Omb_check_null(e->topt));
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  auto *fn = p != nullptr ? Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(p->elt_type)) : nullptr;
  if (fn == nullptr) return Omb_Tcexp_expr_err(te, loc, topt, "expecting polymorphic type but found ", t);
  // This is a copy on purpose: the function type is shared with other uses of the value, and the
  // fields changed below must not change there.
  fn_info_t fi = fn->i;
  Omb_Tcutil_inst_t inst = nullptr;  // newest first
  list_t<tvar_t> tvs = fi.tvars;
  // Fewer types than variables are allowed. With variables a and b and one type, a is paired with
  // it and b stays in the list as a variable of the result.
  for (; tvs && ts; tvs = tvs->tl, ts = ts->tl) {
    kind_t k = Omb_Kinds_tvar_kind(tvs->hd, Omb_Kinds_bk);
    Omb_Tctyp_check_type(loc, te, Omb_Tcenv_lookup_type_vars(te), k, true, true, ts->hd);
    Omb_Tcutil_check_no_qual(loc, ts->hd);
    inst = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, type_t>>(tvs->hd, ts->hd), inst);
  }
  inst = Omb_List_imp_rev(inst);
  fi.tvars = tvs;
  if (ts != nullptr) return Omb_Tcexp_expr_err(te, loc, topt, "too many type variables in instantiation");
  // The effect constraints are tested only when no variable is left, as before that they could
  // still mention one. They are then dropped, because tcFnCall reports a function that still
  // carries constraints as not instantiated.
  if (tvs == nullptr) {
    Omb_Tcenv_check_effect_constraints(te, loc, Omb_Tcutil_rsubst_effconstr(Omb_Core_heap_region, inst, fi.effconstr));
    fi.effconstr = nullptr;
  }
  type_t nft = Omb_Tcutil_substitute(inst, Omb_Absyn_mk<Omb_Absyn_FnType>(fi));
  // Only the target type is new; the other properties of the pointer are carried over unchanged.
  return Omb_Absyn_pointer_type(nft, p->elt_tq, p->rgn, p->nullable, p->bounds, p->zero_term, p->ptrloc,
                                p->autoreleased, p->aqual);
}

// Current region: the special region variable that names the innermost lexical region, and the pass that replaces it in function bodies.
#include "currgn.h"

#include "kinds.h"
#include "list.h"
#include "tcutil.h"
#include "warn.h"

string_t Omb_CurRgn_curr_rgn_name = Omb_lit("`C");
// This variable and its type stay null until the first request. Omb_CurRgn_is_curr_rgn and
// Omb_CurRgn_instantiate read null as "not made yet" and do not create the variable themselves.
tvar_t Omb_CurRgn_curr_tvar = nullptr;
type_t Omb_CurRgn_curr_rgn_typ = nullptr;

namespace {
// A type held inside another (the type of a sizeof in an array bound) is
// met twice, so the last expression reported is kept and not reported again.
exp_t last_non_type_level = nullptr;
}  // namespace

// Clears the state carried from one run to the next. The next request then makes a new variable
// with a new id, and an expression of the new run is not compared with a pointer left from the old
// one, which could suppress its error.
void Omb_CurRgn_reset_run_state() {
  Omb_CurRgn_curr_tvar = nullptr;
  Omb_CurRgn_curr_rgn_typ = nullptr;
  last_non_type_level = nullptr;
}

// ---------------------------------------------------------------------------
// The special variable

tvar_t Omb_CurRgn_curr_rgn_tvar() {
  // Made at first use; until a reset, later calls return the same pointer. The name is copied to
  // the heap because the Tvar takes a pointer to it.
  if (Omb_CurRgn_curr_tvar == nullptr) {
    Omb_CurRgn_curr_tvar = Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(Omb_CurRgn_curr_rgn_name),
                                                   Omb_Tcutil_new_tvar_id(), Omb_Kinds_kind_to_bound(Omb_Kinds_ek),
                                                   static_cast<type_opt_t>(nullptr));
    // The type is set together with the variable, so once this function has returned, both globals
    // are filled.
    Omb_CurRgn_curr_rgn_typ = Omb_Absyn_var_type(Omb_CurRgn_curr_tvar);
  }
  return Omb_CurRgn_curr_tvar;
}

type_t Omb_CurRgn_curr_rgn_type() {
  // The stored type is replaced on each call. Recognise the special type by its variable, through
  // Omb_CurRgn_is_curr_rgn, rather than by comparing type pointers.
  Omb_CurRgn_curr_rgn_typ = Omb_Absyn_var_type(Omb_CurRgn_curr_rgn_tvar());
  return Omb_CurRgn_curr_rgn_typ;
}

// Before the special variable exists no variable is it.
bool Omb_CurRgn_is_curr_rgn(tvar_t v) {
  // The null test has to come first, since there is nothing to compare with before the variable is
  // made. Identity is decided by Omb_Absyn_tvar_cmp, not by pointer.
  return Omb_CurRgn_curr_tvar != nullptr && Omb_Absyn_tvar_cmp(v, Omb_CurRgn_curr_tvar) == 0;
}

bool Omb_CurRgn_is_not_curr_rgn(tvar_t v) { return !Omb_CurRgn_is_curr_rgn(v); }

namespace {

// Whether substituting for the special variable gives back t itself: t holds
// neither the variable nor a form the substitution rebuilds whatever it holds
// (a function type, an expression that is not a constant).
// It compresses the types the substitution would compress, in the same way.
bool kept_by_instantiation(type_t t0) {
  // The two answers do not carry the same weight. A wrong false costs a needless substitution,
  // while a wrong true would leave the special variable in a type that should have lost it. When a
  // case is added here, answer false in doubt.
  type_t t = Omb_Absyn_compress(t0);
  // An empty list counts as kept, so a type constructor without arguments passes.
  auto all = [](list_t<type_t> ts) {
    for (; ts; ts = ts->tl)
      if (!kept_by_instantiation(ts->hd)) return false;
    return true;
  };
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: return all(static_cast<Omb_Absyn_AppType *>(t)->args);
    // An unresolved variable has nothing to replace. If ref is still set after compressing, it is
    // not followed and the answer is false, which merely sends the caller to the real
    // substitution.
    case Omb_Absyn_Evar::tag_value: return static_cast<Omb_Absyn_Evar *>(t)->ref == nullptr;
    case Omb_Absyn_Cvar::tag_value: return static_cast<Omb_Absyn_Cvar *>(t)->ref == nullptr;
    // The one place where the special variable itself is found. A pointer whose region is the
    // special variable gets here through p->rgn, and the false travels up to the whole type.
    case Omb_Absyn_VarType::tag_value: return !Omb_CurRgn_is_curr_rgn(static_cast<Omb_Absyn_VarType *>(t)->tv);
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      return kept_by_instantiation(p->elt_type) && kept_by_instantiation(p->rgn) && kept_by_instantiation(p->bounds) &&
             kept_by_instantiation(p->zero_term) && kept_by_instantiation(p->autoreleased) &&
             kept_by_instantiation(p->aqual);
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      if (!kept_by_instantiation(a->elt_type)) return false;
      // A missing bound or a constant one is kept: int[] and int[4] both go on to the zero_term
      // test, while int[n] answers false.
      if (a->num_elts != nullptr && !Omb_Absyn_is<Omb_Absyn_Const_e>(a->num_elts->r)) return false;
      return kept_by_instantiation(a->zero_term);
    }
    case Omb_Absyn_AnonAggrType::tag_value:
      for (list_t<aggrfield_t> fs = static_cast<Omb_Absyn_AnonAggrType *>(t)->fields; fs; fs = fs->tl)
        if (fs->hd->requires_clause != nullptr || !kept_by_instantiation(fs->hd->type)) return false;
      return true;
    case Omb_Absyn_TypedefType::tag_value: return all(static_cast<Omb_Absyn_TypedefType *>(t)->args);
    case Omb_Absyn_ValueofType::tag_value:
      return Omb_Absyn_is<Omb_Absyn_Const_e>(static_cast<Omb_Absyn_ValueofType *>(t)->e->r);
    case Omb_Absyn_TypeofType::tag_value:
      return Omb_Absyn_is<Omb_Absyn_Const_e>(static_cast<Omb_Absyn_TypeofType *>(t)->e->r);
    // Function types and other forms not listed end here, so a function type nested in a parameter
    // or result sends the enclosing function to the full substitution.
    default: return false;
  }
}

// Whether the substitution of the special variable in f would make a copy
// equal to f in every part the call uses: the copy's parameter declarations
// are new, but without clauses nothing looks at them.
bool fn_kept_by_instantiation(Omb_Absyn_FnType *f) {
  const fn_info_t &i = f->i;
  // A function that binds type variables or has any clause is not examined further; the
  // substitution handles it. Past this test only plain types remain to be looked at.
  if (i.tvars != nullptr || i.effconstr != nullptr || i.checks_clause != nullptr || i.requires_clause != nullptr ||
      i.ensures_clause != nullptr || i.throws_clause != nullptr)
    return false;
  for (auto a = i.args; a; a = a->tl)
    if (!kept_by_instantiation(a->hd->f2)) return false;
  if (i.effect != nullptr && !kept_by_instantiation(i.effect)) return false;
  if (i.vararg_info != nullptr && !kept_by_instantiation(i.vararg_info->type)) return false;
  for (auto q = i.qual_bnd; q; q = q->tl)
    if (!kept_by_instantiation(q->hd->f0) || !kept_by_instantiation(q->hd->f1)) return false;
  // Entries of this list may be null, and such an entry has no type to look at.
  for (auto v = i.arg_vardecls; v; v = v->tl)
    if (v->hd != nullptr && !kept_by_instantiation(v->hd->type)) return false;
  if (i.return_value != nullptr && !kept_by_instantiation(i.return_value->type)) return false;
  return kept_by_instantiation(i.ret_type);
}

}  // namespace

type_t Omb_CurRgn_instantiate(type_t t, type_t r) {
  // The function is looked for behind compression, but every early return gives back the caller's
  // own t, so an unchanged type keeps its identity.
  auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(t));
  if (f == nullptr || Omb_CurRgn_curr_tvar == nullptr) return t;
  // Most functions never name the special variable: their type serves as it is.
  if (fn_kept_by_instantiation(f)) return t;
  // A list with a single pair: the special variable stands for r. For a function that takes and
  // returns a pointer into the special region, the result then points into r, while the parameter
  // goes back to its original type below.
  Omb_Tcutil_inst_t inst =
      Omb_List_list<Omb_Core_pair<tvar_t, type_t> *>(Omb_new<Omb_Core_pair<tvar_t, type_t>>(Omb_CurRgn_curr_tvar, r));
  type_t s = Omb_Tcutil_substitute(inst, f);
  auto *g = Omb_Absyn_dyn<Omb_Absyn_FnType>(s);
  // The parameter list is written into g further down, so g must be a node other than f. If the
  // substitution gave f back or something that is not a function, t is returned untouched.
  if (g == nullptr || g == f) return t;
  // The parameters keep the special variable: the caller's region does not reach them.
  g->i.args = f->i.args;
  return g;
}

// ---------------------------------------------------------------------------
// Checks and the instantiation

void Omb_CurRgn_subst_inst(Omb_CurRgn_inst_t inst, tvar_t v, type_t t) {
  // Overwrites the entry in place, so every environment that shares this list sees the new type at
  // once. Whoever changes it for a limited scope has to put the old type back. Only the first
  // match is changed, and a list without v, such as the null one used at top level, stays as it
  // is.
  for (; inst; inst = inst->tl)
    if (Omb_Absyn_tvar_cmp(inst->hd->f0, v) == 0) {
      inst->hd->f1 = t;
      return;
    }
}

void Omb_CurRgn_check_tvar(seg_t loc, tvar_t v) {
  // For places that bind a type variable: the special one may not be bound again. The error is
  // reported and the walk goes on.
  if (Omb_CurRgn_is_curr_rgn(v)) Omb_Warn_err2(loc, "Cannot abstract special type variable ", v);
}

void Omb_CurRgn_check_tvars(seg_t loc, list_t<tvar_t> vs) {
  for (; vs; vs = vs->tl) Omb_CurRgn_check_tvar(loc, vs->hd);
}

namespace {

// Both helpers return a new environment by value, but inst is still the same shared list. Only the
// flag differs: false lets types be substituted, true makes any use of the special variable in a
// visited type an error.
Omb_CurRgn_env_t below(Omb_CurRgn_env_t env) { return {env.inst, false}; }
Omb_CurRgn_env_t top(Omb_CurRgn_env_t env) { return {env.inst, true}; }

// Below the top level, whether the type t held by a node may be substituted;
// when it holds an expression that is not type-level, that is reported and
// the type is left as written.

bool substitutable(Omb_CurRgn_env_t env, type_t t) {
  // At top level nothing is substituted, and the test for expressions that are not type-level is
  // skipped as well.
  if (env.toplevel) return false;
  exp_t bad = Omb_Tcutil_non_type_level_in_type(t);
  if (bad == nullptr) return true;
  // Only the latest expression is remembered, by pointer. Meeting A, A, B gives two errors, but A,
  // B, A gives three. A type without such an expression leaves the memory alone, so A, then a good
  // type, then A again gives one.
  if (bad != last_non_type_level) Omb_Warn_err2(bad->loc, "expression inside type is not type-level: ", bad);
  last_non_type_level = bad;
  return false;
}

// Visits a type held by a node and gives back what the node should hold.
type_t subst_type(seg_t loc, Omb_CurRgn_env_t env, type_t t) {
  if (t == nullptr) return t;
  // The visit comes first: it rewrites the expressions nested in t in place, such as an array
  // bound, and reports the special variable at top level. It returns nothing, so the change to t
  // itself comes from the substitution on the next line, and the caller must store the result.
  Omb_CurRgn_rgnsubtype(loc, env, t);
  return substitutable(env, t) ? Omb_Tcutil_substitute_nofun(env.inst, t) : t;
}

void subst_types(seg_t loc, Omb_CurRgn_env_t env, types_t ts) {
  // Writes into the cells of the list, so the node that owns it needs no update.
  for (; ts; ts = ts->tl) ts->hd = subst_type(loc, env, ts->hd);
}

void subst_vardecl_type(seg_t loc, Omb_CurRgn_env_t env, vardecl_t vd) {
  if (vd != nullptr && vd->type != nullptr) vd->type = subst_type(loc, env, vd->type);
}

void visit_fields(seg_t loc, Omb_CurRgn_env_t env, list_t<aggrfield_t> fs) {
  // Field types are visited but not replaced. What can change here is inside the expressions they
  // hold and in the requires clauses.
  for (; fs; fs = fs->tl) {
    Omb_CurRgn_rgnsubtype(loc, env, fs->hd->type);
    Omb_CurRgn_rgnsubexpopt(env, fs->hd->requires_clause);
  }
}

void visit_typedefdecl(seg_t loc, Omb_CurRgn_env_t env, typedefdecl_t td) {
  // The variables are checked even when the typedef has no definition, in which case there is
  // nothing else to visit.
  Omb_CurRgn_check_tvars(loc, td->tvs);
  if (td->defn != nullptr) Omb_CurRgn_rgnsubtype(loc, env, td->defn);
}

}  // namespace

// ---------------------------------------------------------------------------
// Types

void Omb_CurRgn_rgnsubtypes(seg_t loc, Omb_CurRgn_env_t env, types_t ts) {
  for (; ts; ts = ts->tl) Omb_CurRgn_rgnsubtype(loc, env, ts->hd);
}

void Omb_CurRgn_rgnsubtype(seg_t loc, Omb_CurRgn_env_t env, type_t t) {
  // Null is accepted, and the cases below rely on it: an unresolved Evar or Cvar passes its null
  // ref straight back in.
  if (t == nullptr) return;
  t = Omb_Absyn_compress(t);
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value:
      Omb_CurRgn_rgnsubtypes(loc, env, static_cast<Omb_Absyn_AppType *>(t)->args);
      return;
    case Omb_Absyn_TypedefType::tag_value:
      Omb_CurRgn_rgnsubtypes(loc, env, static_cast<Omb_Absyn_TypedefType *>(t)->args);
      return;
    case Omb_Absyn_Evar::tag_value: Omb_CurRgn_rgnsubtype(loc, env, static_cast<Omb_Absyn_Evar *>(t)->ref); return;
    case Omb_Absyn_Cvar::tag_value: Omb_CurRgn_rgnsubtype(loc, env, static_cast<Omb_Absyn_Cvar *>(t)->ref); return;
    case Omb_Absyn_VarType::tag_value:
      // In a function body the special variable is legal here and is left for the caller, usually
      // subst_type, to replace. At top level there is no enclosing region it could name, so it is
      // an error.
      if (env.toplevel) Omb_CurRgn_check_tvar(loc, static_cast<Omb_Absyn_VarType *>(t)->tv);
      return;
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      Omb_CurRgn_rgnsubtype(loc, env, p->elt_type);
      Omb_CurRgn_rgnsubtype(loc, env, p->rgn);
      Omb_CurRgn_rgnsubtype(loc, env, p->bounds);
      Omb_CurRgn_rgnsubtype(loc, env, p->zero_term);
      Omb_CurRgn_rgnsubtype(loc, env, p->autoreleased);
      return;
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      Omb_CurRgn_rgnsubtype(loc, env, a->elt_type);
      Omb_CurRgn_rgnsubexpopt(env, a->num_elts);
      Omb_CurRgn_rgnsubtype(loc, env, a->zero_term);
      return;
    }
    // Function types are not entered, so the special variable may appear in a signature even at
    // top level. Omb_CurRgn_instantiate replaces it there when it is given a region.
    case Omb_Absyn_FnType::tag_value: return;
    case Omb_Absyn_AnonAggrType::tag_value:
      visit_fields(loc, env, static_cast<Omb_Absyn_AnonAggrType *>(t)->fields);
      return;
    case Omb_Absyn_ValueofType::tag_value:
      Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_ValueofType *>(t)->e);
      return;
    case Omb_Absyn_TypeofType::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_TypeofType *>(t)->e); return;
    case Omb_Absyn_TypeDeclType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypeDeclType *>(t);
      // The result slot is filled only by type checking, which runs after this pass.
      if (td->result != nullptr)
        Omb___assert_fail(Omb_lit("topt == NULL"), Omb_cstring(__FILE__), static_cast<unsigned>(__LINE__));
      // Struct-like and datatype declarations are walked with the location of the inner
      // declaration, so errors point at it rather than at the type around it. Other kinds of
      // declaration are passed over.
      raw_type_decl_t r = td->decl->r;
      if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggr_td>(r))
        Omb_CurRgn_rgnsubaggrdecl(td->decl->loc, env, a->ad);
      else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Datatype_td>(r))
        Omb_CurRgn_rgnsubdtdecl(td->decl->loc, env, d->tud);
      return;
    }
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Expressions

void Omb_CurRgn_rgnsubexpopt(Omb_CurRgn_env_t env, exp_opt_t e) {
  if (e != nullptr) Omb_CurRgn_rgnsubexp(env, e);
}

void Omb_CurRgn_rgnsubds(Omb_CurRgn_env_t env, Omb_Absyn_dexps_t ds) {
  // Only the expression of each pair is walked; the designators in f0 are not.
  for (; ds; ds = ds->tl) Omb_CurRgn_rgnsubexp(env, ds->hd->f1);
}

namespace {
void subexps(Omb_CurRgn_env_t env, list_t<exp_t> es) {
  for (; es; es = es->tl) Omb_CurRgn_rgnsubexp(env, es->hd);
}
}  // namespace

void Omb_CurRgn_rgnsubexp(Omb_CurRgn_env_t env, exp_t e) {
  // The tree is edited in place: nodes stay, and the types stored in them are replaced. Tag and
  // casts below use this saved r, because the valueof case may give e another raw expression
  // before the switch ends.
  raw_exp_t r = e->r;
  seg_t loc = e->loc;
  switch (r->tag) {
    // Leaves break instead of returning, so that a type already recorded on them is still handled
    // after the switch. A new case should do the same.
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Pragma_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value:
    case Omb_Absyn_Asm_e::tag_value: break;
    case Omb_Absyn_Primop_e::tag_value: subexps(env, static_cast<Omb_Absyn_Primop_e *>(r)->es); break;
    case Omb_Absyn_Datatype_e::tag_value: subexps(env, static_cast<Omb_Absyn_Datatype_e *>(r)->es); break;
    case Omb_Absyn_FnCall_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_FnCall_e *>(r);
      subexps(env, c->args);
      Omb_CurRgn_rgnsubexp(env, c->f);
      break;
    }
    case Omb_Absyn_AssignOp_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_AssignOp_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e1);
      Omb_CurRgn_rgnsubexp(env, x->e2);
      break;
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_And_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e1);
      Omb_CurRgn_rgnsubexp(env, x->e2);
      break;
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Or_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e1);
      Omb_CurRgn_rgnsubexp(env, x->e2);
      break;
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_SeqExp_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e1);
      Omb_CurRgn_rgnsubexp(env, x->e2);
      break;
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Subscript_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e1);
      Omb_CurRgn_rgnsubexp(env, x->e2);
      break;
    }
    case Omb_Absyn_Swap_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Swap_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e1);
      Omb_CurRgn_rgnsubexp(env, x->e2);
      break;
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Conditional_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e1);
      Omb_CurRgn_rgnsubexp(env, x->e2);
      Omb_CurRgn_rgnsubexp(env, x->e3);
      break;
    }
    case Omb_Absyn_Increment_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Increment_e *>(r)->e); break;
    case Omb_Absyn_Throw_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Throw_e *>(r)->e); break;
    case Omb_Absyn_NoInstantiate_e::tag_value:
      Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
      break;
    case Omb_Absyn_Address_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Address_e *>(r)->e); break;
    case Omb_Absyn_Sizeofexp_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e); break;
    case Omb_Absyn_Deref_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Deref_e *>(r)->e); break;
    case Omb_Absyn_AggrMember_e::tag_value:
      Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_AggrMember_e *>(r)->e);
      break;
    case Omb_Absyn_AggrArrow_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_AggrArrow_e *>(r)->e); break;
    case Omb_Absyn_TagCheck_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_TagCheck_e *>(r)->e); break;
    case Omb_Absyn_Extension_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Extension_e *>(r)->e); break;
    case Omb_Absyn_Assert_e::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Assert_e *>(r)->e); break;
    case Omb_Absyn_Assert_false_e::tag_value:
      Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Assert_false_e *>(r)->e);
      break;
    case Omb_Absyn_Instantiate_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Instantiate_e *>(r);
      // The explicit type arguments are replaced before the instantiated expression is walked. The
      // two do not depend on each other, so the order matters only for the order of errors.
      subst_types(loc, env, x->ts);
      Omb_CurRgn_rgnsubexp(env, x->e);
      break;
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Cast_e *>(r);
      x->t = subst_type(loc, env, x->t);
      Omb_CurRgn_rgnsubexp(env, x->e);
      break;
    }
    case Omb_Absyn_Sizeoftype_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Sizeoftype_e *>(r);
      x->t = subst_type(loc, env, x->t);
      break;
    }
    case Omb_Absyn_Offsetof_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Offsetof_e *>(r);
      x->t = subst_type(loc, env, x->t);
      break;
    }
    case Omb_Absyn_New_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_New_e *>(r);
      // The region and the qualifier may be absent and go through the null-tolerant call, while
      // the initializer must be present.
      Omb_CurRgn_rgnsubexpopt(env, x->rgn);
      Omb_CurRgn_rgnsubexpopt(env, x->aqual);
      Omb_CurRgn_rgnsubexp(env, x->init);
      break;
    }
    case Omb_Absyn_CompoundLit_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_CompoundLit_e *>(r);
      // Only f2 of the pair is a type. Without info the literal has no type to replace, but its
      // initializers are still walked.
      if (x->info != nullptr) x->info->f2 = subst_type(loc, env, x->info->f2);
      Omb_CurRgn_rgnsubds(env, x->dles);
      break;
    }
    case Omb_Absyn_Array_e::tag_value: Omb_CurRgn_rgnsubds(env, static_cast<Omb_Absyn_Array_e *>(r)->dles); break;
    case Omb_Absyn_UnresolvedMem_e::tag_value:
      Omb_CurRgn_rgnsubds(env, static_cast<Omb_Absyn_UnresolvedMem_e *>(r)->dles);
      break;
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Comprehension_e *>(r);
      Omb_CurRgn_rgnsubexp(env, x->bound);
      Omb_CurRgn_rgnsubexp(env, x->body);
      break;
    }
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r);
      x->t = subst_type(loc, env, x->t);
      Omb_CurRgn_rgnsubexp(env, x->bound);
      break;
    }
    case Omb_Absyn_Aggregate_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Aggregate_e *>(r);
      subst_types(loc, env, x->ts);
      Omb_CurRgn_rgnsubds(env, x->dles);
      break;
    }
    case Omb_Absyn_AnonStruct_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_AnonStruct_e *>(r);
      if (x->t != nullptr) x->t = subst_type(loc, env, x->t);
      Omb_CurRgn_rgnsubds(env, x->dles);
      break;
    }
    case Omb_Absyn_Malloc_e::tag_value: {
      // A malloc in a top-level initializer is walked like any other top-level
      // expression (checked, not substituted); declaration checking rejects it
      // as a non-constant initializer.
      malloc_info_t &mi = static_cast<Omb_Absyn_Malloc_e *>(r)->mi;
      Omb_CurRgn_rgnsubexpopt(env, mi.rgn);
      Omb_CurRgn_rgnsubexpopt(env, mi.aqual);
      // elt_type points to a slot that holds the type. The slot is written, not the pointer, so
      // anything else that shares the slot sees the new type.
      if (mi.elt_type != nullptr) mi.elt_type->v = subst_type(loc, env, mi.elt_type->v);
      Omb_CurRgn_rgnsubexp(env, mi.num_elts);
      break;
    }
    // The environment is passed on unchanged, flag included, so a statement expression inside a
    // top-level initializer is still checked rather than substituted.
    case Omb_Absyn_StmtExp_e::tag_value: Omb_CurRgn_rgnsubstmt(env, static_cast<Omb_Absyn_StmtExp_e *>(r)->s); break;
    case Omb_Absyn_Valueof_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Valueof_e *>(r);
      // This spells out what subst_type does, because the case needs both the old and the new type
      // to see whether the substitution changed anything.
      Omb_CurRgn_rgnsubtype(loc, env, x->t);
      if (substitutable(env, x->t)) {
        type_t s = Omb_Tcutil_substitute_nofun(env.inst, x->t);
        // Only a changed type is opened. If the result is the same pointer, vt stays null and the
        // node keeps its valueof form, even when its type is already a valueof_t.
        auto *vt = s != x->t ? Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(s)) : nullptr;
        if (vt != nullptr) {
          // valueof(valueof_t(e')) is e' itself.
          e->r = vt->e->r;
          // The recorded type and the annotation move along with the raw expression so that they
          // describe it, while e keeps its own location. The new topt then passes through the step
          // after the switch like any other.
          e->topt = vt->e->topt;
          e->annot = vt->e->annot;
        } else {
          x->t = s;
        }
      }
      break;
    }
    default: break;
  }
  // Runs after the children and after the valueof case, so it works on the type e ends up with. A
  // null topt means no type is recorded yet.
  if (e->topt != nullptr) e->topt = subst_type(loc, env, e->topt);
}

// ---------------------------------------------------------------------------
// Patterns

void Omb_CurRgn_rgnsubpat(Omb_CurRgn_env_t env, pat_t p) {
  // Patterns belong to function bodies; a top-level let (which name binding
  // rejects) is walked the same way, with nothing to substitute.
  env = below(env);
  raw_pat_t r = p->r;
  seg_t loc = p->loc;
  switch (r->tag) {
    case Omb_Absyn_Var_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_Var_p *>(r);
      // The variable's type is replaced before the nested pattern is walked. A null declaration,
      // or one without a type, is left alone.
      subst_vardecl_type(loc, env, x->vd);
      Omb_CurRgn_rgnsubpat(env, x->p);
      return;
    }
    case Omb_Absyn_Reference_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_Reference_p *>(r);
      subst_vardecl_type(loc, env, x->vd);
      Omb_CurRgn_rgnsubpat(env, x->p);
      return;
    }
    case Omb_Absyn_AliasVar_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_AliasVar_p *>(r);
      // The pattern introduces this type variable, so it is checked as a binder. The same holds
      // for the tag variable and the existential variables in the cases below.
      Omb_CurRgn_check_tvar(loc, x->tv);
      subst_vardecl_type(loc, env, x->vd);
      return;
    }
    case Omb_Absyn_TagInt_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_TagInt_p *>(r);
      subst_vardecl_type(loc, env, x->vd);
      Omb_CurRgn_check_tvar(loc, x->tv);
      return;
    }
    case Omb_Absyn_Pointer_p::tag_value: Omb_CurRgn_rgnsubpat(env, static_cast<Omb_Absyn_Pointer_p *>(r)->p); return;
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *x = static_cast<Omb_Absyn_Aggr_p *>(r);
      Omb_CurRgn_check_tvars(loc, x->exist_tvars);
      for (list_t<Omb_Absyn_dpat_t> l = x->dlps; l; l = l->tl) Omb_CurRgn_rgnsubpat(env, l->hd->f1);
      return;
    }
    case Omb_Absyn_Datatype_p::tag_value:
      for (list_t<pat_t> l = static_cast<Omb_Absyn_Datatype_p *>(r)->ps; l; l = l->tl) Omb_CurRgn_rgnsubpat(env, l->hd);
      return;
    case Omb_Absyn_UnknownCall_p::tag_value:
      for (list_t<pat_t> l = static_cast<Omb_Absyn_UnknownCall_p *>(r)->ps; l; l = l->tl)
        Omb_CurRgn_rgnsubpat(env, l->hd);
      return;
    case Omb_Absyn_Exp_p::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Exp_p *>(r)->e); return;
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Statements

namespace {
void subclauses(Omb_CurRgn_env_t env, list_t<switch_clause_t> scs) {
  // Each clause starts with the same current region as the one before it, because a region block
  // in a body restores inst when it ends.
  for (; scs; scs = scs->tl) {
    Omb_CurRgn_rgnsubpat(env, scs->hd->pattern);
    Omb_CurRgn_rgnsubexpopt(env, scs->hd->where_clause);
    Omb_CurRgn_rgnsubstmt(env, scs->hd->body);
  }
}
}  // namespace

void Omb_CurRgn_rgnsubstmt(Omb_CurRgn_env_t env, stmt_t s) {
  // The walk may go in any order among sibling statements without changing the substitution: a
  // region declaration holds the statements of its scope in itself, so its change to inst has been
  // undone by the time a sibling is reached. Keep that true when adding a case.
  raw_stmt_t r = s->r;
  switch (r->tag) {
    case Omb_Absyn_Exp_s::tag_value: Omb_CurRgn_rgnsubexp(env, static_cast<Omb_Absyn_Exp_s *>(r)->e); return;
    case Omb_Absyn_Seq_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Seq_s *>(r);
      Omb_CurRgn_rgnsubstmt(env, x->s1);
      Omb_CurRgn_rgnsubstmt(env, x->s2);
      return;
    }
    case Omb_Absyn_Return_s::tag_value: Omb_CurRgn_rgnsubexpopt(env, static_cast<Omb_Absyn_Return_s *>(r)->e); return;
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e);
      Omb_CurRgn_rgnsubstmt(env, x->s1);
      Omb_CurRgn_rgnsubstmt(env, x->s2);
      return;
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_While_s *>(r);
      Omb_CurRgn_rgnsubexp(env, x->cond);
      Omb_CurRgn_rgnsubstmt(env, x->body);
      return;
    }
    case Omb_Absyn_For_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_For_s *>(r);
      Omb_CurRgn_rgnsubexp(env, x->init);
      Omb_CurRgn_rgnsubexp(env, x->cond);
      Omb_CurRgn_rgnsubexp(env, x->incr);
      Omb_CurRgn_rgnsubstmt(env, x->body);
      return;
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Do_s *>(r);
      Omb_CurRgn_rgnsubexp(env, x->cond);
      Omb_CurRgn_rgnsubstmt(env, x->body);
      return;
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Switch_s *>(r);
      Omb_CurRgn_rgnsubexp(env, x->e);
      subclauses(env, x->scs);
      return;
    }
    case Omb_Absyn_TryCatch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_TryCatch_s *>(r);
      Omb_CurRgn_rgnsubstmt(env, x->body);
      subclauses(env, x->scs);
      return;
    }
    case Omb_Absyn_Fallthru_s::tag_value: subexps(env, static_cast<Omb_Absyn_Fallthru_s *>(r)->es); return;
    case Omb_Absyn_Label_s::tag_value: Omb_CurRgn_rgnsubstmt(env, static_cast<Omb_Absyn_Label_s *>(r)->s); return;
    case Omb_Absyn_Decl_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Decl_s *>(r);
      // A region declaration is handled here and not in Omb_CurRgn_rgnsubdecl because the region
      // is current only for the statement x->s, which the declaration alone does not hold.
      if (auto *rd = Omb_Absyn_dyn<Omb_Absyn_Region_d>(x->d->r)) {
        Omb_CurRgn_check_tvar(x->d->loc, rd->tv);
        // Opening an existing region does not change what the special variable stands for: both
        // the opened expression and the block see the enclosing region.
        if (rd->open_exp != nullptr) {
          Omb_CurRgn_rgnsubexp(env, rd->open_exp);
          Omb_CurRgn_rgnsubstmt(env, x->s);
          return;
        }
        // Within the block the current region is the new one; after it, the
        // enclosing region is current again.
        type_t outer = nullptr;
        // The old entry must be read before it is overwritten. With region r1 around region r2,
        // the entry starts as the special variable itself, becomes r1, then r2 inside the inner
        // block, returns to r1 when that block ends, and to the special variable when the outer
        // one does. Types take whatever value the entry has when they are visited.
        for (Omb_CurRgn_inst_t l = env.inst; l; l = l->tl)
          if (Omb_Absyn_tvar_cmp(l->hd->f0, Omb_CurRgn_curr_rgn_tvar()) == 0) {
            outer = l->hd->f1;
            break;
          }
        Omb_CurRgn_subst_inst(env.inst, Omb_CurRgn_curr_rgn_tvar(), Omb_Absyn_var_type(rd->tv));
        Omb_CurRgn_rgnsubstmt(env, x->s);
        // outer is null only if the list had no usable entry for the special variable, and then
        // there is no earlier type to put back.
        if (outer != nullptr) Omb_CurRgn_subst_inst(env.inst, Omb_CurRgn_curr_rgn_tvar(), outer);
        return;
      }
      // An ordinary declaration is handled before the statements in its scope and leaves the
      // current region as it was.
      Omb_CurRgn_rgnsubdecl(env, x->d);
      Omb_CurRgn_rgnsubstmt(env, x->s);
      return;
    }
    default: return;  // skip, break, continue, goto
  }
}

// ---------------------------------------------------------------------------
// Declarations

void Omb_CurRgn_rgnsubaggrdecl(seg_t loc, Omb_CurRgn_env_t env, aggrdecl_t ad) {
  // A type definition binds its own variables, so it is walked as at the top
  // level, also when a function body holds one (name binding rejects those).
  env = top(env);
  Omb_CurRgn_check_tvars(loc, ad->tvs);
  aggrdecl_impl_t impl = ad->impl;
  // A declaration without a body ends here, with only its parameters checked.
  if (impl == nullptr) return;
  Omb_CurRgn_check_tvars(loc, impl->exist_vars);
  // Each form names one or two types, and these are visited just to report the special variable. A
  // constraint of another form is passed over.
  for (list_t<effconstr_t> l = impl->effconstr; l; l = l->tl) {
    effconstr_t ec = l->hd;
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(ec)) {
      Omb_CurRgn_rgnsubtype(loc, env, s->t);
    } else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(ec)) {
      Omb_CurRgn_rgnsubtype(loc, env, d->t1);
      Omb_CurRgn_rgnsubtype(loc, env, d->t2);
    } else if (auto *b = Omb_Absyn_dyn<Omb_Absyn_Subset_ec>(ec)) {
      Omb_CurRgn_rgnsubtype(loc, env, b->t1);
      Omb_CurRgn_rgnsubtype(loc, env, b->t2);
    }
  }
  visit_fields(loc, env, impl->fields);
}

void Omb_CurRgn_rgnsubdtdecl(seg_t loc, Omb_CurRgn_env_t env, datatypedecl_t tud) {
  // As with aggregates, the definition is walked at top level whatever the caller's flag, so the
  // special variable in a constructor's argument type is an error.
  env = top(env);
  Omb_CurRgn_check_tvars(loc, tud->tvs);
  // Null means the constructors are not given here. An empty list is different: it passes this
  // test and the loop does nothing.
  if (tud->fields == nullptr) return;
  for (list_t<datatypefield_t> fs = tud->fields->v; fs; fs = fs->tl)
    for (list_t<Omb_Absyn_tqtype_t> ts = fs->hd->typs; ts; ts = ts->tl) Omb_CurRgn_rgnsubtype(loc, env, ts->hd->f1);
}

void Omb_CurRgn_rgnsubdecl(Omb_CurRgn_env_t env, decl_t d) {
  raw_decl_t r = d->r;
  seg_t loc = d->loc;
  switch (r->tag) {
    case Omb_Absyn_Var_d::tag_value: {
      vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(r)->vd;
      // The initializer is walked before the declared type is replaced. At top level subst_type
      // gives the same type back, so the assignment changes nothing.
      Omb_CurRgn_rgnsubexpopt(env, vd->initializer);
      vd->type = subst_type(loc, env, vd->type);
      return;
    }
    case Omb_Absyn_Fn_d::tag_value: {
      // The caller's env is not used for a function: its body gets its own list and a false flag,
      // so a region change in one body cannot reach another. The signature is not visited, which
      // leaves the special variable in it for Omb_CurRgn_instantiate.
      fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(r)->fd;
      // Each body starts with the special variable standing for itself.
      Omb_CurRgn_inst_t inst = Omb_List_list<Omb_Core_pair<tvar_t, type_t> *>(
          Omb_new<Omb_Core_pair<tvar_t, type_t>>(Omb_CurRgn_curr_rgn_tvar(), Omb_CurRgn_curr_rgn_typ));
      // With the starting entry the special variable maps to itself, so types outside any region
      // block keep it. The entry must exist all the same, since Omb_CurRgn_subst_inst can
      // overwrite an entry but not add one. A prototype has no body to walk.
      if (fd->body != nullptr) Omb_CurRgn_rgnsubstmt({inst, false}, fd->body);
      return;
    }
    case Omb_Absyn_Let_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_Let_d *>(r);
      // The pattern call clears the flag only in its own copy of env, so the expression is still
      // walked with the caller's flag.
      Omb_CurRgn_rgnsubpat(env, x->p);
      Omb_CurRgn_rgnsubexp(env, x->e);
      return;
    }
    case Omb_Absyn_Letv_d::tag_value:
      for (list_t<vardecl_t> l = static_cast<Omb_Absyn_Letv_d *>(r)->vds; l; l = l->tl)
        subst_vardecl_type(loc, env, l->hd);
      return;
    case Omb_Absyn_Aggr_d::tag_value:
      Omb_CurRgn_rgnsubaggrdecl(loc, env, static_cast<Omb_Absyn_Aggr_d *>(r)->ad);
      return;
    case Omb_Absyn_Datatype_d::tag_value:
      Omb_CurRgn_rgnsubdtdecl(loc, env, static_cast<Omb_Absyn_Datatype_d *>(r)->tud);
      return;
    case Omb_Absyn_Typedef_d::tag_value:
      // top(env) is passed because visit_typedefdecl, unlike the aggregate and datatype walks,
      // does not set the flag itself.
      visit_typedefdecl(loc, top(env), static_cast<Omb_Absyn_Typedef_d *>(r)->td);
      return;
    case Omb_Absyn_Namespace_d::tag_value:
      // Namespace and using blocks add no scope for regions: their declarations are walked with
      // the same list and the same flag.
      Omb_CurRgn_rgnsubdecls(env, static_cast<Omb_Absyn_Namespace_d *>(r)->decls);
      return;
    case Omb_Absyn_Using_d::tag_value: Omb_CurRgn_rgnsubdecls(env, static_cast<Omb_Absyn_Using_d *>(r)->decls); return;
    case Omb_Absyn_Region_d::tag_value:
      // The grammar takes a region declaration at top level and binding
      // passes it on; type checking, which comes after this pass, is where
      // it is refused, so this pass reports it in the same words instead of
      // ending on an internal error.
      Omb_Warn_err2(loc, "top level region declarations are not implemented");
      return;
    default: return;  // enums, extern "C" blocks and the porting markers
  }
}

void Omb_CurRgn_rgnsubdecls(Omb_CurRgn_env_t env, list_t<decl_t> ds) {
  for (; ds; ds = ds->tl) Omb_CurRgn_rgnsubdecl(env, ds->hd);
}

// Entry point for a whole program. The type is made first because the function case reads
// Omb_CurRgn_curr_rgn_typ beside a call that could create it, and C++ does not fix which argument
// is evaluated first. The list is null at top level, where nothing is substituted; each function
// body brings its own.
void Omb_CurRgn_adjust_all(list_t<decl_t> decls) {
  (void)Omb_CurRgn_curr_rgn_type();
  Omb_CurRgn_rgnsubdecls({nullptr, true}, decls);
}

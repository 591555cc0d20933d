// Translation to C: the pattern variables of a clause copied into temporaries, and where clauses rewritten to read them.
#include "kinds.h"
#include "list.h"
#include "tcutil.h"
#include "toc_parts.h"

namespace {

// Each call builds a new expression node, so one use of a temporary can be rewritten in place
// without changing another. The type is filled in by hand because code such as
// Omb_Toc_ptr_use_to_c throws when topt is null.
exp_t temp_ref(vardecl_t t) {
  exp_t e = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(t), 0);
  e->topt = t->type;
  return e;
}

stmt_t assign_temp(vardecl_t t, exp_t value) { return Omb_Absyn_assign_stmt(temp_ref(t), value, 0); }

// Compares addresses, so it is true for the shared wildcard object and for no other Wild_p.
// Callers use it to skip an argument before pat_type is reached, which throws on a pattern without
// a type.
bool is_wild(pat_t p) { return p->r == &Omb_Absyn_Wild_p_val; }

type_t pat_type(pat_t p) {
  if (p->topt == nullptr) throw Omb_Null_Exception();
  return p->topt;
}

// The temporary of pattern variable x, whose C type is ctype: a temporary of
// an earlier clause when its type allows and this clause does not use it yet,
// else a new one. The cast flag of a new temporary is set by the caller.
Omb_Toc_PatVarBinding *choose_temp(region_t rgn, Omb_Toc_bindings_t *bindings, Omb_Toc_varmap_t map, vardecl_t x,
                                   type_t ctype, bool *fresh) {
  // Two variables of one clause hold their values at the same time, so they can't share a
  // temporary, while variables of different clauses can. If map offers just one void* temporary t
  // and the clause binds char *a and then int *b, a takes t, and b finds t in use and gets a new
  // temporary.
  for (auto *l = map; l; l = l->tl) {
    vardecl_t t = l->hd->f1;
    if (Omb_Toc_is_usuable_type(ctype, t->type) && !Omb_Toc_vd_in_use(t, *bindings)) {
      auto *b = Omb_rnew<Omb_Toc_PatVarBinding>(rgn, x, t, ctype, false);
      *bindings = Omb_List_rcons(rgn, b, *bindings);
      *fresh = false;
      return b;
    }
  }
  // An unqualified pointer is stored as void*, which lets a later clause reuse the temporary for a
  // pointer to something else. Any other type keeps ctype, and the temporary then serves again
  // just for an equal type.
  type_t tt = Omb_Toc_can_use_voidstar(ctype) ? Omb_Toc_void_star_type() : ctype;
  vardecl_t t = Omb_Absyn_new_vardecl(0, Omb_Toc_temp_var(), tt, nullptr, nullptr);
  // The append goes through the caller's pointer, so the patterns still to be visited in this
  // clause see that t is taken. It also keeps the bindings in the order in which the variables are
  // met.
  auto *b = Omb_rnew<Omb_Toc_PatVarBinding>(rgn, x, t, ctype, false);
  *bindings = Omb_List_rcons(rgn, b, *bindings);
  *fresh = true;
  return b;
}

// For reference and tag-integer patterns, a new temporary of type void* is
// cast back when the variable is declared.
Omb_Toc_PatVarBinding *choose_cast_temp(region_t rgn, Omb_Toc_bindings_t *bindings, Omb_Toc_varmap_t map, vardecl_t x) {
  bool fresh = false;
  Omb_Toc_PatVarBinding *b = choose_temp(rgn, bindings, map, x, Omb_Toc_typ_to_c_array(x->type), &fresh);
  if (fresh) b->cast = Omb_Toc_is_void_star(b->temp->type);
  return b;
}

// Handles a variable that also names a sub-pattern: the whole value is stored first, then the
// sub-pattern is taken apart from the same path, not from the temporary. The path is copied for
// the assignment because it is used again below, and expression nodes are changed in place
// elsewhere.
stmt_t var_pat(region_t rgn, Omb_Toc_env_t env, Omb_Toc_bindings_t *bindings, Omb_Toc_varmap_t map, exp_t path,
               vardecl_t x, pat_t sub) {
  bool fresh = false;
  Omb_Toc_PatVarBinding *b = choose_temp(rgn, bindings, map, x, Omb_Toc_typ_to_c_array(x->type), &fresh);
  stmt_t s = assign_temp(b->temp, Omb_Absyn_copy_exp(path));
  return Omb_Toc_seq_stmt_opt(s, Omb_Toc_extract_pattern_vars(rgn, env, bindings, map, path, sub));
}

// A datatype constructor's struct is named by joining the constructor's name with that of its
// datatype, so both declarations are needed to find it.
type_t field_struct_ptr(datatypedecl_t d, datatypefield_t f) {
  return Omb_Absyn_cstar_type(Omb_Absyn_strctq(Omb_Toc_collapse_qvars(f->name, d->name)), Omb_Toc_mt_tq);
}

// The argument patterns of a datatype value reached through a pointer: the
// value is the field's struct, whose members f1, f2, ... hold the arguments.
bool is_c_aggr(type_t t) {
  return Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t) != nullptr || Omb_Absyn_is<Omb_Absyn_AnonAggrType>(t);
}

// Whether the declared member type is, in C, another struct or union than ct.
bool other_c_aggr(type_t declared, type_t ct) {
  // The declared type is translated here, while ct must already be a C type. Both have to be
  // aggregates: for a scalar on either side the answer is false, and the caller reads the member
  // without going through its address.
  type_t cd = Omb_Absyn_compress(Omb_Toc_typ_to_c(declared));
  type_t c = Omb_Absyn_compress(ct);
  return is_c_aggr(cd) && is_c_aggr(c) && Omb_Tcutil_typecmp(cd, c) != 0;
}

// With no argument patterns there is nothing to read, so null comes back before a cast is built.
// Otherwise the pointer is cast once to the constructor's struct, and each argument works on its
// own copy of that cast.
stmt_t datatype_under_pointer(region_t rgn, Omb_Toc_env_t env, Omb_Toc_bindings_t *bindings, Omb_Toc_varmap_t map,
                              exp_t path, Omb_Absyn_Datatype_p *dp) {
  if (dp->ps == nullptr) return nullptr;
  exp_t base = Omb_Toc_cast_it(field_struct_ptr(dp->tud, dp->tuf), path);
  stmt_t result = nullptr;
  auto *ft = dp->tuf->typs;
  int i = 1;
  // The position i and the declared type ft advance even when a wildcard is skipped, since the
  // loop header does it. For C(_, y) the first round generates nothing, and y is then read from f2
  // with the second declared type. A non-wild pattern beyond the declared types throws.
  for (auto *l = dp->ps; l; l = l->tl, ++i, ft = ft ? ft->tl : nullptr) {
    pat_t a = l->hd;
    if (is_wild(a)) continue;
    exp_t e = Omb_Absyn_aggrarrow_exp(Omb_Absyn_copy_exp(base), Omb_Absyn_fieldname(i), 0);
    if (ft == nullptr) throw Omb_Null_Exception();
    // A member declared as void* or as a boxed type variable is stored without its instance type,
    // so a plain cast recovers it. C has no cast between struct types, so an aggregate that
    // differs is read as *(ct *)&member instead.
    if (Omb_Toc_is_void_star_or_boxed_tvar(Omb_Toc_typ_to_c(ft->hd->f1)))
      e = Omb_Toc_cast_it(Omb_Toc_typ_to_c_array(pat_type(a)), e);
    else if (type_t ct = Omb_Toc_typ_to_c_array(pat_type(a)); other_c_aggr(ft->hd->f1, ct))
      e = Omb_Absyn_deref_exp(Omb_Toc_cast_it(Omb_Absyn_cstar_type(ct, Omb_Toc_mt_tq), Omb_Absyn_address_exp(e, 0)), 0);
    result = Omb_Toc_seq_stmt_opt(result, Omb_Toc_extract_pattern_vars(rgn, env, bindings, map, e, a));
  }
  return result;
}

// The pattern's type must have been resolved to a known aggregate, because the field declarations
// decide how each member is read. An anonymous aggregate has no tagged flag to consult, so tagged
// stays false for it.
stmt_t aggr_pat(region_t rgn, Omb_Toc_env_t env, Omb_Toc_bindings_t *bindings, Omb_Toc_varmap_t map, exp_t path,
                Omb_Absyn_Aggr_p *ap) {
  if (ap->aggr_type == nullptr) Omb_Toc_toc_impos("unresolved aggregate pattern!");
  type_t at = Omb_Absyn_compress(ap->aggr_type);
  list_t<aggrfield_t> fields = nullptr;
  bool tagged = false;
  if (auto *c = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(at)) {
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(c->info);
    if (ad->impl == nullptr) throw Omb_Null_Exception();
    fields = ad->impl->fields;
    tagged = ad->impl->tagged;
  } else if (auto *anon = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(at)) {
    fields = anon->fields;
  } else {
    Omb_Toc_toc_impos("bad type in aggr pattern");
  }
  stmt_t result = nullptr;
  for (auto *l = ap->dlps; l; l = l->tl) {
    pat_t a = l->hd->f1;
    if (is_wild(a)) continue;
    var_t f = Omb_Absyn_designatorlist_to_fieldname(l->hd->f0);
    type_t ct = Omb_Toc_typ_to_c_array(pat_type(a));
    exp_t e = Omb_Toc_member_exp(Omb_Absyn_copy_exp(path), f, 0);
    // In a tagged aggregate the named member is itself a wrapper around the value, so field f is
    // read as path.f followed by the member Omb_Toc_val_sp.
    if (tagged) e = Omb_Toc_member_exp(e, Omb_Toc_val_sp, 0);
    aggrfield_t fd = Omb_Absyn_lookup_field(fields, f);
    if (fd == nullptr) throw Omb_Null_Exception();
    type_t ftype = fd->type;
    // The test uses the field's declared type, not the pattern's, because the declaration fixes
    // how the member is laid out in C. Array members skip the address form below and are read
    // unchanged.
    if (Omb_Toc_is_void_star_or_boxed_tvar(ftype)) {
      e = Omb_Toc_cast_it(ct, e);
    } else if (!Omb_Tcutil_is_array_type(ftype) &&
               (Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(ftype)) || other_c_aggr(ftype, ct))) {
      // A member of any kind is an array of unknown layout in C, and a tuple
      // of type variables another C struct than the instance's: read it as
      // the pattern's C type through its address.
      e = Omb_Absyn_deref_exp(Omb_Toc_cast_it(Omb_Absyn_cstar_type(ct, Omb_Toc_mt_tq), Omb_Absyn_address_exp(e, 0)), 0);
    }
    result = Omb_Toc_seq_stmt_opt(result, Omb_Toc_extract_pattern_vars(rgn, env, bindings, map, e, a));
  }
  return result;
}

}  // namespace

// Null stands for "no code", so callers can start from a null result and add pieces without
// special cases. Two wildcards give null, and one variable gives its bare assignment with no
// sequence around it.
stmt_t Omb_Toc_seq_stmt_opt(stmt_t a, stmt_t b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return Omb_Absyn_seq_stmt(a, b, 0);
}

// Temporaries are compared by identity, not by name or type: two declarations with equal types are
// still different temporaries.
bool Omb_Toc_vd_in_use(vardecl_t t, Omb_Toc_bindings_t bindings) {
  for (; bindings; bindings = bindings->tl)
    if (bindings->hd->temp == t) return true;
  return false;
}

// Qualifiers on the pointed-to type rule void* out, since storing such a pointer in a plain void*
// would drop them. A char * qualifies and a const char * does not.
bool Omb_Toc_can_use_voidstar(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  return p != nullptr && Omb_Absyn_equal_tqual(p->elt_tq, Omb_Toc_mt_tq);
}

// The arguments are not interchangeable: t1 is the type wanted and t2 the type the temporary has.
// A char * fits a void* temporary, but a variable of another, non-pointer type needs an exact
// match.
bool Omb_Toc_is_usuable_type(type_t t1, type_t t2) {
  if (Omb_Toc_can_use_voidstar(t1) && Omb_Toc_is_void_star(t2)) return true;
  return Omb_Tcutil_typecmp(t1, t2) == 0;
}

// Walks pattern p and returns the assignments that copy its variables out of path, or null if it
// binds none. It generates no test of the value, so the result may run only once the pattern is
// known to match. Choices of temporaries are added to bindings, and p must have a type even when
// it is a wildcard.
stmt_t Omb_Toc_extract_pattern_vars(region_t rgn, Omb_Toc_env_t env, Omb_Toc_bindings_t *bindings, Omb_Toc_varmap_t map,
                                    exp_t path, pat_t p) {
  type_t ptype = pat_type(p);
  raw_pat_t r = p->r;
  switch (r->tag) {
    case Omb_Absyn_Wild_p::tag_value:
    case Omb_Absyn_Null_p::tag_value:
    case Omb_Absyn_Int_p::tag_value:
    case Omb_Absyn_Char_p::tag_value:
    case Omb_Absyn_Float_p::tag_value:
    case Omb_Absyn_Enum_p::tag_value:
    case Omb_Absyn_AnonEnum_p::tag_value: return nullptr;
    case Omb_Absyn_Var_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_Var_p *>(r);
      return var_pat(rgn, env, bindings, map, path, v->vd, v->p);
    }
    case Omb_Absyn_AliasVar_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_AliasVar_p *>(r);
      // The stand-alone variable goes through var_pat with a wildcard below it. The wildcard needs
      // ptype, because the recursive call asks for its type before it looks at its form and would
      // throw without one.
      pat_t wild = Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, 0);
      wild->topt = ptype;
      return var_pat(rgn, env, bindings, map, path, v->vd, wild);
    }
    case Omb_Absyn_TagInt_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_TagInt_p *>(r);
      Omb_Toc_PatVarBinding *b = choose_cast_temp(rgn, bindings, map, v->vd);
      return assign_temp(b->temp, Omb_Absyn_copy_exp(path));
    }
    case Omb_Absyn_Reference_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_Reference_p *>(r);
      // The variable denotes the address of the matched value, so its type is set to a pointer
      // before choose_cast_temp, which picks the temporary from x->type.
      v->vd->type = Omb_Absyn_cstar_type(ptype, Omb_Toc_mt_tq);
      Omb_Toc_PatVarBinding *b = choose_cast_temp(rgn, bindings, map, v->vd);
      type_t cp = Omb_Absyn_cstar_type(Omb_Toc_typ_to_c_array(ptype), Omb_Toc_mt_tq);
      // Pushing the address inward turns a path *p into p instead of &*p, and reaches the lvalue
      // inside a cast or statement expression. It may change its argument, hence the copy, as path
      // is used again for the sub-pattern.
      stmt_t s = assign_temp(b->temp, Omb_Toc_cast_it(cp, Omb_Toc_push_address_exp(Omb_Absyn_copy_exp(path))));
      return Omb_Toc_seq_stmt_opt(s, Omb_Toc_extract_pattern_vars(rgn, env, bindings, map, path, v->p));
    }
    case Omb_Absyn_Pointer_p::tag_value: {
      // A datatype below a pointer is not dereferenced as a whole: the pointer must first be cast
      // to the struct of the matched constructor. Other sub-patterns simply continue with *path.
      pat_t sub = static_cast<Omb_Absyn_Pointer_p *>(r)->p;
      if (auto *dp = Omb_Absyn_dyn<Omb_Absyn_Datatype_p>(sub->r))
        return datatype_under_pointer(rgn, env, bindings, map, path, dp);
      return Omb_Toc_extract_pattern_vars(rgn, env, bindings, map, Omb_Absyn_deref_exp(Omb_Absyn_copy_exp(path), 0),
                                          sub);
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *dp = static_cast<Omb_Absyn_Datatype_p *>(r);
      stmt_t result = nullptr;
      int i = 1;
      // Here path already denotes the struct itself, so arguments are read as members and not
      // through an arrow. The count includes wildcards, so in (_, y) the variable y comes from f2.
      for (auto *l = dp->ps; l; l = l->tl, ++i) {
        pat_t a = l->hd;
        if (is_wild(a)) continue;
        // Called for its check alone: an untyped argument throws before its member expression is
        // built.
        pat_type(a);
        exp_t e = Omb_Toc_member_exp(Omb_Absyn_copy_exp(path), Omb_Absyn_fieldname(i), 0);
        result = Omb_Toc_seq_stmt_opt(result, Omb_Toc_extract_pattern_vars(rgn, env, bindings, map, e, a));
      }
      return result;
    }
    case Omb_Absyn_Aggr_p::tag_value:
      return aggr_pat(rgn, env, bindings, map, path, static_cast<Omb_Absyn_Aggr_p *>(r));
    case Omb_Absyn_UnknownId_p::tag_value: Omb_Toc_toc_impos("unknownid pat");
    case Omb_Absyn_UnknownCall_p::tag_value: Omb_Toc_toc_impos("unknowncall pat");
    case Omb_Absyn_Exp_p::tag_value: Omb_Toc_toc_impos("exp pat");
    default: Omb_Toc_toc_impos("extract_pattern_vars: unknown pattern form");
  }
}

// ---------------------------------------------------------------------------
// Where clauses

namespace {
void subst_all(Omb_Toc_varmap_t map, list_t<exp_t> es) {
  for (; es; es = es->tl) Omb_Toc_subst_pattern_vars(map, es->hd);
}
void subst_dles(Omb_Toc_varmap_t map, Omb_Absyn_dexps_t dles) {
  for (; dles; dles = dles->tl) Omb_Toc_subst_pattern_vars(map, dles->hd->f1);
}
}  // namespace

// Rewrites e in place so that pattern variables read their temporaries, which hold the values
// before the variables themselves are declared. Subexpressions keep their nodes and nothing is
// returned, so a caller goes on using the same e. A form that contains expressions needs a case
// here, or variables inside it would stay unreplaced.
void Omb_Toc_subst_pattern_vars(Omb_Toc_varmap_t map, exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(r)->b;
      vardecl_t x = nullptr;
      if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Local_b>(b))
        x = l->vd;
      else if (auto *pb = Omb_Absyn_dyn<Omb_Absyn_Pat_b>(b))
        x = pb->vd;
      if (x == nullptr) return;
      vardecl_t t;
      try {
        t = Omb_List_assoc(map, x);
      } catch (const Omb_Core_Not_found &) {
        // A variable without an entry was not bound by this pattern, so its use stays as it is.
        return;
      }
      // The temporary may be void* although x is not, so its use is cast back to the C type of x.
      // With x of type char * held in t, the use of x becomes (char *)t.
      e->r = Omb_Toc_cast_it_r(Omb_Toc_typ_to_c_array(x->type), temp_ref(t));
      return;
    }
    case Omb_Absyn_Primop_e::tag_value: subst_all(map, static_cast<Omb_Absyn_Primop_e *>(r)->es); return;
    case Omb_Absyn_AssignOp_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AssignOp_e *>(r);
      Omb_Toc_subst_pattern_vars(map, a->e1);
      Omb_Toc_subst_pattern_vars(map, a->e2);
      return;
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      Omb_Toc_subst_pattern_vars(map, c->e1);
      Omb_Toc_subst_pattern_vars(map, c->e2);
      Omb_Toc_subst_pattern_vars(map, c->e3);
      return;
    }
    case Omb_Absyn_And_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_And_e *>(r)->e1);
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_And_e *>(r)->e2);
      return;
    case Omb_Absyn_Or_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Or_e *>(r)->e1);
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Or_e *>(r)->e2);
      return;
    case Omb_Absyn_SeqExp_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_SeqExp_e *>(r)->e1);
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_SeqExp_e *>(r)->e2);
      return;
    case Omb_Absyn_Subscript_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Subscript_e *>(r)->e1);
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Subscript_e *>(r)->e2);
      return;
    case Omb_Absyn_FnCall_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_FnCall_e *>(r)->f);
      subst_all(map, static_cast<Omb_Absyn_FnCall_e *>(r)->args);
      return;
    case Omb_Absyn_Comprehension_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Comprehension_e *>(r)->bound);
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Comprehension_e *>(r)->body);
      return;
    case Omb_Absyn_ComprehensionNoinit_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r)->bound);
      return;
    case Omb_Absyn_NoInstantiate_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
      return;
    case Omb_Absyn_Instantiate_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Instantiate_e *>(r)->e);
      return;
    case Omb_Absyn_Cast_e::tag_value: Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Cast_e *>(r)->e); return;
    case Omb_Absyn_Address_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Address_e *>(r)->e);
      return;
    case Omb_Absyn_Sizeofexp_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e);
      return;
    case Omb_Absyn_Deref_e::tag_value: Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Deref_e *>(r)->e); return;
    case Omb_Absyn_AggrMember_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_AggrMember_e *>(r)->e);
      return;
    case Omb_Absyn_AggrArrow_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_AggrArrow_e *>(r)->e);
      return;
    case Omb_Absyn_Extension_e::tag_value:
      Omb_Toc_subst_pattern_vars(map, static_cast<Omb_Absyn_Extension_e *>(r)->e);
      return;
    case Omb_Absyn_CompoundLit_e::tag_value: subst_dles(map, static_cast<Omb_Absyn_CompoundLit_e *>(r)->dles); return;
    case Omb_Absyn_Array_e::tag_value: subst_dles(map, static_cast<Omb_Absyn_Array_e *>(r)->dles); return;
    case Omb_Absyn_Aggregate_e::tag_value: subst_dles(map, static_cast<Omb_Absyn_Aggregate_e *>(r)->dles); return;
    case Omb_Absyn_AnonStruct_e::tag_value: subst_dles(map, static_cast<Omb_Absyn_AnonStruct_e *>(r)->dles); return;
    case Omb_Absyn_UnresolvedMem_e::tag_value:
      subst_dles(map, static_cast<Omb_Absyn_UnresolvedMem_e *>(r)->dles);
      return;
    // These forms are rejected, not passed over, so that a pattern variable inside one can't slip
    // through unreplaced.
    case Omb_Absyn_Throw_e::tag_value:
    case Omb_Absyn_New_e::tag_value:
    case Omb_Absyn_Datatype_e::tag_value:
    case Omb_Absyn_Malloc_e::tag_value:
    case Omb_Absyn_TagCheck_e::tag_value: Omb_Warn_impos2("subst_pattern_vars, unexpected exp");
    default:
      // Constants, pragmas, increments, sizes and offsets of types, enum
      // tags, swaps, statement expressions, valueof, asm and assertions.
      return;
  }
}

// Merging of repeated declarations: whether a later declaration of a name agrees with the earlier one, and which record stands for the name from then on.
#include "tcdecl.h"

#include "absynpp.h"
#include "atts.h"
#include "evexp.h"
#include "file.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "unify.h"
#include "warn.h"

namespace {

string_t name_text(qvar_t q) { return Omb_Absynpp_qvar2string(q); }
string_t type_text(type_t t) { return Omb_Absynpp_typ2string(t); }
parg_t pa(string_t s) { return Omb_String_pa(s); }
// A var_t points at its text, so this overload dereferences it; the pointer must not be null.
parg_t pa(var_t v) { return Omb_String_pa(*v); }

// "public " for Public, the printer's word for the others; each ends in a blank.
string_t scope_word(scope_t sc) { return sc == Omb_Absyn_Public ? Omb_lit("public ") : Omb_Absynpp_scope2string(sc); }

// Whether two bit-field widths or enum tags have the same value. Both are
// integer literals once checked when they are constant; a width or tag that is
// not (one the checker has reported, or one not folded) is compared as an
// expression instead of stopping the merge.
bool same_value(exp_t e0, exp_t e1) {
  // Looks through e->r without testing e, so both arguments must be non-null. The bit-field
  // comparison checks that both widths are present before it calls here.
  auto literal = [](exp_t e) {
    auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r);
    return c != nullptr && c->c.tag == Omb_Absyn_Int_c_tag;
  };
  // Both sides are tested first because get_uint_const_value throws on anything but an integer
  // literal.
  if (literal(e0) && literal(e1)) return Omb_Tcdecl_get_uint_const_value(e0) == Omb_Tcdecl_get_uint_const_value(e1);
  return Omb_Evexp_same_uint_const_exp(e0, e1) != 0;
}

// Appends in constant time. tail holds the address of the null link that ends the list: &first
// while the list is empty, afterwards the tl of the last cell. Adding a and then b to an empty
// list fills first, then a's tl, and leaves tail at b's tl.
template <class T>
list_t<T> snoc(list_t<T> *first, list_t<T> *&tail, T x) {
  *tail = Omb_new<Omb_List_List<T>>(x, nullptr);
  tail = &(*tail)->tl;
  return *first;
}

}  // namespace

// ---------------------------------------------------------------------------
// Messages, scopes, type parameters, types and attributes

void Omb_Tcdecl_vmerr(seg_t loc, string_t *msg, string_t fmt, Omb_pargs args) {
  // The pending context in *msg becomes an extra leading argument, printed by a "%s" put in front
  // of the caller's format. With empty context that "%s" has no blank after it, so the message
  // does not start with a stray space: "bad %s" becomes "%sbad %s" or "%s bad %s".
  bool bare = Omb_strlen(*msg) == 0;
  string_t full = Omb_strconcat(bare ? Omb_lit("%s") : Omb_lit("%s "), fmt);
  // Counts from curr, so arguments already consumed from the caller's list are left out.
  std::ptrdiff_t n = args.last_plus_one - args.curr;
  auto *a = static_cast<parg_t *>(Omb_Runtime_gc_malloc(sizeof(parg_t) * (n + 2)));
  a[0] = Omb_String_pa(*msg);
  for (std::ptrdiff_t i = 0; i < n; ++i) a[i + 1] = args.curr[i];
  // The end pointer covers the prefix and the n copied arguments: with n = 2 the slots used are
  // a[0] to a[2] and the end is a + 3.
  Omb_Warn_verr(loc, full, Omb_pargs{a, a, a + n + 1});
}

// Returns the merged scope and whether the scopes agree. On a clash the message has already been
// issued and the scope returned is the later one, so a caller can go on checking but must look at
// the flag before using the scope.
Omb_Core_pair<scope_t, bool> Omb_Tcdecl_merge_scope(scope_t s0, scope_t s1, string_t t, string_t v, seg_t loc,
                                                    string_t *msg, bool externCmerge) {
  // Cells: a scope, -1 a clash, or 10 + a scope for a merge that holds only
  // when extern "C" declarations may merge with others.
  constexpr int E = -1, C = 10;
  // Rows are the earlier scope and columns the later one, indexed by the enumerators' numeric
  // values, so the order here must match the scope enumeration. Extern followed by Public gives 2,
  // Public: the stronger scope replaces the plain extern.
  static const int table[6][6] = {
      //  Static  Abstract  Public  Extern  ExternC  Register    (later)
      {0, E, E, 0, E, E},          // Static
      {E, 1, E, 1, E, E},          // Abstract
      {E, E, 2, 2, C + 4, E},      // Public
      {0, 1, 2, 3, C + 4, 5},      // Extern
      {E, E, C + 2, C + 4, 4, E},  // ExternC: a later extern declaration keeps the C scope
      {E, E, E, 5, E, 5},          // Register
  };
  int cell = table[s0][s1];
  // Public followed by ExternC is cell 14: it becomes 4, ExternC, when externCmerge is set and a
  // clash otherwise. This must come before the clash test, which then covers both kinds of
  // failure.
  if (cell >= C) cell = externCmerge ? cell - C : E;
  if (cell == E) {
    Omb_Tcdecl_merge_scope_err(s0, s1, t, v, loc, msg);
    return {s1, false};
  }
  return {static_cast<scope_t>(cell), true};
}

void Omb_Tcdecl_merge_scope_err(scope_t s0, scope_t s1, string_t t, string_t v, seg_t loc, string_t *msg) {
  // There is no blank between "%s" and "but" because scope_word supplies it. s1 is reported as
  // what was found and s0 as what was expected.
  Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s is %sbut expected scope is %s"), pa(t), pa(v), pa(scope_word(s1)),
                  pa(scope_word(s0)));
}

// Agreement is decided by unification, not by comparing the two types for identity. The earlier
// type goes first, and callers with type parameters must first rewrite the later type in the
// earlier one's parameters.
bool Omb_Tcdecl_check_type(seg_t loc, type_t t0, type_t t1) { return Omb_Unify_unify_and_constrain(loc, t0, t1) != 0; }

unsigned Omb_Tcdecl_get_uint_const_value(exp_t e) {
  auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r);
  if (c == nullptr || c->c.tag != Omb_Absyn_Int_c_tag)
    throw Omb_Core_Invalid_argument(Omb_lit("Tcdecl::get_uint_const_value"));
  // The conversion is modular, so a literal of -1 comes back as the largest unsigned value.
  return static_cast<unsigned>(c->c.i);
}

// Maps each later type parameter to the earlier one in the same position, as a type. If the
// earlier declaration has parameter a and the later has b, the map sends b to a, and substituting
// it into the later types makes them comparable with the earlier ones. Empty parameter lists give
// a null map.
Omb_Tcutil_inst_t Omb_Tcdecl_build_tvs_map(list_t<tvar_t> tvs0, list_t<tvar_t> tvs1) {
  Omb_Tcutil_inst_t map = nullptr;
  // Stops at the shorter list without complaint, so callers run check_tvs first to make sure that
  // the lengths agree.
  for (; tvs0 && tvs1; tvs0 = tvs0->tl, tvs1 = tvs1->tl)
    map = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, type_t>>(tvs1->hd, Omb_Absyn_var_type(tvs0->hd)), map);
  return map;
}

bool Omb_Tcdecl_check_tvs(list_t<tvar_t> tvs0, list_t<tvar_t> tvs1, string_t t, string_t v, seg_t loc, string_t *msg) {
  // The equal length established here is what lets the loop below advance tvs1 while testing tvs0
  // alone.
  if (Omb_List_length(tvs0) != Omb_List_length(tvs1)) {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s has a different number of type parameters"), pa(t), pa(v));
    return false;
  }
  for (; tvs0; tvs0 = tvs0->tl, tvs1 = tvs1->tl) {
    // Unifying first lets a kind that is still open on one side take the other side's kind before
    // both are forced. The result is not looked at here; the comparison of k0 and k1 gives the
    // verdict.
    Omb_Unify_unify_kindbound(tvs0->hd->kind, tvs1->hd->kind);
    kind_t k0 = Omb_Kinds_force_kb(tvs0->hd->kind);
    kind_t k1 = Omb_Kinds_force_kb(tvs1->hd->kind);
    if (k0 != k1) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s has a different kind (%s) for type parameter %s (%s)"), pa(t), pa(v),
                      pa(Omb_Absynpp_kind2string(k0)), pa(tvs0->hd->name), pa(Omb_Absynpp_kind2string(k1)));
      return false;
    }
  }
  return true;
}

bool Omb_Tcdecl_check_atts(attributes_t atts0, attributes_t atts1, string_t t, string_t v, seg_t loc, string_t *msg) {
  if (Omb_Atts_same_atts(atts0, atts1)) return true;
  Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s has different attributes"), pa(t), pa(v));
  return false;
}

// ---------------------------------------------------------------------------
// Variables, functions, typedefs and enums

Omb_Core_pair<scope_t, bool> Omb_Tcdecl_check_var_or_fn_decl(scope_t sc0, type_t t0, tqual_t tq0, attributes_t atts0,
                                                             scope_t sc1, type_t t1, tqual_t tq1, attributes_t atts1,
                                                             string_t t, string_t v, seg_t loc, string_t *msg) {
  // A failed check clears ok but does not return, so one pass reports every disagreement in scope,
  // type, qualifiers and attributes. Extern "C" merging is off here, so ExternC against Public or
  // Extern is a clash.
  auto [scope, ok] = Omb_Tcdecl_merge_scope(sc0, sc1, t, v, loc, msg, false);
  if (!Omb_Tcdecl_check_type(loc, t0, t1)) {
    string_t s0 = type_text(t0), s1 = type_text(t1);
    // Estimates the length of the one-line message. The fixed words take 27 characters, so the
    // four inserted strings may total 43 before the types move to lines of their own.
    std::size_t len = Omb_strlen(s0) + Omb_strlen(s1) + Omb_strlen(t) + Omb_strlen(v) +
                      Omb_strlen(Omb_lit("  was declared  instead of "));
    if (len <= 70)
      Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s was declared %s instead of %s"), pa(t), pa(v), pa(s1), pa(s0));
    else
      Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s was declared \n\t%s\n instead of \n\t%s"), pa(t), pa(v), pa(s1), pa(s0));
    // Takes no arguments and so depends on what the failed unification left behind; keep it ahead
    // of the next type check.
    Omb_Unify_explain_failure();
    ok = false;
  }
  if (!Omb_Absyn_equal_tqual(tq0, tq1)) {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s has different type qualifiers"), pa(t), pa(v));
    ok = false;
  }
  if (!Omb_Atts_same_atts(atts0, atts1)) {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s has different attributes"), pa(t), pa(v));
    // The two lists go straight to stderr, after the message proper, and so do not carry the
    // context held in *msg.
    Omb_fprintf(Omb_stderr, Omb_lit("\tprevious attributes: "));
    for (; atts0; atts0 = atts0->tl)
      Omb_fprintf(Omb_stderr, Omb_lit("%s "), pa(Omb_Absynpp_attribute2string(atts0->hd)));
    Omb_fprintf(Omb_stderr, Omb_lit("\n\tcurrent attributes: "));
    for (; atts1; atts1 = atts1->tl)
      Omb_fprintf(Omb_stderr, Omb_lit("%s "), pa(Omb_Absynpp_attribute2string(atts1->hd)));
    Omb_fprintf(Omb_stderr, Omb_lit("\n"));
    ok = false;
  }
  return {scope, ok};
}

// Returns null on failure, vd0 itself when the later declaration adds nothing, and otherwise a new
// record. Callers compare pointers to tell these cases apart.
vardecl_t Omb_Tcdecl_merge_vardecl(vardecl_t vd0, vardecl_t vd1, seg_t loc, string_t *msg) {
  auto [scope, ok] = Omb_Tcdecl_check_var_or_fn_decl(vd0->sc, vd0->type, vd0->tq, vd0->attributes, vd1->sc, vd1->type,
                                                     vd1->tq, vd1->attributes, Omb_lit("variable"),
                                                     name_text(vd0->name), loc, msg);
  // The checks have issued their own messages by now, so nothing more is reported here.
  if (!ok) return nullptr;
  // A variable has one definition: a second initializer would define it twice in the C.
  if (vd0 != vd1 && vd0->initializer != nullptr && vd1->initializer != nullptr) {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("redefinition of variable %s"), pa(name_text(vd1->name)));
    return nullptr;
  }
  // The merged declaration carries the definition once one is known, so that a
  // later definition is still found to be a second one.
  bool takes_definition = vd0->initializer == nullptr && vd1->initializer != nullptr;
  // An Extern declaration followed by a Public one with an initializer fails both parts of this
  // test: the merged scope is Public and the definition comes from vd1. The copy made below then
  // carries both changes.
  if (scope == vd0->sc && !takes_definition) return vd0;
  // Changes go into a copy, so whoever still holds vd0 sees it as it was. The type, qualifiers and
  // attributes remain those of the earlier declaration.
  vardecl_t vd = Omb_new<Omb_Absyn_Vardecl>(*vd0);
  vd->sc = scope;
  if (takes_definition) vd->initializer = vd1->initializer;
  return vd;
}

// Merges by the kinds of the two bindings. The result is b0 or b1 itself when that one can stand
// for the name, a new binding when the variable record had to be rebuilt, and null on failure.
binding_t Omb_Tcdecl_merge_binding(binding_t b0, binding_t b1, seg_t loc, string_t *msg) {
  auto *g0 = Omb_Absyn_dyn<Omb_Absyn_Global_b>(b0);
  auto *g1 = Omb_Absyn_dyn<Omb_Absyn_Global_b>(b1);
  auto *f0 = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(b0);
  auto *f1 = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(b1);
  if (g0 && g1) {
    vardecl_t vd = Omb_Tcdecl_merge_vardecl(g0->vd, g1->vd, loc, msg);
    if (vd == nullptr) return nullptr;
    // Handing back the same binding, not an equal new one, lets a caller see by pointer that
    // nothing changed.
    if (vd == g0->vd) return b0;
    if (vd == g1->vd) return b1;
    return Omb_Absyn_mk<Omb_Absyn_Global_b>(vd);
  }
  // A variable record followed by a function: the earlier one is accepted as a prototype if it
  // agrees, and the function's binding takes over the name. A function has no qualifiers of its
  // own, so an empty set stands in for the comparison.
  if (g0 && f1) {
    vardecl_t vd = g0->vd;
    fndecl_t fd = f1->fd;
    if (!Omb_Tcdecl_check_var_or_fn_decl(vd->sc, vd->type, vd->tq, vd->attributes, fd->sc, fd->cached_type,
                                         Omb_Absyn_empty_tqual(0), fd->i.attributes, Omb_lit("function"),
                                         name_text(vd->name), loc, msg)
             .f1)
      return nullptr;
    // Set in place on the existing record, and after the check has succeeded, so a rejected pair
    // leaves the variable unmarked.
    vd->is_proto = true;
    return b1;
  }
  // The opposite order: the function is already known, so the later variable record is the
  // prototype and the earlier binding stays.
  if (f0 && g1) {
    fndecl_t fd = f0->fd;
    vardecl_t vd = g1->vd;
    if (!Omb_Tcdecl_check_var_or_fn_decl(fd->sc, fd->cached_type, Omb_Absyn_empty_tqual(0), fd->i.attributes, vd->sc,
                                         vd->type, vd->tq, vd->attributes, Omb_lit("variable"), name_text(fd->name),
                                         loc, msg)
             .f1)
      return nullptr;
    vd->is_proto = true;
    return b0;
  }
  if (f0 && f1) {
    // Two function bindings are rejected without comparing them, since even identical ones would
    // define the function twice.
    Omb_Tcdecl_merr(loc, msg, Omb_lit("redefinition of function %s"), pa(name_text(f1->fd->name)));
    return nullptr;
  }
  // Other combinations of binding kinds fail without a message from here.
  return nullptr;
}

typedefdecl_t Omb_Tcdecl_merge_typedefdecl(typedefdecl_t d0, typedefdecl_t d1, seg_t loc, string_t *msg) {
  string_t v = name_text(d0->name);
  if (!Omb_Tcdecl_check_tvs(d0->tvs, d1->tvs, Omb_lit("typedef"), v, loc, msg)) return nullptr;
  Omb_Tcutil_inst_t map = Omb_Tcdecl_build_tvs_map(d0->tvs, d1->tvs);
  if (d0->defn != nullptr && d1->defn != nullptr) {
    // Renames the later definition's parameters to the earlier ones. Without this, two typedefs
    // that differ just in the name of a parameter would be compared over different type variables.
    // The message below prints the renamed type too.
    type_t t1 = Omb_Tcutil_substitute(map, d1->defn);
    if (!Omb_Tcdecl_check_type(loc, d0->defn, t1)) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("typedef %s does not refer to the same type: %s != %s"), pa(v),
                      pa(type_text(t1)), pa(type_text(d0->defn)));
      return nullptr;
    }
  }
  return d0;
}

enumdecl_t Omb_Tcdecl_merge_enumdecl(enumdecl_t d0, enumdecl_t d1, seg_t loc, string_t *msg) {
  string_t v = name_text(d0->name);
  // Unlike variables, enums may merge across extern "C", so Public followed by ExternC is accepted
  // here.
  auto [scope, ok] = Omb_Tcdecl_merge_scope(d0->sc, d1->sc, Omb_lit("enum"), v, loc, msg, true);
  enumdecl_t d;
  // Null fields mean a declaration without a body. The record that has the body is chosen; when
  // neither has one, the earlier record is kept.
  if (d1->fields == nullptr) {
    d = d0;
  } else if (d0->fields == nullptr) {
    d = d1;
  } else {
    list_t<enumfield_t> fs0 = d0->fields->v, fs1 = d1->fields->v;
    // Fields are paired by position, so the same names in another order count as mismatches. The
    // loop runs on after a mismatch to report the remaining ones.
    for (; fs0 && fs1; fs0 = fs0->tl, fs1 = fs1->tl) {
      enumfield_t f0 = fs0->hd, f1 = fs1->hd;
      if (Omb_strptrcmp(f0->name->name, f1->name->name) != 0) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("enum %s: field name mismatch %s != %s"), pa(v), pa(f0->name->name),
                        pa(f1->name->name));
        ok = false;
      }
      if (!same_value(f0->tag, f1->tag)) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("enum %s, field %s, value mismatch"), pa(v), pa(f1->name->name));
        ok = false;
      }
    }
    // The loop ends when either list runs out, so anything left in one of them means that the
    // counts differ.
    if (fs0 || fs1) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("enum %s declarations: number of fields differs"), pa(v));
      ok = false;
    }
    d = d0;
  }
  if (!ok) return nullptr;
  // The chosen record is reused if it already has the merged scope. An Extern enum without a body
  // followed by a Public one with fields picks d1, whose scope is the merged one, and returns it
  // uncopied.
  if (scope == d->sc) return d;
  enumdecl_t c = Omb_new<Omb_Absyn_Enumdecl>(*d);
  c->sc = scope;
  return c;
}

// ---------------------------------------------------------------------------
// Aggregates

aggrdecl_t Omb_Tcdecl_merge_aggrdecl(aggrdecl_t d0, aggrdecl_t d1, seg_t loc, string_t *msg) {
  string_t v = name_text(d0->name);
  string_t ty = Omb_lit("type");
  bool res = true;
  if (d0->kind != d1->kind) return nullptr;  // the aggregate checker has reported it
  // Returns at once because the parameter map used further down pairs the two lists by position
  // and needs equal lengths and kinds.
  if (!Omb_Tcdecl_check_tvs(d0->tvs, d1->tvs, ty, v, loc, msg)) return nullptr;
  auto [scope, ok] = Omb_Tcdecl_merge_scope(d0->sc, d1->sc, ty, v, loc, msg, true);
  res = res && ok;
  if (!Omb_Tcdecl_check_atts(d0->attributes, d1->attributes, ty, v, loc, msg)) res = false;
  aggrdecl_t d;
  // As with enums, a null impl is a declaration without a body, and the record that has one is
  // chosen.
  if (d1->impl == nullptr) {
    d = d0;
  } else if (d0->impl == nullptr) {
    d = d1;
  } else {
    aggrdecl_impl_t i0 = d0->impl, i1 = d1->impl;
    // Existential variables need the same agreement as the outer parameters before they can be
    // mapped.
    if (!Omb_Tcdecl_check_tvs(i0->exist_vars, i1->exist_vars, ty, v, loc, msg)) return nullptr;
    // Both appended lists have matching halves after the two check_tvs calls, so outer parameters
    // pair with outer ones and existential with existential. With [a] and [x] earlier, [b] and [y]
    // later, the map sends b to a and y to x.
    Omb_Tcutil_inst_t map =
        Omb_Tcdecl_build_tvs_map(Omb_List_append(d0->tvs, i0->exist_vars), Omb_List_append(d1->tvs, i1->exist_vars));
    // The later constraints are rewritten through the map first, so that both sides speak of the
    // earlier type variables.
    if (Omb_Tcutil_cmp_effect_constraints(i0->effconstr, Omb_Tcutil_rsubst_effconstr(nullptr, map, i1->effconstr)) !=
        0) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("Effect constraints do not match"));
      res = false;
    }
    list_t<aggrfield_t> fs0 = i0->fields, fs1 = i1->fields;
    for (; fs0 && fs1; fs0 = fs0->tl, fs1 = fs1->tl) {
      aggrfield_t f0 = fs0->hd, f1 = fs1->hd;
      // A differing name ends the merge at once: from here on the positions no longer line up, and
      // further comparisons would give misleading messages. The other mismatches clear res and let
      // the loop go on.
      if (Omb_strptrcmp(f0->name, f1->name) != 0) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s : field name mismatch %s != %s"), pa(ty), pa(v), pa(f0->name),
                        pa(f1->name));
        return nullptr;
      }
      if (!Omb_Atts_same_atts(f0->attributes, f1->attributes)) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s : attribute mismatch on field %s"), pa(ty), pa(v), pa(f0->name));
        res = false;
      }
      if (!Omb_Absyn_equal_tqual(f0->tq, f1->tq)) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s : qualifier mismatch on field %s"), pa(ty), pa(v), pa(f0->name));
        res = false;
      }
      bool w0 = f0->width != nullptr, w1 = f1->width != nullptr;
      // Agreement needs both widths absent, or both present with the same value; a width on one
      // side alone is a mismatch.
      if ((w0 && w1 && !same_value(f0->width, f1->width)) || w0 != w1) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s : bitfield mismatch on field %s"), pa(ty), pa(v), pa(f0->name));
        res = false;
      }
      exp_opt_t r0 = f0->requires_clause, r1 = f1->requires_clause;
      if (r0 != nullptr && r1 != nullptr) {
        // Wrapping the clauses as valueof types lets them go through the same substitution and
        // unification as field types, so clauses that mention type parameters are compared after
        // renaming.
        if (!Omb_Tcdecl_check_type(loc, Omb_Absyn_valueof_type(r0),
                                   Omb_Tcutil_substitute(map, Omb_Absyn_valueof_type(r1)))) {
          Omb_Tcdecl_merr(loc, msg, Omb_lit("type %s : mismatch on @requires clauses: %s != %s"), pa(v),
                          pa(Omb_Absynpp_exp2string(r0)), pa(Omb_Absynpp_exp2string(r1)));
          res = false;
        }
      } else if (r0 != nullptr || r1 != nullptr) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("type %s : mismatch on @requires clauses"), pa(v));
        res = false;
      }
      type_t t1 = Omb_Tcutil_substitute(map, f1->type);
      if (!Omb_Tcdecl_check_type(loc, f0->type, t1)) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("type %s : type mismatch on field %s: %s != %s"), pa(v), pa(f0->name),
                        pa(type_text(f0->type)), pa(type_text(t1)));
        Omb_Unify_explain_failure();
        res = false;
      }
    }
    // A field left in the earlier list is missing from the later declaration, and one left in the
    // later list is extra. At most one list has a remainder, and just its first field is named.
    if (fs0 != nullptr) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("type %s is missing field %s"), pa(v), pa(fs0->hd->name));
      res = false;
    }
    if (fs1 != nullptr) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("type %s has extra field %s"), pa(v), pa(fs1->hd->name));
      res = false;
    }
    if (i0->tagged != i1->tagged) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("%s : previous declaration disagrees with @tagged qualifier"), pa(v));
      res = false;
    }
    d = d0;
  }
  if (!res) return nullptr;
  if (scope == d->sc) return d;
  // The copy is shallow: it shares the body with the chosen record, and the scope alone differs.
  aggrdecl_t c = Omb_new<Omb_Absyn_Aggrdecl>(*d);
  c->sc = scope;
  return c;
}

// ---------------------------------------------------------------------------
// Datatypes

datatypefield_t Omb_Tcdecl_merge_datatypefield(datatypefield_t f0, datatypefield_t f1, Omb_Tcutil_inst_t map,
                                               string_t t, string_t v, string_t *msg) {
  // Messages point at the later field, the one that has to agree with what is already known.
  seg_t loc = f1->loc;
  if (Omb_strptrcmp(f0->name->name, f1->name->name) != 0) {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s: field name mismatch %s != %s"), pa(t), pa(v), pa(f1->name->name),
                    pa(f0->name->name));
    return nullptr;
  }
  var_t n = f0->name->name;
  // Used in place of the usual kind word in the scope message, with the field name after it,
  // giving text such as "in datatype T, field F is public but expected scope is ...".
  string_t w = Omb_aprintf(Omb_lit("in %s %s, field"), pa(t), pa(v));
  auto [scope, ok] = Omb_Tcdecl_merge_scope(f0->sc, f1->sc, w, *n, loc, msg, false);
  list_t<Omb_Absyn_tqtype_t> ts0 = f0->typs, ts1 = f1->typs;
  if (Omb_List_length(ts0) != Omb_List_length(ts1)) {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s, field %s: parameter number mismatch"), pa(t), pa(v), pa(n));
    ok = false;
  }
  // Runs over the parameters both fields have, even when the counts differ, so mismatches among
  // them are reported as well. In each pair f0 is the qualifier and f1 the type.
  for (; ts0 && ts1; ts0 = ts0->tl, ts1 = ts1->tl) {
    if (!Omb_Absyn_equal_tqual(ts0->hd->f0, ts1->hd->f0)) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s, field %s: parameter qualifier"), pa(t), pa(v), pa(n));
      ok = false;
    }
    type_t ty = Omb_Tcutil_substitute(map, ts1->hd->f1);
    if (!Omb_Tcdecl_check_type(loc, ts0->hd->f1, ty)) {
      Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s, field %s: parameter type mismatch %s != %s"), pa(t), pa(v), pa(n),
                      pa(type_text(ts0->hd->f1)), pa(type_text(ty)));
      Omb_Unify_explain_failure();
      ok = false;
    }
  }
  if (!ok) return nullptr;
  // Returning f0 itself tells merge_xdatatype_fields that the earlier list needs no change for
  // this field.
  if (scope == f0->sc) return f0;
  datatypefield_t c = Omb_new<Omb_Absyn_Datatypefield>(*f0);
  c->sc = scope;
  return c;
}

Omb_Absyn_tqtype_t Omb_Tcdecl_substitute_datatypefield_f2(Omb_Tcutil_inst_t map, Omb_Absyn_tqtype_t x) {
  return Omb_new<Omb_Core_pair<tqual_t, type_t>>(x->f0, Omb_Tcutil_substitute(map, x->f1));
}

// Builds a new field for one found just in the later declaration, with its parameter types
// expressed in the earlier declaration's type variables. Name, location and scope carry over, and
// the original field is left alone.
datatypefield_t Omb_Tcdecl_substitute_datatypefield(Omb_Tcutil_inst_t map, datatypefield_t f) {
  list_t<Omb_Absyn_tqtype_t> first = nullptr, *tail = &first;
  for (list_t<Omb_Absyn_tqtype_t> ts = f->typs; ts; ts = ts->tl)
    snoc(&first, tail, Omb_Tcdecl_substitute_datatypefield_f2(map, ts->hd));
  return Omb_new<Omb_Absyn_Datatypefield>(f->name, first, f->loc, f->sc);
}

// Ordered union of two lists that must already be sorted by qvar_cmp. With A, C earlier and B, C
// later, A is copied, B is added from the later list, and the two C fields are merged, giving A,
// B, C. The flags are cleared here but not set, so callers start them at true: *res_ptr reports
// failure, and *incl_ptr stays true while the earlier list already covers the later one.
list_t<datatypefield_t> Omb_Tcdecl_merge_xdatatype_fields(list_t<datatypefield_t> f0s, list_t<datatypefield_t> f1s,
                                                          Omb_Tcutil_inst_t map, bool *res_ptr, bool *incl_ptr,
                                                          string_t t, string_t v, string_t *msg) {
  list_t<datatypefield_t> first = nullptr, *tail = &first;
  int cmp = -1;
  for (; f0s && f1s; f1s = f1s->tl) {
    // Copies the earlier fields that sort before the current later one. The loop can run f0s out,
    // leaving cmp negative from the last comparison, which is why the test below looks at f0s
    // before cmp.
    while (f0s && (cmp = Omb_Absyn_qvar_cmp(f0s->hd->name, f1s->hd->name)) < 0) {
      snoc(&first, tail, f0s->hd);
      f0s = f0s->tl;
    }
    if (f0s == nullptr || cmp > 0) {
      *incl_ptr = false;
      snoc(&first, tail, Omb_Tcdecl_substitute_datatypefield(map, f1s->hd));
    } else {
      // Equal names: the fields must agree. A failed pair is left out of the result and clears
      // *res_ptr, but the walk goes on so that later conflicts are reported too.
      datatypefield_t f = Omb_Tcdecl_merge_datatypefield(f0s->hd, f1s->hd, map, t, v, msg);
      if (f == nullptr) {
        *res_ptr = false;
      } else {
        // A different pointer means that the merge changed the field's scope, so the earlier list
        // can no longer stand for the result.
        if (f != f0s->hd) *incl_ptr = false;
        snoc(&first, tail, f);
      }
      f0s = f0s->tl;
    }
  }
  if (f1s == nullptr) {
    *tail = f0s;  // the rest of the earlier list is shared
  } else {
    *incl_ptr = false;
    // The earlier list ran out first, so the remaining later fields are new and need their type
    // variables renamed.
    for (; f1s; f1s = f1s->tl) snoc(&first, tail, Omb_Tcdecl_substitute_datatypefield(map, f1s->hd));
  }
  return first;
}

// Deals the elements out alternately, keeping their order: 1, 2, 3 gives 1, 3 and 2. From two
// elements up both halves are shorter than the input, so the recursion in the sort below ends.
Omb_Core_pair<list_t<datatypefield_t>, list_t<datatypefield_t>> Omb_Tcdecl_split(list_t<datatypefield_t> l) {
  list_t<datatypefield_t> a = nullptr, *at = &a, b = nullptr, *bt = &b;
  for (bool odd = true; l; l = l->tl, odd = !odd) {
    if (odd)
      snoc(&a, at, l->hd);
    else
      snoc(&b, bt, l->hd);
  }
  return {a, b};
}

// Merge sort into the order that merge_xdatatype_fields requires. Fields of the same name within
// the list meet in a merge and are treated as repeated declarations: they collapse into one if
// they agree and clear *res_ptr if not.
list_t<datatypefield_t> Omb_Tcdecl_sort_xdatatype_fields(list_t<datatypefield_t> fs, bool *res_ptr, var_t v_ptr,
                                                         seg_t loc, string_t *msg) {
  auto [a, b] = Omb_Tcdecl_split(fs);
  // Halves of zero or one element are already sorted and are not split again.
  if (a != nullptr && a->tl != nullptr) a = Omb_Tcdecl_sort_xdatatype_fields(a, res_ptr, v_ptr, loc, msg);
  if (b != nullptr && b->tl != nullptr) b = Omb_Tcdecl_sort_xdatatype_fields(b, res_ptr, v_ptr, loc, msg);
  bool incl = true;
  // The map is null because the fields come from one list and there are no parameters to rename.
  // incl is needed for the call but its value is not used.
  return Omb_Tcdecl_merge_xdatatype_fields(a, b, nullptr, res_ptr, &incl, Omb_lit("@extensible datatype"), *v_ptr, msg);
}

datatypedecl_t Omb_Tcdecl_merge_datatypedecl(datatypedecl_t d0, datatypedecl_t d1, seg_t loc, string_t *msg) {
  string_t v = name_text(d0->name);
  string_t xword = Omb_lit("@extensible datatype"), word = Omb_lit("datatype");
  bool res = true;
  string_t t = word;
  if (d0->is_extensible == d1->is_extensible) {
    t = d0->is_extensible ? xword : word;
  } else {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("expected %s to be a %s instead of a %s"), pa(v),
                    pa(d0->is_extensible ? xword : word), pa(d1->is_extensible ? xword : word));
    // A disagreement over extensibility already dooms the merge, but checking goes on to report
    // other differences, with "datatype" as the word in the messages.
    res = false;
  }
  if (!Omb_Tcdecl_check_tvs(d0->tvs, d1->tvs, t, v, loc, msg)) return nullptr;
  auto [scope, ok] = Omb_Tcdecl_merge_scope(d0->sc, d1->sc, t, v, loc, msg, false);
  res = res && ok;
  datatypedecl_t d;
  if (d1->fields == nullptr) {
    d = d0;
  } else if (d0->fields == nullptr) {
    d = d1;
  } else {
    Omb_Tcutil_inst_t map = Omb_Tcdecl_build_tvs_map(d0->tvs, d1->tvs);
    // Fields of an ordinary datatype are fixed: they must match one by one in the same order, and
    // the earlier record is kept. An extensible one may gain fields, so its lists are united
    // instead.
    if (!d0->is_extensible) {
      list_t<datatypefield_t> fs0 = d0->fields->v, fs1 = d1->fields->v;
      for (; fs0 && fs1; fs0 = fs0->tl, fs1 = fs1->tl)
        if (Omb_Tcdecl_merge_datatypefield(fs0->hd, fs1->hd, map, t, v, msg) == nullptr) res = false;
      if (fs0 != nullptr) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s is missing field %s"), pa(t), pa(v), pa(name_text(fs0->hd->name)));
        res = false;
      }
      if (fs1 != nullptr) {
        Omb_Tcdecl_merr(loc, msg, Omb_lit("%s %s has extra field %s"), pa(t), pa(v), pa(name_text(fs1->hd->name)));
        res = false;
      }
      d = d0;
    } else {
      bool incl = true;
      list_t<datatypefield_t> fs =
          Omb_Tcdecl_merge_xdatatype_fields(d0->fields->v, d1->fields->v, map, &res, &incl, t, v, msg);
      // If the later declaration added or changed nothing, the earlier record is reused and the
      // freshly built list is dropped.
      if (incl) {
        d = d0;
      } else {
        d = Omb_new<Omb_Absyn_Datatypedecl>(*d0);
        // Setting the merged scope now makes the scope test at the end succeed, which avoids a
        // second copy. The new list gets its own Opt, so d0 keeps its old fields.
        d->sc = scope;
        d->fields = Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(fs);
      }
    }
  }
  if (!res) return nullptr;
  if (scope == d->sc) return d;
  datatypedecl_t c = Omb_new<Omb_Absyn_Datatypedecl>(*d);
  c->sc = scope;
  return c;
}

// Merges two records of one extensible field, each a pair of the datatype in f0 and the field in
// f1. The result is x0 itself if nothing changed, a new pair if the field did, and null on
// failure.
Omb_Tcdecl_xdatatypefielddecl_t Omb_Tcdecl_merge_xdatatypefielddecl(Omb_Tcdecl_xdatatypefielddecl_t x0,
                                                                    Omb_Tcdecl_xdatatypefielddecl_t x1, seg_t loc,
                                                                    string_t *msg) {
  string_t v = name_text(x0->f1->name);
  string_t xword = Omb_lit("@extensible datatype");
  // The same field name under two different datatypes is a clash, however alike the fields are.
  if (Omb_Absyn_qvar_cmp(x0->f0->name, x1->f0->name) != 0) {
    Omb_Tcdecl_merr(loc, msg, Omb_lit("@extensible datatype %s and %s both have a field named %s"),
                    pa(name_text(x0->f0->name)), pa(name_text(x1->f0->name)), pa(v));
    return nullptr;
  }
  // Needed before build_tvs_map below, which pairs the parameters of the two datatypes by
  // position.
  if (!Omb_Tcdecl_check_tvs(x0->f0->tvs, x1->f0->tvs, xword, name_text(x0->f0->name), loc, msg)) return nullptr;
  datatypefield_t f = Omb_Tcdecl_merge_datatypefield(x0->f1, x1->f1, Omb_Tcdecl_build_tvs_map(x0->f0->tvs, x1->f0->tvs),
                                                     Omb_lit("@extensible datatype field"), v, msg);
  if (f == nullptr) return nullptr;
  if (f == x0->f1) return x0;
  return Omb_new<Omb_Core_pair<datatypedecl_t, datatypefield_t>>(x0->f0, f);
}

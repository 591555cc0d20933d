// Assertion maps and existential assertion functions: symbolic states, stored clauses, their instantiation and printing.
#include "assndef.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "absynpp.h"
#include "printf.h"
#include "warn.h"

namespace {

// Keys are ordered by address, so two terms count as one key only when they are the same object.
int vd_ptrcmp(vardecl_t a, vardecl_t b) { return Omb_Core_ptrcmp(a, b); }
int term_ptrcmp(term_t a, term_t b) { return Omb_Core_ptrcmp(a, b); }

bool cached_maps = false;
Omb_AssnDef_varmap_t empty_varmap;
dict_t<term_t, term_t> empty_termdict;

// Both empty dictionaries are built on first use and then shared. The accessors below must call
// this before they hand one out, since until then neither has its comparison function.
void make_empty_dicts() {
  if (cached_maps) return;
  empty_varmap = Omb_Dict_empty<vardecl_t, term_t>(vd_ptrcmp);
  empty_termdict = Omb_Dict_empty<term_t, term_t>(term_ptrcmp);
  cached_maps = true;
}

bool is_logicvar(term_t t) { return Omb_Absyn_is<Omb_AssnDef_LogicVar>(t); }

// The term bound to vd in m, or null.
term_t bound(Omb_AssnDef_varmap_t m, vardecl_t vd) {
  term_t *t = Omb_Dict_lookup_opt(m, vd);
  return t ? *t : nullptr;
}

}  // namespace

Omb_AssnDef_varmap_t Omb_AssnDef_empty_map() {
  make_empty_dicts();
  return empty_varmap;
}

dict_t<term_t, term_t> Omb_AssnDef_empty_term_dict() {
  make_empty_dicts();
  return empty_termdict;
}

assnmap_t Omb_AssnDef_false_assnmap() { return {&Omb_AssnDef_false_assn, Omb_AssnDef_empty_map()}; }
assnmap_t Omb_AssnDef_true_assnmap() { return {&Omb_AssnDef_true_assn, Omb_AssnDef_empty_map()}; }

// The caller must go on with the returned state. If vd has no term yet, a fresh variable is bound
// in that state alone, and am stays as it was, so a second lookup in am would make a different
// variable.
Omb_Core_pair<term_t, assnmap_t> Omb_AssnDef_lookup_var_map(vardecl_t vd, assnmap_t am) {
  if (term_t t = bound(am.map, vd)) return {t, am};
  term_t v = Omb_AssnDef_fresh_var(vd, vd->type);
  return {v, {am.assn, Omb_Dict_insert(am.map, vd, v)}};
}

// Only the binding changes. The assertion speaks of terms and not of vd, so what it says about the
// old term still stands after an assignment.
assnmap_t Omb_AssnDef_update_var_map(vardecl_t vd, term_t t, assnmap_t am) {
  return {am.assn, Omb_Dict_insert(am.map, vd, t)};
}

assnmap_t Omb_AssnDef_widen_assnmap(assnmap_t am) { return {Omb_AssnDef_widen(am.assn), am.map}; }
assnmap_t Omb_AssnDef_and_assnmap_assn(assnmap_t am, assn_t a) { return {Omb_AssnDef_and(am.assn, a), am.map}; }
assnmap_t Omb_AssnDef_or_assnmap_assn(assnmap_t am, assn_t a) { return {Omb_AssnDef_or(am.assn, a), am.map}; }

bool Omb_AssnDef_logicvar_in_map(term_t lv, Omb_AssnDef_varmap_t m) {
  return Omb_Dict_fold([lv](vardecl_t, term_t t, bool found) { return found || Omb_AssnDef_logicvar_in_term(lv, t); },
                       m, false);
}

// Takes the free logic variables of the body and removes the parameters, which the function itself
// binds.
varset_t Omb_AssnDef_assnfn_fr_logicvar(assnfn_t f) {
  varset_t s = Omb_AssnDef_assn_fr_logicvar(f->body);
  for (auto p = f->params; p; p = p->tl) s = Omb_AssnDef_varset_delete(s, p->hd);
  return s;
}

// ---------------------------------------------------------------------------
// Closing and instantiating

namespace {
// Whatever logic variable is free in the body and is not a parameter becomes an existential, so
// params must be complete before this is called.
existassnfn_t close_over(list_t<term_t> params, assn_t body) {
  assnfn_t fn = Omb_new<Omb_AssnDef_AssnFn>(params, body);
  return Omb_new<Omb_AssnDef_ExistAssnFn>(fn, Omb_AssnDef_varset_lasting(Omb_AssnDef_assnfn_fr_logicvar(fn)));
}
}  // namespace

// Makes one parameter per entry of vds, in the same order. With x bound to a and y bound to b, the
// list (x, null, y) gives the parameters (a, f, b), where f is fresh and just holds the place.
existassnfn_t Omb_AssnDef_assnmap2existassnfn(assnmap_t am, list_t<opt_t<vardecl_t>> vds) {
  list_t<term_t> params = nullptr;
  list_t<term_t> *link = &params;
  for (; vds; vds = vds->tl) {
    term_t t;
    if (vds->hd != nullptr) {
      // Only the term is taken and the extended state is dropped. A variable without a binding
      // thus becomes a fresh parameter that the assertion does not constrain.
      t = Omb_AssnDef_lookup_var_map(vds->hd->v, am).f0;
      if (!is_logicvar(t)) Omb_Warn_impos(Omb_lit("term to be bound is not a logic var"));
    } else {
      t = Omb_AssnDef_fresh_var(nullptr, nullptr);
    }
    *link = Omb_List_list<term_t>(t);
    // link points at the null tail of the list, so appending keeps the order without walking the
    // list again.
    link = &(*link)->tl;
  }
  return close_over(params, am.assn);
}

// Parameters must be distinct logic variables, so any other term gets a fresh parameter and an
// equation that ties the two together. For example (x, 3, x) gives the parameters (x, f1, f2) and
// the equations f1 == 3 and f2 == x.
Omb_AssnDef_BoundTs Omb_AssnDef_choose_params(list_t<term_t> ts) {
  list_t<term_t> params = nullptr;
  list_t<term_t> *link = &params;
  list_t<assn_t> eqs = nullptr;
  list_t<assn_t> *eq_link = &eqs;
  // Whether the logic variable t equals a parameter chosen before, and if
  // not, notes it: only a logic variable of ts before it can, as the fresh
  // ones are new, and two logic variables are equal when their numbers and
  // variables are. Past a few, those noted are kept in a set: the walk of
  // all of them made a function of thousands of parameters cost n^2.
  using key_t = std::pair<int, const void *>;
  constexpr std::size_t listed = 16;
  std::vector<key_t> few;
  std::set<key_t> many;
  auto chosen = [&](term_t t) {
    auto *v = static_cast<Omb_AssnDef_LogicVar *>(t);
    key_t k{v->id, v->vd};
    if (few.size() < listed) {
      if (std::find(few.begin(), few.end(), k) != few.end()) return true;
      few.push_back(k);
      // The sixteenth distinct variable copies the whole vector into the set. From then on few
      // stays full, which sends later calls to the set alone.
      if (few.size() == listed) many.insert(few.begin(), few.end());
      return false;
    }
    // insert reports false in second when the key was already there, which here means that t was
    // chosen before.
    return !many.insert(k).second;
  };
  for (; ts; ts = ts->tl) {
    term_t t = ts->hd;
    term_t param = t;
    // The order of the tests matters: chosen casts its argument to a logic variable without a
    // check, and it also records it.
    if (!is_logicvar(t) || chosen(t)) {
      param = Omb_AssnDef_fresh_var(nullptr, Omb_AssnDef_get_term_type(t));
      *eq_link = Omb_List_list<assn_t>(Omb_AssnDef_eq(param, t));
      eq_link = &(*eq_link)->tl;
    }
    *link = Omb_List_list<term_t>(param);
    link = &(*link)->tl;
  }
  return {params, eqs};
}

// The equations have to join the assertion before it is closed. A variable that occurs only in an
// equation, such as y in f == y + 1, is then found free and made existential.
existassnfn_t Omb_AssnDef_close_params(assn_t a, Omb_AssnDef_BoundTs b) {
  for (list_t<assn_t> l = b.eqs; l; l = l->tl) a = Omb_AssnDef_and(a, l->hd);
  return close_over(b.params, a);
}

existassnfn_t Omb_AssnDef_bound_ts_in_assn(assn_t a, list_t<term_t> ts) {
  return Omb_AssnDef_close_params(a, Omb_AssnDef_choose_params(ts));
}

// Fills one dictionary with a fresh variable for each existential and an argument for each
// parameter, then substitutes in the body once. The two groups of keys do not clash, as close_over
// leaves parameters out of the existentials.
assn_t Omb_AssnDef_existassnfn2assn(existassnfn_t f, list_t<term_t> args) {
  Omb_AssnDef_ScratchTermDict scratch;
  dict_t<term_t, term_t> &d = scratch.d;
  // The existentials are renamed apart from every earlier instantiation, in
  // ascending order.
  auto rename = [&d](auto &self, varset_t n) -> void {
    // Left subtrees are visited by recursion and right ones by the loop, which gives the ascending
    // order.
    for (; n; n = n->right) {
      self(self, n->left);
      d = Omb_Dict_insert(d, n->var, Omb_AssnDef_fresh_var(nullptr, Omb_AssnDef_get_term_type(n->var)));
    }
  };
  rename(rename, f->existentials);
  list_t<term_t> ps = f->fn->params;
  for (; ps && args; ps = ps->tl, args = args->tl) d = Omb_Dict_insert(d, ps->hd, args->hd);
  // The loop above stops at the shorter list, so anything left on either side shows that the
  // counts differ.
  if (ps || args) Omb_Warn_impos(Omb_lit("wrong number of arguments to existassnfn2assn"));
  return Omb_AssnDef_subst_a(d, f->fn->body);
}

// ---------------------------------------------------------------------------
// Renaming

assnmap_t *Omb_AssnDef_subst_vardecls(list_t<opt_t<vardecl_t>> olds, list_t<opt_t<vardecl_t>> news, assnmap_t *am) {
  if (am == nullptr) return nullptr;
  // The new map starts empty, so of the old bindings just memory and the paired variables get a
  // successor.
  Omb_AssnDef_varmap_t m = Omb_AssnDef_empty_map();
  Omb_AssnDef_ScratchTermDict scratch;
  dict_t<term_t, term_t> &s = scratch.d;
  // Memory is in neither list of variables but is part of the state, so it is carried over
  // separately.
  if (term_t mem = bound(am->map, Omb_AssnDef_memory)) {
    term_t v = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
    m = Omb_Dict_insert(m, Omb_AssnDef_memory, v);
    s = Omb_Dict_insert(s, mem, v);
  }
  for (; olds && news; olds = olds->tl, news = news->tl) {
    if (olds->hd == nullptr || news->hd == nullptr) continue;
    term_t old_term = bound(am->map, olds->hd->v);
    // An old variable without a term leaves its new one unbound too.
    if (old_term == nullptr) continue;
    vardecl_t nv = news->hd->v;
    term_t v = Omb_AssnDef_fresh_var(nv, nv->type);
    m = Omb_Dict_insert(m, nv, v);
    s = Omb_Dict_insert(s, old_term, v);
  }
  // The assertion mentions the old terms, so renaming goes through them. If x is bound to a and
  // the assertion is a < 5, renaming x to y binds y to a fresh v and gives v < 5.
  return Omb_new<assnmap_t>(Omb_AssnDef_subst_a(s, am->assn), m);
}

// Puts the caller's terms in place of those the state binds to memory, the result and the formals.
// If formal x is bound to a, the assertion a > 0 and the actual 7 give 7 > 0.
assn_t Omb_AssnDef_subst_args(list_t<opt_t<vardecl_t>> formals, opt_t<vardecl_t> result_vd,
                              list_t<opt_t<term_t>> actuals, opt_t<term_t> result_term, term_t memory_term,
                              assnmap_t am) {
  Omb_AssnDef_ScratchTermDict scratch;
  dict_t<term_t, term_t> &d = scratch.d;
  if (term_t mem = bound(am.map, Omb_AssnDef_memory)) d = Omb_Dict_insert(d, mem, memory_term);
  if (result_vd && result_term)
    if (term_t r = bound(am.map, result_vd->v)) d = Omb_Dict_insert(d, r, result_term->v);
  for (; formals && actuals; formals = formals->tl, actuals = actuals->tl) {
    // Either side may lack a name or a term. The formal's term then stays in the assertion as it
    // is.
    if (formals->hd == nullptr || actuals->hd == nullptr) continue;
    if (term_t f = bound(am.map, formals->hd->v)) d = Omb_Dict_insert(d, f, actuals->hd->v);
  }
  return Omb_AssnDef_subst_a(d, am.assn);
}

// Restates the assertion of am2 in the terms of am1, pairing the variables by position. With x
// bound to a in am1 and y to b in am2, b != 0 becomes a != 0. The assertion of am1 is not part of
// the result.
assn_t Omb_AssnDef_merge_assnmaps(list_t<opt_t<vardecl_t>> vds1, assnmap_t am1, list_t<opt_t<vardecl_t>> vds2,
                                  assnmap_t am2) {
  Omb_AssnDef_ScratchTermDict scratch;
  dict_t<term_t, term_t> &d = scratch.d;
  term_t mem1 = bound(am1.map, Omb_AssnDef_memory), mem2 = bound(am2.map, Omb_AssnDef_memory);
  if (mem1 && mem2) d = Omb_Dict_insert(d, mem2, mem1);
  for (; vds1 && vds2; vds1 = vds1->tl, vds2 = vds2->tl) {
    if (vds1->hd == nullptr || vds2->hd == nullptr) continue;
    term_t t1 = bound(am1.map, vds1->hd->v), t2 = bound(am2.map, vds2->hd->v);
    if (t1 && t2) d = Omb_Dict_insert(d, t2, t1);
  }
  // With nothing to replace, the assertion can be returned without a walk over it.
  if (Omb_Dict_is_empty(d)) return am2.assn;
  return Omb_AssnDef_subst_a(d, am2.assn);
}

// ---------------------------------------------------------------------------
// Printing

string_t Omb_AssnDef_map2string(Omb_AssnDef_varmap_t m) {
  // Cons puts later bindings in front, so the text lists them in the reverse of the fold's order.
  list_t<string_t> texts = Omb_Dict_fold(
      [](vardecl_t vd, term_t t, list_t<string_t> acc) {
        string_t name = Omb_Absynpp_qvar2string(vd->name);
        return Omb_List_cons(
            Omb_aprintf(Omb_lit("%s == %s"), Omb_String_pa(name), Omb_String_pa(Omb_AssnDef_term2string(t))), acc);
      },
      m, static_cast<list_t<string_t>>(nullptr));
  if (texts == nullptr) return Omb_lit(" ");
  string_t s = Omb_aprintf(Omb_lit("%s"), Omb_String_pa(texts->hd));
  for (auto l = texts->tl; l; l = l->tl) s = Omb_aprintf(Omb_lit("%s && %s"), Omb_String_pa(s), Omb_String_pa(l->hd));
  return s;
}

string_t Omb_AssnDef_assnmap2string(assnmap_t am) {
  string_t m = Omb_AssnDef_map2string(am.map);
  return Omb_aprintf(Omb_lit("{%s}&&\n%s"), Omb_String_pa(m), Omb_String_pa(Omb_AssnDef_assn2string(am.assn)));
}

string_t Omb_AssnDef_assnmap2dag(assnmap_t am) {
  string_t m = Omb_AssnDef_map2string(am.map);
  return Omb_aprintf(Omb_lit("{%s}\n%s"), Omb_String_pa(m), Omb_String_pa(Omb_AssnDef_assn2dag(am.assn)));
}

string_t Omb_AssnDef_assnfn2string(assnfn_t f) {
  // Prints one parameter per call and recurs on the rest, so the parameters a and b give a line
  // for a, a line for b and then the body.
  if (f->params == nullptr) return Omb_AssnDef_assn2string(f->body);
  // The shorter function lives on the stack and shares the parameter list, which is enough because
  // it is needed only during the recursive call.
  Omb_AssnDef_AssnFn rest{f->params->tl, f->body};
  string_t first = Omb_AssnDef_term2string(f->params->hd);
  return Omb_aprintf(Omb_lit("/\\ %s .\n%s"), Omb_String_pa(first), Omb_String_pa(Omb_AssnDef_assnfn2string(&rest)));
}

// The existentials are not listed; they show up just as variables in the body.
string_t Omb_AssnDef_existassnfn2string(existassnfn_t f) { return Omb_AssnDef_assnfn2string(f->fn); }

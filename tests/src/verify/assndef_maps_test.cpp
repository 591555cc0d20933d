// Tests of memory and aggregate terms, assertion maps and clauses, joins of maps, changed variables and substitution tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assndef_support.h"

using namespace assndef_test;

namespace {

term_t lv(vardecl_t vd = nullptr) { return Omb_AssnDef_fresh_var(vd, vd ? vd->type : Omb_Absyn_sint_type); }

assnmap_t with(assn_t a, std::initializer_list<std::pair<vardecl_t, term_t>> binds) {
  assnmap_t m{a, Omb_AssnDef_empty_map()};
  for (auto &b : binds) m = Omb_AssnDef_update_var_map(b.first, b.second, m);
  return m;
}
term_t at(Omb_AssnDef_varmap_t m, vardecl_t vd) {
  term_t *t = Omb_Dict_lookup_opt(m, vd);
  return t ? *t : nullptr;
}

// ---------------------------------------------------------------------------
// Memory and aggregates

TEST(AssnDefMemory, ReadsWritesAndAddresses) {
  vardecl_t x = var("x"), y = var("y");
  term_t frame = lv(), frame2 = lv(), m = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
  term_t ax = Omb_AssnDef_addr(x, frame), ay = Omb_AssnDef_addr(y, frame);
  term_t v = lv(), w = lv();
  EXPECT_EQ(Omb_AssnDef_select(Omb_AssnDef_update(m, ax, v), ax, I()), v);
  EXPECT_EQ(Omb_AssnDef_select(Omb_AssnDef_update(m, ay, v), ax, I()), Omb_AssnDef_select(m, ax, I()));
  term_t twice = Omb_AssnDef_update(Omb_AssnDef_update(m, ax, v), ax, w);
  EXPECT_EQ(twice, Omb_AssnDef_update(m, ax, w));
  EXPECT_EQ(as<Omb_AssnDef_Update>(twice)->mem, m);
  // A write through an unknown pointer stops the read.
  term_t p = lv();
  term_t through = Omb_AssnDef_update(m, p, v);
  EXPECT_EQ(as<Omb_AssnDef_Select>(Omb_AssnDef_select(through, ax, I()))->mem, through);

  struct Case {
    term_t a, b;
    bool disjoint;
    const char *what;
  } cases[] = {
      {ax, ay, true, "two variables"},
      {ax, Omb_AssnDef_addr(x, frame2), false, "one variable in two frames"},
      {ax, Omb_AssnDef_alloc(nullptr, u(1), frame, nullptr), true, "a variable and an allocation"},
      {Omb_AssnDef_raw_alloc(nullptr, 3, u(1), frame, nullptr), Omb_AssnDef_raw_alloc(nullptr, 3, u(2), frame, nullptr),
       false, "one site and id"},
      {Omb_AssnDef_offsetf(ax, 0, nullptr), Omb_AssnDef_offsetf(ax, 1, nullptr), true, "two members of one struct"},
      {Omb_AssnDef_offsetf(ax, 0, nullptr), Omb_AssnDef_offsetf(ay, 0, nullptr), true, "members of two variables"},
      {Omb_AssnDef_offsetf(ax, 0, nullptr), ax, false, "a member and its struct"},
      {Omb_AssnDef_offseti(p, u(1), nullptr), Omb_AssnDef_offseti(p, u(2), nullptr), true, "two elements"},
      {Omb_AssnDef_offseti(p, v, nullptr), Omb_AssnDef_offseti(p, w, nullptr), false, "unknown elements"},
      {p, ax, false, "a pointer value and a variable"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(Omb_AssnDef_address_disjoint(c.a, c.b), c.disjoint) << c.what;
    EXPECT_EQ(Omb_AssnDef_address_disjoint(c.b, c.a), c.disjoint) << c.what << " (swapped)";
  }

  // Element steps of one type add up; a zero step is its base.
  type_t ip = Omb_Absyn_at_type(I(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), Omb_Absyn_false_type,
                                Omb_Absyn_false_type);
  term_t i = lv(), j = lv();
  EXPECT_EQ(Omb_AssnDef_offseti(p, u(0), ip), p);
  EXPECT_EQ(Omb_AssnDef_offseti(Omb_AssnDef_offseti(p, i, ip), j, ip),
            Omb_AssnDef_offseti(p, Omb_AssnDef_plus(j, i, Omb_Absyn_sint_type), ip));

  // Different values.
  term_t s1 = Omb_AssnDef_plus(v, u(1), I()), s2 = Omb_AssnDef_plus(v, u(2), I());
  EXPECT_TRUE(Omb_AssnDef_term_neq(s1, s2));
  EXPECT_TRUE(Omb_AssnDef_term_neq(s1, v));
  EXPECT_TRUE(Omb_AssnDef_term_neq(v, s1));
  EXPECT_TRUE(Omb_AssnDef_term_neq(v, Omb_AssnDef_unop(Omb_Absyn_Bitnot, v, I())));
  EXPECT_FALSE(Omb_AssnDef_term_neq(v, w));
}

TEST(AssnDefMemory, MemberStoresAndAggregates) {
  // struct S { int a; int b; int c; } s;
  list_t<aggrfield_t> fields = nullptr;
  for (const char *n : {"c", "b", "a"})
    fields = Omb_List_cons(Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), I(), nullptr, nullptr, nullptr), fields);
  type_t st = Omb_new<Omb_Absyn_AnonAggrType>(
      Omb_Absyn_AnonAggrType{{Omb_Absyn_AnonAggrType::tag_value}, Omb_Absyn_StructA, false, fields});
  vardecl_t s = var("s", st);
  term_t m = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr), frame = lv(), v = lv(), w = lv();
  term_t as_ = Omb_AssnDef_addr(s, frame);
  type_t member_ptr = Omb_Absyn_at_type(I(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                        Omb_Absyn_false_type, Omb_Absyn_false_type);
  term_t f1 = Omb_AssnDef_offsetf(as_, 1, member_ptr);
  // A member store writes the whole struct back, its member replaced.
  term_t after = Omb_AssnDef_update(m, f1, v);
  auto *up = as<Omb_AssnDef_Update>(after);
  EXPECT_EQ(up->addr, as_);
  term_t old = Omb_AssnDef_select(m, as_, st);
  EXPECT_EQ(up->value, Omb_AssnDef_aggr_update(old, 1, v));
  // Reading the member back gives the value stored; another member the old one.
  EXPECT_EQ(Omb_AssnDef_select(after, f1, I()), v);
  term_t f2 = Omb_AssnDef_offsetf(as_, 2, member_ptr);
  EXPECT_EQ(Omb_AssnDef_select(after, f2, I()), Omb_AssnDef_proj(old, 2, I()));
  auto split = Omb_AssnDef_split_addr(Omb_AssnDef_offsetf(f1, 0, nullptr));
  EXPECT_EQ(split.f0, as_);
  ASSERT_EQ(Omb_List_length(split.f1), 2);
  EXPECT_EQ(split.f1->hd->f0, 1u);
  EXPECT_EQ(split.f1->tl->hd->f0, 0u);

  // Known aggregates: members come out; indexes past the end stay symbolic.
  term_t a = lv(), b = lv(), c = lv();
  term_t agg = Omb_AssnDef_struct_aggr(L({a, b, c}), st);
  EXPECT_EQ(Omb_AssnDef_proj(agg, 1, I()), b);
  EXPECT_EQ(Omb_AssnDef_proj(agg, 5, I())->tag, Omb_AssnDef_Proj::tag_value);
  EXPECT_EQ(Omb_AssnDef_aggr_update(agg, 1, w), Omb_AssnDef_struct_aggr(L({a, w, c}), st));
  auto *past = as<Omb_AssnDef_AggrUpdate>(Omb_AssnDef_aggr_update(agg, 5, w));
  EXPECT_EQ(past->aggr, agg);
  EXPECT_EQ(past->index, 5u);
  EXPECT_EQ(Omb_AssnDef_union_aggr(0, L({a}), nullptr),
            Omb_AssnDef_aggr_update(Omb_AssnDef_union_aggr(1, L({b}), nullptr), 0, a));
  EXPECT_EQ(Omb_AssnDef_proj(Omb_AssnDef_union_aggr(1, L({b}), nullptr), 1, I()), b);

  // Update chains keep the larger index outside and drop overwritten ones.
  term_t x = lv();
  term_t u31 = Omb_AssnDef_aggr_update(Omb_AssnDef_aggr_update(x, 3, v), 1, w);
  auto *outer = as<Omb_AssnDef_AggrUpdate>(u31);
  EXPECT_EQ(outer->index, 3u);
  EXPECT_EQ(outer->aggr, Omb_AssnDef_aggr_update(x, 1, w));
  EXPECT_EQ(Omb_AssnDef_aggr_update(u31, 3, a), Omb_AssnDef_aggr_update(Omb_AssnDef_aggr_update(x, 1, w), 3, a));

  // Tags.
  EXPECT_EQ(Omb_AssnDef_tagof_tm(Omb_AssnDef_datatype_aggr(2, L({a}), nullptr)), u(2));
  EXPECT_EQ(Omb_AssnDef_tagof_tm(x)->tag, Omb_AssnDef_Tagof::tag_value);

  // Pointer-only and pointer-free types.
  type_t ip = member_ptr;
  EXPECT_TRUE(Omb_AssnDef_only_bits(st));
  EXPECT_FALSE(Omb_AssnDef_only_pointers(st));
  EXPECT_TRUE(Omb_AssnDef_only_pointers(ip));
  EXPECT_FALSE(Omb_AssnDef_only_bits(ip));
  EXPECT_TRUE(Omb_AssnDef_only_pointers(Omb_Absyn_array_type(ip, noq(), nullptr, Omb_Absyn_false_type, 0)));
  EXPECT_FALSE(Omb_AssnDef_only_pointers(Omb_Absyn_strct(V("abstract"))));
}

// ---------------------------------------------------------------------------
// Maps and clauses

TEST(AssnDefMaps, LookupsAndPrinting) {
  vardecl_t x = var("x"), y = var("y");
  assnmap_t am = Omb_AssnDef_true_assnmap();
  auto r1 = Omb_AssnDef_lookup_var_map(x, am);
  EXPECT_EQ(r1.f0->tag, Omb_AssnDef_LogicVar::tag_value);
  EXPECT_EQ(as<Omb_AssnDef_LogicVar>(r1.f0)->vd, x);
  EXPECT_EQ(Omb_AssnDef_lookup_var_map(x, r1.f1).f0, r1.f0);
  EXPECT_NE(Omb_AssnDef_lookup_var_map(x, am).f0, r1.f0);
  EXPECT_TRUE(Omb_Dict_is_empty(am.map));

  EXPECT_EQ(S(Omb_AssnDef_map2string(Omb_AssnDef_empty_map())), " ");
  term_t v = lv();
  assnmap_t two = with(T(), {{x, u(1)}, {y, v}});
  // The later key (by address) prints first.
  std::string bx = "x == 0x1", by = "y == " + P(v);
  std::string want = Omb_Core_ptrcmp(x, y) < 0 ? by + " && " + bx : bx + " && " + by;
  EXPECT_EQ(S(Omb_AssnDef_map2string(two.map)), want);
  EXPECT_EQ(S(Omb_AssnDef_assnmap2string(two)), "{" + want + "}&&\ntrue");
  EXPECT_EQ(S(Omb_AssnDef_assnmap2dag(two)), "{" + want + "}\nA0 = true\nin A0 (1 nodes as tree)\n");
  EXPECT_TRUE(Omb_AssnDef_logicvar_in_map(v, two.map));
  EXPECT_FALSE(Omb_AssnDef_logicvar_in_map(lv(), two.map));
  EXPECT_EQ(Omb_AssnDef_false_assnmap().assn, F());
}

TEST(AssnDefMaps, ClausesCloseAndInstantiate) {
  vardecl_t x = var("x");
  term_t mem = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
  term_t tx = lv(x), e = lv();
  // x S< e, with e an existential.
  assnmap_t am =
      with(Omb_AssnDef_and(Omb_AssnDef_slt(tx, e), Omb_AssnDef_eq(mem, mem)), {{Omb_AssnDef_memory, mem}, {x, tx}});
  existassnfn_t f =
      Omb_AssnDef_assnmap2existassnfn(am, L({some(Omb_AssnDef_memory), some(x), (opt_t<vardecl_t>)nullptr}));
  ASSERT_EQ(Omb_List_length(f->fn->params), 3);
  EXPECT_EQ(f->fn->params->hd, mem);
  EXPECT_EQ(f->fn->params->tl->hd, tx);
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(f->existentials), 1);
  EXPECT_TRUE(Omb_AssnDef_varset_member(f->existentials, e));

  term_t m2 = lv(), a = lv(), z = lv();
  assn_t i1 = Omb_AssnDef_existassnfn2assn(f, L({m2, a, z}));
  assn_t i2 = Omb_AssnDef_existassnfn2assn(f, L({m2, a, z}));
  // Each instantiation renames the existential apart.
  EXPECT_NE(i1, i2);
  auto *p1 = static_cast<Omb_AssnDef_Prim *>(i1), *p2 = static_cast<Omb_AssnDef_Prim *>(i2);
  ASSERT_EQ(i1->tag, Omb_AssnDef_Prim::tag_value) << P(i1);
  EXPECT_EQ(p1->t1, a);
  EXPECT_EQ(p2->t1, a);
  EXPECT_NE(p1->t2, e);
  EXPECT_NE(p1->t2, p2->t2);
  EXPECT_THROW(Omb_AssnDef_existassnfn2assn(f, L({m2, a})), Omb_Core_Impossible);
  EXPECT_THROW(Omb_AssnDef_existassnfn2assn(f, L({m2, a, z, z})), Omb_Core_Impossible);
  // A listed variable bound to something else than a logic variable is refused.
  assnmap_t bad = with(T(), {{x, u(3)}});
  EXPECT_THROW(Omb_AssnDef_assnmap2existassnfn(bad, L({some(x)})), Omb_Core_Impossible);
  EXPECT_EQ(S(Omb_AssnDef_existassnfn2string(f)).rfind("/\\ " + P(mem) + " .\n/\\ " + P(tx) + " .\n/\\ ", 0), 0u);

  // Terms as parameters: repeated and non-variable ones get fresh names with equalities.
  existassnfn_t g = Omb_AssnDef_bound_ts_in_assn(T(), L({a, a, u(5)}));
  list_t<term_t> ps = g->fn->params;
  ASSERT_EQ(Omb_List_length(ps), 3);
  EXPECT_EQ(ps->hd, a);
  term_t pu = ps->tl->hd, pw = ps->tl->tl->hd;
  EXPECT_EQ(g->fn->body, Omb_AssnDef_and(Omb_AssnDef_eq(pu, a), Omb_AssnDef_eq(pw, u(5))));
  EXPECT_EQ(g->existentials, nullptr);
}

// A stored clause outlives the tables of the function it was made in, and
// so do its existentials, while the sets of each later table reuse the room
// of the ones before.
TEST(AssnDefMaps, ExistentialsOutliveTheTables) {
  vardecl_t x = var("x");
  term_t tx = lv(x);
  std::vector<term_t, gc_allocator<term_t>> es;  // scanned, so the variables stay alive
  assn_t body = T();
  for (int i = 0; i < 40; ++i) {
    es.push_back(lv());
    body = Omb_AssnDef_and(body, Omb_AssnDef_slt(tx, Omb_AssnDef_plus(es.back(), u(i + 1), I())));
  }
  existassnfn_t f = Omb_AssnDef_assnmap2existassnfn(with(body, {{x, tx}}), L({some(x)}));
  std::vector<term_t, gc_allocator<term_t>> wanted;
  for (list_t<term_t> l = Omb_AssnDef_varset_elements(f->existentials); l; l = l->tl) wanted.push_back(l->hd);
  ASSERT_EQ(wanted.size(), 40u);
  for (int round = 0; round < 12; ++round) {
    Omb_AssnDef_reset_hash_cons_table();
    assn_t other = T();
    for (int i = 0; i < 300; ++i)
      other = Omb_AssnDef_and(other, Omb_AssnDef_eq(lv(), Omb_AssnDef_plus(lv(), u(i), I())));
    EXPECT_EQ(Omb_AssnDef_varset_cardinality(Omb_AssnDef_assn_fr_logicvar(other)), 600) << round;
    std::vector<term_t, gc_allocator<term_t>> got;
    for (list_t<term_t> l = Omb_AssnDef_varset_elements(f->existentials); l; l = l->tl) got.push_back(l->hd);
    EXPECT_EQ(got, wanted) << round;
    // An instantiation renames every existential apart and keeps the parameter's actual.
    term_t a = lv();
    varset_t fr = Omb_AssnDef_assn_fr_logicvar(Omb_AssnDef_existassnfn2assn(f, L({a})));
    EXPECT_EQ(Omb_AssnDef_varset_cardinality(fr), 41) << round;
    EXPECT_TRUE(Omb_AssnDef_varset_member(fr, a)) << round;
    for (term_t e : wanted) EXPECT_FALSE(Omb_AssnDef_varset_member(fr, e)) << round;
  }
}

TEST(AssnDefMaps, RenamingDeclarations) {
  vardecl_t x = var("x"), y = var("y"), nx = var("x2"), ny = var("y2");
  term_t mem = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr), tx = lv(x);
  EXPECT_EQ(Omb_AssnDef_subst_vardecls(L({some(x)}), L({some(nx)}), nullptr), nullptr);
  assnmap_t am = with(Omb_AssnDef_slt(tx, Omb_AssnDef_select(mem, tx, I())), {{Omb_AssnDef_memory, mem}, {x, tx}});
  assnmap_t *r = Omb_AssnDef_subst_vardecls(L({some(x), some(y)}), L({some(nx), some(ny)}), &am);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Omb_Dict_cardinality(r->map), 2);  // y is unbound, so ny is dropped
  term_t nmem = at(r->map, Omb_AssnDef_memory), ntx = at(r->map, nx);
  ASSERT_NE(nmem, nullptr);
  ASSERT_NE(ntx, nullptr);
  EXPECT_EQ(as<Omb_AssnDef_LogicVar>(ntx)->vd, nx);
  EXPECT_EQ(r->assn, Omb_AssnDef_slt(ntx, Omb_AssnDef_select(nmem, ntx, I())));
  // A map that binds neither the memory nor an old declaration keeps its assertion.
  assnmap_t other = with(Omb_AssnDef_eq(lv(), u(1)), {});
  assnmap_t *same = Omb_AssnDef_subst_vardecls(L({some(x)}), L({some(nx)}), &other);
  EXPECT_EQ(same->assn, other.assn);
  EXPECT_TRUE(Omb_Dict_is_empty(same->map));

  // Actuals for formals, and one map's terms for another's.
  term_t act = lv(), m2 = lv();
  assn_t s = Omb_AssnDef_subst_args(L({some(x)}), nullptr, L({Omb_new<Omb_Core_Opt<term_t>>(act)}), nullptr, m2, am);
  EXPECT_EQ(s, Omb_AssnDef_slt(act, Omb_AssnDef_select(m2, act, I())));
  term_t ty1 = lv(y);
  assnmap_t am1 = with(T(), {{Omb_AssnDef_memory, m2}, {y, ty1}});
  assn_t merged = Omb_AssnDef_merge_assnmaps(L({some(y)}), am1, L({some(x)}), am);
  EXPECT_EQ(merged, Omb_AssnDef_slt(ty1, Omb_AssnDef_select(m2, ty1, I())));
  EXPECT_EQ(Omb_AssnDef_merge_assnmaps(nullptr, Omb_AssnDef_true_assnmap(), nullptr, am), am.assn);
}

// ---------------------------------------------------------------------------
// Joins

TEST(AssnDefJoin, MapsThatDifferInOneVariable) {
  vardecl_t x = var("x"), k = var("k");
  term_t tk = lv(k);  // a variable both sides agree on
  assn_t a1 = Omb_AssnDef_slt(tk, u(10)), a2 = Omb_AssnDef_slt(u(20), tk);

  // Different constants: one fresh variable, each side ties it to its value.
  {
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(a1, {{k, tk}, {x, u(1)}}), with(a2, {{k, tk}, {x, u(2)}}));
    term_t v = at(j.map, x);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag, Omb_AssnDef_LogicVar::tag_value);
    EXPECT_EQ(at(j.map, k), tk);
    EXPECT_EQ(j.assn1, Omb_AssnDef_and(a1, Omb_AssnDef_eq(v, u(1))));
    EXPECT_EQ(j.assn2, Omb_AssnDef_and(a2, Omb_AssnDef_eq(v, u(2))));
    assnmap_t o = Omb_AssnDef_or_assnmap_assnmap(with(a1, {{k, tk}, {x, u(1)}}), with(a2, {{k, tk}, {x, u(2)}}));
    EXPECT_EQ(o.assn->tag, Omb_AssnDef_Or::tag_value) << P(o.assn);
  }
  // The same term on both sides: nothing added.
  {
    term_t y0 = lv();
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(a1, {{x, y0}}), with(a2, {{x, y0}}));
    EXPECT_EQ(at(j.map, x), y0);
    EXPECT_EQ(j.assn1, a1);
    EXPECT_EQ(j.assn2, a2);
  }
  // Side 1's variable is unused on side 2: side 2 takes it.
  {
    term_t y0 = lv(), y1 = lv();
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(a1, {{x, y0}}), with(a2, {{x, y1}}));
    EXPECT_EQ(at(j.map, x), y0);
    EXPECT_EQ(j.assn1, a1);
    EXPECT_EQ(j.assn2, Omb_AssnDef_and(a2, Omb_AssnDef_eq(y0, y1)));
  }
  // Side 1's variable is used on side 2, side 2's unused on side 1: side 1 takes side 2's.
  {
    term_t y0 = lv(), y1 = lv();
    assn_t b2 = Omb_AssnDef_slt(y0, u(3));
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(a1, {{x, y0}}), with(b2, {{x, y1}}));
    EXPECT_EQ(at(j.map, x), y1);
    EXPECT_EQ(j.assn1, Omb_AssnDef_and(a1, Omb_AssnDef_eq(y0, y1)));
    EXPECT_EQ(j.assn2, b2);
  }
  // Sums of different variables: the shared shape stays, the variables are split.
  {
    term_t y0 = lv(), y1 = lv();
    assn_t c1 = Omb_AssnDef_slt(y0, y1), c2 = Omb_AssnDef_slt(y1, y0);  // each side uses both
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(c1, {{x, Omb_AssnDef_plus(y0, u(1), I())}}),
                                                    with(c2, {{x, Omb_AssnDef_plus(y1, u(1), I())}}));
    term_t t = at(j.map, x);
    auto *b = as<Omb_AssnDef_Binop>(t);
    EXPECT_EQ(b->right, u(1));
    term_t w = b->left;
    EXPECT_EQ(j.assn1, Omb_AssnDef_and(c1, Omb_AssnDef_eq(w, y0)));
    EXPECT_EQ(j.assn2, Omb_AssnDef_and(c2, Omb_AssnDef_eq(w, y1)));
  }
  // A variable bound only on side 2 gets a fresh variable, its equality first;
  // one bound only on side 1 to a variable unused on side 2 keeps it.
  {
    term_t y0 = lv();
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(a1, {{k, y0}}), with(a2, {{x, u(7)}}));
    EXPECT_EQ(at(j.map, k), y0);
    term_t v = at(j.map, x);
    EXPECT_EQ(as<Omb_AssnDef_LogicVar>(v)->vd, x);
    EXPECT_EQ(j.assn2, Omb_AssnDef_and(Omb_AssnDef_eq(v, u(7)), a2));
    EXPECT_EQ(j.assn1, a1);
  }
  // An unreachable side contributes nothing.
  {
    assnmap_t live = with(a1, {{x, u(1)}});
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(F(), {{x, u(2)}}), live);
    EXPECT_EQ(j.assn1, F());
    EXPECT_EQ(j.assn2, a1);
    EXPECT_EQ(at(j.map, x), u(1));
    assnmap_t o = Omb_AssnDef_or_assnmap_assnmap(live, Omb_AssnDef_false_assnmap());
    EXPECT_EQ(o.assn, a1);
    EXPECT_EQ(at(o.map, x), u(1));
  }
}

TEST(AssnDefJoin, MemoriesAndStructsUpdatedInDifferentPlaces) {
  vardecl_t s = var("s"), x = var("x"), y = var("y");
  term_t frame = lv(), m = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr), v = lv(), w = lv();
  // A struct value updated at member 1 on one side and member 2 on the other.
  term_t agg = lv(s);
  term_t t1 = Omb_AssnDef_aggr_update(agg, 1, v), t2 = Omb_AssnDef_aggr_update(agg, 2, w);
  assn_t c1 = Omb_AssnDef_slt(v, w), c2 = Omb_AssnDef_slt(w, v);
  Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(with(c1, {{s, t1}}), with(c2, {{s, t2}}));
  term_t r = at(j.map, s);
  ASSERT_NE(r, nullptr);
  auto *outer = as<Omb_AssnDef_AggrUpdate>(r);
  EXPECT_EQ(outer->index, 2u);
  EXPECT_EQ(as<Omb_AssnDef_AggrUpdate>(outer->aggr)->index, 1u);
  EXPECT_EQ(as<Omb_AssnDef_AggrUpdate>(outer->aggr)->aggr, agg);

  // Memories written at two different variables.
  term_t ax = Omb_AssnDef_addr(x, frame), ay = Omb_AssnDef_addr(y, frame);
  term_t mem1 = Omb_AssnDef_update(m, ax, v), mem2 = Omb_AssnDef_update(m, ay, w);
  Omb_AssnDef_Join jm =
      Omb_AssnDef_unify_var_maps(with(c1, {{Omb_AssnDef_memory, mem1}}), with(c2, {{Omb_AssnDef_memory, mem2}}));
  auto *um = as<Omb_AssnDef_Update>(at(jm.map, Omb_AssnDef_memory));
  EXPECT_EQ(um->addr, ax);
  EXPECT_EQ(as<Omb_AssnDef_Update>(um->mem)->addr, ay);
  EXPECT_EQ(as<Omb_AssnDef_Update>(um->mem)->mem, m);
}

TEST(AssnDefJoin, CanonicalFormsAndRenaming) {
  vardecl_t x = var("x"), y = var("y"), z = var("z");
  term_t v = lv();
  assnmap_t am = with(T(), {{x, v}, {y, v}, {z, u(3)}});
  assnmap_t c = Omb_AssnDef_canonical_assnmap(am);
  // Each variable ends up with a logic variable of its own, the first in key order keeps v.
  term_t cx = at(c.map, x), cy = at(c.map, y), cz = at(c.map, z);
  for (term_t t : {cx, cy, cz}) EXPECT_EQ(t->tag, Omb_AssnDef_LogicVar::tag_value);
  EXPECT_NE(cx, cy);
  vardecl_t first = Omb_Core_ptrcmp(x, y) < 0 ? x : y;
  EXPECT_EQ(at(c.map, first), v);
  EXPECT_TRUE(Omb_AssnDef_simple_prove(c.assn, Omb_AssnDef_eq(cz, u(3))));
  EXPECT_TRUE(Omb_AssnDef_simple_prove(c.assn, Omb_AssnDef_eq(at(c.map, first == x ? y : x), v)));

  // Forcing: the listed variables, the memory and the exception variable get fresh ones.
  term_t mem = lv(), exn = lv();
  assnmap_t all = with(T(), {{x, u(1)}, {y, u(2)}, {Omb_AssnDef_memory, mem}, {Omb_AssnDef_exception_vardecl(), exn}});
  set_t<vardecl_t> none = Omb_Set_empty<vardecl_t>(+[](vardecl_t a, vardecl_t b) { return Omb_Core_ptrcmp(a, b); });
  assnmap_t f = Omb_AssnDef_force_canonical(Omb_Set_insert(none, x), all);
  EXPECT_NE(at(f.map, x), u(1));
  EXPECT_EQ(at(f.map, y), u(2));
  EXPECT_NE(at(f.map, Omb_AssnDef_memory), mem);
  EXPECT_NE(at(f.map, Omb_AssnDef_exception_vardecl()), exn);
  EXPECT_TRUE(Omb_AssnDef_simple_prove(f.assn, Omb_AssnDef_eq(at(f.map, Omb_AssnDef_memory), mem)));
  assnmap_t f0 = Omb_AssnDef_force_canonical(none, all);
  EXPECT_EQ(at(f0.map, x), u(1));
  EXPECT_NE(at(f0.map, Omb_AssnDef_memory), mem);

  // A loop body that changed x but not y: only x's variable is renamed apart.
  term_t x0 = lv(x), y0 = lv(y);
  assnmap_t before = with(T(), {{x, x0}, {y, y0}});
  assnmap_t after = with(Omb_AssnDef_slt(x0, y0), {{x, Omb_AssnDef_plus(x0, u(1), I())}, {y, y0}});
  Omb_AssnDef_Join js = Omb_AssnDef_unify_var_maps_subst(before, after);
  // The joined x is x0 again, equal on the second side to the renamed old x plus one.
  EXPECT_EQ(at(js.map, y), y0);
  EXPECT_EQ(at(js.map, x), x0);
  EXPECT_EQ(js.assn1, T());
  ASSERT_EQ(js.assn2->tag, Omb_AssnDef_And::tag_value) << P(js.assn2);
  auto *parts = static_cast<Omb_AssnDef_And *>(js.assn2);
  auto *body = static_cast<Omb_AssnDef_Prim *>(parts->a1);
  ASSERT_EQ(parts->a1->tag, Omb_AssnDef_Prim::tag_value) << P(js.assn2);
  term_t renamed = body->t1;
  EXPECT_NE(renamed, x0);
  EXPECT_EQ(as<Omb_AssnDef_LogicVar>(renamed)->vd, x);
  EXPECT_EQ(body->t2, y0);
  EXPECT_EQ(parts->a2, Omb_AssnDef_eq(x0, Omb_AssnDef_plus(renamed, u(1), I())));

  EXPECT_EQ(Omb_AssnDef_merge(x, v, v), v);
  EXPECT_EQ(as<Omb_AssnDef_LogicVar>(Omb_AssnDef_merge(x, v, u(1)))->vd, x);
}

// A map that joins take again and again as their first side is stepped
// through its index once large: every join of such a chain must give what the
// walk of the whole map gives, fresh variables in the same order. The chain
// joins paths that bind variables of their own, share logic variables (those
// of a path's entry, which changes now and then), bind sums of one shape,
// hold the chain's variables in their terms and assertions, and write memory
// at addresses made of the chain's terms. Whether a join walks side 2's map
// at each question or counts its variables at once, the answers are the same.
TEST(AssnDefJoin, AccumulatedMapsJoinAsAWalkWould) {
  static std::string names[24];                          // the declarations keep the names' characters
  std::vector<vardecl_t, gc_allocator<vardecl_t>> vars;  // scanned, so the declarations stay alive
  for (int i = 0; i < 24; ++i) vars.push_back(var((names[i] = "v" + std::to_string(i)).c_str()));
  vardecl_t mem = Omb_AssnDef_memory;
  auto run = [&](int index_min, unsigned seed, int walks_before_counts = 1 << 30) {
    Omb_AssnDef_reset_run_state();
    Scoped_setting counting(Omb_AssnDef_join_walks_before_counts, walks_before_counts);
    Scoped_setting indexing(Omb_AssnDef_join_index_min, index_min);
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    term_t entry_mem = Omb_AssnDef_fresh_var(mem, nullptr);
    assnmap_t entry, acc = Omb_AssnDef_false_assnmap(), other = Omb_AssnDef_false_assnmap();
    vardecl_t e0 = nullptr;
    std::string out;
    // A term of the chain's map, or a fresh variable while it is empty.
    auto from_acc = [&]() {
      list_t<Omb_Core_pair<vardecl_t, term_t> *> l = Omb_Dict_to_list(acc.map);
      int n = Omb_List_length(l);
      if (n == 0) return lv();
      for (unsigned k = next(n); k > 0; --k) l = l->tl;
      return l->hd->f1;
    };
    for (int step = 0; step < 120; ++step) {
      if (step % 8 == 2 || step == 0) {
        e0 = vars[(step / 8 + (step > 0)) % 6 * 2];
        vardecl_t e1 = vars[(step / 8 + (step > 0)) % 6 * 2 + 1];
        entry = with(T(), {{e0, lv(e0)}, {e1, lv(e1)}, {mem, entry_mem}});
      }
      assnmap_t side = entry;
      assn_t a = Omb_AssnDef_slt(at(entry.map, e0), u(step));
      if (step < 2) {
        // The first two paths leave sums of one shape (v12 to v15), the
        // entry's variable shared (v16, v17), and memory written at two
        // addresses, one of them in a frame that v18 holds on the first path.
        for (int i = 12; i < 16; ++i)
          side = Omb_AssnDef_update_var_map(vars[i], Omb_AssnDef_plus(lv(), u(1), I()), side);
        for (int i = 16; i < 18; ++i) side = Omb_AssnDef_update_var_map(vars[i], at(side.map, e0), side);
        term_t frame = lv();
        if (step == 0) side = Omb_AssnDef_update_var_map(vars[18], frame, side);
        term_t addr = Omb_AssnDef_addr(vars[19 + step], frame);
        side = Omb_AssnDef_update_var_map(mem, Omb_AssnDef_update(entry_mem, addr, lv()), side);
      }
      term_t last = nullptr;
      for (int b = 0, nb = 1 + next(5); b < nb; ++b) {
        unsigned pick = next(15);
        vardecl_t x = vars[pick < 12 ? pick : pick + 9];  // v0 to v11, v21 to v23
        term_t t;
        switch (next(7)) {
          case 0: t = lv(x); break;                              // a variable of its own
          case 6: t = last != nullptr ? last : lv(x); break;     // the one bound before
          case 1: t = at(side.map, e0); break;                   // the entry's
          case 2: t = Omb_AssnDef_plus(lv(), u(1), I()); break;  // a sum, one shape on every path
          case 3: t = from_acc(); break;                         // a term of the chain
          case 4:
            a = Omb_AssnDef_and(a, Omb_AssnDef_eq(lv(x), from_acc()));
            t = lv(x);
            break;
          default: {  // memory written at an address made of a term of the chain
            term_t addr = Omb_AssnDef_addr(vars[next(24)], from_acc());
            side = Omb_AssnDef_update_var_map(mem, Omb_AssnDef_update(at(side.map, mem), addr, lv()), side);
            t = lv(x);
          }
        }
        side = Omb_AssnDef_update_var_map(x, t, side);
        last = t;
      }
      side.assn = a;
      Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(acc, side);
      out += P(j.assn1) + " | " + P(j.assn2) + " | " + S(Omb_AssnDef_map2string(j.map)) + "\n";
      acc = {Omb_AssnDef_or(j.assn1, j.assn2), j.map};
      // A join of other maps between the chain's.
      if (step % 7 == 3) other = Omb_AssnDef_or_assnmap_assnmap(other, side);
    }
    out += S(Omb_AssnDef_assnmap2string(other));
    return out;
  };
  for (unsigned seed : {12345u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
    std::string walked = run(1 << 30, seed), indexed = run(0, seed);
    EXPECT_EQ(walked, indexed) << "seed " << seed;
    EXPECT_EQ(run(1 << 30, seed, 0), walked) << "seed " << seed << ", counted";
    EXPECT_EQ(run(0, seed, 0), walked) << "seed " << seed << ", indexed and counted";
    EXPECT_NE(walked.find("v23"), std::string::npos) << walked;  // the chain's map holds the paths' variables
  }
}

// A memory joined from two paths that wrote it at different addresses is
// written at both; when the chain joins it with a path that writes a third
// address, side 2 takes the first path's address and with it the frame that
// a later variable, bound only on side 1, holds: that variable needs a fresh
// variable of its own, whichever way the join steps through the map.
TEST(AssnDefJoin, AccumulatedMemoryGivesItsFramesToSide2) {
  vardecl_t mem = Omb_AssnDef_memory;
  std::vector<vardecl_t, gc_allocator<vardecl_t>> after_mem;  // scanned, so the declarations stay alive
  while (after_mem.size() < 2) {
    vardecl_t vd = var("k");
    if (Omb_Core_ptrcmp(vd, mem) > 0) after_mem.push_back(vd);
  }
  vardecl_t k = after_mem[0], p = var("p"), q = var("q"), r = var("r");
  auto run = [&](int index_min) {
    Omb_AssnDef_reset_run_state();
    Scoped_setting indexing(Omb_AssnDef_join_index_min, index_min);
    term_t m = Omb_AssnDef_fresh_var(mem, nullptr), f = lv(), g = lv(), w = lv();
    auto write = [&](vardecl_t at_vd, term_t frame) {
      return Omb_AssnDef_update(m, Omb_AssnDef_addr(at_vd, frame), lv());
    };
    // Both paths also bind variables of their own, which side 2 does not know.
    term_t o1 = lv(), o2 = lv(), o3 = lv();
    assnmap_t side0 = with(T(), {{mem, write(p, f)}, {k, f}, {p, o1}, {q, o2}, {r, o3}});
    assnmap_t side1 = with(T(), {{mem, write(q, g)}, {k, f}, {p, o1}, {q, o2}, {r, o3}});
    assnmap_t side2 = with(T(), {{mem, write(r, w)}});
    assnmap_t acc = Omb_AssnDef_or_assnmap_assnmap(Omb_AssnDef_false_assnmap(), side0);
    acc = Omb_AssnDef_or_assnmap_assnmap(acc, side1);
    EXPECT_EQ(at(acc.map, k), f);
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(acc, side2);
    EXPECT_NE(at(j.map, k), f) << "side 2's memory holds f";
    return P(j.assn1) + " | " + P(j.assn2) + " | " + S(Omb_AssnDef_map2string(j.map));
  };
  EXPECT_EQ(run(1 << 30), run(0));
}

// ---------------------------------------------------------------------------
// Changed variables and substitution tables

TEST(AssnDefChanged, AssignedAndDeclaredVariables) {
  vardecl_t p = var("p"), l = var("l"), g = var("g"), q = var("q"), z = var("z");
  auto use = [](binding_t b) { return Omb_Absyn_varb_exp(b, 0); };
  exp_t ep = use(Omb_Absyn_mk<Omb_Absyn_Param_b>(p)), el = use(Omb_Absyn_mk<Omb_Absyn_Local_b>(l));
  exp_t eg = use(Omb_Absyn_mk<Omb_Absyn_Global_b>(g)), eq = use(Omb_Absyn_mk<Omb_Absyn_Pat_b>(q));
  exp_t one = Omb_Absyn_uint_exp(1, 0);
  auto names = [](set_t<vardecl_t> s) {
    std::string out;
    for (auto e = s->elements; e; e = e->tl) out += S(e->hd->name->name) + ",";
    return out;
  };
  auto has = [](set_t<vardecl_t> s, vardecl_t vd) { return Omb_Set_member(s, vd); };
  struct Case {
    exp_t e;
    std::initializer_list<vardecl_t> want;
    const char *what;
  } cases[] = {
      {Omb_Absyn_assign_exp(ep, one, 0), {p}, "a parameter assigned"},
      {Omb_Absyn_increment_exp(el, Omb_Absyn_PostInc, 0), {l}, "a local incremented"},
      {Omb_Absyn_swap_exp(ep, eq, 0), {p, q}, "a swap assigns both"},
      {Omb_Absyn_assign_exp(eg, one, 0), {}, "a global adds nothing"},
      {Omb_Absyn_assign_exp(Omb_Absyn_deref_exp(ep, 0), one, 0), {}, "*p = e adds nothing"},
      {Omb_Absyn_assign_exp(Omb_Absyn_subscript_exp(el, one, 0), one, 0), {}, "a[i] = e adds nothing"},
      {Omb_Absyn_assign_exp(Omb_Absyn_aggrarrow_exp(ep, V("f"), 0), one, 0), {}, "p->f = e adds nothing"},
      {Omb_Absyn_add_exp(Omb_Absyn_assign_exp(el, one, 0), Omb_Absyn_assign_exp(eq, one, 0), 0),
       {l, q},
       "nested assignments"},
  };
  for (auto &c : cases) {
    set_t<vardecl_t> s = Omb_AssnDef_calc_changed_vars_exp(c.e);
    EXPECT_EQ(Omb_Set_cardinality(s), static_cast<int>(c.want.size())) << c.what << ": " << names(s);
    for (vardecl_t vd : c.want) EXPECT_TRUE(has(s, vd)) << c.what << ": " << names(s);
  }

  // Declarations in a body, let patterns nested in pointer, aggregate and
  // datatype patterns, and switch clause patterns.
  auto pat = [](raw_pat_t r) { return Omb_Absyn_new_pat(r, 0); };
  pat_t wild = pat(&Omb_Absyn_Wild_p_val);
  vardecl_t a = var("a"), b = var("b"), c = var("c"), d = var("d"), sv = var("sv");
  pat_t pa = pat(Omb_Absyn_mk<Omb_Absyn_Var_p>(a, wild));
  pat_t pb = pat(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(pat(Omb_Absyn_mk<Omb_Absyn_Reference_p>(b, wild))));
  auto dp = Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(nullptr, pb);
  pat_t agg = pat(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(nullptr, true, nullptr, L({dp}), false));
  pat_t dt = pat(Omb_Absyn_mk<Omb_Absyn_Datatype_p>(nullptr, nullptr, L({pa, agg}), false));
  decl_t let = Omb_Absyn_let_decl(dt, one, 0);
  decl_t letv = Omb_Absyn_letv_decl(L({c, d}), 0);
  stmt_t body = Omb_Absyn_decl_stmt(
      Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(z), 0),
      Omb_Absyn_decl_stmt(let, Omb_Absyn_decl_stmt(letv, Omb_Absyn_exp_stmt(Omb_Absyn_assign_exp(ep, one, 0), 0), 0),
                          0),
      0);
  auto *clause = Omb_new<Omb_Absyn_SwitchClause>(pat(Omb_Absyn_mk<Omb_Absyn_Var_p>(sv, wild)), nullptr, nullptr,
                                                 Omb_Absyn_skip_stmt(0), 0);
  stmt_t sw = Omb_Absyn_switch_stmt(eg, L({clause}), 0);
  set_t<vardecl_t> s = Omb_AssnDef_calc_changed_vars_stmt(Omb_Absyn_seq_stmt(body, sw, 0));
  for (vardecl_t vd : {z, a, b, c, d, sv, p}) EXPECT_TRUE(has(s, vd)) << S(vd->name->name) << ": " << names(s);
  EXPECT_EQ(Omb_Set_cardinality(s), 7) << names(s);
}

TEST(AssnDefChanged, SubstitutionTables) {
  term_t x = lv(), y = lv(), z = lv();
  hashtable_t<term_t, term_t> tbl = Omb_AssnDef_empty_term_table();
  Omb_Hashtable_insert(tbl, x, u(3));
  term_t agg = Omb_AssnDef_aggr(false, 0, L({x, y, z}), nullptr);
  EXPECT_EQ(Omb_AssnDef_subst_table(tbl, agg), Omb_AssnDef_aggr(false, 0, L({u(3), y, z}), nullptr));
  term_t sum = Omb_AssnDef_plus(x, u(1), I());
  EXPECT_EQ(Omb_AssnDef_subst_table(tbl, sum), u(4));
  // A term without x is itself, and is remembered.
  term_t other = Omb_AssnDef_plus(y, z, I());
  EXPECT_EQ(Omb_AssnDef_subst_table(tbl, other), other);
  term_t *memo = Omb_Hashtable_lookup_opt(tbl, other);
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(*memo, other);
  // An entry is final: its replacement is not rewritten again.
  Omb_Hashtable_insert(tbl, y, x);
  EXPECT_EQ(Omb_AssnDef_subst_table(tbl, y), x);
  // A key is found by its form: the same term made again over the same
  // records in the next table is another record, which finds the entry of
  // the one kept.
  term_t kept = Omb_AssnDef_unop(Omb_Absyn_Bitnot, z, I()), nine = u(9);
  Omb_Hashtable_insert(tbl, kept, nine);
  Omb_AssnDef_reset_hash_cons_table();
  term_t again = Omb_AssnDef_unop(Omb_Absyn_Bitnot, z, I());
  ASSERT_NE(again, kept);
  EXPECT_EQ(Omb_AssnDef_subst_table(tbl, again), nine);
}

}  // namespace

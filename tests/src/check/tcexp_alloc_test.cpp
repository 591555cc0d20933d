// Expression checking of allocations and compound values: what the checkers leave in the tree beyond the printed form (the allocation record, comprehension flags, witness slots, built struct types).
#include <gtest/gtest.h>

#include "atts.h"
#include "tcexp_support.h"

using namespace tcexp_test;

namespace {

const char *const program =
    "struct S { int a; int b; };\n"
    "struct X { <`b> `b v; int n; };\n"
    "void f(unsigned int n, int tg, int tc) {\n";

type_t tag_of(exp_t e) { return Omb_Absyn_tag_type(Omb_Absyn_valueof_type(e)); }

Types types(const Decls &) {
  exp_t three_ints = Omb_Absyn_times_exp(Omb_Absyn_uint_exp(3, 0), Omb_Absyn_sizeoftype_exp(Omb_Absyn_sint_type, 0), 0);
  return {
      {"n", Omb_Absyn_uint_type},
      {"tg", tag_of(three_ints)},                // a count that stands for 3 * sizeof(int)
      {"tc", tag_of(Omb_Absyn_uint_exp(7, 0))},  // a count that is no size form
  };
}

type_t ptr_to(type_t elt, type_t bounds, type_t nullable, type_t zt, type_t aqual) {
  return Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type, nullable, bounds, zt, nullptr,
                                Omb_Absyn_false_type, aqual);
}

type_t expected(const std::string &want) {
  type_t i = Omb_Absyn_sint_type, f = Omb_Absyn_false_type, t = Omb_Absyn_true_type, al = Omb_Absyn_al_qual_type;
  if (want == "thin") return ptr_to(i, Omb_Absyn_bounds_one(), f, f, al);
  if (want == "nullable") return ptr_to(i, Omb_Absyn_bounds_one(), t, f, al);
  if (want == "unique") return ptr_to(i, Omb_Absyn_bounds_one(), f, f, Omb_Absyn_un_qual_type);
  if (want == "ten") return ptr_to(i, Omb_Absyn_thin_bounds_int(10), f, f, al);
  if (want == "open") return ptr_to(i, evar(Omb_Kinds_ptrbko), f, f, al);
  if (want == "zeroterm") return ptr_to(Omb_Absyn_char_type, Omb_Absyn_fat_bound_type, t, t, al);
  return nullptr;
}

// The allocation record of a checked malloc: kind, element type, fatness,
// whether the alias-qualifier handle is filled, and the size expression.
std::string record(exp_t e, type_t t) {
  auto *m = Omb_Absyn_dyn<Omb_Absyn_Malloc_e>(e->r);
  if (m == nullptr) return "not a malloc";
  const malloc_info_t &mi = m->mi;
  const char *kinds[] = {"malloc", "calloc", "vmalloc"};
  std::string elt = mi.elt_type == nullptr ? "none" : S(Omb_Absynpp_typ2string(mi.elt_type->v));
  bool unique = Omb_Absyn_compress(Omb_Tcutil_pointer_aqual(t)) == Omb_Absyn_un_qual_type;
  return std::string(kinds[mi.mknd]) + " of " + elt + (mi.fat_result ? ", fat" : ", thin") +
         (mi.aqual != nullptr ? ", unique handle" : "") + (unique ? ", unique" : "") + ", size " +
         S(Omb_Absynpp_exp2string(mi.num_elts));
}

TEST(TcexpAlloc, MallocCompletesItsRecord) {
  struct Row {
    const char *text, *want, *type, *record, *err;
  } rows[] = {
      {"malloc(sizeof(int))", "", "int @", "malloc of int, thin, size sizeof(int)", ""},
      {"malloc(n * sizeof(int))", "", "int ?", "malloc of int, fat, size n * sizeof(int)", ""},
      {"malloc(sizeof(int) * n)", "", "int ?", "malloc of int, fat, size sizeof(int) * n", ""},
      {"malloc(n + 1)", "", "char ?", "malloc of char, fat, size n + (unsigned int)1", ""},
      // A count whose type stands for a size form is read as that form, once.
      {"malloc(tg)", "", "int ?", "malloc of int, fat, size tg", ""},
      {"malloc(tc)", "", "char ?", "malloc of char, fat, size tc", ""},
      {"malloc(sizeof(int))", "nullable", "int *", "malloc of int, thin, size sizeof(int)", ""},
      {"malloc(sizeof(int))", "unique", "int @", "malloc of int, thin, unique handle, unique, size sizeof(int)", ""},
      // An expected constant bound equal to the count keeps the result thin.
      {"malloc(10 * sizeof(int))", "ten", "int @{10U}", "malloc of int, thin, size 10U * sizeof(int)", ""},
      {"malloc(9 * sizeof(int))", "ten", "int ?", "malloc of int, fat, size 9U * sizeof(int)", ""},
      {"malloc(n)", "zeroterm", "char ?", "calloc of char, fat, size n",
       "***Warnings***\n@ converting malloc to calloc to ensure zero-termination\n**************\n"},
      // A pointer member is zeroable but not bits-only: the product becomes a calloc.
      {"malloc(n * sizeof(int *))", "", "int *`EE# ?", "calloc of int *`EE#, fat, size n * sizeof(int *`EE#)", ""},
      {"calloc(n, sizeof(int))", "", "int ?", "calloc of int, fat, size n", ""},
  };
  for (const Row &r : rows) {
    Outcome o = run(program, types, r.text, [&](Loaded &l) {
      type_t t = expected(r.want);
      type_t got = Omb_Tcexp_tcExp(l.te, t == nullptr ? nullptr : &t, l.e);
      Omb_fprintf(Omb_stdout, Omb_lit("%s\002"), Omb_String_pa(Omb_cstring(record(l.e, got).c_str())));
      return got;
    });
    std::size_t cut = o.type.find('\002');
    ASSERT_NE(cut, std::string::npos) << r.text;
    EXPECT_EQ(o.type.substr(0, cut), r.record) << r.text << " against " << r.want;
    EXPECT_EQ(o.type.substr(cut + 1), r.type) << r.text << " against " << r.want;
    EXPECT_EQ(o.err, r.err) << r.text << " against " << r.want;
  }
}

TEST(TcexpAlloc, ConstraintBoundsOfExpectedPointers) {
  // The solver accepts no constraint: a malloc of an element that is not bits
  // only, into a pointer whose bound is a constraint variable, is refused.
  auto into_cvar = [](type_t elt) {
    return [elt](Loaded &l) {
      type_t want = Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_false_type,
                                           Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), Omb_Absyn_false_type, nullptr,
                                           Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
      return Omb_Tcexp_tcExp(l.te, &want, l.e);
    };
  };
  type_t int_ptr = heap_ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  Outcome refused = run(program, types, "malloc(sizeof(int @))", into_cvar(int_ptr));
  EXPECT_EQ(refused.err, "@ Unable to constrain pointer boundint @ @{`C#}\n");
  // Bits only: nothing to constrain.
  Outcome bits = run(program, types, "malloc(sizeof(int))", into_cvar(Omb_Absyn_sint_type));
  EXPECT_EQ(bits.err, "");
}

TEST(TcexpAlloc, ComprehensionsRecordZeroTermination) {
  // The node keeps its bound; the array type counts the terminating zero.
  Outcome o = run(program, types, "new {for i < n : 'a'}", [](Loaded &l) {
    type_t want = expected("zeroterm");
    type_t t = Omb_Tcexp_tcExp(l.te, &want, l.e);
    exp_t n = l.e;
    if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(n->r)) n = c->e;
    exp_t init = Omb_Absyn_as<Omb_Absyn_New_e>(n->r)->init;
    auto *c = Omb_Absyn_as<Omb_Absyn_Comprehension_e>(init->r);
    Omb_fprintf(Omb_stdout, Omb_lit("%d %s %s\002"), Omb_Int_pa(c->zero_term),
                Omb_String_pa(Omb_Absynpp_exp2string(c->bound)), Omb_String_pa(Omb_Absynpp_typ2string(init->topt)));
    return t;
  });
  EXPECT_EQ(o.type.substr(0, o.type.find('\002')), "1 n char [n + 1U]@zeroterm");
  EXPECT_EQ(o.err, "");
}

TEST(TcexpAlloc, AggregatesFillTheirSlots) {
  // Witness types are replaced by the existential variables, unified with them.
  Outcome o = run(program, types, "X{<int> 3, 4}", [](Loaded &l) {
    type_t t = Omb_Tcexp_tcExp(l.te, nullptr, l.e);
    auto *a = Omb_Absyn_as<Omb_Absyn_Aggregate_e>(l.e->r);
    std::string wit;
    for (types_t w = a->ts; w; w = w->tl) wit += S(Omb_Absynpp_typ2string(w->hd)) + ";";
    Omb_fprintf(Omb_stdout, Omb_lit("%s %s\002"), Omb_String_pa(Omb_cstring(wit.c_str())),
                Omb_String_pa(Omb_Absynpp_qvar2string(a->name)));
    return t;
  });
  EXPECT_EQ(o.type, "int; X\002struct X");
  EXPECT_EQ(o.tree, "X{.v=3,.n=4}");
  EXPECT_EQ(o.err, "");
  // An anonymous struct of open type gets one field per designator, in order, each of a fresh type.
  Outcome s = run(program, types, "n", [](Loaded &l) {
    Omb_Absyn_dexps_t des = L(
        {Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(
             L({static_cast<designator_t>(Omb_Absyn_mk<Omb_Absyn_FieldName>(V("q")))}), Omb_Absyn_signed_int_exp(1, 0)),
         Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(
             L({static_cast<designator_t>(Omb_Absyn_mk<Omb_Absyn_FieldName>(V("p")))}), Omb_Absyn_char_exp('c', 0))});
    l.e->r = Omb_Absyn_mk<Omb_Absyn_AnonStruct_e>(static_cast<type_opt_t>(nullptr), false, des);
    return Omb_Tcexp_tcExp(l.te, nullptr, l.e);
  });
  EXPECT_EQ(s.type, "struct {int q;\n\tchar p;}");
  EXPECT_EQ(s.err, "");
}

}  // namespace

namespace {

TEST(TcexpAlloc, NoThrowTestsReadTypesAsWritten) {
  auto fn = [](attributes_t atts) {
    return Omb_Absyn_function_type(nullptr, Omb_Absyn_empty_effect, noq(), Omb_Absyn_sint_type, nullptr, false, nullptr,
                                   nullptr, nullptr, atts, nullptr, nullptr, nullptr, nullptr);
  };
  type_t quiet = fn(L({static_cast<attribute_t>(&Omb_Atts_No_throw_att_val)}));
  type_t loud = fn(nullptr);
  type_t quiet_ptr = heap_ptr(quiet, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  type_t loud_ptr = heap_ptr(loud, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  EXPECT_EQ(Omb_Tcexp_ensure_typqual_nothrow(quiet_ptr), 1);
  EXPECT_EQ(Omb_Tcexp_ensure_typqual_nothrow(heap_ptr(loud_ptr, Omb_Absyn_bounds_one(), Omb_Absyn_false_type)), 0);
  EXPECT_EQ(Omb_Tcexp_ensure_typqual_nothrow(Omb_Absyn_sint_type), 1);
  // An unsolved variable is not looked through.
  type_t ev = evar(Omb_Kinds_ako);
  Omb_Absyn_as<Omb_Absyn_Evar>(ev)->ref = loud;
  EXPECT_EQ(Omb_Tcexp_ensure_typqual_nothrow(heap_ptr(ev, Omb_Absyn_bounds_one(), Omb_Absyn_false_type)), 1);
  // A cast answers for its operand.
  exp_t f = Omb_Absyn_signed_int_exp(0, 0);
  f->topt = loud_ptr;
  exp_t c = Omb_Absyn_cast_exp(quiet_ptr, f, true, Omb_Absyn_Coerce_none, 0);
  c->topt = quiet_ptr;
  EXPECT_EQ(Omb_Tcexp_ensure_nothrow_initializer(c), 0);
  EXPECT_EQ(Omb_Tcexp_ensure_nothrow_initializer(f), 0);
  f->topt = quiet_ptr;
  EXPECT_EQ(Omb_Tcexp_ensure_nothrow_initializer(c), 1);
}

}  // namespace

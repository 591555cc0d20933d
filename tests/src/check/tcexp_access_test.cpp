// Expression checking of casts, address-of, sizeof, offsetof, dereference, member access and subscripts: types, rewrites left in the tree, recorded flags and exact diagnostics.
#include <gtest/gtest.h>

#include "flags.h"
#include "tcexp_support.h"

using namespace tcexp_test;

namespace {

// Runs small expressions through the type checker and compares the resulting type, the tree
// printed afterwards and the messages with exact strings. The source text below supplies the
// names, types() gives those names the types the rows rely on, and expected() turns a row's second
// column into the type the context asks for. Table rows go through check_cases(). Tests that need
// a node's fields, a flag or another entry point pass run() a callback that calls the checker
// itself and returns the type to be printed. The parameters are all spelt int here, so a new one
// needs an entry in types() as well.
const char *const program =
    "struct S { int a; int b; };\n"
    "union U { int i; int p; };\n"
    "union T { int i; int j; };\n"
    "struct A;\n"
    "void f(int i, int c, int s, int p, int np, int fp, int zp, int zf, int sp, int up, int tu, int tup, int fnp,\n"
    "       int ab, int arr, int open, int rp) {\n"
    "  int x; const int cx;\n";

// Nullable with a bound of one element, so it prints as int * and accepts only the constant
// subscript 0. The non-null form, printed as int @, passes Omb_Absyn_false_type as the third
// argument, as np does.
type_t thin(type_t elt) { return heap_ptr(elt, Omb_Absyn_bounds_one(), Omb_Absyn_true_type); }
type_t fat(type_t elt) { return heap_ptr(elt, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type); }

// Edits the parsed declarations in place before building the table, so field types seen through s,
// sp, up and tu are the edited ones. The edits reach the second field by position
// (fields->tl->hd), so reordering the fields of S or U in the source text would change the wrong
// member. The names must match the parameters and locals declared there.
Types types(const Decls &d) {
  aggrdecl_t S = d.aggrs.at("S"), U = d.aggrs.at("U"), T = d.aggrs.at("T");
  // Member b of S and p of U are pointers; T is a tagged union.
  S->impl->fields->tl->hd->type = thin(Omb_Absyn_sint_type);
  // The pointer makes p a member that is not bits-only, which is why reading up.p is refused while
  // up.i, still an int, can be read.
  U->impl->fields->tl->hd->type = thin(Omb_Absyn_sint_type);
  // U stays untagged, so the same kinds of access can be compared on both unions: &tu.i is
  // refused, and only tu.i gets is_tagged.
  T->impl->tagged = true;
  type_t fn = Omb_Absyn_function_type(nullptr, Omb_Absyn_empty_effect, noq(), Omb_Absyn_sint_type,
                                      L({farg(Omb_Absyn_sint_type)}), false, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  // Several entries exist for one property: arr has the constant bound 5 that the limit rows test,
  // open is a type variable of unknown size, ab points to the undefined struct A, and zp and zf
  // differ only in being thin or fat.
  return {
      {"i", Omb_Absyn_sint_type},
      {"c", Omb_Absyn_char_type},
      {"s", known_aggr(S)},
      {"p", thin(Omb_Absyn_sint_type)},
      {"np", heap_ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type)},
      {"fp", fat(Omb_Absyn_sint_type)},
      {"zp", heap_ptr(Omb_Absyn_char_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type, Omb_Absyn_true_type)},
      {"zf", heap_ptr(Omb_Absyn_char_type, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type, Omb_Absyn_true_type)},
      {"sp", thin(known_aggr(S))},
      {"up", known_aggr(U)},
      {"tu", known_aggr(T)},
      {"tup", Omb_Absyn_tuple_type(L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), Omb_Absyn_sint_type),
                                      Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), Omb_Absyn_double_type)}))},
      {"fnp", heap_ptr(fn, Omb_Absyn_bounds_one(), Omb_Absyn_false_type)},
      {"ab", thin(known_aggr(d.aggrs.at("A")))},
      {"arr", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(5, 0), Omb_Absyn_false_type, 0)},
      {"open", mem_tvar()},
      {"rp", heap_ptr(Omb_Absyn_sint_type, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), Omb_Absyn_true_type)},
      {"x", Omb_Absyn_sint_type},
      {"cx", Omb_Absyn_sint_type},
  };
}

// Any name not listed, the empty default included, gives nullptr, which stands for no expected
// type. A new name used in a row must therefore be added here, or the row is checked without an
// expectation. The tag type holds a unification variable that checking fills in: sizeof(int)
// against it comes back as tag_t<valueof_t(sizeof(int))>.
type_t expected(const std::string &want) {
  if (want == "ptr") return thin(Omb_Absyn_sint_type);
  if (want == "int") return Omb_Absyn_sint_type;
  if (want == "tag") return Omb_Absyn_tag_type(evar(Omb_Kinds_iko));
  return nullptr;
}

// The env hook takes the type environment and returns the one to check in, for cases that depend
// on context rather than on the expression.
Outcome check(const std::string &text, const std::string &want = "",
              const std::function<Tenv *(Tenv *)> &env = nullptr) {
  return check_against(program, types, expected, text, want, env);
}

void check_cases(const char *what, std::initializer_list<Case> cases) {
  check_rows(program, types, expected, what, cases);
}

// The coercion kind a cast recorded, as a type's name so that run() prints it.
Outcome cast_kind(const std::string &text) {
  // The type returned by the checker is dropped, because the result of interest is the coercion
  // field it writes into the cast node. That field is read only after the call, and l.e must still
  // be a cast then.
  return run(program, types, text, [](Loaded &l) {
    Omb_Tcexp_tcExp(l.te, nullptr, l.e);
    // Indexed by the coercion value, so the order of the names must follow the numeric order of
    // the enumeration.
    static const char *names[] = {"unknown", "none", "null_check", "convert"};
    return Omb_Absyn_var_type(tvar(names[Omb_Absyn_as<Omb_Absyn_Cast_e>(l.e->r)->coercion], Omb_Kinds_bk));
  });
}

}  // namespace

TEST(TcexpAccess, CastsRecordTheirCoercionKind) {
  struct R {
    const char *text, *kind, *err;
  } rows[] = {
      {"(int)c", "none", ""},                                         // numeric widening
      {"(char)i", "none", ""},                                        // numeric narrowing
      {"(int @)p", "null_check", ""},                                 // nullable to non-null
      {"(int *)np", "none", ""},                                      // non-null to nullable
      {"(int ?)p", "convert", ""},                                    // thin to fat
      {"(int *)fp", "convert", ""},                                   // fat to thin
      {"(char *)zp", "none", ""},                                     // zero-terminated to plain
      {"(struct S)i", "unknown", "@ cannot cast int to struct S\n"},  // kind stays unknown
  };
  // Here o.type holds the name of the coercion kind, not a C type; the types of casts are compared
  // separately below.
  for (const R &r : rows) {
    Outcome o = cast_kind(r.text);
    EXPECT_EQ(o.type, r.kind) << r.text;
    EXPECT_EQ(o.err, r.err) << r.text;
  }
  // The cast's type is the target type, also when it fails.
  check_cases("casts", {
                           {"(int)c", "", "int", "(int)c", ""},
                           {"(struct S)i", "", "struct S", "(struct S)i", "@ cannot cast int to struct S\n"},
                       });
}

// The columns are text, expected type, resulting type, tree and messages. The region in the result
// follows the place: x and s.a belong to f and give `f, while sp->a is reached through a heap
// pointer and prints no region. The refused rows still yield a pointer type and leave the tree as
// written.
TEST(TcexpAccess, AddressOf) {
  check_cases("address-of",
              {
                  {"&x", "", "int @`f", "&x", ""},
                  {"&cx", "", "const int @`f", "&cx", ""},  // the element of a const place is const
                  {"&x", "ptr", "int *`f", "&x", ""},       // nullable where a nullable pointer is expected
                  {"&s.a", "", "int @`f", "&s.a", ""},
                  {"&sp->a", "", "int @", "&sp->a", ""},
                  {"&1", "", "int @", "&1", "@ unary & applied to non-lvalue\n"},
                  {"&tu.i", "", "int @", "&tu.i", "@ cannot take the address of a @tagged union member\n"},
                  // &e1[e2] becomes the addition, whose pointer operand the addition makes fat.
                  {"&arr[i]", "", "int ?`f", "(int ?`f)arr + i", ""},
              });
}

// A failed sizeof or offsetof still has type unsigned int and an unchanged tree, so only the
// message tells it from a good one. In the nested case a.b, field a is resolved first to int, and
// the step to b is what fails. For struct A two messages are expected, the kind error first.
TEST(TcexpAccess, SizeofAndOffsetof) {
  check_cases("sizeof", {
                            {"sizeof(int)", "", "unsigned int", "sizeof(int)", ""},
                            {"sizeof(x)", "", "unsigned int", "sizeof(x)", ""},
                            {"sizeof(arr)", "", "unsigned int", "sizeof(arr)", ""},  // the array, not a pointer
                            {"sizeof(int)", "tag", "tag_t<valueof_t(sizeof(int))>", "sizeof(int)", ""},
                            {"sizeof(int)", "int", "unsigned int", "sizeof(int)", ""},
                            {"sizeof(open)", "", "unsigned int", "sizeof(open)",
                             "@ sizeof applied to type `m which has unknown size here\n"},
                        });
  // Inside a type, sizeof of anything is unsigned int without a message.
  Outcome in_type = check("sizeof(open)", "", [](Tenv *te) { return Omb_Tcenv_allow_valueof(te); });
  // The same text in the table above reports an unknown size, so the environment alone makes the
  // difference.
  EXPECT_EQ(in_type.type, "unsigned int");
  EXPECT_EQ(in_type.err, "");
  check_cases(
      "offsetof",
      {
          {"offsetof(struct S, b)", "", "unsigned int", "offsetof(struct S,b)", ""},
          {"offsetof($(int, double), f1)", "", "unsigned int", "offsetof($(int,double),f1)", ""},
          {"offsetof(struct S, z)", "", "unsigned int", "offsetof(struct S,z)",
           "@ no field of struct/union has name z\n"},
          {"offsetof(int, a)", "", "unsigned int", "offsetof(int,a)", "@ int is not a known struct/union type\n"},
          {"offsetof(struct S, a.b)", "", "unsigned int", "offsetof(struct S,a.b)",
           "@ (struct S).a == int is not a struct/union type\n"},
          {"offsetof(struct A, a)", "", "unsigned int", "offsetof(struct A,a)",
           "@ type struct A has kind A but as used here needs kind M\n@ struct A is not a known struct/union type\n"},
      });
}

// A failed dereference takes the expected type if there is one, and otherwise the wildcard printed
// as `EM#, as the two *i rows show. With i->a the wildcard then reaches the member check, which
// adds its own message.
TEST(TcexpAccess, Dereference) {
  check_cases("dereference", {
                                 {"*p", "", "int", "*p", ""},
                                 {"*i", "", "`EM#", "*i", "@ expecting pointer type but found int\n"},
                                 {"*i", "int", "int", "*i", "@ expecting pointer type but found int\n"},
                                 // A function pointer dereferenced is the pointer itself.
                                 {"*fnp", "", "int (@)(int)", "fnp", ""},
                                 {"*ab", "", "struct A", "*ab", "@ cannot dereference abstract pointer type\n"},
                                 // Both errors: the wildcard of the first is no aggregate.
                                 {"i->a", "", "`EM#", "i->a",
                                  "@ expecting pointer type but found int\n@ expecting struct or union, found `EM#\n"},
                             });
  // The unnecessary dereference is a warning only with aggressive warnings on.
  Outcome aggressive = run(program, types, "*fnp", [](Loaded &l) {
    // Set inside the callback so that it is on when the checker runs. The *fnp row above expects
    // no message and needs it off.
    Omb_Flags_tc_aggressive_warn = 1;
    return Omb_Tcexp_tcExp(l.te, nullptr, l.e);
  });
  EXPECT_EQ(aggressive.err, "***Warnings***\n@ unnecessary dereference for function type\n**************\n");
  // Under address-of (abstract values allowed) the function type itself.
  Outcome under_address = run(program, types, "*fnp", [](Loaded &l) {
    // The plain check turns *fnp into fnp and returns the pointer type; this call keeps the
    // dereference in the tree, as the two expectations below require.
    return Omb_Tcexp_tcExpNoInst(Omb_Tcenv_enter_abstract_val_ok(l.te), nullptr, l.e);
  });
  EXPECT_EQ(under_address.type, "int (int)");
  EXPECT_EQ(under_address.tree, "*fnp");
}

// Whether up.p is legal depends on its use: as a value it is refused, as the target of an
// assignment it is accepted. Tuple members are named f0, f1 and so on, so tup.f1 is the second
// component, double.
TEST(TcexpAccess, MemberAccess) {
  check_cases("members", {
                             {"s.a", "", "int", "s.a", ""},
                             {"sp->b", "", "int *", "sp->b", ""},
                             {"s.z", "", "`EM#", "s.z", "@ struct S has no z member\n"},
                             {"up.i", "", "int", "up.i", ""},  // bits-only
                             {"up.p", "", "`EM#", "up.p", "@ cannot read union member p since it is not `bits-only'\n"},
                             {"up.p = p", "", "int *", "up.p = p", ""},  // written, not read
                             {"tu.i", "", "int", "tu.i", ""},
                             {"tup.f1", "", "double", "tup.f1", ""},
                             {"tup.f5", "", "`EM#", "tup.f5", "@ type $(int,double) has no f5 member\n"},
                             {"i.a", "", "`EM#", "i.a", "@ expecting struct or union, found int\n"},
                         });
  // The member of a tagged union is marked, and a read is recorded as one.
  Outcome flags = run(program, types, "tu.i, (up.i = 1)", [](Loaded &l) {
    // The flags are set on the nodes during this call, so the tree is walked only afterwards. The
    // comma expression puts a read of tu.i in e1 and an assignment in e2, whose own e1 is the
    // member written to.
    Omb_Tcexp_tcExp(l.te, nullptr, l.e);
    auto *seq = Omb_Absyn_as<Omb_Absyn_SeqExp_e>(l.e->r);
    auto *tagged = Omb_Absyn_as<Omb_Absyn_AggrMember_e>(seq->e1->r);
    auto *written = Omb_Absyn_as<Omb_Absyn_AggrMember_e>(Omb_Absyn_as<Omb_Absyn_AssignOp_e>(seq->e2->r)->e1->r);
    bool ok = tagged->is_tagged && tagged->is_read && !written->is_tagged && !written->is_read;
    // A callback can only hand back a type, so void stands for all four flags being right and int
    // for any mismatch.
    return ok ? Omb_Absyn_void_type : Omb_Absyn_sint_type;
  });
  EXPECT_EQ(flags.type, "void") << "tu.i is tagged and read; the assigned up.i neither";
}

// A constant index is refused when the bound is less than or equal to it: arr has bound 5, so 4
// passes and 5 gives "5 <= 5", while thin p has bound 1 and already fails at 1. The variable index
// in p[i] gives no message. After an error the element type is kept if it is known, as in p[1] and
// ab[0]. Tuples differ: tup[2] is rewritten to tup.f2 before it fails, and its result is the
// wildcard even where int is expected.
TEST(TcexpAccess, Subscripts) {
  check_cases(
      "subscripts",
      {
          {"p[0]", "", "int", "p[0]", ""},
          {"p[1]", "", "int", "p[1]", "@ a dereference is out of bounds: 1 <= 1\n"},
          {"p[i]", "", "int", "p[i]", ""},
          {"fp[i]", "", "int", "fp[i]", ""},  // a fat pointer is checked at run time
          {"zp[3]", "", "char", "zp[3]",
           "***Warnings***\n@ subscript on thin, zero-terminated pointer could be expensive.\n**************\n"},
          {"zf[i]", "", "char", "zf[i]", ""},
          {"arr[4]", "", "int", "arr[4]", ""},
          {"arr[5]", "", "int", "arr[5]", "@ a dereference is out of bounds: 5 <= 5\n"},
          {"p[c]", "", "int", "p[(int)c]", ""},  // a char index is cast to int
          {"p[p]", "", "`EM#", "p[p]", "@ expecting int subscript, found int *\n"},
          {"ab[0]", "", "struct A", "ab[0]", "@ can't subscript an abstract pointer\n"},
          {"s[0]", "", "`EM#", "s[0]", "@ subscript applied to struct S\n"},
          {"s[0]", "int", "int", "s[0]", "@ subscript applied to struct S\n"},
          // A tuple subscript becomes the member access.
          {"tup[1]", "", "double", "tup.f1", ""},
          {"tup[2]", "int", "`EM#", "tup.f2", "@ index is 2 but tuple has only 2 fields\n"},
          {"tup[i]", "int", "`EM#", "tup[i]", "@ tuple projection cannot use sizeof or offsetof\n"},
      });
  // Under address-of an out-of-bounds constant only warns.
  Outcome address = check("&arr[5]", "");
  // The subscript is rewritten to an addition although the index is out of range, just as for
  // &arr[i].
  EXPECT_EQ(address.tree, "(int ?`f)arr + 5");
  // The wording matches the arr[5] row, but it arrives inside the warnings block. In C the address
  // one past the last element may be formed, though not dereferenced.
  EXPECT_EQ(address.err, "***Warnings***\n@ a dereference is out of bounds: 5 <= 5\n**************\n");
}

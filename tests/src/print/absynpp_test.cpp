// Golden tests of the tree printer: names, escapes, types and declarators, expressions, statements, patterns and declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "absynpp.h"
#include "atts.h"
#include "child.h"
#include "flags.h"
#include "helpers.h"
#include "kinds.h"

namespace {

// ---------------------------------------------------------------------------
// Tree builders

qvar_t Q(int tag, std::initializer_list<const char *> path, const char *n) {
  // The list is built from the back because cons puts its element in front. For {"A", "B"} the
  // loop adds B and then A, which gives the path A, B. An empty path leaves p null.
  list_t<var_t> p = nullptr;
  for (const char *const *s = path.end(); s != path.begin();) p = Omb_List_cons<var_t>(V(*--s), p);
  return Omb_new<Omb_Absyn_Qvar>(nmspace_t{tag, p}, V(n));
}
// The name goes through local, so it has no namespace path and prints bare, whatever the namespace
// settings are.
exp_t var(const char *s) { return Omb_Absyn_var_exp(local(s), 0); }
exp_t num(int i) { return Omb_Absyn_int_exp(Omb_Absyn_Signed, i, 0); }
tqual_t cq() { return Omb_Absyn_const_tqual(0); }
type_t sint() { return Omb_Absyn_sint_type; }
type_t chr() { return Omb_Absyn_char_type; }
// A nullable thin pointer with the ordinary alias qualifier. The fifth argument is zero
// termination, false here and true in zptr. The region can be chosen so that tests can print
// something other than the heap.
type_t ptr(type_t t, type_t rgn = Omb_Absyn_heap_rgn_type) {
  return Omb_Absyn_star_type(t, rgn, Omb_Absyn_al_qual_type, noq(), Omb_Absyn_false_type, Omb_Absyn_false_type);
}
// The size is wrapped as a signed int expression, so 10 prints as [10] and not as [10U]. Zero
// termination is off.
type_t arr(type_t t, int n) { return Omb_Absyn_array_type(t, noq(), num(n), Omb_Absyn_false_type, 0); }
// Every variable made here has identity -1, and its kind is stored as a bound. Names starting with
// "#" stand for temporaries, which the printer can rename.
tvar_t tvar(const char *n, kind_t k) { return Omb_new<Omb_Absyn_Tvar>(V(n), -1, Omb_Kinds_kind_to_bound(k), nullptr); }
// A null n makes a parameter without a name, which prints as its type alone, as in "int f(int)".
Omb_Absyn_funarg_t arg(const char *n, type_t t) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(n ? V(n) : nullptr, noq(), t);
}
// The plain function type: no type parameters, effect, attributes or clauses. A null args prints
// as "()". The false is the switch for C varargs, which prints "..." when it is true.
type_t fn(type_t ret, list_t<Omb_Absyn_funarg_t> args) {
  return Omb_Absyn_function_type(nullptr, nullptr, noq(), ret, args, false, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
}
type_t fatptr(type_t t) {
  return Omb_Absyn_fatptr_type(t, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), Omb_Absyn_false_type,
                               Omb_Absyn_false_type);
}
// Differs from ptr in two ways: zero termination is on, and the alias qualifier can be chosen in
// place of the region. The tests of @zeroterm and @aqual need both.
type_t zptr(type_t t, type_t aq = Omb_Absyn_al_qual_type) {
  return Omb_Absyn_star_type(t, Omb_Absyn_heap_rgn_type, aq, noq(), Omb_Absyn_true_type, Omb_Absyn_false_type);
}
type_t strct(qvar_t q) { return Omb_Absyn_strctq(q); }

// Each call makes a new record, so a test may write to its tq or sc field afterwards without
// touching other declarations.
vardecl_t vd(const char *n, type_t t, exp_opt_t init = nullptr) {
  return Omb_Absyn_new_vardecl(0, local(n), t, init, nullptr);
}
decl_t D(raw_decl_t r) { return Omb_Absyn_new_decl(r, 0); }
decl_t vdecl(const char *n, type_t t, exp_opt_t init = nullptr) {
  return D(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd(n, t, init)));
}
stmt_t stmt_of(raw_stmt_t r) { return Omb_Absyn_new_stmt(r, 0); }
stmt_t es(exp_t e) { return Omb_Absyn_exp_stmt(e, 0); }
// Joins exactly two statements. Longer sequences come from nesting, as in seq(a, seq(b, c)).
stmt_t seq(stmt_t a, stmt_t b) { return stmt_of(Omb_Absyn_mk<Omb_Absyn_Seq_s>(a, b)); }
pat_t P(raw_pat_t r) { return Omb_Absyn_new_pat(r, 0); }
aggrfield_t field(const char *n, type_t t, exp_opt_t width = nullptr) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, width, nullptr, nullptr);
}
// A null field list means that the struct has no body at all and prints as "struct s;". Since null
// is also the empty list, this builder cannot make a struct with an empty body. The tagged flag
// has an effect only when there are fields.
decl_t structd(const char *n, list_t<aggrfield_t> fs, bool tagged = false) {
  return Omb_Absyn_struct_decl(Omb_Absyn_Public, local(n), nullptr,
                               fs ? Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fs, tagged) : nullptr, nullptr,
                               0);
}
decl_t fnd(const char *n, type_t ret, list_t<Omb_Absyn_funarg_t> args, stmt_t body) {
  // Value initialization sets every member not assigned below to null or zero, so the function has
  // no effect, clauses, varargs or attributes until a test adds them.
  fn_info_t i{};
  i.ret_tqual = noq();
  i.ret_type = ret;
  i.args = args;
  auto *fd = Omb_new<Omb_Absyn_Fndecl>(Omb_Absyn_Public, false, local(n), body, i, nullptr, nullptr, nullptr,
                                       Omb_Absyn_Public, false);
  return D(Omb_Absyn_mk<Omb_Absyn_Fn_d>(fd));
}

std::string ty(type_t t) { return S(Omb_Absynpp_typ2string(t)); }
std::string ex(exp_t e) { return S(Omb_Absynpp_exp2string(e)); }
// The width is a parameter because line breaks depend on it: 72 columns by default, 50 in the
// tests of the documentation form.
std::string dl(decl_t d, int w = 72) { return S(Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(d), w)); }
std::string st(stmt_t s) { return S(Omb_Absynpp_stmt2string(s)); }
std::string pt(pat_t p) { return S(Omb_Absynpp_pat2string(p)); }
std::string doc(doc_t d, int w = 72) { return S(Omb_PP_string_of_doc(d, w)); }

// Every case starts from all parameters off and the flags at their defaults.
class Printer : public ::testing::Test {
 protected:
  // The printer's settings are globals shared by the whole test program. They are cleared before a
  // case, and again after it so that nothing carries over to tests outside this fixture.
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // The braces zero every parameter, so applying this record turns them all off. The
    // documentation switch and the compiler flags are separate globals and are cleared one by one
    // below.
    absynpp_params_t zero{};
    Omb_Absynpp_set_params(&zero);
    Omb_Absynpp_print_for_ombdoc = 0;
    Omb_Flags_c_compiler = 0;
    Omb_Flags_interproc = 0;
    Omb_Flags_no_merge = 0;
  }
};

// ---------------------------------------------------------------------------
// Names, escapes, qualifiers, kinds, attributes

// An expression and the text it prints as.
struct ExpText {
  // Tables of these are looped over with one EXPECT per row, so a failing row does not stop the
  // rest.
  exp_t e;
  const char *want;
};

// The same record is printed under one setting after another. Nothing in it changes, so each
// difference in the text comes from the settings alone.
TEST_F(Printer, QualifiedNames) {
  qvar_t core_failure = Q(Omb_Absyn_Abs_n_tag, {"Core"}, "Failure");
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(core_failure)), "Core::Failure");
  // The prefix counts as an outermost namespace and takes the separator in force: "::" here, "_"
  // once names are printed as C identifiers.
  Omb_Absynpp_add_omb_prefix = 1;
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(core_failure)), "Omb::Core::Failure");
  Omb_Absynpp_qvar_to_Cids = 1;
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(core_failure)), "Omb_Core_Failure");
  reset();
  Omb_Absynpp_use_curr_namespace = 1;
  // With the current path at Core, the path of Core::Failure is wholly covered and the bare name
  // is left.
  Omb_Absynpp_curr_namespace_add(V("Core"));
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(core_failure)), "Failure");
  Omb_Absynpp_curr_namespace_add(V("X"));
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(core_failure)), "Failure") << "a prefix of the namespace is enough";
  // One drop for each add above. The path must be empty again before the next check, which expects
  // the full name although use_curr_namespace is still on.
  Omb_Absynpp_curr_namespace_drop();
  Omb_Absynpp_curr_namespace_drop();
  EXPECT_EQ(Omb_Absynpp_curr_namespace, nullptr);
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(core_failure)), "Core::Failure");
  reset();

  Omb_Absynpp_qvar_to_Cids = 1;
  // A leading "__NoOmbPrefix" is a marker and not a real namespace: the C identifier leaves it
  // out, so the path {"__NoOmbPrefix", "f"} with the name g gives f_g.
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(Q(Omb_Absyn_Rel_n_tag, {"__NoOmbPrefix", "f"}, "g"))), "f_g");
  reset();
  // A name tagged as a C name prints without its path, even though it has one. The clean output
  // switch makes the path visible again.
  qvar_t cname = Q(Omb_Absyn_C_n_tag, {"A"}, "x");
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(cname)), "x");
  Omb_Absynpp_gen_clean_ombrane = 1;
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(cname)), "A::x");
  reset();
  EXPECT_EQ(S(Omb_Absynpp_qvar2string(local("v"))), "v");
  // This function joins with underscores without qvar_to_Cids being set. A C name still comes out
  // bare.
  EXPECT_EQ(S(Omb_Absynpp_fullqvar2string(Q(Omb_Absyn_Abs_n_tag, {"A", "B"}, "c"))), "A_B_c");
  EXPECT_EQ(S(Omb_Absynpp_fullqvar2string(cname)), "x");
}

// A name printed as a C identifier again and again follows what its record
// and the settings say at each print: a new namespace or name in the same
// record, the "Omb" prefix turned off, an emptied text memo.
TEST_F(Printer, CNamesFollowTheirRecord) {
  Omb_Absynpp_qvar_to_Cids = 1;
  Omb_Absynpp_add_omb_prefix = 1;
  qvar_t q = Q(Omb_Absyn_Abs_n_tag, {"A"}, "f");
  auto name = [&] { return doc(Omb_Absynpp_qvar2doc(q)); };
  // All four entry points go into one document before it is rendered, so they must agree on the
  // text while sharing whatever they remember about the record q.
  auto all_four = [&] {
    return doc(Omb_PP_cat({Omb_Absynpp_qvar2doc(q), Omb_PP_text(" "), Omb_Absynpp_typedef_name2doc(q), Omb_PP_text(" "),
                           Omb_Absynpp_qvar2bolddoc(q), Omb_PP_text(" "), Omb_Absynpp_typedef_name2bolddoc(q)}));
  };
  EXPECT_EQ(all_four(), "Omb_A_f Omb_A_f Omb_A_f Omb_A_f");
  EXPECT_EQ(name(), "Omb_A_f") << "printed again";
  // The write goes into the same record, so its address stays the same while its meaning changes.
  // Text remembered by address alone would still say Omb_A_f.
  q->ns = Q(Omb_Absyn_Abs_n_tag, {"B", "C"}, "f")->ns;
  EXPECT_EQ(name(), "Omb_B_C_f") << "a new namespace";
  q->name = V("g");
  EXPECT_EQ(name(), "Omb_B_C_g") << "a new name";
  // Now the record stays as it is and a setting changes, so remembered text also has to depend on
  // the prefix switch.
  Omb_Absynpp_add_omb_prefix = 0;
  EXPECT_EQ(name(), "B_C_g") << "without the prefix";
  // The marker path wins over the prefix switch, which is turned on again on the next line: the
  // result is D_g and not Omb_D_g.
  q->ns = Q(Omb_Absyn_Abs_n_tag, {"__NoOmbPrefix", "D"}, "g")->ns;
  Omb_Absynpp_add_omb_prefix = 1;
  EXPECT_EQ(name(), "D_g") << "a path that refuses the prefix";
  // After this call, a name must not rely on text it got from the old memo. All four forms are
  // printed again to show that they rebuild it.
  Omb_PP_reset_memo_tables();
  EXPECT_EQ(all_four(), "D_g D_g D_g D_g") << "after the text memo was emptied";
  // With "::" as separator the marker is treated as an ordinary namespace. It is printed, and it
  // no longer holds back the prefix.
  Omb_Absynpp_qvar_to_Cids = 0;
  EXPECT_EQ(name(), "Omb::__NoOmbPrefix::D::g") << "no longer as a C identifier";
}

// Every drop needs an earlier add. On an empty path the call throws the null exception and does
// not return quietly.
TEST_F(Printer, NamespaceDropOnEmptyPathFails) { EXPECT_THROW(Omb_Absynpp_curr_namespace_drop(), Omb_Null_Exception); }

// Typedef names have rules of their own. While the current namespace is in use, a name from
// another namespace keeps its path and gets a comment in front. When it is not in use, the path is
// left out altogether.
TEST_F(Printer, TypedefNames) {
  Omb_Absynpp_use_curr_namespace = 1;
  Omb_Absynpp_curr_namespace_add(V("A"));
  EXPECT_EQ(S(Omb_Absynpp_typedef_name2string(Q(Omb_Absyn_Abs_n_tag, {"A"}, "t"))), "t");
  EXPECT_EQ(S(Omb_Absynpp_typedef_name2string(Q(Omb_Absyn_Abs_n_tag, {"B"}, "t"))), "/* bad namespace : */ B::t");
  EXPECT_EQ(S(Omb_Absynpp_typedef_name2string(Q(Omb_Absyn_Rel_n_tag, {"B"}, "t"))), "/* bad namespace : */ B::t");
  // A relative name with an empty path has nothing that could disagree with the current namespace,
  // so no comment is added.
  EXPECT_EQ(S(Omb_Absynpp_typedef_name2string(Q(Omb_Absyn_Rel_n_tag, {}, "t"))), "t");
  Omb_Absynpp_curr_namespace_drop();
  Omb_Absynpp_use_curr_namespace = 0;
  // The same B::t that drew the comment above is now printed as plain t, because the switch is off
  // and paths are not compared.
  EXPECT_EQ(S(Omb_Absynpp_typedef_name2string(Q(Omb_Absyn_Abs_n_tag, {"B"}, "t"))), "t");
}

TEST_F(Printer, CharacterEscapes) {
  struct Case {
    char c;
    const char *want;
  };
  // The double quote stays bare, since it needs no escape inside a character literal, while the
  // single quote gets one. Other unprintable values become three octal digits: 200 is 3*64 + 1*8 +
  // 0, so \310.
  const Case cases[] = {
      {'\n', "\\n"}, {'"', "\""}, {'\'', "\\'"}, {'\\', "\\\\"}, {static_cast<char>(200), "\\310"},
      {'~', "~"},    {'a', "a"},  {'\a', "\\a"}, {'\t', "\\t"},  {1, "\\001"},
  };
  // The failure message shows the number, because several of these characters would not be
  // readable in a log.
  for (auto &c : cases) EXPECT_EQ(S(Omb_Absynpp_char_escape(c.c)), c.want) << static_cast<int>(c.c);
}

TEST_F(Printer, StringEscapes) {
  // A string that needs no work comes back with the same pointer, which the curr comparison
  // checks. Comparing the text alone would not notice a needless copy.
  for (string_t plain : {Omb_lit("abc"), Omb_lit("it's")}) {
    EXPECT_EQ(Omb_Absynpp_string_escape(plain).curr, plain.curr) << "nothing special: the same string";
    EXPECT_FALSE(Omb_Absynpp_special(plain));
  }
  struct Case {
    const char *in;
    const char *want;
  };
  // A row need not change its text to count as special: "a b" and "~" come out the same, yet go
  // through the escaping path and yield a new string. The control byte 1 becomes three digits, so
  // that a digit after it could not be read as part of the escape.
  const Case cases[] = {
      {"a b", "a b"},
      {"a\tb", "a\\tb"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"it's ok", "it's ok"},
      {"back\\slash", "back\\\\slash"},
      {"\x01x", "\\001x"},
      {"~", "~"},
  };
  for (auto &c : cases) {
    string_t in = Omb_cstring(c.in);
    string_t out = Omb_Absynpp_string_escape(in);
    EXPECT_EQ(S(out), c.want) << c.in;
    // Checks that the escaped text is in new storage and was not written over the input.
    EXPECT_NE(out.curr, in.curr) << c.in;
  }
  // Without a terminating NUL the last character is escaped too, once an
  // earlier one makes the string special (the last one is not examined).
  char raw[] = {'\n', '\t'};
  // The third pointer marks the end, one past the last byte. The newline in first place makes the
  // string special, and then both bytes are escaped.
  EXPECT_EQ(S(Omb_Absynpp_string_escape(string_t{raw, raw, raw + 2})), "\\n\\t");
  char last[] = {'a', '\n'};
  // Here the newline is in last place, where the scan does not look, and the 'a' before it is
  // plain, so the answer is false.
  EXPECT_FALSE(Omb_Absynpp_special(string_t{last, last, last + 2}));
}

TEST_F(Printer, QualifiersKindsAndScopes) {
  tqual_t q = noq();
  // The text comes from print_const, which is why it is set directly. Each printed qualifier ends
  // in a space, so a declarator can follow without adding one.
  q.print_const = true;
  q.q_restrict = true;
  EXPECT_EQ(doc(Omb_Absynpp_tqual2doc(q)), "const restrict ");
  EXPECT_EQ(doc(Omb_Absynpp_tqual2doc(noq())), "");
  // With nothing to print, the result is the shared empty document itself, not just one that
  // renders as empty text.
  EXPECT_EQ(Omb_Absynpp_tqual2doc(noq()), Omb_PP_nil_doc());

  kindbound_t unknown = Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(nullptr);
  // The two functions differ for an upper bound: the string form shows the bound sign, "<=B",
  // while the document form gives the bare kind "B".
  kindbound_t less_b = Omb_Absyn_mk<Omb_Absyn_Less_kb>(nullptr, Omb_Kinds_bk);
  EXPECT_EQ(S(Omb_Absynpp_kindbound2string(unknown)), "?");
  EXPECT_EQ(S(Omb_Absynpp_kindbound2string(less_b)), "<=B");
  EXPECT_EQ(doc(Omb_Absynpp_kindbound2doc(less_b)), "B");
  EXPECT_EQ(S(Omb_Absynpp_kindbound2string(Omb_Kinds_kind_to_bound(Omb_Kinds_ek))), "E");
  EXPECT_EQ(S(Omb_Absynpp_kind2string(Omb_Kinds_bk_uhint)), "UB");

  EXPECT_EQ(S(Omb_Absynpp_scope2string(Omb_Absyn_Static)), "static ");
  EXPECT_EQ(S(Omb_Absynpp_scope2string(Omb_Absyn_ExternC)), "extern \"C\" ");
  EXPECT_EQ(S(Omb_Absynpp_scope2string(Omb_Absyn_Public)), "");
  // The documentation form leaves out storage classes, so the static that printed above now gives
  // an empty string.
  Omb_Absynpp_print_for_ombdoc = 1;
  EXPECT_EQ(S(Omb_Absynpp_scope2string(Omb_Absyn_Static)), "");

  EXPECT_EQ(doc(Omb_Absynpp_aqual_val2doc(3)), "RESTRICTED");
  // The try block is there to look at the message, which EXPECT_THROW cannot do. Without FAIL, a
  // call that returned normally would pass unnoticed.
  try {
    Omb_Absynpp_aqual_val2doc(4);
    FAIL() << "no exception";
  } catch (const Omb_Core_Failure &e) {
    EXPECT_EQ(S(e.msg), "Absynpp::aqual_val2doc unrecognized value");
  }
}

TEST_F(Printer, TypeVariables) {
  tvar_t a = tvar("`a", Omb_Kinds_bk);
  tvar_t temp = tvar("#3", Omb_Kinds_bk);
  EXPECT_EQ(S(Omb_Absynpp_tvar2string(temp)), "#3");
  // With rewriting on, "#3" prints as "`G", then the letter of its kind, then its number: `GB3.
  // Without it the raw name shows.
  Omb_Absynpp_rewrite_temp_tvars = 1;
  EXPECT_EQ(S(Omb_Absynpp_tvar2string(temp)), "`GB3");
  // The kind is still open, so K takes the place of a kind letter. In the list with kinds, printed
  // below, such a variable also gets no "::" part.
  tvar_t open = Omb_new<Omb_Absyn_Tvar>(V("#7"), -1, Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(nullptr), nullptr);
  EXPECT_EQ(S(Omb_Absynpp_tvar2string(open)), "`GK7");
  EXPECT_EQ(doc(Omb_Absynpp_ktvars2doc(L<tvar_t>({a, open}))), "<`a::B,`GK7>");
  EXPECT_EQ(doc(Omb_Absynpp_tvars2doc(L<tvar_t>({a}))), "<`a>");
  EXPECT_EQ(doc(Omb_Absynpp_tvars2doc(nullptr)), "");
  // Printing chose a readable name for the output, but this call writes a new one into the record:
  // #3 becomes `t3, and every later user of the variable sees it.
  Omb_Absynpp_rewrite_temp_tvar(temp);
  EXPECT_EQ(S(*temp->name), "`t3") << "the rename stays in the tree";
}

TEST_F(Printer, Attributes) {
  // The text starts with a space, so it can be put straight after a declarator. An empty list
  // gives nothing, not even the space.
  attributes_t atts = L<attribute_t>({&Omb_Atts_Noreturn_att_val, &Omb_Atts_Const_att_val});
  EXPECT_EQ(doc(Omb_Absynpp_atts2doc(atts)), " __attribute__((noreturn,const))");
  EXPECT_EQ(doc(Omb_Absynpp_atts2doc(nullptr)), "");
  // The flag selects the other compiler syntax: __declspec instead of __attribute__, and spaces
  // instead of commas between the attributes.
  Omb_Flags_c_compiler = 1;
  EXPECT_EQ(doc(Omb_Absynpp_atts2doc(atts)), " __declspec(noreturn const)");
  // The calling convention is picked out of the mixed list and noreturn is passed over. The
  // companion function does the opposite and finds nothing to print in a list with just cdecl.
  attributes_t cc = L<attribute_t>({&Omb_Atts_Stdcall_att_val, &Omb_Atts_Noreturn_att_val});
  EXPECT_EQ(doc(Omb_Absynpp_callconv2doc(cc)), " _stdcall ");
  EXPECT_EQ(doc(Omb_Absynpp_noncallconv2doc(L<attribute_t>({&Omb_Atts_Cdecl_att_val}))), "");
  // The flag has to go off before the table, whose rows expect the default spelling. With it on,
  // aligned(8) prints as align(8), as checked at the end.
  Omb_Flags_c_compiler = 0;

  auto *fmt = Omb_Absyn_mk<Omb_Atts_Format_att>(static_cast<format_type_t>(1), 2, 3);
  auto *sec = Omb_Absyn_mk<Omb_Atts_Section_att>(Omb_lit("text"));
  auto *rp = Omb_Absyn_mk<Omb_Atts_Regparm_att>(2);
  auto *al = Omb_Absyn_mk<Omb_Atts_Aligned_att>(num(8));
  struct Case {
    attribute_t a;
    const char *want;
  };
  const Case cases[] = {
      {fmt, "format(scanf,2,3)"},
      {sec, "section(\"text\")"},
      {rp, "regparm(2)"},
      {al, "aligned(8)"},
      {&Omb_Atts_Aligned_att_val, "aligned"},
      {&Omb_Atts_No_throw_att_val, "no_throw"},
  };
  for (auto &c : cases) EXPECT_EQ(S(Omb_Absynpp_attribute2string(c.a)), c.want);
  Omb_Flags_c_compiler = 1;
  EXPECT_EQ(S(Omb_Absynpp_attribute2string(al)), "align(8)");
}

TEST_F(Printer, TypeArgumentsUnderCleanOutput) {
  Omb_Absynpp_gen_clean_ombrane = 1;
  // An unsolved inference variable stands in for a type argument that was never determined.
  type_t ev = Omb_Absyn_new_evar(Omb_Kinds_bko, nullptr);
  // Clean output cuts the list at the first unsolved variable: char is dropped as well, since
  // keeping it would move it into the second position. If nothing is left, the angle brackets go
  // too.
  EXPECT_EQ(doc(Omb_Absynpp_tps2doc(L<type_t>({sint(), ev, chr()}))), "<int>");
  EXPECT_EQ(doc(Omb_Absynpp_tps2doc(L<type_t>({ev}))), "");
  Omb_Absynpp_gen_clean_ombrane = 0;
  EXPECT_EQ(doc(Omb_Absynpp_tps2doc(L<type_t>({sint(), chr()}))), "<int,char>");
}

// ---------------------------------------------------------------------------
// Types and declarators

TEST_F(Printer, Declarators) {
  struct Case {
    decl_t d;
    const char *want;
  };
  // This const belongs to the variable, while the one inside cint_ptr belongs to the pointed-to
  // int. Together they print as "const int *const  x". The two spaces come from the qualifier's
  // own trailing space and the one before the name.
  tqual_t cptr = cq();
  type_t cint_ptr = Omb_Absyn_star_type(sint(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, cq(),
                                        Omb_Absyn_false_type, Omb_Absyn_false_type);
  vardecl_t constptr = vd("x", cint_ptr);
  constptr->tq = cptr;
  // This bound is built from a signed expression and prints as {5}. The next type gets the same
  // bound from an integer, which becomes an unsigned constant and prints as {5U}.
  type_t thin5 = Omb_Absyn_starb_type(sint(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                      Omb_Absyn_thin_bounds_exp(num(5)), Omb_Absyn_false_type, Omb_Absyn_false_type);
  type_t thin5u = Omb_Absyn_starb_type(sint(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                       Omb_Absyn_thin_bounds_int(5), Omb_Absyn_false_type, Omb_Absyn_false_type);
  // The bound is the unevaluated sum 0 + 1. The printer has to fold it to see that it is one, the
  // ordinary case that needs no braces.
  type_t thin1 = Omb_Absyn_starb_type(sint(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                      Omb_Absyn_thin_bounds_exp(Omb_Absyn_add_exp(num(0), num(1), 0)),
                                      Omb_Absyn_false_type, Omb_Absyn_false_type);
  type_t nonnull = Omb_Absyn_at_type(sint(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                     Omb_Absyn_false_type, Omb_Absyn_false_type);
  // Declarators are written from the inside out, so a pointer to an array or to a function needs
  // parentheses and an array of pointers does not: "int (* p)[10]" against "char * a[10]". An
  // array shows @zeroterm even with print_zeroterm off, unlike pointers.
  const Case cases[] = {
      {vdecl("x", sint()), "int x;"},
      {vdecl("x", ptr(sint())), "int * x;"},
      {vdecl("x", nonnull), "int @ x;"},
      {vdecl("x", thin5), "int *{5} x;"},
      {vdecl("x", thin5u), "int *{5U} x;"},
      {vdecl("x", thin1), "int * x;"},  // a bound that folds to one is left out
      {vdecl("f", ptr(fn(sint(), L({arg("x", sint())})))), "int (* f)(int x);"},
      {vdecl("a", arr(ptr(chr()), 10)), "char * a[10];"},
      {vdecl("p", ptr(arr(sint(), 10))), "int (* p)[10];"},
      {D(Omb_Absyn_mk<Omb_Absyn_Var_d>(constptr)), "const int *const  x;"},
      {vdecl("f", fn(ptr(chr()), L({arg(nullptr, sint()), arg("y", fatptr(chr()))}))), "char * f(int,char ? y);"},
      {vdecl("g", fn(Omb_Absyn_void_type, nullptr)), "void g();"},
      {vdecl("n", Omb_Absyn_ulong_type, num(3)), "unsigned long n = 3;"},
      {vdecl("c", Omb_Absyn_schar_type), "signed char c;"},
      {vdecl("z", Omb_Absyn_array_type(chr(), noq(), nullptr, Omb_Absyn_true_type, 0)), "char z[]@zeroterm;"},
  };
  for (auto &c : cases) EXPECT_EQ(dl(c.d), c.want);
}

// A type without a name prints the same declarator with the name left out, so there is no space
// after the star, and a function pointer keeps its "(*)".
TEST_F(Printer, PointerTypesAlone) {
  EXPECT_EQ(ty(ptr(sint())), "int *");
  EXPECT_EQ(ty(fatptr(chr())), "char ?");
  EXPECT_EQ(ty(ptr(fn(sint(), L({arg("x", sint())})))), "int (*)(int x)");
  EXPECT_EQ(ty(Omb_Absyn_tuple_type(L<Omb_Absyn_tqtype_t>({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), sint()),
                                                           Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), chr())}))),
            "$(int,char)");
  EXPECT_EQ(ty(Omb_Absyn_slonglong_type), "long long");
  EXPECT_EQ(ty(Omb_Absyn_long_double_type), "long double");
  EXPECT_EQ(ty(Omb_Absyn_tag_type(sint())), "tag_t<int>");
  EXPECT_EQ(ty(Omb_Absyn_valueof_type(num(4))), "valueof_t(4)");
  EXPECT_EQ(ty(strct(Q(Omb_Absyn_Abs_n_tag, {"Core"}, "s"))), "struct Core::s");
  EXPECT_EQ(ty(arr(sint(), 3)), "int [3]");
  // Under this flag long long takes the name that the other compiler uses.
  Omb_Flags_c_compiler = 1;
  EXPECT_EQ(ty(Omb_Absyn_slonglong_type), "__int64");
}

TEST_F(Printer, ZeroTerminationAndAliasMarks) {
  // A mark appears where the type differs from the default for its element. Pointers to char are
  // zero-terminated by default, so those that are not get @nozeroterm. For int it is the other way
  // round.
  Omb_Absynpp_print_zeroterm = 1;
  EXPECT_EQ(ty(zptr(sint())), "int *@zeroterm");
  EXPECT_EQ(ty(ptr(chr())), "char *@nozeroterm");
  EXPECT_EQ(ty(zptr(chr())), "char *");
  // The alias qualifier comes before the termination mark. Both depend on print_zeroterm, as the
  // last check shows.
  EXPECT_EQ(ty(zptr(sint(), Omb_Absyn_un_qual_type)), "int *@aqual(UNIQUE)@zeroterm");
  EXPECT_EQ(ty(ptr(sint())), "int *");
  Omb_Absynpp_print_zeroterm = 0;
  EXPECT_EQ(ty(zptr(sint(), Omb_Absyn_un_qual_type)), "int *") << "only under print_zeroterm";
}

// An alias qualifier the program never wrote is an unsolved inference
// variable, numbered by every variable made before it in the run: the
// documentation leaves it out, so a declaration prints the same wherever it
// stands. Constant qualifiers and solved variables still print.
TEST_F(Printer, UnsolvedAliasQualifiersAreLeftOutOfDocumentation) {
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  type_t bare = Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr);
  // A variable with an upper bound of REFCNT whose own value is still unsolved. The next one is
  // solved to UNIQUE, and it is that value, not the bound, that prints.
  type_t var_of_evar = Omb_Absyn_aqual_var_type(Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr), Omb_Absyn_rc_qual_type);
  type_t var_of_unique = Omb_Absyn_aqual_var_type(Omb_Absyn_un_qual_type, Omb_Absyn_rc_qual_type);
  // The comparison stops after the 12 characters of "int *@aqual(", because the variable's number
  // follows and depends on what ran earlier.
  EXPECT_EQ(ty(zptr(sint(), bare)).substr(0, 12), "int *@aqual(") << "outside documentation the variable shows";
  EXPECT_EQ(ty(zptr(sint(), var_of_evar)).substr(0, 12), "int *@aqual(");
  Omb_Absynpp_print_for_ombdoc = 1;
  struct Case {
    type_t aq;
    const char *want;
  };
  const Case cases[] = {
      {bare, "int *@zeroterm"},
      {var_of_evar, "int *@zeroterm"},
      {var_of_unique, "int *@aqual(UNIQUE)@zeroterm"},
      {Omb_Absyn_rc_qual_type, "int *@aqual(REFCNT)@zeroterm"},
  };
  // With the documentation switch on, the two unsolved forms lose the whole @aqual part, not just
  // the number in it. Zero termination is not affected.
  for (auto &c : cases) EXPECT_EQ(ty(zptr(sint(), c.aq)), c.want);
  EXPECT_EQ(ty(ptr(chr(), Omb_Absyn_heap_rgn_type)), "char *@nozeroterm");
  EXPECT_EQ(dl(vdecl("p", zptr(sint(), Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr)))), "int *@zeroterm p;");
}

TEST_F(Printer, Regions) {
  type_t r = Omb_Absyn_var_type(tvar("`r", Omb_Kinds_ek));
  EXPECT_EQ(dl(vdecl("x", ptr(sint(), r))), "int *`r x;");
  EXPECT_EQ(ty(ptr(sint())), "int *") << "the heap is left out by default";
  // With both flags set, the heap region is written out as `H instead of being left to the reader.
  Omb_Flags_interproc = 1;
  Omb_Flags_no_merge = 1;
  EXPECT_EQ(ty(ptr(sint())), "int *`H");
  reset();
  type_t ev = Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr);
  // The number is read from the node, as it depends on how many variables were made before. The
  // printed name is "`E", the kind letter E and then this number.
  int id = static_cast<Omb_Absyn_Evar *>(ev)->id;
  EXPECT_EQ(ty(ptr(sint(), ev)), "int *`EE" + std::to_string(id));
  Omb_Absynpp_print_for_ombdoc = 1;
  // Unsolved regions are left out of documentation as well, for the same reason as unsolved alias
  // qualifiers: their numbers are not stable.
  EXPECT_EQ(ty(ptr(sint(), ev)), "int *");
  // A qualifier after a region is separated from it.
  type_t p = ptr(sint(), r);
  vardecl_t v = vd("y", p);
  v->tq = cq();
  EXPECT_EQ(dl(D(Omb_Absyn_mk<Omb_Absyn_Var_d>(v))), "int *`r const  y;");
}

TEST_F(Printer, Effects) {
  type_t r = Omb_Absyn_var_type(tvar("`r", Omb_Kinds_ek));
  type_t s = Omb_Absyn_var_type(tvar("`s", Omb_Kinds_ek));
  EXPECT_EQ(ty(Omb_Absyn_empty_effect), "{}");
  EXPECT_EQ(ty(Omb_Absyn_join_eff(L<type_t>({r, s}))), "`r+`s");
  // A join inside a join is flattened into one sum. The heap is named here, although pointer types
  // leave it out by default.
  EXPECT_EQ(ty(Omb_Absyn_join_eff(L<type_t>({r, Omb_Absyn_join_eff(L<type_t>({Omb_Absyn_heap_rgn_type}))}))), "`r+`H");
  // The pair prints in the order first, ">", second.
  EXPECT_EQ(S(Omb_Absynpp_rgnpo2string(L({Omb_new<Omb_Core_pair<type_t, type_t>>(r, s)}))), "`r > `s");
  effconstr_t ec = Omb_Absyn_mk<Omb_Absyn_Subset_ec>(r, s);
  EXPECT_EQ(S(Omb_Absynpp_effconstr2string(L<effconstr_t>({ec, Omb_Absyn_mk<Omb_Absyn_Single_ec>(r)}))),
            "`r <= `s,single(`r)");
}

TEST_F(Printer, FunctionTypeVariablesAndEffects) {
  tvar_t a = tvar("`a", Omb_Kinds_bk);
  tvar_t temp = tvar("#5", Omb_Kinds_ek);
  type_t eff_temp = Omb_Absyn_var_type(temp);
  // Builds the same function type with a different effect, so the checks below differ in the
  // effect and the settings alone.
  auto mkfn = [&](type_t eff) {
    return Omb_Absyn_function_type(L({a}), eff, noq(), sint(), L({arg("x", Omb_Absyn_var_type(a))}), false, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  // The type parameter `a is not printed although it is in the list: a temporary in the effect is
  // taken to mean that neither was written by the programmer.
  EXPECT_EQ(dl(vdecl("f", mkfn(eff_temp))), "int f(`a x);") << "a temporary in the effect hides both";
  // The type parameters of a function type always show their kinds.
  EXPECT_EQ(dl(vdecl("f", mkfn(Omb_Absyn_empty_effect))), "int f<`a::B>(`a x);");
  Omb_Absynpp_print_all_effects = 1;
  // Effects stand inside the parentheses, after the parameters and a semicolon, so even an empty
  // effect is visible as "{}".
  EXPECT_EQ(dl(vdecl("f", mkfn(Omb_Absyn_empty_effect))), "int f<`a::B>(`a x;{});");
  Omb_Absynpp_print_all_effects = 0;
  // Asking for all type variables overrides the hiding, so `a::B appears even with the temporary
  // effect. The effect itself stays out because print_all_effects is off again.
  Omb_Absynpp_print_all_tvars = 1;
  Omb_Absynpp_rewrite_temp_tvars = 1;
  EXPECT_EQ(dl(vdecl("f", mkfn(eff_temp))), "int f<`a::B>(`a x);");
  type_t with_temp = Omb_Absyn_function_type(L({temp}), nullptr, noq(), sint(), nullptr, false, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(dl(vdecl("g", with_temp)), "int g<`t5::E>();") << "bound temporaries are renamed";
  // Printing with rewriting on changed the variable's record: its name was #5 and is now `t5. A
  // test that needs the temporary name must make its checks before such a print.
  EXPECT_EQ(S(*temp->name), "`t5");
  // Clauses and varargs.
  auto *vai = Omb_new<Omb_Absyn_VarargInfo>(V("rest"), noq(), sint(), true);
  type_t c = Omb_Absyn_function_type(nullptr, nullptr, noq(), sint(), L({arg("n", sint())}), false, vai, nullptr,
                                     nullptr, nullptr, nullptr, Omb_Absyn_gt_exp(var("n"), num(0), 0), nullptr,
                                     nullptr);
  EXPECT_EQ(dl(vdecl("h", c)), "int h(int n,... inject int rest) @requires(n > 0);");
  type_t cv = Omb_Absyn_function_type(nullptr, nullptr, noq(), sint(), nullptr, true, nullptr, nullptr, nullptr,
                                      L<attribute_t>({&Omb_Atts_Noreturn_att_val}), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(dl(vdecl("k", cv)), "int k(...) __attribute__((noreturn));");
}

TEST_F(Printer, FieldsAndAggregates) {
  // The third argument is the width of a bit field.
  EXPECT_EQ(doc(Omb_Absynpp_aggrfield2doc(field("f", sint(), num(3)))), "int f:3;");
  type_t anon =
      Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, false, L({field("a", sint()), field("b", ptr(chr()))}));
  // The fields line up under the first one: column 8, one TAB.
  EXPECT_EQ(ty(anon), "struct {int a;\n\tchar * b;}");
  // The C form sets the name switches for the length of the call. The checks that follow make sure
  // it puts them back, whether they were off or on before.
  EXPECT_EQ(S(Omb_Absynpp_typ2cstring(strct(Q(Omb_Absyn_Abs_n_tag, {"Core"}, "s")))), "struct Core_s");
  EXPECT_EQ(Omb_Absynpp_qvar_to_Cids, 0);
  EXPECT_EQ(Omb_Absynpp_add_omb_prefix, 0);
  // The prefix is on, yet the text is still "struct Core_s": for this one call it is suppressed.
  Omb_Absynpp_add_omb_prefix = 1;
  EXPECT_EQ(S(Omb_Absynpp_typ2cstring(strct(Q(Omb_Absyn_Abs_n_tag, {"Core"}, "s")))), "struct Core_s");
  EXPECT_EQ(Omb_Absynpp_add_omb_prefix, 1) << "restored afterwards";
}

// ---------------------------------------------------------------------------
// Expressions

TEST_F(Printer, Precedence) {
  exp_t a = var("a"), b = var("b"), c = var("c");
  auto P2 = [](primop_t p, exp_t x, exp_t y) { return Omb_Absyn_prim2_exp(p, x, y, 0); };
  // An operand is put in parentheses when it binds less tightly than its parent or just as
  // tightly, so (a + b) + c keeps a pair that C does not need. Comma expressions get parentheses
  // even at the top, and one nested on the left joins its parent: (a, b, c). An assignment is
  // wrapped as a call argument but not as a branch of "?:".
  const ExpText cases[] = {
      {P2(Omb_Absyn_Times, P2(Omb_Absyn_Plus, a, b), c), "(a + b) * c"},
      {P2(Omb_Absyn_Plus, a, P2(Omb_Absyn_Times, b, c)), "a + b * c"},
      {P2(Omb_Absyn_Plus, P2(Omb_Absyn_Plus, a, b), c), "(a + b) + c"},
      {P2(Omb_Absyn_Minus, a, P2(Omb_Absyn_Minus, b, c)), "a - (b - c)"},
      {P2(Omb_Absyn_Bitlrshift, a, P2(Omb_Absyn_Bitlshift, b, c)), "a >> (b << c)"},
      {P2(Omb_Absyn_Lt, P2(Omb_Absyn_Bitlrshift, a, b), c), "a >> b < c"},
      {Omb_Absyn_seq_exp(a, b, 0), "(a, b)"},
      {Omb_Absyn_seq_exp(Omb_Absyn_seq_exp(a, b, 0), c, 0), "(a, b, c)"},
      {Omb_Absyn_fncall_exp(var("f"), L({Omb_Absyn_assign_exp(a, b, 0), c}), 0), "f((a = b),c)"},
      {Omb_Absyn_conditional_exp(c, Omb_Absyn_seq_exp(a, b, 0), a, 0), "c ? (a, b) : a"},
      {Omb_Absyn_conditional_exp(c, Omb_Absyn_assign_exp(a, b, 0), a, 0), "c ? a = b : a"},
      {Omb_Absyn_prim1_exp(Omb_Absyn_Not, var("x"), 0), "! x"},
      {Omb_Absyn_and_exp(Omb_Absyn_or_exp(a, b, 0), c, 0), "(a || b) && c"},
      {Omb_Absyn_or_exp(a, Omb_Absyn_and_exp(b, c, 0), 0), "a || b && c"},
      {Omb_Absyn_deref_exp(Omb_Absyn_add_exp(a, b, 0), 0), "*(a + b)"},
      {Omb_Absyn_cast_exp(sint(), P2(Omb_Absyn_Plus, a, b), true, Omb_Absyn_Coerce_unknown, 0), "(int)(a + b)"},
      {Omb_Absyn_assignop_exp(a, Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Plus), num(1), 0), "a += 1"},
      {Omb_Absyn_increment_exp(a, Omb_Absyn_PostInc, 0), "a++"},
      {Omb_Absyn_increment_exp(a, Omb_Absyn_PreDec, 0), "--a"},
      {Omb_Absyn_subscript_exp(Omb_Absyn_aggrarrow_exp(a, V("f"), 0), Omb_Absyn_add_exp(b, c, 0), 0),
       "(a->f)[b + c]"},  // equal precedence: parenthesised
      {Omb_Absyn_aggrmember_exp(Omb_Absyn_deref_exp(a, 0), V("g"), 0), "(*a).g"},
      {Omb_Absyn_address_exp(a, 0), "&a"},
      {Omb_Absyn_throw_exp(a, 0), "throw a"},
      {Omb_Absyn_sizeoftype_exp(ptr(sint()), 0), "sizeof(int *)"},
      {Omb_Absyn_swap_exp(a, b, 0), "a :=: b"},
      {Omb_Absyn_New_exp(nullptr, a, nullptr, 0), "new a"},
      {Omb_Absyn_New_exp(var("r"), a, nullptr, 0), "rnew(r) a"},
      {Omb_Absyn_tagof_exp(a, 0), "tagof(a)"},
      {Omb_Absyn_prim1_exp(Omb_Absyn_Numelts, a, 0), "numelts(a)"},
      {Omb_Absyn_assert_exp(a, true, 0), "@assert(a)"},
      {Omb_Absyn_assert_exp(a, false, 0), "assert(a)"},
  };
  for (auto &c : cases) EXPECT_EQ(ex(c.e), c.want);
}

TEST_F(Printer, Constants) {
  // Outside the C form a long long prints as unsigned whatever its sign says, so -1 gives 2^64 -
  // 1, and a short prints as signed. Wide literals hold their source text with escapes already in
  // it, so "x\ty" passes through unchanged.
  const ExpText cases[] = {
      {num(5), "5"},
      {Omb_Absyn_uint_exp(5, 0), "5U"},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 5), 0), "5ULL"},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 0), 0), "0ULL"},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, -1), 0), "18446744073709551615ULL"},
      {Omb_Absyn_const_exp(Omb_Absyn_Short_c(Omb_Absyn_Unsigned, -2), 0), "-2"},
      {Omb_Absyn_char_exp('\n', 0), "'\\n'"},
      {Omb_Absyn_char_exp('"', 0), "'\"'"},
      {Omb_Absyn_string_exp(Omb_lit("a\tb\""), 0), "\"a\\tb\\\"\""},
      {Omb_Absyn_wstring_exp(Omb_lit("x\\ty"), 0), "L\"x\\ty\""},
      {Omb_Absyn_wchar_exp(Omb_lit("\\n"), 0), "L'\\n'"},
      {Omb_Absyn_float_exp(Omb_lit("1.5e3"), 1, 0), "1.5e3"},
      {Omb_Absyn_null_exp(0), "NULL"},
  };
  for (auto &c : cases) EXPECT_EQ(ex(c.e), c.want);
  EXPECT_EQ(S(Omb_Absynpp_longlong2string(0)), "0ULL");
  EXPECT_EQ(S(Omb_Absynpp_longlong2string(18446744073709551615ull)), "18446744073709551615ULL");
  // The unsigned comparison has the same spelling as the signed one.
  EXPECT_EQ(S(Omb_Absynpp_prim2string(Omb_Absyn_ULte)), "<=");
}

TEST_F(Printer, ConstantsInCHaveTheirTypeAndValue) {
  // Each reads in C as a constant of the type and value it stands for.
  Omb_Absynpp_qvar_to_Cids = 1;
  // An unsigned char prints as a number and a plain one as a literal, both for the byte 0xd3:
  // 13*16 + 3 is 211, and octal 323 is the same value. An unsigned short of -2 wraps to 65536 - 2
  // = 65534. A negative long long is put in parentheses so that its minus sign stays with it in
  // any context.
  const ExpText cases[] = {
      {num(INT_MIN), "(-2147483647 - 1)"},  // -2147483648 would be a long long
      {num(-5), "-5"},
      {Omb_Absyn_uint_exp(0x80000000u, 0), "2147483648U"},
      {Omb_Absyn_const_exp(Omb_Absyn_Char_c(Omb_Absyn_Unsigned, '\xd3'), 0), "211"},
      {Omb_Absyn_const_exp(Omb_Absyn_Char_c(Omb_Absyn_None, '\xd3'), 0), "'\\323'"},
      {Omb_Absyn_const_exp(Omb_Absyn_Short_c(Omb_Absyn_Unsigned, -2), 0), "65534"},
      {Omb_Absyn_const_exp(Omb_Absyn_Short_c(Omb_Absyn_Signed, -2), 0), "-2"},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, -5), 0), "(-5LL)"},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Unsigned, -1), 0), "18446744073709551615ULL"},
  };
  for (auto &c : cases) EXPECT_EQ(ex(c.e), c.want);
  reset();
  EXPECT_EQ(ex(num(INT_MIN)), "-2147483648") << "outside C, the value as written";
}

// Int constants print the same however often and in whatever order they
// come: a value as signed and as unsigned, values 512 apart, and again once
// the text memo has been emptied.
TEST_F(Printer, IntConstantsRepeatInEveryForm) {
  Omb_Absynpp_qvar_to_Cids = 1;
  // Rows share a value or a bit pattern on purpose: 5 and 5U, -1 and 4294967295U, and 65535 both
  // as a short and as an int. A remembered text that ignored sign or size would return the wrong
  // one of a pair.
  const ExpText cases[] = {
      {num(5), "5"},
      {Omb_Absyn_uint_exp(5, 0), "5U"},
      {num(517), "517"},
      {num(-1), "-1"},
      {Omb_Absyn_uint_exp(0xffffffffu, 0), "4294967295U"},
      {Omb_Absyn_const_exp(Omb_Absyn_Short_c(Omb_Absyn_Signed, -1), 0), "-1"},
      {Omb_Absyn_const_exp(Omb_Absyn_Short_c(Omb_Absyn_Unsigned, -1), 0), "65535"},
      {num(65535), "65535"},
      {num(INT_MAX), "2147483647"},
  };
  for (int round = 0; round < 3; ++round) {
    // The first round fills the memo, the second reads from it, and the third starts from an empty
    // one.
    if (round == 2) Omb_PP_reset_memo_tables();
    for (auto &c : cases) EXPECT_EQ(ex(c.e), c.want) << "round " << round;
    // Going backwards changes which value came just before each one. The decrement is in the body,
    // so the pointer never moves before the first row.
    for (auto *c = std::end(cases); c != std::begin(cases);) {
      --c;
      EXPECT_EQ(ex(c->e), c->want) << "backwards, round " << round;
    }
  }
}

// A block's declarations each take a name of the block; one that takes a
// name again opens a new block, however many names the block holds, and a
// name of another block is free again.
TEST_F(Printer, RedeclarationOpensABlockInBlocksOfAnySize) {
  auto name = [](int i) { return "x" + std::to_string(i); };
  // The sizes cover small and large blocks, so both a short list of names and a big one are tried.
  // Each is at least 4, because x3 has to be among the names.
  for (int n : {4, 40, 300}) {
    // The tree is built from the inside out: the last statement first, then each declaration
    // around it. The result reads x0 to x(n-1), y, x3 again, and then the use of x3.
    stmt_t s = es(var("x3"));
    s = Omb_Absyn_declare_stmt(local("x3"), sint(), num(7), s, 0);  // x3 again: a new block
    s = Omb_Absyn_declare_stmt(local("y"), sint(), num(6), s, 0);
    for (int i = n - 1; i >= 0; --i) s = Omb_Absyn_declare_stmt(local(name(i).c_str()), sint(), num(i), s, 0);
    std::string out = st(s);
    // The initial values tell the two declarations apart: the loop gives the first x3 the value 3,
    // and the second has 7.
    std::size_t again = out.find("int x3 = 7;"), first = out.find("int x3 = 3;");
    ASSERT_NE(again, std::string::npos) << n;
    EXPECT_EQ(std::count(out.begin(), out.end(), '{'), 1) << n;
    // The search runs backwards from the second x3. This check comes before the comparison below,
    // because npos is the largest value and would pass as greater than first.
    EXPECT_NE(out.rfind('{', again), std::string::npos) << "the block opens before x3 again, n = " << n;
    // The brace must come after the first x3: the names before the repeated one stay in the outer
    // block.
    EXPECT_GT(out.rfind('{', again), first) << n;
    // The same declarations in a block of their own after it take no new block.
    stmt_t t = es(var("x3"));
    // The list has the same names as the one just printed but no repeats. A brace here would mean
    // that names of the earlier block were still remembered.
    for (int i = n - 1; i >= 0; --i) t = Omb_Absyn_declare_stmt(local(name(i).c_str()), sint(), num(i), t, 0);
    std::string alone = st(t);
    EXPECT_EQ(std::count(alone.begin(), alone.end(), '{'), 0) << n;
  }
}

// The source's bytes as they stand, NUL bytes included.
string_t bytes(std::string_view b) {
  // One byte more than the data leaves room for a terminator. The bytes are copied by length,
  // since a C string function would stop at the first NUL.
  string_t s = Omb_Core_new_string(static_cast<unsigned>(b.size() + 1));
  std::memcpy(s.curr, b.data(), b.size());
  return s;
}

TEST_F(Printer, WideLiteralsInCEscapeControlAndNulBytes) {
  using namespace std::string_view_literals;
  Omb_Absynpp_qvar_to_Cids = 1;
  // Control bytes become three octal digits: 13 is \015, 127 is \177 and 9 is \011. The backslash
  // and n in the first row are two source characters, already an escape, and stay as they are.
  // Three digits also keep "\000" apart from the text after it.
  const ExpText cases[] = {
      // A carriage return would end the line of the literal for C.
      {Omb_Absyn_wstring_exp(bytes("a\rb\x7f\tc\\n"sv), 0), "L\"a\\015b\\177\\011c\\n\""},
      // A NUL byte first is no longer an empty constant.
      {Omb_Absyn_wchar_exp(bytes("\0"sv), 0), "L'\\000'"},
      {Omb_Absyn_wchar_exp(bytes("\0xy"sv), 0), "L'\\000xy'"},
      {Omb_Absyn_wchar_exp(bytes("x"sv), 0), "L'x'"},
  };
  for (auto &c : cases) EXPECT_EQ(ex(c.e), c.want);
  reset();
}

TEST_F(Printer, ModuloUnderTheDocumentationTool) {
  exp_t m = Omb_Absyn_prim2_exp(Omb_Absyn_Mod, var("a"), var("b"), 0);
  EXPECT_EQ(ex(m), "a % b");
  // The percent sign starts a comment in TeX, so in documentation it needs a backslash.
  Omb_Absynpp_print_for_ombdoc = 1;
  EXPECT_EQ(ex(m), "a \\% b");
}

TEST_F(Printer, NoInstantiateParentheses) {
  exp_t sum = Omb_Absyn_add_exp(var("a"), var("b"), 0);
  exp_t ni = Omb_Absyn_noinstantiate_exp(sum, 0);
  // The outer precedence is passed in directly as 110, high enough that a sum needs parentheses.
  // The no-instantiate node adds a pair of its own around that.
  EXPECT_EQ(doc(Omb_Absynpp_exp2doc_prec(110, ni)), "((a + b))");
  // Clean output makes the node visible as "<>" after the expression and wraps the whole in one
  // more pair, so that the suffix stays attached to it.
  Omb_Absynpp_gen_clean_ombrane = 1;
  EXPECT_EQ(doc(Omb_Absynpp_exp2doc_prec(110, ni)), "(((a + b))<>)");
}

TEST_F(Printer, InitializersAllocationAndAssembler) {
  designator_t f = Omb_Absyn_mk<Omb_Absyn_FieldName>(V("f"));
  designator_t i = Omb_Absyn_mk<Omb_Absyn_ArrayElement>(num(2));
  // One designator list serves both the bare initializer and the one with a struct name, so the
  // two must print it alike. Array designators get a dot too: .[2].
  Omb_Absyn_dexps_t des = L<Omb_Absyn_dexp_t>({Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(L({f}), num(1)),
                                               Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(L({i}), num(3))});
  EXPECT_EQ(ex(Omb_Absyn_unresolvedmem_exp(nullptr, des, 0)), "{.f=1,.[2]=3}");
  EXPECT_EQ(ex(Omb_Absyn_array_exp(L({num(1), num(2)}), 0)), "{1,2}");
  EXPECT_EQ(ex(Omb_Absyn_tuple_exp(L({num(1), var("x")}), 0)), "$(1,x)");
  exp_t agg = Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(local("S"), nullptr, des, nullptr), 0);
  EXPECT_EQ(ex(agg), "S{.f=1,.[2]=3}");
  exp_t comp = Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Comprehension_e>(vd("i", sint()), num(4), var("i"), false), 0);
  EXPECT_EQ(ex(comp), "{for i < 4 : i}");

  // One record is changed step by step, and each form is printed before the next change. The
  // region turns malloc into rmalloc, and the qualifier then turns that into qmalloc.
  malloc_info_t mi{Omb_Absyn_Malloc, nullptr, nullptr, nullptr, num(8), false, false};
  EXPECT_EQ(ex(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 0)), "malloc(8)");
  mi.rgn = var("r");
  EXPECT_EQ(ex(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 0)), "rmalloc(r,8)");
  mi.aqual = var("q");
  EXPECT_EQ(ex(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 0)), "qmalloc(r,q,8)");
  // The calloc form takes the element type from elt_type and prints it as a separate sizeof
  // argument.
  mi.mknd = Omb_Absyn_Calloc;
  mi.elt_type = Omb_new<Omb_Core_Opt<type_t>>(sint());
  EXPECT_EQ(ex(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 0)), "qcalloc(r,q,8,sizeof(int))");
  // The qualifier is still set, but without a region the plain calloc is printed and the qualifier
  // is left out. The region is what decides.
  mi.rgn = nullptr;
  EXPECT_EQ(ex(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 0)), "calloc(8,sizeof(int))");

  list_t<string_t *> clob = L<string_t *>({V("memory"), V("cc")});
  // Empty outputs and inputs still print their colons when clobbers follow, because the assembler
  // syntax goes by position. Without clobbers, the last colon is dropped, as the final check
  // shows.
  EXPECT_EQ(ex(Omb_Absyn_asm_exp(true, Omb_lit("nop"), nullptr, nullptr, clob, 0)),
            "__asm__ volatile (\"nop\": : :\"memory\", \"cc\")");
  auto io = L<Omb_Absyn_asmarg_t>({Omb_new<Omb_Core_pair<string_t, exp_t>>(Omb_lit("=r"), var("x"))});
  EXPECT_EQ(ex(Omb_Absyn_asm_exp(false, Omb_lit("mov"), io, io, clob, 0)),
            "__asm__(\"mov\": \"=r\" (x) : \"=r\" (x) : \"memory\", \"cc\")");
  EXPECT_EQ(ex(Omb_Absyn_asm_exp(false, Omb_lit("mov"), nullptr, io, nullptr, 0)), "__asm__(\"mov\": : \"=r\" (x))");
}

TEST_F(Printer, OperatorWithBadOperandsIsAnInternalError) {
  // A binary operator with no operands, and one with three below, cannot come from a program, so
  // the printer throws instead of printing something partial.
  exp_t bad = Omb_Absyn_primop_exp(Omb_Absyn_Plus, nullptr, 0);
  EXPECT_THROW(ex(bad), Omb_Core_Impossible);
  exp_t three = Omb_Absyn_primop_exp(Omb_Absyn_Plus, L({num(1), num(2), num(3)}), 0);
  EXPECT_THROW(ex(three), Omb_Core_Impossible);
  exp_t numelts = Omb_Absyn_primop_exp(Omb_Absyn_Numelts, L({num(1), num(2)}), 0);
  // The message is compared because it names the operator at fault, which the exception type alone
  // does not.
  try {
    ex(numelts);
    FAIL() << "no exception";
  } catch (const Omb_Core_Impossible &e) {
    EXPECT_EQ(S(e.msg), "Absynpp::primapp2doc Numelts: numelts with bad args");
  }
}

// ---------------------------------------------------------------------------
// Statements and patterns

TEST_F(Printer, Statements) {
  exp_t x = var("x");
  stmt_t ret = Omb_Absyn_return_stmt(x, 0);
  struct Case {
    stmt_t s;
    const char *want;
  };
  // Bodies get braces even when they are a single statement, and an else branch that is just a
  // skip is left out entirely. The skip statements given to the while and do records do not show
  // up in the text either.
  const Case cases[] = {
      {Omb_Absyn_skip_stmt(0), ";"},
      {Omb_Absyn_return_stmt(nullptr, 0), "return;"},
      {Omb_Absyn_ifthenelse_stmt(x, ret, Omb_Absyn_skip_stmt(0), 0), "if (x) {return x;\n}\n"},
      {Omb_Absyn_ifthenelse_stmt(x, ret, Omb_Absyn_break_stmt(0), 0), "if (x) {return x;\n}\n\nelse {break;\n}\n"},
      {stmt_of(Omb_Absyn_mk<Omb_Absyn_While_s>(x, Omb_Absyn_skip_stmt(0), seq(es(x), Omb_Absyn_continue_stmt(0)))),
       "while (x) {x;\n  continue;\n}\n"},
      {Omb_Absyn_for_stmt(Omb_Absyn_assign_exp(x, num(0), 0), Omb_Absyn_lt_exp(x, num(3), 0),
                          Omb_Absyn_increment_exp(x, Omb_Absyn_PostInc, 0), es(x), 0),
       "for(x = 0; x < 3; x++) {x;\n}\n"},
      {stmt_of(Omb_Absyn_mk<Omb_Absyn_Do_s>(es(x), x, Omb_Absyn_skip_stmt(0))), "do {x;\n}\n while (x);"},
      {Omb_Absyn_goto_stmt(V("out"), 0), "goto out;"},
      {Omb_Absyn_label_stmt(V("out"), ret, 0), "out: return x;"},
      {Omb_Absyn_fallthru_stmt(nullptr, 0), "fallthru;"},
      {Omb_Absyn_fallthru_stmt(L({x, num(1)}), 0), "fallthru(x,1);"},
  };
  for (auto &c : cases) EXPECT_EQ(st(c.s), c.want);
}

TEST_F(Printer, DeclarationStatementsAndShadowing) {
  // The inner declaration is built first because it is the body of the outer one.
  stmt_t inner = Omb_Absyn_decl_stmt(vdecl("x", sint(), num(2)), es(var("x")), 0);
  stmt_t outer = Omb_Absyn_decl_stmt(vdecl("x", sint(), num(1)), inner, 0);
  EXPECT_EQ(st(outer), "int x = 1;\n{int x = 2;\n  x;\n}\n") << "the second x opens a block";
  stmt_t two = Omb_Absyn_decl_stmt(vdecl("x", sint()), Omb_Absyn_decl_stmt(vdecl("y", sint()), es(var("y")), 0), 0);
  EXPECT_EQ(st(two), "int x;\nint y;\ny;");
  Omb_Absynpp_gen_clean_ombrane = 1;
  // In the clean form each declaration opens a block of its own, whether or not its name is
  // already taken.
  EXPECT_EQ(st(two), "{int x;\n  {int y;\n    y;\n  }\n  \n}\n");
  reset();
  // The declaration repeats the one name already in the block, so f0 reports a clash. The list
  // that comes back holds a single name, not x twice.
  auto sh = Omb_Absynpp_shadows(vdecl("x", sint()), L({local("x")}));
  EXPECT_EQ(sh.f0, 1);
  ASSERT_NE(sh.f1, nullptr);
  EXPECT_EQ(sh.f1->tl, nullptr);
  // In a statement expression the sequence stands between "({" and "})", with the later lines
  // indented by two.
  exp_t se = Omb_Absyn_stmt_exp(seq(es(var("a")), es(var("b"))), 0);
  EXPECT_EQ(ex(se), "({a;\n  b;})");
}

TEST_F(Printer, SwitchClauses) {
  auto clause = [](pat_t p, exp_opt_t where, stmt_t body) {
    return Omb_new<Omb_Absyn_SwitchClause>(p, nullptr, where, body, 0);
  };
  // The shared wildcard object stands for "default:", while a wildcard made separately prints as
  // "case _:". Both are the same kind of pattern, so the two are told apart by which object it is.
  pat_t shared_wild = P(&Omb_Absyn_Wild_p_val);
  pat_t own_wild = P(Omb_Absyn_mk<Omb_Absyn_Wild_p>());
  pat_t one = P(Omb_Absyn_mk<Omb_Absyn_Int_p>(Omb_Absyn_Signed, 1));
  // The second clause repeats the pattern with a guard, which is printed after "&&".
  stmt_t sw = Omb_Absyn_switch_stmt(
      var("x"),
      L({clause(one, nullptr, Omb_Absyn_break_stmt(0)), clause(one, var("y"), Omb_Absyn_break_stmt(0)),
         clause(own_wild, nullptr, Omb_Absyn_break_stmt(0)),
         clause(shared_wild, nullptr, Omb_Absyn_return_stmt(nullptr, 0))}),
      0);
  EXPECT_EQ(st(sw),
            "switch (x) {\ncase 1: \n  break;\ncase 1 && y: \n  break;\ncase _: \n  break;\ndefault: \n  return;\n}");
  // Handlers use the same clauses as a switch, so the shared wildcard prints as default here too.
  stmt_t tc = Omb_Absyn_trycatch_stmt(es(var("f")), L({clause(shared_wild, nullptr, Omb_Absyn_skip_stmt(0))}), 0);
  EXPECT_EQ(st(tc), "try {f;\n}\n catch {default: \n\t  ;\n}\n");
}

TEST_F(Printer, Patterns) {
  vardecl_t x = vd("x", sint());
  pat_t wild = P(&Omb_Absyn_Wild_p_val);
  pat_t one = P(Omb_Absyn_mk<Omb_Absyn_Int_p>(Omb_Absyn_Signed, 1));
  auto dp = [](list_t<designator_t> ds, pat_t p) { return Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(ds, p); };
  struct Case {
    pat_t p;
    const char *want;
  };
  // A variable bound to the wildcard prints as its name alone; other subpatterns follow after
  // "as". A null type with the tuple flag gives "$(", and without it "{". The last flag adds
  // "...", with its comma even when nothing comes before it: "C(, ...)". An unsigned -1 prints as
  // 2^32 - 1.
  const Case cases[] = {
      {wild, "_"},
      {P(Omb_Absyn_mk<Omb_Absyn_Var_p>(x, wild)), "x"},
      {P(Omb_Absyn_mk<Omb_Absyn_Var_p>(x, one)), "x as 1"},
      {P(Omb_Absyn_mk<Omb_Absyn_Reference_p>(x, wild)), "*x"},
      {P(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(one)), "&1"},
      {P(Omb_Absyn_mk<Omb_Absyn_Int_p>(Omb_Absyn_Unsigned, -1)), "4294967295"},
      {P(Omb_Absyn_mk<Omb_Absyn_Int_p>(Omb_Absyn_Signed, -1)), "-1"},
      {P(Omb_Absyn_mk<Omb_Absyn_Char_p>('\t')), "'\\t'"},
      {P(&Omb_Absyn_Null_p_val), "NULL"},
      {P(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(nullptr, true, nullptr, L({dp(nullptr, one), dp(nullptr, wild)}), true)),
       "$(1,_, ...)"},
      {P(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(strct(local("S")), false, nullptr,
                                        L({dp(L<designator_t>({Omb_Absyn_mk<Omb_Absyn_FieldName>(V("f"))}), one)}),
                                        false)),
       "S{.f=1}"},
      {P(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(nullptr, false, L({tvar("`a", Omb_Kinds_bk)}), nullptr, true)), "{<`a>, ...}"},
      {P(Omb_Absyn_mk<Omb_Absyn_UnknownCall_p>(local("C"), L({one, wild}), false)), "C(1,_)"},
      {P(Omb_Absyn_mk<Omb_Absyn_UnknownCall_p>(local("C"), nullptr, true)), "C(, ...)"},
      {P(Omb_Absyn_mk<Omb_Absyn_Exp_p>(Omb_Absyn_add_exp(num(1), num(2), 0))), "1 + 2"},
  };
  for (auto &c : cases) EXPECT_EQ(pt(c.p), c.want);
}

// ---------------------------------------------------------------------------
// Declarations

TEST_F(Printer, DeclarationKinds) {
  // Without a value the enumerator is just its name; with one it prints "= 4". A null field list,
  // used for e2, gives an enum without a body.
  enumfield_t ea = Omb_new<Omb_Absyn_Enumfield>(local("A"), nullptr, 0);
  enumfield_t eb = Omb_new<Omb_Absyn_Enumfield>(local("B"), num(4), 0);
  auto *ed = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, local("e"),
                                         Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(L({ea, eb})));
  auto *ed_abs = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Static, local("e2"), nullptr);
  // A constructor with no argument types prints without parentheses, as a bare name.
  datatypefield_t c1 = Omb_new<Omb_Absyn_Datatypefield>(local("Leaf"), nullptr, 0, Omb_Absyn_Public);
  datatypefield_t c2 = Omb_new<Omb_Absyn_Datatypefield>(
      local("Node"), L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), sint())}), 0, Omb_Absyn_Public);
  decl_t dt = Omb_Absyn_datatype_decl(Omb_Absyn_Public, local("tree"), L({tvar("`a", Omb_Kinds_bk)}),
                                      Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(L({c1, c2})), false, 0);
  decl_t xdt = Omb_Absyn_datatype_decl(Omb_Absyn_Extern, local("exn"), nullptr, nullptr, true, 0);
  auto *td = Omb_new<Omb_Absyn_Typedefdecl>(local("ip"), noq(), L({tvar("`a", Omb_Kinds_bk)}), nullptr,
                                            ptr(Omb_Absyn_var_type(tvar("`a", Omb_Kinds_bk))), nullptr, false);
  // The definition is null and just a kind is given, so the expected text cannot be fixed and is
  // checked apart from the table.
  auto *td_none = Omb_new<Omb_Absyn_Typedefdecl>(local("t"), noq(), nullptr, Omb_Kinds_bko, nullptr, nullptr, false);
  tvar_t rtv = tvar("`r", Omb_Kinds_ek);
  struct Case {
    decl_t d;
    const char *want;
  };
  // With their switches off, using and extern "C" blocks have their braces in comments, so the
  // members stay visible without a scope around them. Namespace blocks are real text in any case.
  // A region opened from a handle shows the handle and not its type variable.
  const Case cases[] = {
      {structd("s", L({field("x", sint()), field("y", ptr(chr()))})), "struct s{\n  int x;\n  char * y;\n};"},
      {structd("s", L({field("x", sint())}), true), "@tagged struct s{\n  int x;\n};"},
      {structd("s", nullptr), "struct s;"},
      {D(Omb_Absyn_mk<Omb_Absyn_Enum_d>(ed)), "enum e{\n  A,\n  B = 4\n};"},
      {D(Omb_Absyn_mk<Omb_Absyn_Enum_d>(ed_abs)), "static enum e2;"},
      {dt, "datatype tree<`a::B>{\n  Leaf,\n  Node(int)\n};"},
      {xdt, "extern @extensible datatype exn;"},
      {D(Omb_Absyn_mk<Omb_Absyn_Typedef_d>(td)), "typedef `a * ip<`a>;"},
      {D(Omb_Absyn_mk<Omb_Absyn_Region_d>(rtv, vd("h", sint()), nullptr)), "region<`r> h;"},
      {D(Omb_Absyn_mk<Omb_Absyn_Region_d>(rtv, vd("h", sint()), var("k"))), "region h = open(k);"},
      {Omb_Absyn_let_decl(P(Omb_Absyn_mk<Omb_Absyn_Var_p>(vd("x", sint()), P(&Omb_Absyn_Wild_p_val))), num(3), 0),
       "let x = 3;"},
      {Omb_Absyn_letv_decl(L({vd("a", sint()), vd("b", sint())}), 0), "let a,b;"},
      {D(&Omb_Absyn_Sarquelon_d_val), "__sarquel_on__;{"},
      {D(&Omb_Absyn_Porton_d_val), "__ombrane_port_on__;{"},
      {D(&Omb_Absyn_Sarqueloff_d_val), "__sarquel_off__;{"},
      {D(Omb_Absyn_mk<Omb_Absyn_Namespace_d>(V("N"), L({vdecl("x", sint())}))), "namespace N{\nint x;\n}"},
      {D(Omb_Absyn_mk<Omb_Absyn_ExternC_d>(L({vdecl("x", sint())}))), "/* extern \"C\" { */\nint x;\n/* } */"},
      {D(Omb_Absyn_mk<Omb_Absyn_Using_d>(local("M"), L({vdecl("x", sint())}))), "/* using M{ */\nint x;\n/* } */"},
      {fnd("f", sint(), L({arg("a", sint())}), Omb_Absyn_return_stmt(var("a"), 0)), "int f(int a){\n  return a;\n}"},
  };
  for (auto &c : cases) EXPECT_EQ(dl(c.d), c.want);

  // A typedef without a definition prints a fresh inference variable of its kind.
  std::string t = dl(D(Omb_Absyn_mk<Omb_Absyn_Typedef_d>(td_none)));
  // The variable's number is different from run to run, so the checks cover the 11 characters
  // before it and the end of the text after it.
  EXPECT_EQ(t.substr(0, 11), "typedef `EB") << t;
  EXPECT_EQ(t.substr(t.size() - 3), " t;") << t;
}

TEST_F(Printer, BlocksUnderTheirSwitches) {
  // One member is shared by all the blocks, so the outputs differ in their wrapping alone.
  decl_t x = vdecl("x", sint());
  decl_t u = D(Omb_Absyn_mk<Omb_Absyn_Using_d>(local("M"), L({x})));
  decl_t c = D(Omb_Absyn_mk<Omb_Absyn_ExternC_d>(L({x})));
  auto exports = L<Omb_Absyn_export_t>({Omb_new<Omb_Core_triple<seg_t, qvar_t, bool>>(0, local("x"), false)});
  decl_t ci = D(Omb_Absyn_mk<Omb_Absyn_ExternCinclude_d>(L({x}), nullptr, exports, nullptr));
  decl_t ci_plain = D(Omb_Absyn_mk<Omb_Absyn_ExternCinclude_d>(L({x}), nullptr, nullptr, nullptr));
  // With the switches off, the export list is not printed at all, not even as a comment.
  EXPECT_EQ(dl(ci), "/* extern \"C include\" { */\nint x;\n/* } */");
  Omb_Absynpp_print_using_stmts = 1;
  Omb_Absynpp_print_externC_stmts = 1;
  EXPECT_EQ(dl(u), "using M{\nint x;\n}");
  EXPECT_EQ(dl(c), "extern \"C\" {\nint x;\n}");
  EXPECT_EQ(dl(ci), "extern \"C include\" {\nint x;\n} export {\nx\n}");
  // No exports means no export part, rather than an empty pair of braces.
  EXPECT_EQ(dl(ci_plain), "extern \"C include\" {\nint x;\n}");
}

TEST_F(Printer, NamespacesSetTheCurrentPath) {
  Omb_Absynpp_use_curr_namespace = 1;
  // The name is given in full as N::y, so whether the N shows depends on where the printer is when
  // it reaches it.
  exp_t use = Omb_Absyn_var_exp(Q(Omb_Absyn_Abs_n_tag, {"N"}, "y"), 0);
  decl_t inner = vdecl("x", sint(), use);
  decl_t ns = D(Omb_Absyn_mk<Omb_Absyn_Namespace_d>(V("N"), L({inner})));
  EXPECT_EQ(dl(ns), "namespace N{\nint x = y;\n}");
  EXPECT_EQ(Omb_Absynpp_curr_namespace, nullptr) << "dropped after the members";
  // The same node is printed again outside the namespace and gets its path back, so the earlier
  // short form has not stuck to it.
  EXPECT_EQ(dl(inner), "int x = N::y;");
}

TEST_F(Printer, FunctionWithCachedTypeKeepsItsAttributes) {
  decl_t f = fnd("f", Omb_Absyn_void_type, nullptr, Omb_Absyn_return_stmt(nullptr, 0));
  // The cast is valid because fnd wraps its function in this very record type.
  fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(f->r)->fd;
  fd->cached_type = Omb_Absyn_function_type(nullptr, nullptr, noq(), Omb_Absyn_void_type, nullptr, false, nullptr,
                                            nullptr, nullptr, L<attribute_t>({&Omb_Atts_Noreturn_att_val}), nullptr,
                                            nullptr, nullptr, nullptr);
  // The attributes come from the cached type, since the function's own record has none at this
  // point. They are placed between the return type and the name.
  EXPECT_EQ(dl(f), "void  __attribute__((noreturn))f(){\n  return;\n}");
  // Printing also changes the declaration: the attributes list was null before and now holds the
  // one from the cached type.
  ASSERT_NE(fd->i.attributes, nullptr);
  EXPECT_EQ(fd->i.attributes->hd, &Omb_Atts_Noreturn_att_val) << "the cached type's attributes are appended";
  // A cached type has to be a function type. Anything else is reported as an internal error.
  fd->cached_type = sint();
  EXPECT_THROW(dl(f), Omb_Core_Impossible);
}

TEST_F(Printer, DeclarationListsToStringAndFile) {
  list_t<decl_t> ds = L({vdecl("a", sint()), vdecl("b", chr())});
  // The string form has no newline at the end, while the file form checked below ends with one.
  EXPECT_EQ(S(Omb_Absynpp_decllist2string(ds)), "int a;\nchar b;");
  std::string path = temp_dir() + "/decls.txt";
  file_t f = Omb_fopen(Omb_cstring(path.c_str()), Omb_lit("w"));
  Omb_Absynpp_decllist2file(ds, f);
  // The file is closed before it is read back, so that buffered output has reached it.
  Omb_fclose(f);
  EXPECT_EQ(read_file(path), "int a;\nchar b;\n");
}

TEST_F(Printer, LongInitializersBreakAtTheWidth) {
  list_t<exp_t> es = nullptr;
  // Cons puts each number in front, so the list runs from 139 down to 100. All have three digits,
  // which makes the array 40*3 + 39 = 159 columns without its braces, more than two lines of 72.
  for (int i = 0; i < 40; ++i) es = Omb_List_cons<exp_t>(num(100 + i), es);
  std::string s = dl(vdecl("t", arr(sint(), 40), Omb_Absyn_array_exp(es, 0)));
  std::size_t longest = 0, cur = 0;
  for (char c : s) {
    if (c == '\n') {
      longest = std::max(longest, cur);
      cur = 0;
    } else {
      ++cur;
    }
  }
  // The width is a target and not a hard limit, so the check allows 4 columns more than 72.
  EXPECT_LE(longest, 76u) << s;
  EXPECT_NE(s.find("\n"), std::string::npos) << s;
  // These 19 characters show that the first elements stay on the line of the declaration, with no
  // break straight after the brace.
  EXPECT_EQ(s.substr(0, 19), "int t[40] = {139,13") << s;
}

// ---------------------------------------------------------------------------
// The documentation tool's form: TeX output, the checker's preset, width 50

TEST_F(Printer, TexDocumentationForms) {
  // This object lives to the end of the test, so all the printing below happens while it exists.
  TexRun tex;
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  Omb_Absynpp_print_for_ombdoc = 1;
  auto docl = [](decl_t d) { return dl(d, 50); };
  vardecl_t sv = vd("count", sint(), num(0));
  sv->sc = Omb_Absyn_Static;
  EXPECT_EQ(docl(D(Omb_Absyn_mk<Omb_Absyn_Var_d>(sv))), "int \\textbf{count} = 0;") << "no storage class, bold name";
  // Braces become commands, line ends get a double backslash and indentation is made of "~",
  // because TeX would drop plain leading spaces.
  EXPECT_EQ(docl(structd("s", L({field("x", sint())}))), "struct \\textbf{s}{\\lb}\\\\\n~~int x;\\\\\n{\\rb};");
  EXPECT_EQ(docl(D(&Omb_Absyn_Sarquelon_d_val)), "\\_\\_sarquel\\_on\\_\\_;{\\lb}");
  // The @nozeroterm comes from the checker's preset: this char pointer is not zero-terminated,
  // which is not the default for char.
  EXPECT_EQ(docl(vdecl("s", fatptr(chr()))), "char {?}@nozeroterm \\textbf{s};");
  type_t thin5 = Omb_Absyn_starb_type(sint(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                      Omb_Absyn_thin_bounds_exp(num(5)), Omb_Absyn_false_type, Omb_Absyn_false_type);
  EXPECT_EQ(docl(vdecl("p", thin5)), "int *{\\lb}5{\\rb} \\textbf{p};");
  EXPECT_EQ(docl(fnd("f", sint(), L({arg("a", sint())}),
                     Omb_Absyn_return_stmt(Omb_Absyn_prim2_exp(Omb_Absyn_Mod, var("a"), num(2), 0), 0))),
            "int f(int a){\\lb}\\\\\n~~return a \\% 2;\\\\\n{\\rb}");
  EXPECT_EQ(S(Omb_Absynpp_typ2string(
                Omb_Absyn_tuple_type(L<Omb_Absyn_tqtype_t>({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), sint())})))),
            "\\$(int)");
  EXPECT_EQ(S(Omb_Absynpp_kindbound2string(Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(nullptr))), "{?}");
  EXPECT_EQ(S(Omb_Absynpp_typ2string(Omb_Absyn_empty_effect)), "{\\lb}{\\rb}");
  // A long parameter list breaks after a comma once the column has passed the
  // room left, and continues under the first parameter.
  list_t<Omb_Absyn_funarg_t> args =
      L({arg("first_parameter", sint()), arg("second_parameter", sint()), arg("third_parameter", ptr(chr()))});
  // Columns are counted as the reader sees them, without commands and backslashes. "int
  // function_name(" is 18 columns, hence 18 "~" on the second line. The first line reaches 59
  // columns after the second comma, past the width of 50, and breaks there.
  EXPECT_EQ(docl(vdecl("function_name", fn(sint(), args))),
            "int \\textbf{function\\_name}(int first\\_parameter,int second\\_parameter,\\\\\n"
            "~~~~~~~~~~~~~~~~~~char *@nozeroterm third\\_parameter);");

  // What the program says reaches the reader as written: names, operators,
  // string and character literals with their escapes, each special character
  // in a form TeX prints as itself and counted as one column.
  auto cnst = [](exp_t e) { return dl(vdecl("v_1", sint(), e), 72); };
  // A command that ends in a letter is followed by "{}", so that it does not swallow a space or
  // run into the next letter. The empty group in "<{}<" keeps TeX from joining the two signs into
  // one. Escapes of the language are made first and then those of TeX: a NUL becomes \000, and its
  // backslash becomes \textbackslash{}.
  const ExpText cases[] = {
      {Omb_Absyn_string_exp(Omb_lit("a%b&c#d$e{f}g~h^i_j"), 0),
       "\"a\\%b\\&c\\#d\\$e{\\lb}f{\\rb}g\\textasciitilde{}h\\textasciicircum{}i\\_j\""},
      {Omb_Absyn_string_exp(Omb_lit("say \"x\"\\\n"), 0),
       "\"say \\textbackslash{}\"x\\textbackslash{}\"\\textbackslash{}\\textbackslash{}\\textbackslash{}n\""},
      {Omb_Absyn_char_exp('%', 0), "\\textquotesingle{}\\%\\textquotesingle{}"},
      {Omb_Absyn_char_exp('\0', 0), "\\textquotesingle{}\\textbackslash{}000\\textquotesingle{}"},
      {Omb_Absyn_and_exp(var("a"), Omb_Absyn_address_exp(var("b"), 0), 0), "a \\&\\& \\&b"},
      {Omb_Absyn_prim2_exp(Omb_Absyn_Bitxor, var("a"), Omb_Absyn_prim1_exp(Omb_Absyn_Bitnot, var("b"), 0), 0),
       "a \\textasciicircum{} \\textasciitilde{} b"},
      {Omb_Absyn_prim2_exp(Omb_Absyn_Bitlshift, var("a"), num(1), 0), "a <{}< 1"},
      {Omb_Absyn_prim2_exp(Omb_Absyn_Bitor, var("a"), Omb_Absyn_prim1_exp(Omb_Absyn_Not, var("b"), 0), 0), "a | ! b"},
  };
  for (auto &c : cases) EXPECT_EQ(cnst(c.e), "int \\textbf{v\\_1} = " + std::string(c.want) + ";");
  doc_t pc = Omb_Absynpp_exp2doc(Omb_Absyn_string_exp(Omb_lit("%d&"), 0));
  // The count is quote, percent, d, ampersand, quote. The backslashes that TeX needs must not
  // count, or lines would break too early.
  EXPECT_EQ(pc->first_line_width, 5) << "\"%d&\" is five columns";
}

}  // namespace

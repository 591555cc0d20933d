// Translation to C: stores through zero-terminated pointers and tagged-union members, down to the emitted C run as 32-bit x86.
#include "toc_support.h"

#include <cstdio>
#include <fstream>

#include "child.h"

using namespace toc_test;

namespace {

// Fixture for the tests below. The string tests let zt_store build and translate an assignment,
// then either compare the printed C or paste it into a program that is compiled and run. The
// tagged-union tests follow the same two steps, but call the union translators directly.
class TocStoreTest : public TocEnvTest {
 protected:
  // p[i] op= rhs (or *p op= rhs) through a fat zero-terminated char pointer, as
  // expression translation hands it over.
  exp_t zt_store(bool subscript, opt_t<primop_t> op, exp_t rhs, const Omb_Exn *annot) {
    // The names p and i are free variables in the resulting C, so a program that embeds the text
    // has to declare them with matching types, as the parameters of store_a and store_0 do.
    type_t pt = fat(Omb_Absyn_char_type, true);
    exp_t p = var("p", pt);
    exp_t lhs = subscript ? Omb_Absyn_subscript_exp(p, var("i", Omb_Absyn_uint_type), 0) : Omb_Absyn_deref_exp(p, 0);
    lhs->topt = Omb_Absyn_char_type;
    // The annotation selects the checks the translation emits. With the fat-bound annotation the
    // old character is read through _check_fat_subscript.
    lhs->annot = annot;
    exp_t e = typed(Omb_Absyn_assignop_exp(lhs, op, rhs, 0), Omb_Absyn_char_type);
    // The translator rewrites e in place, so the node returned afterwards prints as the emitted
    // statement expression and no longer as the source assignment.
    Omb_Toc_zero_ptr_assign_to_c(env, e, lhs, op, rhs, pt, true, Omb_Absyn_char_type);
    return e;
  }
};

exp_t ch(char c) { return typed(Omb_Absyn_char_exp(c, 0), Omb_Absyn_char_type); }
opt_t<primop_t> plus() { return Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Plus); }

// The emitted C, compiled as 32-bit x86 against the run time and run with
// the arguments given: its status and standard error.
ChildResult run_c(const std::string &program, const std::vector<std::string> &args) {
  // Compiles and runs in two steps, and returns the result of whichever step ran last. Each call
  // compiles again and starts a new process, so static data in the program is back at its initial
  // value for every case.
  std::string dir = temp_dir();
  write_file(dir + "/prog.c", program);
  // The emitted code uses statement expressions, a GNU extension, hence gnu11. The linker searches
  // libraries from left to right, so -lgc has to come after the run-time archive for symbols that
  // the archive needs from it.
  ChildResult cc = run_program({"gcc", "-m32", "-std=gnu11", "-w", "-I", OMB_SOURCE_DIR "/runtime", dir + "/prog.c",
                                OMB_BINARY_DIR "/lib/libombrt.a", "-lgc", "-o", dir + "/prog"});
  // ADD_FAILURE is used because the fatal assertions of GoogleTest only work in functions
  // returning void. The compiler's own status is handed back, and it could equal the 1 that some
  // cases expect, so the recorded failure is what makes a broken build visible.
  if (cc.status != 0) {
    ADD_FAILURE() << "the emitted C does not compile:\n" << cc.err << "\n" << program;
    return cc;
  }
  // The program path takes slot 0, so the first caller argument arrives in Omb_main as element 1
  // of argv.
  std::vector<std::string> argv = {dir + "/prog"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}

// Only a prefix of the message: the callers test with rfind(prefix, 0) == 0, which means "starts
// with", and leave the location that follows uncompared.
const char uncaught_bounds[] = "Uncaught exception Array_bounds thrown\n from around ";
const char uncaught_match[] = "Uncaught exception Match_Exception thrown\n from around ";

TEST_F(TocStoreTest, SubscriptStoreBecomesATerminatorCheckedStatement) {
  // A null operator means plain assignment. The expected text evaluates the pointer, the old
  // character and the new one once each into temporaries. The checked read comes first and covers
  // the bounds, which is why the final store can use _tmp0.curr directly. The throw needs all
  // three: one element left, old value zero, new value non-zero.
  exp_t e = zt_store(true, nullptr, ch('a'), &Omb_InsertChecks_FatBound_val);
  EXPECT_EQ(C(e),
            "({struct _fat_ptr _tmp0 = _fat_ptr_plus(p,sizeof(char),i);\n"
            "  char _tmp1 = *((char *)_check_fat_subscript(_tmp0,sizeof(char),0U));\n"
            "  char _tmp2 = 'a';\n"
            "  if (_get_fat_size(_tmp0,sizeof(char)) == 1U && (_tmp1 == 0 && _tmp2 != 0)) {_throw_arraybounds();\n"
            "  }\n"
            "  \n"
            "  *((char *)_tmp0.curr) = _tmp2;})");
}

TEST_F(TocStoreTest, ZeroTerminatedStoresKeepTheTerminatorAtRunTime) {
  // Three translations of the same check: a non-zero letter, a zero, and a compound add whose new
  // value depends on the old one. Each result is an expression, so it can stand after return in
  // its own C function.
  std::string store_a = C(zt_store(true, nullptr, ch('a'), &Omb_InsertChecks_FatBound_val));
  std::string store_0 = C(zt_store(true, nullptr, ch('\0'), &Omb_InsertChecks_FatBound_val));
  std::string add_1 = C(zt_store(false, plus(), ch('\1'), &Omb_InsertChecks_NullAndFatBound_val));
  // The fat pointer covers all 4 bytes of buf, terminator included, so p + 3 has size 1 and is the
  // only position where the terminator rule applies. The program prints buf[3] as well as the
  // string, because %s stops at the first zero and would not show whether the last byte survived.
  std::string program =
      "#include \"ombrt.h\"\n#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
      "static char buf[4] = \"abc\";\n"
      "static char store_a(struct _fat_ptr p, unsigned i) { return " +
      store_a +
      "; }\n"
      "static char store_0(struct _fat_ptr p, unsigned i) { return " +
      store_0 +
      "; }\n"
      "static char add_1(struct _fat_ptr p) { return " +
      add_1 +
      "; }\n"
      "int Omb_main(int argc, struct _fat_ptr argv) {\n"
      "  struct _fat_ptr p = _tag_fat(buf, 1, 4);\n"
      "  char *how = (char *)((struct _fat_ptr *)argv.curr)[1].curr;\n"
      "  unsigned at = atoi((char *)((struct _fat_ptr *)argv.curr)[2].curr);\n"
      "  if (strcmp(how, \"a\") == 0) store_a(p, at);\n"
      "  if (strcmp(how, \"0\") == 0) store_0(p, at);\n"
      "  if (strcmp(how, \"+\") == 0) add_1(_fat_ptr_plus(p, 1, at));\n"
      "  printf(\"%s|%d\\n\", buf, buf[3]);\n"
      "  return 0;\n}\n";
  // The add at 2 turns 'c' into 'd'. At 3 it would turn 0 into 1, so it throws just like the
  // letter there. Failing cases expect empty output because the store throws before printf is
  // reached.
  struct Case {
    const char *how, *at, *out;
    int status;
  } cases[] = {
      {"a", "1", "aac|0\n", 0},                     // inside the string
      {"0", "3", "abc|0\n", 0},                     // zero over the terminator is allowed
      {"0", "1", "a|0\n", 0},                       // a new terminator earlier
      {"+", "2", "abd|0\n", 0}, {"a", "3", "", 1},  // a letter over the terminator
      {"+", "3", "", 1},        {"a", "4", "", 1},  // past the end: the bounds check of the read
  };
  for (auto &c : cases) {
    ChildResult r = run_c(program, {c.how, c.at});
    EXPECT_EQ(r.status, c.status) << c.how << " " << c.at << r.err;
    EXPECT_EQ(r.out, c.out) << c.how << " " << c.at;
    // Both the terminator rule and the bounds check end in Array_bounds, so one prefix serves
    // every failing case.
    if (c.status == 1) {
      EXPECT_EQ(r.err.rfind(uncaught_bounds, 0), 0u) << r.err;
    }
  }
}

TEST_F(TocStoreTest, ThinPointersGoThroughTheFatConversion) {
  // Same store as before, but through a thin pointer and with the flag after the pointer type
  // false instead of true. Only the start of the emitted text is matched, up to the size
  // computation.
  type_t pt = thin(Omb_Absyn_char_type, true, true);
  exp_t p = var("p", pt);
  exp_t lhs = typed(Omb_Absyn_deref_exp(p, 0), Omb_Absyn_char_type);
  exp_t e = typed(Omb_Absyn_assign_exp(lhs, ch('a'), 0), Omb_Absyn_char_type);
  Omb_Toc_zero_ptr_assign_to_c(env, e, lhs, nullptr, ch('a'), pt, false, Omb_Absyn_char_type);
  // The thin pointer becomes fat first, its size counted at run time.
  std::string c = C(e);
  EXPECT_NE(
      c.find("({char * _tmp0 = p;\n    _tag_fat((void *)_tmp0,sizeof(char),_get_zero_arr_size_char((void *)_tmp0,"),
      std::string::npos)
      << c;
  // The left side must be a dereference or a subscript for the pointer to be taken out of it. A
  // bare variable is neither, and ends in an internal error instead of a translation.
  exp_t bad = var("q", Omb_Absyn_char_type);
  EXPECT_EQ(
      internal([&] { Omb_Toc_zero_ptr_assign_to_c(env, e, bad, nullptr, ch('a'), pt, true, Omb_Absyn_char_type); }),
      "Toc: found bad lhs for zero-terminated pointer assignment");
}

// ---------------------------------------------------------------------------
// Tagged unions: union U { int a; int b; } tagged

aggrdecl_t tagged_union() {
  // The final true marks the union as tagged. The union W further down is built without it and is
  // not treated as a tagged projection.
  return aggr(Omb_Absyn_UnionA, "U", L({field("a", Omb_Absyn_sint_type), field("b", Omb_Absyn_sint_type)}), nullptr,
              true);
}

TEST_F(TocStoreTest, TaggedUnionMembersAreNumberedFromOne) {
  aggrdecl_t u = tagged_union();
  // Numbers follow declaration order, so a is 1 and b is 2. These are the values the emitted code
  // stores in and compares with the tag field, so reordering members changes the tags.
  EXPECT_EQ(Omb_Toc_get_member_offset(u, V("a")), 1);
  EXPECT_EQ(Omb_Toc_get_member_offset(u, V("b")), 2);
  EXPECT_EQ(internal([&] { Omb_Toc_get_member_offset(u, V("c")); }), "Toc: get_member_offset c failed");

  exp_t m = typed(Omb_Absyn_aggrmember_exp(var("u", aggr_type(u)), V("b"), 0), Omb_Absyn_sint_type);
  // Set by hand so that the test can see it cleared: with true as the last argument, a successful
  // query also resets is_read on the member node.
  Omb_Absyn_as<Omb_Absyn_AggrMember_e>(m->r)->is_read = true;
  int tag = 0;
  type_t mt = nullptr;
  EXPECT_TRUE(Omb_Toc_is_tagged_union_project(m, &tag, &mt, true));
  EXPECT_EQ(tag, 2);
  EXPECT_EQ(C(mt), "struct _union_U_b");
  EXPECT_FALSE(Omb_Absyn_as<Omb_Absyn_AggrMember_e>(m->r)->is_read);
  // Access through a pointer is recognised like direct access, and tag is overwritten with the
  // number of the new member, from 2 to 1.
  exp_t arrow = typed(Omb_Absyn_aggrarrow_exp(var("pu", thin(aggr_type(u))), V("a"), 0), Omb_Absyn_sint_type);
  EXPECT_TRUE(Omb_Toc_is_tagged_union_project(arrow, &tag, &mt, false));
  EXPECT_EQ(tag, 1);
  aggrdecl_t plain = aggr(Omb_Absyn_UnionA, "W", L({field("a", Omb_Absyn_sint_type)}));
  exp_t pm = typed(Omb_Absyn_aggrmember_exp(var("w", aggr_type(plain)), V("a"), 0), Omb_Absyn_sint_type);
  EXPECT_FALSE(Omb_Toc_is_tagged_union_project(pm, &tag, &mt, false));
  EXPECT_FALSE(Omb_Toc_is_tagged_union_project(var("x", Omb_Absyn_sint_type), &tag, &mt, false));
}

TEST_F(TocStoreTest, CheckedMemberReadsAndAddresses) {
  aggrdecl_t u = tagged_union();
  type_t ut = aggr_type(u);
  // The read form copies the whole union into a temporary and tests and reads that copy, so the
  // operand is evaluated once. The function passed last builds the member access: one for a union
  // value here, the arrow builder for a pointer below.
  exp_t read = Omb_Absyn_new_exp(
      Omb_Toc_check_tagged_union(var("u", ut), Omb_Toc_typ_to_c(ut), ut, V("b"), false, Omb_Toc_member_exp), 0);
  EXPECT_EQ(C(read), "({union U _tmp0 = u;\n  if ((_tmp0.b).tag != 2) {_throw_match();\n  }\n  \n  (_tmp0.b).val;})");
  // The address form declares its temporary as a pointer to the member's struct.
  exp_t addr = Omb_Absyn_new_exp(Omb_Toc_check_tagged_union(var("pu", thin(ut)), Omb_Toc_typ_to_c(thin(ut)), ut, V("a"),
                                                            true, Omb_Absyn_aggrarrow_exp),
                                 0);
  // Temporaries are numbered on from the previous translation in the same test, hence _tmp1. The
  // result points into the original union and not into a copy, so a caller can store through it.
  EXPECT_EQ(
      C(addr),
      "({struct _union_U_a * _tmp1 = &pu->a;\n  if (_tmp1->tag != 1) {_throw_match();\n  }\n  \n  &_tmp1->val;})");
  EXPECT_EQ(internal([&] {
              Omb_Toc_check_tagged_union(var("x", Omb_Absyn_sint_type), Omb_Absyn_sint_type, Omb_Absyn_sint_type,
                                         V("a"), false, Omb_Toc_member_exp);
            }),
            "Toc: expecting union but found int in check_tagged_union");
}

TEST_F(TocStoreTest, MemberStoresSetOrCheckTheTag) {
  aggrdecl_t u = tagged_union();
  type_t mt = Omb_Absyn_strct(V("_union_U_b"));
  exp_t lhs = Omb_Absyn_aggrmember_exp(var("u", aggr_type(u)), V("b"), 0);
  // Without an operator the old content does not matter, so the tag is set to 2 with no check and
  // then the value is stored.
  exp_t set = Omb_Absyn_new_exp(Omb_Toc_tagged_union_assignop(lhs, nullptr, nullptr, sconst(5), nullptr, 2, mt), 0);
  EXPECT_EQ(C(set), "({struct _union_U_b * _tmp0 = &u.b;\n  _tmp0->tag = 2;\n  _tmp0->val = 5;})");
  exp_t lhs2 = Omb_Absyn_aggrmember_exp(var("u", aggr_type(u)), V("b"), 0);
  // With an operator the old value is read, so the tag must already be 2. It is checked and left
  // unchanged.
  exp_t add = Omb_Absyn_new_exp(Omb_Toc_tagged_union_assignop(lhs2, nullptr, plus(), sconst(5), nullptr, 2, mt), 0);
  EXPECT_EQ(
      C(add),
      "({struct _union_U_b * _tmp1 = &u.b;\n  if (_tmp1->tag != 2) {_throw_match();\n  }\n  \n  _tmp1->val += 5;})");
}

TEST_F(TocStoreTest, TaggedUnionChecksCompileAndFireAtRunTime) {
  aggrdecl_t u = tagged_union();
  type_t ut = aggr_type(u), put = thin(ut);
  type_t mt = Omb_Absyn_strct(V("_union_U_b"));
  // Builds a new node on each call, so the two translations do not share a left-hand side.
  auto member = [&](const char *f) { return Omb_Absyn_aggrmember_exp(var("u", ut), V(f), 0); };
  std::string set_b = C(Omb_Absyn_new_exp(
      Omb_Toc_tagged_union_assignop(member("b"), nullptr, nullptr, var("v", Omb_Absyn_sint_type), nullptr, 2, mt), 0));
  std::string add_b = C(Omb_Absyn_new_exp(
      Omb_Toc_tagged_union_assignop(member("b"), nullptr, plus(), var("v", Omb_Absyn_sint_type), nullptr, 2, mt), 0));
  std::string read_b = C(Omb_Absyn_new_exp(
      Omb_Toc_check_tagged_union(var("u", ut), Omb_Toc_typ_to_c(ut), ut, V("b"), false, Omb_Toc_member_exp), 0));
  std::string addr_a = C(Omb_Absyn_new_exp(
      Omb_Toc_check_tagged_union(var("pu", put), Omb_Toc_typ_to_c(put), ut, V("a"), true, Omb_Absyn_aggrarrow_exp), 0));
  // The struct and field names must match those in the emitted text. Both member structs begin
  // with the tag, so the tag written through u.a is also what the checks on b read. The program
  // starts with member a current, tag 1 and value 3.
  std::string program =
      "#include \"ombrt.h\"\n#include <stdio.h>\n#include <string.h>\n"
      "struct _union_U_a { unsigned tag; int val; };\n"
      "struct _union_U_b { unsigned tag; int val; };\n"
      "union U { struct _union_U_a a; struct _union_U_b b; };\n"
      "static union U u;\n"
      "static int set_b(int v) { return " +
      set_b +
      "; }\n"
      "static int add_b(int v) { return " +
      add_b +
      "; }\n"
      "static int read_b(void) { return " +
      read_b +
      "; }\n"
      "static int *addr_a(union U *pu) { return " +
      addr_a +
      "; }\n"
      "int Omb_main(int argc, struct _fat_ptr argv) {\n"
      "  char *how = (char *)((struct _fat_ptr *)argv.curr)[1].curr;\n"
      "  u.a.tag = 1; u.a.val = 3;\n"
      "  if (strcmp(how, \"set\") == 0) { set_b(5); add_b(2); printf(\"%d %u\\n\", read_b(), u.b.tag); }\n"
      "  if (strcmp(how, \"addr\") == 0) { *addr_a(&u) = 7; printf(\"%d\\n\", u.a.val); set_b(1); addr_a(&u); }\n"
      "  if (strcmp(how, \"read\") == 0) read_b();\n"
      "  if (strcmp(how, \"add\") == 0) add_b(1);\n"
      "  return 0;\n}\n";
  // In "set", 5 is stored and 2 added, giving 7 with tag 2. In "addr", 7 is printed while a is
  // current; set_b then makes the tag 2 and the second addr_a throws. "read" and "add" meet tag 1
  // where 2 is needed and throw at once.
  struct Case {
    const char *how, *out;
    int status;
  } cases[] = {
      {"set", "7 2\n", 0},  // the store sets the tag; the compound store and the read then pass
      {"addr", "7\n", 1},   // the address of the current member, then of a member no longer current
      {"read", "", 1},
      {"add", "", 1},
  };
  for (auto &c : cases) {
    ChildResult r = run_c(program, {c.how});
    EXPECT_EQ(r.status, c.status) << c.how << r.err;
    EXPECT_EQ(r.out, c.out) << c.how;
    if (c.status == 1) {
      EXPECT_EQ(r.err.rfind(uncaught_match, 0), 0u) << r.err;
    }
  }
}

}  // namespace

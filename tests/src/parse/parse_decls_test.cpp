// Tests of the declaration actions: whole files parsed into top-level declarations and printed back.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "absynpp.h"
#include "child.h"
#include "file.h"
#include "flags.h"
#include "golden.h"
#include "helpers.h"
#include "lex.h"
#include "list.h"
#include "parse.h"
#include "parse_decl.h"
#include "program.h"
#include "position.h"
#include "run.h"
#include "string.h"
#include "warn.h"

namespace {

std::string qstr(qvar_t q) { return S(Omb_Absynpp_qvar2string(q)); }

// The line of a location, as the diagnostics render it ("x.omb:3" gives "3").
std::string line_of(seg_t loc) {
  std::string s = S(Omb_Position_string_of_segment(loc));
  std::size_t colon = s.rfind(':');
  return colon == std::string::npos ? s : s.substr(colon + 1);
}

std::string scope_name(scope_t sc) {
  static const char *const names[] = {"static", "abstract", "public", "extern", "externC", "register"};
  return names[sc];
}

std::string printed(decl_t d) {
  std::string s = S(Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(d), 72));
  // One line per declaration: the layout's line breaks become blanks.
  std::string r;
  for (char c : s) {
    if (c == '\n') {
      while (!r.empty() && r.back() == ' ') r.pop_back();
      r += ' ';
    } else if (!(c == ' ' && !r.empty() && r.back() == ' ')) {
      r += c;
    }
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

// One line per declaration: "[line kind detail] text", block members
// indented below their block.
void dump(std::ostringstream &o, list_t<decl_t> ds, const std::string &indent) {
  for (; ds; ds = ds->tl) {
    decl_t d = ds->hd;
    o << indent << "[" << line_of(d->loc) << " ";
    switch (d->r->tag) {
      case Omb_Absyn_Var_d::tag_value:
        o << "var " << scope_name(Omb_Absyn_as<Omb_Absyn_Var_d>(d->r)->vd->sc) << "] " << printed(d) << "\n";
        break;
      case Omb_Absyn_Fn_d::tag_value:
        o << "fn " << scope_name(Omb_Absyn_as<Omb_Absyn_Fn_d>(d->r)->fd->sc) << "] " << printed(d) << "\n";
        break;
      case Omb_Absyn_Aggr_d::tag_value:
        o << "aggr " << scope_name(Omb_Absyn_as<Omb_Absyn_Aggr_d>(d->r)->ad->sc) << "] " << printed(d) << "\n";
        break;
      case Omb_Absyn_Enum_d::tag_value:
        o << "enum " << scope_name(Omb_Absyn_as<Omb_Absyn_Enum_d>(d->r)->ed->sc) << "] " << printed(d) << "\n";
        break;
      case Omb_Absyn_Datatype_d::tag_value:
        o << "datatype " << scope_name(Omb_Absyn_as<Omb_Absyn_Datatype_d>(d->r)->tud->sc) << "] " << printed(d) << "\n";
        break;
      case Omb_Absyn_Typedef_d::tag_value: o << "typedef] " << printed(d) << "\n"; break;
      case Omb_Absyn_Namespace_d::tag_value: {
        auto *n = Omb_Absyn_as<Omb_Absyn_Namespace_d>(d->r);
        o << "namespace " << S(n->name) << "]\n";
        dump(o, n->decls, indent + "  ");
        break;
      }
      case Omb_Absyn_Using_d::tag_value: {
        auto *u = Omb_Absyn_as<Omb_Absyn_Using_d>(d->r);
        o << "using " << qstr(u->name) << "]\n";
        dump(o, u->decls, indent + "  ");
        break;
      }
      case Omb_Absyn_ExternC_d::tag_value:
        o << "extern C]\n";
        dump(o, Omb_Absyn_as<Omb_Absyn_ExternC_d>(d->r)->decls, indent + "  ");
        break;
      case Omb_Absyn_ExternCinclude_d::tag_value: {
        auto *x = Omb_Absyn_as<Omb_Absyn_ExternCinclude_d>(d->r);
        o << "extern C include exports(";
        for (auto e = x->exports; e; e = e->tl)
          o << qstr(e->hd->f1) << "@" << line_of(e->hd->f0) << (e->hd->f2 ? "!" : "") << (e->tl ? "," : "");
        o << ") wildcard " << (x->hides->f0 ? line_of(x->hides->f0) : "-") << " hides(";
        for (auto h = x->hides->f1; h; h = h->tl) o << qstr(h->hd) << (h->tl ? "," : "");
        o << ")]\n";
        dump(o, x->decls, indent + "  ");
        if (x->overrides) {
          o << indent << "override:\n";
          dump(o, x->overrides, indent + "  ");
        }
        break;
      }
      case Omb_Absyn_Let_d::tag_value: o << "let] " << printed(d) << "\n"; break;
      case Omb_Absyn_Letv_d::tag_value: o << "letv] " << printed(d) << "\n"; break;
      case Omb_Absyn_Region_d::tag_value: o << "region] " << printed(d) << "\n"; break;
      default:
        o << "marker " << d->r->tag << "] "
          << (d->r == &Omb_Absyn_Porton_d_val || d->r == &Omb_Absyn_Portoff_d_val ||
                      d->r == &Omb_Absyn_Sarquelon_d_val || d->r == &Omb_Absyn_Sarqueloff_d_val
                  ? "shared"
                  : "new")
          << "\n";
        break;
    }
  }
}

// The outcome of parsing a file: the declarations dumped, the errors and
// warnings (without "x.omb:" but with the line), and the exit status.
struct Parsed {
  int status = -1;
  std::string decls;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

std::string without_file(const std::string &line) { return line.rfind("x.omb:", 0) == 0 ? line.substr(6) : line; }

// Parses text as the file x.omb (a line marker comes first) in a child
// process. The status is 0, or 3 when the parse raised Omb_Parse_Exit.
Parsed parse_text(const std::string &text) {
  std::string path = temp_dir() + "/in.omp";
  write_file(path, "# 1 \"x.omb\"\n" + text);
  ChildResult r = run_in_child([&] {
    Omb_Run_reset();
    absynpp_params_t ps = Omb_Absynpp_tc_params_r;
    ps.print_zeroterm = 0;
    ps.print_all_effects = 1;
    Omb_Absynpp_set_params(&ps);
    Omb_Absynpp_print_for_ombdoc = 1;
    string_t name = Omb_strdup(Omb_cstring(path.c_str()));
    Omb_Warn_reset(name);
    Omb_Lex_lex_init(1);
    file_t f = Omb_fopen(name, Omb_lit("r"));
    int status = 0;
    std::ostringstream o;
    try {
      dump(o, Omb_Parse_parse_file(f), "");
    } catch (const Omb_Parse_Exit &) {
      status = 3;
    } catch (const Omb_Exn &e) {
      std::fprintf(stderr, "exception %s %s:%u\n", e.name, e.where.file_name(), static_cast<unsigned>(e.where.line()));
      status = 4;
    }
    Omb_fclose(f);
    std::fputs(o.str().c_str(), stdout);
    std::fflush(stdout);
    Omb_Warn_flush_warnings();
    return status;
  });
  Parsed p;
  p.status = r.status;
  p.decls = r.out;
  std::istringstream in(r.err);
  std::string line;
  bool in_warnings = false;
  std::string *last = nullptr;
  while (std::getline(in, line)) {
    if (line == "***Warnings***") {
      in_warnings = true;
    } else if (line == "**************") {
      in_warnings = false;
    } else if (!line.empty() && line[0] == '\t' && last) {
      *last += "\n" + line;  // a message that goes on over a second line
    } else if (!line.empty()) {
      auto &v = in_warnings ? p.warnings : p.errors;
      v.push_back(without_file(line));
      last = &v.back();
    }
  }
  return p;
}

// The diagnostics of a parse, one per line: "E line: message" for errors,
// "W line: message" for warnings.
std::string diagnostic_lines(const Parsed &p) {
  std::string r;
  for (const std::string &e : p.errors) r += "E " + e + "\n";
  for (const std::string &w : p.warnings) r += "W " + w + "\n";
  return r;
}

const std::string cases_dir = std::string(OMB_SOURCE_DIR) + "/tests/cases/parse/decls";

// Each NAME.omb of the cases directory, parsed: its declarations must be
// NAME.out and its diagnostics NAME.err (OMB_REWRITE_EXPECTED=1 writes them).
class ParseDeclsCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ParseDeclsCase, ParsesIntoItsDeclarationsAndDiagnostics) {
  const std::string &name = GetParam();
  std::string base = cases_dir + "/" + name;
  Parsed p = parse_text(read_file(base + ".omb"));
  EXPECT_EQ(p.status, 0) << name << ": the parse did not end normally";
  golden_expect(base + ".out", p.decls, name + ": the declarations");
  golden_expect(base + ".err", diagnostic_lines(p), name + ": the diagnostics");
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseDeclsCase, ::testing::ValuesIn(golden_cases(cases_dir, {".omb"})),
                         [](const ::testing::TestParamInfo<std::string> &i) { return golden_test_name(i.param); });

TEST(ParseDecls, TheFolderHoldsCases) {
  EXPECT_FALSE(golden_cases(cases_dir, {".omb"}).empty()) << "no cases in " << cases_dir;
}

// ---------------------------------------------------------------------------
// Parse aborts: the error is reported and Omb_Parse_Exit ends the parse.

TEST(ParseDecls, AbortsReportTheirErrorAndRaiseExit) {
  struct Case {
    const char *text;
    const char *error;
  };
  const Case cases[] = {
      {"int x;\nstruct S<int>;\n", "2: expecting a list of type variables, not types"},
      {"datatype D<int>;\n", "1: expecting a list of type variables, not types"},
      {"struct S<`a> { int x; };\nstruct S<int> { int y; } s;\n", "2: expecting a list of type variables, not types"},
      {"int f(a) int a; int b; { return 0; }\n",
       "1: wrong number of parameter declarations in old-style function declaration"},
      {"int f(a, b) int a; int c; { return 0; }\n", "1: b is not given a type"},
      {"int f(a)\nint a = 3; { return 0; }\n", "2: initializer found in parameter declaration"},
      {"int f(a)\nstruct S { int x; }; { return 0; }\n", "2: nonvariable declaration in parameter type"},
      {"int x { return 0; }\n", "1: declarator is not a function prototype"},
      {"int f(a);\n", "1: function declaration without parameter types"},
      {"int p(int (*)<`a>);\n", "1: type parameters must appear before function arguments in declarator"},
      {"int f<`a>(int)<`b>;\n", "1: type parameters must appear before function arguments in declarator"},
  };
  for (const Case &c : cases) {
    Parsed p = parse_text(c.text);
    EXPECT_EQ(p.status, 3) << c.text;
    ASSERT_FALSE(p.errors.empty()) << c.text;
    EXPECT_EQ(p.errors.back(), c.error) << c.text;
    EXPECT_EQ(p.decls, "") << c.text;
  }
  // A type variable as a pointer bound ends the parse with no location.
  Parsed p = parse_text("int *{`T} p;\n");
  EXPECT_EQ(p.status, 3);
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_NE(p.errors[0].find("Type variable not permitted in pointer bound"), std::string::npos) << p.errors[0];
  EXPECT_EQ(p.errors[0].rfind("1: ", 0), std::string::npos) << "reported at no location: " << p.errors[0];
}

// ---------------------------------------------------------------------------
// The lexer follows the blocks: typedef names, using and extern "C".

TEST(ParseDecls, TheLexerEntersAndLeavesScopesWithTheBlocks) {
  struct Case {
    const char *text;
    const char *decls;
    const char *diagnostics;
  };
  const Case cases[] = {
      {"", "", ""},  // an empty file is an empty declaration list
      // A typedef name lexes as one from its declaration on, not before.
      {"T a;\ntypedef int T;\nT b;\n", "[2 typedef] typedef int T;\n[3 var public] T b;\n",
       "E 1: type has not been declared  (found a instead)\n"},
      // A using opened with ';' lasts to the end of its enclosing block.
      {"namespace A { typedef int T; }\nnamespace B { using A; T x; }\nT y;\n",
       "[1 namespace A]\n  [1 typedef] typedef int T;\n[2 namespace B]\n  [2 using A]\n    [2 var public] T x;\n",
       "E 3: type has not been declared  (found y instead)\n"},
      // A namespace opened with ';' holds every later declaration.
      {"namespace A;\ntypedef int T;\nnamespace B { T x; }\n",
       "[1 namespace A]\n  [2 typedef] typedef int T;\n  [3 namespace B]\n    [3 var public] T x;\n", ""},
      // Inside extern "C" the dialect's own keywords are names, from the
      // first token of the block to its closing brace.
      {"extern \"C\" { let x; }\n", "[1 extern C]\n", "E 1: type has not been declared  (found x instead)\n"},
      {"extern \"C\" { int let; }\nint let;\n", "[1 extern C]\n  [1 var public] int let;\n",
       "E 2: parse error (found LET instead)\n"},
      // The export list after the brace is scanned outside the mode. An error
      // there unwinds into the block and reduces its brace again, which
      // leaves no mode twice.
      {"extern \"C include\" { int namespace; } export { namespace }\n",
       "[1 extern C include exports() wildcard - hides()]\n", "E 1: parse error (found NAMESPACE instead)\n"},
  };
  for (const Case &c : cases) {
    Parsed p = parse_text(c.text);
    EXPECT_EQ(p.status, 0) << c.text;
    EXPECT_EQ(p.decls, c.decls) << c.text;
    EXPECT_EQ(diagnostic_lines(p), c.diagnostics) << c.text;
  }
}

// ---------------------------------------------------------------------------
// The built records, looked at directly (parsed in this process).

vardecl_t nth_var(list_t<decl_t> ds, int n) {
  for (; n > 0 && ds; --n) ds = ds->tl;
  if (ds == nullptr) return nullptr;
  return Omb_Absyn_as<Omb_Absyn_Var_d>(ds->hd->r)->vd;
}
Omb_Absyn_PointerType *ptr(vardecl_t vd) { return Omb_Absyn_as<Omb_Absyn_PointerType>(vd->type); }
bool is_aqual_var(type_t t) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  return a && Omb_Absyn_is<Omb_Absyn_AqualVarCon>(a->con);
}

TEST(ParseDeclsRecords, PointerAttributesQualifiersAndCopies) {
  list_t<decl_t> ds = parse_program(
      "int *p;\n"
      "int *@zeroterm@autoreleased z;\n"
      "int *@nozeroterm@notnull n;\n"
      "int *@aqual(UNIQUE) u;\n"
      "int *\\RC rc;\n"
      "int ?f;\n"
      "char a[] @zeroterm;\n"
      "const volatile int cv;\n"
      "struct S<`a> s1, s2;\n"
      "int *const restrict pc;\n");
  ASSERT_EQ(Omb_List_length(ds), 11);
  Omb_Absyn_PointerType *p = ptr(nth_var(ds, 0));
  EXPECT_EQ(p->nullable, Omb_Absyn_true_type);
  EXPECT_EQ(p->bounds, Omb_Absyn_bounds_one());
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Evar>(p->zero_term)) << "zero-termination left to inference";
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Evar>(p->autoreleased));
  EXPECT_TRUE(is_aqual_var(p->aqual)) << "an alias-qualifier variable by default";
  EXPECT_EQ(p->ptrloc, nullptr) << "no pointer locations outside porting mode";
  Omb_Absyn_PointerType *z = ptr(nth_var(ds, 1));
  EXPECT_EQ(z->zero_term, Omb_Absyn_true_type);
  EXPECT_EQ(z->autoreleased, Omb_Absyn_true_type);
  Omb_Absyn_PointerType *n = ptr(nth_var(ds, 2));
  EXPECT_EQ(n->zero_term, Omb_Absyn_false_type);
  EXPECT_EQ(n->nullable, Omb_Absyn_false_type);
  EXPECT_EQ(ptr(nth_var(ds, 3))->aqual, Omb_Absyn_un_qual_type);
  EXPECT_EQ(ptr(nth_var(ds, 4))->aqual, Omb_Absyn_rc_qual_type);
  Omb_Absyn_PointerType *f = ptr(nth_var(ds, 5));
  EXPECT_EQ(f->nullable, Omb_Absyn_true_type);
  EXPECT_EQ(f->bounds, Omb_Absyn_fat_bound_type);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_ArrayType>(nth_var(ds, 6)->type)->zero_term, Omb_Absyn_true_type);
  tqual_t cv = nth_var(ds, 7)->tq;
  EXPECT_TRUE(cv.print_const && cv.q_volatile && cv.real_const && !cv.q_restrict);
  EXPECT_NE(nth_var(ds, 8)->type, nth_var(ds, 9)->type) << "each declarator has its own copy of the base type";
  tqual_t pc = nth_var(ds, 10)->tq;
  EXPECT_TRUE(pc.real_const && pc.q_restrict) << "the qualifiers after the star are the variable's";
  EXPECT_FALSE(ptr(nth_var(ds, 10))->elt_tq.real_const);
}

TEST(ParseDeclsRecords, InferenceSwitchesAndMarkersSteerPointerBounds) {
  // With the inference switch on, a pointer without a bound gets a fresh
  // constraint variable that records where it was written; not inside a
  // noinference block, whose count falls back when the block closes.
  Omb_Flags_interproc = 1;
  list_t<decl_t> ds = parse_program("int x;\nint *p;\n__noinference__ { int *q; }\nint *r;\n");
  Omb_Flags_interproc = 0;
  ASSERT_EQ(Omb_List_length(ds), 4);
  EXPECT_EQ(Omb_Parse_inside_noinference_block, 0);
  auto *cv = Omb_Absyn_dyn<Omb_Absyn_Cvar>(ptr(nth_var(ds, 1))->bounds);
  ASSERT_NE(cv, nullptr);
  ASSERT_NE(cv->pos, nullptr);
  EXPECT_EQ(std::string(cv->pos), "x.omb:2");
  EXPECT_FALSE(cv->origfat);
  EXPECT_EQ(ptr(nth_var(ds, 2))->bounds, Omb_Absyn_bounds_one());
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Cvar>(ptr(nth_var(ds, 3))->bounds));

  // Between the sarquel markers a '*' pointer is fat whatever its bound; the
  // switch keeps its value after the file.
  ds = parse_program("__sarquel_on__;\nint *{4} s;\nint @{4} t;\n");
  EXPECT_EQ(Omb_Parse_parsing_sarquel, 1);
  ASSERT_EQ(Omb_List_length(ds), 3);
  EXPECT_EQ(ptr(nth_var(ds, 1))->bounds, Omb_Absyn_fat_bound_type);
  EXPECT_NE(ptr(nth_var(ds, 2))->bounds, Omb_Absyn_fat_bound_type);
  ds = parse_program("int *{4} u;\n");
  EXPECT_EQ(ptr(nth_var(ds, 0))->bounds, Omb_Absyn_fat_bound_type) << "still on in the next file";
  ds = parse_program("__sarquel_off__;\nint *{4} v;\n");
  EXPECT_EQ(Omb_Parse_parsing_sarquel, 0);
  EXPECT_NE(ptr(nth_var(ds, 1))->bounds, Omb_Absyn_fat_bound_type);
}

// Each top-level declaration keeps a stack entry until its block ends; a
// file of 50,000 of them still parses, in order.
TEST(ParseDeclsRecords, FiftyThousandTopLevelDeclarationsParse) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "int x" + std::to_string(i) + ";\n";
  list_t<decl_t> ds = parse_program(text);
  ASSERT_EQ(Omb_List_length(ds), 50000);
  EXPECT_EQ(S(nth_var(ds, 0)->name->name), "x0");
  EXPECT_EQ(S(nth_var(ds, 49999)->name->name), "x49999");
  EXPECT_EQ(line_of(nth_var(ds, 49999)->varloc), "50000");
}

}  // namespace

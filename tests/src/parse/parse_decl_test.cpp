// Tests of the parser helpers: specifier folding, declarators, declarations, function definitions, type variables and argument tags, called as the grammar's actions call them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "absynpp.h"
#include "atts.h"
#include "child.h"
#include "currgn.h"
#include "flags.h"
#include "helpers.h"
#include "kinds.h"
#include "lex.h"
#include "list.h"
#include "parse_decl.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// ---------------------------------------------------------------------------
// Tree builders

template <class T>
std::vector<T> vec(list_t<T> l) {
  // Copies only the heads, so a gtest comparison of two vectors checks length and order in one
  // step. Elements that are pointers compare by identity, which is how the attribute and clause
  // tests prove that records are passed on rather than rebuilt. A null list gives an empty vector.
  std::vector<T> v;
  for (; l; l = l->tl) v.push_back(l->hd);
  return v;
}
// A relative name with an empty namespace path, the form of a plain identifier. Tag substitution
// looks at just this kind of name, so the choice of Omb_Absyn_Rel_n matters to the tag tests.
qvar_t rel(const char *n) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(nullptr), V(n)); }
qvar_t qual(const char *ns, const char *n) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(L({V(ns)})), V(n)); }
exp_t var(const char *n) { return Omb_Absyn_var_exp(rel(n), 0); }
exp_t num(int i) { return Omb_Absyn_int_exp(Omb_Absyn_Signed, i, 0); }
tqual_t cq(seg_t loc = 0) { return Omb_Absyn_const_tqual(loc); }
// The triple holds the name in f0, the qualifiers in f1 and the type in f2, and the tests read it
// back by those fields. A null n makes an unnamed parameter, which several rules treat differently
// from a named one.
Omb_Absyn_funarg_t arg(const char *n, type_t t, tqual_t tq = noq()) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(n ? V(n) : nullptr, tq, t);
}
// The identity of -1 is the one Omb_Parse_id2type gives its own new variables, so hand-built and
// parsed variables look alike. The kind is wrapped as a bound because the kind field of a variable
// holds a bound, not a bare kind.
tvar_t tvar(const char *n, kind_t k) { return Omb_new<Omb_Absyn_Tvar>(V(n), -1, Omb_Kinds_kind_to_bound(k), nullptr); }

std::string ty(type_t t) { return S(Omb_Absynpp_typ2string(t)); }
// Clauses may be null, and the marker text turns an absent clause into a readable mismatch instead
// of a crash in the printer.
std::string ex(exp_t e) { return e ? S(Omb_Absynpp_exp2string(e)) : "<null>"; }
std::string dl(decl_t d) { return S(Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(d), 72)); }

// Modifiers, as the declarator rules build them (the parser region is the heap here).
template <class V, class... A>
type_modifier_t mod(A &&...fields) {
  return Omb_Absyn_mk<V>(std::forward<A>(fields)...);
}
type_modifier_t carray() { return mod<Omb_Absynpp_Carray_mod>(Omb_Absyn_false_type, 0); }
type_modifier_t array_of(exp_t n) { return mod<Omb_Absynpp_ConstArray_mod>(n, Omb_Absyn_false_type, 0); }
// Unlike the other builders this one goes through Omb_Parse_make_pointer_mod, so the qualifiers in
// qs are folded into the modifier just as in a parse. The defaults describe a nullable pointer to
// one element in the heap region.
type_modifier_t star(pointer_quals_t qs = nullptr, tqual_t tq = noq()) {
  return Omb_Parse_make_pointer_mod(nullptr, nullptr, Omb_Absyn_true_type, Omb_Absyn_bounds_one(),
                                    Omb_Absyn_heap_rgn_type, qs, tq);
}
struct Params {
  list_t<Omb_Absyn_funarg_t> args = nullptr;
  bool c_varargs = false;
  exp_opt_t requires_clause = nullptr;
};
// The argument list, the varargs flag and the requires clause are the fields the tests vary. The
// other seven fields of the typed parameter list are null, so any clause found on the resulting
// function type came from p or was derived from the parameters.
type_modifier_t fn(Params p) {
  fnparams_t tp = Omb_Absyn_mk<Omb_Absynpp_Typed_params>(
      p.args, p.c_varargs, static_cast<vararg_info_t>(nullptr), static_cast<type_opt_t>(nullptr),
      static_cast<list_t<effconstr_t>>(nullptr), static_cast<list_t<Omb_Absyn_qualbnd_t>>(nullptr),
      static_cast<exp_opt_t>(nullptr), p.requires_clause, static_cast<exp_opt_t>(nullptr),
      static_cast<exp_opt_t>(nullptr));
  return mod<Omb_Absynpp_Function_mod>(tp);
}
type_modifier_t fn(std::initializer_list<Omb_Absyn_funarg_t> args) { return fn(Params{L(args)}); }
// Builds the identifier list of an old-style definition, which has names and no types. It walks
// the names backwards because cons puts each new cell in front: for {"a", "b"} it adds b, then a,
// and the list reads a, b.
type_modifier_t oldfn(std::initializer_list<const char *> ids, seg_t loc = 0) {
  list_t<var_t> names = nullptr;
  for (auto p = ids.end(); p != ids.begin();) names = Omb_List_cons(V(*--p), names);
  fnparams_t up = Omb_Absyn_mk<Omb_Absynpp_Untyped_params>(names, loc);
  return mod<Omb_Absynpp_Function_mod>(up);
}
type_modifier_t tparams(list_t<tvar_t> tvs, seg_t loc = 0) { return mod<Omb_Absynpp_TypeParams_mod>(tvs, loc, false); }
type_modifier_t attrs(attributes_t atts) { return mod<Omb_Absynpp_Attributes_mod>(0, atts); }
// The order of the list is the order of application, with the modifier farthest from the name
// first. So int a[3][4] is written M({array_of(num(4)), array_of(num(3))}), and a modifier put
// last is the one nearest the name.
list_t<type_modifier_t> M(std::initializer_list<type_modifier_t> ms) { return L(ms); }

// The loc argument ends up as the variable's varloc, which is separate from the location of the
// whole declaration. Tests give the two different numbers to tell them apart.
declarator_t D(const char *name, list_t<type_modifier_t> tms = nullptr, seg_t loc = 0) {
  return declarator_t{rel(name), loc, tms};
}
declarator_t D(qvar_t name, list_t<type_modifier_t> tms = nullptr) { return declarator_t{name, 0, tms}; }

// An init-declarator list in source order.
struct Init {
  // The defaults let a test write {D("x")} for a bare declarator and add the initializer or the
  // asm name by position. To give an asm name alone, nullptr must stand in the initializer's
  // place.
  declarator_t d;
  exp_opt_t init = nullptr;
  exp_opt_t asm_name = nullptr;
};
declarator_list_t inits(std::initializer_list<Init> ds) {
  declarator_list_t l = nullptr;
  // Each new cell takes the list built so far as its tail, so the walk has to start at the last
  // declarator for the first one to end up at the head.
  for (auto p = ds.end(); p != ds.begin();) {
    --p;
    l = Omb_new<Omb_Parse_FlatList<Omb_Parse_init_declarator_t>>(
        l, Omb_Parse_init_declarator_t{p->d, p->init, p->asm_name});
  }
  return l;
}

decl_spec_t spec(type_specifier_t ts, storage_class_t sc = Omb_Parse_None_sc, attributes_t atts = nullptr,
                 tqual_t tq = noq()) {
  // The record's fields come in the order storage class, qualifiers, type, inline flag,
  // attributes, which differs from the order of this function's parameters. Inline starts out
  // false, and the tests that need it set is_inline afterwards.
  return decl_spec_t{sc, tq, ts, false, atts};
}
type_specifier_t tspec(type_t t) { return Omb_Parse_type_spec(t, 0); }
decl_spec_t int_spec(storage_class_t sc = Omb_Parse_None_sc) { return spec(tspec(Omb_Absyn_sint_type), sc); }

// One declaration of a declaration with one declarator.
decl_t one(list_t<decl_t> ds) {
  // EXPECT is used because gtest's ASSERT macros return without a value and so can't appear in a
  // function that returns one. An empty list is recorded as a failure and gives null instead of
  // reading its head.
  EXPECT_EQ(Omb_List_length(ds), 1);
  return ds ? ds->hd : nullptr;
}
vardecl_t vd_of(decl_t d) { return Omb_Absyn_as<Omb_Absyn_Var_d>(d->r)->vd; }

type_t thin(exp_t e) { return Omb_Absyn_thin_bounds_exp(e); }
// Only the element type and the bound vary here. When a substitution test gets back the same
// pointer, or a new one, the bound is therefore the sole thing that can have decided it.
type_t ptr_to(type_t elt, ptrbound_t b) {
  return Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_false_type, b, Omb_Absyn_false_type,
                                nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
}

// The argument of a one-argument application.
type_t arg1(type_t t) {
  // The argument comes back exactly as stored. If it is an Evar that has since been bound, the
  // caller still gets the Evar, which is why the tag tests pass the result through
  // Omb_Absyn_compress before looking for the variable.
  auto *a = Omb_Absyn_as<Omb_Absyn_AppType>(t);
  return a->args ? a->args->hd : nullptr;
}
// The count expression of a thin pointer bound, valueof_t(e).
exp_t bound_exp(ptrbound_t b) { return Omb_Absyn_as<Omb_Absyn_ValueofType>(arg1(b))->e; }

// ---------------------------------------------------------------------------
// Diagnostics: errors go to standard error, captured here; warnings stay queued.

class ParseDecl : public ::testing::Test {
 protected:
  // The printer settings, error counters, warning queue, register flag, lexer tables and error
  // stream are all shared by the whole process, so each test begins by resetting them. Without
  // this, a warning or a flag left by one test would show up in the comparisons of the next.
  // Omb_Parse_enum_counter is not reset, and the test that uses it allows for that.
  void SetUp() override {
    absynpp_params_t zero{};
    Omb_Absynpp_set_params(&zero);
    // Locations render through the source file, so there is one.
    path_ = temp_dir() + "/t.omp";
    write_file(path_, "line 1\nline 2\nline 3\n");
    // The name given here is what appears in front of each reported error, and error_msgs splits
    // the captured text on path_. The two must be the same string or no message would be found.
    Omb_Warn_reset(Omb_strdup(Omb_cstring(path_.c_str())));
    Omb_Warn_num_errors = 0;
    Omb_Warn_first_error = 0;
    Omb_Warn_warning_segs = nullptr;
    Omb_Warn_warning_msgs = nullptr;
    Omb_Flags_no_register = 0;
    // Names declared by typedef are recorded in the lexer. TypedefsRegisterTheirNames begins by
    // expecting that T is not one of them, so the lexer is set up anew for each test.
    Omb_Lex_lex_init(1);
    // The real stream has to be saved before it is replaced, as TearDown puts it back. Only the
    // FILE pointer inside Omb_stderr is swapped, so code that holds Omb_stderr itself writes to
    // the capture too.
    saved_ = Omb_stderr->stream;
    capture_ = std::tmpfile();
    Omb_stderr->stream = capture_;
  }
  void TearDown() override {
    // The stream is restored before the capture file is closed, so at no point does Omb_stderr
    // refer to a closed file.
    Omb_stderr->stream = saved_;
    std::fclose(capture_);
    Omb_Warn_warning_segs = nullptr;
    Omb_Warn_warning_msgs = nullptr;
  }
  // Everything written on standard error since the last call.
  std::string errors() {
    // A stream open for update needs a flush or a reposition between writing and reading. Both
    // happen here before the first fgetc, so text still in the buffer is included.
    std::fflush(capture_);
    std::string out;
    std::rewind(capture_);
    // The variable is an int so that EOF stays distinct from a character with the value 0xFF. The
    // cast to char happens only once the end has been ruled out.
    for (int c; (c = std::fgetc(capture_)) != EOF;) out += static_cast<char>(c);
    // Dropping the file and opening a new one empties the capture, so the next call returns only
    // what was written after this one. The new FILE must be stored in Omb_stderr as well, since
    // that still holds the closed one.
    std::fclose(capture_);
    capture_ = std::tmpfile();
    Omb_stderr->stream = capture_;
    return out;
  }
  // The messages of the errors since the last call, each without its location.
  std::vector<std::string> error_msgs() {
    // This drains the capture through errors(), so a second call straight after the first returns
    // an empty vector. A test that wants to compare messages has to do it in a single call or keep
    // the result.
    std::string all = errors();
    std::vector<std::string> msgs;
    // Each error is "file:line: message\n"; a message may span lines.
    std::size_t pos = all.find(path_);
    // Takes one message per round. With P for the path, the text "P:1: a\nb\nP:1: c\n" gives
    // "a\nb" and then "c". The search for a colon followed by a space passes over the colon before
    // the line number, and a message ends only where a newline is followed by the path, so
    // newlines inside a message survive.
    while (pos != std::string::npos) {
      std::size_t start = all.find(": ", pos + path_.size()) + 2;
      std::size_t next = all.find("\n" + path_, start);
      // The last message has no following path to end it. Its end is one before the size of the
      // text, which cuts off the final newline.
      std::size_t end = next == std::string::npos ? all.size() - 1 : next;
      msgs.push_back(all.substr(start, end - start));
      // The separator that was found begins with the newline, so one more character is skipped to
      // put pos on the path itself, as at the start of the loop. With no further message pos
      // becomes npos and the loop ends.
      pos = next == std::string::npos ? next : next + 1;
    }
    return msgs;
  }
  // The queued warnings, oldest first, and the queue emptied.
  std::vector<std::string> warnings() {
    std::vector<std::string> w;
    // New warnings are put at the head of the queue. Inserting each one at the front of the vector
    // turns that around, so the oldest comes out first.
    for (auto m = Omb_Warn_warning_msgs; m; m = m->tl) w.insert(w.begin(), S(*m->hd));
    // The messages and their locations are parallel lists and must be emptied together. A test
    // that needs a location has to read Omb_Warn_warning_segs before it calls this.
    Omb_Warn_warning_msgs = nullptr;
    Omb_Warn_warning_segs = nullptr;
    return w;
  }
  // Runs body, which must abort the parse, and returns the abort's message.
  template <class F>
  std::string abort_msg(F body) {
    // Only Omb_Parse_Exit counts as an aborted parse. Any other exception passes through and fails
    // the test as an unexpected one.
    try {
      body();
    } catch (const Omb_Parse_Exit &) {
      // The abort reports its error before it throws, so its message is the last in the capture,
      // and errors reported earlier in the body are drained with it. Warnings are not touched, and
      // a test may still check them afterwards.
      auto m = error_msgs();
      return m.empty() ? "<no error reported>" : m.back();
    }
    ADD_FAILURE() << "the parse was not aborted";
    return "";
  }

 private:
  std::string path_;
  FILE *saved_ = nullptr;
  FILE *capture_ = nullptr;
};

using Strings = std::vector<std::string>;

// Both texts contain a newline and a tab. That is the case for which error_msgs ends a message at
// a newline plus path and not at the first newline.
const char *const msg1 = "at most one type may appear within a type specifier \n\t(missing ';' or ','?)";
const char *const msg2 = "sign specifier may appear only once within a type specifier \n\t(missing ';' or ','?)";

// ---------------------------------------------------------------------------
// Type specifiers

// The specifier of one word of a declaration.
type_specifier_t word(const std::string &w) {
  // Size, sign and complex words become specifiers that carry only a flag, while the rest become
  // specifiers that carry a type. An unknown word marks the test as failed and yields an empty
  // specifier so that the fold can go on.
  if (w == "short") return Omb_Parse_short_spec(0);
  if (w == "long") return Omb_Parse_long_spec(0);
  if (w == "signed") return Omb_Parse_signed_spec(0);
  if (w == "unsigned") return Omb_Parse_unsigned_spec(0);
  if (w == "_Complex") return Omb_Parse_complex_spec(0);
  if (w == "int") return tspec(Omb_Absyn_sint_type);
  if (w == "char") return tspec(Omb_Absyn_char_type);
  if (w == "float") return tspec(Omb_Absyn_float_type);
  if (w == "double") return tspec(Omb_Absyn_double_type);
  if (w == "void") return tspec(Omb_Absyn_void_type);
  // The typedef type is built directly, without the name being registered in the lexer. It stands
  // for a type that a sign word can't apply to.
  if (w == "T") return tspec(Omb_Absyn_typedef_type(rel("T"), nullptr, nullptr, nullptr));
  ADD_FAILURE() << "unknown word " << w;
  return Omb_Parse_empty_spec(0);
}
std::vector<std::string> words(const std::string &s) {
  std::vector<std::string> ws;
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t q = s.find(' ', p);
    if (q == std::string::npos) q = s.size();
    // Runs of spaces produce empty pieces with q equal to p, and these are skipped. The last word
    // has no space after it, so its end is set to the size of the string.
    if (q > p) ws.push_back(s.substr(p, q - p));
    p = q + 1;
  }
  return ws;
}
// The words folded as declaration_specifiers folds them: each word combined
// into the specifiers to its right, which come first.
type_specifier_t decl_fold(const std::string &s) {
  // For "long long int" the fold starts from int alone, then combines it with the second long and
  // then with the first. The accumulated record is the first operand each time. The last word is
  // taken as it is, so a single word reaches the collapse without any combining.
  auto ws = words(s);
  type_specifier_t acc = Omb_Parse_empty_spec(0);
  for (auto it = ws.rbegin(); it != ws.rend(); ++it)
    acc = it == ws.rbegin() ? word(*it) : Omb_Parse_combine_specifiers(0, acc, word(*it));
  return acc;
}
// The same as a specifier-qualifier list folds them: this word first.
type_specifier_t specqual_fold(const std::string &s) {
  // The walk is the same as in decl_fold, and only the operands are exchanged. The difference
  // shows when both operands carry a type, because the first operand's type is the one that is
  // kept.
  auto ws = words(s);
  type_specifier_t acc = Omb_Parse_empty_spec(0);
  for (auto it = ws.rbegin(); it != ws.rend(); ++it)
    acc = it == ws.rbegin() ? word(*it) : Omb_Parse_combine_specifiers(0, word(*it), acc);
  return acc;
}

TEST_F(ParseDecl, SpecifierWordsFoldIntoOneType) {
  struct Case {
    const char *words;
    const char *type;
    Strings warns;
    Strings errs;
  };
  // These two texts are shared by several rows. A row lists warnings and errors separately: a
  // repeated word ends as a warning, while words that contradict each other, such as short with
  // long, end as an error.
  const char *long3 = "too many occurrences of long in specifiers";
  const char *conflict = "conflicting size specifiers: short with long, or long with long long";
  const Case cases[] = {
      {"int", "int", {}, {}},
      {"unsigned", "unsigned int", {}, {}},
      {"short", "short", {}, {}},
      {"long", "long", {}, {}},
      {"long long", "long long", {}, {}},
      {"long int", "long", {}, {}},
      {"short int", "short", {}, {}},
      {"unsigned long long int", "unsigned long long", {}, {}},
      {"long unsigned", "unsigned long", {}, {}},
      {"signed char", "signed char", {}, {}},
      {"unsigned char", "unsigned char", {}, {}},
      {"char", "char", {}, {}},
      {"long long long", "long long", {long3}, {}},  // a third long is dropped
      {"long long long long", "long long", {long3, long3}, {}},
      {"unsigned signed", "unsigned int", {}, {msg2}},  // reported once, by collapsing
      {"signed signed int", "int", {msg2}, {}},
      {"unsigned unsigned", "unsigned int", {msg2}, {}},
      {"short short", "short", {"too many occurrences of short in specifiers"}, {}},
      {"short long", "long", {}, {conflict}},  // long is applied after short
      {"long short int", "long", {}, {conflict}},
      {"_Complex", "_Complex double", {}, {}},
      {"_Complex int", "_Complex int", {}, {}},
      {"_Complex _Complex double",
       "_Complex double",
       {"too many occurrences of _Complex or __complex__ in specifiers"},
       {}},
      {"long double", "long double", {}, {}},
      {"long float", "long double", {}, {}},
      {"short double", "long double", {}, {}},
      {"unsigned double", "double", {}, {}},  // sign words on floats pass silently
      {"unsigned float", "float", {}, {}},
      {"long char", "long", {}, {}},  // a size word replaces char's size; sign stays None
      {"unsigned T", "T", {}, {"sign specification on non-integral type"}},
      {"long void", "void", {}, {"size qualifier on non-integral type"}},
      {"_Complex void", "void", {}, {}},  // complex is ignored on other types
  };
  // Both kinds of diagnostics are drained in every round, so a row is compared only with its own.
  // Empty lists in the table therefore assert silence, for example for "unsigned double", where
  // the sign word is dropped without a message.
  for (auto &c : cases) {
    type_t t = Omb_Parse_collapse_type_specifiers(decl_fold(c.words), 0);
    EXPECT_EQ(ty(t), c.type) << c.words;
    EXPECT_EQ(warnings(), c.warns) << c.words;
    EXPECT_EQ(error_msgs(), c.errs) << c.words;
  }
}

// For "int char" the declaration fold starts with char and passes int as the second operand, so
// char is kept. The specifier-qualifier fold passes int first, so int is kept. Either way the
// conflict gives one error and the parse goes on with the type that was kept.
TEST_F(ParseDecl, TwoTypesKeepTheFirstOperandsType) {
  // Declaration specifiers pass the later word first, specifier-qualifier lists the earlier one.
  EXPECT_EQ(ty(Omb_Parse_collapse_type_specifiers(decl_fold("int char"), 0)), "char");
  EXPECT_EQ(error_msgs(), Strings{msg1});
  EXPECT_EQ(ty(Omb_Parse_speclist2typ(specqual_fold("int char"), 0)), "int");
  EXPECT_EQ(error_msgs(), Strings{msg1});
  // The folded record keeps the first operand's location.
  type_specifier_t s =
      Omb_Parse_combine_specifiers(0, Omb_Parse_long_spec(11), Omb_Parse_type_spec(Omb_Absyn_sint_type, 22));
  // The location is 11 although the type came from the second operand, whose location was 22. The
  // two are chosen independently: the type from whichever operand has one, the location from the
  // first.
  EXPECT_EQ(s.loc, 11);
  EXPECT_EQ(s.type, Omb_Absyn_sint_type);
  // The bits of the operands are joined: 0x08 from the long maker and 0x40 from the type maker
  // give 0x48.
  EXPECT_EQ(s.flags, 0x48);
}

TEST_F(ParseDecl, NoTypeWordGivesIntWithAWarning) {
  // The comparison is by pointer, so the fallback has to be the shared int type itself and not an
  // equal copy.
  EXPECT_EQ(Omb_Parse_collapse_type_specifiers(Omb_Parse_empty_spec(0), 0), Omb_Absyn_sint_type);
  EXPECT_EQ(warnings(), Strings{"missing type within specifier"});
  // A lone _Complex is a complex double and no warning.
  type_t c = Omb_Parse_collapse_type_specifiers(Omb_Parse_complex_spec(0), 0);
  EXPECT_EQ(arg1(c), Omb_Absyn_double_type);
  EXPECT_TRUE(warnings().empty());
  // The makers' flag bits; only the type maker sets the type.
  EXPECT_EQ(Omb_Parse_signed_spec(3).flags, 0x01);
  // Each maker sets one bit of its own, so records can be joined by an or and taken apart again
  // when they are collapsed. Changing one of these values would also change the combined value
  // expected in the test above.
  EXPECT_EQ(Omb_Parse_unsigned_spec(3).flags, 0x02);
  EXPECT_EQ(Omb_Parse_short_spec(3).flags, 0x04);
  EXPECT_EQ(Omb_Parse_long_spec(3).flags, 0x08);
  EXPECT_EQ(Omb_Parse_complex_spec(3).flags, 0x20);
  EXPECT_EQ(Omb_Parse_type_spec(Omb_Absyn_char_type, 3).flags, 0x40);
  EXPECT_EQ(Omb_Parse_empty_spec(3).loc, 3);
}

TEST_F(ParseDecl, TypeNamesWarnAboutTheirQualifiers) {
  struct Case {
    tqual_t tq;
    bool warns;
  };
  tqual_t volatile_q = Omb_Absyn_empty_tqual(5);
  volatile_q.q_volatile = true;
  tqual_t restrict_q = noq();
  restrict_q.q_restrict = true;
  // This row sets real_const by hand and nothing else, and no warning is expected, while the
  // record from Omb_Absyn_const_tqual does give one. The check therefore rests on something other
  // than real_const.
  tqual_t real_const = noq();
  real_const.real_const = true;
  const Case cases[] = {{cq(5), true}, {volatile_q, true}, {restrict_q, true}, {real_const, false}, {noq(), false}};
  for (auto &c : cases) {
    EXPECT_EQ(Omb_Parse_type_name_to_type(arg(nullptr, Omb_Absyn_sint_type, c.tq), 9), Omb_Absyn_sint_type);
    // The location must be read here because the call to warnings() below empties both lists. If
    // nothing was queued the marker is -1, which matches neither of the locations used.
    seg_t where = Omb_Warn_warning_segs ? Omb_Warn_warning_segs->hd : -1;
    EXPECT_EQ(warnings(), c.warns ? Strings{"qualifier on type is ignored"} : Strings{});
    if (c.warns) {
      // A qualifier record with location 0 has no place of its own, so the warning uses the 9
      // passed to the call. The records built with location 5 are reported at 5.
      EXPECT_EQ(where, c.tq.loc ? c.tq.loc : 9);
    }
  }
  // The name is dropped and the pair keeps the qualifiers in f0 and the type in f1.
  Omb_Absyn_tqtype_t p = Omb_Parse_get_tqual_typ(0, arg("x", Omb_Absyn_char_type, cq()));
  EXPECT_EQ(p->f1, Omb_Absyn_char_type);
  EXPECT_TRUE(p->f0.real_const);
}

// ---------------------------------------------------------------------------
// Declarators and type modifiers

Omb_Parse_Applied apply(list_t<type_modifier_t> tms, type_t base = Omb_Absyn_sint_type, attributes_t atts = nullptr) {
  // The base starts without qualifiers, so a qualifier found in the result was added by a
  // modifier. Tests that need a qualified base call Omb_Parse_apply_tms directly.
  return Omb_Parse_apply_tms(noq(), base, atts, tms);
}
std::string decl_of(const char *name, list_t<type_modifier_t> tms) {
  // Runs the modifiers through the whole of Omb_Parse_make_declarations and prints the result, so
  // it checks that the type reads back as the C declaration it came from.
  return dl(one(Omb_Parse_make_declarations(int_spec(), inits({{D(name, tms)}}), 0, 0)));
}

TEST_F(ParseDecl, ModifiersApplyFarthestFromTheNameFirst) {
  // int a[3][4]: [4] first; int *a[3]: the pointer first; int (*a)[3]: the array first.
  type_t aa = apply(M({array_of(num(4)), array_of(num(3))})).type;
  // The [3] nearest the name is applied last and becomes the outermost type: a is an array of 3
  // elements, each an array of 4.
  auto *outer = Omb_Absyn_as<Omb_Absyn_ArrayType>(aa);
  EXPECT_EQ(ex(outer->num_elts), "3");
  EXPECT_EQ(ex(Omb_Absyn_as<Omb_Absyn_ArrayType>(outer->elt_type)->num_elts), "4");
  EXPECT_EQ(decl_of("a", M({array_of(num(4)), array_of(num(3))})), "int a[3][4];");

  type_t ap = apply(M({star(), array_of(num(3))})).type;
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_PointerType>(Omb_Absyn_as<Omb_Absyn_ArrayType>(ap)->elt_type));
  // With the star last, the pointer is outermost and refers to the array, as the parentheses in
  // int (*a)[3] require. The same two modifiers in the other order gave an array of pointers just
  // above.
  type_t pa = apply(M({array_of(num(3)), star()})).type;
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_as<Omb_Absyn_PointerType>(pa)->elt_type));

  // The qualifiers move outward: the element keeps the declaration's, the
  // pointer gets those written after its star.
  Omb_Parse_Applied r = Omb_Parse_apply_tms(cq(), Omb_Absyn_char_type, nullptr, M({star(nullptr, cq(7))}));
  // For const char * const p, the const of the declaration moves to the pointer's element, and the
  // result carries the const written after the star. Its location of 7 shows which one it is,
  // since the declaration's const has location 0.
  EXPECT_TRUE(Omb_Absyn_as<Omb_Absyn_PointerType>(r.type)->elt_tq.real_const);
  EXPECT_TRUE(r.tq.real_const);
  EXPECT_EQ(r.tq.loc, 7);
  Omb_Parse_Applied c = Omb_Parse_apply_tms(cq(), Omb_Absyn_char_type, nullptr, M({carray()}));
  // An array takes the declaration's qualifiers for its elements and passes none outward, so the
  // variable itself is left unqualified. Without this, const char a[] would mark the array and not
  // its characters.
  EXPECT_TRUE(Omb_Absyn_as<Omb_Absyn_ArrayType>(c.type)->tq.real_const);
  EXPECT_FALSE(c.tq.real_const);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_ArrayType>(c.type)->num_elts, nullptr);
}

// A parameter list is emptied only if it is one unnamed void and the function takes no further
// arguments. A name or a trailing ... keeps the void in the list, as the counts 0, 1, 1 and 1
// show, and a single unnamed int is an ordinary parameter.
TEST_F(ParseDecl, VoidParameterListsAndVarargs) {
  auto params_of = [](type_t t) { return Omb_List_length(Omb_Absyn_as<Omb_Absyn_FnType>(t)->i.args); };
  EXPECT_EQ(params_of(apply(M({fn({arg(nullptr, Omb_Absyn_void_type)})})).type), 0);                   // f(void)
  EXPECT_EQ(params_of(apply(M({fn({arg("x", Omb_Absyn_void_type)})})).type), 1);                       // f(void x)
  EXPECT_EQ(params_of(apply(M({fn(Params{L({arg(nullptr, Omb_Absyn_void_type)}), true})})).type), 1);  // f(void, ...)
  EXPECT_EQ(params_of(apply(M({fn({arg(nullptr, Omb_Absyn_sint_type)})})).type), 1);                   // f(int)
  EXPECT_EQ(decl_of("f", M({fn({arg(nullptr, Omb_Absyn_void_type)})})), "int f();");
}

TEST_F(ParseDecl, ArrayParametersRequireTheirCountsAndDecay) {
  // int f(int n, int a[n])
  type_t ft =
      apply(M({fn({arg("n", Omb_Absyn_sint_type),
                   arg("a", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), var("n"), Omb_Absyn_false_type, 0))})}))
          .type;
  fn_info_t &i = Omb_Absyn_as<Omb_Absyn_FnType>(ft)->i;
  // The count written in the brackets would be lost when the array becomes a pointer, so it is
  // kept twice: as this condition on the function and as the bound of the pointer, checked below.
  // The decay also makes the pointer non-null.
  EXPECT_EQ(ex(i.requires_clause), "n <= numelts(a)");
  auto *p = Omb_Absyn_as<Omb_Absyn_PointerType>(i.args->tl->hd->f2);
  EXPECT_EQ(p->nullable, Omb_Absyn_false_type);
  EXPECT_EQ(ex(bound_exp(p->bounds)), "n");
  auto *rgn = Omb_Absyn_as<Omb_Absyn_Evar>(p->rgn);  // a fresh region variable
  EXPECT_EQ(rgn->kind->v, Omb_Kinds_ek);

  // With a written clause R and two constrained parameters: (R && c2) && c1.
  type_t arr_m = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), var("m"), Omb_Absyn_false_type, 0);
  type_t arr_n = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), var("n"), Omb_Absyn_false_type, 0);
  Params ps{L({arg("a", arr_m), arg("b", arr_n)}), false, var("R")};
  // The conditions are joined from the last parameter back to the first. R comes first, then the
  // one for b, then the one for a. A change in the direction of the walk would show up here as a
  // different nesting.
  EXPECT_EQ(ex(Omb_Absyn_as<Omb_Absyn_FnType>(apply(M({fn(ps)})).type)->i.requires_clause),
            "(R && n <= numelts(b)) && m <= numelts(a)");
  Params nr{L({arg("a", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), var("m"), Omb_Absyn_false_type, 0)),
               arg("b", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), var("n"), Omb_Absyn_false_type, 0))})};
  // Without a written clause the chain begins with the last constrained parameter itself, so
  // nothing empty is joined in front of it.
  EXPECT_EQ(ex(Omb_Absyn_as<Omb_Absyn_FnType>(apply(M({fn(nr)})).type)->i.requires_clause),
            "n <= numelts(b) && m <= numelts(a)");
  // Unnamed array parameters and arrays without a count add nothing.
  Params none{L({arg(nullptr, arr_n),
                 arg("c", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), nullptr, Omb_Absyn_false_type, 0))})};
  fn_info_t &j = Omb_Absyn_as<Omb_Absyn_FnType>(apply(M({fn(none)})).type)->i;
  // A condition needs both a name for numelts and a count to compare with. The first parameter has
  // a count but no name, and the second a name but no count, so the clause stays null.
  EXPECT_EQ(j.requires_clause, nullptr);
  // The second parameter decays as well, but with no count to use its pointer gets the fat bound.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_PointerType>(j.args->tl->hd->f2)->bounds, Omb_Absyn_fat_bound_type);

  // An array return type decays into the heap region.
  type_t rf = apply(M({array_of(num(2)), fn({})})).type;
  // For a parameter the region was a fresh variable, but an array that is returned gets the heap
  // region. The flag passed to Omb_Parse_array2ptr exists for this difference between parameters
  // and results.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_PointerType>(Omb_Absyn_as<Omb_Absyn_FnType>(rf)->i.ret_type)->rgn,
            Omb_Absyn_heap_rgn_type);
  // A type that is not an array comes back as the same pointer, so the function can be applied to
  // any parameter or return type.
  EXPECT_EQ(Omb_Parse_array2ptr(Omb_Absyn_sint_type, true), Omb_Absyn_sint_type);
}

TEST_F(ParseDecl, FunctionAttributesGoToTheType) {
  attribute_t aligned = Omb_Atts_parse_unary_att(0, cstr("aligned"), 0, num(8));
  // The list mixes attributes of functions with one of data, with aligned in the middle. Noreturn
  // and const move to the function type, and aligned stays with the declaration. The pieces are
  // compared by identity, so each attribute must be moved and not copied.
  attributes_t atts = L<attribute_t>({&Omb_Atts_Noreturn_att_val, aligned, &Omb_Atts_Const_att_val});
  Omb_Parse_Applied r = apply(M({fn({})}), Omb_Absyn_sint_type, atts);
  attributes_t fn_atts = Omb_Absyn_as<Omb_Absyn_FnType>(r.type)->i.attributes;
  // Each list comes out reversed.
  EXPECT_EQ(vec(fn_atts), (std::vector<attribute_t>{&Omb_Atts_Const_att_val, &Omb_Atts_Noreturn_att_val}));
  EXPECT_EQ(vec(r.atts), std::vector<attribute_t>{aligned});
  // Attributes of a declarator join the declaration's.
  Omb_Parse_Applied a = apply(M({attrs(L({aligned}))}), Omb_Absyn_sint_type, L<attribute_t>({&Omb_Atts_Const_att_val}));
  // The declaration's own attribute comes first and the declarator's after it. No function
  // modifier is present here, so const stays in the list, although above it moved into the
  // function type.
  EXPECT_EQ(vec(a.atts), (std::vector<attribute_t>{&Omb_Atts_Const_att_val, aligned}));
  EXPECT_EQ(a.type, Omb_Absyn_sint_type);
}

TEST_F(ParseDecl, TypeParametersOfDeclarators) {
  list_t<tvar_t> tvs = L({tvar("`a", Omb_Kinds_bk)});
  // Last: handed to the caller.
  Omb_Parse_Applied last = apply(M({tparams(tvs)}));
  // The caller decides what type parameters at the end mean: a typedef takes them as its own, and
  // a variable or a function drops them with a warning.
  EXPECT_EQ(last.tvs, tvs);
  // After a function modifier: the function's own variables.
  Omb_Parse_Applied f = apply(M({fn({}), tparams(tvs)}));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_FnType>(f.type)->i.tvars, tvs);
  // Once the function type has taken the list, none is handed back. If it were, the caller would
  // warn about parameters that are already in use.
  EXPECT_EQ(f.tvs, nullptr);
  // Elsewhere: the parse ends.
  EXPECT_EQ(abort_msg([&] {
              apply(M({tparams(tvs, 4), star()}));
            }),
            "type parameters must appear before function arguments in declarator");
  // Modifiers alone can't give types to a bare identifier list. In a definition
  // Omb_Parse_make_function replaces the list with typed parameters before the modifiers are
  // applied, so only an identifier list outside that path ends here.
  EXPECT_EQ(abort_msg([&] { apply(M({oldfn({"a"})})); }), "function declaration without parameter types");
}

TEST_F(ParseDecl, PointerQualifiersApplyInOrder) {
  // Gives the qualifier its base pointer type, so that L deduces a list of pointer_qual_t and not
  // of the one derived class. Other calls in this test name the element type for L instead.
  auto pq = [](pointer_qual_t q) { return q; };
  auto pm = [](pointer_quals_t qs) {
    return Omb_Absyn_as<Omb_Absynpp_Pointer_mod>(Omb_Parse_make_pointer_mod(
        nullptr, nullptr, Omb_Absyn_true_type, Omb_Absyn_bounds_one(), Omb_Absyn_heap_rgn_type, qs, noq()));
  };
  pointer_qual_t thin_q = Omb_Absyn_mk<Omb_Parse_Thin_pq>(), fat_q = Omb_Absyn_mk<Omb_Parse_Fat_pq>();
  // Qualifiers that set the same property are applied from left to right and the last one wins:
  // thin then fat is fat, and fat then thin is a bound of one.
  EXPECT_EQ(pm(L({thin_q, fat_q}))->bounds, Omb_Absyn_fat_bound_type);
  EXPECT_EQ(pm(L({fat_q, thin_q}))->bounds, Omb_Absyn_bounds_one());
  EXPECT_EQ(ex(bound_exp(pm(L({pq(Omb_Absyn_mk<Omb_Parse_Numelts_pq>(num(4)))}))->bounds)), "4");

  auto *d = pm(nullptr);  // defaults
  EXPECT_EQ(d->nullable, Omb_Absyn_true_type);
  EXPECT_EQ(d->rgn, Omb_Absyn_heap_rgn_type);
  // What the source leaves open becomes a variable to be settled later. Zero termination and
  // autorelease each get their own, so settling one does not settle the other.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(d->zero_term)->kind->v, Omb_Kinds_boolk);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(d->autoreleased)->kind->v, Omb_Kinds_boolk);
  EXPECT_NE(d->zero_term, d->autoreleased);
  auto *aq = Omb_Absyn_as<Omb_Absyn_AppType>(d->aqual);
  // The alias qualifier is left open in a different way: as an application that pairs a fresh
  // variable with Omb_Absyn_rtd_qual_type, not as a bare variable.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_AqualVarCon>(aq->con));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(aq->args->hd)->kind->v, Omb_Kinds_aqk);
  EXPECT_EQ(aq->args->tl->hd, Omb_Absyn_rtd_qual_type);

  // Each of these qualifiers sets one property and replaces the default seen above. With an
  // explicit alias qualifier the type given is stored as it is, without the AqualVarCon around it.
  auto *q = pm(L<pointer_qual_t>({Omb_Absyn_mk<Omb_Parse_Notnull_pq>(), Omb_Absyn_mk<Omb_Parse_Zeroterm_pq>(),
                                  Omb_Absyn_mk<Omb_Parse_Autoreleased_pq>(),
                                  Omb_Absyn_mk<Omb_Parse_Aqual_pq>(Omb_Absyn_un_qual_type)}));
  EXPECT_EQ(q->nullable, Omb_Absyn_false_type);
  EXPECT_EQ(q->zero_term, Omb_Absyn_true_type);
  EXPECT_EQ(q->autoreleased, Omb_Absyn_true_type);
  EXPECT_EQ(q->aqual, Omb_Absyn_un_qual_type);
  auto *o = pm(L<pointer_qual_t>({Omb_Absyn_mk<Omb_Parse_Zeroterm_pq>(), Omb_Absyn_mk<Omb_Parse_Nozeroterm_pq>(),
                                  Omb_Absyn_mk<Omb_Parse_Notnull_pq>(), Omb_Absyn_mk<Omb_Parse_Nullable_pq>()}));
  // Of two opposite qualifiers the later one decides: zero-terminated then not gives false, and
  // non-null then nullable gives true. No conflict is raised for either pair.
  EXPECT_EQ(o->zero_term, Omb_Absyn_false_type);
  EXPECT_EQ(o->nullable, Omb_Absyn_true_type);
  // An effect qualifier sets the region to the join of its list.
  type_t r1 = Omb_Absyn_var_type(tvar("`r", Omb_Kinds_ek));
  auto *e = pm(L<pointer_qual_t>({Omb_Absyn_mk<Omb_Parse_Effect_pq>(L({r1}))}));
  // The join is built even though the list has a single region. Omb_Parse_effect_from_atomic,
  // tested further down, returns a lone region unwrapped, so the two are not interchangeable.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_JoinCon>(Omb_Absyn_as<Omb_Absyn_AppType>(e->rgn)->con));
  // The star's own data is kept.
  int where = 0;
  auto *k = Omb_Absyn_as<Omb_Absynpp_Pointer_mod>(
      Omb_Parse_make_pointer_mod(nullptr, &where, Omb_Absyn_false_type, Omb_Absyn_fat_bound_type, r1, nullptr, cq(3)));
  // The location record is kept by address, so it has to live as long as the modifier does.
  EXPECT_EQ(k->ptrloc, &where);
  EXPECT_EQ(k->nullable, Omb_Absyn_false_type);
  EXPECT_EQ(k->rgn, r1);
  EXPECT_EQ(k->tq.loc, 3);
  // Tag 1 is not a pointer qualifier.
  EXPECT_THROW(pm(L<pointer_qual_t>({Omb_Absyn_mk<Omb_Parse_Region_pq>(r1)})), Omb_Core_Impossible);
}

TEST_F(ParseDecl, EveryDeclaratorButTheFirstGetsACopyOfTheBase) {
  type_t base = ptr_to(Omb_Absyn_sint_type, Omb_Absyn_bounds_one());
  Omb_Parse_declarators_t ds = nullptr;
  // Cells are added at the front, so the names are given in reverse for the list to read x, y, z.
  for (const char *n : {"z", "y", "x"}) ds = Omb_new<Omb_Parse_FlatList<declarator_t>>(ds, D(n, nullptr, 40));
  auto rs = vec(Omb_Parse_apply_tmss(nullptr, cq(), base, ds, nullptr));
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(S(rs[0]->id->name), "x");
  EXPECT_EQ(S(rs[2]->id->name), "z");
  // The first declarator may use the base itself, and each later one gets its own copy that is
  // equal to it but not the same node. Types are changed in place while parsing goes on, for
  // instance when a variable's kind is set. With a shared node, a change made for y in int *x, *y
  // would also alter x.
  EXPECT_EQ(rs[0]->type, base);
  EXPECT_NE(rs[1]->type, base);
  EXPECT_NE(rs[2]->type, rs[1]->type);
  EXPECT_EQ(Omb_Tcutil_typecmp(rs[1]->type, base), 0);
  EXPECT_EQ(rs[1]->varloc, 40);
  EXPECT_TRUE(rs[2]->tq.real_const);
}

// ---------------------------------------------------------------------------
// Declarations

TEST_F(ParseDecl, VariablesOfOneDeclaration) {
  // In int a, b = 2; the second alone has an initializer; both carry the declaration's location.
  exp_t two = num(2);
  // The last two arguments are the location used for qualifiers that have none and the location of
  // the declaration. The 5 and 8 belong to the declarators and come out as varloc, while both
  // declarations carry the 3.
  list_t<decl_t> ds =
      Omb_Parse_make_declarations(int_spec(), inits({{D("a", nullptr, 5)}, {D("b", nullptr, 8), two}}), 0, 3);
  auto v = vec(ds);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->loc, 3);
  EXPECT_EQ(v[1]->loc, 3);
  EXPECT_EQ(vd_of(v[0])->initializer, nullptr);
  EXPECT_EQ(vd_of(v[1])->initializer, two);
  EXPECT_EQ(vd_of(v[1])->varloc, 8);
  EXPECT_EQ(dl(v[1]), "int b = 2;");
  EXPECT_EQ(vd_of(v[0])->sc, Omb_Absyn_Public);

  // Qualifiers, attributes and asm names reach the variable; qualifiers
  // without a location get the one given.
  attribute_t aligned = Omb_Atts_parse_unary_att(0, cstr("aligned"), 0, num(8));
  exp_t asm_name = Omb_Absyn_string_exp(cstr("x_"), 0);
  // The qualifier record from cq() has location 0, so it is given the 12 passed in the next call.
  // A record with a location of its own would keep it.
  decl_spec_t s = spec(tspec(Omb_Absyn_sint_type), Omb_Parse_Static_sc, L({aligned}), cq());
  vardecl_t x = vd_of(one(Omb_Parse_make_declarations(s, inits({{D("x"), nullptr, asm_name}}), 12, 0)));
  EXPECT_TRUE(x->tq.real_const);
  EXPECT_EQ(x->tq.loc, 12);
  EXPECT_EQ(x->sc, Omb_Absyn_Static);
  EXPECT_EQ(vec(x->attributes), std::vector<attribute_t>{aligned});
  // The asm name is stored as the rename expression and compared by identity. It travels in a list
  // parallel to the initializers, so this also shows that the null initializer beside it did not
  // shift the two.
  EXPECT_EQ(x->rename, asm_name);
  EXPECT_TRUE(warnings().empty());
  EXPECT_TRUE(error_msgs().empty());
}

TEST_F(ParseDecl, StorageClassesMapToScopes) {
  struct Case {
    storage_class_t sc;
    scope_t want;
  };
  // Typedef is left out because it makes a typedef and not a variable. Auto and no storage class
  // both give Public.
  const Case cases[] = {
      {Omb_Parse_Extern_sc, Omb_Absyn_Extern},     {Omb_Parse_ExternC_sc, Omb_Absyn_ExternC},
      {Omb_Parse_Static_sc, Omb_Absyn_Static},     {Omb_Parse_Auto_sc, Omb_Absyn_Public},
      {Omb_Parse_Register_sc, Omb_Absyn_Register}, {Omb_Parse_Abstract_sc, Omb_Absyn_Abstract},
      {Omb_Parse_None_sc, Omb_Absyn_Public},
  };
  for (auto &c : cases)
    EXPECT_EQ(vd_of(one(Omb_Parse_make_declarations(int_spec(c.sc), inits({{D("x")}}), 0, 0)))->sc, c.want) << c.sc;
  // With the flag set, register is treated like no storage class at all. SetUp clears the flag
  // before each test, but the rest of this one needs it cleared as well.
  Omb_Flags_no_register = 1;
  EXPECT_EQ(vd_of(one(Omb_Parse_make_declarations(int_spec(Omb_Parse_Register_sc), inits({{D("x")}}), 0, 0)))->sc,
            Omb_Absyn_Public);
  Omb_Flags_no_register = 0;
  // inline on a variable is queued as a warning and the variable declared.
  decl_spec_t s = int_spec();
  s.is_inline = true;
  EXPECT_EQ(Omb_List_length(Omb_Parse_make_declarations(s, inits({{D("x")}}), 0, 0)), 1);
  EXPECT_EQ(warnings(), Strings{"inline qualifier on non-function definition"});
  // Type parameters on a variable are dropped with a warning.
  decl_t v = one(
      Omb_Parse_make_declarations(int_spec(), inits({{D("x", M({tparams(L({tvar("`a", Omb_Kinds_bk)}))}))}}), 0, 0));
  // The type parameters stand last and so are handed back by the declarator. A variable has
  // nowhere to keep them, so the type is plain int and a warning follows.
  EXPECT_EQ(vd_of(v)->type, Omb_Absyn_sint_type);
  EXPECT_EQ(warnings(), Strings{"bad type params, ignoring"});
}

TEST_F(ParseDecl, TypedefsRegisterTheirNames) {
  EXPECT_FALSE(Omb_Lex_is_typedef(nullptr, V("T")));
  exp_t three = num(3);
  decl_t d = one(Omb_Parse_make_declarations(int_spec(Omb_Parse_Typedef_sc), inits({{D("T"), three}}), 0, 6));
  // The initializer is reported and dropped, and the typedef is still declared and registered, as
  // the checks below show. Code that reads the name later is thus not led into further errors.
  EXPECT_EQ(error_msgs(), Strings{"initializer in typedef declaration"});
  auto *td = Omb_Absyn_as<Omb_Absyn_Typedef_d>(d->r)->td;
  EXPECT_EQ(S(td->name->name), "T");
  EXPECT_EQ(td->defn, Omb_Absyn_sint_type);
  // A definition and a kind exclude each other here: a typedef with a definition has a null kind,
  // and an abstract one below has a null definition and a kind.
  EXPECT_EQ(td->kind, nullptr);
  EXPECT_EQ(d->loc, 6);
  EXPECT_TRUE(Omb_Lex_is_typedef(nullptr, V("T")));
  EXPECT_FALSE(Omb_Lex_is_typedef(nullptr, V("U")));

  // typedef _ T; and typedef _::E T; declare abstract types.
  decl_t w = one(Omb_Parse_make_declarations(spec(tspec(Omb_Absyn_new_evar(nullptr, nullptr)), Omb_Parse_Typedef_sc),
                                             inits({{D("W")}}), 0, 0));
  auto *wt = Omb_Absyn_as<Omb_Absyn_Typedef_d>(w->r)->td;
  // An Evar given as the definition means that the type is abstract. Its kind becomes the kind of
  // the typedef, and if the Evar has none the default is Omb_Kinds_bko.
  EXPECT_EQ(wt->defn, nullptr);
  EXPECT_EQ(wt->kind, Omb_Kinds_bko);
  decl_t e = one(Omb_Parse_make_declarations(
      spec(tspec(Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr)), Omb_Parse_Typedef_sc), inits({{D("E")}}), 0, 0));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Typedef_d>(e->r)->td->kind->v, Omb_Kinds_ek);
  EXPECT_TRUE(Omb_Lex_is_typedef(nullptr, V("W")));

  // A typedef takes the declarator's type parameters as its own.
  list_t<tvar_t> tvs = L({tvar("`a", Omb_Kinds_bk)});
  decl_t g = one(
      Omb_Parse_make_declarations(int_spec(Omb_Parse_Typedef_sc), inits({{D("G", M({star(), tparams(tvs)}))}}), 0, 0));
  // The same type parameters that a variable drops with a warning are kept here, as the very same
  // list, and no warning is queued.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Typedef_d>(g->r)->td->tvs, tvs);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(ParseDecl, SpecifiersWithoutDeclarators) {
  decl_spec_t plain = int_spec();
  // With no declarator and a type that declares nothing, there is nothing to return. The error is
  // reported, the result is a null list and the parse continues.
  EXPECT_EQ(Omb_Parse_make_declarations(plain, nullptr, 0, 0), nullptr);
  EXPECT_EQ(error_msgs(), Strings{"missing declarator"});

  // struct S; an abstract struct, with its type-variable parameters.
  type_t a_var = Omb_Absyn_var_type(tvar("`a", Omb_Kinds_bk));
  opt_t<bool> tagged = Omb_new<Omb_Core_Opt<bool>>(true);
  type_t s_ref = Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_StructA, rel("S"), tagged), L({a_var}));
  decl_t s = one(Omb_Parse_make_declarations(spec(tspec(s_ref), Omb_Parse_Static_sc), nullptr, 0, 4));
  aggrdecl_t ad = Omb_Absyn_as<Omb_Absyn_Aggr_d>(s->r)->ad;
  EXPECT_EQ(ad->impl, nullptr);
  EXPECT_EQ(ad->sc, Omb_Absyn_Static);
  EXPECT_EQ(S(ad->name->name), "S");
  // A use such as struct S<`a> holds type arguments, while a declaration needs parameters, so each
  // argument must be a type variable and its record is taken over. The int in the next case has no
  // such record, and the parse is aborted.
  ASSERT_EQ(Omb_List_length(ad->tvs), 1);
  EXPECT_EQ(S(ad->tvs->hd->name), "`a");
  EXPECT_EQ(s->loc, 4);
  type_t s_int =
      Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_UnionA, rel("S"), nullptr), L({Omb_Absyn_sint_type}));
  EXPECT_EQ(abort_msg([&] { Omb_Parse_make_declarations(spec(tspec(s_int)), nullptr, 0, 0); }),
            "expecting a list of type variables, not types");

  // A datatype by name and a named enum are forward declarations.
  type_t dt = Omb_Absyn_datatype_type(Omb_Absyn_UnknownDatatype(rel("D"), true), nullptr);
  datatypedecl_t dd =
      Omb_Absyn_as<Omb_Absyn_Datatype_d>(one(Omb_Parse_make_declarations(spec(tspec(dt)), nullptr, 0, 0))->r)->tud;
  // Null fields mark a forward declaration, as opposed to one with a body. The extensible flag is
  // carried over from the reference, since it is the only place it was written.
  EXPECT_EQ(dd->fields, nullptr);
  EXPECT_TRUE(dd->is_extensible);
  enumdecl_t ed =
      Omb_Absyn_as<Omb_Absyn_Enum_d>(
          one(Omb_Parse_make_declarations(spec(tspec(Omb_Absyn_enum_type(rel("E"), nullptr))), nullptr, 0, 0))->r)
          ->ed;
  EXPECT_EQ(ed->fields, nullptr);
  EXPECT_EQ(S(ed->name->name), "E");
  // A known datatype yields that very declaration.
  datatypedecl_t known = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Extern, rel("K"), nullptr, nullptr, false);
  type_t kt = Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(known)), nullptr);
  EXPECT_EQ(
      Omb_Absyn_as<Omb_Absyn_Datatype_d>(one(Omb_Parse_make_declarations(spec(tspec(kt)), nullptr, 0, 0))->r)->tud,
      known);
  // Having no storage class would map to Public, but the scope of the known datatype stays Extern.
  // The existing declaration is returned without being given the scope of the new specifiers.
  EXPECT_EQ(known->sc, Omb_Absyn_Extern);
  EXPECT_TRUE(error_msgs().empty());
}

TEST_F(ParseDecl, AnonymousEnumsAreNumberedForTheRun) {
  list_t<enumfield_t> fields = L({Omb_new<Omb_Absyn_Enumfield>(rel("A"), static_cast<exp_opt_t>(nullptr), 0)});
  // The counter runs on through the whole process, so its value depends on what was parsed before.
  // The test reads it first and checks names relative to it: from 4, the two enums would be
  // numbered 4 and 5 and the counter left at 6.
  int first = Omb_Parse_enum_counter;
  for (int k = 0; k < 2; ++k) {
    decl_t d = one(Omb_Parse_make_declarations(spec(tspec(Omb_Absyn_anon_enum_type(fields))), nullptr, 0, 0));
    enumdecl_t ed = Omb_Absyn_as<Omb_Absyn_Enum_d>(d->r)->ed;
    EXPECT_EQ(S(ed->name->name), "__anonymous_enum_" + std::to_string(first + k) + "__");
    EXPECT_EQ(ed->name->ns.tag, Omb_Absyn_Rel_n_tag);
    EXPECT_EQ(ed->fields->v, fields);
  }
  EXPECT_EQ(Omb_Parse_enum_counter, first + 2);
}

TEST_F(ParseDecl, TypeDeclarationsOfSpecifiers) {
  attribute_t packed = Omb_Atts_parse_nullary_att(0, cstr("packed"));
  // The struct starts with an attribute of its own so that the order can be checked once the
  // specifiers add theirs.
  attributes_t own = L<attribute_t>({&Omb_Atts_Const_att_val});
  list_t<aggrfield_t> fs =
      L({Omb_new<Omb_Absyn_Aggrfield>(V("a"), noq(), Omb_Absyn_sint_type, static_cast<exp_opt_t>(nullptr),
                                      static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr))});
  type_decl_t td = Omb_Absyn_aggr_tdecl(Omb_Absyn_StructA, Omb_Absyn_Public, rel("S"), nullptr,
                                        Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fs, false), own, 0);
  type_t st = Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(td, static_cast<opt_t<type_t>>(nullptr));
  // static struct S { int a; }; is the struct with scope Static, the
  // specifiers' attributes after its own.
  decl_t d = one(Omb_Parse_make_declarations(spec(tspec(st), Omb_Parse_Static_sc, L({packed})), nullptr, 0, 0));
  aggrdecl_t ad = Omb_Absyn_as<Omb_Absyn_Aggr_d>(d->r)->ad;
  // The struct's record is reused and its scope and attributes are written into it. The second
  // declaration below starts from the same record and so sees what this one changed.
  EXPECT_EQ(ad, Omb_Absyn_as<Omb_Absyn_Aggr_td>(td->r)->ad);
  EXPECT_EQ(ad->sc, Omb_Absyn_Static);
  EXPECT_EQ(vec(ad->attributes), (std::vector<attribute_t>{&Omb_Atts_Const_att_val, packed}));
  // typedef struct S { int a; }; declares the struct (Public) and no typedef.
  decl_t t = one(Omb_Parse_make_declarations(spec(tspec(st), Omb_Parse_Typedef_sc), nullptr, 0, 0));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Aggr_d>(t->r));
  // The scope is overwritten again, since typedef is no scope and maps to Public. The printed text
  // below still shows packed, which the first declaration added to the shared record.
  EXPECT_EQ(ad->sc, Omb_Absyn_Public);
  EXPECT_EQ(dl(t), "struct S{\n  int a;\n} __attribute__((const,packed));");
  EXPECT_TRUE(error_msgs().empty());
}

TEST_F(ParseDecl, AttributesOnTypeDeclarationsAreReported) {
  attributes_t atts = L({Omb_Atts_parse_nullary_att(0, cstr("packed"))});
  list_t<enumfield_t> fields = L({Omb_new<Omb_Absyn_Enumfield>(rel("A"), static_cast<exp_opt_t>(nullptr), 0)});
  auto enum_td = Omb_new<Omb_Absyn_TypeDecl>(
      static_cast<raw_type_decl_t>(Omb_Absyn_mk<Omb_Absyn_Enum_td>(
          Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, rel("E"), Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(fields)))),
      0);
  type_decl_t dt_td = Omb_Absyn_datatype_tdecl(Omb_Absyn_Public, rel("D"), nullptr, nullptr, false, 0);
  datatypedecl_t known = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, rel("K"), nullptr, nullptr, false);
  struct Case {
    type_t t;
    const char *err;
  };
  // Each row is a type declaration on which attributes have no place, and the message depends on
  // the form. Enums and datatypes that arrive as a full TypeDeclType say "not supported", while
  // the others say "bad attributes". Structs declared in full are absent because they accept
  // attributes, as the previous test shows.
  const Case cases[] = {
      {Omb_Absyn_anon_enum_type(fields), "bad attributes on enum"},
      {Omb_Absyn_enum_type(rel("E"), nullptr), "bad attributes on enum"},
      {Omb_Absyn_datatype_type(Omb_Absyn_UnknownDatatype(rel("D"), false), nullptr), "bad attributes on datatype"},
      {Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(known)), nullptr),
       "bad attributes on datatype"},
      {Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_UnionA, rel("U"), nullptr), nullptr),
       "bad attributes on type declaration"},
      {Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(enum_td, static_cast<opt_t<type_t>>(nullptr)),
       "attributes on enum not supported"},
      {Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(dt_td, static_cast<opt_t<type_t>>(nullptr)),
       "attributes on datatypes not supported"},
  };
  for (auto &c : cases) {
    // The declaration is still made, with the mapped scope.
    decl_t d = one(Omb_Parse_make_declarations(spec(tspec(c.t), Omb_Parse_Extern_sc, atts), nullptr, 0, 0));
    EXPECT_NE(d, nullptr) << c.err;
    EXPECT_EQ(error_msgs(), Strings{c.err});
  }
  // The error does not stop the scope from being set. The enum was built as Public, and Extern is
  // written into its own record.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Enum_td>(enum_td->r)->ed->sc, Omb_Absyn_Extern);
}

TEST_F(ParseDecl, SplittingAndReversingDeclaratorLists) {
  exp_t one_e = num(1), asm_e = num(9);
  // One declarator has only an initializer, one only an asm name and the last has neither. The
  // split must give three lists of equal length with null in the gaps, because the position alone
  // ties an initializer to its declarator.
  declarator_list_t l = inits({{D("a"), one_e}, {D("b"), nullptr, asm_e}, {D("c")}});
  Omb_Parse_declarators_t ds;
  list_t<exp_opt_t> is, as;
  Omb_Parse_decl_split(nullptr, l, &ds, &is, &as);
  std::vector<std::string> names;
  for (auto d = ds; d; d = d->tl) names.push_back(S(d->hd.id->name));
  EXPECT_EQ(names, (Strings{"a", "b", "c"}));
  EXPECT_EQ(vec(is), (std::vector<exp_opt_t>{one_e, nullptr, nullptr}));
  EXPECT_EQ(vec(as), (std::vector<exp_opt_t>{nullptr, asm_e, nullptr}));

  Omb_Parse_FlatList<int> *f = nullptr;
  // The loop counts down, so the list reads 1, 2, 3 before it is reversed. The null tail checked
  // at the end shows that the former head was closed off and the list has no cycle.
  for (int i = 3; i >= 1; --i) f = Omb_new<Omb_Parse_FlatList<int>>(f, i);
  f = Omb_Parse_flat_imp_rev(f);
  EXPECT_EQ(f->hd, 3);
  EXPECT_EQ(f->tl->hd, 2);
  EXPECT_EQ(f->tl->tl->hd, 1);
  EXPECT_EQ(f->tl->tl->tl, nullptr);
  // The element type is written out because nullptr gives the compiler nothing to deduce it from.
  EXPECT_EQ(Omb_Parse_flat_imp_rev<int>(nullptr), nullptr);
}

TEST_F(ParseDecl, FieldsConstantsAndClauses) {
  // Wraps a declarator's result with its field extras, the bit width first and the requires clause
  // second. All three may come from different parts of the grammar and meet only in the finished
  // field.
  auto field = [](Omb_Parse_decl_result_t r, exp_opt_t w, exp_opt_t req) {
    return Omb_Parse_make_aggr_field(0, Omb_new<Omb_Core_pair<Omb_Parse_decl_result_t, Omb_Parse_field_extra_t>>(
                                            r, Omb_new<Omb_Core_pair<exp_opt_t, exp_opt_t>>(w, req)));
  };
  exp_t w = num(3), req = var("r");
  auto *r = Omb_new<Omb_Parse_DeclResult>(0, rel("a"), cq(), Omb_Absyn_sint_type, static_cast<list_t<tvar_t>>(nullptr),
                                          static_cast<attributes_t>(nullptr));
  aggrfield_t f = field(r, w, req);
  EXPECT_EQ(S(f->name), "a");
  EXPECT_EQ(f->width, w);
  EXPECT_EQ(f->requires_clause, req);
  EXPECT_TRUE(f->tq.real_const);
  EXPECT_TRUE(error_msgs().empty());
  auto *bad = Omb_new<Omb_Parse_DeclResult>(0, qual("N", "b"), noq(), Omb_Absyn_sint_type,
                                            L({tvar("`a", Omb_Kinds_bk)}), static_cast<attributes_t>(nullptr));
  // Both problems are reported and a field is still made. It is called b, so the namespace is
  // dropped and not made part of the name.
  EXPECT_EQ(S(field(bad, nullptr, nullptr)->name), "b");
  EXPECT_EQ(error_msgs(),
            (Strings{"bad type params in struct field", "struct or union field cannot be qualified with a namespace"}));

  struct Case {
    cnst_t c;
    unsigned want;
    const char *err;
  };
  // The result is the low 32 bits. So -1 gives 0xFFFFFFFF, and the char 0xF0, widened as -16,
  // gives 0xFFFFFFF0. For a long long the upper half must be zero: 0xFFFFFFFF passes, while
  // 0x100000002 is reported and yields 2. A constant that is no integer is reported and yields 0.
  const Case cases[] = {
      {Omb_Absyn_Int_c(Omb_Absyn_Signed, 7), 7u, nullptr},
      {Omb_Absyn_Int_c(Omb_Absyn_Signed, -1), 0xFFFFFFFFu, nullptr},
      {Omb_Absyn_Char_c(Omb_Absyn_None, 'a'), 97u, nullptr},
      {Omb_Absyn_Char_c(Omb_Absyn_None, static_cast<char>(0xF0)), 0xFFFFFFF0u, nullptr},  // sign-extended
      {Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 5), 5u, nullptr},
      {Omb_Absyn_LongLong_c(Omb_Absyn_Unsigned, 0xFFFFFFFFll), 0xFFFFFFFFu, nullptr},
      {Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 0x100000002ll), 2u, "integer constant too large"},
      {Omb_Absyn_String_c(cstr("s")), 0u, "expected integer constant but found \"s\""},
  };
  for (auto &c : cases) {
    EXPECT_EQ(Omb_Parse_cnst2uint(0, c.c), c.want);
    EXPECT_EQ(error_msgs(), c.err ? Strings{c.err} : Strings{});
  }

  exp_t a = var("a"), b = var("b");
  auto sp = Omb_Parse_split_seq(Omb_Absyn_seq_exp(a, b, 0));
  EXPECT_EQ(sp.f0, a);
  EXPECT_EQ(sp.f1, b);
  auto single = Omb_Parse_split_seq(a);
  // An expression that is not a sequence is returned whole as the first part, and the null second
  // part tells the caller that only one was written.
  EXPECT_EQ(single.f0, a);
  EXPECT_EQ(single.f1, nullptr);

  EXPECT_EQ(ex(Omb_Parse_join_assn(a, b)), "a && b");
  // A null clause means that none was written, so the other side is returned as the same node and
  // no conjunction is built around it.
  EXPECT_EQ(Omb_Parse_join_assn(a, nullptr), a);
  EXPECT_EQ(Omb_Parse_join_assn(nullptr, b), b);
  EXPECT_EQ(Omb_Parse_join_assn(nullptr, nullptr), nullptr);
  Omb_Parse_Clauses j =
      Omb_Parse_join_assns(Omb_Parse_Clauses{a, nullptr, a, nullptr}, Omb_Parse_Clauses{b, b, nullptr, nullptr});
  // Clauses are joined kind by kind. Checks is present on both sides and becomes a conjunction,
  // requires and ensures are each present on one side and pass through unchanged, and throws is
  // absent on both and stays null.
  EXPECT_EQ(ex(j.checks_clause), "a && b");
  EXPECT_EQ(j.requires_clause, b);
  EXPECT_EQ(j.ensures_clause, a);
  EXPECT_EQ(j.throws_clause, nullptr);
}

TEST_F(ParseDecl, LocalDeclarationsScopeOverTheRest) {
  stmt_t body = Omb_Absyn_skip_stmt(0);
  EXPECT_EQ(Omb_Parse_flatten_declarations(nullptr, body), body);
  list_t<decl_t> ds = Omb_Parse_make_declarations(int_spec(), inits({{D("x")}, {D("y")}}), 0, 17);
  stmt_t s = Omb_Parse_flatten_declarations(ds, body);
  // The declarations nest: x encloses y, and y encloses the body, so each name is visible in the
  // declarations after it and in the statement. Each new statement takes the location of its
  // declaration, here 17.
  auto *outer = Omb_Absyn_as<Omb_Absyn_Decl_s>(s->r);
  EXPECT_EQ(outer->d, ds->hd);
  EXPECT_EQ(s->loc, 17);
  auto *inner = Omb_Absyn_as<Omb_Absyn_Decl_s>(outer->s->r);
  EXPECT_EQ(inner->d, ds->tl->hd);
  EXPECT_EQ(inner->s, body);
}

TEST_F(ParseDecl, AbortsReportAndRaiseExit) {
  try {
    // The percent sign at the end of the text shows that the message is printed as data. If it
    // were used as a format, the sign would begin a directive and the text would not come out
    // unchanged.
    Omb_Parse_parse_abort(0, cstr("stop here 100%"));
    ADD_FAILURE() << "parse_abort returned";
  } catch (const Omb_Parse_Exit &e) {
    EXPECT_STREQ(e.name, "Exit");
    // The exception carries a fixed position in the grammar and not the place of the C++ throw. A
    // change to how it is raised must keep this name and line.
    EXPECT_STREQ(e.where.file_name(), "parse.y");
    EXPECT_EQ(e.where.line(), 187u);
  }
  EXPECT_EQ(error_msgs(), Strings{"stop here 100%"});
}

// ---------------------------------------------------------------------------
// Function definitions

fn_info_t &info(fndecl_t fd) { return fd->i; }
std::vector<std::string> param_names(fndecl_t fd) {
  std::vector<std::string> n;
  // The name is read without a null check. That works on a finished definition because unnamed
  // parameters have been given the name "?" by then.
  for (auto a = fd->i.args; a; a = a->tl) n.push_back(S(a->hd->f0));
  return n;
}
// A parameter declaration of an old-style definition is an ordinary variable declaration, so it is
// made with the same function and can carry the initializer that the abort test needs.
list_t<decl_t> param_decl(type_t t, const char *name, exp_opt_t init = nullptr, seg_t loc = 0) {
  return Omb_Parse_make_declarations(spec(tspec(t)), inits({{D(name), init}}), 0, loc);
}
list_t<decl_t> params(std::initializer_list<std::pair<type_t, const char *>> ps) {
  list_t<decl_t> all = nullptr;
  // Each pair becomes a declaration of its own, appended so that source order is kept. The order
  // matters to the tests in which declarations and identifiers are listed differently.
  for (auto &p : ps) all = Omb_List_append(all, param_decl(p.first, p.second));
  return all;
}

TEST_F(ParseDecl, OldStyleDefinitionsTakeTheirTypesFromDeclarations) {
  stmt_t body = Omb_Absyn_skip_stmt(0);
  // f(a) int a; { }
  fndecl_t f = Omb_Parse_make_function(nullptr, nullptr, D("f", M({oldfn({"a"})})),
                                       params({{Omb_Absyn_sint_type, "a"}}), body, 0);
  // The specifier pointer is null here, as when a definition begins with its name. The return type
  // is then int, with the same warning that an empty specifier gives.
  EXPECT_EQ(param_names(f), Strings{"a"});
  EXPECT_EQ(info(f).ret_type, Omb_Absyn_sint_type);
  EXPECT_EQ(f->body, body);
  EXPECT_EQ(warnings(), Strings{"missing type within specifier"});

  // int f(a, b) int b; char a; { }: the identifiers' order.
  decl_spec_t ispec = int_spec();
  fndecl_t g = Omb_Parse_make_function(nullptr, &ispec, D("g", M({oldfn({"a", "b"})})),
                                       params({{Omb_Absyn_sint_type, "b"}, {Omb_Absyn_char_type, "a"}}), body, 0);
  // The identifiers set the order and the declarations supply the types by name. For g(a, b) with
  // b declared before a, the result is char a and then int b.
  EXPECT_EQ(param_names(g), (Strings{"a", "b"}));
  EXPECT_EQ(info(g).args->hd->f2, Omb_Absyn_char_type);
  EXPECT_EQ(dl(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(g), 0)), "int g(char a,int b){\n  ;\n}");

  // Type parameters after the identifier list do not survive the rewrite.
  fndecl_t h = Omb_Parse_make_function(nullptr, &ispec,
                                       D("h", M({oldfn({"a"}), tparams(L({tvar("`a", Omb_Kinds_bk)}))})),
                                       params({{Omb_Absyn_sint_type, "a"}}), body, 0);
  // The same modifiers with typed parameters would make the variables the function's own. Here the
  // null list is the expected result, and the check that no warning was queued covers this case as
  // well.
  EXPECT_EQ(info(h).tvars, nullptr);
  // A pointer to an old-style function: the rewrite reaches the modifier nearest the name.
  fndecl_t p = Omb_Parse_make_function(nullptr, &ispec, D("p", M({star(), oldfn({"a"})})),
                                       params({{Omb_Absyn_sint_type, "a"}}), body, 0);
  // The star is applied first and the function last, so p is a function whose return type is a
  // pointer to int.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_PointerType>(info(p).ret_type));
  EXPECT_TRUE(warnings().empty());

  // int f(int a) int a; { } keeps the typed list.
  fndecl_t both = Omb_Parse_make_function(nullptr, &ispec, D("b", M({fn({arg("x", Omb_Absyn_sint_type)})})),
                                          params({{Omb_Absyn_sint_type, "a"}}), body, 0);
  // The typed list wins: the parameter is x, and the declared a is used nowhere.
  EXPECT_EQ(param_names(both), Strings{"x"});
  EXPECT_EQ(warnings(),
            Strings{"function declaration with both new- and old-style parameter declarations; ignoring old-style"});
}

TEST_F(ParseDecl, OldStyleParameterDeclarationsThatAbort) {
  decl_spec_t ispec = int_spec();
  stmt_t body = Omb_Absyn_skip_stmt(0);
  // The specifiers and body are the same in each case, so only the identifier list and the
  // declarations decide which check ends the parse.
  auto define = [&](list_t<type_modifier_t> tms, list_t<decl_t> tds) {
    Omb_Parse_make_function(nullptr, &ispec, D("f", tms), tds, body, 0);
  };
  EXPECT_EQ(abort_msg([&] {
              define(M({oldfn({"a"})}), params({{Omb_Absyn_sint_type, "a"}, {Omb_Absyn_sint_type, "b"}}));
            }),
            "wrong number of parameter declarations in old-style function declaration");
  // Two identifiers and two declarations pass the count check, so the search by name is reached.
  // It finds a, but nothing declares b.
  EXPECT_EQ(abort_msg([&] {
              define(M({oldfn({"a", "b"})}), params({{Omb_Absyn_sint_type, "a"}, {Omb_Absyn_sint_type, "c"}}));
            }),
            "b is not given a type");
  EXPECT_EQ(abort_msg([&] { define(M({oldfn({"a"})}), param_decl(Omb_Absyn_sint_type, "a", num(1))); }),
            "initializer found in parameter declaration");
  // The last part of the name matches the identifier a, and still the declaration is refused
  // because a parameter can't lie in a namespace.
  list_t<decl_t> ns = Omb_Parse_make_declarations(int_spec(), inits({{D(qual("N", "a"))}}), 0, 0);
  EXPECT_EQ(abort_msg([&] { define(M({oldfn({"a"})}), ns); }), "namespaces forbidden in parameter declarations");
  decl_t not_var = Omb_Absyn_datatype_decl(Omb_Absyn_Public, rel("D"), nullptr, nullptr, false, 0);
  EXPECT_EQ(abort_msg([&] { define(M({oldfn({"a"})}), L({not_var})); }), "nonvariable declaration in parameter type");
  list_t<decl_t> a = params({{Omb_Absyn_sint_type, "a"}});
  // Declarations after the first match of every identifier are never looked at.
  fndecl_t ok = Omb_Parse_make_function(nullptr, &ispec, D("f", M({oldfn({"a", "a"})})),
                                        Omb_List_append(a, L({not_var})), body, 0);
  // The count matches, with two identifiers and two declarations, and each lookup of a stops at
  // the first declaration. The datatype behind it is therefore not rejected, although on its own
  // it ended the parse above.
  EXPECT_EQ(param_names(ok), (Strings{"a", "a"}));
  EXPECT_EQ(error_msgs(), Strings{});
}

TEST_F(ParseDecl, DefinitionSpecifiersAndParameters) {
  stmt_t body = Omb_Absyn_skip_stmt(0);
  // int f(int) { }: the parameter is named "?".
  decl_spec_t ispec = int_spec();
  fndecl_t f =
      Omb_Parse_make_function(nullptr, &ispec, D("f", M({fn({arg(nullptr, Omb_Absyn_sint_type)})})), nullptr, body, 0);
  // An unnamed parameter is fine in a prototype but not in a definition. It is reported and then
  // given a placeholder name, so the later code finds a non-null name.
  EXPECT_EQ(param_names(f), Strings{"?"});
  EXPECT_EQ(error_msgs(), Strings{"missing argument variable in function prototype"});

  struct Case {
    storage_class_t sc;
    scope_t want;
    bool bad;
  };
  // Only none, extern and static are accepted for a definition. The others are reported and
  // replaced by Public, even those that a variable may have, such as register.
  const Case cases[] = {
      {Omb_Parse_None_sc, Omb_Absyn_Public, false},    {Omb_Parse_Extern_sc, Omb_Absyn_Extern, false},
      {Omb_Parse_Static_sc, Omb_Absyn_Static, false},  {Omb_Parse_Typedef_sc, Omb_Absyn_Public, true},
      {Omb_Parse_ExternC_sc, Omb_Absyn_Public, true},  {Omb_Parse_Auto_sc, Omb_Absyn_Public, true},
      {Omb_Parse_Register_sc, Omb_Absyn_Public, true}, {Omb_Parse_Abstract_sc, Omb_Absyn_Public, true},
  };
  for (auto &c : cases) {
    decl_spec_t s = int_spec(c.sc);
    fndecl_t g = Omb_Parse_make_function(nullptr, &s, D("g", M({fn({})})), nullptr, body, 0);
    EXPECT_EQ(g->sc, c.want) << c.sc;
    EXPECT_EQ(g->orig_scope, c.want) << c.sc;
    EXPECT_EQ(error_msgs(), c.bad ? Strings{"bad storage class on function"} : Strings{}) << c.sc;
  }

  // Every attribute lands on the function; inline and the return qualifiers are kept.
  attribute_t aligned = Omb_Atts_parse_unary_att(0, cstr("aligned"), 0, num(8));
  decl_spec_t s =
      spec(tspec(Omb_Absyn_char_type), Omb_Parse_None_sc, L<attribute_t>({aligned, &Omb_Atts_Noreturn_att_val}), cq());
  s.is_inline = true;
  fndecl_t h = Omb_Parse_make_function(nullptr, &s, D("h", M({fn({arg("x", Omb_Absyn_sint_type)})})), nullptr, body, 0);
  // On a declaration aligned would stay behind with the variable, as the attribute test showed. A
  // definition has no such variable, so every attribute goes to the function, again in reversed
  // order.
  EXPECT_EQ(vec(info(h).attributes), (std::vector<attribute_t>{&Omb_Atts_Noreturn_att_val, aligned}));
  EXPECT_TRUE(h->is_inline);
  EXPECT_TRUE(info(h).ret_tqual.real_const);
  EXPECT_EQ(info(h).ret_type, Omb_Absyn_char_type);
  // The cached type and the function's variable are both null in the record as the parser hands it
  // over.
  EXPECT_EQ(h->cached_type, nullptr);
  EXPECT_EQ(h->fn_vardecl, nullptr);
  EXPECT_EQ(S(h->name->name), "h");
}

TEST_F(ParseDecl, DefinitionsThatAreNotFunctions) {
  decl_spec_t ispec = int_spec();
  stmt_t body = Omb_Absyn_skip_stmt(0);
  // With no modifiers the declarator has the type int. A definition needs a function type in the
  // end, and there is nothing sensible to attach the body to, so the parse is aborted.
  EXPECT_EQ(abort_msg([&] { Omb_Parse_make_function(nullptr, &ispec, D("x"), nullptr, body, 0); }),
            "declarator is not a function prototype");
  EXPECT_EQ(abort_msg([&] {
              Omb_Parse_make_function(nullptr, &ispec, D("t", M({tparams(L({tvar("`a", Omb_Kinds_bk)}))})), nullptr,
                                      body, 0);
            }),
            "declarator is not a function prototype");
  EXPECT_EQ(warnings(), Strings{"bad type params, ignoring"});  // reported before the type is looked at
  // Type parameters left over by the declarator are dropped with a warning.
  list_t<tvar_t> tvs = L({tvar("`a", Omb_Kinds_bk)});
  fndecl_t g =
      Omb_Parse_make_function(nullptr, &ispec, D("g", M({fn({}), attrs(nullptr), tparams(tvs)})), nullptr, body, 0);
  // The empty attribute modifier stands between the parameters and the type parameters. They are
  // then no longer directly behind the function, count as left over at the end of the list, and
  // are dropped with a warning.
  EXPECT_EQ(g->i.tvars, nullptr);
  EXPECT_EQ(warnings(), Strings{"bad type params, ignoring"});
  // Directly after the parameters they are the function's own.
  fndecl_t h = Omb_Parse_make_function(nullptr, &ispec, D("h", M({fn({}), tparams(tvs)})), nullptr, body, 0);
  EXPECT_EQ(h->i.tvars, tvs);
  EXPECT_TRUE(warnings().empty());
}

// ---------------------------------------------------------------------------
// Type variables, regions and qualifiers

TEST_F(ParseDecl, TypeVariableNames) {
  kindbound_t kb = Omb_Kinds_kind_to_bound(Omb_Kinds_bk);
  // These names stand for fixed regions. The kind passed in is not used for them, and the shared
  // type node itself is returned.
  EXPECT_EQ(Omb_Parse_id2type(cstr("`H"), kb, nullptr, 0), Omb_Absyn_heap_rgn_type);
  EXPECT_EQ(Omb_Parse_id2type(cstr("`U"), kb, nullptr, 0), Omb_Absyn_unique_rgn_shorthand_type);
  EXPECT_EQ(Omb_Parse_id2type(cstr("`RC"), kb, nullptr, 0), Omb_Absyn_refcnt_rgn_shorthand_type);
  // `C is the current region's one variable, never a new one (each use is a fresh type node).
  type_t c = Omb_Parse_id2type(cstr("`C"), kb, nullptr, 0);
  auto *cv = Omb_Absyn_dyn<Omb_Absyn_VarType>(c);
  ASSERT_NE(cv, nullptr);
  // The type node is new at each use, but the variable inside is the same record, so everything
  // that refers to the current region agrees on it.
  EXPECT_EQ(cv->tv, Omb_CurRgn_curr_rgn_tvar());
  EXPECT_NE(c, Omb_Parse_id2type(cstr("`C"), kb, nullptr, 0));

  type_t a1 = Omb_Parse_id2type(cstr("`a"), kb, nullptr, 0);
  type_t a2 = Omb_Parse_id2type(cstr("`a"), kb, nullptr, 0);
  tvar_t tv = Omb_Absyn_as<Omb_Absyn_VarType>(a1)->tv;
  EXPECT_NE(tv, Omb_Absyn_as<Omb_Absyn_VarType>(a2)->tv);  // every occurrence is a new record
  EXPECT_EQ(S(tv->name), "`a");
  // The identity of -1 is the value a variable has when the parser makes it. Two uses of `a are
  // therefore told to be the same only by their name at this stage.
  EXPECT_EQ(tv->identity, -1);
  // The kind bound is stored by pointer and not copied, so variables made from one bound share it.
  EXPECT_EQ(tv->kind, kb);
  EXPECT_EQ(tv->aqual_bound, nullptr);
  // A kind with an alias hint implies its qualifier.
  type_t u = Omb_Parse_id2type(cstr("`u"), Omb_Kinds_kind_to_bound(Omb_Kinds_bk_uhint), nullptr, 0);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(u)->tv->aqual_bound, Omb_Absyn_un_qual_type);
  // Names compare whole: `Hx and `H with room to spare are ordinary.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_VarType>(Omb_Parse_id2type(cstr("`Hx"), kb, nullptr, 0)));
  EXPECT_TRUE(error_msgs().empty());

  struct Case {
    const char *name;
    const char *err;
  };
  const Case cases[] = {
      {"`H", "bad occurrence of heap region"},
      {"`U", "bad occurrence of unique region"},
      {"`RC", "bad occurrence of refcounted region"},
      {"`C", "bad occurrence of \"current\" region"},
      {"`r", nullptr},
      {"`HH", nullptr},
  };
  for (auto &c : cases) {
    // This checks a name in a place where a variable is being introduced, and there the reserved
    // names are errors. `HH is accepted, since having `H as a prefix is not enough.
    Omb_Parse_tvar_ok(cstr(c.name), 0);
    EXPECT_EQ(error_msgs(), c.err ? Strings{c.err} : Strings{}) << c.name;
  }
}

TEST_F(ParseDecl, TypeVariablesKindsAndEffects) {
  tvar_t a = tvar("`a", Omb_Kinds_bk);
  // The variable's own record is returned, so later changes to it are seen through the type as
  // well. Any other type aborts the parse.
  EXPECT_EQ(Omb_Parse_typ2tvar(0, Omb_Absyn_var_type(a)), a);
  EXPECT_EQ(abort_msg([] { Omb_Parse_typ2tvar(0, Omb_Absyn_sint_type); }),
            "expecting a list of type variables, not types");

  // Makes a new record each time, because setting the kind writes into the variable and a shared
  // one would already be fixed in the second case.
  auto unknown = [] {
    return Omb_new<Omb_Absyn_Tvar>(
        V("`e"), -1,
        static_cast<kindbound_t>(Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr))),
        static_cast<type_opt_t>(nullptr));
  };
  tvar_t e = unknown();
  Omb_Parse_set_vartyp_kind(Omb_Absyn_var_type(e), Omb_Kinds_ek, false);
  // The last argument chooses the form of the bound. False fixes the kind exactly, and true gives
  // only an upper limit that may still be narrowed, with a null ref as nothing has settled it yet.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Eq_kb>(e->kind)->k, Omb_Kinds_ek);
  tvar_t l = unknown();
  Omb_Parse_set_vartyp_kind(Omb_Absyn_var_type(l), Omb_Kinds_mk, true);
  auto *lk = Omb_Absyn_as<Omb_Absyn_Less_kb>(l->kind);
  EXPECT_EQ(lk->upper, Omb_Kinds_mk);
  EXPECT_EQ(lk->ref, nullptr);
  kindbound_t fixed = a->kind;
  Omb_Parse_set_vartyp_kind(Omb_Absyn_var_type(a), Omb_Kinds_ek, false);  // already fixed: unchanged
  EXPECT_EQ(a->kind, fixed);
  Omb_Parse_set_vartyp_kind(Omb_Absyn_sint_type, Omb_Kinds_ek, false);  // not a variable: nothing

  type_t r = Omb_Absyn_var_type(tvar("`r", Omb_Kinds_ek)), s = Omb_Absyn_var_type(tvar("`s", Omb_Kinds_ek));
  // One region is its own effect and is returned unwrapped. Two or more are joined, with the list
  // itself used as the arguments, and an empty list gives a join of nothing, not null.
  EXPECT_EQ(Omb_Parse_effect_from_atomic(L({r})), r);
  list_t<type_t> rs = L({r, s});
  auto *j = Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Parse_effect_from_atomic(rs));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_JoinCon>(j->con));
  EXPECT_EQ(j->args, rs);
  EXPECT_TRUE(
      Omb_Absyn_is<Omb_Absyn_JoinCon>(Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Parse_effect_from_atomic(nullptr))->con));

  EXPECT_TRUE(Omb_Parse_is_typeparam(tparams(nullptr)));
  EXPECT_FALSE(Omb_Parse_is_typeparam(carray()));
}

TEST_F(ParseDecl, AliasQualifierConstants) {
  struct Case {
    const char *text;
    type_t want;
    bool bad;
  };
  // Only whole texts match, so `UU, `RCX and the cut-off `R are refused. A refused text is
  // reported and the result falls back to Omb_Absyn_al_qual_type, so the caller still gets a
  // usable qualifier.
  const Case cases[] = {
      {"`A", Omb_Absyn_al_qual_type, false},  {"`U", Omb_Absyn_un_qual_type, false},
      {"`T", Omb_Absyn_rtd_qual_type, false}, {"`RC", Omb_Absyn_rc_qual_type, false},
      {"\\U", Omb_Absyn_un_qual_type, false},  // the first character is not examined
      {"`X", Omb_Absyn_al_qual_type, true},   {"`UU", Omb_Absyn_al_qual_type, true},
      {"`R", Omb_Absyn_al_qual_type, true},   {"`RCX", Omb_Absyn_al_qual_type, true},
      {"`", Omb_Absyn_al_qual_type, true},
  };
  for (auto &c : cases) {
    EXPECT_EQ(Omb_Parse_id2aqual(0, cstr(c.text)), c.want) << c.text;
    EXPECT_EQ(error_msgs(), c.bad ? Strings{std::string("bad aqual bound ") + c.text} : Strings{}) << c.text;
  }

  pointer_quals_t qs = L<pointer_qual_t>({Omb_Absyn_mk<Omb_Parse_Thin_pq>()});
  pointer_quals_t with = Omb_Parse_insert_aqual(nullptr, qs, Omb_Absyn_un_qual_type, 0);
  // The new qualifier goes in a cell in front of the old list, which is left unchanged and shared
  // as the tail.
  EXPECT_EQ(with->tl, qs);
  EXPECT_EQ(Omb_Absyn_as<Omb_Parse_Aqual_pq>(with->hd)->aq, Omb_Absyn_un_qual_type);
  // The list already has an alias qualifier, so the second one is reported and ignored. The same
  // list comes back, still with the first qualifier.
  EXPECT_EQ(Omb_Parse_insert_aqual(nullptr, with, Omb_Absyn_rc_qual_type, 0), with);
  EXPECT_EQ(error_msgs(), Strings{"Multiple alias qualifiers"});
}

TEST_F(ParseDecl, ConstraintVariablesByName) {
  type_t x = Omb_Parse_typevar2cvar(cstr("`p_PTRBND_x"));
  EXPECT_EQ(Omb_Parse_typevar2cvar(cstr("`p_PTRBND_x")), x);  // one name, one variable
  auto *cv = Omb_Absyn_as<Omb_Absyn_Cvar>(x);
  // The name kept is the text after the second underscore: x for `p_PTRBND_x, and z_w for
  // `r_PTRBNDy_z_w, where the third underscore belongs to the name. With no second underscore it
  // is empty.
  EXPECT_STREQ(cv->name, "x");
  EXPECT_EQ(cv->kind, Omb_Kinds_ptrbko);
  EXPECT_GT(cv->id, 0);
  type_t other = Omb_Parse_typevar2cvar(cstr("`q_PTRBND_x"));  // same suffix, another prefix
  // Variables are looked up by the whole text and not by the short name. Both of these are called
  // x and are still two separate variables.
  EXPECT_NE(other, x);
  EXPECT_STREQ(Omb_Absyn_as<Omb_Absyn_Cvar>(Omb_Parse_typevar2cvar(cstr("`r_PTRBND")))->name, "");
  EXPECT_STREQ(Omb_Absyn_as<Omb_Absyn_Cvar>(Omb_Parse_typevar2cvar(cstr("`r_PTRBNDy_z_w")))->name, "z_w");
  EXPECT_EQ(abort_msg([] { Omb_Parse_typevar2cvar(cstr("`p_BOOL_x")); }), "Constraint variable unknown kind");
  EXPECT_EQ(abort_msg([] { Omb_Parse_typevar2cvar(cstr("`plain")); }), "Constraint variable unknown kind");

  EXPECT_EQ(Omb_Parse_str2type(0, cstr("@fat")), Omb_Absyn_fatconst());
  // The text has to match in full, with its spaces and the count expression, and each known text
  // gives one shared constant. An unknown one aborts the parse and is quoted in the message.
  EXPECT_EQ(Omb_Parse_str2type(0, cstr("@thin @numelts{valueof_t(1U)}")), Omb_Absyn_thinconst());
  EXPECT_EQ(abort_msg([] { Omb_Parse_str2type(0, cstr("@wide")); }), "Unknown type constant:: @wide");

  type_t c = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  string_t pos = cstr("test.omb:4");
  EXPECT_EQ(Omb_Parse_assign_cvar_pos(pos, true, c), c);
  // The position is kept as a pointer into the string and not as a copy, so the characters must
  // live as long as the variable.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Cvar>(c)->pos, pos.curr);
  EXPECT_TRUE(Omb_Absyn_as<Omb_Absyn_Cvar>(c)->origfat);
  Omb_Parse_assign_cvar_pos(string_t(), false, c);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Cvar>(c)->pos, nullptr);
  EXPECT_FALSE(Omb_Absyn_as<Omb_Absyn_Cvar>(c)->origfat);
  // The string is moved far past its end, and the bounds check throws before a pointer to it is
  // stored. The next case passes the same string and gets no exception, which shows that the
  // string is looked at only if the type is a constraint variable.
  EXPECT_THROW(Omb_Parse_assign_cvar_pos(pos + 100, false, c), Omb_Array_bounds);
  EXPECT_EQ(Omb_Parse_assign_cvar_pos(pos + 100, false, Omb_Absyn_sint_type), Omb_Absyn_sint_type);  // not a variable
}

// ---------------------------------------------------------------------------
// Argument tags

type_t tag_param() { return Omb_Absyn_tag_type(Omb_Absyn_new_evar(Omb_Kinds_iko, nullptr)); }
type_t ptr_bounded_by(exp_t e) { return ptr_to(Omb_Absyn_sint_type, thin(e)); }

TEST_F(ParseDecl, TagParametersNameTheirArgumentsAndBounds) {
  // The tag and the pointer that uses it are tried in both orders. The result has to be the same,
  // so the tags must be collected from the whole list before any bound is rewritten. A single pass
  // would fail for int f(int *p, tag_t n), where the use comes first.
  for (bool tag_first : {true, false}) {
    Omb_Absyn_funarg_t n = arg("n", tag_param()), p = arg("p", ptr_bounded_by(var("n")));
    type_t ft = apply(M({fn(Params{tag_first ? L({n, p}) : L({p, n})})})).type;
    (void)ft;
    // The open argument of the tag_t parameter has been bound in place to a new variable named
    // after the parameter: n gives `n. The parameter records built by the test are read again
    // here, so they too were updated in place.
    type_t targ = Omb_Absyn_compress(arg1(n->f2));
    tvar_t tv = Omb_Absyn_as<Omb_Absyn_VarType>(targ)->tv;
    EXPECT_EQ(S(tv->name), "`n");
    EXPECT_EQ(tv->identity, -1);
    EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Eq_kb>(tv->kind)->k, Omb_Kinds_ik);
    exp_t b = bound_exp(Omb_Absyn_as<Omb_Absyn_PointerType>(p->f2)->bounds);
    EXPECT_EQ(ex(b), "valueof(`n)") << tag_first;
    EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Valueof_e>(b->r));
  }
  // n + 1 is left alone; an unnamed tag_t parameter names nothing.
  exp_t sum = Omb_Absyn_add_exp(var("n"), num(1), 0);
  Omb_Absyn_funarg_t n = arg("n", tag_param()), p = arg("p", ptr_bounded_by(sum));
  apply(M({fn(Params{L({n, p})})}));
  // Only a bound that is exactly the name n is replaced. Here it is an addition, and the same
  // expression node is still in place afterwards.
  EXPECT_EQ(bound_exp(Omb_Absyn_as<Omb_Absyn_PointerType>(p->f2)->bounds), sum);
  Omb_Absyn_funarg_t anon = arg(nullptr, tag_param());
  EXPECT_EQ(Omb_Parse_get_arg_tags(L({anon})), nullptr);
  // With no parameter name there is nothing to call the variable, so the Evar stays unbound and no
  // tag is recorded.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(arg1(anon->f2))->ref, nullptr);
  // A region_t parameter names its region and adds no tag.
  Omb_Absyn_funarg_t r = arg("r", Omb_Absyn_rgn_handle_type(Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr)));
  EXPECT_EQ(Omb_Parse_get_arg_tags(L({r})), nullptr);
  // The handle gets its region variable even though the returned list is null. The naming is a
  // side effect on the parameter's type, so the call matters to a list that has no tags at all.
  tvar_t rv = Omb_Absyn_as<Omb_Absyn_VarType>(Omb_Absyn_compress(arg1(r->f2)))->tv;
  EXPECT_EQ(S(rv->name), "`r");
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Eq_kb>(rv->kind)->k, Omb_Kinds_ek);
  // A written tag argument is kept and paired.
  type_t written = Omb_Absyn_var_type(tvar("`i", Omb_Kinds_ik));
  Omb_Parse_tags_t tags = Omb_Parse_get_arg_tags(L({arg("m", Omb_Absyn_tag_type(written))}));
  ASSERT_NE(tags, nullptr);
  EXPECT_EQ(S(tags->hd->f0), "m");
  // The argument was written out, so no variable is made from the name m. The pair links m to the
  // type already there.
  EXPECT_EQ(tags->hd->f1, written);
}

TEST_F(ParseDecl, TagSubstitutionSharesWhatItDoesNotChange) {
  type_t i = Omb_Absyn_var_type(tvar("`i", Omb_Kinds_ik));
  Omb_Parse_tags_t tags = L({Omb_new<Omb_Core_pair<var_t, type_t>>(V("n"), i)});
  exp_t n = var("n");
  exp_t v = Omb_Parse_substitute_tags_exp(tags, n);
  // The replacement takes over the location of the expression it replaces, so a later message
  // still points at the name in the source.
  EXPECT_EQ(v->loc, n->loc);
  EXPECT_EQ(ex(v), "valueof(`i)");
  exp_t m = var("m");
  // An expression that does not change is returned as the same node. The callers depend on this,
  // as they can compare pointers to learn whether anything has to be rebuilt.
  EXPECT_EQ(Omb_Parse_substitute_tags_exp(tags, m), m);
  exp_t local = Omb_Absyn_var_exp(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("n")), 0);
  // The text of the name is n in this case and the next, but one is local and the other has a
  // namespace. Neither may be taken for the parameter.
  EXPECT_EQ(Omb_Parse_substitute_tags_exp(tags, local), local);  // only relative names
  exp_t qualified = Omb_Absyn_var_exp(qual("N", "n"), 0);
  EXPECT_EQ(Omb_Parse_substitute_tags_exp(tags, qualified), qualified);

  type_t unchanged = ptr_bounded_by(var("m"));
  EXPECT_EQ(Omb_Parse_substitute_tags(tags, unchanged), unchanged);
  type_t arr = Omb_Absyn_array_type(ptr_bounded_by(var("n")), cq(), var("n"), Omb_Absyn_true_type, 5);
  auto *na = Omb_Absyn_as<Omb_Absyn_ArrayType>(Omb_Parse_substitute_tags(tags, arr));
  // Both the element type and the count mention n, so a new array node is needed, and the
  // substitution goes down into the element type. The qualifiers, the zero-termination flag and
  // its location are copied over unchanged.
  EXPECT_NE(static_cast<type_t>(na), arr);
  EXPECT_EQ(ex(na->num_elts), "valueof(`i)");
  EXPECT_EQ(ex(bound_exp(Omb_Absyn_as<Omb_Absyn_PointerType>(na->elt_type)->bounds)), "valueof(`i)");
  EXPECT_TRUE(na->tq.real_const);
  EXPECT_EQ(na->zero_term, Omb_Absyn_true_type);
  EXPECT_EQ(na->zt_loc, 5);
  type_t vt = Omb_Absyn_valueof_type(var("n"));
  EXPECT_EQ(ex(Omb_Absyn_as<Omb_Absyn_ValueofType>(Omb_Parse_substitute_tags(tags, vt))->e), "valueof(`i)");
  // Function types and other constructors are not entered.
  type_t fnt = apply(M({fn({arg("x", ptr_bounded_by(var("n")))})})).type;
  // The parameter x in this function type is bounded by n, and yet the node comes back as it was.
  // A tag does not reach into the parameters of another function type.
  EXPECT_EQ(Omb_Parse_substitute_tags(tags, fnt), fnt);
}

TEST_F(ParseDecl, TagFieldsSizeTheirStructsArrays) {
  type_t i = Omb_Absyn_var_type(tvar("`i", Omb_Kinds_ik));
  auto field = [](const char *n, type_t t) {
    return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, static_cast<exp_opt_t>(nullptr),
                                        static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr));
  };
  aggrfield_t n = field("n", Omb_Absyn_tag_type(i));
  aggrfield_t a = field("a", Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), var("n"), Omb_Absyn_false_type, 0));
  list_t<aggrfield_t> fs = L({n, a});
  Omb_Parse_tags_t tags = Omb_Parse_get_aggrfield_tags(fs);
  // Only the tag field produces a pair. The array field is passed over here, although its count
  // uses the name.
  ASSERT_EQ(Omb_List_length(tags), 1);
  EXPECT_EQ(tags->hd->f1, i);
  // The tags are gathered first and then applied to each field, which is rewritten in place. The
  // two steps use the same list, so a field may refer to a tag that is declared after it.
  Omb_List_iter_c(Omb_Parse_substitute_aggrfield_tags, tags, fs);
  EXPECT_EQ(ex(Omb_Absyn_as<Omb_Absyn_ArrayType>(a->type)->num_elts), "valueof(`i)");
  // The tag field went through the same substitution, and its type is still an application. It has
  // no count or bound naming n, so there was nothing to replace.
  EXPECT_EQ(n->type->tag, Omb_Absyn_AppType::tag_value);
  EXPECT_EQ(Omb_Parse_get_aggrfield_tags(L({a})), nullptr);
}

}  // namespace

// Tests of the lexer: token streams, numbers, literals, comments, line counting, line markers and typedef names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "flags.h"
#include "lex.h"
#include "lex_lex.h"
#include "lexing_steps.h"
#include "parse.h"
#include "position.h"
#include "run.h"
#include "string.h"
#include "warn.h"

namespace {

// A token as the tests compare it: its code and the text of its value.
using Tok = std::pair<int, std::string>;
using Toks = std::vector<Tok>;

// A string_t counts its closing NUL in size(), so the copy stops one byte early. Writing the test
// as i + 1 < n rather than i < n - 1 keeps a string of size 0 from wrapping the unsigned bound.
// NUL bytes inside the text are copied, which the string literal tests rely on.
std::string bytes_of(string_t s) {
  std::string r;
  std::size_t n = s.size();
  for (std::size_t i = 0; i + 1 < n; ++i) r += s.curr[i];  // the last byte is the NUL
  return r;
}

// Joins the namespace names with commas, outermost first: the path of a::b::c gives "a,b". A null
// list gives the empty string, which shows up as the empty brackets in "Abs[]x".
std::string path_of(list_t<var_t> p) {
  std::string r;
  for (; p; p = p->tl) r += (r.empty() ? "" : ",") + bytes_of(*p->hd);
  return r;
}

// Spells a qualified name as kind, path in brackets, then name, so one string comparison checks
// all three: "Rel[a,b]c". A tag other than the three tested prints as "Loc", so an unexpected kind
// shows up as a mismatch.
std::string qvar_text(qvar_t q) {
  const char *ns = q->ns.tag == Omb_Absyn_Rel_n_tag   ? "Rel"
                   : q->ns.tag == Omb_Absyn_Abs_n_tag ? "Abs"
                   : q->ns.tag == Omb_Absyn_C_n_tag   ? "C"
                                                      : "Loc";
  return std::string(ns) + "[" + path_of(q->ns.path) + "]" + bytes_of(*q->name);
}

// The tag decides which number is read, i or ll, so the text also proves how wide the lexer made
// the constant. The int is printed as signed even for "U" or "N", which is why 0xFFFFFFFF appears
// as "Int N -1".
std::string cnst_text(cnst_t c) {
  const char *sign = c.sign == Omb_Absyn_Signed ? "S" : c.sign == Omb_Absyn_Unsigned ? "U" : "N";
  if (c.tag == Omb_Absyn_Int_c_tag) return std::string("Int ") + sign + " " + std::to_string(c.i);
  if (c.tag == Omb_Absyn_LongLong_c_tag) return std::string("LL ") + sign + " " + std::to_string(c.ll);
  return "other constant";
}

// The value of the token just scanned, as text.
std::string value_text(int code) {
  // The scanner leaves a token's value in a global chosen by the kind of token, and the next scan
  // may overwrite it, so this must run straight after the scan. Codes without a value give "", so
  // whatever an earlier token left in those globals cannot leak into a comparison.
  switch (code) {
    case INTEGER_CONSTANT: return cnst_text(Omb_Lex_token_int);
    // The cast makes a byte of 0xFF print as 255 instead of -1 where char is signed.
    case CHARACTER_CONSTANT: return std::to_string(static_cast<unsigned char>(Omb_Lex_token_char));
    case QUAL_IDENTIFIER:
    case QUAL_TYPEDEF_NAME: return qvar_text(Omb_Lex_token_qvar);
    case IDENTIFIER:
    case TYPEDEF_NAME:
    case STRING:
    case WSTRING:
    case WCHARACTER_CONSTANT:
    case FLOATING_CONSTANT:
    case TYPE_VAR:
    case AQUAL_SHORT_CONST: return bytes_of(Omb_Lex_token_string);
    default: return "";
  }
}

// A lexer over a text, reset as for a new file. The text is also written to a
// file that becomes the diagnostics' source, so errors print as file:line.
// Standard error is captured while the lexer runs.
class Lexer {
 public:
  // The scanner's state is global, so the constructor clears the warnings, error counts, location,
  // line records and keyword tables before it makes the buffer. Building a second Lexer therefore
  // resets the state under the first, and tests must finish with one before they scan with the
  // next. A chunk below the default makes the buffer refill more often, and all_keywords at 0
  // selects the smaller keyword set.
  explicit Lexer(const std::string &text, int chunk = 4096, int all_keywords = 1) {
    path_ = temp_dir() + "/in.omp";
    write_file(path_, text);
    Omb_Warn_reset(Omb_strdup(Omb_cstring(path_.c_str())));
    Omb_Warn_num_errors = 0;
    Omb_Warn_first_error = 0;
    Omb_yylloc = YYLTYPE{};
    Omb_Lex_pos_init();
    Omb_Lex_lex_init(all_keywords);
    // The buffer keeps a raw pointer to this source and reads from it on each refill. Holding it
    // by unique_ptr keeps it at one address for as long as the Lexer lives.
    src_ = std::make_unique<ChunkedSource>(ChunkedSource{text, 0, chunk});
    lb_ = Omb_Lexing_from_function(read_chunk, src_.get());
    // Whatever stream is current is saved, which may be the capture file of another Lexer that is
    // still alive. Local objects are destroyed in reverse order, so nested captures unwind
    // correctly.
    saved_ = Omb_stderr->stream;
    capture_ = std::tmpfile();
    Omb_stderr->stream = capture_;
  }
  ~Lexer() { restore(); }

  // The next token with its value.
  Tok next() {
    // Passes the global location record, so diagnostics and the caller see the same place, and no
    // value record, because value_text reads the token globals instead.
    YYLTYPE *loc = &Omb_yylloc;
    int code = Omb_yylex(lb_, nullptr, loc);
    return {code, value_text(code)};
  }
  // Every token up to the end of input (not included).
  Toks all() {
    Toks out;
    // The bound turns a scanner that never reaches the end into a test failure instead of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
      Tok t = next();
      // Both 0 and -1 count as the end here. A NUL byte in the input also scans as 0 and a byte
      // 0xFF outside a literal as -1, so tests with such bytes must call next() a known number of
      // times instead.
      if (t.first == 0 || t.first == -1) return out;
      out.push_back(t);
    }
    ADD_FAILURE() << "no end of input";
    return out;
  }
  // What the lexer wrote on standard error so far.
  std::string errors() {
    // The stream was last written to, so it has to be flushed before it is read back. Reading on
    // to the end of the file then lets later diagnostics be written after the old ones, so the
    // result is the whole text so far and not just what is new.
    std::fflush(capture_);
    std::string r;
    std::rewind(capture_);
    // An int holds the result of fgetc so that a byte 0xFF in a message is not taken for EOF.
    for (int c; (c = std::fgetc(capture_)) != EOF;) r += static_cast<char>(c);
    return r;
  }
  // For tests that call the scanner directly with a location or value record of their own.
  lexbuf_t buffer() { return lb_; }
  const std::string &path() const { return path_; }

 private:
  // Puts the old stream back before closing the capture, so that Omb_stderr never points at a
  // closed file. Clearing capture_ makes a second call do nothing.
  void restore() {
    if (capture_) {
      Omb_stderr->stream = saved_;
      std::fclose(capture_);
      capture_ = nullptr;
    }
  }
  std::string path_;
  std::unique_ptr<ChunkedSource> src_;
  lexbuf_t lb_;
  FILE *saved_ = nullptr;
  FILE *capture_ = nullptr;
};

const char *marker = "# 1 \"t.omb\"\n";

// Adding the marker to a std::string keeps NUL bytes in the text. The tokens come back as copies,
// so they outlast the Lexer, which is gone when this returns.
Toks lex(const std::string &text, int chunk = 4096) {
  Lexer l(marker + text, chunk);
  return l.all();
}

// Enters the nested namespaces of a path and leaves them again, as the
// grammar does for a namespace declaration, so that the path exists.
void declare_namespace(std::initializer_list<const char *> path) {
  // The names nest: {"a", "b"} creates a and a::b but no b at the top. There is one leave for each
  // enter, so the current namespace ends up as it began.
  for (const char *name : path) Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_cstring(name)));
  for (std::size_t i = 0; i < path.size(); ++i) Omb_Lex_leave_namespace();
}

// ---------------------------------------------------------------------------
// Names

TEST(LexNames, QualifiedNamesAndTheirBackOff) {
  struct Case {
    const char *in;
    Toks want;
  };
  // The scanner takes the longest name it can and gives back what does not fit: for "a::b::(" it
  // keeps a::b and then returns the last :: by itself. A leading Omb or C selects the absolute or
  // C kind and is dropped from the path, while an Omb further in, as in x::Omb::y, is an ordinary
  // path element.
  const Case cases[] = {
      {"a::b", {{QUAL_IDENTIFIER, "Rel[a]b"}}},
      {"a::(", {{IDENTIFIER, "a"}, {COLON_COLON, ""}, {'(', ""}}},
      {"_a::b", {{IDENTIFIER, "_a"}, {COLON_COLON, ""}, {IDENTIFIER, "b"}}},  // must begin with a letter
      {"a::_", {{QUAL_IDENTIFIER, "Rel[a]_"}}},
      {"a::b::c", {{QUAL_IDENTIFIER, "Rel[a,b]c"}}},
      {"a::b::(", {{QUAL_IDENTIFIER, "Rel[a]b"}, {COLON_COLON, ""}, {'(', ""}}},
      {"Omb::x", {{QUAL_IDENTIFIER, "Abs[]x"}}},
      {"C::x", {{QUAL_IDENTIFIER, "C[]x"}}},
      {"Omb::A::x", {{QUAL_IDENTIFIER, "Abs[A]x"}}},
      {"x::Omb::y", {{QUAL_IDENTIFIER, "Rel[x,Omb]y"}}},
  };
  for (auto &c : cases) {
    Lexer l(marker + std::string(c.in));
    // Declared after the lexer is built, because its constructor resets the tables, and before the
    // scan, because a qualified name in an unknown namespace throws.
    declare_namespace({"a", "b"});
    declare_namespace({"x", "Omb"});
    declare_namespace({"A"});
    EXPECT_EQ(l.all(), c.want) << c.in;
  }
}

TEST(LexNames, AQualifiedNameOfAnUnknownNamespaceEndsTheScan) {
  Lexer l(std::string(marker) + "\n a::b::c");
  declare_namespace({"a"});
  EXPECT_THROW(l.next(), Omb_Binding_BindingError);
  EXPECT_EQ(l.errors(), l.path() + ":1: namespace a::b not found\n");  // reported at location 0
}

TEST(LexNames, KeywordsIdentifiersAndTypeVariables) {
  // A lone L is a plain name, as no quote follows it. A lone underscore is returned as its own
  // character code, but _U is an identifier, and \U is a third kind of token even though it shares
  // the letter.
  EXPECT_EQ(lex("int override ombrane_override catch try L `a `_b \\U _U _"), (Toks{{INT, ""},
                                                                                    {IDENTIFIER, "override"},
                                                                                    {OVERRIDE, ""},
                                                                                    {CATCH, ""},
                                                                                    {TRY, ""},
                                                                                    {IDENTIFIER, "L"},
                                                                                    {TYPE_VAR, "`a"},
                                                                                    {TYPE_VAR, "`_b"},
                                                                                    {AQUAL_SHORT_CONST, "\\U"},
                                                                                    {IDENTIFIER, "_U"},
                                                                                    {'_', ""}}));
}

TEST(LexNames, AtSignWords) {
  struct Case {
    const char *in;
    Toks want;
  };
  // A word after @ must match as a whole and in its exact case. If it does not, the scanner backs
  // off to a bare '@' and scans the word again as an identifier, so "@fatx" does not become
  // FAT_QUAL followed by x.
  const Case cases[] = {
      {"@fat", {{FAT_QUAL, ""}}},
      {"@Fat", {{'@', ""}, {IDENTIFIER, "Fat"}}},
      {"@assert__", {{ASSERT_QUAL, ""}}},
      {"@assert_false", {{ASSERT_FALSE_QUAL, ""}}},
      {"@foo", {{'@', ""}, {IDENTIFIER, "foo"}}},
      {"@fatx", {{'@', ""}, {IDENTIFIER, "fatx"}}},
      {"@ x", {{'@', ""}, {IDENTIFIER, "x"}}},
      {"@aqual aquals", {{ALIAS_QUAL, ""}, {AQUALS, ""}}},
      {"@_x", {{'@', ""}, {IDENTIFIER, "_x"}}},
  };
  for (auto &c : cases) EXPECT_EQ(lex(c.in), c.want) << c.in;
}

TEST(LexNames, SymbolNumbersFollowTheKeywords) {
  Lexer all("# 1 \"t.omb\"\nfoo _U \\U foo");
  all.all();
  // Entry 0 is the bogus name, 1 to 99 the keywords: the first name is 100.
  EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(0)), "*bogus*");
  // The second foo in the input takes no number of its own, which is why _U gets 101 and not 102.
  EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(100)), "foo");
  EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(101)), "_U");
  EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(102)), "\\U");  // a slot of its own in the trie
  EXPECT_EQ(Omb_Lex_str_index(Omb_lit("foo"), 0, 3), 100);
  EXPECT_EQ(Omb_Lex_str_index(Omb_lit("datatype"), 0, 8), 24);

  Lexer c_only("# 1 \"t.omb\"\nint datatype catch", 4096, 0);
  // With the smaller set the keywords take 1 to 54, so names begin at 55. There datatype is the
  // first name, whereas the full set has it as keyword 24. The new tables also replace those of
  // the first lexer, so its numbers mean nothing from here on.
  EXPECT_EQ(Omb_Lex_num_kws, 54);
  EXPECT_EQ(c_only.all(), (Toks{{INT, ""}, {IDENTIFIER, "datatype"}, {CATCH, ""}}));
  EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(55)), "datatype");
}

// The texts are held in chunks: numbers and texts stay right across their
// boundaries, a number beyond the last is refused as an array refuses a bad
// index, and a new table starts again after the keywords.
TEST(LexNames, ManySymbolsKeepTheirNumbersAndTexts) {
  {
    // Built only for its reset: the test adds its names through Omb_Lex_str_index and scans no
    // text. The full keyword set ends at 99, so name i must get number 100 + i.
    Lexer first("");
    const int n = 17 * Omb_Lex_symbol_chunk + 7;  // past a growth of the chunk directory
    std::vector<const char *> texts;              // the table holds the texts while it lasts
    for (int i = 0; i < n; ++i) {
      const std::string name = "n" + std::to_string(i);
      ASSERT_EQ(Omb_Lex_str_index(Omb_cstring(name.c_str()), 0, static_cast<int>(name.size())), 100 + i) << name;
      texts.push_back(Omb_Lex_get_symbol(100 + i).curr);
    }
    // Looking names up again must return their old numbers. A lookup that missed would hand out a
    // fresh one, 100 + n or higher. A step of 97 samples the range without repeating the whole
    // first loop.
    for (int i = 0; i < n; i += 97) {
      const std::string name = "n" + std::to_string(i);
      EXPECT_EQ(Omb_Lex_str_index(Omb_cstring(name.c_str()), 0, static_cast<int>(name.size())), 100 + i) << name;
    }
    // The numbers on each side of chunk borders: the first name, the last slot of chunk 0, the
    // first of chunk 1, the first of chunk 16 and the last name. The subtraction below needs each
    // of them to be at least 100, so a chunk must hold at least 101 texts.
    for (int k : {100, Omb_Lex_symbol_chunk - 1, Omb_Lex_symbol_chunk, 16 * Omb_Lex_symbol_chunk, 99 + n}) {
      EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(k)), "n" + std::to_string(k - 100)) << k;
      // Compares pointers, not characters: a text must stay at its address while the table grows,
      // because tokens and callers hold on to it.
      EXPECT_EQ(Omb_Lex_get_symbol(k).curr, texts[static_cast<std::size_t>(k - 100)]) << "the same text: " << k;
    }
    EXPECT_THROW(Omb_Lex_get_symbol(100 + n), Omb_Core_Invalid_argument);
    EXPECT_THROW(Omb_Lex_get_symbol(-1), Omb_Core_Invalid_argument);
  }
  // The same process now starts a new table. n9 had 109 in the old one and gets 100 here, and 102
  // is refused although the old table held a text under it.
  Lexer second("# 1 \"t.omb\"\nn9 foo");
  second.all();
  EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(100)), "n9");
  EXPECT_EQ(bytes_of(Omb_Lex_get_symbol(101)), "foo");
  EXPECT_THROW(Omb_Lex_get_symbol(102), Omb_Core_Invalid_argument);
}

TEST(LexNames, TrieLookupRefusesBytesBeyondTheString) {
  Lexer l("");
  // The arguments are offset and length, and their sum may not pass the characters before the NUL.
  // For "abc" the limit is 3: 0 + 4 and 2 + 2 both reach 4 and are refused, while 1 + 2 is exactly
  // 3 and passes.
  EXPECT_THROW(Omb_Lex_str_index(Omb_lit("abc"), 0, 4), Omb_Core_Impossible);
  EXPECT_THROW(Omb_Lex_str_index(Omb_lit("abc"), 2, 2), Omb_Core_Impossible);
  EXPECT_NO_THROW(Omb_Lex_str_index(Omb_lit("abc"), 1, 2));
}

TEST(LexNames, ATrieInAScopedRegionFindsItsNodesAgain) {
  Omb_Region_scope r;
  // The nodes are allocated in r, so root, ab, ac and a must not be used once the scope ends.
  trie_t root = Omb_Lex_empty_trie(r);
  trie_t ab = Omb_Lex_trie_lookup(r, root, Omb_lit("ab"), 0, 2);
  // A mark to recognise the node by later. It is still 7 after a's children are rearranged, which
  // shows that the node itself was neither copied nor replaced.
  ab->shared_str = 7;
  // A second child of 'a' turns its one child into slots; "ab" stays where it was.
  trie_t ac = Omb_Lex_trie_lookup(r, root, Omb_lit("ac"), 0, 2);
  trie_t a = Omb_Lex_trie_lookup(r, root, Omb_lit("a"), 0, 1);
  EXPECT_EQ(a->children.tag, Omb_Lex_Many_tag);
  EXPECT_NE(ab, ac);
  // Offset 1 and length 2 select "ab" out of "xab", so the walk depends on the bytes in that range
  // and not on where the string begins.
  EXPECT_EQ(Omb_Lex_trie_lookup(r, root, Omb_lit("xab"), 1, 2), ab);
  EXPECT_EQ(ab->shared_str, 7);
  // A fresh node holds 0, meaning no symbol. Symbol 0 is the bogus name, so 0 never stands for a
  // real one.
  EXPECT_EQ(ac->shared_str, 0);
  EXPECT_EQ(ac->children.tag, Omb_Lex_Zero_tag);
}

// ---------------------------------------------------------------------------
// Typedef names

qvar_t rel(const char *name) {
  // Builds an unqualified relative name: the null path leaves it to the namespace that is current
  // when it is registered or looked up.
  return Omb_new<Omb_Absyn_Qvar>(nmspace_t{Omb_Absyn_Rel_n_tag, nullptr}, Omb_new<string_t>(Omb_cstring(name)));
}

TEST(LexTypedefs, NamesFollowNamespacesAndUsing) {
  // Whether a name is a typedef is decided when its token is scanned, so the tokens are pulled one
  // at a time between the changes. Calling all() here would classify the whole text before the
  // first registration.
  Lexer l("# 1 \"t.omb\"\nT T U U N::U U U U U U N::U M::U");
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "T"}));
  Omb_Lex_register_typedef(rel("T"));
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "T"}));

  Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_lit("N")));
  // Being inside N is not enough: U stays an identifier until it is registered there.
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "U"}));
  Omb_Lex_register_typedef(rel("U"));
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "U"}));
  Omb_Lex_leave_namespace();
  EXPECT_EQ(l.next(), (Tok{QUAL_TYPEDEF_NAME, "Rel[N]U"}));
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "U"}));  // not visible after the namespace

  // Omb_Lex_enter_using changes the object it is given, so a caller must not pass a name whose
  // relative form it still needs.
  qvar_t using_n = rel("N");
  Omb_Lex_enter_using(using_n);
  EXPECT_EQ(using_n->ns.tag, Omb_Absyn_Abs_n_tag);  // rewritten to its absolute form
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "U"}));
  Omb_Lex_leave_using();
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "U"}));

  Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_lit("N")));  // entered again: its names come back
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "U"}));
  Omb_Lex_leave_namespace();
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "U"}));
  EXPECT_EQ(l.next(), (Tok{QUAL_TYPEDEF_NAME, "Rel[N]U"}));
  EXPECT_EQ(l.errors(), "");

  // A qualified name whose namespace does not exist.
  EXPECT_THROW(l.next(), Omb_Binding_BindingError);
  EXPECT_NE(l.errors().find("namespace M not found"), std::string::npos) << l.errors();
}

TEST(LexTypedefs, AbsoluteAndNestedNamespaces) {
  Lexer l("# 1 \"t.omb\"\nOmb::T Omb::A::V A::V V B::V");
  // T is registered at the top level and V in A::B. After B is left, the current namespace is A
  // for all the scans that follow.
  Omb_Lex_register_typedef(rel("T"));
  Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_lit("A")));
  Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_lit("B")));
  Omb_Lex_register_typedef(rel("V"));
  Omb_Lex_leave_namespace();
  // Inside A: the prefix Omb is dropped before the test, so Omb::A::V is A::V.
  EXPECT_EQ(l.next(), (Tok{QUAL_TYPEDEF_NAME, "Abs[]T"}));
  EXPECT_EQ(l.next(), (Tok{QUAL_IDENTIFIER, "Abs[A]V"}));  // V belongs to A::B, not to A
  EXPECT_EQ(l.next(), (Tok{QUAL_IDENTIFIER, "Rel[A]V"}));
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "V"}));
  // B is looked up from the current namespace A, so the path B reaches A::B, where V was
  // registered. The token still carries the path as it was written, Rel[B].
  EXPECT_EQ(l.next(), (Tok{QUAL_TYPEDEF_NAME, "Rel[B]V"}));
  Omb_Lex_leave_namespace();
}

TEST(LexTypedefs, ManyNamesOfANamespaceInAnyOrderAllComeBack) {
  // Registered out of order and one twice, then read back by qualified names
  // from outside and by plain names when the namespace is entered again.
  Lexer l("# 1 \"t.omb\"\nN::c N::a N::b N::d c a b d c");
  Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_lit("N")));
  // The second "a" must do no harm: registering a name twice leaves it registered. The order c, a,
  // b is not sorted, so the set cannot depend on names arriving in order.
  for (const char *n : {"c", "a", "b", "a"}) Omb_Lex_register_typedef(rel(n));
  Omb_Lex_leave_namespace();
  EXPECT_EQ(l.next(), (Tok{QUAL_TYPEDEF_NAME, "Rel[N]c"}));
  EXPECT_EQ(l.next(), (Tok{QUAL_TYPEDEF_NAME, "Rel[N]a"}));
  EXPECT_EQ(l.next(), (Tok{QUAL_TYPEDEF_NAME, "Rel[N]b"}));
  // d is not registered yet, so the answer is a plain qualified identifier. This read comes before
  // the registration below, so an answer remembered from the first reads would show up there as an
  // error.
  EXPECT_EQ(l.next(), (Tok{QUAL_IDENTIFIER, "Rel[N]d"}));
  Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_lit("N")));
  Omb_Lex_register_typedef(rel("d"));  // a name added after the set was first read
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "c"}));
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "a"}));
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "b"}));
  EXPECT_EQ(l.next(), (Tok{TYPEDEF_NAME, "d"}));
  Omb_Lex_leave_namespace();
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "c"})) << "the names stay in their namespace";
  EXPECT_EQ(l.errors(), "");
}

TEST(LexTypedefs, UsingAnAbsoluteNamespaceNeverEnteredAddsNoNames) {
  Lexer l("# 1 \"t.omb\"\nT");
  // An absolute name is accepted without a check that the namespace exists. The using still has to
  // be left afterwards, even though it added nothing.
  qvar_t q = Omb_new<Omb_Absyn_Qvar>(nmspace_t{Omb_Absyn_Abs_n_tag, nullptr}, Omb_new<string_t>(Omb_lit("Nowhere")));
  EXPECT_NO_THROW(Omb_Lex_enter_using(q));
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "T"}));
  EXPECT_NO_THROW(Omb_Lex_leave_using());
}

TEST(LexTypedefs, ExternCTurnsDialectKeywordsIntoNames) {
  Lexer l("# 1 \"t.omb\"\ndatatype try throw let new NULL catch int a::b datatype");
  declare_namespace({"a"});
  // Entered twice and left once, so C mode must be counted by depth: a simple on and off flag
  // would already be off for the tokens below.
  Omb_Lex_enter_extern_c();
  Omb_Lex_enter_extern_c();
  Omb_Lex_leave_extern_c();  // still inside the outer block
  Toks got;
  // Nine tokens, not all ten. The last datatype must stay unscanned until C mode is left, as it
  // would otherwise be classified as a name too. catch and int stay keywords even in C mode.
  for (int i = 0; i < 9; ++i) got.push_back(l.next());
  EXPECT_EQ(got, (Toks{{IDENTIFIER, "datatype"},
                       {IDENTIFIER, "try"},
                       {IDENTIFIER, "throw"},
                       {IDENTIFIER, "let"},
                       {IDENTIFIER, "new"},
                       {IDENTIFIER, "NULL"},
                       {CATCH, ""},
                       {INT, ""},
                       {QUAL_IDENTIFIER, "Rel[a]b"}}));
  // The qualified name is reported, but its token is still returned, so the parser can go on.
  EXPECT_EQ(l.errors(), "t.omb:1: qualified identifiers not allowed in C code\n");
  Omb_Lex_leave_extern_c();
  EXPECT_EQ(l.next(), (Tok{DATATYPE, ""}));
  // Nothing is left to close at this point, and an unmatched leave throws instead of passing
  // silently.
  EXPECT_THROW(Omb_Lex_leave_extern_c(), Omb_Null_Exception);
}

TEST(LexTypedefs, LexInitForgetsTypedefsAndCMode) {
  {
    Lexer l("# 1 \"t.omb\"\nT");
    // Leaves a typedef registered and a C block open on purpose. The next Lexer must start without
    // either.
    Omb_Lex_register_typedef(rel("T"));
    Omb_Lex_enter_extern_c();
  }
  Lexer l("# 1 \"t.omb\"\nT datatype");
  EXPECT_EQ(l.all(), (Toks{{IDENTIFIER, "T"}, {DATATYPE, ""}}));
}

// ---------------------------------------------------------------------------
// Numbers

TEST(LexNumbers, LongestMatchBacksOff) {
  struct Case {
    const char *in;
    Toks want;
  };
  // A prefix or an exponent counts only when a digit follows, so "0xg" backs off to 0 and "1e+x"
  // to 1. A leading 0 means octal only if no 8 or 9 occurs: 017 is 1 * 8 + 7 = 15, but 0189 is
  // read as decimal 189.
  const Case cases[] = {
      {"0xg", {{INTEGER_CONSTANT, "Int N 0"}, {IDENTIFIER, "xg"}}},
      {"1e+x", {{INTEGER_CONSTANT, "Int N 1"}, {IDENTIFIER, "e"}, {'+', ""}, {IDENTIFIER, "x"}}},
      {"08", {{INTEGER_CONSTANT, "Int N 8"}}},
      {"0189", {{INTEGER_CONSTANT, "Int N 189"}}},
      {"017", {{INTEGER_CONSTANT, "Int N 15"}}},
      {"0", {{INTEGER_CONSTANT, "Int N 0"}}},
      {"0f", {{FLOATING_CONSTANT, "0f"}}},
      {"1f", {{FLOATING_CONSTANT, "1f"}}},
      {"1.e5L", {{FLOATING_CONSTANT, "1.e5L"}}},
      {".5", {{FLOATING_CONSTANT, ".5"}}},
      {"1e-3f", {{FLOATING_CONSTANT, "1e-3f"}}},
      {"1.5.", {{FLOATING_CONSTANT, "1.5"}, {'.', ""}}},
      {"12uz", {{INTEGER_CONSTANT, "Int U 12"}, {IDENTIFIER, "z"}}},
      {"0x1fUL", {{INTEGER_CONSTANT, "Int U 31"}}},
  };
  for (auto &c : cases) EXPECT_EQ(lex(c.in), c.want) << c.in;
}

TEST(LexNumbers, ConversionSignSizeAndWidening) {
  struct Case {
    const char *in;
    const char *want;
    bool too_large;
  };
  // The upper 32 bits decide the size. If they are all zero or all one the value becomes an int
  // with the same low bits, so 2147483648 turns into -2147483648. Otherwise it becomes a long
  // long, with an error only if the suffix has a single L: 0x100000000 widens silently,
  // 0x100000000L is reported and keeps its value.
  const Case cases[] = {
      {"0xFFFFFFFF", "Int N -1", false},
      {"0x100000000", "LL N 4294967296", false},
      {"0x100000000L", "LL N 4294967296", true},
      {"0x100000000LL", "LL N 4294967296", false},
      {"0x100000000UL", "LL U 4294967296", true},
      {"2147483648", "Int N -2147483648", false},
      {"4294967295", "Int N -1", false},
      {"10u", "Int U 10", false},
      {"10UL", "Int U 10", false},
      {"10LU", "Int U 10", false},
      {"10l", "Int N 10", false},
      {"10ull", "LL U 10", false},
      {"10LLU", "LL U 10", false},
      {"10lL", "LL N 10", false},
      {"0xFFFFFFFFFFFFFFFF", "Int N -1", false},   // the upper half all ones stays an int
      {"0x1FFFFFFFFFFFFFFFF", "Int N -1", false},  // wraps at 64 bits
  };
  for (auto &c : cases) {
    Lexer l(std::string(marker) + c.in);
    Toks got = l.all();
    // An assertion, because got[0] is read next and would not exist if the scan gave no token.
    ASSERT_EQ(got.size(), 1u) << c.in;
    EXPECT_EQ(got[0], (Tok{INTEGER_CONSTANT, c.want})) << c.in;
    EXPECT_EQ(l.errors(), c.too_large ? "t.omb:1: integer constant too large\n" : "") << c.in;
  }
}

TEST(LexNumbers, DigitValues) {
  // Digits of bases up to 16 in either case are accepted: b is 11 and F is 15. The first letter
  // past f is refused.
  EXPECT_EQ(Omb_Lex_int_of_char('7'), 7);
  EXPECT_EQ(Omb_Lex_int_of_char('b'), 11);
  EXPECT_EQ(Omb_Lex_int_of_char('F'), 15);
  EXPECT_THROW(Omb_Lex_int_of_char('g'), Omb_Core_Invalid_argument);
}

// ---------------------------------------------------------------------------
// Operators and single characters

TEST(LexOperators, OperatorsAndSingleBytes) {
  struct Case {
    const char *in;
    Toks want;
  };
  // The longest operator wins, so "<<>>" is two shifts and not a < followed by <>. A prefix of an
  // operator that is none itself falls apart into single bytes: ":=" gives ':' and '=' because
  // only ":=:" is a token.
  const Case cases[] = {
      {"..", {{'.', ""}, {'.', ""}}},
      {"...", {{ELLIPSIS, ""}}},
      {":=", {{':', ""}, {'=', ""}}},
      {":=:", {{SWAP, ""}}},
      {"<>", {{LEFT_RIGHT, ""}}},
      {"->", {{PTR_OP, ""}}},
      {"<<=>>=<<>>", {{LEFT_ASSIGN, ""}, {RIGHT_ASSIGN, ""}, {LEFT_OP, ""}, {RIGHT_OP, ""}}},
      {"==!=<=>=++--", {{EQ_OP, ""}, {NE_OP, ""}, {LE_OP, ""}, {GE_OP, ""}, {INC_OP, ""}, {DEC_OP, ""}}},
      {"+=-=*=/=%=|=^=&=",
       {{ADD_ASSIGN, ""},
        {SUB_ASSIGN, ""},
        {MUL_ASSIGN, ""},
        {DIV_ASSIGN, ""},
        {MOD_ASSIGN, ""},
        {OR_ASSIGN, ""},
        {XOR_ASSIGN, ""},
        {AND_ASSIGN, ""}}},
      {"&&||::", {{AND_OP, ""}, {OR_OP, ""}, {COLON_COLON, ""}}},
      {"_ $ ` \\", {{'_', ""}, {'$', ""}, {'`', ""}, {'\\', ""}}},
      {"a #", {{IDENTIFIER, "a"}, {'#', ""}}},  // no line end: not a directive
  };
  for (auto &c : cases) EXPECT_EQ(lex(c.in), c.want) << c.in;
}

TEST(LexOperators, BytesAboveTheAsciiRangeAndNul) {
  Lexer l(std::string(marker) + "a \x80 b \xFE c");
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "a"}));
  // A byte with no token of its own is returned as a signed char: 0x80 is 128 - 256 = -128 and
  // 0xFE is 254 - 256 = -2. Both are below zero, so a loop that takes any negative code for the
  // end would stop here too early.
  EXPECT_EQ(l.next().first, -128);
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "b"}));
  EXPECT_EQ(l.next().first, -2);
  // The length is given because a plain C string would end at the NUL. l is not scanned again
  // after this, since the new Lexer resets the state they share.
  Lexer n(std::string(marker) + std::string("a\0b", 3));
  EXPECT_EQ(n.next(), (Tok{IDENTIFIER, "a"}));
  EXPECT_EQ(n.next().first, 0);
}

TEST(LexOperators, Byte255IsAnOrdinaryByteEverywhere) {
  struct Case {
    const char *in;
    Toks want;  // every token before the end of input
    const char *err;
  };
  // The literals are split after \xFF where a b follows, because a hexadecimal escape takes in
  // every hex digit it meets and would swallow the b. In the third case the byte stands between
  // two strings, which keeps them from being joined.
  const Case cases[] = {
      // Outside literals and comments it is a byte of its own, code -1 as a signed char.
      {"a\xFF"
       "b",
       {{IDENTIFIER, "a"}, {-1, ""}, {IDENTIFIER, "b"}},
       ""},
      {"\"a\xFF"
       "b\" c",
       {{STRING,
         "a\xFF"
         "b"},
        {IDENTIFIER, "c"}},
       ""},
      {"\"ab\"  \xFF\"cd\"", {{STRING, "ab"}, {-1, ""}, {STRING, "cd"}}, ""},
      {"L\"a\xFF\" c", {{WSTRING, "a\xFF"}, {IDENTIFIER, "c"}}, ""},
      {"L'\xFF' c", {{WCHARACTER_CONSTANT, "\xFF"}, {IDENTIFIER, "c"}}, ""},
      {"'\xFF' c", {{CHARACTER_CONSTANT, "255"}, {IDENTIFIER, "c"}}, ""},
      {"/* a \xFF */ c", {{IDENTIFIER, "c"}}, ""},
      {"// caf\xFF\nc", {{IDENTIFIER, "c"}}, ""},
      {"\"ab\xFF", {{STRING, "ab\xFF"}}, "t.omb:1: unterminated string\n"},
  };
  for (auto &c : cases) {
    Lexer l(std::string(marker) + c.in);
    Toks got;
    // Pulls exactly as many tokens as are expected. all() cannot be used, because the code of this
    // byte equals the end of input and would cut the list short.
    for (std::size_t i = 0; i < c.want.size(); ++i) got.push_back(l.next());
    EXPECT_EQ(got, c.want) << c.in;
    EXPECT_EQ(l.next().first, -1) << c.in << ": the end of input follows";
    EXPECT_EQ(l.errors(), c.err) << c.in;
  }
}

// ---------------------------------------------------------------------------
// Character constants

TEST(LexChars, CharacterConstants) {
  struct Case {
    const char *in;
    Toks want;
  };
  // Escapes keep the low eight bits: \777 is 511, which leaves 255, and \x141 is 321, which leaves
  // 65. Wide constants turn \n into a line feed but keep numeric escapes as written, so L'\101'
  // has four characters. An empty pair is two quote tokens when narrow and a constant with empty
  // text when wide.
  const Case cases[] = {
      {"'a' '\\n' '\\\\' '\\'' '\\\"' '\\?' '\\a'",
       {{CHARACTER_CONSTANT, "97"},
        {CHARACTER_CONSTANT, "10"},
        {CHARACTER_CONSTANT, "92"},
        {CHARACTER_CONSTANT, "39"},
        {CHARACTER_CONSTANT, "34"},
        {CHARACTER_CONSTANT, "63"},
        {CHARACTER_CONSTANT, "7"}}},
      {"'\\101' '\\0' '\\777'", {{CHARACTER_CONSTANT, "65"}, {CHARACTER_CONSTANT, "0"}, {CHARACTER_CONSTANT, "255"}}},
      {"'\\x41' '\\x141' '\\x1u'", {{CHARACTER_CONSTANT, "65"}, {CHARACTER_CONSTANT, "65"}, {CHARACTER_CONSTANT, "1"}}},
      {"'\r'", {{CHARACTER_CONSTANT, "13"}}},
      {"L'ab'", {{WCHARACTER_CONSTANT, "ab"}}},
      {"L'\\n'", {{WCHARACTER_CONSTANT, "\n"}}},
      {"L'\\101'", {{WCHARACTER_CONSTANT, "\\101"}}},
      {"L'\\x4g'", {{WCHARACTER_CONSTANT, "\\x4g"}}},
      {"L''", {{WCHARACTER_CONSTANT, ""}}},
      {"''", {{'\'', ""}, {'\'', ""}}},
  };
  for (auto &c : cases) EXPECT_EQ(lex(c.in), c.want) << c.in;
}

TEST(LexChars, BadHexadecimalEscapeIsReportedAndScanningGoesOn) {
  // \xg1 has no hex digit after the x: it is reported, gets the value 0 and is skipped up to its
  // closing quote. '\x' matches no character constant at all, so it splits into a quote, the token
  // \x and another quote, without a second error.
  Lexer l(std::string(marker) + "'\\xg1' x '\\x' y");
  EXPECT_EQ(l.all(), (Toks{{CHARACTER_CONSTANT, "0"},
                           {IDENTIFIER, "x"},
                           {'\'', ""},
                           {AQUAL_SHORT_CONST, "\\x"},
                           {'\'', ""},
                           {IDENTIFIER, "y"}}));
  EXPECT_EQ(l.errors(), "t.omb:1: bad hexadecimal escape in character constant\n");
}

TEST(LexChars, WideCharacterErrors) {
  // Both errors keep what was read: a line end closes the constant with the text so far, and an
  // unknown escape loses its backslash but keeps its letter, so scanning goes on to the closing
  // quote.
  Lexer nl(std::string(marker) + "L'a\nb");
  EXPECT_EQ(nl.all(), (Toks{{WCHARACTER_CONSTANT, "a"}, {IDENTIFIER, "b"}}));
  EXPECT_EQ(nl.errors(), "t.omb:1: wide character ends in newline\n");
  Lexer bs(std::string(marker) + "L'\\qa'");
  EXPECT_EQ(bs.all(), (Toks{{WCHARACTER_CONSTANT, "qa"}}));
  EXPECT_EQ(bs.errors(), "t.omb:1: bad character following backslash in wide character\n");
}

// ---------------------------------------------------------------------------
// Strings

TEST(LexStrings, JoiningAndEscapes) {
  struct Case {
    const char *in;
    Toks want;
  };
  // Narrow strings are joined across blanks and line ends, but a comment between them stops it,
  // and so does a change from wide to narrow. Joined wide strings keep the quotes and the L
  // between the pieces in their value, and their escapes stay as written. A backslash before a
  // line end removes both.
  const Case cases[] = {
      {"\"a\"\n\"b\"", {{STRING, "ab"}}},
      {"\"a\" \t \"b\" \"c\" x", {{STRING, "abc"}, {IDENTIFIER, "x"}}},
      {"\"a\" /* c */ \"b\"", {{STRING, "a"}, {STRING, "b"}}},
      {"L\"a\" L\"b\"", {{WSTRING, "a\" L\"b"}}},
      {"L\"a\" \"b\"", {{WSTRING, "a"}, {STRING, "b"}}},
      {"L\"a\" Lb", {{WSTRING, "a"}, {IDENTIFIER, "Lb"}}},
      {"\"a\\\nb\"", {{STRING, "ab"}}},
      {"\"a\\\r\nb\"", {{STRING, "ab"}}},
      {"\"\\n\\t\\101\\x41\\\\\\\"\"",
       {{STRING,
         "\n\t"
         "AA\\\""}}},
      {"L\"\\n\\101\\x41\"", {{WSTRING, "\\n\\101\\x41"}}},
      {"\"\"", {{STRING, ""}}},
      {"\"a\rb\"", {{STRING, "a\rb"}}},
  };
  for (auto &c : cases) EXPECT_EQ(lex(c.in), c.want) << c.in;
}

// A NUL byte in the text of a string or wide-string literal is one of its
// characters: the literal goes on to its closing quote.
TEST(LexStrings, NulBytesArePartOfTheLiteral) {
  using namespace std::string_literals;
  // The s suffix carries the length of the literal. As a const char * the input would be cut at
  // its NUL and the test would check nothing.
  EXPECT_EQ(lex("\"a\0b\" x"s), (Toks{{STRING, "a\0b"s}, {IDENTIFIER, "x"}}));
  EXPECT_EQ(lex("L\"\0\0\""s), (Toks{{WSTRING, "\0\0"s}}));
  EXPECT_EQ(lex("\"\0\" \"c\""s), (Toks{{STRING, "\0c"s}})) << "joined after a NUL";
}

TEST(LexStrings, ExpandedSpecialsKeepBackslashNAndT) {
  // The flag is global and the Lexer's constructor does not set it, so it must be put back at once
  // or later tests would see it. While it is set, \n and \t stay as two characters each, but \r
  // still becomes a carriage return.
  Omb_Lex_expand_specials = 1;
  Toks got = lex("\"a\\nb\\tc\\r\"");
  Omb_Lex_expand_specials = 0;
  EXPECT_EQ(got, (Toks{{STRING, "a\\nb\\tc\r"}}));
}

TEST(LexStrings, ErrorsAtTheLiteralsStart) {
  struct Case {
    const char *in;
    Toks want;
    const char *err;
  };
  const Case cases[] = {
      {"x\n\"ab\ncd", {{IDENTIFIER, "x"}, {STRING, "ab"}, {IDENTIFIER, "cd"}}, "t.omb:2: string ends in newline\n"},
      {"\n\"ab", {{STRING, "ab"}}, "t.omb:2: unterminated string\n"},
      {"\"a\\qb\"", {{STRING, "aqb"}}, "t.omb:1: bad character following backslash in string\n"},
      {"L\"a\\\nb\"",
       {{WSTRING, "a"}, {IDENTIFIER, "b"}, {STRING, ""}},
       "t.omb:1: bad character following backslash in string\nt.omb:1: string ends in newline\nt.omb:2: unterminated "
       "string\n"},
      {"L\"ab", {{WSTRING, "ab"}}, "t.omb:1: unterminated string\n"},
  };
  for (auto &c : cases) {
    Lexer l(std::string(marker) + c.in);
    EXPECT_EQ(l.all(), c.want) << c.in;
    EXPECT_EQ(l.errors(), c.err) << c.in;
  }
}

TEST(LexStrings, EndOfInputAfterALiteralAndBlanks) {
  // After a literal the scanner reads over blanks to look for another one to join. Meeting the end
  // of input there must still deliver the literal first, without an error, and give -1 only on the
  // next call.
  for (const char *in : {"\"ab\"", "\"ab\"  \n\t", "L\"ab\" \r\n ", "\"a\" \"b\"\n"}) {
    Lexer l(std::string(marker) + in);
    Toks got = l.all();
    ASSERT_EQ(got.size(), 1u) << in;
    EXPECT_EQ(got[0].second, "ab") << in;
    EXPECT_EQ(l.errors(), "") << in;
    EXPECT_EQ(l.next().first, -1) << in;  // the end of input stays
  }
}

// The buffer lives for the whole process; the run-wide reset puts back its
// first storage, from which its growth is watched.
TEST(LexStrings, TheBufferGrowsFromTenCharacters) {
  // Earlier tests may have grown the buffer, and the sizes expected below are worked out from the
  // first one.
  Omb_Run_reset();
  ASSERT_EQ(Omb_Lex_string_buffer.size(), 11u);  // ten characters and the NUL
  {
    Lexer l(std::string(marker) + "\"0123456789a\"");
    EXPECT_EQ(l.all(), (Toks{{STRING, "0123456789a"}}));
  }
  // Eleven characters and a NUL do not fit in 11 bytes, so the room for characters doubles from 10
  // to 20, plus one for the NUL.
  EXPECT_EQ(Omb_Lex_string_buffer.size(), 21u);
  {
    Lexer l(std::string(marker) + "\"0123456789a\" \"0123456789\" \"x\"");
    EXPECT_EQ(l.all(), (Toks{{STRING, "0123456789a0123456789x"}}));
  }
  // The joined pieces add up to 11 + 10 + 1 = 22 characters, more than the 20 there was room for,
  // so it doubles to 40 plus the NUL. The step starts from the size the block above left behind,
  // so the two blocks must stay in this order.
  EXPECT_EQ(Omb_Lex_string_buffer.size(), 41u);
}

// ---------------------------------------------------------------------------
// Comments and line counting

TEST(LexComments, NestedCommentsAndLineComments) {
  // Comments nest, so each opener needs its own closer. A slash and a star with a blank between
  // them open nothing, and a closer outside a comment is just two operator bytes.
  EXPECT_EQ(lex("/* /* */ */ x"), (Toks{{IDENTIFIER, "x"}}));
  EXPECT_EQ(lex("/* / * ** */ x"), (Toks{{IDENTIFIER, "x"}}));
  EXPECT_EQ(lex("/* a */ */"), (Toks{{'*', ""}, {'/', ""}}));
  EXPECT_EQ(lex("a // b c\nd"), (Toks{{IDENTIFIER, "a"}, {IDENTIFIER, "d"}}));
  EXPECT_EQ(lex("a /= b"), (Toks{{IDENTIFIER, "a"}, {DIV_ASSIGN, ""}, {IDENTIFIER, "b"}}));
  // The inner comment is closed but the outer is not, so depth 1 remains at the end of input. The
  // x before it is still delivered.
  Lexer l(std::string(marker) + "x\n/* /* */");
  EXPECT_EQ(l.all(), (Toks{{IDENTIFIER, "x"}}));
  EXPECT_EQ(l.errors(), "t.omb:2: unterminated comment\n");
}

// The logical line of each token.
std::vector<int> lines_of(const std::string &text) {
  // Takes the text as it is, so each case supplies its own marker. The line is read after the scan
  // of the token, so a string that spans lines reports the line it ends on. The loop stops at any
  // code of 0 or below, so the text must hold no bytes that scan as negative codes.
  Lexer l(text);
  std::vector<int> out;
  for (Tok t = l.next(); t.first > 0; t = l.next()) out.push_back(Omb_Lex_linenumber);
  return out;
}

TEST(LexLines, LineEndsOfEveryKind) {
  struct Case {
    const char *in;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"# 1 \"t.omb\"\na\nb\rc\r\nd", {1, 2, 3, 4}},
      {"# 1 \"t.omb\"\na\n\r\n\r\rb", {1, 5}},
      {"# 1 \"t.omb\"\na // x\r\nb // y\rc", {1, 2, 3}},
      {"# 1 \"t.omb\"\na /* \n \r \r\n */ b", {1, 4}},
      {"# 1 \"t.omb\"\n\"a\\\nb\" c", {2, 2}},
      {"# 1 \"t.omb\"\n\"a\"\r\n\r\"b\" c", {3, 3}},
      {"# 1 \"t.omb\"\na\n#pragma once\nb", {1, 3}},
      {"# 1 \"t.omb\"\na\n  # 7 \"t.omb\"\nb\nc", {1, 7, 8}},
      {"# 5 \"t.omb\"\r\na\r# 9\rb", {5, 9}},
  };
  for (auto &c : cases) EXPECT_EQ(lines_of(c.in), c.want) << c.in;
}

TEST(LexLines, LineOffsetsAreTheStartOfTheLastTokenHandedOver) {
  // The marker fills offsets 0 to 11, so ab starts at 12, cd at 15, ef at 18 and gh at 22.
  Lexer l("# 1 \"t.omb\"\nab cd\nef\n\ngh");
  l.all();
  pos_info_t p = Omb_Lex_pos_info;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->next, nullptr);
  EXPECT_EQ(p->linenumpos_offset, 4);
  // Slot 0: where the marker was read (before any token), then one slot per line end.
  std::vector<int> got;
  for (int i = 0; i < p->linenumpos_offset; ++i) got.push_back(p->linenumpos[i]);
  // A line end stores the start of the last token before it, not its own offset: cd gives 15, ef
  // gives 18, and the empty line repeats 18 as no token came between.
  EXPECT_EQ(got, (std::vector<int>{0, 15, 18, 18}));
  EXPECT_EQ(Omb_Lex_xlate_pos(19).f1, 4);
  EXPECT_EQ(Omb_Lex_xlate_pos(16).f1, 2);
  EXPECT_EQ(bytes_of(Omb_Lex_xlate_pos(16).f0), "\"t.omb\"");
}

TEST(LexLines, ManyLinesGrowTheOffsetArray) {
  std::string text = "# 1 \"t.omb\"\n";
  for (int i = 0; i < 100; ++i) text += "x\n";
  Lexer l(text);
  l.all();
  // One slot for the marker and one for each of the 100 line ends.
  EXPECT_EQ(Omb_Lex_pos_info->linenumpos_offset, 101);
  EXPECT_EQ(Omb_Lex_linenumber, 101);
  EXPECT_GE(Omb_Lex_pos_info->linenumpos.size(), 101u);
}

// Text without line markers is counted in the file read, under its name.
TEST(LexLines, LinesBeforeAnyMarkerBelongToTheFileRead) {
  Lexer l("a\nb\nc");
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "a"}));
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "b"}));
  EXPECT_EQ(l.next(), (Tok{IDENTIFIER, "c"}));
  EXPECT_EQ(Omb_Lex_linenumber, 3);
  ASSERT_NE(Omb_Lex_pos_info, nullptr);
  EXPECT_EQ(Omb_Lex_pos_info->next, nullptr);
  // This name comes without quotes, whereas a name taken from a marker keeps both of its own.
  EXPECT_EQ(bytes_of(Omb_Lex_pos_info->filename), bytes_of(Omb_Position_source));
  // One slot for the start of the record and two for the line ends after a and b. c has no line
  // end after it.
  EXPECT_EQ(Omb_Lex_pos_info->linenumpos_offset, 3);
}

// ---------------------------------------------------------------------------
// Line markers

int records() {
  // Counts the records from the newest back through next; Omb_Lex_pos_info is always the latest
  // one pushed.
  int n = 0;
  for (pos_info_t p = Omb_Lex_pos_info; p; p = p->next) ++n;
  return n;
}

TEST(LexMarkers, MarkersPushRecordsOnlyWhenSomethingChanges) {
  Lexer l("");
  Omb_Lex_process_directive(Omb_lit("# 7 \"a.omb\"\n"));
  EXPECT_EQ(Omb_Lex_linenumber, 7);
  ASSERT_EQ(records(), 1);
  EXPECT_EQ(bytes_of(Omb_Lex_pos_info->filename), "\"a.omb\"");  // both quotes
  EXPECT_EQ(Omb_Lex_pos_info->starting_line, 7);
  // Repeating both the line and the name pushes nothing. A change in either, as in the steps that
  // follow, adds a record.
  Omb_Lex_process_directive(Omb_lit("# 7 \"a.omb\"\n"));
  EXPECT_EQ(records(), 1);
  Omb_Lex_process_directive(Omb_lit("# 7 \"b.omb\"\n"));
  EXPECT_EQ(records(), 2);

  // A marker without a name takes over the name of the record before it, here b.omb.
  Omb_Lex_process_directive(Omb_lit("# 9\n"));
  EXPECT_EQ(Omb_Lex_linenumber, 9);
  ASSERT_EQ(records(), 3);
  EXPECT_EQ(bytes_of(Omb_Lex_pos_info->filename), "\"b.omb\"");
  Omb_Lex_process_directive(Omb_lit("# 9\n"));
  EXPECT_EQ(records(), 3);
  // A directive that is no marker just ends a line, 9 to 10 and then 10 to 11. That holds for the
  // #line form too: its 40 is ignored.
  Omb_Lex_process_directive(Omb_lit("#pragma once\n"));
  EXPECT_EQ(Omb_Lex_linenumber, 10);
  Omb_Lex_process_directive(Omb_lit("#line 40\n"));
  EXPECT_EQ(Omb_Lex_linenumber, 11);
  EXPECT_EQ(records(), 3);
}

TEST(LexMarkers, NamesOfMarkers) {
  Lexer l("");
  Omb_Lex_process_directive(Omb_lit("# 3\n"));
  EXPECT_EQ(bytes_of(Omb_Lex_pos_info->filename), "");  // no record before: the empty name
  Omb_Lex_process_directive(Omb_lit("# 4 \"dir/x.omb\" 1 3\n"));
  EXPECT_EQ(bytes_of(Omb_Lex_pos_info->filename), "\"dir/x.omb\"");
  // With this flag on, the directory is cut from the name but the quotes stay. It is global, so it
  // is switched off again right after the one call that needs it.
  Omb_Flags_compile_for_boot = 1;
  Omb_Lex_process_directive(Omb_lit("# 5 \"dir/sub/y.omb\"\n"));
  Omb_Flags_compile_for_boot = 0;
  EXPECT_EQ(bytes_of(Omb_Lex_pos_info->filename), "\"y.omb\"");
  // A name longer than the scan buffer is cut, never written past it.
  std::string long_name = "# 6 \"" + std::string(300, 'n') + "\"\n";
  Omb_Lex_process_directive(Omb_cstring(Omb_strdup(Omb_cstring(long_name.c_str())).curr));
  EXPECT_EQ(Omb_Lex_linenumber, 6);
  EXPECT_LT(bytes_of(Omb_Lex_pos_info->filename).size(), 101u);
}

TEST(LexMarkers, TranslationThroughTheRecords) {
  Lexer l("# 1 \"a.omb\"\nx\ny\n# 20 \"b.omb\"\nz\nw");
  l.all();
  auto at = [](int off) {
    auto p = Omb_Lex_xlate_pos(off);
    return bytes_of(p.f0) + ":" + std::to_string(p.f1);
  };
  // A record covers the offsets from the last token before its marker on.
  EXPECT_EQ(at(12), "\"a.omb\":1");
  EXPECT_EQ(at(13), "\"a.omb\":2");
  EXPECT_EQ(at(14), "\"b.omb\":20");
  EXPECT_EQ(at(29), "\"b.omb\":20");
  EXPECT_EQ(at(32), "\"b.omb\":21");
  Omb_Lex_pos_init();
  EXPECT_EQ(at(5), ":0");
  EXPECT_EQ(Omb_Lex_linenumber, 1);
}

// ---------------------------------------------------------------------------
// Buffers and locations

TEST(LexBuffer, RefillsAtAnyPointGiveTheSameTokens) {
  const std::string text =
      "# 1 \"t.omb\"\n"
      "namespace N { typedef int T; }\n"
      "static int f(int *@notnull x, `a y) {\n"
      "  /* nested /* comment */ here */ return x->y <<= 0x1fUL + 1.5e3f;\n"
      "  s = \"ab\" \"cd\\n\" L\"w\" L\"x\"; c = '\\x41' + L'ab' + '\\101';\n"
      "  a::b::c = Omb::d; // end\n"
      "}\n";
  Lexer whole(text);
  declare_namespace({"a", "b"});
  // Scanned to the end before any other Lexer is built, as each new one resets the state they
  // share. From here on only this list is used.
  Toks want = whole.all();
  // Guards the comparisons below: two scans that both stopped early would agree and prove nothing.
  ASSERT_GT(want.size(), 40u);
  // Small chunks force a refill inside names, operators, escapes and comments, so a token must
  // survive the buffer being moved or filled while it is half read.
  for (int chunk : {1, 2, 3, 7}) {
    Lexer l(text, chunk);
    declare_namespace({"a", "b"});
    EXPECT_EQ(l.all(), want) << "chunk " << chunk;
    EXPECT_EQ(l.errors(), "");
  }
}

TEST(LexBuffer, LocationsOfTokens) {
  Lexer l("# 1 \"t.omb\"\nab \"x\" \"y\" ;");
  YYLTYPE loc = {};
  // Views the location as plain ints: index 1 is the start offset and index 3 the end offset. The
  // scanner writes 0 to the others checked here.
  int *w = reinterpret_cast<int *>(&loc);
  EXPECT_EQ(Omb_yylex(l.buffer(), nullptr, &loc), IDENTIFIER);
  EXPECT_EQ(w[1], 12);
  EXPECT_EQ(w[3], 14);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[2], 0);
  EXPECT_EQ(w[4], 0);
  // A joined string ends where the joining scan stopped: start and end equal.
  EXPECT_EQ(Omb_yylex(l.buffer(), nullptr, &loc), STRING);
  // The strings take up 15 to 17 and 19 to 21. The scanner goes on over the blank at 22 in search
  // of another string and stops at the semicolon, 23.
  EXPECT_EQ(w[1], 23);
  EXPECT_EQ(w[3], 23);
  // The global location is filled as well, although the caller passed a record of its own.
  EXPECT_EQ(reinterpret_cast<int *>(&Omb_yylloc)[1], 23);
  EXPECT_EQ(Omb_yylex(l.buffer(), nullptr, &loc), ';');
  EXPECT_EQ(w[1], 23);
  EXPECT_EQ(w[3], 24);
}

TEST(LexValues, TheValueRecordKeepsTheLastValuedToken) {
  Lexer l(std::string(marker) + "abc ; int 42 ; 'x' while a::b \"s\" L'w' 1.5 `t");
  declare_namespace({"a"});
  // Starts without a value, so a token that has one must be scanned before any getter reads it.
  YYSTYPE v;
  YYLTYPE loc = {};
  auto next = [&] { return Omb_yylex(l.buffer(), &v, &loc); };
  ASSERT_EQ(next(), IDENTIFIER);
  EXPECT_EQ(bytes_of(Omb_yyget_String_tok(v)), "abc");
  ASSERT_EQ(next(), ';');
  // Punctuation and keywords write nothing to the record, so it still shows the last token that
  // had a value. A parser must therefore look at the code before it trusts the value.
  EXPECT_EQ(bytes_of(Omb_yyget_String_tok(v)), "abc");  // untouched
  ASSERT_EQ(next(), INT);
  EXPECT_EQ(bytes_of(Omb_yyget_String_tok(v)), "abc");
  ASSERT_EQ(next(), INTEGER_CONSTANT);
  EXPECT_EQ(cnst_text(Omb_yyget_Int_tok(v)), "Int N 42");
  ASSERT_EQ(next(), ';');
  EXPECT_EQ(cnst_text(Omb_yyget_Int_tok(v)), "Int N 42");
  ASSERT_EQ(next(), CHARACTER_CONSTANT);
  EXPECT_EQ(Omb_yyget_Char_tok(v), 'x');
  ASSERT_EQ(next(), WHILE);
  EXPECT_EQ(Omb_yyget_Char_tok(v), 'x');
  ASSERT_EQ(next(), QUAL_IDENTIFIER);
  EXPECT_EQ(qvar_text(Omb_yyget_QualId_tok(v)), "Rel[a]b");
  // A string, a wide character, a floating constant and a type variable all hand over their text
  // through the same string member.
  for (const char *want : {"s", "w", "1.5", "`t"}) {
    next();
    EXPECT_EQ(bytes_of(Omb_yyget_String_tok(v)), want);
  }
}

// ---------------------------------------------------------------------------
// The fast roads against the general ones, on random input

// Text for the scanner built from pieces that reach most of its states:
// names, keywords, numbers, literals and their escapes, comments, markers,
// operators, line ends, and the byte 255.
std::string random_text(std::mt19937 &rng, int pieces) {
  // Many pieces are only parts of tokens, so neighbours combine by chance: "1.", "e+" and "5e3"
  // together make a number with an exponent, and a lone quote opens a literal that may never
  // close. That drives the scanner into its back-off and error states.
  static const char *const bits[] = {
      "a",     "Lx",  "L",     "_",    "_b",  "::",      ":",     "`t",          "\\q", "@fat", "@x",  "0",
      "0x1f",  "08",  "017UL", "9",    "1.",  "e+",      "5e3",   ".5",          "f",   "==",   "<<=", "->",
      "...",   ":=:", "/*",    "*/",   "//",  "\"",      "\\",    "'",           "L'",  "L\"",  "\\n", "\\x4",
      "\\101", " ",   "\t",    "\n",   "\r",  "\r\n",    "#",     "# 3 \"f\"\n", "+",   "-",    "*",   "/",
      "(",     ";",   "\xff",  "\x80", "int", "typedef", "while", "T",           "N",   "z9"};
  std::string s;
  for (int i = 0; i < pieces; ++i) s += bits[rng() % std::size(bits)];
  return s;
}

TEST(LexFastPaths, DenseAutomatonAndItsCodeMatchThePackedTablesFromEveryStartState) {
  // A fixed seed and the raw output of mt19937 give the same texts on every platform, so a failure
  // can be repeated. The library's distributions would not promise that.
  std::mt19937 rng(4105);
  auto dense = [](int state, lexbuf_t lb) { return Omb_Lexing_dense_engine(Omb_Lex_lex_dense_tables, state, lb); };
  auto direct = [](int state, lexbuf_t lb) { return Omb_Lex_lex_direct_engine(state, lb); };
  auto packed = [](int state, lexbuf_t lb) { return Omb_Lex_lex_engine(state, lb); };
  for (int trial = 0; trial < 600; ++trial) {
    std::string text = random_text(rng, 1 + static_cast<int>(rng() % 30));
    int chunk = 1 + static_cast<int>(rng() % 9);
    // Runs the whole text from each start state in turn, because comments and literals are scanned
    // from states of their own. The packed engine's steps are the reference, and the other two
    // must match them step by step, not just in the final token.
    for (int start = 0; start <= Omb_Lex_comment_start; ++start) {
      std::vector<EngineStep> want = run_engine(packed, start, text, chunk);
      ASSERT_EQ(run_engine(dense, start, text, chunk), want)
          << "dense, start state " << start << ", chunk " << chunk << ", text '" << text << "'";
      ASSERT_EQ(run_engine(direct, start, text, chunk), want)
          << "as code, start state " << start << ", chunk " << chunk << ", text '" << text << "'";
    }
  }
  // A state outside the automaton fails the bound on every road.
  lexbuf_t lb = Omb_Lexing_from_string(Omb_lit("x"));
  // ~100000 is -100001, far outside the states, so both engines must throw before they index their
  // tables with it.
  EXPECT_THROW(direct(~100000, lb), Omb_Array_bounds);
  EXPECT_THROW(dense(~100000, lb), Omb_Array_bounds);
}

// The symbol cache and the cached typedef answers against the tables of
// record: every name's value is the text of the symbol its trie node holds,
// numbers are handed out in order of first appearance after the keywords,
// and a name is TYPEDEF_NAME exactly when the typedef-name trie holds it,
// while typedefs are registered and namespaces entered and left between
// tokens, and the lexer is reset between files.
TEST(LexFastPaths, NamesAgreeWithTheTrieAcrossTypedefChanges) {
  std::mt19937 rng(4106);
  const char *const words[] = {"a",
                               "b",
                               "ab",
                               "abc",
                               "T",
                               "U",
                               "x1",
                               "x12",
                               "_q",
                               "int",
                               "typedef",
                               "wh",
                               "whil",
                               "while_",
                               "aVeryLongName_1",
                               "aVeryLongName_2",
                               "aVeryLongName_12",
                               "N",
                               "catch",
                               "datatype"};
  for (int file = 0; file < 6; ++file) {
    std::string text = marker;
    for (int i = 0; i < 400; ++i) text += std::string(words[rng() % std::size(words)]) + (rng() % 5 ? " " : "\n");
    // Files 2 and 5 use the smaller keyword set, so there datatype is a name and the numbering
    // starts lower. The chunk size varies from 1 to 64 so that names are also cut by refills.
    Lexer l(text, 1 + static_cast<int>(rng() % 64), file % 3 != 2);
    std::map<std::string, int> numbers;
    // Read after the Lexer is built, since its reset sets the count: the first name is 100 with
    // the full set and 55 with the smaller one.
    int next_number = Omb_Lex_num_kws + 1;
    int open_namespaces = 0;
    for (;;) {
      // Before each token there is one chance in sixteen for each of three changes. They must fall
      // between tokens, as an answer cached for a name is right only until the typedefs or the
      // namespace change.
      switch (rng() % 16) {
        case 0:
          // Picks from the first eight words, none of which is a keyword. The name goes into
          // whatever namespace is current, so it may stop being a typedef when that namespace is
          // left.
          Omb_Lex_register_typedef(Omb_new<Omb_Absyn_Qvar>(nmspace_t{Omb_Absyn_Rel_n_tag, nullptr},
                                                           Omb_new<string_t>(Omb_cstring(words[rng() % 8]))));
          break;
        case 1:
          Omb_Lex_enter_namespace(Omb_new<string_t>(Omb_lit("N")));
          ++open_namespaces;
          break;
        case 2:
          // Leaves only what this loop entered. Namespaces still open at the end of a file are
          // dropped by the next Lexer's reset.
          if (open_namespaces > 0) {
            Omb_Lex_leave_namespace();
            --open_namespaces;
          }
          break;
        default: break;
      }
      YYLTYPE loc = {};
      int code = Omb_yylex(l.buffer(), nullptr, &loc);
      if (code <= 0) break;
      // Cuts the name out of the text by the token's offsets, so the expected spelling does not
      // depend on the value under test.
      std::string lexeme =
          text.substr(static_cast<std::size_t>(reinterpret_cast<int *>(&loc)[1]),
                      static_cast<std::size_t>(reinterpret_cast<int *>(&loc)[3] - reinterpret_cast<int *>(&loc)[1]));
      // The lookup adds a missing node, with shared_str at 0, so the assertion below is what
      // proves the scanner had already entered the name.
      trie_t node = Omb_Lex_trie_lookup(Omb_Lex_ids_trie->region, Omb_Lex_ids_trie->t, Omb_cstring(lexeme.c_str()), 0,
                                        static_cast<int>(lexeme.size()));
      ASSERT_NE(node->shared_str, 0) << lexeme << " was interned";
      if (node->shared_str > Omb_Lex_num_kws) {
        // emplace keeps the number from the first time a name was seen. The expected number moves
        // on only for a new name, so a repeated one must come back with its old number and leave
        // no gap.
        auto [it, fresh] = numbers.emplace(lexeme, next_number);
        if (fresh) ++next_number;
        EXPECT_EQ(node->shared_str, it->second) << lexeme << ": numbers follow first appearance";
      }
      if (code != IDENTIFIER && code != TYPEDEF_NAME) continue;
      // Compares pointers: the token must share the text of the symbol table instead of holding a
      // copy with the same characters.
      EXPECT_EQ(Omb_Lex_token_string.curr, Omb_Lex_get_symbol(node->shared_str).curr) << lexeme;
      EXPECT_EQ(bytes_of(Omb_Lex_token_string), lexeme);
      var_t name = Omb_new<string_t>(Omb_Lex_token_string);
      // Asks the tables directly, under the same namespace as the scan. This has to happen before
      // the loop comes round, because the next change could alter the right answer.
      EXPECT_EQ(code == TYPEDEF_NAME, Omb_Lex_is_typedef(nullptr, name)) << lexeme << " in file " << file;
    }
  }
}

}  // namespace

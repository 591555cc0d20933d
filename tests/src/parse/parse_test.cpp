// Parser tests: the driver with the real tables over scripted token streams (messages, recovery, stack growth), token names, semantic values and the build-time automaton check.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "absynpp.h"
#include "child.h"
#include "flags.h"
#include "lex.h"
#include "parse.h"
#include "parse_decl.h"
#include "parse_errors.h"
#include "position.h"
#include "warn.h"

namespace {

// ---------------------------------------------------------------------------
// Scripted token streams: words separated by blanks, each a terminal name as
// the tables spell it (INT, ';', IDENTIFIER), a name with its text
// (IDENTIFIER=x, INTEGER_CONSTANT=7, QUAL_IDENTIFIER=N::x), or a number (a raw
// token code). Tokens lie one after the other from offset 1, one character
// apart. A token that carries a value gets the one the lexer would give it,
// with a plain default when the script names none; the others leave the
// pending value as it was, as the lexer does.

struct Tok {
  int code;
  std::string text;
};

std::vector<Tok> script;
std::size_t script_pos = 0;
int lexer_calls = 0;

int code_of(const std::string &name) {
  for (int code = 0; code <= Omb_yymaxutok; ++code) {
    int sym = Omb_yytranslate[code];
    if (sym > 2 && name == Omb_yytname[sym]) return code;
  }
  ADD_FAILURE() << "no token named " << name;
  return 0;
}

// The text of a value token whose script gives none.
std::string default_text(int code) {
  switch (code) {
    case IDENTIFIER: return "x";
    case TYPEDEF_NAME: return "t";
    case TYPE_VAR: return "`a";
    case INTEGER_CONSTANT: return "0";
    case FLOATING_CONSTANT: return "0.0";
    case CHARACTER_CONSTANT: return "c";
    case QUAL_IDENTIFIER: return "N::x";
    case QUAL_TYPEDEF_NAME: return "N::t";
    default: return "";
  }
}

void set_script(const std::string &words) {
  script.clear();
  script_pos = 0;
  lexer_calls = 0;
  std::istringstream in(words);
  std::string w;
  while (in >> w) {
    std::size_t eq = w[0] == '\'' ? std::string::npos : w.find('=', 1);
    std::string name = eq == std::string::npos ? w : w.substr(0, eq);
    int code = (name[0] >= '0' && name[0] <= '9') ? std::stoi(name) : code_of(name);
    std::string text = eq == std::string::npos ? default_text(code) : w.substr(eq + 1);
    script.push_back({code, text});
  }
}

string_t heap_string(const std::string &text) {
  string_t s = Omb_Core_new_string(static_cast<unsigned>(text.size() + 1));
  text.copy(s.check(text.size() + 1), text.size());
  return s;
}

// "A::B::x" as the lexer scans it: a relative path and a name.
qvar_t qvar_of(const std::string &text) {
  list_t<var_t> path = nullptr, *tail = &path;
  std::size_t from = 0, sep;
  while ((sep = text.find("::", from)) != std::string::npos) {
    *tail = Omb_List_cons<var_t>(Omb_new<string_t>(heap_string(text.substr(from, sep - from))), nullptr);
    tail = &(*tail)->tl;
    from = sep + 2;
  }
  return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(path), Omb_new<string_t>(heap_string(text.substr(from))));
}

// Leaves the token's value where the lexer leaves it: in its global and, for
// the tokens that carry one, in the pending value.
void give_value(const Tok &t, YYSTYPE *yylval) {
  switch (t.code) {
    case INTEGER_CONSTANT:
      Omb_Lex_token_int = Omb_Absyn_Int_c(Omb_Absyn_None, std::stoi(t.text));
      *yylval = Omb_Int_tok(Omb_Lex_token_int);
      break;
    case CHARACTER_CONSTANT:
      Omb_Lex_token_char = t.text.empty() ? '\0' : t.text[0];
      *yylval = Omb_Char_tok(Omb_Lex_token_char);
      break;
    case QUAL_IDENTIFIER:
    case QUAL_TYPEDEF_NAME:
      Omb_Lex_token_qvar = qvar_of(t.text);
      *yylval = Omb_QualId_tok(Omb_Lex_token_qvar);
      break;
    default:
      if (Omb_Lex_has_string_value(t.code)) {
        Omb_Lex_token_string = heap_string(t.text);
        *yylval = Omb_String_tok(Omb_Lex_token_string);
      }
      break;
  }
}

int scripted_lexer(lexbuf_t, YYSTYPE *yylval, YYLTYPE *yylloc) {
  ++lexer_calls;
  int offset = static_cast<int>(script_pos) + 1;
  yylloc->first_line = offset;
  yylloc->last_line = offset + 1;
  Omb_yylloc.first_line = offset;
  Omb_yylloc.last_line = offset + 1;
  if (script_pos >= script.size()) return 0;
  const Tok &t = script[script_pos++];
  give_value(t, yylval);
  return t.code;
}

// Parses a script as a file is parsed: the lexer's tables are set up afresh
// for it (the actions enter namespaces, extern "C" blocks and typedef names
// there) and set up again afterwards.
int parse(const std::string &words) {
  set_script(words);
  Omb_Lex_lex_init(1);
  Omb_Region_scope yyr;
  int result = Omb_Parse_yyparse_from(yyr, nullptr, scripted_lexer);
  Omb_Lex_lex_init(1);
  return result;
}

// parse, with an exception that escapes the driver turned into a failure
// naming it (and its text, for the exceptions that carry one); -1 then.
int parse_reporting(const std::string &words) {
  try {
    return parse(words);
  } catch (const Omb_Core_Failure &e) {
    ADD_FAILURE() << e.name << " \"" << e.msg.curr << "\" raised by the actions of " << words;
  } catch (const Omb_Core_Impossible &e) {
    ADD_FAILURE() << e.name << " \"" << e.msg.curr << "\" raised by the actions of " << words;
  } catch (const Omb_Exn &e) {
    ADD_FAILURE() << e.name << " raised from " << e.where.file_name() << ":" << e.where.line() << " by " << words;
  }
  return -1;
}

// The messages of the errors reported on standard error, without their locations.
std::vector<std::string> messages_of(const std::string &err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::size_t colon = line.find(": ");
    out.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return out;
}

struct Outcome {
  int result = -1;
  std::vector<std::string> messages;
};

// Makes a source file for the diagnostics to render their locations from.
void use_scripted_source() {
  std::string path = temp_dir() + "/scripted.omp";
  write_file(path, "# 1 \"scripted.omb\"\n" + std::string(64, '\n'));
  string_t name = Omb_Core_new_string(static_cast<unsigned>(path.size() + 1));
  path.copy(name.check(path.size()), path.size());
  Omb_Warn_reset(name);
}

// Parses in a child process, so that the diagnostics can be read back.
Outcome parse_apart(const std::string &words) {
  ChildResult r = run_in_child([&] {
    use_scripted_source();
    return parse(words);
  });
  Outcome o;
  o.result = r.status;
  o.messages = messages_of(r.err);
  return o;
}

// ---------------------------------------------------------------------------
// Accepting

template <class T>
int length_of(list_t<T> l) {
  int n = 0;
  for (; l != nullptr; l = l->tl) ++n;
  return n;
}

TEST(ParseDriver, AcceptsProgramsAndReadsNoTokenPastEndOfInput) {
  struct Case {
    const char *tokens;
    int declarations;  // top-level declarations stored by the start rule
    int entries;       // constraint-file entries stored by the start rule
  };
  const Case cases[] = {
      {"", 0, 0},                      // empty file: the empty translation unit
      {"INT IDENTIFIER=x ';'", 1, 0},  // one declaration
      {"NAMESPACE IDENTIFIER=N '{' INT IDENTIFIER=x ';' '}' INT IDENTIFIER=y ';'", 2, 0},
      {"IDENTIFIER=f '(' ')' '{' RETURN INTEGER_CONSTANT=1 ';' '}' ';' IDENTIFIER=g '(' ')' '{' '}'", 2, 0},
      {"INT IDENTIFIER=v '=' '(' '(' IDENTIFIER=a '+' INTEGER_CONSTANT=2 ')' '*' IDENTIFIER=b ')' ';'", 1, 0},
      // A constraint file: a variable with its origin and one constraint.
      {"TYPE_VAR=`v_PTRBND_1 STRING=a.omb:3 ',' STRING=true '(' STRING=a.omb:4 '=' '(' TYPE_VAR=`v_PTRBND_1 ',' "
       "STRING=@fat ')' ')'",
       0, 1},
  };
  for (const Case &c : cases) {
    use_scripted_source();
    Omb_Parse_parse_result = nullptr;
    Omb_Parse_constraint_graph = nullptr;
    EXPECT_EQ(parse_reporting(c.tokens), 0) << c.tokens;
    EXPECT_FALSE(Omb_Warn_error_p()) << "no error reported: " << c.tokens;
    EXPECT_EQ(length_of(Omb_Parse_parse_result), c.declarations) << c.tokens;
    EXPECT_EQ(length_of(Omb_Parse_constraint_graph), c.entries) << c.tokens;
    EXPECT_EQ(script_pos, script.size()) << c.tokens;
    EXPECT_EQ(lexer_calls, static_cast<int>(script.size()) + 1) << "end of input read once: " << c.tokens;
  }
}

// An exception raised by an action leaves the driver unchanged, the driver's
// region goes with it, and the next parse starts afresh.
TEST(ParseDriver, ExceptionsOfActionsPassThroughAndReleaseTheRegion) {
  ChildResult r = run_in_child([] {
    use_scripted_source();
    try {
      parse(
          "TYPE_VAR=`w_PTRBND_2 STRING=p ',' STRING=no '(' STRING=q '<' '(' TYPE_VAR=`w_PTRBND_2 ',' "
          "STRING=@wide ')' ')'");
      return 2;
    } catch (const Omb_Parse_Exit &) {
    }
    if (Omb_Region_innermost() != nullptr) return 3;
    return parse("INT IDENTIFIER=x ';'") == 0 && length_of(Omb_Parse_parse_result) == 1 ? 7 : 4;
  });
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_EQ(messages_of(r.err), std::vector<std::string>{"Unknown type constant:: @wide"});
}

// ---------------------------------------------------------------------------
// Messages: the table by state and token, and the default texts

TEST(ParseErrors, MessageChoiceByStateAndToken) {
  struct Case {
    const char *tokens;
    const char *message;
  };
  const Case cases[] = {
      // After a declarator list: an identifier has its own entry ...
      {"INT IDENTIFIER=x IDENTIFIER=y ';'", "undeclared type or missing comma  (found y instead)"},
      // ... and any other token takes the last entry of the state.
      {"INT IDENTIFIER=x INTEGER_CONSTANT ';'", "missing ';'  (found INTEGER_CONSTANT instead)"},
      {"INT IDENTIFIER=x", "missing ';'  (found end-of-file instead)"},
      // A state whose only entry is for end of input: the entry wins for every token.
      {"IDENTIFIER=f '(' ')' '{'", "missing '}'  (found end-of-file instead)"},
      {"IDENTIFIER=f '(' ')' '{' ']'", "missing '}'  (found ']' instead)"},
      // An entry for one token, reached with that token.
      {"INT IDENTIFIER=x '=' IDENTIFIER=g '(' IDENTIFIER=a ',' ')' ';'",
       "extra ',' or missing argument  (found ')' instead)"},
      {"NAMESPACE ';'", "expecting IDENTIFIER  (found ';' instead)"},
  };
  for (const Case &c : cases) {
    Outcome o = parse_apart(c.tokens);
    ASSERT_FALSE(o.messages.empty()) << c.tokens;
    EXPECT_EQ(o.messages[0], c.message) << c.tokens;
  }
}

TEST(ParseErrors, DefaultTextsListUpToFourExpectedTokens) {
  struct Case {
    const char *tokens;
    const char *message;
  };
  const Case cases[] = {
      // One explicit token in the state.
      {"TYPEOF ';'", "parse error, expecting `'('' (found ';' instead)"},
      // Two.
      {"IDENTIFIER=f '(' ')' '{' FALLTHRU ']'", "parse error, expecting `';'' or `'('' (found ']' instead)"},
      // Three.
      {"INT IDENTIFIER=y '=' OFFSETOF '(' INT ',' IDENTIFIER=a '.' ']'",
       "parse error, expecting `IDENTIFIER' or `INTEGER_CONSTANT' or `TYPEDEF_NAME' (found ']' instead)"},
      // Four, in the order of their symbols.
      {"EXTERN STRING=C '{' '}' HIDE '{' ';'",
       "parse error, expecting `IDENTIFIER' or `TYPEDEF_NAME' or `QUAL_IDENTIFIER' or `QUAL_TYPEDEF_NAME' (found ';' "
       "instead)"},
      // Five or more: the bare text.
      {"TYPE_VAR STRING ',' STRING '(' STRING '^' '(' ';'", "parse error (found ';' instead)"},
      {"TYPE_VAR STRING ',' STRING '(' STRING ';'", "parse error (found ';' instead)"},
  };
  for (const Case &c : cases) {
    Outcome o = parse_apart(c.tokens);
    ASSERT_FALSE(o.messages.empty()) << c.tokens;
    EXPECT_EQ(o.messages[0], c.message) << c.tokens;
  }
}

TEST(ParseErrors, ATokenCodeAboveTheNamedOnesIsAnErrorWithoutFoundText) {
  Outcome o = parse_apart("500");
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_EQ(o.messages[0], "parse error ");
  o = parse_apart("NAMESPACE 401");
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_EQ(o.messages[0], "expecting IDENTIFIER  ");
}

TEST(ParseErrors, DebugSwitchPrintsStateAndTokenAndEnds) {
  ChildResult r = run_in_child([] {
    Omb_Flags_print_parser_state_and_token = 1;
    parse("INT IDENTIFIER=x ']'");
    return 0;
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("parse error: state [", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("], token [93]\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(ParseErrors, EveryTableEntryNamesAStateAndAToken) {
  ASSERT_EQ(Omb_ParseErrors_msg_count, 104);
  for (int i = 0; i < Omb_ParseErrors_msg_count; ++i) {
    const Omb_ParseErrors_entry &e = Omb_ParseErrors_msg_table[i];
    EXPECT_GE(e.state, 0) << i;
    EXPECT_LT(e.state, Omb_yynstates) << i;
    EXPECT_TRUE(e.token == -1 || (e.token >= 0 && e.token <= Omb_yymaxutok)) << i;
  }
}

// ---------------------------------------------------------------------------
// Recovery

TEST(ParseRecovery, ErrorsAreReportedOncePerBurst) {
  struct Case {
    const char *tokens;
    int result;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      // An error in the first declaration; the later ones parse.
      {"INT IDENTIFIER=x INTEGER_CONSTANT ';' INT IDENTIFIER=y ';' INT IDENTIFIER=z ';'",
       0,
       {"missing ';'  (found INTEGER_CONSTANT instead)"}},
      // A second error two tokens after recovery is not reported.
      {"INT IDENTIFIER=x INTEGER_CONSTANT ';' INT ']' ';' INT IDENTIFIER=z ';'",
       0,
       {"missing ';'  (found INTEGER_CONSTANT instead)"}},
      // Three tokens shifted after recovery: the next error is reported again.
      {"INT IDENTIFIER=x INTEGER_CONSTANT ';' INT IDENTIFIER=y ';' INT IDENTIFIER=z INTEGER_CONSTANT ';'",
       0,
       {"missing ';'  (found INTEGER_CONSTANT instead)", "missing ';'  (found INTEGER_CONSTANT instead)"}},
      // Recovering at end of input inside a block aborts the parse.
      {"NAMESPACE IDENTIFIER=N '{' INT IDENTIFIER=x", 1, {"missing ';'  (found end-of-file instead)"}},
      // At file level the broken declaration is dropped and the parse accepted.
      {"INT IDENTIFIER=x", 0, {"missing ';'  (found end-of-file instead)"}},
  };
  for (const Case &c : cases) {
    Outcome o = parse_apart(c.tokens);
    EXPECT_EQ(o.result, c.result) << c.tokens;
    EXPECT_EQ(o.messages, c.messages) << c.tokens;
  }
}

// ---------------------------------------------------------------------------
// Stack growth and overflow

std::string nested_parentheses(int depth) {
  std::string s = "INT IDENTIFIER=v '=' ";
  for (int i = 0; i < depth; ++i) s += "'(' ";
  s += "INTEGER_CONSTANT ";
  for (int i = 0; i < depth; ++i) s += "')' ";
  return s + "';'";
}

TEST(ParseStacks, GrowWellPastTenThousandEntries) {
  // Each top-level declaration keeps one entry until the end of its block,
  // so many declarations need deep stacks, as does deep nesting.
  std::string many;
  for (int i = 0; i < 12000; ++i) many += "INT IDENTIFIER=x ';' ";
  EXPECT_EQ(parse(many), 0);
  EXPECT_EQ(parse(nested_parentheses(15000)), 0);
}

TEST(ParseStacks, OverflowBeyondTheLimitIsReportedAndRaised) {
  ChildResult r = run_in_child([] {
    use_scripted_source();
    Omb_Parse_stack_limit = 1000;
    if (parse(nested_parentheses(900)) != 0) return 2;  // below the limit
    try {
      parse(nested_parentheses(1200));
    } catch (const Omb_Yystack_overflow &) {
      return 7;
    }
    return 3;
  });
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_EQ(messages_of(r.err), std::vector<std::string>{"parser stack overflow (found end-of-file instead)"});
}

// ---------------------------------------------------------------------------
// Token names

TEST(ParseTokens, NamesOfTokenCodes) {
  struct Case {
    int token;
    const char *name;
  };
  const Case cases[] = {
      {0, "end-of-file"}, {-2, "end-of-file"}, {-7, "end-of-file"},  {';', "';'"},         {'A', "'A'"},
      {258, "AUTO"},      {400, "ASM_TOK"},    {257, "$undefined."}, {'#', "$undefined."},
  };
  for (const Case &c : cases) EXPECT_STREQ(Omb_token2string(c.token).curr, c.name) << c.token;
  EXPECT_TRUE(Omb_token2string(401).is_null());
  Omb_Lex_token_string = Omb_lit("name");
  EXPECT_STREQ(Omb_token2string(387).curr, "name");
}

TEST(ParseTables, ShapeOfTheAutomaton) {
  EXPECT_EQ(Omb_yyntokens, 175);
  EXPECT_EQ(Omb_yynnts, 188);
  EXPECT_EQ(Omb_yynrules, 623);
  EXPECT_EQ(Omb_yymaxutok, 400);
  EXPECT_EQ(Omb_yytranslate[0], 0);
  EXPECT_EQ(Omb_yytranslate[256], 1);
  EXPECT_EQ(Omb_yytranslate[257], 2);
  EXPECT_STREQ(Omb_yytname[0], "$");
  EXPECT_STREQ(Omb_yytname[1], "error");
  EXPECT_STREQ(Omb_yytname[174], "'V'");
  // The retired rules have no left-hand side; the rules around them keep their numbers.
  EXPECT_EQ(Omb_yyr1[224], -1);
  EXPECT_EQ(Omb_yyr1[225], -1);
  EXPECT_STREQ(Omb_yytname[Omb_yyr1[223]], "aqual_specifier");
  EXPECT_STREQ(Omb_yytname[Omb_yyr1[226]], "pointer_null_and_bound");
  EXPECT_EQ(Omb_yyr2[226], 2);
  EXPECT_STREQ(Omb_yytname[Omb_yyr1[623]], "c_op");
  EXPECT_STREQ(Omb_yytname[Omb_yyr1[1]], "prog_or_constraints");
  EXPECT_EQ(Omb_yyr2[525], 13);  // the longest right-hand side
}

// ---------------------------------------------------------------------------
// Semantic values

std::string failure_text(void (*get)()) {
  try {
    get();
  } catch (const Omb_Core_Failure &f) {
    return std::string(f.msg.curr);
  }
  return "(no failure)";
}

TEST(ParseValues, GettersRefuseOtherVariantsWithTheirTypeText) {
  struct Case {
    void (*get)();
    const char *text;
  };
  const Case cases[] = {
      {[] { Omb_yyget_Exp_tok(YYSTYPE{}); }, "exp_t"},  // the initial value
      {[] { Omb_yyget_YY16(YYSTYPE{}); }, "list_t<decl_t,`H>"},
      {[] { Omb_yyget_YY74(YYSTYPE{}); }, "int"},
      {[] { Omb_yyget_Exp_tok(Omb_Stmt_tok(nullptr)); }, "exp_t"},
      {[] { Omb_yyget_String_tok(Omb_Int_tok(cnst_t{})); }, "string_t<`H>"},
      {[] { Omb_yyget_YY28(Omb_YY31(abstractdeclarator_t{})); }, "declarator_t<`yy>"},
      {[] { Omb_yyget_YY73(Omb_YY72(nullptr)); }, "SolverIf::constraint_t"},
      {[] { Omb_yyget_YY40(YYSTYPE{}); },
       "$(list_t<$(var_opt_t,tqual_t,type_t)@`H,`H>, bool,vararg_info_t *`H,type_opt_t, list_t<effconstr_t,`H>, "
       "list_t<$(type_t,type_t)@`H,`H>)@`H"},
  };
  for (const Case &c : cases) EXPECT_EQ(failure_text(c.get), c.text);
}

TEST(ParseValues, ValuesAreCopiedWhole) {
  decl_spec_t ds{};
  ds.sc = Omb_Parse_Static_sc;
  ds.tq.q_volatile = true;
  ds.type_specs.flags = 0x08;
  ds.is_inline = true;
  YYSTYPE v = Omb_YY17(ds);
  YYSTYPE copy = v;
  v = Omb_YY74(3);  // the pending value overwritten by a later token
  decl_spec_t back = Omb_yyget_YY17(copy);
  EXPECT_EQ(back.sc, Omb_Parse_Static_sc);
  EXPECT_TRUE(back.tq.q_volatile);
  EXPECT_EQ(back.type_specs.flags, 0x08);
  EXPECT_TRUE(back.is_inline);
  EXPECT_EQ(Omb_yyget_YY74(v), 3);
  YYLTYPE l = Omb_yynewloc();
  EXPECT_EQ(l.timestamp + l.first_line + l.first_column + l.last_line + l.last_column, 0);
}

// ---------------------------------------------------------------------------
// The build-time check of the automaton

struct CheckRun {
  int status;
  std::string err;
};

// Runs the check over Bison's report of the real grammar (and its tables, or
// those of the file tables); its outputs go to dir.
CheckRun run_grammarcheck(const std::string &grammar, const std::string &expect, const std::string &messages,
                          const std::string &dir, const std::string &tables = "") {
  std::string gen = std::string(OMB_BINARY_DIR) + "/generated/";
  ChildResult r =
      run_program({std::string(OMB_BINARY_DIR) + "/bin/ombgrammarcheck", "--grammar", grammar, "--report",
                   gen + "parse.output", "--tables", tables.empty() ? gen + "parse_bison.txt" : tables, "--expect",
                   expect, "--messages", messages, "--out-tables", dir + "/t.cpp", "--out-messages", dir + "/m.cpp",
                   "--out-actions", dir + "/a.cpp", "--out-tokens", dir + "/k.h"});
  return {r.status, r.err};
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(GrammarCheck, AcceptsTheGrammarAndRefusesDrift) {
  std::string src = OMB_SOURCE_DIR;
  std::string grammar_path = src + "/src/parse/parse.y";
  std::string expect_path = src + "/tools/grammarcheck/automaton.txt";
  std::string messages_path = src + "/src/parse/parse_errors.def";
  std::string dir = temp_dir();
  CheckRun ok = run_grammarcheck(grammar_path, expect_path, messages_path, dir);
  EXPECT_EQ(ok.status, 0) << ok.err;
  // The token header: the named tokens only, in code order.
  std::string tokens = read_file(dir + "/k.h");
  EXPECT_NE(tokens.find("  AUTO = 258,\n  REGISTER = 259,\n"), std::string::npos) << tokens;
  EXPECT_NE(tokens.find("  ATTRIBUTE = 399,\n  ASM_TOK = 400,\n};"), std::string::npos) << tokens;
  EXPECT_EQ(tokens.find("error ="), std::string::npos) << tokens;
  EXPECT_EQ(tokens.find("YYUNDEF"), std::string::npos) << tokens;

  std::string grammar = read_file(grammar_path);
  std::string expect = read_file(expect_path);
  std::string messages = read_file(messages_path);
  struct Case {
    std::string grammar, expect, messages, complaint;
  };
  const Case cases[] = {
      {grammar, replaced(expect, "states 1261", "states 1262"), messages, "states: 1261 in the grammar, 1262 expected"},
      {grammar, replaced(expect, "on ELSE: shift over 362", "on ELSE: shift over 363"), messages,
       "resolved as shift over reduce 362"},
      {grammar, replaced(expect, "on $end: reduce 15 over 604", "on $end: reduce 604 over 15"), messages,
       "resolved as reduce 15"},
      {grammar,
       replaced(expect, "rule 594 qual_opt_identifier : IDENTIFIER", "rule 595 qual_opt_identifier : IDENTIFIER"),
       messages, "rule 595 is qual_opt_identifier : QUAL_IDENTIFIER"},
      {grammar, replaced(expect, "[eff_set : type_var . ((end) / '+' …)]\n  on '+': shift over 235\n", ""), messages,
       "unexpected conflict"},
      {grammar, expect,
       replaced(messages, "[namespace_action : NAMESPACE . IDENTIFIER]", "[namespace_action : NAMESPACE . IDENT]"),
       "names no state"},
      {grammar, expect,
       replaced(messages, "[using_action : USING . qual_opt_identifier]",
                "[using_action : USING . qual_opt_identifier …]"),
       "names no state"},
      {grammar, expect,
       replaced(messages, "[pattern : '$' . '(' …]", "[pattern : '$' . '(' …; primary_expression : '$' . '(' …]"),
       "names no state"},
      // The rule-number comments of the grammar against the rules' positions.
      {replaced(grammar, "/* 226 */", "/* 227 */"), expect, messages,
       "rule 226 (pointer_null_and_bound : '*' pointer_bound) is commented as rule 227"},
      {replaced(grammar, "/* 619 */", ""), expect, messages, "rule 619 (c_op : 'A') has no number comment"},
      {replaced(grammar, "/* 622 */", "/* 621 */ /* 622 */"), expect, messages,
       "rule 622 (c_op : '=') has several number comments"},
      {replaced(grammar, "'V'      ", "'W'      "), expect, messages,
       "rule 620 (c_op : 'W') is c_op : 'V' in Bison's report"},
      {replaced(grammar, "/* 623 */", "/* 623 */\n  | '<' '>' /* 624 */"), expect, messages,
       "624 alternatives read, Bison counts 623 rules"},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string g = dir + "/grammar" + std::to_string(n) + ".y";
    std::string e = dir + "/expect" + std::to_string(n) + ".txt";
    std::string m = dir + "/messages" + std::to_string(n) + ".def";
    ++n;
    write_file(g, c.grammar);
    write_file(e, c.expect);
    write_file(m, c.messages);
    CheckRun bad = run_grammarcheck(g, e, m, dir);
    EXPECT_EQ(bad.status, 1) << c.complaint;
    EXPECT_NE(bad.err.find(c.complaint), std::string::npos) << bad.err;
  }
}

// The driver lets an action build its result over the first right-hand-side
// value only when the action reads no value after storing the result; any
// other action must be marked to run on a copy, or it would read its own
// result in place of an operand.
TEST(GrammarCheck, TellsWhichActionsMayBuildTheirResultInPlace) {
  std::string src = OMB_SOURCE_DIR;
  std::string gen = std::string(OMB_BINARY_DIR) + "/generated/";
  std::string tables = read_file(gen + "parse_bison.txt");
  // Rule 481 (inclusive_or_expression '|' exclusive_or_expression), Bison's table rule 480.
  const std::string action =
      "    { (yyval) = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitor, "
      "Omb_yyget_Exp_tok((yyvsp[-2])), "
      "Omb_yyget_Exp_tok((yyvsp[0])), Omb_Parse_seg((yylsp[-2]))))); }\n";
  struct Case {
    const char *action;
    int kind;
  };
  const Case cases[] = {
      {nullptr, 1},  // the grammar's own action
      {"{ Omb_Parse_parsing_sarquel = 1; }", 1},
      {"{ (yyval) = f(\";\", ')', (yyvsp[-2])); g(); }", 1},
      {"{ (yyval) = (yyvsp[0]); h(Omb_yyget_Exp_tok((yyvsp[-2]))); }", 2},
      {"{ if (c) (yyval) = (yyvsp[0]); else (yyval) = (yyvsp[-2]); }", 2},
      {"{ (yyval) == (yyvsp[0]); }", 2},
  };
  std::string dir = temp_dir();
  int n = 0;
  for (const Case &c : cases) {
    std::string t = dir + "/tables" + std::to_string(n++) + ".txt";
    write_file(t, c.action ? replaced(tables, action, std::string("    ") + c.action + "\n") : tables);
    CheckRun run = run_grammarcheck(src + "/src/parse/parse.y", src + "/tools/grammarcheck/automaton.txt",
                                    src + "/src/parse/parse_errors.def", dir, t);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string out = read_file(dir + "/t.cpp");
    std::size_t at = out.find("Omb_yyaction_kind[");
    ASSERT_NE(at, std::string::npos);
    std::vector<int> kinds;
    std::istringstream in(out.substr(out.find('{', at) + 1, out.find('}', at) - out.find('{', at) - 1));
    for (std::string v; std::getline(in, v, ',');)
      if (v.find_first_not_of(" \n") != std::string::npos) kinds.push_back(std::stoi(v));
    ASSERT_EQ(kinds.size(), 624u);
    EXPECT_EQ(kinds[481], c.kind) << (c.action ? c.action : "the grammar's action");
    EXPECT_EQ(kinds[480], 0);  // inclusive_or_expression : exclusive_or_expression, no action
    EXPECT_EQ(kinds[15], 1);   // an empty translation unit: an action that sets its result
  }
}

// ---------------------------------------------------------------------------
// Whole files through the lexer

TEST(ParseFile, ReadsAFileThroughTheLexerAndReportsWithTheScannedText) {
  struct Case {
    const char *text;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"", {}},
      {"# 1 \"a.omb\"\nint x;\nint f(int a) { return a; }\n", {}},
      {"# 1 \"a.omb\"\nint x y;\nint z;\n", {"undeclared type or missing comma  (found y instead)"}},
      {"# 1 \"a.omb\"\nnamespace N { int x\n", {"missing ';'  (found end-of-file instead)"}},
  };
  for (const Case &c : cases) {
    std::string path = temp_dir() + "/in.omp";
    write_file(path, c.text);
    ChildResult r = run_in_child([&] {
      string_t name = Omb_Core_new_string(static_cast<unsigned>(path.size() + 1));
      path.copy(name.check(path.size()), path.size());
      Omb_Warn_reset(name);
      Omb_Lex_lex_init(1);
      file_t f = Omb_fopen(name, Omb_lit("r"));
      list_t<decl_t> ds = Omb_Parse_parse_file(f);
      Omb_fclose(f);
      return ds == Omb_Parse_parse_result ? 0 : 9;
    });
    EXPECT_EQ(r.status, 0) << c.text;
    EXPECT_EQ(messages_of(r.err), c.messages) << c.text;
  }
}

// ---------------------------------------------------------------------------
// Taking top-level declarations

list_t<decl_t> taken_decls = nullptr;
list_t<decl_t> *taken_tail = &taken_decls;

void take(list_t<decl_t> ds) {
  for (; ds != nullptr; ds = ds->tl) {
    *taken_tail = Omb_List_cons<decl_t>(ds->hd, nullptr);
    taken_tail = &(*taken_tail)->tl;
  }
}

// Parses the file at path in a child, with the stacks limited to limit
// entries, through a taker or not. Writes "overflow" when the parse raised
// it, "stopped" for another exception, "lost" when the taken declarations
// were lost, and else the declarations taken followed by the result; its
// status is whether an error was reported.
ChildResult parse_file_apart(const std::string &path, bool taking, int limit) {
  return run_in_child([&] {
    string_t name = Omb_Core_new_string(static_cast<unsigned>(path.size() + 1));
    path.copy(name.check(path.size()), path.size());
    Omb_Warn_reset(name);
    Omb_Lex_lex_init(1);
    Omb_Parse_stack_limit = limit;
    Omb_Parse_decl_taker = taking ? take : nullptr;
    file_t f = Omb_fopen(name, Omb_lit("r"));
    try {
      Omb_Parse_parse_file(f);
      if (Omb_Parse_taken_lost)
        std::printf("lost\n");
      else
        std::printf("%s\n", Omb_Absynpp_decllist2string(Omb_List_append(taken_decls, Omb_Parse_parse_result)).curr);
    } catch (const Omb_Yystack_overflow &) {
      std::printf("overflow\n");
    } catch (const Omb_Exn &e) {
      std::printf("stopped: %s\n", e.name);
    }
    Omb_fclose(f);
    return Omb_Warn_error_p() ? 1 : 0;
  });
}

std::string repeated(const std::string &part, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    std::string p = part;
    for (std::size_t at; (at = p.find('#')) != std::string::npos;) p.replace(at, 1, std::to_string(i));
    s += p;
  }
  return s;
}

// A parse that hands its top-level declarations to a taker gives the same
// declarations in the same order, the same messages and the same end as
// one that keeps them, and overflows its stacks at the same depth: the
// stacks hold the run of taken declarations as one entry, and a reduction
// over them (at the end of the file, or when recovery from a stray brace
// ends a program) takes them back one at a time.
TEST(ParseTaking, TakenDeclarationsAreTheOnesAParseKeeps) {
  const std::string decls = repeated("int v#;\nint f#(int a) { return a + #; }\n", 1500);
  struct Case {
    std::string text;
    int limit;
    const char *end;  // "lost": the parse is abandoned; "overflow"; "": it keeps the declarations
  };
  const Case cases[] = {
      {"", 1000, ""},
      {"int x;\n", 1000, ""},
      {decls, Omb_Parse_default_stack_limit, ""},
      // A stray brace ends a program during recovery, and another starts.
      {decls + "}\n" + decls, Omb_Parse_default_stack_limit, ""},
      // A syntax error, a block, a marker or a using ends the taking.
      {decls + "int x y;\n" + decls, Omb_Parse_default_stack_limit, ""},
      {"int x y;\n" + decls, Omb_Parse_default_stack_limit, ""},
      {decls + "namespace N { int x; }\n" + decls, Omb_Parse_default_stack_limit, ""},
      {decls + "namespace N { int x; }\nusing N;\n" + decls, Omb_Parse_default_stack_limit, ""},
      {decls + "extern \"C\" { int c; }\n" + decls, Omb_Parse_default_stack_limit, ""},
      // Recovery at the end of the file inside a block abandons the parse.
      {decls + "namespace N { int x\n", Omb_Parse_default_stack_limit, "lost"},
      // Beyond the limit at 3,000 declarations, or deep inside one.
      {decls, 1000, "overflow"},
      {repeated("int v#;\n", 400) + "int w = " + std::string(700, '(') + "1" + std::string(700, ')') + ";\n", 1000,
       "overflow"},
      {repeated("int v#;\n", 400) + "int w = " + std::string(500, '(') + "1" + std::string(500, ')') + ";\n", 1000, ""},
  };
  const std::string path = temp_dir() + "/in.omp";
  for (const Case &c : cases) {
    const std::string what = c.text.substr(0, 40) + "... (" + std::to_string(c.text.size()) + " bytes)";
    write_file(path, c.text);
    ChildResult kept = parse_file_apart(path, false, c.limit);
    ChildResult taken = parse_file_apart(path, true, c.limit);
    EXPECT_EQ(taken.status, kept.status) << what;
    EXPECT_EQ(taken.err, kept.err) << what;
    const std::string end = c.end;
    if (!end.empty()) {
      EXPECT_EQ(taken.out, end + "\n") << what;
    }
    if (end != "lost") {
      EXPECT_EQ(taken.out, kept.out) << what;
    }
  }
}

}  // namespace

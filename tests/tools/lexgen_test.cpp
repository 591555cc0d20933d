// Lexer generator tests: generated automata against a naive longest-match matcher, rule-file syntax and its checks.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lexgen.h"
#include "lexing.h"
#include "lexing_steps.h"

namespace {

using lexgen::RegexPtr;

// ---------------------------------------------------------------------------
// The naive matcher: which ends j a pattern reaches from symbol i.

class Naive {
 public:
  // syms must end with the end-of-input symbol, as naive_tokens builds it. Remembered ends hold
  // for this one sequence, so another input needs another Naive.
  explicit Naive(std::vector<int> syms) : s_(std::move(syms)) {}

  // Returns every end, not just the longest, since a Seq may need a shorter left part: 'a'+ 'a' on
  // "aaa" from 0 has left ends {1, 2, 3}, which lead to {2, 3}. An empty result means no match; a
  // result holding i means the empty text matches.
  std::set<int> ends(const RegexPtr &r, int i) {
    auto key = std::make_pair(r.get(), i);
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    std::set<int> out;
    switch (r->kind) {
      case lexgen::Regex::Empty: out = {i}; break;
      case lexgen::Regex::Set:
        if (i < static_cast<int>(s_.size()) && r->set.test(static_cast<std::size_t>(s_[static_cast<std::size_t>(i)])))
          out = {i + 1};
        break;
      case lexgen::Regex::Seq:
        for (int j : ends(r->a, i))
          for (int k : ends(r->b, j)) out.insert(k);
        break;
      case lexgen::Regex::Alt:
        out = ends(r->a, i);
        for (int k : ends(r->b, i)) out.insert(k);
        break;
      case lexgen::Regex::Opt:
        out = ends(r->a, i);
        out.insert(i);
        break;
      case lexgen::Regex::Star:
      case lexgen::Regex::Plus: {
        std::set<int> seen;
        std::vector<int> todo;
        // Star may take no round, so i itself is an end. Plus starts from the ends after one
        // round, so i is among them just when the repeated part can match the empty text.
        if (r->kind == lexgen::Regex::Star) {
          seen.insert(i);
          todo.push_back(i);
        } else {
          for (int j : ends(r->a, i))
            if (seen.insert(j).second) todo.push_back(j);
        }
        while (!todo.empty()) {
          int j = todo.back();
          todo.pop_back();
          for (int k : ends(r->a, j))
            if (seen.insert(k).second) todo.push_back(k);
        }
        out = seen;
        break;
      }
    }
    memo_[key] = out;
    return out;
  }

 private:
  std::vector<int> s_;
  // The key holds a bare pointer, so the patterns must outlive this object: a new node at a freed
  // address would be given the old node's ends.
  std::map<std::pair<const lexgen::Regex *, int>, std::set<int>> memo_;
};

// Offsets count bytes of the input and end is exclusive. End of input takes no byte: a token that
// is end of input alone has start equal to end, as a failure has, and rule tells them apart.
struct Tok {
  int rule;  // -1: no rule matched ("empty token")
  int start, end;
  bool operator==(const Tok &o) const { return rule == o.rule && start == o.start && end == o.end; }
};

std::ostream &operator<<(std::ostream &o, const Tok &t) {
  return o << "{rule " << t.rule << ", " << t.start << ".." << t.end << "}";
}

// The tokens the longest-match rule gives: input bytes (every one, 255
// included, an ordinary symbol) followed by end of input; the earlier rule wins a tie. Stops after
// the first token that starts at the end of the input, or at a failure.
std::vector<Tok> naive_tokens(const lexgen::RuleSet &rs, const std::string &in) {
  std::vector<int> syms;
  for (unsigned char c : in) syms.push_back(c);
  syms.push_back(lexgen::eof_symbol);
  const int n = static_cast<int>(in.size());
  Naive m(syms);
  std::vector<Tok> out;
  int i = 0;
  for (;;) {
    int best = -1, best_end = -1;
    for (std::size_t k = 0; k < rs.rules.size(); ++k) {
      std::set<int> e = m.ends(rs.rules[k].pattern, i);
      if (e.empty()) continue;
      int j = *e.rbegin();
      // j > i refuses an empty match, which would leave the scan where it stands. The strict
      // comparison with best_end keeps the earlier rule in a tie: with "if" as rule 1 and a word
      // as rule 2, both end at 2 and rule 1 stays.
      if (j > i && j > best_end) {
        best = static_cast<int>(k);
        best_end = j;
      }
    }
    if (best < 0) {
      out.push_back({-1, i, i});
      return out;
    }
    // For the input "ab" end of input is symbol 2, so a rule that reads it reaches 3; the token is
    // cut to 0..2 and the next one starts at 2, where end of input is read again.
    int end = std::min(best_end, n);  // reading the final end of input does not advance
    out.push_back({best, i, end});
    if (i == n) return out;
    i = end;
  }
}

// The result points into t's vectors, so t must outlive it and stay unchanged. Without skip tables
// the engine gets null pointers and a count of 0, also when skipping is asked for but no state has
// a stop set.
Omb_Lexing_tables view(const lexgen::Tables &t, bool with_skip) {
  return {t.base.data(),
          t.backtrk.data(),
          t.dflt.data(),
          t.num_states(),
          t.trans.data(),
          t.check.data(),
          t.num_entries(),
          with_skip && t.num_skip() ? t.skip_of.data() : nullptr,
          with_skip && t.num_skip() ? t.skip.data() : nullptr,
          with_skip ? t.num_skip() : 0};
}

// The tokens the generated tables give, through the real engine and refills.
std::vector<Tok> engine_tokens(const Omb_Lexing_tables &t, int start, const std::string &in, int chunk) {
  ChunkedSource f{in, 0, chunk};
  lexbuf_t lb = Omb_Lexing_from_function(read_chunk, &f);
  const int n = static_cast<int>(in.size());
  std::vector<Tok> out;
  for (;;) {
    int r;
    try {
      int state = start;
      for (;;) {
        r = Omb_Lexing_engine(t, state, lb);
        // A negative r asks for input: the buffer is refilled and r itself is handed back as the
        // state, which lets the engine go on in mid-token instead of from start.
        if (r >= 0) break;
        lb->refill_buff(lb);
        state = r;
      }
    } catch (const Omb_Lexing_Error &e) {
      EXPECT_EQ(std::string(e.msg.curr), "empty token");
      EXPECT_EQ(lb->lex_curr_pos, lb->lex_start_pos) << "a failed match gives back what it read";
      out.push_back({-1, Omb_Lexing_lexeme_start(lb), Omb_Lexing_lexeme_end(lb)});
      return out;
    }
    out.push_back({r, Omb_Lexing_lexeme_start(lb), Omb_Lexing_lexeme_end(lb)});
    // A right run gives at most one token per byte and one at the end. The count allows a little
    // more, so an engine that stops advancing fails the comparison instead of hanging the test.
    if (out.back().start == n || out.size() > in.size() + 2) return out;
  }
}

// The dense form of generated tables, as the generated header lays it out.
struct Dense {
  // t points into next and states here and into g's vectors, so g must outlive this object, and a
  // copy would still point into the original.
  std::vector<short> next;
  std::vector<Omb_Lexing_state_info> states;
  Omb_Lexing_dense_tables t;
  explicit Dense(const lexgen::Tables &g) {
    for (int v : g.dense) next.push_back(static_cast<short>(v));
    for (std::size_t s = 0; s < g.base.size(); ++s) {
      bool special = g.action[s] >= 0 || g.accept[s] >= 0 || g.stop_of[s] >= 0;
      states.push_back({static_cast<short>(g.action[s]), static_cast<short>(g.accept[s]),
                        static_cast<short>(g.stop_of[s]), static_cast<short>(special)});
    }
    // Filled last: growing next or states may move their storage, which would leave pointers taken
    // earlier dangling.
    t = {g.classes.data(), g.eof_class,    g.dense_shift,  next.data(),
         states.data(),    g.num_states(), g.stops.data(), g.num_stops()};
  }
};

// ---------------------------------------------------------------------------
// Random rule sets over a small alphabet

struct Gen {
  std::mt19937 rng;
  explicit Gen(unsigned seed) : rng(seed) {}
  // n must be positive; the result lies in 0..n-1. The tests pass fixed seeds, so a failing trial
  // comes back on the next run.
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  RegexPtr leaf() {
    lexgen::Symbols s;
    do {
      for (int c : {'a', 'b', 'c'})
        if (pick(2)) s.set(static_cast<std::size_t>(c));
    } while (s.none());
    return lexgen::re_set(s);
  }

  // depth bounds the recursion: a sequence or an alternative doubles the leaves, so depth 3 gives
  // at most 8. Above depth 0, two draws in eight stop early at a leaf.
  RegexPtr regex(int depth) {
    if (depth == 0) return leaf();
    switch (pick(8)) {
      case 0:
      case 1: return lexgen::re_seq(regex(depth - 1), regex(depth - 1));
      case 2: return lexgen::re_alt(regex(depth - 1), regex(depth - 1));
      case 3: return lexgen::re_star(regex(depth - 1));
      case 4: return lexgen::re_plus(regex(depth - 1));
      case 5: return lexgen::re_opt(regex(depth - 1));
      default: return leaf();
    }
  }

  // A rule that may finish by reading end of input, as eof rules do.
  RegexPtr rule() {
    RegexPtr r = regex(pick(4));
    int e = pick(8);
    if (e == 0) return lexgen::re_char(lexgen::eof_symbol);
    if (e == 1) return lexgen::re_seq(r, lexgen::re_char(lexgen::eof_symbol));
    return r;
  }

  // One to three rule sets of one to five random rules each.
  lexgen::LexerSpec spec(bool allow_unused) {
    lexgen::LexerSpec spec;
    spec.prefix = "Omb_Test";
    spec.file = "random";
    spec.allow_unused = allow_unused;
    int sets = 1 + pick(3);
    for (int s = 0; s < sets; ++s) {
      lexgen::RuleSet rs;
      rs.name = "set" + std::to_string(s);
      int rules = 1 + pick(5);
      for (int k = 0; k < rules; ++k) rs.rules.push_back({rule(), "", 0});
      spec.sets.push_back(rs);
    }
    return spec;
  }

  std::string input() {
    std::string s;
    int n = pick(24);
    for (int i = 0; i < n; ++i) {
      int k = pick(20);
      // 255 and 'z' come up once in twenty draws each, and leaf() puts neither into a set, so they
      // break matches off; the other eighteen values fall evenly on 'a', 'b' and 'c'.
      s += k == 0 ? '\xff' : k == 1 ? 'z' : static_cast<char>('a' + k % 3);
    }
    return s;
  }
};

// The dense engine is a second road through the same automaton: on random
// rule sets it must give the naive matcher's tokens, and after every call,
// refills included, leave the buffer exactly as the packed engine does.
TEST(Lexgen, DenseEngineAgreesWithThePackedEngineOnRandomRuleSets) {
  Gen g(977);
  int compared = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    lexgen::LexerSpec spec = g.spec(true);
    int sets = static_cast<int>(spec.sets.size());
    lexgen::Tables t;
    try {
      t = lexgen::build_tables(spec);
    } catch (const lexgen::Error &) {
      continue;
    }
    Dense d(t);
    // Even trials give the packed engine its skip tables and odd ones leave them out, so the dense
    // engine is held to both.
    Omb_Lexing_tables packed = view(t, trial % 2 == 0);
    for (int s = 0; s < sets; ++s) {
      for (int k = 0; k < 12; ++k) {
        std::string in = g.input();
        int chunk = 1 + g.pick(6);
        auto dense = [&](int state, lexbuf_t lb) { return Omb_Lexing_dense_engine(d.t, state, lb); };
        auto general = [&](int state, lexbuf_t lb) { return Omb_Lexing_engine(packed, state, lb); };
        ASSERT_EQ(run_engine(dense, s, in, chunk), run_engine(general, s, in, chunk))
            << "trial " << trial << ", set " << s << ", input '" << in << "', chunk " << chunk;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 5000);
}

TEST(Lexgen, AutomataAgreeWithNaiveLongestMatchOnRandomRuleSets) {
  Gen g(20240611);
  int built = 0, rejected = 0, compared = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    lexgen::LexerSpec spec = g.spec(trial % 2 == 0);  // unused rules allowed: rules beaten in a tie stay in
    int sets = static_cast<int>(spec.sets.size());
    lexgen::Tables t;
    try {
      t = lexgen::build_tables(spec);
    } catch (const lexgen::Error &) {
      ++rejected;  // a nullable rule, a rule that never wins, or a pattern that reads past eof
      continue;
    }
    ++built;
    // Set s starts in state s, so s serves both as the index of its rules and as the engine's
    // start state.
    for (int s = 0; s < sets; ++s) {
      for (int k = 0; k < 12; ++k) {
        std::string in = g.input();
        std::vector<Tok> want = naive_tokens(spec.sets[static_cast<std::size_t>(s)], in);
        // want comes from the patterns alone, so one result judges the tables with and without
        // skipping; each run draws its own chunk size, which must not change the tokens.
        for (bool skip : {false, true}) {
          int chunk = 1 + g.pick(6);
          ASSERT_EQ(engine_tokens(view(t, skip), s, in, chunk), want)
              << "trial " << trial << ", set " << s << ", input '" << in << "', chunk " << chunk << ", skip " << skip;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(built, 250) << "too few random rule sets were accepted to mean anything (" << rejected << " rejected)";
  EXPECT_GT(compared, 10000);
}

// ---------------------------------------------------------------------------
// Rule files

lexgen::LexerSpec parse(const std::string &text) { return lexgen::parse_rules(text, "t.rules"); }

// The tokens a rule file's set gives on an input, checked against the naive matcher.
std::vector<Tok> scan(const std::string &rules, const std::string &in, int set = 0) {
  lexgen::LexerSpec spec = parse(rules);
  lexgen::Tables t = lexgen::build_tables(spec);
  std::vector<Tok> got = engine_tokens(view(t, true), set, in, 3);
  EXPECT_EQ(got, naive_tokens(spec.sets[static_cast<std::size_t>(set)], in)) << in;
  return got;
}

TEST(Lexgen, PatternSyntax) {
  const std::string rules = R"(
    // comments run to the end of the line
    lexer Omb_T
    let digit = ['0'-'9'];
    let word = ['a'-'z' "_$"] ['a'-'z' '_' '$']*;
    set main 0
      rule 0 num   = digit+ ('.' digit*)?;
      rule 1 kw    = "if" | "in";
      rule 2 id    = word;
      rule 3 esc   = '\\' ['n' 't'] | "\x41\102";  // \x41\102 is AB
      rule 4 blank = [^ 'a'-'z' '0'-'9' '\\' 'A' '\n' '\255' "_$"]+;
      rule 5 nl    = '\n';
      rule 6 end   = eof;
      rule 7 other = _;
  )";
  // rules lists the rule of each token, offsets left out. "AB A\n" gives 3 for AB, 4 for the
  // blank, 7 for the lone A, which rule 4 excludes and rule 3 takes only with a B, then 5 for the
  // newline and 6 for the end.
  struct Case {
    const char *in;
    std::vector<int> rules;
  } cases[] = {
      {"if iff in", {1, 4, 2, 4, 1, 6}},  // a keyword loses to a longer word
      {"12.5x", {0, 2, 6}},
      {"\\n\\q", {3, 7, 2, 6}},
      {"AB A\n", {3, 4, 7, 5, 6}},
      {"$_ 7", {2, 4, 0, 6}},
      {"a\xff"
       "b",
       {2, 4, 2, 6}},                // the byte 255 is an ordinary byte, in a complement
      {"\xff\xff \255", {4, 7, 6}},  // like any other ('\255' is octal, 173)
  };
  for (auto &c : cases) {
    std::vector<Tok> got = scan(rules, c.in);
    std::vector<int> kinds;
    for (auto &t : got) kinds.push_back(t.rule);
    EXPECT_EQ(kinds, c.rules) << c.in;
  }
}

TEST(Lexgen, RuleSetsHaveTheirOwnStartStatesAndNumbers) {
  const std::string rules = R"(
    lexer Omb_T
    set main 0
      rule 0 = 'a'+;
      rule 1 = _;
      rule 2 = eof;
    set inner 1
      rule 0 = 'b'+;
      rule 1 = _;
      rule 2 = eof;
  )";
  lexgen::LexerSpec spec = parse(rules);
  lexgen::Tables t = lexgen::build_tables(spec);
  // A negative base marks a state that finishes a rule without reading on, so neither start state
  // may have one: it has to read a symbol first.
  EXPECT_GE(t.base[0], 0);
  EXPECT_GE(t.base[1], 0);
  std::vector<Tok> a = scan(rules, "aab", 0), b = scan(rules, "aab", 1);
  // The same text splits differently: set main takes "aa" as one run, while set inner has no rule
  // for a run of 'a' and takes one byte at a time by rule 1, reaching 'b' at 2.
  EXPECT_EQ(a[0], (Tok{0, 0, 2}));
  EXPECT_EQ(b[0], (Tok{1, 0, 1}));
  EXPECT_EQ(b[2], (Tok{0, 2, 3}));
  std::string h = lexgen::emit_header(spec, t, "dir/t.rules");
  EXPECT_NE(h.find("inline constexpr int Omb_T_inner_start = 1;"), std::string::npos) << h;
  EXPECT_NE(h.find("int Omb_T_inner_rule(lexbuf_t lb, int state = 1);"), std::string::npos) << h;
  EXPECT_NE(h.find("extern const int Omb_T_lex_trans[" + std::to_string(t.num_entries()) + "];"), std::string::npos);
  std::string c = lexgen::emit_source(spec, t, "dir/t.rules", "t_lex.h");
  EXPECT_NE(c.find("#include \"t_lex.h\""), std::string::npos);
  EXPECT_NE(c.find("const int Omb_T_lex_base[" + std::to_string(t.num_states()) + "] = {"), std::string::npos);
}

TEST(Lexgen, NoMatchRaisesEmptyToken) {
  std::vector<Tok> got = scan("lexer Omb_T set s 0 rule 0 = \"ab\"; rule 1 = 'c';", "abx");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Tok{0, 0, 2}));
  EXPECT_EQ(got[1].rule, -1);
  EXPECT_EQ(got[1].start, 2);
  // "a" alone begins rule 0 but finishes nothing: the position returns to the token start.
  got = scan("lexer Omb_T set s 0 rule 0 = \"ab\";", "ac");
  EXPECT_EQ(got, (std::vector<Tok>{{-1, 0, 0}}));
}

TEST(Lexgen, FaultsInRuleFilesFailWithTheirLine) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"lexer P\nset s 0\nrule 0 = 'a'*;", "t.rules:3: rule 0 of set s matches the empty text"},
      {"lexer P\nset s 0\nrule 0 = 'a';\nrule 1 = 'a';", "t.rules:4: rule 1 of set s never matches"},
      {"lexer P\nset s 0\nrule 0 = eof 'a';", "t.rules:3: rule 0 of set s: nothing may follow end of input"},
      {"lexer P\nset s 0\nrule 0 = (eof | 'b')+;", "nothing may follow end of input"},
      {"lexer P\nset s 0\nrule 1 = 'a';", "t.rules:3: rule 1 of set s is rule 0 by its place"},
      {"lexer P\nset s 1\nrule 0 = 'a';", "t.rules:2: rule set s starts in state 0, not 1"},
      {"lexer P\nset s 0\nrule 0 = nope;", "t.rules:3: unknown pattern nope"},
      {"lexer P\nset s 0\nrule 0 = 'ab';", "t.rules:3: a character literal holds one character"},
      {"lexer P\nset s 0\nrule 0 = \"ab;\n", "t.rules:3: unterminated literal"},
      {"lexer P\nset s 0\nrule 0 = ['z'-'a'];", "empty range"},
      {"lexer P\nset s 0\nrule 0 = 'a'", "expected ';'"},
      {"lexer P\nrule 0 = 'a';", "a rule outside any rule set"},
      {"lexer P\nset s 0\n", "rule set s has no rules"},
      {"set s 0", "expected lexer"},
      {"lexer P expect states 9\nset s 0\nrule 0 = 'a';",
       "t.rules: the automaton has 2 states, the rule file expects 9"},
      {"lexer P expect entries 9\nset s 0\nrule 0 = 'a';",
       "the transition table has 257 entries, the rule file expects 9"},
  };
  for (auto &c : cases) {
    std::string got;
    try {
      // Parsing and building share one try, since a fault may come from either. A text that is
      // accepted leaves got empty, which holds none of the messages, so the case fails.
      lexgen::build_tables(parse(c.text));
    } catch (const lexgen::Error &e) {
      got = e.what();
    }
    EXPECT_NE(got.find(c.message), std::string::npos) << c.text << "\n  gave: " << got;
  }
}

TEST(Lexgen, CommentScannerSizedAsItsTablesState) {
  // The documentation-comment patterns: the construction and packing give
  // the 15 states and 266 transitions that scanner's tables are known by.
  const std::string rules = R"(
    lexer Omb
    let body = ([^'*'] | '*'+ [^'*' '/'])*;
    set token 0
      rule 0 = "/*** " body "*/";
      rule 1 = "/** " body "*/";
      rule 2 = eof;
      rule 3 = _;
  )";
  lexgen::Tables t = lexgen::build_tables(parse(rules));
  EXPECT_EQ(t.num_states(), 15);
  EXPECT_EQ(t.num_entries(), 266);
  std::vector<Tok> got = scan(rules, "x/** a * b / c */y/** no **/");
  ASSERT_GE(got.size(), 3u);
  // Token 0 is the 'x', by rule 3. The comment is 16 bytes long, so it ends at 17: its inner '*'
  // is followed by a blank and its '/' has no star before it, so body takes both.
  EXPECT_EQ(got[1], (Tok{1, 1, 17}));
}

TEST(Lexgen, StopSetsOnlyForStatesThatLoopOnThemselves) {
  lexgen::Tables t = lexgen::build_tables(parse("lexer P set s 0 rule 0 = 'a' [^'\\n']* '\\n'; rule 1 = _;"));
  int with = 0;
  for (int s = 0; s < t.num_states(); ++s) {
    // A negative skip_of means the state has no stop set. The one state expected to have one is
    // that after 'a', which stays put on every byte but the newline.
    if (t.skip_of[static_cast<std::size_t>(s)] < 0) continue;
    ++with;
    EXPECT_EQ(t.dflt[static_cast<std::size_t>(s)], s);
    // Stop sets lie end to end, 256 bytes each, so set 2 would begin at 512. A 1 marks a byte that
    // leaves the loop and a 0 one that stays in it.
    const unsigned char *stop = &t.skip[static_cast<std::size_t>(t.skip_of[static_cast<std::size_t>(s)]) * 256];
    EXPECT_EQ(stop['\n'], 1);
    EXPECT_EQ(stop[255], 0) << "255 is an ordinary byte";
    EXPECT_EQ(stop['x'], 0);
  }
  EXPECT_EQ(with, 1);
}

TEST(Lexgen, DenseFormOfARuleFile) {
  lexgen::Tables t = lexgen::build_tables(parse(R"(
    lexer P
    set s 0
      rule 0 = ['a'-'z']+;
      rule 1 = ['0'-'9']+ '.'?;
      rule 2 = eof;
      rule 3 = _;
  )"));
  // Letters, digits, '.', end of input and the rest (the byte 255 with them).
  EXPECT_EQ(t.num_classes, 5);
  EXPECT_EQ(t.classes['a'], t.classes['q']);
  EXPECT_NE(t.classes['a'], t.classes['0']);
  // End of input has a class of its own; were 255 or 0 put into it, a byte of the text would read
  // as the end.
  EXPECT_NE(t.classes[255], t.eof_class);
  EXPECT_EQ(t.classes[255], t.classes[' ']);
  EXPECT_NE(t.classes[0], t.eof_class);
  // Rows are padded from 5 classes to the next power of two, 8, so that a row is found by a shift
  // of 3.
  EXPECT_EQ(1 << t.dense_shift, 8);
  int loops = 0;
  for (int s = 0; s < t.num_states(); ++s) {
    std::size_t k = static_cast<std::size_t>(s);
    if (t.base[k] < 0) {
      // A final state packs its rule into base as -rule - 1: rule 2 is stored as -3, and -(-3) - 1
      // gives 2 back.
      EXPECT_EQ(t.action[k], -t.base[k] - 1);
      continue;
    }
    EXPECT_EQ(t.accept[k], t.backtrk[k]);
    if (t.stop_of[k] < 0) continue;
    ++loops;  // the letter run and the digit run loop on themselves
    const unsigned char *stop = &t.stops[static_cast<std::size_t>(t.stop_of[k]) * 256];
    EXPECT_EQ(stop[255], 1);  // it leaves the runs as a blank does
    EXPECT_EQ(stop[' '], 1);
  }
  EXPECT_EQ(loops, 2);
  // The rule procedures run the dense form, compiled to code, inline from the header.
  lexgen::LexerSpec spec = parse("lexer Omb_T set s 0 rule 0 = 'a'; rule 1 = _;");
  lexgen::Tables u = lexgen::build_tables(spec);
  std::string h = lexgen::emit_header(spec, u, "t.rules");
  EXPECT_NE(h.find("inline int Omb_T_s_rule(lexbuf_t lb, int state) {"), std::string::npos) << h;
  EXPECT_NE(h.find("int r = Omb_T_lex_direct_engine(state, lb);"), std::string::npos) << h;
  EXPECT_NE(h.find("inline int Omb_T_lex_direct_engine(int s, lexbuf_t lb) {"), std::string::npos) << h;
}

}  // namespace

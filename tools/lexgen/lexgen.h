// Lexer generator: reads a rule file, builds the longest-match automaton and writes its tables as C++.
#pragma once

#include <bitset>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lexgen {

// The input alphabet: the bytes 0-255 and the end-of-input symbol 256. Every
// byte is an ordinary symbol; only the real end of the input is 256.
inline constexpr int eof_symbol = 256;
inline constexpr int num_symbols = 257;
using Symbols = std::bitset<num_symbols>;

// A pattern: a tree of symbol sets, sequences, alternatives and repetitions.
struct Regex {
  enum Kind { Empty, Set, Seq, Alt, Star, Plus, Opt };
  Kind kind;
  Symbols set;                        // for Set
  std::shared_ptr<const Regex> a, b;  // operands (b only for Seq and Alt)
};
using RegexPtr = std::shared_ptr<const Regex>;

RegexPtr re_empty();
RegexPtr re_set(const Symbols &s);
RegexPtr re_char(int symbol);
RegexPtr re_seq(RegexPtr a, RegexPtr b);
RegexPtr re_alt(RegexPtr a, RegexPtr b);
RegexPtr re_star(RegexPtr a);
RegexPtr re_plus(RegexPtr a);
RegexPtr re_opt(RegexPtr a);

// One rule of a rule set: its pattern and an optional name for its number.
struct Rule {
  RegexPtr pattern;
  std::string name;
  int line = 0;  // where the rule file states it, for messages
};

// A rule set: an entry point of the lexer with its rules in priority order.
struct RuleSet {
  std::string name;
  std::vector<Rule> rules;
  int line = 0;
};

// A whole lexer as a rule file describes it.
struct LexerSpec {
  std::string prefix;         // Omb_Lineno: tables Omb_Lineno_lex_base, ...
  std::vector<RuleSet> sets;  // set i starts in state i
  int expect_states = -1;     // -1: not checked
  int expect_entries = -1;
  std::string file;           // the rule file's name, for messages
  bool allow_unused = false;  // accept rules that never win (generated rule sets only)
};

// A fault in a rule file or in the automaton it asks for: the message names
// the file and line when it has one.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a rule file's text; `file` names it in messages.
LexerSpec parse_rules(const std::string &text, const std::string &file);

// The packed automaton: the five tables of the engine.
struct Tables {
  std::vector<int> base, backtrk, dflt;  // per state
  std::vector<int> trans, check;         // packed transitions
  // Derived acceleration: per state the index of its stop set, or -1; each
  // stop set is 256 bytes, 1 for a byte that leaves the state.
  std::vector<int> skip_of;
  std::vector<unsigned char> skip;
  int num_skip() const { return static_cast<int>(skip.size() / 256); }
  // Derived dense form for the fast engine: the symbols fall into classes
  // that every state treats alike (end of input in a class of its own), and
  // each state has a full row of 1 << dense_shift entries indexed by class,
  // -1 where the match ends.
  std::vector<unsigned char> classes;  // 256 bytes: the class of each byte
  int num_classes = 0, eof_class = 0, dense_shift = 0;
  std::vector<int> dense;  // num_states << dense_shift next states
  // Per state: the rule of a pure action state (else -1), the rule accepted
  // there (else -1), and the index of its stop set in `stops` (else -1): the
  // state moves to itself on every byte outside its stop set.
  std::vector<int> action, accept, stop_of;
  std::vector<unsigned char> stops;  // 256 each; 1 for a byte that leaves
  int num_stops() const { return static_cast<int>(stops.size() / 256); }
  int num_states() const { return static_cast<int>(base.size()); }
  int num_entries() const { return static_cast<int>(trans.size()); }
};

// Builds the automaton of every rule set (start states first, in set order),
// checks it (rules that never win, patterns that go on after end of input,
// patterns that match the empty text, the expected sizes) and packs it.
Tables build_tables(const LexerSpec &spec);

// The generated header and source; `header_name` is how the source includes the header.
std::string emit_header(const LexerSpec &spec, const Tables &t, const std::string &rules_name);
std::string emit_source(const LexerSpec &spec, const Tables &t, const std::string &rules_name,
                        const std::string &header_name);

}  // namespace lexgen

// Lexer generator: reads a rule file, builds the longest-match automaton and writes its tables as C++.
#include "lexgen.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <sstream>

namespace lexgen {

// ---------------------------------------------------------------------------
// Pattern constructors

RegexPtr re_empty() { return std::make_shared<Regex>(Regex{Regex::Empty, {}, nullptr, nullptr}); }
RegexPtr re_set(const Symbols &s) { return std::make_shared<Regex>(Regex{Regex::Set, s, nullptr, nullptr}); }
RegexPtr re_char(int symbol) {
  Symbols s;
  s.set(static_cast<std::size_t>(symbol));
  return re_set(s);
}
RegexPtr re_seq(RegexPtr a, RegexPtr b) { return std::make_shared<Regex>(Regex{Regex::Seq, {}, a, b}); }
RegexPtr re_alt(RegexPtr a, RegexPtr b) { return std::make_shared<Regex>(Regex{Regex::Alt, {}, a, b}); }
RegexPtr re_star(RegexPtr a) { return std::make_shared<Regex>(Regex{Regex::Star, {}, a, nullptr}); }
RegexPtr re_plus(RegexPtr a) { return std::make_shared<Regex>(Regex{Regex::Plus, {}, a, nullptr}); }
RegexPtr re_opt(RegexPtr a) { return std::make_shared<Regex>(Regex{Regex::Opt, {}, a, nullptr}); }

namespace {

[[noreturn]] void fail_at(const std::string &file, int line, const std::string &msg) {
  std::ostringstream o;
  o << file;
  if (line > 0) o << ":" << line;
  o << ": " << msg;
  throw Error(o.str());
}

// ---------------------------------------------------------------------------
// Reading the rule file

struct Token {
  enum Kind { End, Ident, Int, Char, String, Punct };
  Kind kind;
  std::string text;  // identifier, decoded string, or the punctuation
  int value = 0;     // integer, or the character code
  int line = 0;
};

class Scanner {
 public:
  Scanner(const std::string &text, const std::string &file) : s_(text), file_(file) {}

  std::vector<Token> all() {
    std::vector<Token> out;
    for (;;) {
      Token t = next();
      out.push_back(t);
      if (t.kind == Token::End) return out;
    }
  }

 private:
  const std::string &s_;
  const std::string &file_;
  std::size_t i_ = 0;
  int line_ = 1;

  [[noreturn]] void fail(const std::string &msg) { fail_at(file_, line_, msg); }

  int peek(std::size_t k = 0) const { return i_ + k < s_.size() ? static_cast<unsigned char>(s_[i_ + k]) : -1; }

  void skip_blanks() {
    for (;;) {
      int c = peek();
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (c == '/' && peek(1) == '/') {
        while (peek() != -1 && peek() != '\n') ++i_;
      } else {
        return;
      }
    }
  }

  // One character of a literal, escapes decoded; the closing quote is the caller's.
  int literal_char() {
    int c = peek();
    if (c == -1 || c == '\n') fail("unterminated literal");
    ++i_;
    if (c != '\\') return c;
    int e = peek();
    if (e == -1) fail("unterminated literal");
    ++i_;
    switch (e) {
      case 'n': return '\n';
      case 't': return '\t';
      case 'r': return '\r';
      case 'v': return '\v';
      case 'f': return '\f';
      case 'a': return '\a';
      case 'b': return '\b';
      case '\\': return '\\';
      case '\'': return '\'';
      case '"': return '"';
      case 'x': {
        int v = 0, n = 0;
        while (n < 2 && std::isxdigit(peek())) {
          int d = peek();
          v = v * 16 + (std::isdigit(d) ? d - '0' : (std::tolower(d) - 'a' + 10));
          ++i_;
          ++n;
        }
        if (n == 0) fail("\\x needs a hexadecimal digit");
        return v;
      }
      default:
        if (e >= '0' && e <= '7') {
          int v = e - '0', n = 1;
          while (n < 3 && peek() >= '0' && peek() <= '7') {
            v = v * 8 + (peek() - '0');
            ++i_;
            ++n;
          }
          if (v > 255) fail("octal escape above 255");
          return v;
        }
        fail(std::string("unknown escape \\") + static_cast<char>(e));
    }
  }

  Token next() {
    skip_blanks();
    Token t{Token::End, "", 0, line_};
    int c = peek();
    if (c == -1) return t;
    if (std::isalpha(c) || c == '_') {
      std::size_t b = i_;
      while (std::isalnum(peek()) || peek() == '_') ++i_;
      t.kind = Token::Ident;
      t.text = s_.substr(b, i_ - b);
      return t;
    }
    if (std::isdigit(c)) {
      long v = 0;
      while (std::isdigit(peek())) {
        v = v * 10 + (peek() - '0');
        if (v > 1000000000) fail("number too large");
        ++i_;
      }
      t.kind = Token::Int;
      t.value = static_cast<int>(v);
      return t;
    }
    if (c == '\'') {
      ++i_;
      t.kind = Token::Char;
      t.value = literal_char();
      if (peek() != '\'') fail("a character literal holds one character");
      ++i_;
      return t;
    }
    if (c == '"') {
      ++i_;
      t.kind = Token::String;
      while (peek() != '"') t.text += static_cast<char>(literal_char());
      ++i_;
      return t;
    }
    if (std::string("=;:|*+?()[]^-").find(static_cast<char>(c)) != std::string::npos) {
      ++i_;
      t.kind = Token::Punct;
      t.text = std::string(1, static_cast<char>(c));
      return t;
    }
    fail(std::string("unexpected character '") + static_cast<char>(c) + "'");
  }
};

class Parser {
 public:
  Parser(std::vector<Token> toks, const std::string &file) : t_(std::move(toks)), file_(file) {}

  LexerSpec file() {
    LexerSpec spec;
    spec.file = file_;
    expect_word("lexer");
    spec.prefix = ident("the lexer's name prefix");
    while (!at_end()) {
      const Token &t = cur();
      if (is_word("expect")) {
        ++k_;
        bool any = false;
        while (is_word("states") || is_word("entries")) {
          bool states = is_word("states");
          ++k_;
          int n = integer();
          (states ? spec.expect_states : spec.expect_entries) = n;
          any = true;
        }
        if (!any) fail(t, "expect needs 'states N' or 'entries N'");
      } else if (is_word("let")) {
        ++k_;
        std::string name = ident("a pattern name");
        if (lets_.count(name) || name == "eof" || name == "_") fail(t, "pattern " + name + " defined twice");
        punct("=");
        RegexPtr r = alternation();
        punct(";");
        lets_[name] = r;
      } else if (is_word("set")) {
        ++k_;
        RuleSet rs;
        rs.line = t.line;
        rs.name = ident("a rule set name");
        int n = integer();
        if (n != static_cast<int>(spec.sets.size()))
          fail(t, "rule set " + rs.name + " starts in state " + std::to_string(spec.sets.size()) + ", not " +
                      std::to_string(n));
        for (auto &other : spec.sets)
          if (other.name == rs.name) fail(t, "rule set " + rs.name + " defined twice");
        spec.sets.push_back(rs);
      } else if (is_word("rule")) {
        ++k_;
        if (spec.sets.empty()) fail(t, "a rule outside any rule set");
        RuleSet &rs = spec.sets.back();
        int n = integer();
        if (n != static_cast<int>(rs.rules.size()))
          fail(t, "rule " + std::to_string(n) + " of set " + rs.name + " is rule " + std::to_string(rs.rules.size()) +
                      " by its place");
        Rule r;
        r.line = t.line;
        if (cur().kind == Token::Ident) {
          r.name = cur().text;
          ++k_;
          for (auto &other : rs.rules)
            if (other.name == r.name) fail(t, "rule name " + r.name + " used twice in set " + rs.name);
        }
        punct("=");
        r.pattern = alternation();
        punct(";");
        rs.rules.push_back(r);
      } else {
        fail(t, "expected expect, let, set or rule");
      }
    }
    if (spec.sets.empty()) fail_at(file_, 0, "no rule set");
    for (auto &rs : spec.sets)
      if (rs.rules.empty()) fail_at(file_, rs.line, "rule set " + rs.name + " has no rules");
    return spec;
  }

 private:
  std::vector<Token> t_;
  const std::string &file_;
  std::size_t k_ = 0;
  std::map<std::string, RegexPtr> lets_;

  const Token &cur() const { return t_[k_]; }
  bool at_end() const { return cur().kind == Token::End; }
  bool is_word(const char *w) const { return cur().kind == Token::Ident && cur().text == w; }
  bool is_punct(const char *p) const { return cur().kind == Token::Punct && cur().text == p; }
  [[noreturn]] void fail(const Token &t, const std::string &msg) { fail_at(file_, t.line, msg); }

  void expect_word(const char *w) {
    if (!is_word(w)) fail(cur(), std::string("expected ") + w);
    ++k_;
  }
  std::string ident(const char *what) {
    if (cur().kind != Token::Ident) fail(cur(), std::string("expected ") + what);
    return t_[k_++].text;
  }
  int integer() {
    if (cur().kind != Token::Int) fail(cur(), "expected a number");
    return t_[k_++].value;
  }
  void punct(const char *p) {
    if (!is_punct(p)) fail(cur(), std::string("expected '") + p + "'");
    ++k_;
  }

  RegexPtr alternation() {
    RegexPtr r = sequence();
    while (is_punct("|")) {
      ++k_;
      r = re_alt(r, sequence());
    }
    return r;
  }

  bool starts_atom() const {
    const Token &t = cur();
    switch (t.kind) {
      case Token::Char:
      case Token::String: return true;
      case Token::Ident: return !(t.text == "let" || t.text == "set" || t.text == "rule" || t.text == "expect");
      case Token::Punct: return t.text == "(" || t.text == "[";
      default: return false;
    }
  }

  RegexPtr sequence() {
    if (!starts_atom()) fail(cur(), "expected a pattern");
    RegexPtr r = postfix();
    while (starts_atom()) r = re_seq(r, postfix());
    return r;
  }

  RegexPtr postfix() {
    RegexPtr r = atom();
    for (;;) {
      if (is_punct("*"))
        r = re_star(r);
      else if (is_punct("+"))
        r = re_plus(r);
      else if (is_punct("?"))
        r = re_opt(r);
      else
        return r;
      ++k_;
    }
  }

  RegexPtr atom() {
    const Token t = t_[k_++];
    switch (t.kind) {
      case Token::Char: return re_char(t.value);
      case Token::String: {
        RegexPtr r = re_empty();
        bool first = true;
        for (unsigned char c : t.text) {
          RegexPtr ch = re_char(c);
          r = first ? ch : re_seq(r, ch);
          first = false;
        }
        return r;
      }
      case Token::Ident: {
        if (t.text == "eof") return re_char(eof_symbol);
        if (t.text == "_") {
          Symbols s;
          for (int c = 0; c < 256; ++c) s.set(static_cast<std::size_t>(c));
          return re_set(s);
        }
        auto it = lets_.find(t.text);
        if (it == lets_.end()) fail(t, "unknown pattern " + t.text);
        return it->second;
      }
      case Token::Punct:
        if (t.text == "(") {
          RegexPtr r = alternation();
          punct(")");
          return r;
        }
        return char_class(t);
      default: fail(t, "expected a pattern");
    }
  }

  // [ ... ]: characters, ranges 'a'-'z' and strings; a leading ^ takes the
  // complement within the bytes (the end-of-input symbol is never in it).
  RegexPtr char_class(const Token &open) {
    bool negate = false;
    if (is_punct("^")) {
      negate = true;
      ++k_;
    }
    Symbols s;
    bool any = false;
    while (!is_punct("]")) {
      const Token t = cur();
      if (t.kind == Token::Char) {
        ++k_;
        if (is_punct("-")) {
          ++k_;
          if (cur().kind != Token::Char) fail(cur(), "a range ends with a character");
          int hi = t_[k_++].value;
          if (hi < t.value) fail(t, "empty range");
          for (int c = t.value; c <= hi; ++c) s.set(static_cast<std::size_t>(c));
        } else {
          s.set(static_cast<std::size_t>(t.value));
        }
      } else if (t.kind == Token::String) {
        ++k_;
        for (unsigned char c : t.text) s.set(static_cast<std::size_t>(c));
      } else {
        fail(t, "expected a character, a range or a string in [ ]");
      }
      any = true;
    }
    ++k_;
    if (!any && !negate) fail(open, "empty character class");
    if (negate) {
      Symbols all;
      for (int c = 0; c < 256; ++c) all.set(static_cast<std::size_t>(c));
      s = all & ~s;
    }
    return re_set(s);
  }
};

// ---------------------------------------------------------------------------
// The automaton: each state is the set of pattern positions that can read the
// next symbol, plus the best rule that has already matched in full.

struct Position {
  Symbols set;    // what it reads; empty for the end mark of a rule
  int rule = -1;  // for an end mark: the rule's number within its set
  std::vector<int> follow;
};

struct Lin {
  bool nullable;
  std::vector<int> first, last;
};

void merge_into(std::vector<int> &dst, const std::vector<int> &src) {
  std::vector<int> out;
  out.reserve(dst.size() + src.size());
  std::set_union(dst.begin(), dst.end(), src.begin(), src.end(), std::back_inserter(out));
  dst.swap(out);
}

class Automaton {
 public:
  std::vector<Position> pos;

  // Gives every leaf of r its own positions; x+ is read as x x*, so its two
  // copies are positions of their own.
  Lin linearise(const RegexPtr &r) {
    switch (r->kind) {
      case Regex::Empty: return {true, {}, {}};
      case Regex::Set: {
        int p = static_cast<int>(pos.size());
        pos.push_back(Position{r->set, -1, {}});
        return {false, {p}, {p}};
      }
      case Regex::Seq: {
        Lin a = linearise(r->a);
        Lin b = linearise(r->b);
        return seq(a, b);
      }
      case Regex::Alt: {
        Lin a = linearise(r->a);
        Lin b = linearise(r->b);
        merge_into(a.first, b.first);
        merge_into(a.last, b.last);
        return {a.nullable || b.nullable, a.first, a.last};
      }
      case Regex::Star: return star(linearise(r->a));
      case Regex::Plus: {
        Lin a = linearise(r->a);
        Lin b = star(linearise(r->a));
        return seq(a, b);
      }
      case Regex::Opt: {
        Lin a = linearise(r->a);
        a.nullable = true;
        return a;
      }
    }
    return {true, {}, {}};
  }

  int end_mark(int rule) {
    int p = static_cast<int>(pos.size());
    pos.push_back(Position{Symbols(), rule, {}});
    return p;
  }

  Lin seq(Lin a, const Lin &b) {
    for (int p : a.last) merge_into(pos[p].follow, b.first);
    Lin r;
    r.nullable = a.nullable && b.nullable;
    r.first = a.first;
    if (a.nullable) merge_into(r.first, b.first);
    r.last = b.last;
    if (b.nullable) merge_into(r.last, a.last);
    return r;
  }

  Lin star(Lin a) {
    for (int p : a.last) merge_into(pos[p].follow, a.first);
    a.nullable = true;
    return a;
  }
};

struct StateKey {
  int final;               // best complete rule, -1 for none
  std::vector<int> reads;  // positions that read a symbol
  bool operator<(const StateKey &o) const {
    if (final != o.final) return final < o.final;
    return reads < o.reads;
  }
};

// Splits a set of positions into its key: end marks give the best rule.
StateKey key_of(const Automaton &a, const std::vector<int> &ps) {
  StateKey k{-1, {}};
  for (int p : ps) {
    const Position &q = a.pos[static_cast<std::size_t>(p)];
    if (q.rule >= 0) {
      if (k.final < 0 || q.rule < k.final) k.final = q.rule;
    } else {
      k.reads.push_back(p);
    }
  }
  return k;
}

// The dense form of the packed tables: symbol classes, full rows, and the
// stop sets of every state that moves to itself on at least two bytes. The
// rows are read back through the packed tables, so both forms agree by
// construction; a disagreement with the automaton is a fault of the packing.
void build_dense(Tables &t, const std::vector<std::vector<int>> &moves) {
  const std::size_t n = t.base.size();
  if (n > 32767) throw Error("more states than a dense row entry holds");
  auto packed = [&](std::size_t s, int c) {
    const int base = t.base[s];
    const std::size_t at = static_cast<std::size_t>(base + c);
    return t.check[at] == static_cast<int>(s) ? t.trans[at] : t.dflt[s];
  };
  // Symbols whose columns agree in every state share a class; end of input
  // gets a class of its own, which the engine needs to tell it apart.
  std::map<std::vector<int>, int> class_of;
  std::vector<int> sym_class(num_symbols, -1), rep;
  auto classify = [&](int c) {
    std::vector<int> column(n + 1, -1);
    column[n] = c == eof_symbol ? 1 : 0;
    for (std::size_t s = 0; s < n; ++s) column[s] = t.base[s] < 0 ? -1 : packed(s, c);
    auto it = class_of.find(column);
    if (it == class_of.end()) {
      it = class_of.emplace(column, static_cast<int>(rep.size())).first;
      rep.push_back(c);
    }
    sym_class[static_cast<std::size_t>(c)] = it->second;
  };
  classify(eof_symbol);
  for (int c = 0; c < 256; ++c) classify(c);
  t.num_classes = static_cast<int>(rep.size());
  if (t.num_classes > 256) throw Error("more than 256 symbol classes");
  t.eof_class = sym_class[eof_symbol];
  t.classes.assign(256, 0);
  for (int c = 0; c < 256; ++c)
    t.classes[static_cast<std::size_t>(c)] = static_cast<unsigned char>(sym_class[static_cast<std::size_t>(c)]);
  t.dense_shift = 0;
  while ((1 << t.dense_shift) < t.num_classes) ++t.dense_shift;

  t.dense.assign(n << t.dense_shift, -1);
  t.action.assign(n, -1);
  t.accept.assign(n, -1);
  t.stop_of.assign(n, -1);
  t.stops.clear();
  std::map<std::string, int> stop_index;
  for (std::size_t s = 0; s < n; ++s) {
    if (t.base[s] < 0) {
      t.action[s] = -t.base[s] - 1;
      continue;
    }
    t.accept[s] = t.backtrk[s];
    for (int k = 0; k < t.num_classes; ++k)
      t.dense[(s << t.dense_shift) + static_cast<std::size_t>(k)] = packed(s, rep[static_cast<std::size_t>(k)]);
    for (int c = 0; c < num_symbols; ++c)
      if (packed(s, c) != moves[s][static_cast<std::size_t>(c)])
        throw Error("the packed tables disagree with the automaton");
    std::string stop(256, '\1');
    int loops = 0;
    for (int c = 0; c < 256; ++c)
      if (packed(s, c) == static_cast<int>(s)) {
        stop[static_cast<std::size_t>(c)] = 0;
        ++loops;
      }
    if (loops < 2) continue;
    auto it = stop_index.find(stop);
    if (it == stop_index.end()) {
      it = stop_index.emplace(stop, static_cast<int>(stop_index.size())).first;
      t.stops.insert(t.stops.end(), stop.begin(), stop.end());
    }
    t.stop_of[s] = it->second;
  }
}

}  // namespace

LexerSpec parse_rules(const std::string &text, const std::string &file) {
  Scanner sc(text, file);
  Parser p(sc.all(), file);
  return p.file();
}

Tables build_tables(const LexerSpec &spec) {
  Automaton a;
  std::vector<std::vector<int>> starts;
  for (auto &rs : spec.sets) {
    std::vector<int> first;
    for (std::size_t i = 0; i < rs.rules.size(); ++i) {
      const Rule &rule = rs.rules[i];
      Lin l = a.linearise(rule.pattern);
      if (l.nullable)
        fail_at(spec.file, rule.line, "rule " + std::to_string(i) + " of set " + rs.name + " matches the empty text");
      int e = a.end_mark(static_cast<int>(i));
      for (int p : l.last) merge_into(a.pos[static_cast<std::size_t>(p)].follow, {e});
      merge_into(first, l.first);
      // Reading end of input must finish the pattern: the engine reads it
      // again and again at the end of the buffer, so anything after it loops.
      for (std::size_t p = 0; p < a.pos.size(); ++p) {
        const Position &q = a.pos[p];
        if (q.rule < 0 && q.set.test(eof_symbol))
          for (int f : q.follow)
            if (a.pos[static_cast<std::size_t>(f)].rule < 0)
              fail_at(spec.file, rule.line,
                      "rule " + std::to_string(i) + " of set " + rs.name + ": nothing may follow end of input");
      }
    }
    starts.push_back(first);
  }

  // States are numbered when first reached: the start states of the sets
  // first, in set order; then the most recently numbered state still waiting
  // is expanded first, and the targets it reaches for the first time are
  // numbered in ascending column order. The numbering is also the packing
  // order, so it fixes the table sizes that rule files state with expect.
  std::map<StateKey, int> index;
  std::vector<StateKey> states;
  for (auto &s : starts) {
    StateKey k = key_of(a, s);
    index.emplace(k, static_cast<int>(states.size()));
    states.push_back(k);
  }
  std::vector<std::vector<int>> moves(states.size());  // per state, 257 targets (-1: none)
  std::vector<std::size_t> waiting;
  for (std::size_t s = 0; s < states.size(); ++s) waiting.push_back(s);
  while (!waiting.empty()) {
    std::size_t s = waiting.back();
    waiting.pop_back();
    std::vector<int> row(num_symbols, -1);
    const std::vector<int> reads = states[s].reads;
    for (int c = 0; c < num_symbols; ++c) {
      std::vector<int> next;
      for (int p : reads) {
        const Position &q = a.pos[static_cast<std::size_t>(p)];
        if (q.set.test(static_cast<std::size_t>(c))) merge_into(next, q.follow);
      }
      if (next.empty()) continue;
      StateKey k = key_of(a, next);
      auto it = index.find(k);
      if (it == index.end()) {
        it = index.emplace(k, static_cast<int>(states.size())).first;
        waiting.push_back(states.size());
        states.push_back(k);
        moves.emplace_back();
      }
      row[static_cast<std::size_t>(c)] = it->second;
    }
    moves[s] = row;
  }

  // Every rule must win somewhere: a rule that an earlier one always beats is
  // a mistake in the rule file.
  for (std::size_t set = 0; set < spec.sets.size(); ++set) {
    std::vector<bool> seen(states.size(), false), wins(spec.sets[set].rules.size(), false);
    std::vector<int> todo{static_cast<int>(set)};
    seen[set] = true;
    while (!todo.empty()) {
      int s = todo.back();
      todo.pop_back();
      if (states[static_cast<std::size_t>(s)].final >= 0)
        wins[static_cast<std::size_t>(states[static_cast<std::size_t>(s)].final)] = true;
      for (int t : moves[static_cast<std::size_t>(s)])
        if (t >= 0 && !seen[static_cast<std::size_t>(t)]) {
          seen[static_cast<std::size_t>(t)] = true;
          todo.push_back(t);
        }
    }
    for (std::size_t r = 0; r < wins.size(); ++r)
      if (!wins[r] && !spec.allow_unused)
        fail_at(spec.file, spec.sets[set].rules[r].line,
                "rule " + std::to_string(r) + " of set " + spec.sets[set].name +
                    " never matches: earlier rules always win");
  }

  // Packing: a state whose only possibility is a finished rule becomes a pure
  // action state (negative base). Every other state keeps its most frequent
  // target as its default and places the other columns, first fit, in the
  // shared transition and check tables.
  Tables t;
  std::size_t n = states.size();
  t.base.assign(n, 0);
  t.backtrk.assign(n, -1);
  t.dflt.assign(n, -1);
  std::vector<bool> used;
  int top = 0;  // highest base of a non-action state
  for (std::size_t s = 0; s < n; ++s) {
    const StateKey &k = states[s];
    if (k.reads.empty()) {
      t.base[s] = -(k.final + 1);
      continue;
    }
    t.backtrk[s] = k.final;
    const std::vector<int> &row = moves[s];
    std::map<int, int> count;
    for (int v : row) ++count[v];
    int dft = row[0], best = -1;
    for (auto &[v, c] : count)
      if (c > best) {
        best = c;
        dft = v;
      }
    t.dflt[s] = dft;
    std::vector<int> cols;
    for (int c = 0; c < num_symbols; ++c)
      if (row[static_cast<std::size_t>(c)] != dft) cols.push_back(c);
    int b = 0;
    for (;; ++b) {
      bool fits = true;
      for (int c : cols) {
        std::size_t at = static_cast<std::size_t>(b + c);
        if (at < used.size() && used[at]) {
          fits = false;
          break;
        }
      }
      if (fits) break;
    }
    t.base[s] = b;
    top = std::max(top, b);
    std::size_t need = static_cast<std::size_t>(b + num_symbols);
    if (t.trans.size() < need) {
      t.trans.resize(need, 0);
      t.check.resize(need, -1);
      used.resize(need, false);
    }
    for (int c : cols) {
      std::size_t at = static_cast<std::size_t>(b + c);
      used[at] = true;
      t.trans[at] = row[static_cast<std::size_t>(c)];
      t.check[at] = static_cast<int>(s);
    }
  }
  // Every state can be asked for any symbol, so the tables reach base + 256.
  std::size_t size = static_cast<std::size_t>(top + num_symbols);
  t.trans.resize(size, 0);
  t.check.resize(size, -1);

  // Stop sets of the states that loop on themselves by default: the engine
  // runs through the bytes outside the set without the transition lookups.
  t.skip_of.assign(n, -1);
  std::map<std::string, int> stops;
  for (std::size_t s = 0; s < n; ++s) {
    if (t.base[s] < 0 || t.dflt[s] != static_cast<int>(s)) continue;
    std::string stop(256, '\0');
    for (int c = 0; c < 256; ++c)
      stop[static_cast<std::size_t>(c)] = moves[s][static_cast<std::size_t>(c)] != static_cast<int>(s);
    auto it = stops.find(stop);
    if (it == stops.end()) {
      it = stops.emplace(stop, static_cast<int>(stops.size())).first;
      t.skip.insert(t.skip.end(), stop.begin(), stop.end());
    }
    t.skip_of[s] = it->second;
  }

  build_dense(t, moves);

  if (spec.expect_states >= 0 && spec.expect_states != t.num_states())
    fail_at(spec.file, 0,
            "the automaton has " + std::to_string(t.num_states()) + " states, the rule file expects " +
                std::to_string(spec.expect_states));
  if (spec.expect_entries >= 0 && spec.expect_entries != t.num_entries())
    fail_at(spec.file, 0,
            "the transition table has " + std::to_string(t.num_entries()) + " entries, the rule file expects " +
                std::to_string(spec.expect_entries));
  return t;
}

// ---------------------------------------------------------------------------
// Writing the C++ source

namespace {

std::string file_base(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void table(std::ostringstream &o, const std::string &name, const std::vector<int> &v) {
  o << "const int " << name << "[" << v.size() << "] = {";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i % 16 == 0) o << "\n  ";
    o << v[i] << (i + 1 < v.size() ? ", " : "");
  }
  o << "\n};\n\n";
}

// The automaton as code: one label per state, whose moves are a switch on
// the symbol class. It does what Omb_Lexing_dense_engine does over the same
// rows, with the per-state facts (action, accepted rule, stop set) fixed in
// the code instead of read from the tables.
void emit_direct_engine(std::ostringstream &o, const std::string &p, const Tables &t) {
  const int n = t.num_states();
  o << "\n// The dense automaton compiled to code; the same results and effects on lb\n"
    << "// as Omb_Lexing_dense_engine over " << p << "_lex_dense_tables.\n"
    << "inline int " << p << "_lex_direct_engine(int s, lexbuf_t lb) {\n"
    << "  int curr = lb->lex_curr_pos;\n"
    << "  const int len = lb->lex_buffer_len;\n"
    << "  int last_pos, last_act;\n"
    << "  if (s >= 0) {\n"
    << "    lb->lex_start_pos = lb->lex_last_pos = last_pos = curr;\n"
    << "    lb->lex_last_action = last_act = -1;\n"
    << "  } else {\n"
    << "    s = ~s;\n"
    << "    last_pos = lb->lex_last_pos;\n"
    << "    last_act = lb->lex_last_action;\n"
    << "  }\n"
    << "  if (static_cast<unsigned>(s) >= " << n << "u) Omb_Lexing_bounds_failure();\n"
    << "  const unsigned char *const buf = reinterpret_cast<const unsigned char *>(lb->lex_buffer.curr);\n"
    << "  if (len > 0 && (buf == nullptr || lb->lex_buffer.curr < lb->lex_buffer.base ||\n"
    << "                  lb->lex_buffer.last_plus_one - lb->lex_buffer.curr < len))\n"
    << "    Omb_Lexing_bounds_failure();\n"
    << "  const unsigned char *const cls = " << p << "_lex_classes;\n"
    << "  int rule;\n"
    << "  switch (s) {\n";
  for (int s = 0; s < n; ++s) o << "    case " << s << ": goto S" << s << ";\n";
  o << "    default: Omb_Lexing_bounds_failure();\n"
    << "  }\n";
  for (int s = 0; s < n; ++s) {
    const std::size_t k = static_cast<std::size_t>(s);
    o << "S" << s << ":\n";
    if (t.action[k] >= 0) {
      o << "  rule = " << t.action[k] << ";\n  goto action;\n";
      continue;
    }
    if (t.stop_of[k] >= 0)
      o << "  while (curr < len && !" << p << "_lex_stops[" << 256 * t.stop_of[k] << " + buf[curr]]) ++curr;\n";
    if (t.accept[k] >= 0) o << "  last_pos = curr;\n  last_act = " << t.accept[k] << ";\n";
    // Classes by target; the most frequent target among the byte classes is the default.
    std::map<int, std::vector<int>> by_target;
    for (int c = 0; c < t.num_classes; ++c)
      if (c != t.eof_class) by_target[t.dense[(k << t.dense_shift) + static_cast<std::size_t>(c)]].push_back(c);
    int dflt = -1;
    std::size_t most = 0;
    for (auto &[target, cs] : by_target)
      if (cs.size() > most) {
        most = cs.size();
        dflt = target;
      }
    const int on_eof = t.dense[(k << t.dense_shift) + static_cast<std::size_t>(t.eof_class)];
    o << "  if (curr >= len) {\n"
      << "    if (!lb->lex_eof_reached) {\n      s = " << s << ";\n      goto more;\n    }\n";
    if (on_eof < 0)
      o << "    goto stop;\n";
    else
      o << "    lb->lex_eof_reached = false;\n    goto S" << on_eof << ";\n";
    o << "  }\n"
      << "  switch (cls[buf[curr++]]) {\n";
    for (auto &[target, cs] : by_target) {
      if (target == dflt) continue;
      for (int c : cs) o << "    case " << c << ":\n";
      o << "      " << (target < 0 ? std::string("goto stop") : "goto S" + std::to_string(target)) << ";\n";
    }
    o << "    default:\n      " << (dflt < 0 ? std::string("goto stop") : "goto S" + std::to_string(dflt)) << ";\n"
      << "  }\n";
  }
  o << "action:\n"
    << "  lb->lex_curr_pos = curr;\n"
    << "  lb->lex_last_pos = last_pos;\n"
    << "  lb->lex_last_action = last_act;\n"
    << "  return rule;\n"
    << "more:\n"
    << "  lb->lex_curr_pos = curr;\n"
    << "  lb->lex_last_pos = last_pos;\n"
    << "  lb->lex_last_action = last_act;\n"
    << "  return ~s;\n"
    << "stop:\n"
    << "  lb->lex_curr_pos = lb->lex_last_pos = last_pos;\n"
    << "  lb->lex_last_action = last_act;\n"
    << "  if (last_act == -1) Omb_Lexing_empty_token();\n"
    << "  return last_act;\n"
    << "}\n";
}

}  // namespace

std::string emit_header(const LexerSpec &spec, const Tables &t, const std::string &rules_name) {
  const std::string &p = spec.prefix;
  std::ostringstream o;
  o << "// Generated from " << file_base(rules_name) << " by the lexer generator; do not edit.\n"
    << "#pragma once\n\n#include \"lexing.h\"\n\n"
    << "// The automaton: " << t.num_states() << " states, " << t.num_entries() << " packed transitions.\n"
    << "extern const int " << p << "_lex_base[" << t.num_states() << "];\n"
    << "extern const int " << p << "_lex_backtrk[" << t.num_states() << "];\n"
    << "extern const int " << p << "_lex_default[" << t.num_states() << "];\n"
    << "extern const int " << p << "_lex_trans[" << t.num_entries() << "];\n"
    << "extern const int " << p << "_lex_check[" << t.num_entries() << "];\n\n"
    << "// One step of the engine from state (or a resumed complement) over lb.\n"
    << "int " << p << "_lex_engine(int state, lexbuf_t lb);\n";
  for (std::size_t s = 0; s < spec.sets.size(); ++s) {
    const RuleSet &rs = spec.sets[s];
    std::string n = p + "_" + rs.name;
    o << "\n// Rule set " << rs.name << ": start state " << s << ", rules 0 to " << rs.rules.size() - 1 << ".\n"
      << "inline constexpr int " << n << "_start = " << s << ";\n";
    for (std::size_t r = 0; r < rs.rules.size(); ++r)
      if (!rs.rules[r].name.empty())
        o << "inline constexpr int " << n << "_rule_" << rs.rules[r].name << " = " << r << ";\n";
    o << "// The rule that matches the longest text from state (a start state or a\n"
      << "// complement the engine gave back), refilling lb as often as needed.\n"
      << "int " << n << "_rule(lexbuf_t lb, int state = " << s << ");\n";
  }
  o << "\n// The dense form of the same automaton, run inline by the rule procedures.\n"
    << "extern const unsigned char " << p << "_lex_classes[256];\n"
    << "extern const short " << p << "_lex_dense[" << t.dense.size() << "];\n"
    << "extern const Omb_Lexing_state_info " << p << "_lex_states[" << t.num_states() << "];\n"
    << "extern const unsigned char " << p << "_lex_stops[" << std::max<std::size_t>(t.stops.size(), 1) << "];\n"
    << "inline constexpr Omb_Lexing_dense_tables " << p << "_lex_dense_tables = {" << p << "_lex_classes, "
    << t.eof_class << ", " << t.dense_shift << ", " << p << "_lex_dense, " << p << "_lex_states, " << t.num_states()
    << ", " << p << "_lex_stops, " << t.num_stops() << "};\n";
  emit_direct_engine(o, p, t);
  for (auto &rs : spec.sets) {
    o << "\ninline int " << p << "_" << rs.name << "_rule(lexbuf_t lb, int state) {\n"
      << "  for (;;) {\n"
      << "    int r = " << p << "_lex_direct_engine(state, lb);\n"
      << "    if (r >= 0) return r;\n"
      << "    lb->refill_buff(lb);\n"
      << "    state = r;\n"
      << "  }\n}\n";
  }
  return o.str();
}

std::string emit_source(const LexerSpec &spec, const Tables &t, const std::string &rules_name,
                        const std::string &header_name) {
  const std::string &p = spec.prefix;
  std::ostringstream o;
  o << "// Generated from " << file_base(rules_name) << " by the lexer generator; do not edit.\n"
    << "#include \"" << header_name << "\"\n\n";
  table(o, p + "_lex_base", t.base);
  table(o, p + "_lex_backtrk", t.backtrk);
  table(o, p + "_lex_default", t.dflt);
  table(o, p + "_lex_trans", t.trans);
  table(o, p + "_lex_check", t.check);
  o << "namespace {\n\n";
  if (t.num_skip() > 0) {
    o << "// Stop sets of the states that loop on themselves (derived from the tables above).\n";
    std::ostringstream skip_of;
    table(skip_of, "skip_of", t.skip_of);
    o << skip_of.str();
    o << "const unsigned char skip[" << t.skip.size() << "] = {";
    for (std::size_t i = 0; i < t.skip.size(); ++i) {
      if (i % 32 == 0) o << "\n  ";
      o << static_cast<int>(t.skip[i]) << (i + 1 < t.skip.size() ? "," : "");
    }
    o << "\n};\n\n";
  }
  o << "constexpr Omb_Lexing_tables tables = {" << p << "_lex_base, " << p << "_lex_backtrk, " << p << "_lex_default, "
    << t.num_states() << ", " << p << "_lex_trans, " << p << "_lex_check, " << t.num_entries() << ", "
    << (t.num_skip() > 0 ? "skip_of, skip, " : "nullptr, nullptr, ") << t.num_skip() << "};\n\n}  // namespace\n\n"
    << "// The general engine over the packed tables; the rule procedures in the\n"
    << "// header run the dense form, which gives the same results.\n"
    << "int " << p << "_lex_engine(int state, lexbuf_t lb) { return Omb_Lexing_engine(tables, state, lb); }\n\n";
  o << "const unsigned char " << p << "_lex_classes[256] = {";
  for (std::size_t i = 0; i < 256; ++i) {
    if (i % 32 == 0) o << "\n  ";
    o << static_cast<int>(t.classes[i]) << (i + 1 < 256 ? "," : "");
  }
  o << "\n};\n\n";
  o << "const short " << p << "_lex_dense[" << t.dense.size() << "] = {";
  for (std::size_t i = 0; i < t.dense.size(); ++i) {
    if (i % 32 == 0) o << "\n  ";
    o << t.dense[i] << (i + 1 < t.dense.size() ? "," : "");
  }
  o << "\n};\n\n";
  o << "const Omb_Lexing_state_info " << p << "_lex_states[" << t.num_states() << "] = {";
  for (int i = 0; i < t.num_states(); ++i) {
    std::size_t k = static_cast<std::size_t>(i);
    bool special = t.action[k] >= 0 || t.accept[k] >= 0 || t.stop_of[k] >= 0;
    if (i % 4 == 0) o << "\n ";
    o << " {" << t.action[k] << ", " << t.accept[k] << ", " << t.stop_of[k] << ", " << (special ? 1 : 0) << "}"
      << (i + 1 < t.num_states() ? "," : "");
  }
  o << "\n};\n\n";
  o << "const unsigned char " << p << "_lex_stops[" << std::max<std::size_t>(t.stops.size(), 1) << "] = {";
  for (std::size_t i = 0; i < t.stops.size(); ++i) {
    if (i % 32 == 0) o << "\n  ";
    o << static_cast<int>(t.stops[i]) << (i + 1 < t.stops.size() ? "," : "");
  }
  if (t.stops.empty()) o << "1";
  o << "\n};\n";
  return o.str();
}

}  // namespace lexgen

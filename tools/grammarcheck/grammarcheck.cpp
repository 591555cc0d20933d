// Grammar check: proves at build time that Bison's automaton is the one the parser is written for, then writes the parser's tables, message table and actions.
//
// Inputs: the grammar (src/parse/parse.y, for its rule-number comments),
// Bison's report of the grammar (the .output file), the text written by the
// tables skeleton (tables.m4), the expectations of the automaton
// (automaton.txt) and the parse-error messages (src/parse/parse_errors.def).
// Outputs: the C++ sources of the tables, of the message table and of the
// rule actions, and the header of the token codes. Any disagreement is printed and the tool exits with status 1,
// so the build stops before a drifted grammar reaches the program.
//
// States are identified by their kernel items, written as
//   [lhs : before . after; lhs : before . (alt / alt ...)]
// where an alternative is "(end)" for a completed production, or symbols
// optionally followed by an ellipsis ("…" or "...") standing for the rest of
// the production. A state matches when each of its kernel items matches one
// alternative and each alternative matches one of its kernel items; "start"
// names the start state.
//
// Rules: Bison drops the retired rules of the grammar (they are unreachable)
// and numbers the rest consecutively; the rule numbers the parser and its
// readers use keep the retired ones in place, as rules without a left-hand
// side. This tool converts every rule number it writes to that numbering.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int problems = 0;

void problem(const std::string &msg) {
  std::cerr << "grammarcheck: " << msg << "\n";
  ++problems;
}

[[noreturn]] void fatal(const std::string &msg) {
  std::cerr << "grammarcheck: " << msg << "\n";
  std::exit(1);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fatal("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  if (!out) fatal("cannot write " + path);
  out << text;
  if (!out) fatal("cannot write " + path);
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::vector<std::string> split_words(const std::string &s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool starts_with(const std::string &s, const std::string &p) { return s.compare(0, p.size(), p) == 0; }

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool parse_int(const std::string &s, int &out) {
  if (s.empty()) return false;
  char *end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  out = static_cast<int>(v);
  return true;
}

std::string join(const std::vector<std::string> &v, const std::string &sep) {
  std::string r;
  for (size_t i = 0; i < v.size(); ++i) r += (i ? sep : "") + v[i];
  return r;
}

// The Bison report ----------------------------------------------------------

const std::string bullet = "\xE2\x80\xA2";  // the dot of an item
const std::string epsilon = "\xCE\xB5";     // an empty right-hand side
const std::string ellipsis = "\xE2\x80\xA6";

struct Rule {
  std::string lhs;
  std::vector<std::string> rhs;
};

struct Item {
  int rule;  // Bison's report numbering
  int dot;
};

struct Action {
  std::string symbol;      // a grammar symbol or $default
  std::string kind;        // shift, reduce, goto, accept, error
  int target = 0;          // the state shifted to or gone to, or the rule reduced (report numbering)
  bool discarded = false;  // a losing action of a conflict
};

struct State {
  int number = 0;
  std::vector<Item> kernel;
  std::vector<Action> actions;
};

struct Report {
  std::vector<Rule> rules;    // index: report rule number (0 is $accept)
  std::vector<Rule> useless;  // the rules Bison dropped, in its order
  std::map<std::string, int> token_code;
  std::vector<std::string> terminals;  // in symbol order
  std::vector<State> states;
};

// Parses "N lhs: a b c" or "N | a b c" (lhs continues from prev).
bool parse_rule_line(const std::string &line, std::string &prev_lhs, int &num, Rule &rule) {
  std::vector<std::string> w = split_words(line);
  if (w.size() < 2 || !parse_int(w[0], num)) return false;
  size_t i = 1;
  if (w[1] == "|") {
    rule.lhs = prev_lhs;
  } else if (w[1].size() > 1 && w[1].back() == ':') {
    rule.lhs = w[1].substr(0, w[1].size() - 1);
  } else {
    return false;
  }
  prev_lhs = rule.lhs;
  for (i = 2; i < w.size(); ++i)
    if (w[i] != epsilon) rule.rhs.push_back(w[i]);
  return true;
}

Report read_report(const std::string &path) {
  Report rep;
  std::vector<std::string> lines = split_lines(read_file(path));
  enum { NONE, USELESS, GRAMMAR, TERMINALS, STATE } section = NONE;
  std::string prev_lhs;
  State *st = nullptr;
  for (const std::string &line : lines) {
    if (!line.empty() && line[0] != ' ') {
      st = nullptr;
      int n;
      std::vector<std::string> w = split_words(line);
      if (line == "Rules useless in grammar")
        section = USELESS, prev_lhs.clear();
      else if (line == "Grammar")
        section = GRAMMAR, prev_lhs.clear();
      else if (line == "Terminals, with rules where they appear")
        section = TERMINALS;
      else if (w.size() == 2 && w[0] == "State" && parse_int(w[1], n)) {
        section = STATE;
        if (n != static_cast<int>(rep.states.size())) fatal("report states out of order at " + line);
        rep.states.push_back(State{});
        st = &rep.states.back();
        st->number = n;
      } else {
        section = NONE;
      }
      continue;
    }
    if (trim(line).empty()) continue;
    if (section == USELESS || section == GRAMMAR) {
      int num;
      Rule r;
      if (!parse_rule_line(line, prev_lhs, num, r)) continue;
      if (section == USELESS) {
        rep.useless.push_back(r);
      } else {
        if (num != static_cast<int>(rep.rules.size())) fatal("report rules out of order at: " + line);
        rep.rules.push_back(r);
      }
    } else if (section == TERMINALS) {
      std::vector<std::string> w = split_words(line);
      int code;
      if (w.size() >= 2 && w[1].size() > 2 && w[1].front() == '(' && w[1].back() == ')' &&
          parse_int(w[1].substr(1, w[1].size() - 2), code)) {
        rep.token_code[w[0]] = code;
        rep.terminals.push_back(w[0]);
      }
    } else if (section == STATE && st) {
      std::vector<std::string> w = split_words(line);
      int num;
      if (parse_int(w[0], num)) {
        // An item: "R lhs: a • b [lookaheads]" or "R | a • b".
        if (w.size() < 2) continue;
        int dot = -1, count = 0;
        for (size_t i = 2; i < w.size(); ++i) {
          if (w[i][0] == '[') break;
          if (w[i] == bullet)
            dot = count;
          else if (w[i] != epsilon)
            ++count;
        }
        if (dot < 0) fatal("item without a dot in state " + std::to_string(st->number) + ": " + line);
        if (dot > 0 || num == 0) st->kernel.push_back(Item{num, dot});
      } else {
        // An action: "SYMBOL  shift, and go to state N" and the like.
        Action a;
        a.symbol = w[0];
        std::string rest = trim(line.substr(line.find(w[0]) + w[0].size()));
        if (!rest.empty() && rest.front() == '[' && rest.back() == ']') {
          a.discarded = true;
          rest = rest.substr(1, rest.size() - 2);
        }
        std::vector<std::string> r = split_words(rest);
        if (starts_with(rest, "shift, and go to state ") && parse_int(r.back(), a.target))
          a.kind = "shift";
        else if (starts_with(rest, "go to state ") && parse_int(r.back(), a.target))
          a.kind = "goto";
        else if (starts_with(rest, "reduce using rule ") && r.size() >= 4 && parse_int(r[3], a.target))
          a.kind = "reduce";
        else if (rest == "accept")
          a.kind = "accept";
        else if (starts_with(rest, "error"))
          a.kind = "error";
        else
          continue;
        st->actions.push_back(a);
      }
    }
  }
  if (rep.rules.empty() || rep.states.empty()) fatal(path + " is not a Bison report with states");
  return rep;
}

// One conflict of the automaton: a state and a token with a chosen action and
// the actions it won over.
struct Conflict {
  int state;
  std::string token;
  Action chosen;
  std::vector<Action> lost;
};

std::vector<Conflict> conflicts_of(const Report &rep) {
  std::vector<Conflict> out;
  for (const State &s : rep.states) {
    std::map<std::string, Conflict> by_token;
    std::vector<std::string> order;
    for (const Action &a : s.actions) {
      if (a.kind == "goto" || a.symbol == "$default") continue;
      if (!by_token.count(a.symbol)) {
        by_token[a.symbol] = Conflict{s.number, a.symbol, {}, {}};
        order.push_back(a.symbol);
      }
      Conflict &c = by_token[a.symbol];
      if (a.discarded)
        c.lost.push_back(a);
      else
        c.chosen = a;
    }
    for (const std::string &t : order)
      if (!by_token[t].lost.empty()) out.push_back(by_token[t]);
  }
  return out;
}

// Rule numbering -------------------------------------------------------------

// The retired rules: the first number and how many, in the parser's numbering.
int retired_first = 0;
int retired_count = 0;

// The parser's number of the report's rule r (r >= 1).
int parser_rule(int r) { return (retired_count > 0 && r >= retired_first) ? r + retired_count : r; }

// The report's number of the parser's rule p, or -1 for a retired one.
int report_rule(int p) {
  if (retired_count > 0 && p >= retired_first) {
    if (p < retired_first + retired_count) return -1;
    return p - retired_count;
  }
  return p;
}

std::string rule_text(const Rule &r) {
  return r.lhs + " : " + (r.rhs.empty() ? std::string("(empty)") : join(r.rhs, " "));
}

// Kernel specifications --------------------------------------------------------

struct Alt {
  std::vector<std::string> syms;  // empty: (end)
  bool more = false;              // an ellipsis follows
};

struct ItemSpec {
  std::string lhs;
  std::vector<std::string> before;
  std::vector<Alt> alts;
};

struct KernelSpec {
  bool start = false;
  std::vector<ItemSpec> items;
  std::string text;
  int line = 0;
};

// Splits the inside of a kernel item into words: symbols, quoted
// character symbols, "(end)", the ellipsis and the punctuation ( ) / ; : .
bool kernel_words(const std::string &s, std::vector<std::string> &out) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (s.compare(i, 5, "(end)") == 0) {
      out.push_back("(end)");
      i += 5;
      continue;
    }
    if (s.compare(i, ellipsis.size(), ellipsis) == 0) {
      out.push_back("...");
      i += ellipsis.size();
      continue;
    }
    if (s.compare(i, 3, "...") == 0) {
      out.push_back("...");
      i += 3;
      continue;
    }
    if (c == '\'') {
      size_t e = s.find('\'', i + 2);
      if (e == std::string::npos) return false;
      out.push_back(s.substr(i, e - i + 1));
      i = e + 1;
      continue;
    }
    if (c == '(' || c == ')' || c == '/' || c == ';' || c == ':' || c == '.') {
      out.push_back(std::string(1, c));
      ++i;
      continue;
    }
    size_t b = i;
    while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$')) ++i;
    if (i == b) return false;
    out.push_back(s.substr(b, i - b));
  }
  return true;
}

bool is_symbol_word(const std::string &w) {
  return w != "(end)" && w != "..." && w != "(" && w != ")" && w != "/" && w != ";" && w != ":" && w != ".";
}

// Parses one alternative starting at words[i]; stops before / ) ; or the end.
bool parse_alt(const std::vector<std::string> &w, size_t &i, Alt &alt) {
  if (i < w.size() && w[i] == "(end)") {
    ++i;
    return true;
  }
  while (i < w.size() && is_symbol_word(w[i])) alt.syms.push_back(w[i++]);
  if (alt.syms.empty()) return false;
  if (i < w.size() && w[i] == "...") {
    alt.more = true;
    ++i;
  }
  return true;
}

// Finds a kernel item "[...]" (or the word start) at the head of
// text; sets rest to what follows it.
bool parse_kernel(const std::string &text, KernelSpec &k, std::string &rest) {
  std::string t = trim(text);
  if (starts_with(t, "start") && (t.size() == 5 || t[5] == ' ')) {
    k.start = true;
    k.text = "start";
    rest = trim(t.substr(5));
    return true;
  }
  if (t.empty() || t[0] != '[') return false;
  size_t i = 1;
  while (i < t.size() && t[i] != ']') {
    if (t[i] == '\'') {
      size_t e = t.find('\'', i + 2);
      if (e == std::string::npos) return false;
      i = e + 1;
    } else {
      ++i;
    }
  }
  if (i >= t.size()) return false;
  k.text = t.substr(0, i + 1);
  rest = trim(t.substr(i + 1));
  std::vector<std::string> w;
  if (!kernel_words(t.substr(1, i - 1), w)) return false;
  size_t j = 0;
  while (j < w.size()) {
    ItemSpec it;
    if (!is_symbol_word(w[j])) return false;
    it.lhs = w[j++];
    if (j >= w.size() || w[j] != ":") return false;
    ++j;
    while (j < w.size() && is_symbol_word(w[j])) it.before.push_back(w[j++]);
    if (j >= w.size() || w[j] != ".") return false;
    ++j;
    if (j < w.size() && w[j] == "(") {
      ++j;
      for (;;) {
        Alt a;
        if (!parse_alt(w, j, a)) return false;
        it.alts.push_back(a);
        if (j < w.size() && w[j] == "/") {
          ++j;
          continue;
        }
        if (j < w.size() && w[j] == ")") {
          ++j;
          break;
        }
        return false;
      }
    } else {
      Alt a;
      if (!parse_alt(w, j, a)) return false;
      it.alts.push_back(a);
    }
    k.items.push_back(it);
    if (j < w.size()) {
      if (w[j] != ";") return false;
      ++j;
    }
  }
  return !k.items.empty();
}

bool alt_matches(const Alt &a, const std::vector<std::string> &rest) {
  if (a.syms.empty()) return rest.empty();
  if (rest.size() < a.syms.size()) return false;
  for (size_t i = 0; i < a.syms.size(); ++i)
    if (rest[i] != a.syms[i]) return false;
  return a.more ? rest.size() > a.syms.size() : rest.size() == a.syms.size();
}

bool state_matches(const KernelSpec &k, const State &s, const Report &rep) {
  if (k.start) return s.number == 0;
  std::vector<std::vector<bool>> used(k.items.size());
  for (size_t i = 0; i < k.items.size(); ++i) used[i].assign(k.items[i].alts.size(), false);
  for (const Item &it : s.kernel) {
    const Rule &r = rep.rules[it.rule];
    std::vector<std::string> before(r.rhs.begin(), r.rhs.begin() + it.dot);
    std::vector<std::string> after(r.rhs.begin() + it.dot, r.rhs.end());
    bool any = false;
    for (size_t i = 0; i < k.items.size(); ++i) {
      if (k.items[i].lhs != r.lhs || k.items[i].before != before) continue;
      for (size_t j = 0; j < k.items[i].alts.size(); ++j)
        if (alt_matches(k.items[i].alts[j], after)) used[i][j] = any = true;
    }
    if (!any) return false;
  }
  for (auto &row : used)
    for (bool b : row)
      if (!b) return false;
  return true;
}

// The one state with kernel k, or -1 (after a problem report) when none or several match.
int find_state(const KernelSpec &k, const Report &rep, const std::string &where) {
  std::vector<int> found;
  for (const State &s : rep.states)
    if (state_matches(k, s, rep)) found.push_back(s.number);
  if (found.size() == 1) return found[0];
  std::string list;
  for (int n : found) list += " " + std::to_string(n);
  problem(where + ": " + k.text + (found.empty() ? " names no state" : " names several states:" + list));
  return -1;
}

// Splits a token list "A, 'x', B" into names.
std::vector<std::string> token_list(const std::string &s) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'' && i + 2 < s.size() && s[i + 2] == '\'') {
      cur += s.substr(i, 3);
      i += 2;
    } else if (c == ',' || c == ' ' || c == '\t') {
      if (!cur.empty()) out.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The expectations -------------------------------------------------------------

struct ExpectedResolution {
  std::vector<std::string> tokens;
  bool shift;      // the shift wins over the reduce by `over`
  int reduce = 0;  // the winning reduction (parser numbering) when !shift
  int over = 0;    // the losing reduction (parser numbering)
};

struct ExpectedConflictState {
  KernelSpec kernel;
  std::vector<ExpectedResolution> resolutions;
};

struct Expectations {
  std::map<std::string, int> counts;      // terminals, nonterminals, rules, states, ...
  std::map<int, std::string> rule_texts;  // rule number -> "lhs : rhs"
  std::string retired_lhs;
  std::vector<ExpectedConflictState> conflicts;
};

Expectations read_expectations(const std::string &path) {
  Expectations ex;
  std::vector<std::string> lines = split_lines(read_file(path));
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = trim(lines[n]);
    std::string where = path + ":" + std::to_string(n + 1);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> w = split_words(line);
    KernelSpec k;
    std::string rest;
    int v;
    if (w[0] == "rule" && w.size() >= 3 && parse_int(w[1], v)) {
      ex.rule_texts[v] = trim(line.substr(line.find(w[1]) + w[1].size()));
    } else if (w[0] == "retired" && w.size() == 4 && parse_int(w[1], retired_first) && parse_int(w[2], retired_count)) {
      ex.retired_lhs = w[3];
    } else if (w[0] == "on") {
      if (ex.conflicts.empty()) fatal(where + ": resolution without a state");
      size_t colon = line.rfind(':');
      if (colon == std::string::npos) fatal(where + ": expected 'on TOKENS: ...'");
      ExpectedResolution r;
      r.tokens = token_list(line.substr(2, colon - 2));
      std::vector<std::string> d = split_words(line.substr(colon + 1));
      if (d.size() == 3 && d[0] == "shift" && d[1] == "over" && parse_int(d[2], r.over)) {
        r.shift = true;
      } else if (d.size() == 4 && d[0] == "reduce" && parse_int(d[1], r.reduce) && d[2] == "over" &&
                 parse_int(d[3], r.over)) {
        r.shift = false;
      } else {
        fatal(where + ": expected 'shift over R' or 'reduce R over R2'");
      }
      ex.conflicts.back().resolutions.push_back(r);
    } else if (parse_kernel(line, k, rest)) {
      if (!rest.empty()) fatal(where + ": unexpected text after the kernel: " + rest);
      k.line = static_cast<int>(n + 1);
      ex.conflicts.push_back(ExpectedConflictState{k, {}});
    } else if (w.size() == 2 && parse_int(w[1], v)) {
      ex.counts[w[0]] = v;
    } else {
      fatal(where + ": cannot read: " + line);
    }
  }
  return ex;
}

// The messages ----------------------------------------------------------------

struct Message {
  KernelSpec kernel;
  std::string token;  // a terminal name, * for any, $end for end of input
  std::string text;   // as written, without the quotes, escapes resolved
  int line = 0;
};

std::vector<Message> read_messages(const std::string &path) {
  std::vector<Message> out;
  std::vector<std::string> lines = split_lines(read_file(path));
  bool pending = false;
  Message m;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = trim(lines[n]);
    std::string where = path + ":" + std::to_string(n + 1);
    if (line.empty() || line[0] == '#') continue;
    std::string rest;
    if (!pending) {
      m = Message{};
      if (!parse_kernel(line, m.kernel, rest) || !rest.empty()) fatal(where + ": expected a state kernel [...]");
      m.line = static_cast<int>(n + 1);
      pending = true;
      continue;
    }
    size_t q = line.find('"');
    if (q == std::string::npos || line.back() != '"' || q == line.size() - 1)
      fatal(where + ": expected TOKEN \"message\"");
    m.token = trim(line.substr(0, q));
    std::string body = line.substr(q + 1, line.size() - q - 2);
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\\' && i + 1 < body.size())
        m.text += body[++i];
      else
        m.text += body[i];
    }
    out.push_back(m);
    pending = false;
  }
  if (pending) fatal(path + ": a kernel without its message at the end");
  return out;
}

// The tables written by the skeleton --------------------------------------------

struct BisonTables {
  std::map<std::string, int> sizes;
  std::map<std::string, std::vector<int>> tables;
  std::vector<std::string> tname;                    // names as C string literals, quotes included
  std::string code;                                  // the prologue code
  std::vector<std::pair<int, std::string>> actions;  // Bison table rule number, code
};

std::vector<int> numbers_of(const std::string &text) {
  std::vector<int> out;
  std::string cur;
  for (char c : text + ",") {
    if (c == ',' || c == ' ' || c == '\n' || c == '\t') {
      int v;
      if (!cur.empty()) {
        if (!parse_int(cur, v)) fatal("bad number in the tables: " + cur);
        out.push_back(v);
      }
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

std::vector<std::string> c_strings_of(const std::string &text) {
  std::vector<std::string> out;
  size_t i = 0;
  while ((i = text.find('"', i)) != std::string::npos) {
    size_t j = i + 1;
    while (j < text.size() && text[j] != '"') j += (text[j] == '\\') ? 2 : 1;
    out.push_back(text.substr(i, j - i + 1));
    i = j + 1;
  }
  return out;
}

BisonTables read_tables(const std::string &path) {
  BisonTables bt;
  std::vector<std::string> lines = split_lines(read_file(path));
  std::string block;
  std::string body;
  int action_rule = -1;
  std::string action_code;
  for (const std::string &line : lines) {
    if (block.empty()) {
      std::vector<std::string> w = split_words(line);
      int v;
      if (w.size() == 2 && w[0] == "begin")
        block = w[1], body.clear();
      else if (w.size() == 2 && w[0].back() == ':' && parse_int(w[1], v))
        bt.sizes[w[0].substr(0, w[0].size() - 1)] = v;
      continue;
    }
    if (block == "actions") {
      if (action_rule < 0) {
        if (starts_with(line, "%%rule ")) {
          if (!parse_int(trim(line.substr(7)), action_rule)) fatal("bad action header: " + line);
          action_code.clear();
        } else if (line == "end") {
          block.clear();
        }
      } else if (line == "%%end") {
        bt.actions.emplace_back(action_rule, action_code);
        action_rule = -1;
      } else {
        action_code += line + "\n";
      }
      continue;
    }
    if (line == "end") {
      if (block == "tname")
        bt.tname = c_strings_of(body);
      else if (block == "code")
        bt.code = body;
      else
        bt.tables[block] = numbers_of(body);
      block.clear();
      continue;
    }
    body += line + "\n";
  }
  for (const char *name : {"translate", "r1", "r2", "defact", "pact", "defgoto", "pgoto", "table", "check"})
    if (!bt.tables.count(name)) fatal(path + " lacks the table " + name);
  for (const char *name :
       {"tokens", "nterms", "rules", "states", "final", "last", "code_max", "pact_ninf", "table_ninf"})
    if (!bt.sizes.count(name)) fatal(path + " lacks the size " + name);
  return bt;
}

// Drops the #line directives that point into the skeleton's own output file.
std::string without_lines_into(const std::string &code, const std::string &file) {
  std::string out;
  for (const std::string &line : split_lines(code)) {
    if (starts_with(trim(line), "#line") && line.find(file) != std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

// Checks -------------------------------------------------------------------------

void check_counts(const Expectations &ex, const Report &rep, const BisonTables &bt,
                  const std::vector<Conflict> &conflicts) {
  auto expect = [&](const std::string &what, int actual) {
    auto it = ex.counts.find(what);
    if (it == ex.counts.end()) {
      problem("the expectations give no count of " + what);
    } else if (it->second != actual) {
      problem(what + ": " + std::to_string(actual) + " in the grammar, " + std::to_string(it->second) + " expected");
    }
  };
  int nstates = static_cast<int>(rep.states.size());
  expect("states", nstates);
  if (bt.sizes.at("states") != nstates) problem("the report and the tables disagree on the number of states");
  expect("terminals", bt.sizes.at("tokens"));
  expect("max-token-code", bt.sizes.at("code_max"));
  expect("nonterminals", bt.sizes.at("nterms") - 1);  // without $accept
  expect("rules", static_cast<int>(rep.rules.size()) - 1 + static_cast<int>(rep.useless.size()));

  int sr = 0, rr = 0;
  for (const Conflict &c : conflicts) {
    int reduces = (c.chosen.kind == "reduce") ? 1 : 0;
    for (const Action &a : c.lost) reduces += (a.kind == "reduce") ? 1 : 0;
    if (c.chosen.kind == "shift" && reduces > 0) ++sr;
    if (reduces > 1) rr += reduces - 1;
  }
  expect("shift-reduce", sr);
  expect("reduce-reduce", rr);

  // The states that act on the error token: where a translation unit begins.
  int error_states = 0;
  for (const State &s : rep.states)
    for (const Action &a : s.actions)
      if (a.symbol == "error" && a.kind == "shift" && !a.discarded) ++error_states;
  expect("error-states", error_states);

  if (static_cast<int>(rep.useless.size()) != retired_count) {
    problem(std::to_string(rep.useless.size()) + " rules are unreachable, " + std::to_string(retired_count) +
            " retired rules expected");
  }
  for (const Rule &r : rep.useless)
    if (r.lhs != ex.retired_lhs) problem("rule " + rule_text(r) + " is unreachable but not a retired rule");
}

void check_rule_texts(const Expectations &ex, const Report &rep) {
  for (const auto &[num, text] : ex.rule_texts) {
    int r = report_rule(num);
    if (r < 1 || r >= static_cast<int>(rep.rules.size())) {
      problem("rule " + std::to_string(num) + " does not exist");
      continue;
    }
    std::string actual = rule_text(rep.rules[r]);
    if (actual != text) problem("rule " + std::to_string(num) + " is " + actual + ", expected " + text);
  }
}

// "shift" or "reduce R" with R in the parser's numbering.
std::string describe(const Action &a) {
  std::string d = a.kind;
  if (a.kind == "reduce") {
    d += ' ';
    d += std::to_string(parser_rule(a.target));
  }
  return d;
}

void check_conflicts(const Expectations &ex, const Report &rep, const std::vector<Conflict> &conflicts) {
  std::set<std::pair<int, std::string>> expected;
  for (const ExpectedConflictState &cs : ex.conflicts) {
    int state = find_state(cs.kernel, rep, "conflict at line " + std::to_string(cs.kernel.line));
    if (state < 0) continue;
    for (const ExpectedResolution &r : cs.resolutions) {
      for (const std::string &tok : r.tokens) {
        std::string where = "state " + std::to_string(state) + " " + cs.kernel.text + " on " + tok;
        expected.insert({state, tok});
        const Conflict *found = nullptr;
        for (const Conflict &c : conflicts)
          if (c.state == state && c.token == tok) found = &c;
        if (!found) {
          problem(where + ": no conflict there");
          continue;
        }
        bool ok = found->lost.size() == 1 && found->lost[0].kind == "reduce" &&
                  parser_rule(found->lost[0].target) == r.over;
        if (r.shift)
          ok = ok && found->chosen.kind == "shift";
        else
          ok = ok && found->chosen.kind == "reduce" && parser_rule(found->chosen.target) == r.reduce;
        if (!ok) {
          std::string got = describe(found->chosen);
          for (const Action &a : found->lost) got += std::string(" over ") + describe(a);
          problem(where + ": resolved as " + got);
        }
      }
    }
  }
  for (const Conflict &c : conflicts)
    if (!expected.count({c.state, c.token}))
      problem("unexpected conflict in state " + std::to_string(c.state) + " on " + c.token);
}

struct ResolvedMessage {
  int state;
  int token;
  std::string text;
};

std::vector<ResolvedMessage> resolve_messages(const std::vector<Message> &msgs, const Report &rep,
                                              const std::string &path) {
  std::vector<ResolvedMessage> out;
  for (const Message &m : msgs) {
    std::string where = path + ":" + std::to_string(m.line);
    int state = find_state(m.kernel, rep, where);
    int token;
    if (m.token == "*") {
      token = -1;
    } else if (m.token == "$end") {
      token = 0;
    } else if (rep.token_code.count(m.token)) {
      token = rep.token_code.at(m.token);
    } else {
      problem(where + ": unknown token " + m.token);
      continue;
    }
    if (state >= 0) out.push_back(ResolvedMessage{state, token, m.text});
  }
  return out;
}

// The grammar's rule numbers -----------------------------------------------------
//
// Every alternative of the grammar carries its rule number in a comment of
// digits only ("/* 42 */"); the actions, the message table and every reader of
// the parser's tables go by those numbers. The alternatives are read here in
// the order of the file, so that a number that drifts from its position, or a
// rule added without renumbering the ones after it, stops the build.

struct GrammarAlt {
  Rule rule;
  std::vector<int> numbers;  // the number comments written with it
  int line = 0;              // where it begins
};

struct GrammarReader {
  const std::string &text;
  const std::string &path;
  size_t i = 0;
  size_t line_pos = 0;
  int line_no = 1;

  int line_at(size_t pos) {
    for (; line_pos < pos && line_pos < text.size(); ++line_pos)
      if (text[line_pos] == '\n') ++line_no;
    return line_no;
  }
  [[noreturn]] void fail(const std::string &msg) { fatal(path + ":" + std::to_string(line_at(i)) + ": " + msg); }

  bool at(const char *s) const { return text.compare(i, std::strlen(s), s) == 0; }

  // Skips a comment at i; returns its text.
  std::string comment() {
    if (at("//")) {
      size_t e = text.find('\n', i);
      i = e == std::string::npos ? text.size() : e;
      return "";
    }
    size_t e = text.find("*/", i + 2);
    if (e == std::string::npos) fail("unterminated comment");
    std::string body = text.substr(i + 2, e - i - 2);
    i = e + 2;
    return body;
  }

  // Skips a quoted literal at i (string or character); returns it as written.
  std::string quoted() {
    char q = text[i];
    size_t b = i++;
    while (i < text.size() && text[i] != q && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
    if (i >= text.size() || text[i] != q) fail("unterminated literal");
    ++i;
    return text.substr(b, i - b);
  }

  // Skips an action { ... } at i, braces nested, literals and comments inside.
  void action() {
    int depth = 0;
    while (i < text.size()) {
      char c = text[i];
      if (c == '"' || c == '\'')
        quoted();
      else if (at("/*") || at("//"))
        comment();
      else {
        ++i;
        if (c == '{')
          ++depth;
        else if (c == '}' && --depth == 0)
          return;
      }
    }
    fail("unterminated action");
  }

  static bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

  std::vector<GrammarAlt> read() {
    size_t mark = section_mark(0);
    if (mark == std::string::npos) fatal(path + " has no rules section");
    size_t begin = text.find('\n', mark);
    if (begin == std::string::npos) begin = text.size();
    size_t end = section_mark(begin);
    if (end == std::string::npos) end = text.size();
    i = begin;
    std::vector<GrammarAlt> alts;
    std::string lhs;
    bool open = false, after_action = false;
    GrammarAlt cur;
    auto start = [&] {
      cur = GrammarAlt{};
      cur.rule.lhs = lhs;
      cur.line = line_at(i);
      open = true;
      after_action = false;
    };
    auto finish = [&] {
      if (open) alts.push_back(cur);
      open = false;
    };
    while (i < end) {
      char c = text[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (at("/*") || at("//")) {
        std::string body = trim(comment());
        int n;
        if (parse_int(body, n)) {
          if (!open) fail("a rule number outside a rule: " + body);
          cur.numbers.push_back(n);
        }
      } else if (c == '{') {
        if (!open) fail("an action outside a rule");
        action();
        after_action = true;
      } else if (c == '|' || c == ';') {
        if (lhs.empty()) fail(std::string("'") + c + "' outside a rule");
        finish();
        ++i;
        if (c == '|')
          start();
        else
          lhs.clear();
      } else if (c == '%') {
        size_t b = i++;
        while (i < end && ident_char(text[i])) ++i;
        std::string word = text.substr(b, i - b);
        if (word != "%empty") fail("unexpected " + word + " in a rule");
        if (!open) fail("%empty outside a rule");
      } else if (c == '\'' || ident_char(c)) {
        std::string sym;
        if (c == '\'') {
          sym = quoted();
        } else {
          size_t b = i;
          while (i < end && ident_char(text[i])) ++i;
          sym = text.substr(b, i - b);
        }
        size_t j = i;
        while (j < end && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        if (c != '\'' && j < end && text[j] == ':') {
          finish();
          lhs = sym;
          i = j + 1;
          start();
          continue;
        }
        if (!open) fail("symbol " + sym + " outside a rule");
        // A symbol after an action would make Bison number a hidden rule for
        // the action, ahead of this one.
        if (after_action) fail("an action in the middle of a rule");
        cur.rule.rhs.push_back(sym);
      } else {
        fail(std::string("unexpected character '") + c + "' in the rules");
      }
    }
    finish();
    return alts;
  }

  // The offset of the next line "%%" at or after pos (a line start), or npos.
  size_t section_mark(size_t pos) const {
    for (size_t b = pos; b < text.size();) {
      size_t e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      if (trim(text.substr(b, e - b)) == "%%") return b;
      b = e + 1;
    }
    return std::string::npos;
  }
};

void check_rule_numbers(const std::string &path, const Report &rep) {
  std::string text = read_file(path);
  GrammarReader reader{text, path};
  std::vector<GrammarAlt> alts = reader.read();
  int total = static_cast<int>(rep.rules.size()) - 1 + static_cast<int>(rep.useless.size());
  if (static_cast<int>(alts.size()) != total)
    problem(path + ": " + std::to_string(alts.size()) + " alternatives read, Bison counts " + std::to_string(total) +
            " rules");
  for (size_t k = 0; k < alts.size(); ++k) {
    const GrammarAlt &a = alts[k];
    int p = static_cast<int>(k) + 1;
    std::string where =
        path + ":" + std::to_string(a.line) + ": rule " + std::to_string(p) + " (" + rule_text(a.rule) + ")";
    if (a.numbers.size() != 1) {
      problem(where + (a.numbers.empty() ? " has no number comment" : " has several number comments"));
    } else if (a.numbers[0] != p) {
      problem(where + " is commented as rule " + std::to_string(a.numbers[0]));
    }
    int r = report_rule(p);
    const Rule *b = nullptr;
    if (r < 0 && p - retired_first < static_cast<int>(rep.useless.size())) b = &rep.useless[p - retired_first];
    if (r >= 1 && r < static_cast<int>(rep.rules.size())) b = &rep.rules[r];
    if (b != nullptr && rule_text(*b) != rule_text(a.rule))
      problem(where + " is " + rule_text(*b) + " in Bison's report");
  }
}

// Writers ----------------------------------------------------------------------------

std::string c_literal(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string int_array(const std::string &decl, const std::vector<int> &v) {
  std::ostringstream o;
  o << decl << "[" << v.size() << "] = {";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i % 12 == 0) o << "\n ";
    o << " " << v[i] << ",";
  }
  o << "\n};\n";
  return o.str();
}

constexpr int flag = -32768;  // the table value for "no explicit action" and "error"

// Whether an action may build its result in the entry of its first symbol:
// 1 when it never names the result, or names it once, as the target of an
// assignment after which no right-hand-side value is read (the assignment's
// own operands are read before it stores); 2 otherwise, when the driver runs
// it on a copy. The test reads the action's text: string and character
// literals are skipped, the statement ends at the first ';' outside brackets.
int action_kind(const std::string &text) {
  const std::string result = "(yyval)";
  size_t at = text.find(result);
  if (at == std::string::npos) return 1;
  if (text.find(result, at + 1) != std::string::npos) return 2;
  size_t i = at + result.size();
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i >= text.size() || text[i] != '=' || (i + 1 < text.size() && text[i + 1] == '=')) return 2;
  int depth = 0;
  for (++i; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth < 0) return 2;
    } else if (c == ';' && depth == 0) {
      return text.find("yyvsp", i) == std::string::npos ? 1 : 2;
    }
  }
  return 2;
}

std::string tables_source(const BisonTables &bt, const std::string &grammar) {
  int ntokens = bt.sizes.at("tokens");
  int nrules_bison = bt.sizes.at("rules");  // with $accept
  int nrules = nrules_bison - 1 + retired_count;
  // Bison's table rule t is report rule t - 1; t = 1 is $accept, never reduced.
  auto rule_of_table = [&](int t) { return t <= 1 ? 0 : parser_rule(t - 1); };

  std::vector<int> translate = bt.tables.at("translate");
  std::vector<int> r1(nrules + 1, 0), r2(nrules + 1, 0);
  for (int p = 1; p <= nrules; ++p) {
    int r = report_rule(p);
    if (r < 0) {
      r1[p] = -1;
      continue;
    }
    r1[p] = bt.tables.at("r1").at(r + 1) - 1;  // nonterminals without $accept
    r2[p] = bt.tables.at("r2").at(r + 1);
  }
  std::vector<int> defact;
  for (int t : bt.tables.at("defact")) defact.push_back(rule_of_table(t));
  std::vector<int> pact;
  for (int v : bt.tables.at("pact")) pact.push_back(v == bt.sizes.at("pact_ninf") ? flag : v);
  std::vector<int> defgoto(bt.tables.at("defgoto").begin() + 1, bt.tables.at("defgoto").end());
  std::vector<int> pgoto(bt.tables.at("pgoto").begin() + 1, bt.tables.at("pgoto").end());
  std::vector<int> table;
  for (int v : bt.tables.at("table")) {
    if (v == bt.sizes.at("table_ninf"))
      table.push_back(flag);
    else if (v < 0)
      table.push_back(-rule_of_table(-v));
    else
      table.push_back(v);
  }
  std::vector<int> check = bt.tables.at("check");
  // How a rule's action treats the result (see action_kind); 0 for a rule
  // without an action, whose first symbol's value the driver leaves in place.
  std::vector<int> kinds(nrules + 1, 0);
  for (const auto &[t, text] : bt.actions) kinds.at(parser_rule(t - 1)) = action_kind(text);

  std::vector<std::string> tname;
  for (size_t i = 0; i < bt.tname.size(); ++i) {
    if (static_cast<int>(i) == ntokens) continue;  // $accept
    if (i == 0)
      tname.push_back("\"$\"");
    else if (i == 2)
      tname.push_back("\"$undefined.\"");
    else
      tname.push_back(bt.tname[i]);
  }

  std::ostringstream o;
  o << "// Parser tables: generated at build time from " << grammar << " by grammarcheck; do not edit.\n";
  o << "#include \"parse_tab.h\"\n\n";
  o << "const int Omb_yyntokens = " << ntokens << ";\n";
  o << "const int Omb_yynnts = " << pgoto.size() << ";\n";
  o << "const int Omb_yynrules = " << nrules << ";\n";
  o << "const int Omb_yynstates = " << pact.size() << ";\n";
  o << "const int Omb_yyfinal = " << bt.sizes.at("final") << ";\n";
  o << "const int Omb_yylast = " << bt.sizes.at("last") << ";\n";
  o << "const int Omb_yymaxutok = " << bt.sizes.at("code_max") << ";\n\n";
  o << int_array("const short Omb_yytranslate", translate);
  o << "\nconst char *const Omb_yytname[" << tname.size() << "] = {";
  for (size_t i = 0; i < tname.size(); ++i) o << (i % 4 == 0 ? "\n  " : " ") << tname[i] << ",";
  o << "\n};\n\n";
  o << int_array("const short Omb_yyr1", r1) << "\n";
  o << int_array("const short Omb_yyr2", r2) << "\n";
  o << int_array("const short Omb_yydefact", defact) << "\n";
  o << int_array("const short Omb_yypact", pact) << "\n";
  o << int_array("const short Omb_yydefgoto", defgoto) << "\n";
  o << int_array("const short Omb_yypgoto", pgoto) << "\n";
  o << int_array("const short Omb_yytable", table) << "\n";
  o << int_array("const short Omb_yycheck", check) << "\n";
  o << int_array("const unsigned char Omb_yyaction_kind", kinds);
  return o.str();
}

std::string messages_source(const std::vector<ResolvedMessage> &msgs, const std::string &source) {
  std::ostringstream o;
  o << "// Parse-error message table: generated at build time from " << source << " by grammarcheck; do not edit.\n";
  o << "#include \"parse_errors.h\"\n\n";
  o << "const int Omb_ParseErrors_msg_count = " << msgs.size() << ";\n\n";
  o << "const Omb_ParseErrors_entry Omb_ParseErrors_msg_table[" << msgs.size() << "] = {\n";
  for (const ResolvedMessage &m : msgs) o << "  {" << m.state << ", " << m.token << ", " << c_literal(m.text) << "},\n";
  o << "};\n";
  return o.str();
}

std::string actions_source(const BisonTables &bt, const std::string &grammar, const std::string &tables_file,
                           const std::string &out_file) {
  std::ostringstream o;
  int line = 1;
  auto put = [&](const std::string &text) {
    o << text;
    for (char c : text) line += (c == '\n');
  };
  put("// Parser actions: generated at build time from " + grammar + " by grammarcheck; do not edit.\n");
  put("#include \"parse.h\"\n\n");
  std::string code = without_lines_into(bt.code, tables_file);
  if (!trim(code).empty()) {
    put(code);
    put("#line " + std::to_string(line + 1) + " " + c_literal(out_file) + "\n");
  }
  put("\nvoid Omb_yyaction(int yyrule, YYSTYPE &yyval, [[maybe_unused]] YYSTYPE *yyvsp,\n"
      "                  [[maybe_unused]] YYLTYPE *yylsp, [[maybe_unused]] region_t yyr,\n"
      "                  [[maybe_unused]] lexbuf_t yylexbuf) {\n");
  put("  (void)yyval;\n");
  put("  switch (yyrule) {\n");
  for (const auto &[t, text] : bt.actions) {
    int p = parser_rule(t - 1);
    put("  case " + std::to_string(p) + ": {\n");
    put(without_lines_into(text, tables_file));
    put("#line " + std::to_string(line + 1) + " " + c_literal(out_file) + "\n");
    put("  } break;\n");
  }
  put("  default:\n    break;\n  }\n}\n");
  return o.str();
}

// The named tokens in code order: the grammar's terminals with a code above
// the error token's 256 and the unknown token's 257.
std::string tokens_source(const Report &rep, const std::string &grammar) {
  std::vector<std::pair<int, std::string>> named;
  for (const auto &[name, code] : rep.token_code)
    if (code > 257 && name[0] != '\'') named.emplace_back(code, name);
  std::sort(named.begin(), named.end());
  std::ostringstream o;
  o << "// Token codes: generated at build time from " << grammar << " by grammarcheck; do not edit.\n";
  o << "#pragma once\n\n";
  o << "// Codes 1 to 255 are single characters and stand for themselves; 0 and every\n"
       "// negative code mean end of input; 256 is the parser's error token, which the\n"
       "// lexer never returns.\n";
  o << "enum : int {\n";
  for (const auto &[code, name] : named) o << "  " << name << " = " << code << ",\n";
  o << "};\n";
  return o.str();
}

std::string base_name(const std::string &path) {
  size_t s = path.find_last_of('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

}  // namespace

int main(int argc, char **argv) {
  std::map<std::string, std::string> arg;
  for (int i = 1; i + 1 < argc; i += 2) arg[argv[i]] = argv[i + 1];
  for (const char *k : {"--grammar", "--report", "--tables", "--expect", "--messages", "--out-tables", "--out-messages",
                        "--out-actions", "--out-tokens"})
    if (!arg.count(k)) fatal(std::string("usage: grammarcheck ") + k + " FILE ... (missing " + k + ")");

  Expectations ex = read_expectations(arg["--expect"]);
  Report rep = read_report(arg["--report"]);
  BisonTables bt = read_tables(arg["--tables"]);
  std::vector<Message> msgs = read_messages(arg["--messages"]);
  std::vector<Conflict> conflicts = conflicts_of(rep);

  check_counts(ex, rep, bt, conflicts);
  check_rule_texts(ex, rep);
  check_rule_numbers(arg["--grammar"], rep);
  check_conflicts(ex, rep, conflicts);
  std::vector<ResolvedMessage> resolved = resolve_messages(msgs, rep, arg["--messages"]);
  if (ex.counts.count("messages") && ex.counts.at("messages") != static_cast<int>(msgs.size()))
    problem(std::to_string(msgs.size()) + " messages, " + std::to_string(ex.counts.at("messages")) + " expected");

  if (problems > 0) {
    std::cerr << "grammarcheck: " << problems << " problem(s); the grammar " << arg["--grammar"]
              << " does not build the expected automaton (see " << arg["--report"] << ")\n";
    return 1;
  }
  std::string grammar = base_name(arg["--grammar"]);
  write_file(arg["--out-tables"], tables_source(bt, grammar));
  write_file(arg["--out-messages"], messages_source(resolved, base_name(arg["--messages"])));
  write_file(arg["--out-tokens"], tokens_source(rep, grammar));
  write_file(arg["--out-actions"], actions_source(bt, grammar, base_name(arg["--tables"]), arg["--out-actions"]));
  return 0;
}

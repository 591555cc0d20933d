// Parser: the LALR(1) driver over the grammar's tables, the entry points for programs and constraint files, and the parse-error reporter.
#include "parse.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "absynpp.h"
#include "flags.h"
#include "lex.h"
#include "lexing.h"
#include "parse_actions.h"
#include "parse_errors.h"
#include "position.h"
#include "printf.h"
#include "string.h"
#include "warn.h"

list_t<decl_t> Omb_Parse_parse_result = nullptr;
list_t<Omb_Core_pair<type_t, list_t<constraint_t>> *> Omb_Parse_constraint_graph = nullptr;
int Omb_Parse_parsing_sarquel = 0;
int Omb_Parse_inside_noinference_block = 0;
int Omb_Parse_stack_limit = Omb_Parse_default_stack_limit;
Omb_Parse_decl_taker_t Omb_Parse_decl_taker = nullptr;
bool Omb_Parse_taken_lost = false;

void Omb_Parse_reset_run_state() {
  Omb_Parse_parse_result = nullptr;
  Omb_Parse_constraint_graph = nullptr;
  Omb_Parse_parsing_sarquel = 0;
  Omb_Parse_inside_noinference_block = 0;
  Omb_Parse_taken_lost = false;
}

const Omb_Yystack_overflow Omb_Yystack_overflow_val;

// ---------------------------------------------------------------------------
// Semantic values

void Omb_yythrowfail(string_t text) { throw Omb_Core_Failure(text); }

void Omb_yythrowfail_text(const char *text) { Omb_yythrowfail(Omb_cstring(text)); }

YYLTYPE Omb_yynewloc() { return YYLTYPE{0, 0, 0, 0, 0}; }

namespace {

// ---------------------------------------------------------------------------
// Table lookups

inline constexpr int initial_stack_size = 200;
// Room kept above the top: the longest right-hand side (13 symbols) and the
// entry of its result always lie inside the stacks.
inline constexpr int stack_margin = 15;
inline constexpr int error_symbol = 1;
inline constexpr int no_token = -2;

// The explicit action of state on terminal sym, or 0 when there is none.
// Sets *explicit_action to whether one was found.
int action_of(int state, int sym, bool *explicit_action) {
  *explicit_action = false;
  int n = Omb_yypact[state];
  if (n == Omb_yyflag) return 0;
  n += sym;
  if (n < 0 || n > Omb_yylast || Omb_yycheck[n] != sym) return 0;
  *explicit_action = true;
  return Omb_yytable[n];
}

int goto_of(int state, int nonterminal, int ntokens, int last) {
  int k = nonterminal - ntokens;
  int j = Omb_yypgoto[k] + state;
  if (j >= 0 && j <= last && Omb_yycheck[j] == state) return Omb_yytable[j];
  return Omb_yydefgoto[k];
}

// Whether the message table has an entry for state, whose message then
// replaces the default text.
bool has_table_message(int state) {
  for (int i = 0; i < Omb_ParseErrors_msg_count; ++i)
    if (Omb_ParseErrors_msg_table[i].state == state) return true;
  return false;
}

// The text of a syntax error before the message table is consulted: "parse
// error", followed by the expected tokens when the state has one to four
// explicit actions. Built in the driver's region r.
string_t default_error_text(region_t r, int state) {
  string_t text = Omb_lit("parse error");
  int n = Omb_yypact[state];
  if (n == Omb_yyflag || n >= Omb_yylast) return text;
  int candidates[4];
  int count = 0;
  for (int x = (n < 0 ? -n : 0); x < Omb_yyntokens; ++x) {
    if (n + x > Omb_yylast || Omb_yycheck[n + x] != x) continue;
    if (count == 4) return text;  // five or more
    candidates[count++] = x;
  }
  for (int i = 0; i < count; ++i) {
    text = Omb_rstrconcat(r, text, i == 0 ? Omb_lit(", expecting `") : Omb_lit(" or `"));
    text = Omb_rstrconcat(r, text, Omb_cstring(Omb_yytname[candidates[i]]));
    text = Omb_rstrconcat(r, text, Omb_lit("'"));
  }
  return text;
}

// ---------------------------------------------------------------------------
// The stacks: states, values and locations, with equal top indices whenever
// a state has been pushed. They belong to the driver's call and are
// released when it ends, normally or by an exception. They live outside the
// collected heap (the values as a root of the collector), so that what a
// growth leaves behind goes back to the system instead of staying in the
// heap: a right-recursive rule keeps one entry per item (a file's top-level
// declarations), and the stacks grow with the file.

struct Stacks {
  int size = 0;
  short *states = nullptr;
  YYSTYPE *values = nullptr;
  YYLTYPE *locs = nullptr;

  Stacks() = default;
  Stacks(const Stacks &) = delete;
  Stacks &operator=(const Stacks &) = delete;
  ~Stacks() { release(); }

  void allocate(int n) {
    states = static_cast<short *>(std::malloc(sizeof(short) * n));
    values = static_cast<YYSTYPE *>(std::calloc(n, sizeof(YYSTYPE)));
    locs = static_cast<YYLTYPE *>(std::malloc(sizeof(YYLTYPE) * n));
    if (states == nullptr || values == nullptr || locs == nullptr) {
      release();
      throw Omb_Bad_alloc();
    }
    size = n;
    GC_add_roots(values, values + n);
  }
  // The stacks at n entries, the first ones kept. Large stacks are moved by
  // the system's page mapping rather than copied, so that the old and the
  // new ones never take room together.
  void resize(int n) {
    static_assert(std::is_trivially_copyable_v<YYSTYPE> && std::is_trivially_copyable_v<YYLTYPE>);
    if (auto *p = static_cast<short *>(std::realloc(states, sizeof(short) * n)))
      states = p;
    else
      throw Omb_Bad_alloc();
    if (auto *p = static_cast<YYLTYPE *>(std::realloc(locs, sizeof(YYLTYPE) * n)))
      locs = p;
    else
      throw Omb_Bad_alloc();
    GC_remove_roots(values, values + size);
    auto *p = static_cast<YYSTYPE *>(std::realloc(values, sizeof(YYSTYPE) * n));
    if (p != nullptr) {
      values = p;
      size = n;
    }
    GC_add_roots(values, values + size);
    if (p == nullptr) throw Omb_Bad_alloc();
  }
  void release() {
    if (size > 0) GC_remove_roots(values, values + size);
    std::free(states);
    std::free(values);
    std::free(locs);
    size = 0;
    states = nullptr;
    values = nullptr;
    locs = nullptr;
  }
};

// The size the stacks take after size: twice it, at most the limit.
int next_size(int size) {
  const int limit = Omb_Parse_stack_limit;
  return size > limit / 2 ? limit : size * 2;
}

// The stacks at their next size, keeping the elements up to top; the
// elements above it are state 0 and copies of the bottom entry, so that no
// value popped keeps what it points to alive.
void grow(Stacks &s, int top) {
  int size = next_size(s.size);
  s.resize(size);
  for (int i = top + 1; i < size; ++i) {
    s.states[i] = 0;
    s.values[i] = s.values[0];
    s.locs[i] = s.locs[0];
  }
}

// A run of unit rules without actions (the chains of the expression
// grammar) changes nothing but the state of the top entry: each reduction
// pops it and pushes the goto of the same state below on the rule's
// left-hand side, and which rule is reduced next depends only on that state
// and the lookahead. The state such a run ends in (where the lookahead is
// shifted, or a rule with an action or of another length is reduced, or an
// error is found) is therefore a function of the state below, the state
// the run starts in and the lookahead's terminal, which the driver looks up
// here instead of stepping through the run; the runs that the taking of
// top-level declarations watches are left to the driver. The automaton never
// changes, so one table serves every parse of the process (parses run on one
// thread at a time: the lexer's and the parser's state is global).
class UnitChains {
 public:
  UnitChains() = default;
  UnitChains(const UnitChains &) = delete;
  UnitChains &operator=(const UnitChains &) = delete;
  ~UnitChains() { std::free(facts_); }
  // The state the run starting in state above the state below ends in,
  // with the lookahead terminal sym (0 <= sym < Omb_yyntokens).
  int end(int below, int state, int sym) {
    if ((facts(state) & may_start) == 0) return state;
    const std::uint64_t key = (static_cast<std::uint64_t>(below) << 32 | static_cast<std::uint64_t>(state) << 16 |
                               static_cast<std::uint64_t>(sym)) +
                              1;
    Entry &e = entries_[(key * 0x9E3779B97F4A7C15u) >> (64 - size_bits)];
    if (e.key != key) {
      e.key = key;
      e.end = walk(below, state, sym);
    }
    return e.end;
  }
  // The state the run starting in state above the state below ends in
  // before the lookahead is read: a state with only a default reduction
  // reduces without it, so the run goes on while it meets such states.
  int end_unread(int below, int state) {
    if ((facts(state) & default_unit) == 0) return state;
    do state = goto_of(below, Omb_yyr1[Omb_yydefact[state]], Omb_yyntokens, Omb_yylast);
    while ((facts(state) & default_unit) != 0);
    return state;
  }

 private:
  static constexpr int size_bits = 12;
  struct Entry {
    std::uint64_t key;  // 0: empty
    int end;
  };
  Entry entries_[1 << size_bits] = {};

  // What a state's actions say about runs, worked out when the state is
  // first asked about. may_start: its default rule or its explicit
  // reduction on some terminal is a unit rule a run takes (most states a
  // reduction ends in have none: walk would end the run at once, and asking
  // the table would only take an entry that another run needs).
  // default_unit: it has only a default reduction, by such a rule.
  static constexpr unsigned char known = 1, may_start = 2, default_unit = 4;
  unsigned char facts(int state) {
    if (facts_ == nullptr) {
      facts_ = static_cast<unsigned char *>(std::calloc(static_cast<std::size_t>(Omb_yynstates), 1));
      if (facts_ == nullptr) throw Omb_Bad_alloc();
    }
    unsigned char &f = facts_[state];
    if (f == 0) f = work_out(state);
    return f;
  }
  static bool unit_step(int rule);
  static unsigned char work_out(int state);
  unsigned char *facts_ = nullptr;

  static int walk(int below, int state, int sym);
};

// The rules of parse.y (by their numbers) that the taking of top-level
// declarations watches: the program, and the first alternative of an
// external declaration, whose left-hand side it compares.
inline constexpr int program_rule = 3;
inline constexpr int external_declaration_rule = 34;

// Whether a run goes on by reducing rule.
bool UnitChains::unit_step(int rule) {
  return rule != 0 && Omb_yyr2[rule] == 1 && Omb_yyaction_kind[rule] == 0 && rule != program_rule &&
         Omb_yyr1[rule] != Omb_yyr1[external_declaration_rule];
}

unsigned char UnitChains::work_out(int state) {
  const int base = Omb_yypact[state];
  if (unit_step(Omb_yydefact[state])) return base == Omb_yyflag ? known | may_start | default_unit : known | may_start;
  if (base == Omb_yyflag) return known;
  for (int sym = 0; sym < Omb_yyntokens; ++sym) {
    const int n = base + sym;
    if (n < 0 || n > Omb_yylast || Omb_yycheck[n] != sym) continue;
    const int action = Omb_yytable[n];
    if (action < 0 && action != Omb_yyflag && unit_step(-action)) return known | may_start;
  }
  return known;
}

int UnitChains::walk(int below, int state, int sym) {
  const int last = Omb_yylast;
  for (;;) {
    int rule = 0;
    const int base = Omb_yypact[state];
    const int n = base + sym;
    if (base != Omb_yyflag && n >= 0 && n <= last && Omb_yycheck[n] == sym) {
      const int action = Omb_yytable[n];
      if (action >= 0 || action == Omb_yyflag) return state;  // a shift or an error
      rule = -action;
    } else {
      rule = Omb_yydefact[state];
    }
    if (!unit_step(rule)) return state;
    state = goto_of(below, Omb_yyr1[rule], Omb_yyntokens, last);
  }
}

// The taking of top-level declarations for Omb_Parse_decl_taker. Entries 1
// to through of the parse hold the external declarations taken so far, the
// file's first ones, their values emptied; each lies in a state with a shift
// on the error token, so that no error recovery unwinds below it. The first
// external declaration that does not lie just above them, or whose state
// has no such shift, ends the taking. A program reduced after them keeps
// their place in the result; a parse abandoned before loses them.
//
// The taken entries differ only in their locations, which no action reads
// (the top-level rules use no location of a translation unit or of an
// external declaration), so the stacks hold them folded into one: stack
// entry 1 stands for entries 1 to folded + 1 of the parse, all in its
// state with its emptied value, and stack entry i above it for entry
// i + folded. A reduction that reaches down into entry 1 first takes the
// entry it pops out of the fold again, so that the state below it is the
// fold's. The stacks then hold one entry for the whole run of taken
// declarations instead of one each; how deep the parse is, and so where
// "parser stack overflow" is reported, is reckoned on the parse's entries.
//
// Once a declaration is taken, nothing on the stacks refers to what the
// actions made in their region before: the actions go on in a fresh region
// of the driver's own, and the one before is released, so that the
// temporaries (and what they point to) do not stay to the end of the file.
struct Taking {
  Omb_Parse_decl_taker_t taker = Omb_Parse_decl_taker;
  int through = 0;
  int folded = 0;     // the parse's entries beyond the first that stack entry 1 stands for
  bool folds = true;  // whether a declaration taken next may join the fold
  int external_declaration = Omb_yyr1[external_declaration_rule];
  bool kept = false;

  // After a reduction by rule, whose result is stack entry first, now in
  // state: whether it was taken.
  bool after(int rule, Stacks &st, int first, int state) {
    if (rule == program_rule) kept = true;
    if (taker == nullptr || Omb_yyr1[rule] != external_declaration) return false;
    bool has = false;
    const int entry = first > 1 ? first + folded : first;
    if (entry != through + 1 || action_of(state, error_symbol, &has) <= 0 || !has) {
      taker = nullptr;
      return false;
    }
    through = entry;
    list_t<decl_t> ds = Omb_yyget_YY16(st.values[first]);
    // The whole entry is cleared, not just the list: the rest of the union
    // may hold what the entry held before, which the collector would keep
    // alive for as long as the entry stays on the stack.
    const int tag = st.values[first].tag;
    std::memset(static_cast<void *>(&st.values[first]), 0, sizeof(YYSTYPE));
    st.values[first].tag = tag;
    st.values[first].u.YY16 = nullptr;
    if (ds != nullptr) taker(ds);
    return true;
  }
  // After a declaration was taken into stack entry first, whose state is
  // pushed next: joins it to the fold when it lies just above entry 1 in
  // entry 1's state, so that the push goes to entry 1 again. Once one does
  // not, the fold stays as it is.
  void fold(Stacks &st, int state, int first, int &top, int &yyval_slot) {
    if (first == 1 || !folds) return;
    if (first != 2 || st.states[1] != state) {
      folds = false;
      return;
    }
    st.values[1] = st.values[2];
    st.locs[1] = st.locs[2];
    if (yyval_slot == 2) yyval_slot = 1;
    ++folded;
    --top;
  }
  // Before a reduction whose right-hand side starts at stack entry 1 while
  // it stands for more than one entry: the topmost of them is taken out of
  // the fold into entry 2 (the rest move up by one), so that entry 1 is the
  // one below the right-hand side.
  void unfold(Stacks &st, int &top, int &yyval_slot) {
    const auto n = static_cast<std::size_t>(top);
    std::memmove(st.states + 2, st.states + 1, n * sizeof(short));
    std::memmove(static_cast<void *>(st.values + 2), st.values + 1, n * sizeof(YYSTYPE));
    std::memmove(static_cast<void *>(st.locs + 2), st.locs + 1, n * sizeof(YYLTYPE));
    if (yyval_slot >= 1) ++yyval_slot;
    --folded;
    ++top;
  }
  // The region for the actions after a declaration was taken.
  region_t renew() {
    region_t fresh = Omb_Region_open();
    if (own != nullptr) Omb_Region_release(own);
    own = fresh;
    return fresh;
  }
  region_t own = nullptr;
  ~Taking() {
    if (own != nullptr) Omb_Region_release(own);
  }
  Taking() = default;
  Taking(const Taking &) = delete;
  Taking &operator=(const Taking &) = delete;

  // At the end of the parse, accepted or not.
  int end(int result) {
    Omb_Parse_taken_lost = through > 0 && !kept;
    return result;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// The driver

int Omb_Parse_yyparse_from(region_t yyr, lexbuf_t lb, Omb_Parse_lexer_t lex) {
  Omb_Region_scope region;
  Taking taking;
  Stacks st;
  static UnitChains chains;
  Omb_Parse_taken_lost = false;
  st.allocate(initial_stack_size);
  for (int i = 0; i < st.size; ++i) {
    st.values[i] = YYSTYPE{};
    st.locs[i] = Omb_yynewloc();
  }

  // The three stacks share one top index: entry top holds the state pushed
  // last, the value and the location of the symbol that led to it (entry 0
  // pairs with state 0).
  int top = -1;
  int state = 0;
  int token = no_token;  // the lookahead's code
  int sym = 0;           // the lookahead's terminal
  YYSTYPE lval;          // the pending value and location, filled by the lexer
  YYLTYPE lloc = Omb_yynewloc();
  YYSTYPE yyval;  // the result of the reduction under way
  // A rule without an action keeps its first symbol's value where it lies,
  // and most actions build their result there; yyval then stands for the
  // entry yyval_slot (-1: for none) until it is needed again, so that no
  // value is copied for such a rule. An empty rule and error recovery read
  // yyval's contents or may overwrite that entry: they bring yyval up to
  // date first.
  int yyval_slot = -1;
  int errstatus = 0;  // tokens still to shift before errors are reported again
  int rule = 0;
  // The size the stacks would have if they held every entry of the parse
  // (they hold fewer while taken declarations are folded), which decides
  // when the parse overflows; and the top index at which either grows.
  int depth_size = st.size;
  int grow_at = st.size - stack_margin;

  // The automaton's sizes, held here rather than read again at every step.
  const int last = Omb_yylast, final_state = Omb_yyfinal, maxutok = Omb_yymaxutok, ntokens = Omb_yyntokens;

  for (;;) {
    // A new state.
    ++top;
    st.states[top] = static_cast<short>(state);
    if (top >= grow_at) [[unlikely]] {
      if (top + taking.folded >= depth_size - stack_margin) {
        if (depth_size >= Omb_Parse_stack_limit) {
          Omb_yyerror(Omb_lit("parser stack overflow"), state, token);
          throw Omb_Yystack_overflow();
        }
        depth_size = next_size(depth_size);
      }
      if (top >= st.size - stack_margin) grow(st, top);
      grow_at = std::min(st.size, depth_size - taking.folded) - stack_margin;
    }

    // Choose the action. A state with only a default reduction reduces
    // without reading a token: the actions that change how identifiers lex
    // (typedef names, namespaces, extern "C") rely on it.
    const int base = Omb_yypact[state];
    if (base != Omb_yyflag) {
      if (token == no_token) {
        token = lex(lb, &lval, &lloc);
        if (token <= 0) token = 0;
        sym = token <= maxutok ? Omb_yytranslate[token] : -1;
      }
      // A code above the highest token names no terminal: no action matches it.
      const int n = base + sym;
      if (sym >= 0 && n >= 0 && n <= last && Omb_yycheck[n] == sym) {
        const int action = Omb_yytable[n];
        if (action > 0) {
          // Shift.
          if (action == final_state) return taking.end(0);
          if (token != 0) token = no_token;
          st.values[top + 1] = lval;
          st.locs[top + 1] = lloc;
          if (errstatus > 0) --errstatus;
          state = action;
          continue;
        }
        rule = action == Omb_yyflag ? 0 : -action;  // 0: an explicit error
      } else {
        rule = Omb_yydefact[state];
      }
    } else {
      rule = Omb_yydefact[state];
    }

    if (rule == 0) [[unlikely]] {
      if (yyval_slot >= 0) {
        yyval = st.values[yyval_slot];
        yyval_slot = -1;
      }
      if (errstatus == 0)
        Omb_yyerror(has_table_message(state) ? string_t() : default_error_text(region, state), state, token);
      if (errstatus == 3) {
        if (token == 0) return taking.end(1);
        token = no_token;
      }
      errstatus = 3;
      // Unwind to a state that acts on the error token.
      for (;;) {
        bool has = false;
        int a = action_of(state, error_symbol, &has);
        if (has && a != 0 && a != Omb_yyflag) {
          if (a < 0) {
            rule = -a;  // reduce; the lookahead stays pending
            break;
          }
          if (a == final_state) return taking.end(0);
          st.values[top + 1] = lval;
          st.locs[top + 1] = lloc;
          state = a;
          break;
        }
        if (top == 0) return taking.end(1);
        --top;
        state = st.states[top];
      }
      if (rule == 0) continue;  // the error token was shifted
    }

    // Reduce by rule: the right-hand side is the top len entries, and the
    // result goes to the entry of the first (top + 1 for an empty rule).
    const int len = Omb_yyr2[rule];
    const int kind = Omb_yyaction_kind[rule];
    if (top == len && taking.folded > 0) [[unlikely]] {
      taking.unfold(st, top, yyval_slot);
      grow_at = std::min(st.size, depth_size - taking.folded) - stack_margin;
    }
    if (len == 1 && kind == 0) {
      // A unit rule without an action (the chains of the expression grammar):
      // the entry keeps its value and its location, only the state changes.
      yyval_slot = top;
      --top;
      state = goto_of(st.states[top], Omb_yyr1[rule], ntokens, last);
      if (taking.after(rule, st, top + 1, state)) [[unlikely]] {
        yyr = taking.renew();
        taking.fold(st, state, top + 1, top, yyval_slot);
        grow_at = std::min(st.size, depth_size - taking.folded) - stack_margin;
      } else if (top > 0) {
        // The unit rules that follow are taken at once (not at the bottom
        // entry, which may stand for folded ones): before the lookahead is
        // read, those of states that reduce without it.
        if (token == no_token)
          state = chains.end_unread(st.states[top], state);
        else if (sym >= 0)
          state = chains.end(st.states[top], state, sym);
      }
      continue;
    }
    const int first = top + 1 - len;
    if (len > 0 && kind != 2) {
      // The result is built in (or already is) the entry of the first symbol.
      yyval_slot = first;
      if (kind != 0) Omb_yyaction(rule, st.values[first], st.values + top, st.locs + top, yyr, lb);
    } else {
      if (len > 0) {
        yyval = st.values[first];
      } else if (yyval_slot >= 0) {
        yyval = st.values[yyval_slot];
      }
      yyval_slot = -1;
      if (kind != 0) Omb_yyaction(rule, yyval, st.values + top, st.locs + top, yyr, lb);
      st.values[first] = yyval;
    }
    // The result's location keeps the first symbol's start and takes the end
    // of the last one.
    YYLTYPE &loc = st.locs[first];
    const YYLTYPE &end = st.locs[top];
    if (len == 0) {
      // An empty rule: the start comes from the last token scanned, the end
      // from the entry below; timestamp keeps the slot's old contents.
      loc.first_line = lloc.first_line;
      loc.first_column = lloc.first_column;
    }
    loc.last_line = end.last_line;
    loc.last_column = end.last_column;
    top -= len;
    state = goto_of(st.states[top], Omb_yyr1[rule], ntokens, last);
    if (taking.after(rule, st, first, state)) [[unlikely]] {
      yyr = taking.renew();
      taking.fold(st, state, first, top, yyval_slot);
      grow_at = std::min(st.size, depth_size - taking.folded) - stack_margin;
    } else if (top > 0) {
      if (token == no_token)
        state = chains.end_unread(st.states[top], state);
      else if (sym >= 0)
        state = chains.end(st.states[top], state, sym);
    }
  }
}

int Omb_yyparse(region_t yyr, lexbuf_t lb) { return Omb_Parse_yyparse_from(yyr, lb, Omb_yylex); }

list_t<decl_t> Omb_Parse_parse_file(file_t f) {
  Omb_Parse_parse_result = nullptr;
  Omb_Parse_chain_reset();
  Omb_Parse_names_reset();
  Omb_Region_scope yyr;
  lexbuf_t lb = Omb_Lexing_from_file(f);
  Omb_yyparse(yyr, lb);
  return Omb_Parse_parse_result;
}

list_t<Omb_Core_pair<type_t, list_t<constraint_t>> *> Omb_Parse_parse_constraint_file(file_t f) {
  Omb_Parse_constraint_graph = nullptr;
  Omb_Region_scope yyr;
  lexbuf_t lb = Omb_Lexing_from_file(f);
  Omb_yyparse(yyr, lb);
  return Omb_Parse_constraint_graph;
}

// ---------------------------------------------------------------------------
// Syntax errors and token names

int Omb_yyerror(string_t msg, int state, int token) {
  if (Omb_Flags_print_parser_state_and_token) {
    std::fprintf(Omb_stdout->stream, "parse error: state [%d], token [%d]\n", state, token);
    std::fflush(Omb_stdout->stream);
    std::exit(1);
  }
  // An exact state and token wins; otherwise the last entry of the state.
  for (int i = 0; i < Omb_ParseErrors_msg_count; ++i) {
    const Omb_ParseErrors_entry &e = Omb_ParseErrors_msg_table[i];
    if (e.state != state) continue;
    msg = Omb_cstring(e.msg);
    if (e.token == token) break;
  }
  string_t t = Omb_token2string(token);
  seg_t loc = Omb_Position_loc_to_seg(Omb_yylloc.first_line);
  if (t)
    Omb_Warn_err(loc, Omb_lit("%s (found %s instead)"), Omb_String_pa(msg), Omb_String_pa(t));
  else
    Omb_Warn_err(loc, Omb_lit("%s "), Omb_String_pa(msg));
  return 0;
}

string_t Omb_token2string(int token) {
  if (token <= 0) return Omb_lit("end-of-file");
  if (token == IDENTIFIER) return Omb_Lex_token_string;
  if (token == QUAL_IDENTIFIER) return Omb_Absynpp_qvar2string(Omb_Lex_token_qvar);
  if (token <= Omb_yymaxutok) return Omb_cstring(Omb_yytname[Omb_yytranslate[token]]);
  return string_t();
}

void Omb_yyprint(int token, YYSTYPE v) {
  (void)token;
  switch (v.tag) {
    case 1: Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_cnst2string(v.u.Int_tok))); break;
    case 2: Omb_fprintf(Omb_stderr, Omb_lit("%c"), Omb_Int_pa(v.u.Char_tok)); break;
    case 3: Omb_fprintf(Omb_stderr, Omb_lit("\"%s\""), Omb_String_pa(v.u.String_tok)); break;
    case 4: Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_qvar2string(v.u.QualId_tok))); break;
    case 5: Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_exp2string(v.u.Exp_tok))); break;
    case 6: Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_stmt2string(v.u.Stmt_tok))); break;
    default: Omb_fprintf(Omb_stderr, Omb_lit("?")); break;
  }
}

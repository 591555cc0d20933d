// Lexer: the tokens of preprocessed Ombrane text, keywords and typedef names across namespaces, and line markers.
#include "lex.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "flags.h"
#include "hashtable.h"
#include "lex_lex.h"
#include "list.h"
#include "parse.h"
#include "position.h"
#include "printf.h"
#include "scanf.h"
#include "string.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// State

YYLTYPE Omb_yylloc = {};

namespace {
// The literal buffer's first storage: ten characters and a NUL, writable.
char initial_string_buffer[11] = "xxxxxxxxxx";
}  // namespace

cnst_t Omb_Lex_token_int = Omb_Absyn_Int_c(Omb_Absyn_Signed, 0);
char Omb_Lex_token_char = 0;
string_t Omb_Lex_token_string = Omb_lit("");
string_t Omb_Lex_bogus_string = Omb_lit("*bogus*");
Omb_Absyn_Qvar Omb_Lex_token_id_pair = {{Omb_Absyn_Loc_n_tag, nullptr}, &Omb_Lex_bogus_string};
qvar_t Omb_Lex_token_qvar = &Omb_Lex_token_id_pair;

int Omb_Lex_comment_depth = 0;
int Omb_Lex_runaway_start = 0;
int Omb_Lex_expand_specials = 0;

string_t Omb_Lex_string_buffer = string_t::of(initial_string_buffer, sizeof initial_string_buffer);
int Omb_Lex_string_pos = 0;

int Omb_Lex_linenumber = 1;
pos_info_t Omb_Lex_pos_info = nullptr;

Omb_Lex_DynTrieSymbols *Omb_Lex_ids_trie = nullptr;
Omb_Lex_DynTrie *Omb_Lex_typedefs_trie = nullptr;

int Omb_Lex_num_kws = 0;
Omb_bounded<Omb_Lex_KeyWordInfo> Omb_Lex_kw_nums = {};

NSCtxt<Omb_Lex_Ldecls *> *Omb_Lex_lstate = nullptr;
int Omb_Lex_in_extern_c = 0;
list_t<int> Omb_Lex_prev_extern_c = nullptr;

namespace {
// Checks of the window kept off the scanner's path: the exceptions of a
// failed check are built in these cold functions, not set up on every call of
// the scanning functions that inline the test.
[[gnu::cold, gnu::noinline]] void window_failure(lexbuf_t lb, std::size_t n, std::source_location where) {
  (void)lb->lex_buffer.check(n, where);
}
[[gnu::cold, gnu::noinline]] void index_failure(lexbuf_t lb, int i, std::source_location where) {
  (void)lb->lex_buffer[Omb_Index(i, where)];
}

// The window's first n bytes, after the bound test of check().
inline const char *window(lexbuf_t lb, std::size_t n, std::source_location where = std::source_location::current()) {
  const string_t &b = lb->lex_buffer;
  if (b.curr == nullptr || b.curr < b.base || b.curr > b.last_plus_one ||
      static_cast<std::size_t>(b.last_plus_one - b.curr) < n)
    window_failure(lb, n, where);
  return b.curr;
}

// The byte i places after the token's start, tested like Omb_Lexing_lexeme_char.
inline char lexeme_byte(lexbuf_t lb, int i, std::source_location where = std::source_location::current()) {
  const string_t &b = lb->lex_buffer;
  const int at = lb->lex_start_pos + i;
  if (b.curr == nullptr || at < b.base - b.curr || at >= b.last_plus_one - b.curr) index_failure(lb, at, where);
  return b.curr[at];
}
}  // namespace

// ---------------------------------------------------------------------------
// Error reporters

void Omb_Lex_err(string_t msg, lexbuf_t lb) { Omb_Warn_err(Omb_Lexing_lexeme_start(lb), msg); }

void Omb_Lex_runaway_err(string_t msg) { Omb_Warn_err(Omb_Lex_runaway_start, msg); }

// ---------------------------------------------------------------------------
// Integer conversion

int Omb_Lex_int_of_char(char c) {
  if ('0' <= c && c <= '9') return c - '0';
  if ('a' <= c && c <= 'f') return 10 + c - 'a';
  if ('A' <= c && c <= 'F') return 10 + c - 'A';
  throw Omb_Core_Invalid_argument(Omb_lit("string to integer conversion"));
}

// Out of line (as are the stored string's hand-out and the line count): the
// scanner that calls them would otherwise set up their bound failures on
// every token.
[[gnu::noinline]] cnst_t Omb_Lex_intconst(lexbuf_t lb, int front_skip, int back_skip, int base) {
  const int start = lb->lex_start_pos + front_skip;
  int n = lb->lex_curr_pos - lb->lex_start_pos - front_skip - back_skip;
  // The digits lie in the window: one bound test for all of them.
  const char *digits = n > 0 ? (lb->lex_buffer + start).check(static_cast<std::size_t>(n)) : nullptr;
  auto at = [&](int i) { return digits[i]; };
  auto is_u = [](char c) { return c == 'u' || c == 'U'; };
  auto is_l = [](char c) { return c == 'l' || c == 'L'; };

  // The suffix: a 'u' after or before at most two l's.
  sign_t sn = Omb_Absyn_None;
  size_of_t sz = Omb_Absyn_Int_sz;
  bool declared_long = false;
  if (n > 0 && is_u(at(n - 1))) {
    --n;
    sn = Omb_Absyn_Unsigned;
  }
  if (n > 0 && is_l(at(n - 1))) {
    --n;
    declared_long = true;
    if (n > 0 && is_l(at(n - 1))) {
      --n;
      sz = Omb_Absyn_LongLong_sz;
    }
  }
  if (sn != Omb_Absyn_Unsigned && n > 0 && is_u(at(n - 1))) {
    --n;
    sn = Omb_Absyn_Unsigned;
  }

  // The digits, wrapping at 64 bits; they are not compared with the base.
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i)
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(Omb_Lex_int_of_char(at(i)));

  const std::uint32_t high = static_cast<std::uint32_t>(v >> 32);
  const bool wide = sn == Omb_Absyn_Unsigned ? high != 0 : (high != 0 && high != 0xFFFFFFFFu);
  if (wide) {
    if (declared_long && sz == Omb_Absyn_Int_sz) Omb_Lex_err(Omb_lit("integer constant too large"), lb);
    sz = Omb_Absyn_LongLong_sz;
  }
  if (sz == Omb_Absyn_Int_sz) return Omb_Absyn_Int_c(sn, static_cast<int>(static_cast<std::uint32_t>(v)));
  return Omb_Absyn_LongLong_c(sn, static_cast<long long>(v));
}

char Omb_Lex_cnst2char(cnst_t c, lexbuf_t lb) {
  switch (c.tag) {
    case Omb_Absyn_Int_c_tag: return static_cast<char>(c.i);
    case Omb_Absyn_LongLong_c_tag: return static_cast<char>(c.ll);
    case Omb_Absyn_Char_c_tag: return c.c;
    default: Omb_Lex_err(Omb_lit("couldn't convert constant to char!"), lb); return 0;
  }
}

// ---------------------------------------------------------------------------
// The literal buffer

void Omb_Lex_reset_string_buffer() {
  Omb_Lex_string_buffer = string_t::of(initial_string_buffer, sizeof initial_string_buffer);
  Omb_Lex_string_pos = 0;
}

void Omb_Lex_store_string_char(char c) {
  std::size_t capacity = Omb_Lex_string_buffer.size() - 1;
  std::size_t pos = static_cast<std::size_t>(Omb_Lex_string_pos);
  if (pos >= capacity) {
    std::size_t grown = capacity;
    while (grown <= pos) grown = grown ? 2 * grown : 1;
    if (grown + 1 > 0x10000000) throw Omb_Bad_alloc();
    string_t fresh = Omb_Core_new_string(static_cast<unsigned>(grown + 1));
    for (std::size_t i = 0; i < pos; ++i) fresh.curr[i] = Omb_Lex_string_buffer.curr[i];
    Omb_Lex_string_buffer = fresh;
  }
  Omb_Lex_string_buffer[Omb_Lex_string_pos] = c;
  ++Omb_Lex_string_pos;
}

void Omb_Lex_store_string(string_t s) {
  const std::size_t n = Omb_strlen(s);
  for (std::size_t i = 0; i < n; ++i) Omb_Lex_store_string_char(s.curr[i]);
}

[[gnu::noinline]] string_t Omb_Lex_get_stored_string() {
  unsigned n = static_cast<unsigned>(Omb_Lex_string_pos);
  string_t s = Omb_Core_new_string(n + 1);
  const char *from = Omb_Lex_string_buffer.check(n);
  if (n) std::memcpy(s.curr, from, n);
  Omb_Lex_string_pos = 0;
  return s;
}

namespace {
// Stores every byte of the current lexeme (a NUL inside a string literal is
// part of it), without copying it out first. When the buffer has room, in one
// copy; otherwise byte by byte, so that the buffer grows exactly as it does
// for single characters.
void store_lexeme(lexbuf_t lb) {
  const int from = lb->lex_start_pos, to = lb->lex_curr_pos;
  lb->lex_buffer.check(static_cast<std::size_t>(to));
  const char *p = lb->lex_buffer.curr + from;
  std::size_t n = to > from ? static_cast<std::size_t>(to - from) : 0;
  const std::size_t pos = static_cast<std::size_t>(Omb_Lex_string_pos);
  if (Omb_Lex_string_pos >= 0 && Omb_Lex_string_buffer.size() > 0 && pos + n < Omb_Lex_string_buffer.size()) {
    if (n) std::memcpy(Omb_Lex_string_buffer.check(pos + n) + pos, p, n);
    Omb_Lex_string_pos += static_cast<int>(n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) Omb_Lex_store_string_char(p[i]);
}
}  // namespace

// ---------------------------------------------------------------------------
// Line bookkeeping

pos_info_t Omb_Lex_rnew_filepos(region_t r, string_t filename, int starting_line, pos_info_t next) {
  auto *slots = static_cast<int *>(Omb_Runtime_gc_malloc_atomic(10 * sizeof(int)));
  Omb_bounded<int> linenumpos = Omb_bounded<int>::of(slots, 10);
  linenumpos[0] = Omb_yylloc.first_line;
  return Omb_rnew<Omb_Lex_PosInfo>(r, next, starting_line, filename, linenumpos, 1);
}

[[gnu::noinline]] void Omb_Lex_inc_linenumber() {
  // A line end before any line marker: the lines so far belong to the file
  // being read, under the name its places are shown with.
  if (Omb_Lex_pos_info == nullptr)
    Omb_Lex_pos_info = Omb_Lex_rnew_filepos(Omb_Core_heap_region, Omb_Position_source, Omb_Lex_linenumber, nullptr);
  pos_info_t p = Omb_Lex_pos_info;
  std::size_t cap = p->linenumpos.size();
  if (static_cast<std::size_t>(p->linenumpos_offset) >= cap) {
    auto *slots = static_cast<int *>(Omb_Runtime_gc_malloc_atomic(2 * cap * sizeof(int)));
    for (std::size_t i = 0; i < cap; ++i) slots[i] = p->linenumpos.curr[i];
    p->linenumpos = Omb_bounded<int>::of(slots, 2 * cap);
  }
  p->linenumpos[p->linenumpos_offset] = Omb_yylloc.first_line;
  ++p->linenumpos_offset;
  // A marker may set any int; counting on from the largest one wraps
  // around rather than overflowing.
  Omb_Lex_linenumber = static_cast<int>(static_cast<unsigned>(Omb_Lex_linenumber) + 1u);
}

void Omb_Lex_process_directive(string_t line) {
  int number = 0;
  char name_buffer[100] = {};
  string_t name = string_t::of(name_buffer, sizeof name_buffer);
  if (Omb_sscanf(line, Omb_lit("# %d \"%s"), Omb_IntPtr_sa(&number), Omb_StringPtr_sa(name)) == 2) {
    string_t base = name;
    if (Omb_Flags_compile_for_boot) {
      std::size_t n = Omb_strlen(name);
      for (std::size_t i = n; i > 0; --i)
        if (name[i - 1] == '/') {
          base = name + static_cast<std::ptrdiff_t>(i);
          break;
        }
    }
    string_t filename = Omb_strconcat(Omb_lit("\""), base);
    if (number == Omb_Lex_linenumber && Omb_Lex_pos_info != nullptr &&
        Omb_strcmp(Omb_Lex_pos_info->filename, filename) == 0)
      return;
    Omb_Lex_linenumber = number;
    Omb_Lex_pos_info = Omb_Lex_rnew_filepos(Omb_Core_heap_region, filename, Omb_Lex_linenumber, Omb_Lex_pos_info);
    return;
  }
  if (Omb_sscanf(line, Omb_lit("# %d"), Omb_IntPtr_sa(&number)) == 1) {
    if (number == Omb_Lex_linenumber) return;
    Omb_Lex_linenumber = number;
    string_t filename = Omb_Lex_pos_info ? Omb_Lex_pos_info->filename : Omb_lit("");
    Omb_Lex_pos_info = Omb_Lex_rnew_filepos(Omb_Core_heap_region, filename, Omb_Lex_linenumber, Omb_Lex_pos_info);
    return;
  }
  Omb_Lex_linenumber = static_cast<int>(static_cast<unsigned>(Omb_Lex_linenumber) + 1u);
}

Omb_Core_pair<string_t, int> Omb_Lex_xlate_pos(int offset) {
  if (Omb_Lex_pos_info == nullptr) return {Omb_lit(""), 0};
  pos_info_t p = Omb_Lex_pos_info;
  while (p->next != nullptr && p->linenumpos[0] > offset) p = p->next;
  int n = p->linenumpos_offset, i = 0;
  while (n > 1) {
    int h = n / 2;
    if (p->linenumpos[i + h] < offset) {
      i += h;
      n -= h;
    } else {
      n = h;
    }
  }
  return {p->filename, static_cast<int>(static_cast<unsigned>(p->starting_line) + static_cast<unsigned>(i))};
}

void Omb_Lex_pos_init() {
  Omb_Lex_linenumber = 1;
  Omb_Lex_pos_info = nullptr;
}

void Omb_Lex_reset_run_state() {
  Omb_Lex_pos_init();
  Omb_Lex_reset_string_buffer();
  Omb_Lex_in_extern_c = 0;
  Omb_Lex_prev_extern_c = nullptr;
}

// ---------------------------------------------------------------------------
// Tries

Omb_Lex_TrieChildren Omb_Lex_Zero() { return {Omb_Lex_Zero_tag, 0, nullptr, {}}; }
Omb_Lex_TrieChildren Omb_Lex_One(char c, trie_t child) { return {Omb_Lex_One_tag, c, child, {}}; }
Omb_Lex_TrieChildren Omb_Lex_Many(Omb_bounded<trie_t> slots) { return {Omb_Lex_Many_tag, 0, nullptr, slots}; }

trie_t Omb_Lex_empty_trie(region_t r) { return Omb_rnew<Omb_Lex_Trie>(r, Omb_Lex_Zero(), 0); }

int Omb_Lex_trie_char(int c) {
  if (c >= 95) return c - 58;  // '_' 37, '`' 38, 'a'-'z' 39-64
  if (c == '\\') return 36;
  if (c > 64) return c - 55;  // 'A'-'Z' 10-35
  return c - 48;              // '0'-'9'
}

namespace {
constexpr int many_slots = 65;

// A node's slots cover a window of the 65 child indices, from the one in
// the children's c on: names tend to share the next byte's class (digits,
// small letters), so that most windows are far narrower than all 65. A
// window grows to take in a child outside it.
trie_t *window_slot(const Omb_Lex_TrieChildren &ch, int k) {
  const int i = k - ch.c;
  return i >= 0 && static_cast<std::size_t>(i) < ch.slots.size() ? ch.slots.curr + i : nullptr;
}

// The child index of byte b; one outside the 65 is no name's, as indexing
// all 65 slots by it would find.
int child_index(char b) {
  const int k = Omb_Lex_trie_char(static_cast<unsigned char>(b));
  if (k < 0 || k >= many_slots) throw Omb_Array_bounds();
  return k;
}

// Slots in region r for indices lo to hi, widened to whole classes (digits
// 0-9, capitals 10-35, the signs 36-38, small letters 39-64) so that a node
// whose children share a class never grows; zeroed as region memory comes.
Omb_Lex_TrieChildren new_window(region_t r, int lo, int hi) {
  lo = lo < 10 ? 0 : lo < 36 ? 10 : lo < 39 ? 36 : 39;
  hi = hi < 10 ? 9 : hi < 36 ? 35 : hi < 39 ? 38 : many_slots - 1;
  const std::size_t n = static_cast<std::size_t>(hi - lo + 1);
  auto *mem = static_cast<trie_t *>(Omb_Region_malloc(r, n * sizeof(trie_t)));
  Omb_Lex_TrieChildren ch = Omb_Lex_Many(Omb_bounded<trie_t>::of(mem, n));
  ch.c = static_cast<char>(lo);
  return ch;
}

// The slot of index k in t's window, the window grown in region r to take it in.
trie_t &grown_slot(region_t r, trie_t t, int k) {
  Omb_Lex_TrieChildren &ch = t->children;
  if (trie_t *slot = window_slot(ch, k)) return *slot;
  const int lo = ch.c, hi = lo + static_cast<int>(ch.slots.size()) - 1;
  Omb_Lex_TrieChildren wider = new_window(r, k < lo ? k : lo, k > hi ? k : hi);
  for (int i = lo; i <= hi; ++i) *window_slot(wider, i) = ch.slots.curr[i - lo];
  ch = wider;
  return *window_slot(ch, k);
}

// The node for n bytes at p, made in region r where missing.
trie_t trie_walk_make(region_t r, trie_t t, const char *p, int n) {
  for (int i = 0; i < n; ++i) {
    char b = p[i];
    Omb_Lex_TrieChildren &ch = t->children;
    switch (ch.tag) {
      case Omb_Lex_Zero_tag: {
        // A fresh chain for the rest of the bytes.
        for (; i < n; ++i) {
          trie_t x = Omb_Lex_empty_trie(r);
          t->children = Omb_Lex_One(p[i], x);
          t = x;
        }
        return t;
      }
      case Omb_Lex_One_tag:
        if (ch.c == b) {
          t = ch.child;
        } else {
          // Region memory comes zeroed: every slot starts empty.
          const int old_k = child_index(ch.c), k = child_index(b);
          const trie_t old_child = ch.child;
          t->children = new_window(r, old_k < k ? old_k : k, old_k < k ? k : old_k);
          *window_slot(t->children, old_k) = old_child;
          trie_t x = Omb_Lex_empty_trie(r);
          *window_slot(t->children, k) = x;
          t = x;
        }
        break;
      default: {
        trie_t &slot = grown_slot(r, t, child_index(b));
        if (slot == nullptr) slot = Omb_Lex_empty_trie(r);
        t = slot;
        break;
      }
    }
  }
  return t;
}

// The node for n bytes at p, or null when the trie holds no such path.
trie_t trie_walk(trie_t t, const char *p, int n) {
  for (int i = 0; i < n && t != nullptr; ++i) {
    const Omb_Lex_TrieChildren &ch = t->children;
    switch (ch.tag) {
      case Omb_Lex_Zero_tag: return nullptr;
      case Omb_Lex_One_tag: t = ch.c == p[i] ? ch.child : nullptr; break;
      default: {
        trie_t *slot = window_slot(ch, Omb_Lex_trie_char(static_cast<unsigned char>(p[i])));
        t = slot ? *slot : nullptr;
        break;
      }
    }
  }
  return t;
}

// The bytes of s from offset, len of them, after the check that they lie
// within s with at least one byte to spare.
const char *trie_bytes(string_t s, int offset, int len) {
  if (offset < 0 || len < 0 || s.curr == nullptr || static_cast<std::size_t>(len) >= s.size() ||
      static_cast<std::size_t>(offset) >= s.size() - static_cast<std::size_t>(len))
    Omb_Warn_impos(Omb_lit("array bounds in trie_lookup"));
  return s.curr + offset;
}
}  // namespace

trie_t Omb_Lex_trie_lookup(region_t r, trie_t t, string_t s, int offset, int len) {
  return trie_walk_make(r, t, trie_bytes(s, offset, len), len);
}

// ---------------------------------------------------------------------------
// The symbol table

namespace {
// The text of symbol k, which the symbols hold.
inline string_t &symbol_text(const Omb_Lex_Symbols &s, int k) {
  return s.chunks.curr[k / Omb_Lex_symbol_chunk][k % Omb_Lex_symbol_chunk];
}

// Adds a text to the symbols and returns its number. The chunk directory
// doubles; the chunks stay where they are.
int add_symbol(Omb_Lex_Symbols &s, string_t text) {
  const int k = s.count;
  const auto chunk = static_cast<std::size_t>(k / Omb_Lex_symbol_chunk);
  if (k % Omb_Lex_symbol_chunk == 0) {
    if (chunk == s.chunks.size()) {
      const std::size_t n = chunk == 0 ? 16 : 2 * chunk;
      auto *dir = static_cast<string_t **>(Omb_Runtime_gc_malloc(n * sizeof(string_t *)));
      for (std::size_t i = 0; i < chunk; ++i) dir[i] = s.chunks.curr[i];
      if (s.chunks.curr != nullptr) Omb_Runtime_gc_free(s.chunks.curr);
      s.chunks = Omb_bounded<string_t *>::of(dir, n);
    }
    s.chunks.curr[chunk] = static_cast<string_t *>(Omb_Runtime_gc_malloc(Omb_Lex_symbol_chunk * sizeof(string_t)));
  }
  symbol_text(s, k) = text;
  s.count = k + 1;
  return k;
}

// Symbols holding Omb_Lex_bogus_string alone, as symbol 0.
Omb_Lex_Symbols new_symbols() {
  Omb_Lex_Symbols s{Omb_bounded<string_t *>(), 0};
  add_symbol(s, Omb_Lex_bogus_string);
  return s;
}

// Frees the storage of the symbols (not their texts, which the tree may hold).
void free_symbols(Omb_Lex_Symbols &s) {
  for (std::size_t i = 0; i < s.chunks.size() && s.chunks.curr[i] != nullptr; ++i)
    Omb_Runtime_gc_free(s.chunks.curr[i]);
  if (s.chunks.curr != nullptr) Omb_Runtime_gc_free(s.chunks.curr);
  s = Omb_Lex_Symbols{Omb_bounded<string_t *>(), 0};
}
// The symbol cache: a hash table in front of the identifier trie, so that a
// name seen before costs one hash of its bytes and one comparison instead of
// a walk of the trie node by node. The trie stays the table of record: a name
// not in the cache is interned through it exactly as before, and the cache
// only remembers the answer. Each entry also remembers whether the name was
// in the typedef-name trie, valid while that trie has not changed since.
struct sym_entry {
  std::uint32_t hash;
  int len;
  int sym;           // the symbol number; 0: an empty slot
  std::uint32_t td;  // typedef answer: (generation << 1) | is-typedef, 0 for none
};

// The slots hold no pointers (texts are read from the symbol array), so they
// live outside the collected heap: on a file of many names they are the
// lexer's largest block (4 MB for 135,000 names), and each doubling that
// found no room in the heap made the collector grow it by more than the
// block.
struct sym_cache {
  sym_entry *slots;
  std::uint32_t mask;  // capacity - 1, a power of two less one
  std::uint32_t count;
  Omb_Lex_DynTrieSymbols *owner;  // the identifier table the entries describe
};
sym_cache cache = {nullptr, 0, 0, nullptr};

// Bumped whenever the typedef-name trie may have changed; the trie record and
// root it was last seen with, so that a replaced trie is noticed too.
std::uint32_t td_generation = 1;
Omb_Lex_DynTrie *td_owner = nullptr;
trie_t td_root = nullptr;

void typedefs_changed() {
  if (++td_generation >= 0x7fffffffu) {
    // The stamps would wrap: forget every cached answer instead.
    for (std::uint32_t i = 0; cache.slots != nullptr && i <= cache.mask; ++i) cache.slots[i].td = 0;
    td_generation = 1;
  }
}

constexpr std::uint32_t cache_initial = 1024;

// A cache's slots are its own: replaced ones are freed at once. They come
// zeroed: every slot starts empty.
void cache_reset(Omb_Lex_DynTrieSymbols *owner) {
  auto *slots = static_cast<sym_entry *>(std::calloc(cache_initial, sizeof(sym_entry)));
  if (slots == nullptr) throw Omb_Bad_alloc();
  std::free(cache.slots);
  cache.slots = slots;
  cache.mask = cache_initial - 1;
  cache.count = 0;
  cache.owner = owner;
}

void cache_grow() {
  sym_entry *old = cache.slots;
  const std::uint32_t old_cap = cache.mask + 1, cap = 2 * old_cap;
  auto *slots = static_cast<sym_entry *>(std::calloc(cap, sizeof(sym_entry)));
  if (slots == nullptr) throw Omb_Bad_alloc();
  for (std::uint32_t i = 0; i < old_cap; ++i) {
    if (old[i].sym == 0) continue;
    std::uint32_t j = old[i].hash & (cap - 1);
    while (slots[j].sym != 0) j = (j + 1) & (cap - 1);
    slots[j] = old[i];
  }
  cache.slots = slots;
  cache.mask = cap - 1;
  std::free(old);
}

// The cache entry of n bytes at p, interning them through the trie when the
// cache does not know them. The entry stays valid until the next interning.
sym_entry *intern_entry(const char *p, int n) {
  Omb_Lex_DynTrieSymbols *ids = Omb_Lex_ids_trie;
  if (ids == nullptr) throw Omb_Null_Exception();
  if (cache.owner != ids) cache_reset(ids);
  const std::uint32_t h = Omb_Hashtable_hash_bytes(p, static_cast<std::size_t>(n));
  std::uint32_t i = h & cache.mask;
  for (;; i = (i + 1) & cache.mask) {
    sym_entry &e = cache.slots[i];
    if (e.sym == 0) break;
    if (e.hash == h && e.len == n &&
        Omb_Hashtable_same_bytes(symbol_text(ids->symbols, e.sym).curr, p, static_cast<std::size_t>(n)))
      return &e;
  }
  trie_t t = trie_walk_make(ids->region, ids->t, p, n);
  int k = t->shared_str;
  if (k == 0) {
    string_t text = Omb_Core_new_string(static_cast<unsigned>(n) + 1);
    if (n) std::memcpy(text.curr, p, static_cast<std::size_t>(n));
    k = add_symbol(ids->symbols, text);
    t->shared_str = k;
  }
  // At most three quarters full: a file's names make it the largest of the
  // lexer's tables, and a probe run stays short at that load.
  if (4 * (cache.count + 1) > 3 * (cache.mask + 1)) {
    cache_grow();
    for (i = h & cache.mask; cache.slots[i].sym != 0;) i = (i + 1) & cache.mask;
  }
  ++cache.count;
  sym_entry &e = cache.slots[i];
  e = sym_entry{h, n, k, 0};
  return &e;
}

// The symbol number of n bytes at p, interned when new.
int intern(const char *p, int n) { return intern_entry(p, n)->sym; }

// Whether the name of an entry (n bytes at p) is in the typedef-name trie,
// from the entry while the trie has not changed since it was asked.
bool is_typedef_name(sym_entry *e, const char *p, int n) {
  Omb_Lex_DynTrie *td = Omb_Lex_typedefs_trie;
  if (td == nullptr) throw Omb_Null_Exception();
  if (td != td_owner || td->t != td_root) {
    typedefs_changed();
    td_owner = td;
    td_root = td->t;
  }
  if ((e->td >> 1) == td_generation) return e->td & 1;
  trie_t t = trie_walk(td->t, p, n);
  const bool yes = t != nullptr && t->shared_str != 0;
  e->td = td_generation << 1 | (yes ? 1u : 0u);
  return yes;
}
}  // namespace

int Omb_Lex_str_index(string_t s, int offset, int len) { return intern(trie_bytes(s, offset, len), len); }

int Omb_Lex_str_index_lbuf(lexbuf_t lb) {
  return Omb_Lex_str_index(lb->lex_buffer, lb->lex_start_pos, lb->lex_curr_pos - lb->lex_start_pos);
}

string_t Omb_Lex_get_symbol(int symbol_num) {
  const Omb_Lex_Symbols &symbols = Omb_Lex_ids_trie->symbols;
  if (symbol_num < 0 || symbol_num >= symbols.count)  // an array's failure for a bad index
    return Omb_Xarray_get(Omb_Xarray_create_empty<string_t>(), symbol_num);
  return symbol_text(symbols, symbol_num);
}

// ---------------------------------------------------------------------------
// Keywords

const Omb_Lex_RwEntry Omb_Lex_rw_array[99] = {
    {Omb_lit("ALIASABLE"), AQ_ALIASABLE, 0},
    {Omb_lit("aqual_t"), AQUAL_T, 0},
    {Omb_lit("aquals"), AQUALS, 0},
    {Omb_lit("__attribute__"), ATTRIBUTE, 1},
    {Omb_lit("__attribute"), ATTRIBUTE, 1},
    {Omb_lit("__asm__"), ASM_TOK, 1},
    {Omb_lit("__asm"), ASM_TOK, 1},
    {Omb_lit("assert"), ASSERT, 0},
    {Omb_lit("asm"), ASM_TOK, 1},
    {Omb_lit("abstract"), ABSTRACT, 0},
    {Omb_lit("auto"), AUTO, 1},
    {Omb_lit("break"), BREAK, 1},
    {Omb_lit("__builtin_va_list"), BUILTIN_VA_LIST, 1},
    {Omb_lit("calloc"), CALLOC, 0},
    {Omb_lit("case"), CASE, 1},
    {Omb_lit("catch"), CATCH, 1},
    {Omb_lit("char"), CHAR, 1},
    {Omb_lit("_Complex"), COMPLEX, 1},
    {Omb_lit("__complex__"), COMPLEX, 1},
    {Omb_lit("const"), CONST, 1},
    {Omb_lit("__const__"), CONST, 1},
    {Omb_lit("continue"), CONTINUE, 1},
    {Omb_lit("ombrane_override"), OVERRIDE, 0},
    {Omb_lit("datatype"), DATATYPE, 0},
    {Omb_lit("default"), DEFAULT, 1},
    {Omb_lit("do"), DO, 1},
    {Omb_lit("double"), DOUBLE, 1},
    {Omb_lit("else"), ELSE, 1},
    {Omb_lit("enum"), ENUM, 1},
    {Omb_lit("export"), EXPORT, 0},
    {Omb_lit("ombrane_hide"), HIDE, 0},
    {Omb_lit("__extension__"), EXTENSION, 1},
    {Omb_lit("extern"), EXTERN, 1},
    {Omb_lit("fallthru"), FALLTHRU, 0},
    {Omb_lit("float"), FLOAT, 1},
    {Omb_lit("for"), FOR, 1},
    {Omb_lit("goto"), GOTO, 1},
    {Omb_lit("if"), IF, 1},
    {Omb_lit("inline"), INLINE, 1},
    {Omb_lit("__inline__"), INLINE, 1},
    {Omb_lit("__inline"), INLINE, 1},
    {Omb_lit("int"), INT, 1},
    {Omb_lit("let"), LET, 0},
    {Omb_lit("long"), LONG, 1},
    {Omb_lit("malloc"), MALLOC, 0},
    {Omb_lit("namespace"), NAMESPACE, 0},
    {Omb_lit("new"), NEW, 0},
    {Omb_lit("NULL"), NULL_kw, 0},
    {Omb_lit("numelts"), NUMELTS, 0},
    {Omb_lit("__noinference__"), NOINFERENCE, 0},
    {Omb_lit("offsetof"), OFFSETOF, 1},
    {Omb_lit("__ombrane_port_on__"), PORTON, 0},
    {Omb_lit("__ombrane_port_off__"), PORTOFF, 0},
    {Omb_lit("__ombrane_pragma__"), PRAGMA, 0},
    {Omb_lit("qcalloc"), QCALLOC, 0},
    {Omb_lit("qmalloc"), QMALLOC, 0},
    {Omb_lit("qnew"), QNEW, 0},
    {Omb_lit("rcalloc"), RCALLOC, 0},
    {Omb_lit("REFCNT"), AQ_REFCNT, 0},
    {Omb_lit("region_t"), REGION_T, 0},
    {Omb_lit("region"), REGION, 0},
    {Omb_lit("regions"), REGIONS, 0},
    {Omb_lit("register"), REGISTER, 1},
    {Omb_lit("restrict"), RESTRICT, 1},
    {Omb_lit("__restrict"), RESTRICT, 1},
    {Omb_lit("RESTRICTED"), AQ_RESTRICTED, 0},
    {Omb_lit("return"), RETURN, 1},
    {Omb_lit("rmalloc"), RMALLOC, 0},
    {Omb_lit("rmalloc_inline"), RMALLOC_INLINE, 0},
    {Omb_lit("rvmalloc"), RVMALLOC, 0},
    {Omb_lit("rnew"), RNEW, 0},
    {Omb_lit("short"), SHORT, 1},
    {Omb_lit("signed"), SIGNED, 1},
    {Omb_lit("__signed__"), SIGNED, 1},
    {Omb_lit("sizeof"), SIZEOF, 1},
    {Omb_lit("static"), STATIC, 1},
    {Omb_lit("struct"), STRUCT, 1},
    {Omb_lit("switch"), SWITCH, 1},
    {Omb_lit("tagcheck"), TAGCHECK, 0},
    {Omb_lit("tagof"), TAGOF, 0},
    {Omb_lit("tag_t"), TAG_T, 0},
    {Omb_lit("__sarquel_on__"), SARQUELON, 0},
    {Omb_lit("__sarquel_off__"), SARQUELOFF, 0},
    {Omb_lit("throw"), THROW, 0},
    {Omb_lit("try"), TRY, 0},
    {Omb_lit("typedef"), TYPEDEF, 1},
    {Omb_lit("typeof"), TYPEOF, 1},
    {Omb_lit("__typeof__"), TYPEOF, 1},
    {Omb_lit("UNIQUE"), AQ_UNIQUE, 0},
    {Omb_lit("union"), UNION, 1},
    {Omb_lit("unsigned"), UNSIGNED, 1},
    {Omb_lit("__unsigned__"), UNSIGNED, 1},
    {Omb_lit("using"), USING, 0},
    {Omb_lit("valueof"), VALUEOF, 0},
    {Omb_lit("valueof_t"), VALUEOF_T, 0},
    {Omb_lit("void"), VOID, 1},
    {Omb_lit("volatile"), VOLATILE, 1},
    {Omb_lit("__volatile__"), VOLATILE, 1},
    {Omb_lit("while"), WHILE, 1},
};

int Omb_Lex_num_keywords(int include_ombrane_keywords) {
  int n = 0;
  for (const Omb_Lex_RwEntry &e : Omb_Lex_rw_array)
    if (include_ombrane_keywords || e.is_c_keyword) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// The namespace context of the typedef names

Omb_Lex_Ldecls *Omb_Lex_mk_empty_ldecls(int) {
  return Omb_new<Omb_Lex_Ldecls>(Omb_Set_empty<var_t>(Omb_zstrptrcmp), nullptr);
}

namespace {
using path_t = list_t<var_t>;

NSCtxt<Omb_Lex_Ldecls *> *ctx() {
  if (Omb_Lex_lstate == nullptr) throw Omb_Null_Exception();
  return Omb_Lex_lstate;
}

// The names of an entered namespace, or null for a path never entered.
Omb_Lex_Ldecls *ns_data(path_t p) {
  Omb_Lex_Ldecls **d = Omb_Dict_lookup_opt(ctx()->ns_data, p);
  return d ? *d : nullptr;
}

// The set of a namespace's typedef names, the recently registered ones
// folded in.
set_t<var_t> typedefs_of(Omb_Lex_Ldecls *d) {
  if (d->recent != nullptr) {
    d->typedefs = Omb_Set_union_two(d->typedefs, Omb_Set_from_list(Omb_zstrptrcmp, d->recent));
    d->recent = nullptr;
  }
  return d->typedefs;
}

// Puts the typedef names of a namespace into the trie. A namespace opened by
// an absolute `using` may never have been entered: it has no names.
void insert_all(Omb_Lex_Ldecls *d) {
  if (d == nullptr) return;
  for (list_t<var_t> l = typedefs_of(d)->elements; l != nullptr; l = l->tl) Omb_Lex_insert_typedef(l->hd);
}
}  // namespace

void Omb_Lex_typedef_init() {
  Omb_Lex_lstate = Omb_Binding_mt_nsctxt<Omb_Lex_Ldecls *, int>(0, Omb_Lex_mk_empty_ldecls);
}

void Omb_Lex_insert_typedef(var_t name) {
  Omb_Lex_DynTrie *td = Omb_Lex_typedefs_trie;
  if (td == nullptr) throw Omb_Null_Exception();
  trie_t t = trie_walk_make(td->region, td->t, name->check(0), static_cast<int>(Omb_strlen(*name)));
  t->shared_str = 1;
  typedefs_changed();
}

bool Omb_Lex_is_typedef_in_namespace(list_t<var_t> path, var_t name) {
  Omb_Lex_Ldecls *d = ns_data(Omb_Binding_resolve_rel_ns(0, ctx(), path));
  return d != nullptr && Omb_Set_member(typedefs_of(d), name);
}

bool Omb_Lex_is_typedef(list_t<var_t> path, var_t name) {
  if (path != nullptr) return Omb_Lex_is_typedef_in_namespace(path, name);
  Omb_Lex_DynTrie *td = Omb_Lex_typedefs_trie;
  if (td == nullptr) throw Omb_Null_Exception();
  trie_t t = trie_walk(td->t, name->check(0), static_cast<int>(Omb_strlen(*name)));
  return t != nullptr && t->shared_str != 0;
}

void Omb_Lex_recompute_typedefs() {
  Omb_Lex_DynTrie *td = Omb_Lex_typedefs_trie;
  if (td == nullptr) throw Omb_Null_Exception();
  // The new trie has an arena of its own, and the old one goes whole.
  const region_t r = Omb_Region_open_unscanned();
  trie_t t;
  try {
    t = Omb_Lex_empty_trie(r);
  } catch (...) {
    Omb_Region_release(r);
    throw;
  }
  Omb_Region_release(td->region);
  td->region = r;
  td->t = t;
  typedefs_changed();
  for (list_t<nsdirective_t> d = ctx()->availables; d != nullptr; d = d->tl) insert_all(ns_data(d->hd->path));
}

void Omb_Lex_register_typedef(qvar_t q) {
  Omb_Lex_Ldecls *d = ns_data(ctx()->curr_ns);
  if (d == nullptr) Omb_Warn_impos(Omb_lit("register_typedef: the current namespace has no table"));
  d->recent = Omb_List_cons(q->name, d->recent);
  Omb_Lex_insert_typedef(q->name);
}

void Omb_Lex_enter_namespace(var_t name) {
  Omb_Binding_enter_ns(ctx(), name, 0, Omb_Lex_mk_empty_ldecls);
  insert_all(ns_data(ctx()->curr_ns));
}

namespace {
// A syntax error inside a block can leave the opening of an inner using or
// namespace without its block: recovery discards the parser's states for it
// but not the directive the opening entered. The enclosing block's closing
// brace first discards such directives of the other kind. In a program
// without errors the innermost directive is always of the kind being closed.
bool innermost_is(int tag) {
  auto *c = ctx();
  return c->availables != nullptr && c->availables->tl != nullptr && c->availables->hd->tag == tag;
}
}  // namespace

void Omb_Lex_leave_namespace() {
  while (innermost_is(Omb_Binding_Using_dir_tag)) Omb_Binding_leave_using(ctx());
  Omb_Binding_leave_ns(ctx());
  Omb_Lex_recompute_typedefs();
}

void Omb_Lex_enter_using(qvar_t q) { insert_all(ns_data(Omb_Binding_enter_using(0, ctx(), q))); }

void Omb_Lex_leave_using() {
  while (innermost_is(Omb_Binding_Namespace_dir_tag)) Omb_Binding_leave_ns(ctx());
  Omb_Binding_leave_using(ctx());
  Omb_Lex_recompute_typedefs();
}

void Omb_Lex_enter_extern_c() {
  Omb_Lex_prev_extern_c = Omb_List_cons(Omb_Lex_in_extern_c, Omb_Lex_prev_extern_c);
  Omb_Lex_in_extern_c = 1;
}

void Omb_Lex_leave_extern_c() {
  list_t<int> top = Omb_Lex_prev_extern_c;
  if (top == nullptr) throw Omb_Null_Exception();
  Omb_Lex_in_extern_c = top->hd;
  Omb_Lex_prev_extern_c = top->tl;
}

// ---------------------------------------------------------------------------
// Classification of names

int Omb_Lex_process_id(lexbuf_t lb) {
  const int start = lb->lex_start_pos, n = lb->lex_curr_pos - start;
  const char *p = trie_bytes(lb->lex_buffer, start, n);
  sym_entry *e = intern_entry(p, n);
  const int k = e->sym;
  if (k <= Omb_Lex_num_kws) {
    Omb_Lex_KeyWordInfo kw = Omb_Lex_kw_nums[k - 1];
    if (!Omb_Lex_in_extern_c || kw.is_c_keyword) return kw.token_index;
  }
  Omb_Lex_token_string = Omb_Lex_get_symbol(k);
  // The typedef test goes by the lexeme's own bytes, which are the name's.
  return is_typedef_name(e, p, n) ? TYPEDEF_NAME : IDENTIFIER;
}

int Omb_Lex_process_qual_id(lexbuf_t lb) {
  if (Omb_Lex_in_extern_c) Omb_Lex_err(Omb_lit("qualified identifiers not allowed in C code"), lb);
  const int end = lb->lex_curr_pos;
  lb->lex_buffer.check(static_cast<std::size_t>(end));
  path_t parts = nullptr;
  for (int i = lb->lex_start_pos;;) {
    int j = i;
    while (j < end && lb->lex_buffer.curr[j] != ':') ++j;
    if (j == i) Omb_Warn_impos(Omb_lit("bad namespace"));
    var_t part = Omb_new<string_t>(Omb_Lex_get_symbol(Omb_Lex_str_index(lb->lex_buffer, i, j - i)));
    parts = Omb_List_cons(part, parts);
    if (j >= end) break;
    i = j + 2;
  }
  var_t name = parts->hd;
  path_t path = Omb_List_imp_rev(parts->tl);
  nmspace_t ns;
  if (path != nullptr && Omb_strcmp(*path->hd, Omb_lit("Omb")) == 0) {
    path = path->tl;
    ns = nmspace_t{Omb_Absyn_Abs_n_tag, path};
  } else if (path != nullptr && Omb_strcmp(*path->hd, Omb_lit("C")) == 0) {
    path = path->tl;
    ns = nmspace_t{Omb_Absyn_C_n_tag, path};
  } else {
    ns = nmspace_t{Omb_Absyn_Rel_n_tag, path};
  }
  Omb_Lex_token_qvar = Omb_new<Omb_Absyn_Qvar>(ns, name);
  return Omb_Lex_is_typedef(path, name) ? QUAL_TYPEDEF_NAME : QUAL_IDENTIFIER;
}

namespace {
struct qualifier_word {
  const char *text;
  int token;
};
const qualifier_word qualifier_words[] = {
    {"numelts", NUMELTS_QUAL},
    {"thin", THIN_QUAL},
    {"fat", FAT_QUAL},
    {"notnull", NOTNULL_QUAL},
    {"nullable", NULLABLE_QUAL},
    {"requires", REQUIRES_QUAL},
    {"ensures", ENSURES_QUAL},
    {"effect", EFFECT_QUAL},
    {"throws", THROWS_QUAL},
    {"region", REGION_QUAL},
    {"nozeroterm", NOZEROTERM_QUAL},
    {"zeroterm", ZEROTERM_QUAL},
    {"tagged", TAGGED_QUAL},
    {"assert", ASSERT_QUAL},
    {"assert__", ASSERT_QUAL},
    {"assert_false", ASSERT_FALSE_QUAL},
    {"aqual", ALIAS_QUAL},
    {"checks", CHECKS_QUAL},
    {"extensible", EXTENSIBLE_QUAL},
    {"autoreleased", AUTORELEASED_QUAL},
};
}  // namespace

int Omb_Lex_do_possible_qualifier(lexbuf_t lb) {
  const int from = lb->lex_start_pos + 1, to = lb->lex_curr_pos;
  lb->lex_buffer.check(static_cast<std::size_t>(to));
  const char *word = lb->lex_buffer.curr + from;
  const int n = to - from;
  for (const qualifier_word &q : qualifier_words) {
    int i = 0;
    while (i < n && q.text[i] == word[i]) ++i;
    if (i == n && q.text[n] == '\0') return q.token;
  }
  lb->lex_curr_pos = from;
  return '@';
}

// ---------------------------------------------------------------------------
// The token scanner

namespace {
// Runs one construct's scanner from its start until it says it is complete,
// and hands out what it stored.
string_t scan_literal(lexbuf_t lb, int (*piece)(lexbuf_t)) {
  Omb_Lex_string_pos = 0;
  Omb_Lex_runaway_start = Omb_Lexing_lexeme_start(lb);
  while (piece(lb) != 0) {
  }
  return Omb_Lex_get_stored_string();
}

int char_token(char c) {
  Omb_Lex_token_char = c;
  return CHARACTER_CONSTANT;
}

// The character of '\x..': the pattern admits any letters after \x, and what
// is left after the integer suffix must be hexadecimal digits, else the
// constant is reported here and scanning goes on with the character 0.
[[gnu::noinline]] char hex_char_constant(lexbuf_t lb) {
  try {
    return Omb_Lex_cnst2char(Omb_Lex_intconst(lb, 3, 1, 16), lb);
  } catch (const Omb_Core_Invalid_argument &) {
    Omb_Lex_err(Omb_lit("bad hexadecimal escape in character constant"), lb);
    return 0;
  }
}
}  // namespace

namespace {
// Skips the blanks, tabs, vertical tabs, form feeds and line feeds in the
// window before the next lexeme. The automaton would read each such run as
// rule 36 or each line feed as rule 37, whose actions only count the line and
// scan on, and no longer token begins with these bytes; doing it here spares
// an automaton run per separator and gives the same tokens and line numbers.
// Per byte: 1 for a blank, tab, vertical tab or form feed, 2 for a line feed.
constexpr auto separator_kinds = [] {
  std::array<unsigned char, 256> k{};
  k[' '] = k['\t'] = k['\v'] = k['\f'] = 1;
  k['\n'] = 2;
  return k;
}();

void skip_separators(lexbuf_t lb) {
  int p = lb->lex_curr_pos;
  const int len = lb->lex_buffer_len;
  if (p < 0 || p >= len) return;
  const unsigned char *buf = reinterpret_cast<const unsigned char *>(window(lb, static_cast<std::size_t>(len)));
  for (; p < len; ++p) {
    const unsigned char kind = separator_kinds[buf[p]];
    if (kind == 0) break;
    if (kind == 2) {
      lb->lex_start_pos = lb->lex_curr_pos = p + 1;
      Omb_Lex_inc_linenumber();
    }
  }
  lb->lex_start_pos = lb->lex_last_pos = lb->lex_curr_pos = p;
}
}  // namespace

namespace {
[[noreturn, gnu::cold, gnu::noinline]] void no_token_action(int rule) {
  Omb_Warn_impos(Omb_lit("token: no action for rule %d"), Omb_Int_pa(rule));
}

// The interned text of the current lexeme. Out of line, so that the scanner's
// loop does not set up the failures of interning on every token.
[[gnu::noinline]] string_t lexeme_symbol(lexbuf_t lb) { return Omb_Lex_get_symbol(Omb_Lex_str_index_lbuf(lb)); }
}  // namespace

int Omb_Lex_token_rec(lexbuf_t lb, int state) {
  for (;;) {
    if (state == Omb_Lex_token_start) skip_separators(lb);
    const int rule = Omb_Lex_token_rule(lb, state);
    state = Omb_Lex_token_start;
    switch (rule) {
      case Omb_Lex_token_rule_ident: return Omb_Lex_process_id(lb);
      case Omb_Lex_token_rule_qual_ident: return Omb_Lex_process_qual_id(lb);
      case Omb_Lex_token_rule_type_var: Omb_Lex_token_string = lexeme_symbol(lb); return TYPE_VAR;
      case Omb_Lex_token_rule_aqual_const: Omb_Lex_token_string = lexeme_symbol(lb); return AQUAL_SHORT_CONST;
      case Omb_Lex_token_rule_at_word: return Omb_Lex_do_possible_qualifier(lb);
      case Omb_Lex_token_rule_hex_int: Omb_Lex_token_int = Omb_Lex_intconst(lb, 2, 0, 16); return INTEGER_CONSTANT;
      case Omb_Lex_token_rule_octal_int: Omb_Lex_token_int = Omb_Lex_intconst(lb, 0, 0, 8); return INTEGER_CONSTANT;
      case Omb_Lex_token_rule_zero_decimal:
      case Omb_Lex_token_rule_decimal_int: Omb_Lex_token_int = Omb_Lex_intconst(lb, 0, 0, 10); return INTEGER_CONSTANT;
      case Omb_Lex_token_rule_float: Omb_Lex_token_string = Omb_Lexing_lexeme(lb); return FLOATING_CONSTANT;
      case Omb_Lex_token_rule_eq_op: return EQ_OP;
      case Omb_Lex_token_rule_ne_op: return NE_OP;
      case Omb_Lex_token_rule_le_op: return LE_OP;
      case Omb_Lex_token_rule_ge_op: return GE_OP;
      case Omb_Lex_token_rule_inc_op: return INC_OP;
      case Omb_Lex_token_rule_dec_op: return DEC_OP;
      case Omb_Lex_token_rule_add_assign: return ADD_ASSIGN;
      case Omb_Lex_token_rule_sub_assign: return SUB_ASSIGN;
      case Omb_Lex_token_rule_mul_assign: return MUL_ASSIGN;
      case Omb_Lex_token_rule_div_assign: return DIV_ASSIGN;
      case Omb_Lex_token_rule_mod_assign: return MOD_ASSIGN;
      case Omb_Lex_token_rule_or_assign: return OR_ASSIGN;
      case Omb_Lex_token_rule_xor_assign: return XOR_ASSIGN;
      case Omb_Lex_token_rule_and_assign: return AND_ASSIGN;
      case Omb_Lex_token_rule_left_assign: return LEFT_ASSIGN;
      case Omb_Lex_token_rule_right_assign: return RIGHT_ASSIGN;
      case Omb_Lex_token_rule_and_op: return AND_OP;
      case Omb_Lex_token_rule_or_op: return OR_OP;
      case Omb_Lex_token_rule_left_op: return LEFT_OP;
      case Omb_Lex_token_rule_right_op: return RIGHT_OP;
      case Omb_Lex_token_rule_left_right: return LEFT_RIGHT;
      case Omb_Lex_token_rule_ptr_op: return PTR_OP;
      case Omb_Lex_token_rule_ellipsis: return ELLIPSIS;
      case Omb_Lex_token_rule_colon_colon: return COLON_COLON;
      case Omb_Lex_token_rule_swap: return SWAP;
      case Omb_Lex_token_rule_directive: Omb_Lex_process_directive(Omb_Lexing_lexeme(lb)); continue;
      case Omb_Lex_token_rule_blanks: continue;
      case Omb_Lex_token_rule_line_end: Omb_Lex_inc_linenumber(); continue;
      case Omb_Lex_token_rule_comment:
        Omb_Lex_comment_depth = 1;
        Omb_Lex_runaway_start = Omb_Lexing_lexeme_start(lb);
        Omb_Lex_comment(lb);
        continue;
      case Omb_Lex_token_rule_string: Omb_Lex_token_string = scan_literal(lb, Omb_Lex_strng); return STRING;
      case Omb_Lex_token_rule_wstring: Omb_Lex_token_string = scan_literal(lb, Omb_Lex_wstrng); return WSTRING;
      case Omb_Lex_token_rule_wchar:
        Omb_Lex_token_string = scan_literal(lb, Omb_Lex_scan_charconst);
        return WCHARACTER_CONSTANT;
      case Omb_Lex_token_rule_char_a: return char_token(7);
      case Omb_Lex_token_rule_char_b: return char_token(8);
      case Omb_Lex_token_rule_char_f: return char_token(12);
      case Omb_Lex_token_rule_char_n: return char_token(10);
      case Omb_Lex_token_rule_char_r: return char_token(13);
      case Omb_Lex_token_rule_char_t: return char_token(9);
      case Omb_Lex_token_rule_char_v: return char_token(11);
      case Omb_Lex_token_rule_char_backslash: return char_token(92);
      case Omb_Lex_token_rule_char_quote: return char_token(39);
      case Omb_Lex_token_rule_char_dquote: return char_token(34);
      case Omb_Lex_token_rule_char_question: return char_token(63);
      case Omb_Lex_token_rule_char_octal: return char_token(Omb_Lex_cnst2char(Omb_Lex_intconst(lb, 2, 1, 8), lb));
      case Omb_Lex_token_rule_char_hex: return char_token(hex_char_constant(lb));
      case Omb_Lex_token_rule_char_plain: return char_token(lexeme_byte(lb, 1));
      case Omb_Lex_token_rule_end: return -1;
      case Omb_Lex_token_rule_any: return static_cast<signed char>(lexeme_byte(lb, 0));
      default: no_token_action(rule);
    }
  }
}

int Omb_Lex_token(lexbuf_t lb) { return Omb_Lex_token_rec(lb, Omb_Lex_token_start); }

int Omb_Lex_strng_rec(lexbuf_t lb, int state) {
  switch (Omb_Lex_strng_rule(lb, state)) {
    case Omb_Lex_strng_rule_close: return Omb_Lex_strng_next(lb);
    case Omb_Lex_strng_rule_continuation: Omb_Lex_inc_linenumber(); return 1;
    case Omb_Lex_strng_rule_esc_a: Omb_Lex_store_string_char(7); return 1;
    case Omb_Lex_strng_rule_esc_b: Omb_Lex_store_string_char(8); return 1;
    case Omb_Lex_strng_rule_esc_f: Omb_Lex_store_string_char(12); return 1;
    case Omb_Lex_strng_rule_esc_n:
      if (Omb_Lex_expand_specials) {
        Omb_Lex_store_string_char('\\');
        Omb_Lex_store_string_char('n');
      } else {
        Omb_Lex_store_string_char(10);
      }
      return 1;
    case Omb_Lex_strng_rule_esc_r: Omb_Lex_store_string_char(13); return 1;
    case Omb_Lex_strng_rule_esc_t:
      if (Omb_Lex_expand_specials) {
        Omb_Lex_store_string_char('\\');
        Omb_Lex_store_string_char('t');
      } else {
        Omb_Lex_store_string_char(9);
      }
      return 1;
    case Omb_Lex_strng_rule_esc_v: Omb_Lex_store_string_char(11); return 1;
    case Omb_Lex_strng_rule_esc_backslash: Omb_Lex_store_string_char(92); return 1;
    case Omb_Lex_strng_rule_esc_quote: Omb_Lex_store_string_char(39); return 1;
    case Omb_Lex_strng_rule_esc_dquote: Omb_Lex_store_string_char(34); return 1;
    case Omb_Lex_strng_rule_esc_question: Omb_Lex_store_string_char(63); return 1;
    case Omb_Lex_strng_rule_esc_octal:
      Omb_Lex_store_string_char(Omb_Lex_cnst2char(Omb_Lex_intconst(lb, 1, 0, 8), lb));
      return 1;
    case Omb_Lex_strng_rule_esc_hex:
      Omb_Lex_store_string_char(Omb_Lex_cnst2char(Omb_Lex_intconst(lb, 2, 0, 16), lb));
      return 1;
    case Omb_Lex_strng_rule_run: store_lexeme(lb); return 1;
    case Omb_Lex_strng_rule_line_end:
      Omb_Lex_inc_linenumber();
      Omb_Lex_runaway_err(Omb_lit("string ends in newline"));
      return 0;
    case Omb_Lex_strng_rule_end: Omb_Lex_runaway_err(Omb_lit("unterminated string")); return 0;
    case Omb_Lex_strng_rule_backslash:
      Omb_Lex_err(Omb_lit("bad character following backslash in string"), lb);
      return 1;
    default: Omb_Warn_impos(Omb_lit("strng: no action for a rule"));
  }
}

int Omb_Lex_strng(lexbuf_t lb) { return Omb_Lex_strng_rec(lb, Omb_Lex_strng_start); }

namespace {
// The rule sets after a closing quote, strng_next and wstrng_next, share their
// rules: another opening quote, line ends and blanks skipped, anything else
// given back, the end of input.
static_assert(Omb_Lex_strng_next_rule_quote == Omb_Lex_wstrng_next_rule_wquote &&
              Omb_Lex_strng_next_rule_line_end == Omb_Lex_wstrng_next_rule_line_end &&
              Omb_Lex_strng_next_rule_blank == Omb_Lex_wstrng_next_rule_blank &&
              Omb_Lex_strng_next_rule_other == Omb_Lex_wstrng_next_rule_other &&
              Omb_Lex_strng_next_rule_end == Omb_Lex_wstrng_next_rule_end);

// Runs one of them from state (start: its start state): 1 when another piece
// follows, after storing joint (null for none); else 0. impos names the set in
// the internal error of a rule without an action.
int scan_next_piece(lexbuf_t lb, int state, int start, int (*rule)(lexbuf_t, int), string_t joint, string_t impos) {
  for (;;) {
    switch (rule(lb, state)) {
      case Omb_Lex_strng_next_rule_quote:
        if (!joint.is_null()) Omb_Lex_store_string(joint);
        return 1;
      case Omb_Lex_strng_next_rule_line_end: Omb_Lex_inc_linenumber(); break;
      case Omb_Lex_strng_next_rule_blank: break;
      case Omb_Lex_strng_next_rule_other: lb->lex_curr_pos -= 1; return 0;
      case Omb_Lex_strng_next_rule_end:
        // End of input after the string: it is complete, and the main scanner
        // meets the end of input next (a byte 0xFF read here is given back).
        lb->lex_curr_pos = lb->lex_start_pos;
        return 0;
      default: Omb_Warn_impos(impos);
    }
    state = start;
  }
}
}  // namespace

int Omb_Lex_strng_next_rec(lexbuf_t lb, int state) {
  return scan_next_piece(lb, state, Omb_Lex_strng_next_start, Omb_Lex_strng_next_rule, string_t(),
                         Omb_lit("strng_next: no action for a rule"));
}

int Omb_Lex_strng_next(lexbuf_t lb) { return Omb_Lex_strng_next_rec(lb, Omb_Lex_strng_next_start); }

int Omb_Lex_wstrng_rec(lexbuf_t lb, int state) {
  switch (Omb_Lex_wstrng_rule(lb, state)) {
    case Omb_Lex_wstrng_rule_close: return Omb_Lex_wstrng_next(lb);
    case Omb_Lex_wstrng_rule_simple:
      Omb_Lex_store_string_char('\\');
      Omb_Lex_store_string_char(Omb_Lexing_lexeme_char(lb, 1));
      return 1;
    case Omb_Lex_wstrng_rule_text: store_lexeme(lb); return 1;
    case Omb_Lex_wstrng_rule_line_end:
      Omb_Lex_inc_linenumber();
      Omb_Lex_runaway_err(Omb_lit("string ends in newline"));
      return 0;
    case Omb_Lex_wstrng_rule_end: Omb_Lex_runaway_err(Omb_lit("unterminated string")); return 0;
    case Omb_Lex_wstrng_rule_backslash:
      Omb_Lex_err(Omb_lit("bad character following backslash in string"), lb);
      return 1;
    default: Omb_Warn_impos(Omb_lit("wstrng: no action for a rule"));
  }
}

int Omb_Lex_wstrng(lexbuf_t lb) { return Omb_Lex_wstrng_rec(lb, Omb_Lex_wstrng_start); }

int Omb_Lex_wstrng_next_rec(lexbuf_t lb, int state) {
  // The joined text keeps the boundary of the pieces.
  return scan_next_piece(lb, state, Omb_Lex_wstrng_next_start, Omb_Lex_wstrng_next_rule, Omb_lit("\" L\""),
                         Omb_lit("wstrng_next: no action for a rule"));
}

int Omb_Lex_wstrng_next(lexbuf_t lb) { return Omb_Lex_wstrng_next_rec(lb, Omb_Lex_wstrng_next_start); }

int Omb_Lex_scan_charconst_rec(lexbuf_t lb, int state) {
  switch (Omb_Lex_wchar_rule(lb, state)) {
    case Omb_Lex_wchar_rule_close: return 0;
    case Omb_Lex_wchar_rule_esc_a: Omb_Lex_store_string_char(7); return 1;
    case Omb_Lex_wchar_rule_esc_b: Omb_Lex_store_string_char(8); return 1;
    case Omb_Lex_wchar_rule_esc_f: Omb_Lex_store_string_char(12); return 1;
    case Omb_Lex_wchar_rule_esc_n: Omb_Lex_store_string_char(10); return 1;
    case Omb_Lex_wchar_rule_esc_r: Omb_Lex_store_string_char(13); return 1;
    case Omb_Lex_wchar_rule_esc_t: Omb_Lex_store_string_char(9); return 1;
    case Omb_Lex_wchar_rule_esc_v: Omb_Lex_store_string_char(11); return 1;
    case Omb_Lex_wchar_rule_esc_backslash: Omb_Lex_store_string_char(92); return 1;
    case Omb_Lex_wchar_rule_esc_quote: Omb_Lex_store_string_char(39); return 1;
    case Omb_Lex_wchar_rule_esc_dquote: Omb_Lex_store_string_char(34); return 1;
    case Omb_Lex_wchar_rule_esc_question: Omb_Lex_store_string_char(63); return 1;
    case Omb_Lex_wchar_rule_esc_octal:
    case Omb_Lex_wchar_rule_esc_hex: store_lexeme(lb); return 1;
    case Omb_Lex_wchar_rule_plain: Omb_Lex_store_string_char(Omb_Lexing_lexeme_char(lb, 0)); return 1;
    case Omb_Lex_wchar_rule_line_end:
      Omb_Lex_inc_linenumber();
      Omb_Lex_runaway_err(Omb_lit("wide character ends in newline"));
      return 0;
    case Omb_Lex_wchar_rule_end: Omb_Lex_runaway_err(Omb_lit("unterminated wide character")); return 0;
    case Omb_Lex_wchar_rule_backslash:
      Omb_Lex_err(Omb_lit("bad character following backslash in wide character"), lb);
      return 1;
    default: Omb_Warn_impos(Omb_lit("scan_charconst: no action for a rule"));
  }
}

int Omb_Lex_scan_charconst(lexbuf_t lb) { return Omb_Lex_scan_charconst_rec(lb, Omb_Lex_wchar_start); }

int Omb_Lex_comment_rec(lexbuf_t lb, int state) {
  for (;;) {
    switch (Omb_Lex_comment_rule(lb, state)) {
      case Omb_Lex_comment_rule_open: ++Omb_Lex_comment_depth; break;
      case Omb_Lex_comment_rule_close:
        if (--Omb_Lex_comment_depth <= 0) return 0;
        break;
      case Omb_Lex_comment_rule_end: Omb_Lex_runaway_err(Omb_lit("unterminated comment")); return 0;
      case Omb_Lex_comment_rule_star:
      case Omb_Lex_comment_rule_slash:
      case Omb_Lex_comment_rule_text: break;
      case Omb_Lex_comment_rule_line_end: Omb_Lex_inc_linenumber(); break;
      default: Omb_Warn_impos(Omb_lit("comment: no action for a rule"));
    }
    state = Omb_Lex_comment_start;
  }
}

int Omb_Lex_comment(lexbuf_t lb) { return Omb_Lex_comment_rec(lb, Omb_Lex_comment_start); }

// ---------------------------------------------------------------------------
// The lexer interface

void Omb_Lex_lex_init(int include_ombrane_keywords) {
  // C mode off, with no saved flags.
  Omb_Lex_in_extern_c = 0;
  Omb_Lex_prev_extern_c = nullptr;

  // New tables, each trie in an arena of its own, which the collector need
  // not scan: a trie's nodes point only to one another. The old tables'
  // arenas and the symbols' chunks go at once; the symbols' texts are
  // heap strings and stay, since the tree may hold them.
  Omb_Lex_DynTrieSymbols *old_ids = Omb_Lex_ids_trie;
  Omb_Lex_DynTrie *old_typedefs = Omb_Lex_typedefs_trie;
  const region_t ids_region = Omb_Region_open_unscanned(), typedefs_region = Omb_Region_open_unscanned();
  Omb_Lex_ids_trie = Omb_new<Omb_Lex_DynTrieSymbols>(ids_region, Omb_Lex_empty_trie(ids_region), new_symbols());
  Omb_Lex_typedefs_trie = Omb_new<Omb_Lex_DynTrie>(typedefs_region, Omb_Lex_empty_trie(typedefs_region));
  if (old_ids != nullptr) {
    free_symbols(old_ids->symbols);
    Omb_Region_release(old_ids->region);
    old_ids->region = nullptr;
    old_ids->t = nullptr;
  }
  if (old_typedefs != nullptr) {
    Omb_Region_release(old_typedefs->region);
    old_typedefs->region = nullptr;
    old_typedefs->t = nullptr;
  }
  cache_reset(Omb_Lex_ids_trie);
  typedefs_changed();

  // The keywords first, so that symbol k is the k-th keyword kept.
  Omb_Lex_num_kws = Omb_Lex_num_keywords(include_ombrane_keywords);
  auto *infos = static_cast<Omb_Lex_KeyWordInfo *>(
      Omb_Runtime_gc_malloc_atomic(static_cast<std::size_t>(Omb_Lex_num_kws) * sizeof(Omb_Lex_KeyWordInfo)));
  Omb_Lex_kw_nums = Omb_bounded<Omb_Lex_KeyWordInfo>::of(infos, static_cast<std::size_t>(Omb_Lex_num_kws));
  for (const Omb_Lex_RwEntry &e : Omb_Lex_rw_array) {
    if (!include_ombrane_keywords && !e.is_c_keyword) continue;
    int k = Omb_Lex_str_index(e.text, 0, static_cast<int>(Omb_strlen(e.text)));
    Omb_Lex_kw_nums[k - 1] = Omb_Lex_KeyWordInfo{e.token, e.is_c_keyword};
  }

  Omb_Lex_typedef_init();
  Omb_Lex_comment_depth = 0;
}

bool Omb_Lex_has_string_value(int code) {
  switch (code) {
    case IDENTIFIER:
    case STRING:
    case WSTRING:
    case WCHARACTER_CONSTANT:
    case FLOATING_CONSTANT:
    case TYPE_VAR:
    case TYPEDEF_NAME:
    case AQUAL_SHORT_CONST: return true;
    default: return false;
  }
}

int Omb_yylex(lexbuf_t lb, YYSTYPE *yylval, YYLTYPE *yylloc) {
  const int tok = Omb_Lex_token(lb);
  const int start = lb->lex_abs_pos + lb->lex_start_pos, end = lb->lex_abs_pos + lb->lex_curr_pos;
  Omb_yylloc.first_line = start;
  Omb_yylloc.last_line = end;
  if (yylloc != nullptr) {
    yylloc->first_line = start;
    yylloc->last_line = end;
  }
  if (yylval == nullptr) return tok;
  switch (tok) {
    case INTEGER_CONSTANT: *yylval = Omb_Int_tok(Omb_Lex_token_int); break;
    case CHARACTER_CONSTANT: *yylval = Omb_Char_tok(Omb_Lex_token_char); break;
    case QUAL_IDENTIFIER:
    case QUAL_TYPEDEF_NAME: *yylval = Omb_QualId_tok(Omb_Lex_token_qvar); break;
    default:
      if (Omb_Lex_has_string_value(tok)) *yylval = Omb_String_tok(Omb_Lex_token_string);
      break;
  }
  return tok;
}

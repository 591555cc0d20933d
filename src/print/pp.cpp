// Document layout: immutable documents with two widths, laid out as plain or TeX text at a page width.
#include "pp.h"

#include <gc/gc_allocator.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hashtable.h"
#include "string.h"

int Omb_PP_infinity = 9999999;
int Omb_PP_tex_output = 0;
opt_t<doc_t> Omb_PP_nil_doc_opt = nullptr;
opt_t<doc_t> Omb_PP_blank_doc_opt = nullptr;
opt_t<doc_t> Omb_PP_line_doc_opt = nullptr;
opt_t<hashtable_t<string_t *, doc_t>> Omb_PP_str_hashtbl = nullptr;
opt_t<hashtable_t<string_t *, doc_t>> Omb_PP_str_hashtbl2 = nullptr;
opt_t<hashtable_t<int, string_t>> Omb_PP_bhashtbl = nullptr;

namespace {

Omb_PP_Alist<string_t *> empty_stringptr_cell{0};
Omb_PP_Alist<link_t> empty_link_cell{0};

}  // namespace

alist_t<string_t *> Omb_PP_Empty_stringptr = &empty_stringptr_cell;
alist_t<link_t> Omb_PP_Empty_link = &empty_link_cell;

namespace {

// ---------------------------------------------------------------------------
// Strings

int hash_indent(int i) { return Omb_Core_identity(i); }

// ---------------------------------------------------------------------------
// The document variants. Each is one collected object: the widths, the tag
// and the fields its layout reads.

// A text is kept by the memo for the rest of the run, so it is small: the
// characters by a plain pointer, which keeps their string alive as any
// pointer into an object does.
struct Text_doc : Omb_PP_Doc {  // variant 1: a text (Omb_PP_text, Omb_PP_text_width)
  static constexpr int tag_value = 1;
  int nbytes;         // the length of shown
  const char *shown;  // the characters written: the text, or its TeX form
};
static_assert(sizeof(Text_doc) == 24, "a text fits the collector's 32-byte objects");
struct Link_doc : Omb_PP_Doc {  // variant 2
  static constexpr int tag_value = 2;
  string_t shown;  // the short text as written
  int nbytes;      // the length of shown
  int length;      // the short text's own length, its width
  string_t full;
};
struct Line_doc : Omb_PP_Doc {  // variant 3: the forced line break
  static constexpr int tag_value = 3;
};
struct Nest_doc : Omb_PP_Doc {  // variant 4
  static constexpr int tag_value = 4;
  int k;
  doc_t d;
};
struct Tab_doc : Omb_PP_Doc {  // variant 5
  static constexpr int tag_value = 5;
  doc_t d;
};
struct Union_doc : Omb_PP_Doc {  // variant 6
  static constexpr int tag_value = 6;
  doc_t d1, d2;
};
// The right-nested concatenation concat(ds[0], concat(ds[1], ... ds[n-1])),
// held as one node: rest_w2[i] is the break width of the concatenation of
// ds[i] ... ds[n-1], which is what each nested concatenation would have read
// from its right part. Omb_PP_cat ends its chains with the empty text.
struct Chain_doc : Omb_PP_Doc {  // variant 7
  static constexpr int tag_value = 7;
  int n;         // at least 2
  doc_t *ds;     // n documents, stored after the node in the same object
  int *rest_w2;  // n widths, after the documents
};
// The iterated concatenation (more than 30 documents, or an array).
struct Cats_doc : Omb_PP_Doc {  // variant 8
  static constexpr int tag_value = 8;
  int n;
  doc_t *ds;
};

// The region of the living document arena, or null: documents then go to the heap.
region_t doc_region = nullptr;

// n bytes for a document that no memo keeps: in the arena's region while one lives.
void *doc_malloc(std::size_t n) { return doc_region ? Omb_Region_malloc(doc_region, n) : Omb_Runtime_gc_malloc(n); }

// A document of variant V; on the heap when kept, else where doc_malloc puts it.
template <class V>
V *new_doc(int w1, int w2, bool kept = false) {
  V *v = static_cast<V *>(kept ? Omb_Runtime_gc_malloc(sizeof(V)) : doc_malloc(sizeof(V)));
  v->first_line_width = w1;
  v->break_width = w2;
  v->kind = V::tag_value;
  return v;
}

// The chain may leave out an empty text at a position after its first: the
// empty text writes nothing, keeps the column, and (its widths being 0 and
// infinity, those of what follows it being at most infinity) leaves both
// the widths of the rest and the effective width that the documents after
// it see unchanged, the width before it having already been narrowed by the
// same rest. The printer's concatenations are full of empty parts (no
// qualifier, no attribute, no region), which then cost neither room nor a
// step of the layout.

// Narrows the widths (w1, w2) of what follows d to those of d followed by it,
// by the concatenation rule.
inline void prepend_widths(doc_t d, int &w1, int &w2) {
  int nw1 = Omb_PP_min(d->break_width, d->first_line_width + w1);
  int nw2 = Omb_PP_min(d->break_width, d->first_line_width + w2);
  w1 = nw1;
  w2 = nw2;
}

// A chain node with room for kept parts and their rest widths after it.
Chain_doc *alloc_chain(int kept) {
  std::size_t bytes = sizeof(Chain_doc) + (sizeof(doc_t) + sizeof(int)) * static_cast<std::size_t>(kept);
  auto *c = static_cast<Chain_doc *>(doc_malloc(bytes));
  c->kind = Chain_doc::tag_value;
  c->n = kept;
  c->ds = reinterpret_cast<doc_t *>(c + 1);
  c->rest_w2 = reinterpret_cast<int *>(c->ds + kept);
  return c;
}

// A chain of texts alone writes their characters one after another from
// any state and ends at the column their widths add up to: it is laid out as
// the one text of their joined characters, with the chain's widths, and a
// parent chain of such texts joins again. That spares the layout a step per
// part and per level; the printer's expressions and types are mostly such
// chains. Only short texts are joined, so that a character is copied a
// bounded number of times however deep the nesting.
constexpr std::size_t joined_text_max = 96;

// The n texts of ds, of bytes characters in all, as one text of widths (w1, w2).
doc_t join_texts(const doc_t *ds, int n, std::size_t bytes, int w1, int w2) {
  auto *t = static_cast<Text_doc *>(doc_malloc(sizeof(Text_doc) + bytes));
  t->first_line_width = w1;
  t->break_width = w2;
  t->kind = Text_doc::tag_value;
  t->nbytes = static_cast<int>(bytes);
  char *p = reinterpret_cast<char *>(t + 1);
  t->shown = p;
  // The parts are a few characters each, too short for a call of memcpy
  // to pay: words are moved while a whole one is left, then bytes.
  for (int i = 0; i < n; ++i) {
    auto *part = static_cast<const Text_doc *>(ds[i]);
    const char *from = part->shown;
    int k = part->nbytes;
    for (; k >= 8; k -= 8, from += 8, p += 8) std::memcpy(p, from, 8);
    for (; k > 0; --k) *p++ = *from++;
  }
  return t;
}

// The chain of the n documents of ds followed by last when last is not
// null (at least two in all), its widths by the concatenation rule from the
// right end; the empty texts after the first part are left out. Short
// chains are gathered on the stack in one pass and copied out whole.
doc_t make_chain(const doc_t *ds, int n, doc_t last) {
  if (last != nullptr) ++n;
  if (last == nullptr) last = ds[n - 1];
  const doc_t nil = Omb_PP_nil_doc_opt ? Omb_PP_nil_doc_opt->v : nullptr;
  const int inf = Omb_PP_infinity;
  constexpr int on_stack = 32;
  doc_t kept_ds[on_stack];
  int kept_w2[on_stack];
  int w1 = last->first_line_width, w2 = last->break_width;
  if (n <= on_stack) {
    // Filled from the right end: slot top is the leftmost kept so far.
    int top = on_stack - 1;
    kept_ds[top] = last;
    kept_w2[top] = w2;
    // Whether the parts kept are all texts of nonnegative widths, and their
    // bytes and widths in all.
    bool texts = true;
    std::size_t bytes = 0;
    long long width = 0;
    auto note_text = [&](doc_t d) {
      if (d->kind != Text_doc::tag_value || d->first_line_width < 0) {
        texts = false;
        return;
      }
      bytes += static_cast<std::size_t>(static_cast<const Text_doc *>(d)->nbytes);
      width += d->first_line_width;
    };
    note_text(last);
    for (int i = n - 2; i >= 0; --i) {
      doc_t d = ds[i];
      if (i >= 1 && d == nil && w1 <= inf && w2 <= inf) continue;
      prepend_widths(d, w1, w2);
      --top;
      kept_ds[top] = d;
      kept_w2[top] = w2;
      if (texts) note_text(d);
    }
    const int kept = on_stack - top;
    if (texts && bytes <= joined_text_max && width == w1) return join_texts(kept_ds + top, kept, bytes, w1, w2);
    Chain_doc *c = alloc_chain(kept);
    c->first_line_width = w1;
    c->break_width = w2;
    std::memcpy(c->ds, kept_ds + top, sizeof(doc_t) * static_cast<std::size_t>(kept));
    std::memcpy(c->rest_w2, kept_w2 + top, sizeof(int) * static_cast<std::size_t>(kept));
    return c;
  }
  // A long chain: one pass counts what is kept, the second fills it.
  int kept = n;
  for (int i = n - 2; i >= 1; --i) {
    doc_t d = ds[i];
    if (d == nil && w1 <= inf && w2 <= inf) {
      --kept;
      continue;
    }
    prepend_widths(d, w1, w2);
  }
  Chain_doc *c = alloc_chain(kept);
  w1 = last->first_line_width;
  w2 = last->break_width;
  int j = kept - 1;
  c->ds[j] = last;
  c->rest_w2[j] = w2;
  for (int i = n - 2; i >= 0; --i) {
    doc_t d = ds[i];
    if (i >= 1 && d == nil && w1 <= inf && w2 <= inf) continue;
    prepend_widths(d, w1, w2);
    --j;
    c->ds[j] = d;
    c->rest_w2[j] = w2;
  }
  c->first_line_width = w1;
  c->break_width = w2;
  return c;
}

// The iterated concatenation of n documents (n > 0), the widths by a left fold.
doc_t make_cats(doc_t *ds, int n) {
  int w1 = ds[0]->first_line_width, w2 = ds[0]->break_width;
  for (int i = 1; i < n; ++i) {
    int nw1 = Omb_PP_min(w2, w1 + ds[i]->first_line_width);
    int nw2 = Omb_PP_min(w2, w1 + ds[i]->break_width);
    w1 = nw1;
    w2 = nw2;
  }
  auto *c = new_doc<Cats_doc>(w1, w2);
  c->n = n;
  c->ds = ds;
  return c;
}

// The chain of ds ended by the empty text, as Omb_PP_cat builds it.
doc_t cat_of(const doc_t *ds, std::size_t n) {
  if (n == 0) return Omb_PP_nil_doc();
  if (n > static_cast<std::size_t>(INT_MAX) - 1) throw Omb_Bad_alloc();
  return make_chain(ds, static_cast<int>(n), Omb_PP_nil_doc());
}

// Texts are memoised, so they always live on the heap.
doc_t make_text(string_t shown, int width) {
  auto *t = new_doc<Text_doc>(width, Omb_PP_infinity, true);
  t->shown = shown.curr;
  t->nbytes = static_cast<int>(Omb_strlen(shown));
  return t;
}

// ---------------------------------------------------------------------------
// Layout
//
// A layout writes its text pieces, in order, straight into one buffer and
// its links into a list: the same pieces, joined, as the append lists of the
// layout rules would give.

struct Sink {
  std::string *text;     // the pieces so far (pointer-free bytes)
  list_t<link_t> links;  // the links so far, newest first
  std::FILE *spill;      // when set, the text goes there whenever it grows long

  void put(const char *p, std::size_t n) {
    text->append(p, n);
    // A layout to a file need not hold its whole text: deep nesting makes
    // the indentation alone grow as the square of the document.
    if (spill != nullptr && text->size() >= spill_size) {
      std::fwrite(text->data(), 1, text->size(), spill);
      text->clear();
    }
  }
  static constexpr std::size_t spill_size = 1 << 16;
};

struct Place {
  int column, line;
};

// The line breaks of the indentations below this are made once and kept
// (Omb_PP_nlblanks); a deeper one is written straight into the layout, since
// keeping one of each depth would take memory as the square of the deepest.
constexpr int kept_indents = 1024;

// Whether the break of each deeper indentation is in TeX form, fixed by its
// first use since the table of kept breaks was last emptied, as it is for
// the kept ones: -1 not used yet.
std::vector<signed char> deep_forms;
const void *deep_forms_table = nullptr;  // the kept table they go with

void start_kept_breaks() {
  if (Omb_PP_bhashtbl == nullptr)
    Omb_PP_bhashtbl = Omb_new<Omb_Core_Opt<hashtable_t<int, string_t>>>(
        Omb_Hashtable_create<int, string_t>(61, &Omb_Core_intcmp, &hash_indent));
}

bool deep_form_is_tex(int i) {
  start_kept_breaks();
  if (deep_forms_table != Omb_PP_bhashtbl) {
    deep_forms.clear();
    deep_forms_table = Omb_PP_bhashtbl;
  }
  auto k = static_cast<std::size_t>(i - kept_indents);
  if (deep_forms.size() <= k) deep_forms.resize(k + 1, -1);
  if (deep_forms[k] < 0) deep_forms[k] = Omb_PP_tex_output ? 1 : 0;
  return deep_forms[k] == 1;
}

// The break of indentation i (at least kept_indents) in the form
// Omb_PP_nlblanks gives: a newline, then tabs and blanks, or in TeX a forced
// line end and a tie per column.
void put_deep_line(struct Sink &out, int i);

bool union_takes_first(doc_t d1, const pp_state_t &st) {
  return st.column + d1->first_line_width <= st.effective_width || st.column + d1->break_width <= st.page_width;
}

// Lays d out from st. Nesting, tabs, choices and the last part of a
// concatenation are followed in a loop rather than by calls, so that the
// long right-nested chains the printer builds do not deepen the call stack.
Place eval(doc_t d, pp_state_t st, Sink &out) {
  for (;;) {
    switch (d->kind) {
      case Text_doc::tag_value: {
        auto *t = static_cast<const Text_doc *>(d);
        out.put(t->shown, static_cast<std::size_t>(t->nbytes));
        return {st.column + t->first_line_width, st.line};
      }
      case Link_doc::tag_value: {
        auto *l = static_cast<const Link_doc *>(d);
        out.links = Omb_List_cons<link_t>(Omb_new<Omb_PP_Link>(st.line, st.column, l->length, l->full), out.links);
        out.put(l->shown.curr, static_cast<std::size_t>(l->nbytes));
        return {st.column + l->length, st.line};
      }
      case Line_doc::tag_value: {
        if (st.indent < kept_indents) {
          string_t s = Omb_PP_nlblanks(st.indent);
          out.put(s.curr, Omb_strlen(s));
        } else {
          put_deep_line(out, st.indent);
        }
        return {st.indent, st.line + 1};
      }
      case Nest_doc::tag_value: {
        auto *e = static_cast<const Nest_doc *>(d);
        st.indent += e->k;
        d = e->d;
        break;
      }
      case Tab_doc::tag_value:
        st.indent = st.column;
        d = static_cast<const Tab_doc *>(d)->d;
        break;
      case Union_doc::tag_value: {
        auto *e = static_cast<const Union_doc *>(d);
        d = union_takes_first(e->d1, st) ? e->d1 : e->d2;
        break;
      }
      case Chain_doc::tag_value: {
        // Each nested concatenation narrows the effective width by what its
        // left part takes and what its right part needs, then lays the left
        // part out; the empty text at the end adds no column and no piece.
        auto *c = static_cast<const Chain_doc *>(d);
        const int n = c->n;
        const bool nil_end = Omb_PP_nil_doc_opt && c->ds[n - 1] == Omb_PP_nil_doc_opt->v;
        d = c->ds[n - 1];
        for (int i = 0; i < n - 1; ++i) {
          doc_t di = c->ds[i];
          st.effective_width = Omb_PP_max(st.page_width - c->rest_w2[i + 1], st.effective_width - di->first_line_width);
          if (nil_end && i == n - 2) {
            d = di;
            break;
          }
          Place p = eval(di, st, out);
          st.column = p.column;
          st.line = p.line;
        }
        break;
      }
      case Cats_doc::tag_value: {
        auto *c = static_cast<const Cats_doc *>(d);
        pp_state_t si = st;
        for (int i = 0; i < c->n - 1; ++i) {
          doc_t di = c->ds[i];
          Place p = eval(di, si, out);
          si = {st.indent, p.column, p.line, st.page_width, si.effective_width - di->first_line_width};
        }
        st = si;
        d = c->ds[c->n - 1];
        break;
      }
      default: throw Omb_Core_Impossible(Omb_lit("PP: a document of no known form"));
    }
  }
}

// The buffer every top-level layout writes into: layouts do not nest, and
// its storage is kept from one document to the next.
std::string page_text;

void put_deep_line(Sink &out, int i) {
  static const std::string tabs(256, '\t'), ties(256, '~');
  auto repeat = [&out](const std::string &run, int n) {
    for (; n > 0; n -= static_cast<int>(run.size()))
      out.put(run.data(), static_cast<std::size_t>(n < static_cast<int>(run.size()) ? n : run.size()));
  };
  if (!deep_form_is_tex(i)) {
    out.put("\n", 1);
    repeat(tabs, i / 8);
    out.put("        ", static_cast<std::size_t>(i % 8));
  } else {
    out.put("\\\\\n", 3);
    repeat(ties, i);
  }
}

// Lays d out from the initial state of a page of width w into page_text,
// or, given a file, into the file through page_text; answers its links in
// order.
list_t<link_t> layout_page(doc_t d, int w, std::FILE *spill = nullptr) {
  page_text.clear();
  Sink out{&page_text, nullptr, spill};
  eval(d, {0, 0, 1, w, w}, out);
  return Omb_List_imp_rev(out.links);
}

string_t page_string() {
  string_t r = Omb_Core_new_string(static_cast<unsigned>(page_text.size() + 1));
  std::memcpy(r.curr, page_text.data(), page_text.size());
  return r;
}

// The text pieces of a, in order, without recursion.
template <class Fn>
void walk_pieces(alist_t<string_t *> a, Fn &&fn) {
  std::vector<alist_t<string_t *>, gc_allocator<alist_t<string_t *>>> stack;
  stack.reserve(16);
  stack.push_back(a);
  while (!stack.empty()) {
    alist_t<string_t *> top = stack.back();
    if (top->tag == 0) {
      stack.pop_back();
    } else if (top->tag == 1) {
      stack.pop_back();
      fn(*static_cast<Omb_PP_Single<string_t *> *>(top)->elt);
    } else {
      auto *ap = static_cast<Omb_PP_Append<string_t *> *>(top);
      stack.back() = ap->right;
      stack.push_back(ap->left);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Smaller operations

int Omb_PP_min(int a, int b) { return b < a ? b : a; }
int Omb_PP_max(int a, int b) { return a < b ? b : a; }

string_t Omb_PP_nlblanks(int i) {
  start_kept_breaks();
  if (i < 0) throw Omb_Core_Failure(Omb_lit("nlblanks"));
  if (i >= kept_indents) {
    // Made anew each time, in the form its first use fixed, as layouts write it.
    bool tex = deep_form_is_tex(i);
    string_t s = Omb_Core_new_string(static_cast<unsigned>(tex ? i + 4 : i / 8 + i % 8 + 2));
    int k = 0;
    if (!tex) {
      s[k++] = '\n';
      for (int j = 0; j < i / 8; ++j) s[k++] = '\t';
      for (int j = 0; j < i % 8; ++j) s[k++] = ' ';
    } else {
      s[k++] = '\\';
      s[k++] = '\\';
      s[k++] = '\n';
      for (int j = 0; j < i; ++j) s[k++] = '~';
    }
    return s;
  }
  if (string_t *found = Omb_Hashtable_lookup_opt(Omb_PP_bhashtbl->v, i)) return *found;
  string_t s;
  if (!Omb_PP_tex_output) {
    int tabs = i / 8, blanks = i % 8;
    s = Omb_Core_new_string(static_cast<unsigned>(tabs + blanks + 2));
    int k = 0;
    s[k++] = '\n';
    for (int j = 0; j < tabs; ++j) s[k++] = '\t';
    for (int j = 0; j < blanks; ++j) s[k++] = ' ';
  } else {
    s = Omb_Core_new_string(static_cast<unsigned>(i + 4));
    s[0] = '\\';
    s[1] = '\\';
    s[2] = '\n';
    for (int j = 0; j < i; ++j) s[3 + j] = '~';
  }
  Omb_Hashtable_insert(Omb_PP_bhashtbl->v, i, s);
  return s;
}

void Omb_PP_dump_out(file_t f, alist_t<string_t *> a) {
  if (f == nullptr || f->stream == nullptr) throw Omb_Null_Exception();
  walk_pieces(a, [&](string_t s) { std::fwrite(s.curr, 1, Omb_strlen(s), f->stream); });
}

doc_t Omb_PP_sepchain_rev(list_t<doc_t> rev, string_t sep, bool forced) {
  if (rev == nullptr) return Omb_PP_nil_doc();
  doc_t acc = rev->hd;
  doc_t sepd = nullptr;
  for (list_t<doc_t> p = rev->tl; p; p = p->tl) {
    if (!sepd) sepd = Omb_PP_text(sep);
    acc = Omb_PP_cat({p->hd, sepd, forced ? Omb_PP_line_doc() : Omb_PP_oline_doc(), acc});
  }
  return acc;
}

Omb_PP_Doc_arena::Omb_PP_Doc_arena() : outer_(doc_region) { doc_region = region_; }
Omb_PP_Doc_arena::~Omb_PP_Doc_arena() { doc_region = outer_; }

// ---------------------------------------------------------------------------
// Rendering

string_t Omb_PP_string_of_doc(doc_t d, int w) {
  layout_page(d, w);
  return page_string();
}

void Omb_PP_file_of_doc(doc_t d, int w, file_t f) {
  if (f == nullptr || f->stream == nullptr) throw Omb_Null_Exception();
  layout_page(d, w, f->stream);
  std::fwrite(page_text.data(), 1, page_text.size(), f->stream);
}

Omb_Core_pair<string_t, list_t<link_t>> *Omb_PP_string_and_links(doc_t d, int w) {
  list_t<link_t> links = layout_page(d, w);
  return Omb_new<Omb_Core_pair<string_t, list_t<link_t>>>(page_string(), links);
}

// ---------------------------------------------------------------------------
// Documents

namespace {
// The memo tables key texts by their whole bound, as string comparison
// does: two keys are the same text when they have the same bytes up to the
// same bound. The hash mixes every byte into every bit of the word, so that
// the printer's many names that differ in a digit or two spread over the
// buckets.
int text_hash(string_t *s) { return static_cast<int>(Omb_Hashtable_hash_bytes(s->curr, s->size())); }

int text_differs(string_t *a, string_t *b) {
  if (a == b) return 0;
  std::size_t n = a->size();
  return n != b->size() || (n != 0 && !Omb_Hashtable_same_bytes(a->curr, b->curr, n));
}

// Which texts a memo table surely does not hold: one bit per hash value
// (folded to the filter's size), set for every text entered. A clear bit
// spares the walk of the text's bucket, which the printer's many names
// would otherwise pay on first use. The filter belongs to one table and is
// made again for a new one; it grows eightfold, refilled from the table,
// whenever it has fewer than sixteen bits per entry.
struct Absent_filter {
  hashtable_t<string_t *, doc_t> table;  // the table described (held, so its address stays its own)
  std::uint64_t *bits;                   // pointer-free
  std::size_t nbits;                     // a power of two
  std::size_t count;                     // entries noted
};
Absent_filter absent_filters[2];

std::size_t filter_bit(const Absent_filter &f, int h) {
  std::uint64_t x = static_cast<std::uint32_t>(h) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(x >> 32) & (f.nbits - 1);
}

void filter_note(Absent_filter &f, int h) {
  std::size_t b = filter_bit(f, h);
  f.bits[b >> 6] |= std::uint64_t{1} << (b & 63);
  ++f.count;
}

void filter_reset(Absent_filter &f, hashtable_t<string_t *, doc_t> t, std::size_t nbits) {
  f.table = t;
  f.nbits = nbits;
  f.count = 0;
  f.bits = static_cast<std::uint64_t *>(Omb_Runtime_gc_malloc_atomic(nbits / 8));
  Omb_Hashtable_iter([&](string_t *k, doc_t) { filter_note(f, t->hash(k)); }, t);
}

bool filter_may_hold(const Absent_filter &f, int h) {
  std::size_t b = filter_bit(f, h);
  return (f.bits[b >> 6] >> (b & 63)) & 1;
}

// The document memoised under s's content in the table held by slot, made
// with width w when there is none yet. The key shares s's characters; the
// document writes s in its TeX form when tex_form is set, else s itself.
doc_t memo_text(opt_t<hashtable_t<string_t *, doc_t>> &slot, Absent_filter &filter, string_t s, int w, bool tex_form,
                int buckets) {
  if (slot == nullptr)
    slot = Omb_new<Omb_Core_Opt<hashtable_t<string_t *, doc_t>>>(
        Omb_Hashtable_create_large<string_t *, doc_t>(buckets, &text_differs, &text_hash));
  hashtable_t<string_t *, doc_t> t = slot->v;
  if (filter.table != t) filter_reset(filter, t, std::size_t{1} << 16);
  // The text is hashed once, for the filter, the lookup and the insertion.
  const int h = text_hash(&s);
  if (filter_may_hold(filter, h))
    if (doc_t *found = Omb_Hashtable_lookup_hashed_opt(t, &s, h)) return *found;
  doc_t d = make_text(tex_form ? Omb_PP_tex_escape(s) : s, w);
  Omb_Hashtable_insert_hashed(t, Omb_new<string_t>(s), d, h);
  if (16 * (filter.count + 1) > filter.nbits)
    filter_reset(filter, t, 8 * filter.nbits);
  else
    filter_note(filter, h);
  return d;
}

// The TeX form of the character s[i] of a text of n characters, or null when
// it prints as itself.
const char *tex_form_of(const char *s, std::size_t i, std::size_t n) {
  switch (s[i]) {
    case '{': return "{\\lb}";
    case '}': return "{\\rb}";
    case '$': return "\\$";
    case '#': return "\\#";
    case '%': return "\\%";
    case '&': return "\\&";
    case '_': return "\\_";
    case '~': return "\\textasciitilde{}";
    case '^': return "\\textasciicircum{}";
    case '\\': return "\\textbackslash{}";
    case '\'': return "\\textquotesingle{}";
    case '`': return "\\textasciigrave{}";
    case ' ': return i > 0 && s[i - 1] == ' ' ? "~" : nullptr;
    case '-': return i + 1 < n && s[i + 1] == '-' ? "-{}" : nullptr;
    case '<': return i + 1 < n && s[i + 1] == '<' ? "<{}" : nullptr;
    case '>': return i + 1 < n && s[i + 1] == '>' ? ">{}" : nullptr;
    case ',': return i + 1 < n && s[i + 1] == ',' ? ",{}" : nullptr;
    default: return nullptr;
  }
}
}  // namespace

string_t Omb_PP_tex_escape(string_t s) {
  std::size_t n = Omb_strlen(s), len = 0;
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char *f = tex_form_of(s.curr, i, n);
    any = any || f;
    len += f ? std::strlen(f) : 1;
  }
  if (!any) return s;
  string_t r = Omb_Core_new_string(static_cast<unsigned>(len + 1));
  char *p = r.curr;
  for (std::size_t i = 0; i < n; ++i) {
    if (const char *f = tex_form_of(s.curr, i, n)) {
      std::size_t k = std::strlen(f);
      std::memcpy(p, f, k);
      p += k;
    } else {
      *p++ = s.curr[i];
    }
  }
  return r;
}

namespace {
// A cache in front of the text memo, by the very bounded pointer: the printer
// hands the same literals over and over, and a string once handed over is
// never changed. An entry holds its string, so the string cannot be freed and
// its address reused while the entry stands; the entries belong to one memo
// table (held here, so that a new table cannot take its address) and are
// dropped when the table is replaced.
struct Text_cache_entry {
  string_t key;
  doc_t doc;
};
constexpr std::size_t text_cache_size = 4096;  // a power of two
Text_cache_entry *text_cache = nullptr;
hashtable_t<string_t *, doc_t> text_cache_table = nullptr;

Text_cache_entry &text_cache_slot(string_t s) {
  auto a = reinterpret_cast<std::uintptr_t>(s.curr);
  return text_cache[((a >> 3) ^ (a >> 15)) & (text_cache_size - 1)];
}
}  // namespace

doc_t Omb_PP_text(string_t s) {
  if (Omb_PP_str_hashtbl != nullptr && Omb_PP_str_hashtbl->v == text_cache_table) {
    Text_cache_entry &e = text_cache_slot(s);
    if (e.key.curr == s.curr && e.key.base == s.base && e.key.last_plus_one == s.last_plus_one && e.doc) return e.doc;
  }
  // Every name a printer shows enters this table: it starts large, so that
  // growing it (each time a rehash of every text held) is rare.
  const int width = static_cast<int>(Omb_strlen(s));
  doc_t d = memo_text(Omb_PP_str_hashtbl, absent_filters[0], s, width, Omb_PP_tex_output != 0, 4093);
  if (Omb_PP_str_hashtbl->v != text_cache_table) {
    text_cache = static_cast<Text_cache_entry *>(Omb_Runtime_gc_malloc(text_cache_size * sizeof(Text_cache_entry)));
    text_cache_table = Omb_PP_str_hashtbl->v;
  }
  if (!s.is_null()) text_cache_slot(s) = {s, d};
  return d;
}

doc_t Omb_PP_textptr(string_t *s) { return Omb_PP_text(*s); }

doc_t Omb_PP_text_width(string_t s, int w) {
  return memo_text(Omb_PP_str_hashtbl2, absent_filters[1], s, w, false, 101);
}

void Omb_PP_reset_memo_tables() {
  Omb_PP_str_hashtbl = nullptr;
  Omb_PP_str_hashtbl2 = nullptr;
  Omb_PP_bhashtbl = nullptr;
  Omb_PP_nil_doc_opt = nullptr;
  Omb_PP_blank_doc_opt = nullptr;
  Omb_PP_line_doc_opt = nullptr;
  absent_filters[0] = absent_filters[1] = Absent_filter{};
  text_cache = nullptr;
  text_cache_table = nullptr;
  deep_forms.clear();
  deep_forms_table = nullptr;
}

doc_t Omb_PP_nil_doc() {
  if (Omb_PP_nil_doc_opt == nullptr) Omb_PP_nil_doc_opt = Omb_new<Omb_Core_Opt<doc_t>>(Omb_PP_text(""));
  return Omb_PP_nil_doc_opt->v;
}

doc_t Omb_PP_blank_doc() {
  if (Omb_PP_blank_doc_opt == nullptr) Omb_PP_blank_doc_opt = Omb_new<Omb_Core_Opt<doc_t>>(Omb_PP_text(""));
  return Omb_PP_blank_doc_opt->v;
}

doc_t Omb_PP_line_doc() {
  if (Omb_PP_line_doc_opt == nullptr) Omb_PP_line_doc_opt = Omb_new<Omb_Core_Opt<doc_t>>(new_doc<Line_doc>(0, 0, true));
  return Omb_PP_line_doc_opt->v;
}

doc_t Omb_PP_oline_doc() { return Omb_PP_doc_union(Omb_PP_nil_doc(), Omb_PP_line_doc()); }

namespace {
// Indentation reaches only the line breaks inside a document, so a nesting
// or a tab of a text is laid out as the text itself; the shared empty text
// is still wrapped, since the printer tells it by its address.
bool is_plain_text(doc_t d) {
  return d->kind == Text_doc::tag_value && !(Omb_PP_nil_doc_opt && d == Omb_PP_nil_doc_opt->v) &&
         !(Omb_PP_blank_doc_opt && d == Omb_PP_blank_doc_opt->v);
}
}  // namespace

doc_t Omb_PP_nest(int k, doc_t d) {
  if (is_plain_text(d)) return d;
  auto *n = new_doc<Nest_doc>(d->first_line_width, d->break_width);
  n->k = k;
  n->d = d;
  return n;
}

doc_t Omb_PP_tab(doc_t d) {
  if (is_plain_text(d)) return d;
  auto *t = new_doc<Tab_doc>(d->first_line_width, d->break_width);
  t->d = d;
  return t;
}

doc_t Omb_PP_concat(doc_t d1, doc_t d2) {
  const doc_t ds[2] = {d1, d2};
  return make_chain(ds, 2, nullptr);
}

doc_t Omb_PP_cat(Omb_bounded<doc_t> ds) {
  std::size_t n = ds.size();
  return cat_of(n ? ds.check(n) : nullptr, n);
}

doc_t Omb_PP_cat(std::initializer_list<doc_t> ds) { return cat_of(ds.begin(), ds.size()); }

doc_t Omb_PP_cats(list_t<doc_t> ds) {
  if (ds == nullptr) return Omb_PP_nil_doc();
  if (ds->tl == nullptr) return ds->hd;
  int n = 0;
  for (list_t<doc_t> p = ds; p && n <= 30; p = p->tl) ++n;
  if (n > 30) {
    int len = 0;
    for (list_t<doc_t> p = ds; p; p = p->tl) ++len;
    auto *arr = static_cast<doc_t *>(doc_malloc(sizeof(doc_t) * static_cast<std::size_t>(len)));
    int i = 0;
    for (list_t<doc_t> p = ds; p; p = p->tl) arr[i++] = p->hd;
    return make_cats(arr, len);
  }
  doc_t arr[30];
  int i = 0;
  for (list_t<doc_t> p = ds; p; p = p->tl) arr[i++] = p->hd;
  return make_chain(arr, n, nullptr);
}

doc_t Omb_PP_cats_arr(Omb_bounded<doc_t> ds) {
  std::size_t n = ds.size();
  if (n == 0) throw Omb_Core_Failure(Omb_lit("cats_arr -- size zero array"));
  auto *arr = static_cast<doc_t *>(doc_malloc(sizeof(doc_t) * n));
  for (std::size_t i = 0; i < n; ++i) arr[i] = ds[i];
  return make_cats(arr, static_cast<int>(n));
}

doc_t Omb_PP_doc_union(doc_t d1, doc_t d2) {
  auto *u = new_doc<Union_doc>(Omb_PP_min(d1->first_line_width, d2->first_line_width),
                               Omb_PP_min(d1->break_width, d2->break_width));
  u->d1 = d1;
  u->d2 = d2;
  return u;
}

doc_t Omb_PP_hyperlink(string_t shrt, string_t full) {
  int len = static_cast<int>(Omb_strlen(shrt));
  string_t shown = Omb_PP_tex_output ? Omb_PP_tex_escape(shrt) : shrt;
  auto *l = new_doc<Link_doc>(len, Omb_PP_infinity);
  l->shown = shown;
  l->nbytes = static_cast<int>(Omb_strlen(shown));
  l->length = len;
  l->full = full;
  return l;
}

doc_t Omb_PP_seq(string_t sep, list_t<doc_t> l) {
  if (l == nullptr) return Omb_PP_tab(Omb_PP_nil_doc());
  if (l->tl == nullptr) return Omb_PP_tab(l->hd);
  doc_t t = Omb_PP_text(sep);
  doc_t o = Omb_PP_oline_doc();
  for (list_t<doc_t> p = l; p->tl;) {
    list_t<doc_t> next = p->tl;
    p->tl = Omb_List_cons<doc_t>(t, Omb_List_cons<doc_t>(o, next));
    p = next;
  }
  return Omb_PP_tab(Omb_PP_cats(l));
}

doc_t Omb_PP_seql(string_t sep, list_t<doc_t> l) {
  list_t<doc_t> rev = nullptr;
  for (; l; l = l->tl) rev = Omb_List_cons<doc_t>(l->hd, rev);
  return Omb_PP_tab(Omb_PP_sepchain_rev(rev, sep, true));
}

doc_t Omb_PP_group(string_t start, string_t stop, string_t sep, list_t<doc_t> l) {
  return Omb_PP_cat({Omb_PP_text(start), Omb_PP_seq(sep, l), Omb_PP_text(stop)});
}

doc_t Omb_PP_egroup(string_t start, string_t stop, string_t sep, list_t<doc_t> l) {
  if (l == nullptr) return Omb_PP_nil_doc();
  return Omb_PP_group(start, stop, sep, l);
}

doc_t Omb_PP_groupl(string_t start, string_t stop, string_t sep, list_t<doc_t> l) {
  return Omb_PP_cat({Omb_PP_text(start), Omb_PP_seql(sep, l), Omb_PP_text(stop)});
}

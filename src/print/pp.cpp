// Document layout: immutable documents with two widths, laid out as plain or TeX text at a page width.
#include "pp.h"

#include <gc/gc_allocator.h>

#include <cstdio>
#include <cstring>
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

string_t *box_string(string_t s) { return Omb_new<string_t>(s); }

int hash_indent(int i) { return Omb_Core_identity(i); }

alist_t<string_t *> single_of(string_t *s) {
  return Omb_new<Omb_PP_Single<string_t *>>(Omb_PP_Alist<string_t *>{1}, s);
}

// ---------------------------------------------------------------------------
// Layout functions and their environments

struct Text_env {
  string_t *s;
  int width;
  alist_t<string_t *> single;  // the one-piece list of s, shared by every layout
};
struct Link_env {
  string_t *shrt;
  int length;
  string_t full;
};
struct Nest_env {
  int k;
  doc_t d;
};
struct Tab_env {
  doc_t d;
};
struct Pair_env {
  doc_t d1, d2;
};
struct Cats_env {
  doc_t *ds;
  int n;
};

pp_out_t eval(doc_t d, pp_state_t st);

pp_out_t text_layout(void *env, pp_state_t st) {
  auto *e = static_cast<Text_env *>(env);
  return {st.column + e->width, st.line, e->single, Omb_PP_Empty_link};
}

pp_out_t link_layout(void *env, pp_state_t st) {
  auto *e = static_cast<Link_env *>(env);
  link_t l = Omb_new<Omb_PP_Link>(st.line, st.column, e->length, e->full);
  return {st.column + e->length, st.line,
          Omb_new<Omb_PP_Single<string_t *>>(Omb_PP_Alist<string_t *>{1}, e->shrt),
          Omb_new<Omb_PP_Single<link_t>>(Omb_PP_Alist<link_t>{1}, l)};
}

pp_out_t line_layout(void *, pp_state_t st) {
  string_t *s = box_string(Omb_PP_nlblanks(st.indent));
  return {st.indent, st.line + 1, single_of(s), Omb_PP_Empty_link};
}

pp_out_t nest_layout(void *env, pp_state_t st) {
  auto *e = static_cast<Nest_env *>(env);
  st.indent += e->k;
  return eval(e->d, st);
}

pp_out_t tab_layout(void *env, pp_state_t st) {
  st.indent = st.column;
  return eval(static_cast<Tab_env *>(env)->d, st);
}

int concat_effective(doc_t d1, doc_t d2, const pp_state_t &st) {
  return Omb_PP_max(st.page_width - d2->break_width, st.effective_width - d1->first_line_width);
}

pp_out_t concat_layout(void *env, pp_state_t st) {
  auto *e = static_cast<Pair_env *>(env);
  st.effective_width = concat_effective(e->d1, e->d2, st);
  pp_out_t o1 = eval(e->d1, st);
  st.column = o1.column;
  st.line = o1.line;
  pp_out_t o2 = eval(e->d2, st);
  return {o2.column, o2.line, Omb_PP_append(o1.texts, o2.texts), Omb_PP_append(o1.links, o2.links)};
}

bool union_takes_first(doc_t d1, const pp_state_t &st) {
  return st.column + d1->first_line_width <= st.effective_width || st.column + d1->break_width <= st.page_width;
}

pp_out_t union_layout(void *env, pp_state_t st) {
  auto *e = static_cast<Pair_env *>(env);
  return eval(union_takes_first(e->d1, st) ? e->d1 : e->d2, st);
}

pp_out_t cats_layout(void *env, pp_state_t st) {
  auto *e = static_cast<Cats_env *>(env);
  alist_t<string_t *> texts = Omb_PP_Empty_stringptr;
  alist_t<link_t> links = Omb_PP_Empty_link;
  pp_state_t si = st;
  pp_out_t o{st.column, st.line, nullptr, nullptr};
  for (int i = 0; i < e->n; ++i) {
    doc_t di = e->ds[i];
    o = eval(di, si);
    texts = Omb_PP_append(texts, o.texts);
    links = Omb_PP_append(links, o.links);
    si = {st.indent, o.column, o.line, st.page_width, si.effective_width - di->first_line_width};
  }
  return {o.column, o.line, texts, links};
}

// Runs d's layout on st. Nesting, tabs, choices and the right part of a
// concatenation are followed in a loop rather than by calls, so that the
// long right-nested chains the printer builds do not deepen the call stack;
// the pieces come out exactly as the layout functions above would give them.
pp_out_t eval(doc_t d, pp_state_t st) {
  alist_t<string_t *> texts = Omb_PP_Empty_stringptr;
  alist_t<link_t> links = Omb_PP_Empty_link;
  for (;;) {
    auto f = d->layout->f;
    void *env = d->layout->env;
    if (f == &nest_layout) {
      st.indent += static_cast<Nest_env *>(env)->k;
      d = static_cast<Nest_env *>(env)->d;
    } else if (f == &tab_layout) {
      st.indent = st.column;
      d = static_cast<Tab_env *>(env)->d;
    } else if (f == &union_layout) {
      auto *e = static_cast<Pair_env *>(env);
      d = union_takes_first(e->d1, st) ? e->d1 : e->d2;
    } else if (f == &concat_layout) {
      auto *e = static_cast<Pair_env *>(env);
      st.effective_width = concat_effective(e->d1, e->d2, st);
      if (Omb_PP_nil_doc_opt && e->d2 == Omb_PP_nil_doc_opt->v) {
        // The empty text after d1 adds no column and no visible piece.
        d = e->d1;
      } else {
        pp_out_t o1 = eval(e->d1, st);
        texts = Omb_PP_append(texts, o1.texts);
        links = Omb_PP_append(links, o1.links);
        st.column = o1.column;
        st.line = o1.line;
        d = e->d2;
      }
    } else {
      pp_out_t o = Omb_Fn_apply(d->layout, st);
      return {o.column, o.line, Omb_PP_append(texts, o.texts), Omb_PP_append(links, o.links)};
    }
  }
}

template <class E>
doc_t make_doc(int w1, int w2, pp_out_t (*f)(void *, pp_state_t), E *env) {
  return Omb_new<Omb_PP_Doc>(w1, w2, Omb_Fn_make_fn<pp_state_t, pp_out_t>(f, env));
}

doc_t make_text(string_t *s, int width) {
  return make_doc(width, Omb_PP_infinity, &text_layout, Omb_new<Text_env>(s, width, single_of(s)));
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
  return make_doc(w1, w2, &cats_layout, Omb_new<Cats_env>(ds, n));
}

// Lays d out from the initial state of a page of width w.
pp_out_t layout_page(doc_t d, int w) { return eval(d, {0, 0, 1, w, w}); }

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

string_t join_pieces(alist_t<string_t *> a) {
  std::size_t total = 0;
  walk_pieces(a, [&](string_t s) { total += Omb_strlen(s); });
  string_t r = Omb_Core_new_string(static_cast<unsigned>(total + 1));
  char *p = r.curr;
  walk_pieces(a, [&](string_t s) {
    std::size_t n = Omb_strlen(s);
    std::memcpy(p, s.curr, n);
    p += n;
  });
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Smaller operations

int Omb_PP_min(int a, int b) { return b < a ? b : a; }
int Omb_PP_max(int a, int b) { return a < b ? b : a; }

string_t Omb_PP_nlblanks(int i) {
  if (Omb_PP_bhashtbl == nullptr)
    Omb_PP_bhashtbl = Omb_new<Omb_Core_Opt<hashtable_t<int, string_t>>>(
        Omb_Hashtable_create<int, string_t>(61, &Omb_Core_intcmp, &hash_indent));
  if (i < 0) throw Omb_Core_Failure(Omb_lit("nlblanks"));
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

// ---------------------------------------------------------------------------
// Rendering

string_t Omb_PP_string_of_doc(doc_t d, int w) { return join_pieces(layout_page(d, w).texts); }

void Omb_PP_file_of_doc(doc_t d, int w, file_t f) { Omb_PP_dump_out(f, layout_page(d, w).texts); }

Omb_Core_pair<string_t, list_t<link_t>> *Omb_PP_string_and_links(doc_t d, int w) {
  pp_out_t o = layout_page(d, w);
  return Omb_new<Omb_Core_pair<string_t, list_t<link_t>>>(join_pieces(o.texts), Omb_PP_list_of_alist(o.links));
}

// ---------------------------------------------------------------------------
// Documents

namespace {
// The document memoised under s's content in the table held by slot, made
// with width w when there is none yet. The key shares s's characters; the
// document writes s in its TeX form when tex_form is set, else s itself.
doc_t memo_text(opt_t<hashtable_t<string_t *, doc_t>> &slot, string_t s, int w, bool tex_form) {
  if (slot == nullptr)
    slot = Omb_new<Omb_Core_Opt<hashtable_t<string_t *, doc_t>>>(
        Omb_Hashtable_create<string_t *, doc_t>(101, &Omb_zstrptrcmp, &Omb_Hashtable_hash_stringptr));
  if (doc_t *found = Omb_Hashtable_lookup_opt(slot->v, &s)) return *found;
  string_t *key = box_string(s);
  string_t shown = tex_form ? Omb_PP_tex_escape(s) : s;
  doc_t d = make_text(shown.curr == s.curr ? key : box_string(shown), w);
  Omb_Hashtable_insert(slot->v, key, d);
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

doc_t Omb_PP_text(string_t s) {
  return memo_text(Omb_PP_str_hashtbl, s, static_cast<int>(Omb_strlen(s)), Omb_PP_tex_output != 0);
}

doc_t Omb_PP_textptr(string_t *s) { return Omb_PP_text(*s); }

doc_t Omb_PP_text_width(string_t s, int w) { return memo_text(Omb_PP_str_hashtbl2, s, w, false); }

doc_t Omb_PP_nil_doc() {
  if (Omb_PP_nil_doc_opt == nullptr) Omb_PP_nil_doc_opt = Omb_new<Omb_Core_Opt<doc_t>>(Omb_PP_text(""));
  return Omb_PP_nil_doc_opt->v;
}

doc_t Omb_PP_blank_doc() {
  if (Omb_PP_blank_doc_opt == nullptr) Omb_PP_blank_doc_opt = Omb_new<Omb_Core_Opt<doc_t>>(Omb_PP_text(""));
  return Omb_PP_blank_doc_opt->v;
}

doc_t Omb_PP_line_doc() {
  if (Omb_PP_line_doc_opt == nullptr)
    Omb_PP_line_doc_opt = Omb_new<Omb_Core_Opt<doc_t>>(make_doc(0, 0, &line_layout, static_cast<int *>(nullptr)));
  return Omb_PP_line_doc_opt->v;
}

doc_t Omb_PP_oline_doc() { return Omb_PP_doc_union(Omb_PP_nil_doc(), Omb_PP_line_doc()); }

doc_t Omb_PP_nest(int k, doc_t d) {
  return make_doc(d->first_line_width, d->break_width, &nest_layout, Omb_new<Nest_env>(k, d));
}

doc_t Omb_PP_tab(doc_t d) {
  return make_doc(d->first_line_width, d->break_width, &tab_layout, Omb_new<Tab_env>(d));
}

doc_t Omb_PP_concat(doc_t d1, doc_t d2) {
  int w1 = Omb_PP_min(d1->break_width, d1->first_line_width + d2->first_line_width);
  int w2 = Omb_PP_min(d1->break_width, d1->first_line_width + d2->break_width);
  return make_doc(w1, w2, &concat_layout, Omb_new<Pair_env>(d1, d2));
}

doc_t Omb_PP_cat(Omb_bounded<doc_t> ds) {
  doc_t acc = Omb_PP_nil_doc();
  for (std::size_t i = ds.size(); i > 0; --i) acc = Omb_PP_concat(ds[i - 1], acc);
  return acc;
}

doc_t Omb_PP_cat(std::initializer_list<doc_t> ds) {
  doc_t acc = Omb_PP_nil_doc();
  for (const doc_t *p = ds.end(); p != ds.begin();) acc = Omb_PP_concat(*--p, acc);
  return acc;
}

doc_t Omb_PP_cats(list_t<doc_t> ds) {
  if (ds == nullptr) return Omb_PP_nil_doc();
  if (ds->tl == nullptr) return ds->hd;
  int n = 0;
  for (list_t<doc_t> p = ds; p && n <= 30; p = p->tl) ++n;
  if (n > 30) {
    int len = 0;
    for (list_t<doc_t> p = ds; p; p = p->tl) ++len;
    auto *arr = static_cast<doc_t *>(Omb_Runtime_gc_malloc(sizeof(doc_t) * static_cast<std::size_t>(len)));
    int i = 0;
    for (list_t<doc_t> p = ds; p; p = p->tl) arr[i++] = p->hd;
    return make_cats(arr, len);
  }
  return Omb_PP_concat(ds->hd, Omb_PP_cats(ds->tl));
}

doc_t Omb_PP_cats_arr(Omb_bounded<doc_t> ds) {
  std::size_t n = ds.size();
  if (n == 0) throw Omb_Core_Failure(Omb_lit("cats_arr -- size zero array"));
  auto *arr = static_cast<doc_t *>(Omb_Runtime_gc_malloc(sizeof(doc_t) * n));
  for (std::size_t i = 0; i < n; ++i) arr[i] = ds[i];
  return make_cats(arr, static_cast<int>(n));
}

doc_t Omb_PP_doc_union(doc_t d1, doc_t d2) {
  return make_doc(Omb_PP_min(d1->first_line_width, d2->first_line_width),
                  Omb_PP_min(d1->break_width, d2->break_width), &union_layout, Omb_new<Pair_env>(d1, d2));
}

doc_t Omb_PP_hyperlink(string_t shrt, string_t full) {
  int len = static_cast<int>(Omb_strlen(shrt));
  string_t shown = Omb_PP_tex_output ? Omb_PP_tex_escape(shrt) : shrt;
  return make_doc(len, Omb_PP_infinity, &link_layout, Omb_new<Link_env>(box_string(shown), len, full));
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

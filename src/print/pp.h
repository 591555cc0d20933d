// Document layout: immutable documents with two widths, laid out as plain or TeX text at a page width.
#pragma once

#include <initializer_list>

#include "core.h"
#include "file.h"
#include "hashtable.h"
#include "list.h"

// ---------------------------------------------------------------------------
// Types

// The state handed to a layout function.
struct Omb_PP_Ppstate {
  int indent;  // the column at which text starts after a line break
  int column;  // the current column
  int line;    // the current line number
  int page_width;
  int effective_width;  // the room on this line left to this document
};
using pp_state_t = Omb_PP_Ppstate;

// An append list: Empty (tag 0), Single (1) or Append (2); its elements are
// those of left followed by those of right.
template <class T>
struct Omb_PP_Alist {
  int tag;
};
template <class T>
struct Omb_PP_Single : Omb_PP_Alist<T> {  // variant 1
  static constexpr int tag_value = 1;
  T elt;
};
template <class T>
struct Omb_PP_Append : Omb_PP_Alist<T> {  // variant 2
  static constexpr int tag_value = 2;
  Omb_PP_Alist<T> *left, *right;
};
template <class T>
using alist_t = Omb_PP_Alist<T> *;

// A hyperlink recorded during layout: where its short text starts, how long
// that text is, and the full text it stands for.
struct Omb_PP_Link {
  int line;
  int column;
  int length;
  string_t target;
};
using link_t = Omb_PP_Link *;

// The result of a layout in the terms of the layout rules: the place after
// the document and its pieces and links as append lists. (The library itself
// writes the pieces straight into one buffer, in the same order.)
struct Omb_PP_Out {
  int column;                 // the column after the document
  int line;                   // the line after it
  alist_t<string_t *> texts;  // the text pieces in output order
  alist_t<link_t> links;      // the hyperlinks in output order
};
using pp_out_t = Omb_PP_Out;

// A document: its widths and its layout, one of the variants the layout
// library keeps to itself (a text, a link, a line break, a nesting, a tab, a
// choice, a concatenation chain, an iterated concatenation), each allocated
// whole with its fields. Documents never change after creation and are
// shared freely.
struct Omb_PP_Doc {
  int first_line_width;  // width before the first line break (the smaller for a choice)
  int break_width;       // width before the first line break, infinity without one
  int kind;              // the variant's tag
};
using doc_t = Omb_PP_Doc *;

// ---------------------------------------------------------------------------
// Global state

extern int Omb_PP_infinity;    // the width of a document without a line break
extern int Omb_PP_tex_output;  // 1: line breaks (and the printer's escapes) in TeX form
extern opt_t<doc_t> Omb_PP_nil_doc_opt, Omb_PP_blank_doc_opt, Omb_PP_line_doc_opt;
// Memo tables, made on first use and emptied only by the run's reset: texts by
// content (4093 buckets at first), widened texts by content alone (101), line
// breaks by indentation (61).
extern opt_t<hashtable_t<string_t *, doc_t>> Omb_PP_str_hashtbl;
extern opt_t<hashtable_t<string_t *, doc_t>> Omb_PP_str_hashtbl2;
extern opt_t<hashtable_t<int, string_t>> Omb_PP_bhashtbl;
// The run's reset of the layout library: the memo tables and what stands
// for their contents (the shared empty, blank and line-break documents, the
// caches over the text and line-break tables) are dropped, to be made again on first use in
// the output form of that use.
void Omb_PP_reset_memo_tables();
extern alist_t<string_t *> Omb_PP_Empty_stringptr;
extern alist_t<link_t> Omb_PP_Empty_link;

// While one lives, the documents made (but for texts, which the memo tables
// keep, and the shared line break) are allocated in a scoped region and
// freed with it: for a caller that lays a document out and keeps nothing of
// it, so that the collector neither traces nor sweeps them.
class Omb_PP_Doc_arena {
 public:
  Omb_PP_Doc_arena();
  ~Omb_PP_Doc_arena();
  Omb_PP_Doc_arena(const Omb_PP_Doc_arena &) = delete;
  Omb_PP_Doc_arena &operator=(const Omb_PP_Doc_arena &) = delete;

 private:
  Omb_Region_scope region_;
  region_t outer_;
};

// ---------------------------------------------------------------------------
// Rendering

// d laid out at width w, all pieces joined into one new string.
string_t Omb_PP_string_of_doc(doc_t d, int w);
// d laid out at width w, each piece written to f in order.
void Omb_PP_file_of_doc(doc_t d, int w, file_t f);
// The joined string and the document's hyperlinks in order.
Omb_Core_pair<string_t, list_t<link_t>> *Omb_PP_string_and_links(doc_t d, int w);

// ---------------------------------------------------------------------------
// Documents

// The text s, memoised by content. In plain output the document writes s's own
// characters (shared, never copied); under TeX output it writes
// Omb_PP_tex_escape of s, still one column per character of s.
doc_t Omb_PP_text(string_t s);
template <std::size_t N>
inline doc_t Omb_PP_text(const char (&s)[N]) {
  return Omb_PP_text(Omb_lit(s));
}
doc_t Omb_PP_textptr(string_t *s);
// The text s counted as w columns (memoised by content alone: the first width
// wins). s is written as it is in both modes: this is how TeX markup enters.
doc_t Omb_PP_text_width(string_t s, int w);
template <std::size_t N>
inline doc_t Omb_PP_text_width(const char (&s)[N], int w) {
  return Omb_PP_text_width(Omb_lit(s), w);
}

// The shared empty text, the same empty text in its own slot, the forced line break.
doc_t Omb_PP_nil_doc();
doc_t Omb_PP_blank_doc();
doc_t Omb_PP_line_doc();
// A line break only where the text does not fit.
doc_t Omb_PP_oline_doc();

// d with the indentation raised by k; d with the indentation at the current column.
doc_t Omb_PP_nest(int k, doc_t d);
doc_t Omb_PP_tab(doc_t d);

// Concatenations.
doc_t Omb_PP_concat(doc_t d1, doc_t d2);
doc_t Omb_PP_cat(Omb_bounded<doc_t> ds);
doc_t Omb_PP_cat(std::initializer_list<doc_t> ds);
doc_t Omb_PP_cats(list_t<doc_t> ds);
doc_t Omb_PP_cats_arr(Omb_bounded<doc_t> ds);

// The choice: d1 where it fits, else d2.
doc_t Omb_PP_doc_union(doc_t d1, doc_t d2);

// Prints shrt and records a link to full.
doc_t Omb_PP_hyperlink(string_t shrt, string_t full);

// Sequences. Omb_PP_seq and Omb_PP_seql relink the cells of the list they
// are given; callers pass lists made for the call.
doc_t Omb_PP_seq(string_t sep, list_t<doc_t> l);
doc_t Omb_PP_seql(string_t sep, list_t<doc_t> l);
doc_t Omb_PP_group(string_t start, string_t stop, string_t sep, list_t<doc_t> l);
doc_t Omb_PP_egroup(string_t start, string_t stop, string_t sep, list_t<doc_t> l);
doc_t Omb_PP_groupl(string_t start, string_t stop, string_t sep, list_t<doc_t> l);

// The documents f(x) for each x, separated by sep and an optional (ppseq) or
// forced (ppseql) line break, under Omb_PP_tab. The list is not changed.
template <class T>
doc_t Omb_PP_ppseq(doc_t (*f)(T), string_t sep, list_t<T> l);
template <class T>
doc_t Omb_PP_ppseql(doc_t (*f)(T), string_t sep, list_t<T> l);

// ---------------------------------------------------------------------------
// Smaller operations

// The line-break string for indentation i.
string_t Omb_PP_nlblanks(int i);
// s in the form TeX and HEVEA print character for character in a typewriter
// face: each of # $ % & _ { } ~ ^ \ ' ` as a command or macro that prints
// it, a blank after a blank as ~ (TeX would merge them), and {} between the
// two characters of a pair -- << >> ,, (which TeX would join into one
// glyph). s itself when nothing needs it.
string_t Omb_PP_tex_escape(string_t s);
int Omb_PP_min(int a, int b);
int Omb_PP_max(int a, int b);
template <class T>
alist_t<T> Omb_PP_append(alist_t<T> a, alist_t<T> b);
template <class T>
list_t<T> Omb_PP_list_of_alist(alist_t<T> a);
// Writes the text pieces of a to f, left to right, without recursion.
void Omb_PP_dump_out(file_t f, alist_t<string_t *> a);

// ---------------------------------------------------------------------------
// Template bodies

template <class T>
alist_t<T> Omb_PP_append(alist_t<T> a, alist_t<T> b) {
  if (a->tag == 0) return b;
  if (b->tag == 0) return a;
  return Omb_new<Omb_PP_Append<T>>(Omb_PP_Alist<T>{2}, a, b);
}

template <class T>
list_t<T> Omb_PP_list_of_alist(alist_t<T> a) {
  // Walk right to left with an explicit stack, consing each element in front,
  // so that deep append lists do not deepen the call stack.
  list_t<alist_t<T>> stack = Omb_List_cons<alist_t<T>>(a, nullptr);
  list_t<T> result = nullptr;
  while (stack) {
    alist_t<T> top = stack->hd;
    stack = stack->tl;
    if (top->tag == 1) {
      result = Omb_List_cons<T>(static_cast<Omb_PP_Single<T> *>(top)->elt, result);
    } else if (top->tag == 2) {
      auto *ap = static_cast<Omb_PP_Append<T> *>(top);
      stack = Omb_List_cons<alist_t<T>>(ap->left, stack);
      stack = Omb_List_cons<alist_t<T>>(ap->right, stack);
    }
  }
  return result;
}

// The documents of f applied to each element, in order, as a reversed list:
// f runs front to back (printers may have effects), the caller builds from the end.
template <class T>
list_t<doc_t> Omb_PP_docs_rev(doc_t (*f)(T), list_t<T> l) {
  list_t<doc_t> rev = nullptr;
  for (; l; l = l->tl) rev = Omb_List_cons<doc_t>(f(l->hd), rev);
  return rev;
}

// Q(d :: rest) = cat[d, sep, brk, Q(rest)] over a reversed list of documents,
// built from the end so that long lists do not deepen the call stack.
doc_t Omb_PP_sepchain_rev(list_t<doc_t> rev, string_t sep, bool forced);

template <class T>
doc_t Omb_PP_ppseq(doc_t (*f)(T), string_t sep, list_t<T> l) {
  return Omb_PP_tab(Omb_PP_sepchain_rev(Omb_PP_docs_rev(f, l), sep, false));
}

template <class T>
doc_t Omb_PP_ppseql(doc_t (*f)(T), string_t sep, list_t<T> l) {
  return Omb_PP_tab(Omb_PP_sepchain_rev(Omb_PP_docs_rev(f, l), sep, true));
}

// Tree printer, private: the helpers that the absynpp*.cpp files share.
#pragma once

#include <initializer_list>

#include "absynpp.h"
#include "list.h"
#include "string.h"

namespace omb_absynpp {

inline opt_t<doc_t> some(doc_t d) { return Omb_new<Omb_Core_Opt<doc_t>>(d); }

// The parts' contents joined as Omb_aprintf shapes its result: the memo
// tables key a text by its whole bound, so a text joined here is the very key
// a formatted one was.
inline string_t joined(std::initializer_list<string_t> parts) { return Omb_strconcat_parts(parts); }

// A new list of f applied to each element, in order (f runs front to back).
template <class A, class F>
list_t<doc_t> map_docs(F f, list_t<A> l) {
  list_t<doc_t> first = nullptr;
  list_t<doc_t> *tail = &first;
  for (; l; l = l->tl) {
    *tail = Omb_List_cons(f(l->hd), static_cast<list_t<doc_t>>(nullptr));
    tail = &(*tail)->tl;
  }
  return first;
}

inline list_t<doc_t> docs_of(std::initializer_list<doc_t> ds) {
  list_t<doc_t> l = nullptr;
  for (const doc_t *p = ds.end(); p != ds.begin();) l = Omb_List_cons(*--p, l);
  return l;
}

// The head of an application's argument list; a missing one fails the null check.
inline type_t first_arg(Omb_Absyn_AppType *a) {
  if (a->args == nullptr) throw Omb_Null_Exception();
  return a->args->hd;
}

inline bool is_nil(doc_t d) { return d == Omb_PP_nil_doc(); }

// Restores a saved int when the scope ends.
struct Saved_int {
  int *slot;
  int saved;
  explicit Saved_int(int *s) : slot(s), saved(*s) {}
  ~Saved_int() { *slot = saved; }
};

// Forget the texts of int constants and of C names kept between calls of their printers.
void reset_int_texts();
void reset_name_texts();
// Forgets the table of a block's names kept by Omb_Absynpp_shadows.
void reset_block_names();

// Whether a is a calling-convention attribute (stdcall, cdecl, fastcall).
bool is_callconv(attribute_t a);

}  // namespace omb_absynpp

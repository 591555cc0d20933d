// Test helpers over the library's types: texts in and out of the collected heap, names, lists from braces, diagnostics of a body run apart.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "absyn.h"
#include "list.h"

// Texts: the content of a string up to its first NUL within its bound ("" for
// a null string), and a collected copy of a C++ text with its NUL.
std::string S(string_t s);
std::string S(var_t v);  // "<null>" for a null name
string_t cstr(const std::string &s);

// The text of the internal error f raises, or what happened instead.
std::string internal(const std::function<void()> &f);

// Names and qualifiers: a variable name over a collected copy, a local
// qualified name, the empty qualifier at no location.
var_t V(const char *s);
qvar_t local(const char *s);
tqual_t noq();

// Types: a fresh existential variable of kind k over the type variables of
// scope, and an unnamed parameter of type t with no qualifier.
type_t evar(opt_t<kind_t> k, list_t<tvar_t> scope = nullptr);
Omb_Absyn_funarg_t arg(type_t t);

// While alive, a setting of the library (a limit, a flag) holds the value
// given; it takes back the one it had when the record ends.
template <class T>
struct Scoped_setting {
  T &setting;
  T saved;
  Scoped_setting(T &s, T value) : setting(s), saved(s) { s = value; }
  Scoped_setting(const Scoped_setting &) = delete;
  Scoped_setting &operator=(const Scoped_setting &) = delete;
  ~Scoped_setting() { setting = saved; }
};

// A list of the elements given, in their order.
template <class T>
list_t<T> L(std::initializer_list<T> xs) {
  list_t<T> l = nullptr;
  for (auto it = xs.end(); it != xs.begin();) l = Omb_List_cons<T>(*--it, l);
  return l;
}

// While alive, the printer writes TeX, in a run of its own: the memo tables
// and punctuation keep the output form of their first use, so the run-wide
// state is reset when the TeX run starts and again when it ends.
struct TexRun {
  TexRun();
  ~TexRun();
};

// Runs body in a child process whose diagnostics point into a one-line source
// file, flushes the queued warnings, and returns its standard error with the
// source's name written as "F". The body's false answer fails the test.
std::string diagnostics(const std::function<bool()> &body);

// In a sanitizer build, whose frames are larger, the sanitizer's run time may
// see the stack's end first and report it in its own words, or the overflow
// may come where no handler can report it and the file's process dies of
// SIGSEGV (which the tool reports with the file's name); the file fails alone
// all the same. Always false in other builds.
bool sanitizer_saw_stack_end(const std::string &err);

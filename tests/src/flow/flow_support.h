// Flow analysis tests: local variables and their uses, and what a printer writes on standard error.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "absyn.h"
#include "file.h"
#include "helpers.h"

// A local variable of type t (int when none) and a use of it bound to it.
inline vardecl_t local_var(const char *name, type_t t = nullptr) {
  return Omb_Absyn_new_vardecl(0, local(name), t ? t : Omb_Absyn_sint_type, nullptr, nullptr);
}
inline exp_t use(vardecl_t vd) { return Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(vd), 0); }

// The standard error of a child run whose errors are the given texts at line 1
// of F: the first error of a run comes after an empty line.
inline std::string errs(std::initializer_list<std::string> lines) {
  std::string s = "\n";
  for (const std::string &l : lines) s += "F:1: " + l + "\n";
  return s;
}
// The printed warning queue of the given texts.
inline std::string warns(std::initializer_list<std::string> lines) {
  std::string s = "***Warnings***\n";
  for (const std::string &l : lines) s += "F:1: " + l + "\n";
  return s + "**************\n";
}

// While alive, standard error goes to a scratch file; text() is what was written so far.
class StderrCapture {
 public:
  StderrCapture() : saved_(Omb_stderr->stream), file_(std::tmpfile()) { Omb_stderr->stream = file_; }
  ~StderrCapture() {
    Omb_stderr->stream = saved_;
    std::fclose(file_);
  }
  StderrCapture(const StderrCapture &) = delete;
  StderrCapture &operator=(const StderrCapture &) = delete;
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string r;
    for (int c; (c = std::fgetc(file_)) != EOF;) r += static_cast<char>(c);
    return r;
  }

 private:
  FILE *saved_;
  FILE *file_;
};

// What f writes on standard error.
template <class F>
std::string stderr_of(F f) {
  StderrCapture cap;
  f();
  return cap.text();
}

// Documentation output: the fixed blocks, comment texts and the quoting of preprocessor command words.
#include "output.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "pp.h"
#include "string.h"

namespace {

bool shell_safe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_-+=.,/:@%", c) != nullptr;
}

}  // namespace

void Omb_dump_begin() {
  std::puts(
      "%%HEVEA \\begin{latexonly}\n"
      "\\begin{list}{}{\\setlength\\itemsep{0pt}\\setlength\\topsep{0pt}\\setlength\\leftmargin{\\parindent}"
      "\\setlength\\itemindent{-\\leftmargin}}\\item[]\\colorbox{ombdochighlight}{\\ttfamily\\begin{minipage}[b]"
      "{\\textwidth}\n"
      "%%HEVEA \\end{latexonly}\n"
      "%%HEVEA \\begin{rawhtml}<dl><dt><table><tr><td bgcolor=\"c0d0ff\">\\end{rawhtml}\n"
      "\\begin{tabbing}");
}

void Omb_dump_middle() {
  std::puts(
      "\\end{tabbing}\n"
      "%%HEVEA \\begin{latexonly}\n"
      "\\end{minipage}}\\\\\\strut\n"
      "%%HEVEA \\end{latexonly}\n"
      "%%HEVEA \\begin{rawhtml}</td></tr></table><dd>\\end{rawhtml}");
}

void Omb_dump_end() {
  std::puts(
      "%%HEVEA \\begin{latexonly}\n"
      "\\end{list}\\smallskip\n"
      "%%HEVEA \\end{latexonly}\n"
      "%%HEVEA \\begin{rawhtml}</dl>\\end{rawhtml}");
}

namespace {
// For each '[' of the first n characters of t, the index of the ']' that
// closes its span (the first after which as many ']' as '[' have been seen
// since it), or n when the text ends first; one pass, so that a comment full
// of unclosed brackets costs no more than any other.
std::vector<std::size_t> span_ends(string_t t, std::size_t n) {
  std::vector<std::size_t> end(n, n), open;
  for (std::size_t i = 0; i < n; ++i) {
    if (t.curr[i] == '[') {
      open.push_back(i);
    } else if (t.curr[i] == ']' && !open.empty()) {
      end[open.back()] = i;
      open.pop_back();
    }
  }
  return end;
}
}  // namespace

void Omb_pr_comment(file_t f, string_t t) {
  std::size_t n = Omb_strlen(t);
  if (n == 0) return;
  // A missing stream fails as the first output fails: the opening of a code
  // span, or the first character.
  if (f == nullptr || f->stream == nullptr) {
    if (t.curr[0] == '[' && span_ends(t, n)[0] < n) Omb_fputs("\\texttt{", f);
    Omb_fputc(t.curr[0], f);
  }
  // The text between code spans is written a run at a time; most comments
  // hold no span and are written whole.
  std::size_t run = 0;
  auto write_run = [&](std::size_t upto) {
    if (upto > run) std::fwrite(t.curr + run, 1, upto - run, f->stream);
  };
  if (std::memchr(t.curr, '[', n) == nullptr) {
    write_run(n);
    return;
  }
  std::vector<std::size_t> end = span_ends(t, n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t close = t.curr[i] == '[' ? end[i] : n;
    if (close == n) continue;
    write_run(i);
    // The span is code: its characters in the form TeX prints as they are.
    string_t code = Omb_Core_new_string(static_cast<unsigned>(close - i));
    std::memcpy(code.curr, t.curr + i + 1, close - i - 1);
    Omb_fputs("\\texttt{", f);
    Omb_fputs(Omb_PP_tex_escape(code), f);
    Omb_fputc('}', f);
    i = close;
    run = close + 1;
  }
  write_run(n);
}

bool Omb_is_other_special(char c) {
  return c != '\0' && std::strchr("\t\n \"&();<>\\^|", c) != nullptr;
}

string_t Omb_sh_escape_string(string_t s) {
  std::size_t n = Omb_strlen(s), quotes = 0;
  bool safe = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (s.curr[i] == '\'') ++quotes;
    if (!shell_safe(s.curr[i])) safe = false;
  }
  if (safe) return s;
  // 'text' with every ' written as '\'' (close, escaped quote, reopen).
  string_t out = Omb_Core_new_string(static_cast<unsigned>(n + 3 * quotes + 3));
  char *p = out.curr;
  *p++ = '\'';
  for (std::size_t i = 0; i < n; ++i) {
    if (s.curr[i] == '\'') {
      std::memcpy(p, "'\\''", 4);
      p += 4;
    } else {
      *p++ = s.curr[i];
    }
  }
  *p++ = '\'';
  return out;
}

string_t *Omb_sh_escape_stringptr(string_t *s) { return Omb_new<string_t>(Omb_sh_escape_string(*s)); }

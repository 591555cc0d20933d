// Documentation output: the fixed blocks and comment texts.
#include "output.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "pp.h"
#include "string.h"

namespace {

// A fixed block and its line end, as puts writes it, its length known at compile time.
template <std::size_t N>
void put_block(const char (&text)[N]) {
  std::fwrite(text, 1, N - 1, stdout);
  std::fputc('\n', stdout);
}

}  // namespace

void Omb_dump_begin() {
  put_block(
      "%%HEVEA \\begin{latexonly}\n"
      "\\begin{ombdocdecl}\n"
      "%%HEVEA \\end{latexonly}\n"
      "%%HEVEA \\begin{rawhtml}<dl><dt><table><tr><td bgcolor=\"c0d0ff\">\\end{rawhtml}\n"
      "\\begin{tabbing}");
}

void Omb_dump_middle() {
  put_block(
      "\\end{tabbing}\n"
      "%%HEVEA \\begin{latexonly}\n"
      "\\ombdoccomment\n"
      "%%HEVEA \\end{latexonly}\n"
      "%%HEVEA \\begin{rawhtml}</td></tr></table><dd>\\end{rawhtml}");
}

void Omb_dump_end() {
  put_block(
      "%%HEVEA \\begin{latexonly}\n"
      "\\end{ombdocdecl}\n"
      "%%HEVEA \\end{latexonly}\n"
      "%%HEVEA \\begin{rawhtml}</dl>\\end{rawhtml}");
}

namespace {
// For each '[' of the first n characters of t, end[i] is the index of the
// ']' that closes its span (the first after which as many ']' as '[' have
// been seen since it), or n when the text ends first; open is room for n
// indices. One pass, so that a comment full of unclosed brackets costs no
// more than any other.
void span_ends(const char *t, std::size_t n, std::size_t *end, std::size_t *open) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] == '[') {
      end[i] = n;
      open[depth++] = i;
    } else if (t[i] == ']' && depth > 0) {
      end[open[--depth]] = i;
    }
  }
}

// Room for the span table of a comment: on the stack for the usual short
// comment, else on the heap (plain indices, no collected pointers).
class Span_table {
 public:
  explicit Span_table(std::size_t n) {
    if (n > small_n) {
      big_.resize(2 * n);
      end_ = big_.data();
      open_ = big_.data() + n;
    }
  }
  std::size_t *end() { return end_; }
  std::size_t *open() { return open_; }

 private:
  static constexpr std::size_t small_n = 256;
  std::size_t small_[2 * small_n];
  std::size_t *end_ = small_, *open_ = small_ + small_n;
  std::vector<std::size_t> big_;
};
}  // namespace

void Omb_pr_comment(file_t f, string_t t) {
  std::size_t n = Omb_strlen(t);
  if (n == 0) return;
  // A missing stream fails as the first output fails: the opening of a code
  // span, or the first character.
  if (f == nullptr || f->stream == nullptr) {
    if (t.curr[0] == '[') {
      Span_table spans(n);
      span_ends(t.curr, n, spans.end(), spans.open());
      if (spans.end()[0] < n) Omb_fputs("\\texttt{", f);
    }
    Omb_fputc(t.curr[0], f);
  }
  // The text between code spans is written a run at a time; most comments
  // hold no span and are written whole.
  FILE *out = f->stream;
  std::size_t run = 0;
  auto write_run = [&](std::size_t upto) {
    if (upto > run) std::fwrite(t.curr + run, 1, upto - run, out);
  };
  if (std::memchr(t.curr, '[', n) == nullptr) {
    write_run(n);
    return;
  }
  Span_table spans(n);
  span_ends(t.curr, n, spans.end(), spans.open());
  const std::size_t *end = spans.end();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t close = t.curr[i] == '[' ? end[i] : n;
    if (close == n) continue;
    write_run(i);
    // The span is code: its characters in the form TeX prints as they are,
    // escaped from the comment's own bytes (the text holds no NUL before n).
    string_t code{t.curr + i + 1, t.curr + i + 1, t.curr + close};
    string_t shown = Omb_PP_tex_escape(code);
    std::fwrite("\\texttt{", 1, 8, out);
    std::fwrite(shown.curr, 1, Omb_strlen(shown), out);
    std::fputc('}', out);
    i = close;
    run = close + 1;
  }
  write_run(n);
}

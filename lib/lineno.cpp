// Lineno: offsets in a file resolved, through its line markers, to logical file, line, line text and column.
#include "lineno.h"

#include <gc/gc_allocator.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "list.h"
#include "string.h"

namespace {

// A fresh copy of s's text up to its first NUL (or its bound), NUL-terminated.
string_t copy_string(string_t s) {
  std::size_t bound = s.size();
  std::size_t n = bound ? strnlen(s.curr, bound) : 0;
  string_t c = Omb_Core_new_string(static_cast<unsigned>(n + 1));
  if (n) std::memcpy(c.curr, s.curr, n);
  return c;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// Writes the n bytes of a marker's quoted name from `from` to `to` with their
// escapes undone, as in a C string: \ooo (one to three octal digits), \n,
// \r, \t, \a, \b, \f, \v, and a backslash before any other byte stands for
// that byte (\\ and \" among them). Returns the length written, at most n.
std::size_t unescape(const char *from, std::size_t n, char *to) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = from[i];
    if (c != '\\' || i + 1 == n) {
      to[k++] = c;
      continue;
    }
    c = from[++i];
    if (is_octal(c)) {
      unsigned v = 0;
      for (int d = 0; d < 3 && i < n && is_octal(from[i]); ++d, ++i) v = v * 8 + static_cast<unsigned>(from[i] - '0');
      --i;
      to[k++] = static_cast<char>(v);
      continue;
    }
    switch (c) {
      case 'n': c = '\n'; break;
      case 'r': c = '\r'; break;
      case 't': c = '\t'; break;
      case 'a': c = '\a'; break;
      case 'b': c = '\b'; break;
      case 'f': c = '\f'; break;
      case 'v': c = '\v'; break;
      default: break;
    }
    to[k++] = c;
  }
  return k;
}

constexpr std::size_t prefetch_ahead = 8;

// The number of the line after one numbered n: a marker may set any int, and
// counting on from the largest one wraps around rather than overflowing.
int next_line(int n) { return static_cast<int>(static_cast<unsigned>(n) + 1u); }

// The numbering after a line: the one its marker d sets, else the next line
// of the same file.
void number_after(const Omb_Lineno_Linedef *d, string_t &source, int &line) {
  if (d) {
    source = d->fname;
    line = d->line;
  } else {
    line = next_line(line);
  }
}

// The places of l in offset order, stable, as (offset, record) pairs in one
// array, so that neither sorting nor filling chases list cells or places:
// both are read once, in list order. The array lives in the collected heap
// and is scanned, so it keeps the records alive.
using sorted_places = std::vector<std::pair<int, lineno_pos_t>, gc_allocator<std::pair<int, lineno_pos_t>>>;

sorted_places sorted_copy(list_t<Omb_Lineno_place_t> l) {
  sorted_places v;
  for (; l; l = l->tl) v.emplace_back(l->hd->f0, l->hd->f1);
  // Offsets compare as numbers; unlike a wrapping difference, this order
  // stays consistent for any pair of offsets.
  std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  return v;
}

// The file read under another name, and where it is read; null when none.
string_t redirected_name, redirected_path;

string_t path_to_read(string_t filename) {
  if (!redirected_name.is_null() && Omb_strcmp(filename, redirected_name) == 0) return redirected_path;
  return filename;
}

}  // namespace

void Omb_Lineno_redirect(string_t name, string_t path) {
  redirected_name = name;
  redirected_path = path;
}

file_t (*Omb_Lineno_open_redirected)(string_t path) = nullptr;

namespace {

file_t open_to_read(string_t filename) {
  if (Omb_Lineno_open_redirected != nullptr && !redirected_name.is_null() && Omb_strcmp(filename, redirected_name) == 0)
    return Omb_Lineno_open_redirected(redirected_path);
  return Omb_file_open(path_to_read(filename), Omb_lit("r"));
}

}  // namespace

void Omb_Lineno_redirect_end() { redirected_name = redirected_path = string_t(); }

int Omb_Lineno_token(lexbuf_t lb) { return Omb_Lineno_token_rec(lb, Omb_Lineno_token_start); }

int Omb_Lineno_token_rec(lexbuf_t lb, int state) {
  switch (Omb_Lineno_token_rule(lb, state)) {
    case Omb_Lineno_token_rule_marker: return Omb_Lineno_LINEDEF;
    case Omb_Lineno_token_rule_ordinary: return Omb_Lineno_NEXTLINE;
    case Omb_Lineno_token_rule_last: return Omb_Lineno_END;
  }
  throw Omb_Core_Impossible(Omb_lit("Lineno: the line scanner returned no rule of its set"));
}

Omb_Lineno_Linedef *Omb_Lineno_parse_linedef(string_t line) {
  try {
    std::size_t bound = line.size();
    std::size_t n = bound ? strnlen(line.curr, bound) : 0;
    const char *p = line.curr;
    std::size_t i = 0;
    while (i < n && !is_digit(p[i])) ++i;
    if (i == n) return nullptr;
    // The digit run read as "%d" reads it: the value wraps to an int.
    unsigned long long v = 0;
    for (; i < n && is_digit(p[i]); ++i) {
      unsigned d = static_cast<unsigned>(p[i] - '0');
      v = v > (~0ULL - d) / 10 ? ~0ULL : v * 10 + d;
    }
    int number = static_cast<int>(static_cast<unsigned>(v));
    while (i < n && p[i] != '"') ++i;
    if (i == n) return nullptr;
    std::size_t from = ++i;
    // The name runs to the first quote that no backslash escapes.
    bool escaped = false;
    for (; i < n && (escaped || p[i] != '"'); ++i) escaped = !escaped && p[i] == '\\';
    if (i == n) return nullptr;
    string_t name = Omb_Core_new_string(static_cast<unsigned>(i - from + 1));
    std::size_t len = unescape(p + from, i - from, name.curr);
    name.last_plus_one = name.curr + len + 1;
    return Omb_new<Omb_Lineno_Linedef>(name, number);
  } catch (const Omb_Exn &) {
    return nullptr;
  }
}

int Omb_Lineno_place_cmp(Omb_Lineno_place_t a, Omb_Lineno_place_t b) { return Omb_Core_intcmp(a->f0, b->f0); }

void Omb_Lineno_poss_of_abss(string_t filename, list_t<Omb_Lineno_place_t> places) {
  sorted_places todo = sorted_copy(places);
  std::size_t next = 0;
  file_t f = open_to_read(filename);
  try {
    lexbuf_t lb = Omb_Lexing_from_file(f);
    string_t source = filename;
    int line = 1;
    while (next < todo.size()) {
      // Skip whole lines before the first remaining place, applying markers.
      // Only lines that hold a place or a marker are copied out of the buffer.
      int kind, end;
      for (;;) {
        kind = Omb_Lineno_token(lb);
        end = Omb_Lexing_lexeme_end(lb);
        if (kind == Omb_Lineno_END || todo[next].first < end) break;
        if (kind == Omb_Lineno_LINEDEF) {
          if (Omb_Lineno_Linedef *d = Omb_Lineno_parse_linedef(Omb_Lexing_lexeme(lb))) {
            source = d->fname;
            line = d->line;
            continue;
          }
        }
        line = next_line(line);
      }
      string_t text = Omb_Lexing_lexeme(lb);
      int start = Omb_Lexing_lexeme_start(lb);
      for (; next < todo.size() && (kind == Omb_Lineno_END || todo[next].first < end); ++next) {
        // Records lie anywhere in the heap, in no order of their offsets:
        // asking for one a few places ahead hides the wait for memory.
        if (next + prefetch_ahead < todo.size()) __builtin_prefetch(todo[next + prefetch_ahead].second, 1);
        lineno_pos_t p = todo[next].second;
        p->logical_file = copy_string(source);
        p->line = text;
        p->line_no = line;
        // Counted from the line's start rather than from the length of its
        // text, so that a NUL byte inside the line does not shift the column.
        int col = todo[next].first - start;
        p->col = col < 0 ? 0 : col;
      }
      // A marker line that holds a place gives that place the numbering in
      // force before it, and still numbers the lines after it.
      number_after(kind == Omb_Lineno_LINEDEF ? Omb_Lineno_parse_linedef(text) : nullptr, source, line);
    }
  } catch (...) {
    Omb_fclose(f);
    throw;
  }
  Omb_file_close(f);
}

namespace {

// The lines of a stream, each with its line end, read a block at a time: a
// line ends at a newline, a carriage return and newline, or a lone carriage
// return, as the scanner's rules have it; the text after the last line end
// is the last line, which the end of input closes.
class Line_reader {
 public:
  explicit Line_reader(FILE *in) : in_(in), buf_(std::size_t{1} << 16) {}

  // Passes at once the whole lines of what was read that end within the
  // next room bytes, up to the first that starts with '#' (it may be a
  // marker) or holds a carriage return; answers their bytes and lines.
  std::size_t skip_plain(long long room, unsigned *lines) {
    *lines = 0;
    if (room <= 0 || at_ == filled_) return 0;
    find_cr();
    std::size_t limit = filled_ - at_;
    if (static_cast<unsigned long long>(room) < limit) limit = static_cast<std::size_t>(room);
    if (cr_ - at_ < limit) limit = cr_ - at_;
    const char *p = buf_.data() + at_;
    // A '#' that starts a line ends the stretch before its line.
    for (const char *h = p; (h = static_cast<const char *>(std::memchr(h, '#', limit - (h - p)))) != nullptr; ++h) {
      if (h == p || h[-1] == '\n') {
        limit = static_cast<std::size_t>(h - p);
        break;
      }
    }
    const char *last = static_cast<const char *>(memrchr(p, '\n', limit));
    if (last == nullptr) return 0;
    const std::size_t n = static_cast<std::size_t>(last + 1 - p);
    unsigned count = 0;
    for (std::size_t i = 0; i < n; ++i) count += p[i] == '\n';
    *lines = count;
    at_ += n;
    return n;
  }

  // The next line: its text and length (line end included), false for the
  // last one. The text stays valid until the next call.
  bool next(const char **text, std::size_t *len) {
    for (;;) {
      const char *base = buf_.data(), *p = base + at_, *end = base + filled_;
      find_cr();
      const char *cr = base + cr_;
      const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(cr - p)));
      const char *e = nl ? nl + 1 : nullptr;
      if (!nl && cr < end) {
        e = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
        // A carriage return at the end of what was read may be the first
        // half of a carriage return and newline.
        if (e == end && !eof_) e = nullptr;
      }
      if (e) {
        *text = p;
        *len = static_cast<std::size_t>(e - p);
        at_ += *len;
        return true;
      }
      if (eof_) {
        *text = p;
        *len = static_cast<std::size_t>(end - p);
        at_ = filled_;
        return false;
      }
      refill();
    }
  }

 private:
  static constexpr std::size_t unknown = ~std::size_t{0};

  // Carriage returns are rare: where the next one is, is looked up once and
  // kept until the lines pass it.
  void find_cr() {
    if (cr_ != unknown && cr_ >= at_) return;
    const void *cr = std::memchr(buf_.data() + at_, '\r', filled_ - at_);
    cr_ = cr ? static_cast<std::size_t>(static_cast<const char *>(cr) - buf_.data()) : filled_;
  }

  // Keeps the unfinished line at the front, grows the buffer when that line
  // fills it, and reads more after it.
  void refill() {
    std::size_t keep = filled_ - at_;
    if (at_ > 0 && keep > 0) std::memmove(buf_.data(), buf_.data() + at_, keep);
    at_ = 0;
    filled_ = keep;
    cr_ = unknown;
    if (filled_ == buf_.size()) buf_.resize(buf_.size() * 2);
    std::size_t got = std::fread(buf_.data() + filled_, 1, buf_.size() - filled_, in_);
    filled_ += got;
    if (got == 0) eof_ = true;
  }

  FILE *in_;
  std::vector<char> buf_;  // pointer-free bytes
  std::size_t at_ = 0, filled_ = 0;
  std::size_t cr_ = unknown;  // the first carriage return at or after at_, filled_ for none
  bool eof_ = false;
};

// Whether a line is a marker line: a hash, blanks, a digit.
bool marker_line(const char *p, std::size_t n) {
  if (n == 0 || p[0] != '#') return false;
  std::size_t i = 1;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  return i < n && is_digit(p[i]);
}

}  // namespace

class Omb_Lineno_Line_cursor::Reader : public Line_reader {
 public:
  using Line_reader::Line_reader;
};

void Omb_Lineno_Line_cursor::open() {
  file_ = open_to_read(filename_);
  try {
    reader_ = new Reader(file_->stream);
  } catch (...) {
    Omb_fclose(file_);
    file_ = nullptr;
    throw;
  }
  source_ = filename_;
  line_ = 1;
  end_ = 0;
  read_ = last_ = false;
}

void Omb_Lineno_Line_cursor::close(bool checked) {
  delete reader_;
  reader_ = nullptr;
  file_t f = file_;
  file_ = nullptr;
  if (f == nullptr) return;
  if (checked)
    Omb_file_close(f);
  else
    Omb_fclose(f);
}

Omb_Lineno_Line Omb_Lineno_Line_cursor::line_of(int offset) {
  if (read_ && offset < end_ - static_cast<long long>(at_len_)) {
    // Before the line read last: read again from the start.
    close(false);
  }
  if (file_ == nullptr) open();
  while (!read_ || (!last_ && offset >= end_)) {
    if (read_) {
      // A marker applies after the line that holds it, whether or not a place lies in it.
      number_after(marker_, source_, line_);
    }
    // The plain lines before the offset are counted, not split.
    unsigned plain;
    end_ += static_cast<long long>(reader_->skip_plain(offset - end_, &plain));
    line_ = static_cast<int>(static_cast<unsigned>(line_) + plain);
    const char *text;
    std::size_t len;
    last_ = !reader_->next(&text, &len);
    at_len_ = len;
    end_ += static_cast<long long>(len);
    at_ = {source_, line_};
    read_ = true;
    marker_ = !last_ && marker_line(text, len)
                  ? Omb_Lineno_parse_linedef(
                        string_t{const_cast<char *>(text), const_cast<char *>(text), const_cast<char *>(text) + len})
                  : nullptr;
  }
  return at_;
}

void Omb_Lineno_lines_of_abss(string_t filename, const int *offsets, std::size_t n, Omb_Lineno_Line *out) {
  // The offsets' indices in offset order, stable; usually already so.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  if (!std::is_sorted(offsets, offsets + n))
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
  if (n == 0) {
    // The file is opened all the same: one that cannot be read fails alike.
    Omb_file_close(open_to_read(filename));
    return;
  }
  Omb_Lineno_Line_cursor cursor(filename);
  for (std::size_t i = 0; i < n; ++i) out[order[i]] = cursor.line_of(offsets[order[i]]);
  cursor.finish();
}

lineno_pos_t Omb_Lineno_pos_of_abs(string_t filename, int abs) {
  lineno_pos_t p = Omb_new<Omb_Lineno_Pos>(Omb_lit(""), Omb_Core_new_string(0), 0, 0);
  auto *place = Omb_new<Omb_Core_pair<int, lineno_pos_t>>(abs, p);
  Omb_Lineno_poss_of_abss(filename, Omb_List_list<Omb_Lineno_place_t>(place));
  return p;
}

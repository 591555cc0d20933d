// The documentation tool: reads the command line, documents each file in order and reports the files it could not.
#include "ombdoc.h"

#include <fcntl.h>
#include <gc/gc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "absyn.h"
#include "absynpp.h"
#include "arg.h"
#include "comment.h"
#include "filename.h"
#include "lexing.h"
#include "lineno.h"
#include "list.h"
#include "output.h"
#include "parse.h"
#include "parsefile.h"
#include "pp.h"
#include "preprocess.h"
#include "printf.h"
#include "run.h"
#include "string.h"
#include "warn.h"

list_t<string_t *> Omb_ombdoc_files = nullptr;

namespace {

// True once anything of the run failed or an error was reported: the exit status is then 1.
bool any_failed = false;
// True once standard output could not be written: the run stops there.
bool output_lost = false;

// Reports a file that could not be documented, in the form "ombdoc: NAME: WHY".
// It takes nothing of the collected heap, which may be the very thing the
// file exhausted.
void fail_file(string_t name, const std::string &why) {
  any_failed = true;
  Omb_fflush(Omb_stdout);
  Omb_fputs("ombdoc: ", Omb_stderr);
  Omb_fputs(name, Omb_stderr);
  Omb_fputs(": ", Omb_stderr);
  Omb_fputs(why.c_str(), Omb_stderr);
  Omb_fputs("\n", Omb_stderr);
  Omb_fflush(Omb_stderr);
}

// The collector's own warning handler, to which every other warning goes.
GC_warn_proc collector_warn = nullptr;

// Set while the heap is grown ahead of a parse: a growth the machine cannot
// give is no fault, and the collector's warning about it is dropped.
bool growing_ahead = false;

void drop_blacklist_warnings(char *msg, GC_word arg) {
  static const char blacklisted[] = "Needed to allocate blacklisted block";
  if (std::strncmp(msg, blacklisted, sizeof blacklisted - 1) == 0) return;
  if (growing_ahead) return;
  if (collector_warn) collector_warn(msg, arg);
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

void Omb_set_width(int) {}
void Omb_add_other(string_t s) {
  Omb_ombdoc_files = Omb_new<Omb_List_List<string_t *>>(Omb_new<string_t>(s), Omb_ombdoc_files);
}
namespace {
// The index of the word "--" that ended the options, or -1.
int options_ended_at = -1;
}  // namespace

// A dash word that is no option is unknown, except "--": it ends the
// options, and every later word names a file. The parse is made to stop at
// it, and the later words are taken once it has returned.
bool Omb_no_other(string_t s) {
  if (Omb_strcmp(s, Omb_lit("--")) != 0) return false;
  options_ended_at = Omb_Arg_current;
  int n = static_cast<int>(Omb_Arg_args.size());
  if (n > 0 && Omb_Arg_args[n - 1].is_null()) --n;
  Omb_Arg_current = n - 1;
  return true;
}

// ---------------------------------------------------------------------------
// Positions

lineno_pos_t Omb_new_pos() { return Omb_new<Omb_Lineno_Pos>(Omb_lit(""), Omb_lit(""), 0, 0); }
Omb_Lineno_place_t Omb_start2pos(int start) { return Omb_new<Omb_Core_pair<int, lineno_pos_t>>(start, Omb_new_pos()); }
int Omb_decl2start(decl_t d) { return d->loc; }
int Omb_lineno(lineno_pos_t p) { return p->line_no; }

list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> Omb_this_file(string_t file,
                                                            list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> pds) {
  list_t<Omb_Core_pair<lineno_pos_t, decl_t> *> kept = nullptr;
  for (; pds; pds = pds->tl)
    if (Omb_strcmp(pds->hd->f0->logical_file, file) == 0)
      kept = Omb_new<Omb_List_List<Omb_Core_pair<lineno_pos_t, decl_t> *>>(pds->hd, kept);
  return Omb_List_imp_rev(kept);
}

// ---------------------------------------------------------------------------
// Flattening: namespace, using and extern "C" blocks give way to their members, recursively.

list_t<decl_t> Omb_flatten_decls(list_t<decl_t> ds) {
  list_t<decl_t> out = nullptr;
  // A stack of the lists still to walk, innermost first, so that nesting
  // depth costs no recursion.
  list_t<list_t<decl_t>> pending = Omb_new<Omb_List_List<list_t<decl_t>>>(ds, nullptr);
  while (pending) {
    list_t<decl_t> &here = pending->hd;
    if (here == nullptr) {
      pending = pending->tl;
      continue;
    }
    decl_t d = here->hd;
    here = here->tl;
    list_t<decl_t> members = nullptr;
    bool block = true;
    switch (d->r->tag) {
      case Omb_Absyn_Namespace_d::tag_value: members = static_cast<Omb_Absyn_Namespace_d *>(d->r)->decls; break;
      case Omb_Absyn_Using_d::tag_value: members = static_cast<Omb_Absyn_Using_d *>(d->r)->decls; break;
      case Omb_Absyn_ExternC_d::tag_value: members = static_cast<Omb_Absyn_ExternC_d *>(d->r)->decls; break;
      case Omb_Absyn_ExternCinclude_d::tag_value:
        members = static_cast<Omb_Absyn_ExternCinclude_d *>(d->r)->decls;
        break;
      default: block = false;
    }
    if (block) {
      pending = Omb_new<Omb_List_List<list_t<decl_t>>>(members, pending);
    } else {
      out = Omb_new<Omb_List_List<decl_t>>(d, out);
    }
  }
  return Omb_List_imp_rev(out);
}

// ---------------------------------------------------------------------------
// Pairing and output

void Omb_dumpdecl(decl_t d, string_t comment) {
  Omb_dump_begin();
  {
    // The declaration's documents are dropped as soon as it is laid out, and
    // its text goes straight from the layout's buffer to the output: no
    // string of it is made. A layout's texts hold no NUL, so this writes what
    // writing the joined string would.
    Omb_PP_Doc_arena arena;
    Omb_PP_file_of_doc(Omb_Absynpp_decl2doc(d), 50, Omb_stdout);
  }
  Omb_dump_middle();
  Omb_pr_comment(Omb_stdout, comment);
  Omb_fputc('\n', Omb_stdout);
  Omb_dump_end();
}

namespace {

using line_decl_t = Omb_Core_pair<int, decl_t> *;
using line_comment_t = Omb_Core_pair<int, comment_t> *;

// Pairs declarations, given one at a time in file order with their lines,
// with the comments in scan order, and prints each pair as it is found: a
// declaration documented by the first attached comment on or after its line
// and before the next declaration's, the free-standing comments met on the
// way, for as long as both declarations and comments are left. It holds no
// more than the declaration whose successor is still to come.
class Pairing {
 public:
  explicit Pairing(list_t<line_comment_t> comments) : comments_(comments) {}

  void add(int line, decl_t d) {
    if (decl_ != nullptr) advance(true, line);
    line_ = line;
    decl_ = d;
  }
  // No declaration follows the last one added.
  void finish() {
    if (decl_ != nullptr) advance(false, 0);
    decl_ = nullptr;
  }

 private:
  // Runs the pairing until the declaration held is passed or printed: the
  // next one (on line next_line, when has_next) then takes its place.
  void advance(bool has_next, int next_line) {
    while (comments_) {
      const int cline = comments_->hd->f0;
      comment_t c = comments_->hd->f1;
      if (c->kind == 1) {
        Omb_pr_comment(Omb_stdout, c->text);
        Omb_fputc('\n', Omb_stdout);
        comments_ = comments_->tl;
      } else if (cline < line_) {
        comments_ = comments_->tl;
      } else if (has_next && next_line < cline) {
        return;
      } else {
        // The declaration goes before the comment moves on: a failure to
        // print it leaves the pairing where it was.
        Omb_dumpdecl(decl_, c->text);
        comments_ = comments_->tl;
        bound_memo();
        return;
      }
    }
  }

  // The layout library keeps a document for every text it was given, for
  // the rest of the run: on a file of many names, that is most of what a
  // run holds. Its tables are emptied after each so many declarations; a
  // text's document is made again the same from its content.
  void bound_memo() {
    if (++printed_ % memo_span == 0) Omb_PP_reset_memo_tables();
  }
  static constexpr int memo_span = 2048;

  list_t<line_comment_t> comments_;
  int line_ = 0;
  decl_t decl_ = nullptr;
  int printed_ = 0;
};

// What stopped the documentation of a file while its declarations were
// taken from the parse: nothing, the collector's memory, or an internal
// error; reported once the parse is over, as when it was met after it.
enum class Stop { none, out_of_memory, internal };

// The input's own declarations located and paired as the parse gives them:
// those whose logical file is the input, byte for byte, each with its line.
// It holds collected pointers and lives on the stack of the file's documentation.
class Locating {
 public:
  Locating(string_t out, string_t in, list_t<line_comment_t> comments)
      : in_(in), out_(out), lines_(out), pairing_(comments) {}

  // Locates the declarations of ds (their blocks flattened) and pairs them;
  // once printing has stopped, they are still located, since a failure to
  // locate one wins over a failure to print one before it.
  void add(list_t<decl_t> ds) {
    for (list_t<decl_t> l = Omb_flatten_decls(ds); l; l = l->tl) {
      decl_t d = l->hd;
      const Omb_Lineno_Line at = lines_.line_of(Omb_decl2start(d));
      located_ = true;
      // The offsets after one marker share its name: each name is compared once.
      if (at.logical_file.curr != last_file_.curr || at.logical_file.last_plus_one != last_file_.last_plus_one) {
        last_file_ = at.logical_file;
        last_kept_ = Omb_strcmp(at.logical_file, in_) == 0;
      }
      if (!last_kept_ || print_stop != Stop::none) continue;
      try {
        pairing_.add(at.line_no, d);
      } catch (const Omb_Bad_alloc &) {
        print_stop = Stop::out_of_memory;
      } catch (const std::bad_alloc &) {
        print_stop = Stop::out_of_memory;
      } catch (const Omb_Exn &) {
        print_stop = Stop::internal;
      }
    }
  }
  // Ends the declarations: the file read for their lines is closed (opened
  // first when none was located, as reading no line still opens it), and
  // the last one is paired.
  void finish_locating() {
    if (!located_) Omb_Lineno_lines_of_abss(out_, nullptr, 0, nullptr);
    lines_.finish();
  }
  void finish_pairing() {
    if (print_stop == Stop::none) pairing_.finish();
  }

  Stop print_stop = Stop::none;  // the failure that stopped the printing

 private:
  string_t in_, out_;
  Omb_Lineno_Line_cursor lines_;
  Pairing pairing_;
  string_t last_file_;
  bool last_kept_ = false;
  bool located_ = false;
};

// The file's locating while its parse hands declarations over, and what
// stopped that locating (a failure of the parse's taker).
Locating *taking_into = nullptr;
Stop locate_stop = Stop::none;

void take_decls(list_t<decl_t> ds) {
  if (taking_into == nullptr || locate_stop != Stop::none) return;
  try {
    taking_into->add(ds);
  } catch (const Omb_Bad_alloc &) {
    locate_stop = Stop::out_of_memory;
  } catch (const std::bad_alloc &) {
    locate_stop = Stop::out_of_memory;
  } catch (const Omb_Exn &) {
    locate_stop = Stop::internal;
  }
}

// Reports a stop as the handler of the file's documentation reports it.
void report_stop(string_t filename, Stop stop) {
  fail_file(filename,
            stop == Stop::out_of_memory ? "out of memory" : "stopped by an internal error, file not documented");
}

// The input, opened once before it is preprocessed, and what it was then:
// its comments are read from this descriptor, and a file found changed once
// they are read (written to, or replaced under its name) is not documented,
// since the preprocessor may have read other bytes than the comment scanner.
struct Input {
  int fd = -1;
  struct stat seen {};
};

bool same_time(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether the input is still the file it was when opened, byte for byte as
// far as the system can tell.
bool unchanged(string_t name, const Input &in) {
  struct stat now {
  }, there{};
  if (fstat(in.fd, &now) != 0 || stat(Omb_plain_string(name).c_str(), &there) != 0) return false;
  return now.st_size == in.seen.st_size && same_time(now.st_mtim, in.seen.st_mtim) &&
         same_time(now.st_ctim, in.seen.st_ctim) && there.st_dev == in.seen.st_dev && there.st_ino == in.seen.st_ino;
}

// The (line, comment) pairs of the input file, in scan order; false, with
// the reason, when the file cannot be read. Whether it changed while it was
// read is asked once the parse is over too (unchanged).
bool scan_comments(string_t in, const Input &input, list_t<line_comment_t> *result, std::string *why) {
  const int fd = lseek(input.fd, 0, SEEK_SET) == 0 ? dup(input.fd) : -1;
  FILE *stream = fd < 0 ? nullptr : fdopen(fd, "r");
  if (stream == nullptr) {
    if (fd >= 0) close(fd);
    *why = "cannot open the file to read its comments";
    return false;
  }
  file_t f = Omb_new<Omb___cycFILE>(stream);
  lexbuf_t lb = Omb_Lexing_from_file(f);
  list_t<comment_at_t> found = nullptr;
  std::vector<int> starts;
  while (comment_at_t c = Omb_token(lb)) {
    found = Omb_List_cons<comment_at_t>(c, found);
    starts.push_back(c->f0);
  }
  Omb_fclose(f);
  found = Omb_List_imp_rev(found);
  auto *lines = static_cast<Omb_Lineno_Line *>(Omb_Runtime_gc_malloc(sizeof(Omb_Lineno_Line) * (starts.size() + 1)));
  Omb_Lineno_lines_of_abss(in, starts.data(), starts.size(), lines);
  // The scanned pairs are made for this list: each offset gives way to its line.
  std::size_t i = 0;
  for (auto l = found; l; l = l->tl, ++i) l->hd->f0 = lines[i].line_no;
  *result = found;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Documenting one file

namespace {

// Opens the input, which must be a regular file that can be read; reported
// when it is not. It is opened without waiting, so that a FIFO cannot hold
// the run.
bool open_input(string_t name, Input *in) {
  const std::string path = Omb_plain_string(name);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fail_file(name, std::string("cannot be read: ") + std::strerror(errno));
    return false;
  }
  bool regular = fstat(fd, &in->seen) == 0 && S_ISREG(in->seen.st_mode);
  if (!regular) {
    close(fd);
    fail_file(name, "not a regular file");
    return false;
  }
  in->fd = fd;
  return true;
}

// Standard output held for one file: everything written while it lives, by
// the C library's stdout and by Omb_stdout alike, goes to a private stream
// and reaches the real standard output only through write_out, once the file
// is done. A file that fails writes nothing. The stream is an unnamed file
// in the scratch file's folder, so that a large output costs the process no
// memory; where no such file can be made it is a memory stream.
class Held_output {
 public:
  explicit Held_output(const std::string &scratch) {
    std::fflush(stdout);
    real_ = stdout;
    open_file(scratch.substr(0, scratch.rfind('/')));
    if (held_ == nullptr) {
      held_ = open_memstream(&buf_, &len_);
      if (held_ == nullptr) throw std::bad_alloc();
    }
    stdout = held_;
    Omb_stdout->stream = held_;
  }
  ~Held_output() {
    release();
    if (fd_ >= 0) ::close(fd_);
    std::free(buf_);
  }
  Held_output(const Held_output &) = delete;
  Held_output &operator=(const Held_output &) = delete;

  // False when the stream itself failed; why_not() then says how.
  bool close() {
    errno = 0;
    bool ok = std::fflush(held_) == 0 && !std::ferror(held_);
    if (!ok && fd_ >= 0) why_ = std::string("cannot hold its output: ") + std::strerror(errno ? errno : EIO);
    release();
    return ok;
  }
  const std::string &why_not() const { return why_; }
  // Makes write_out write nothing of what was held, as if nothing had been.
  void drop() { dropped_ = true; }
  // Writes what was held; false, with errno set, when standard output cannot take it.
  bool write_out() {
    release();
    errno = 0;
    bool ok = dropped_ ? true : fd_ >= 0 ? copy_file() : len_ == 0 || std::fwrite(buf_, 1, len_, stdout) == len_;
    ok = ok && std::fflush(stdout) == 0;
    if (!ok && errno == 0) errno = EIO;
    return ok;
  }

 private:
  // An unnamed file in dir, read back by write_out; held_ stays null when
  // none can be made.
  void open_file(const std::string &dir) {
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::string name = dir + "/ombdoc-out-XXXXXX";
      fd = mkstemp(name.data());
      if (fd < 0) return;
      unlink(name.c_str());
    }
    int own = dup(fd);
    FILE *f = own < 0 ? nullptr : fdopen(own, "w");
    if (f == nullptr) {
      if (own >= 0) ::close(own);
      ::close(fd);
      return;
    }
    // Large writes: the file is read only once the whole output is in it.
    file_buf_.resize(std::size_t{1} << 16);
    std::setvbuf(f, file_buf_.data(), _IOFBF, file_buf_.size());
    fd_ = fd;
    held_ = f;
  }
  // The held file's bytes onto standard output, after what its stream holds.
  bool copy_file() {
    if (lseek(fd_, 0, SEEK_SET) != 0 || std::fflush(stdout) != 0) return false;
    const int out = fileno(stdout);
    char chunk[1 << 16];
    for (;;) {
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
      for (ssize_t done = 0; done < n;) {
        ssize_t w = write(out, chunk + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        done += w;
      }
    }
  }
  void release() {
    if (held_ == nullptr) return;
    std::fclose(held_);
    held_ = nullptr;
    stdout = real_;
    Omb_stdout->stream = real_;
  }
  FILE *real_ = nullptr;
  FILE *held_ = nullptr;
  int fd_ = -1;          // the held file, or -1 for the memory stream
  char *buf_ = nullptr;  // the memory stream's bytes
  std::size_t len_ = 0;
  std::string why_ = "out of memory";
  bool dropped_ = false;
  std::vector<char> file_buf_;  // the held file's stream buffer, outliving the stream
};

// Reports, once, that standard output cannot be written; the run stops.
void lose_output() {
  if (output_lost) return;
  const int err = errno;
  output_lost = any_failed = true;
  Omb_fprintf(Omb_stderr, Omb_lit("ombdoc: cannot write standard output: %s\n"), Omb_String_pa(std::strerror(err)));
  Omb_fflush(Omb_stderr);
}

// Ends the redirection of the preprocessed file's name on every path.
struct Redirection {
  Redirection(string_t name, string_t path) { Omb_Lineno_redirect(name, path); }
  ~Redirection() { Omb_Lineno_redirect_end(); }
};

// A preprocessor that died of an interrupt or a quit (or whose shell reports
// so, by 128 plus the signal): the run stops at once by the same signal.
struct Interrupted {
  int sig;
};

// A preprocessed file that was not written front to back while it was
// parsed (replaced, removed or written over): the file is documented again
// from the finished file, as if nothing had been done.
struct Reparse {};

// The parse keeps nearly all that it allocates until the file is printed,
// and most of what it drops, the lexer's tables, is released whole when they
// are replaced after it, for the printing to reuse. A collection would find
// little to free and cost a mark of all parsed so far. Before the parse the
// heap is grown to what the parse of this much preprocessed text allocates
// (on generated declarations, about 50 bytes a byte), which it would have
// grown to anyway: pages are touched only when used. A capped heap is simply
// not grown.
void make_room_for_parse(file_t f) {
  struct stat st {};
  if (fstat(fileno(f->stream), &st) != 0 || st.st_size <= 0) return;
  std::size_t want = static_cast<std::size_t>(st.st_size) * 60;
  // Never more than half of what the machine has, nor of what the process may map.
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  std::size_t most = pages > 0 && page > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) : 0;
  rlimit lim{};
  if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
      (most == 0 || static_cast<std::size_t>(lim.rlim_cur) < most))
    most = static_cast<std::size_t>(lim.rlim_cur);
  if (want > most / 2) want = most / 2;
  const std::size_t have = GC_get_heap_size();
  if (want <= have) return;
  growing_ahead = true;
  GC_expand_hp(want - have);
  growing_ahead = false;
}

// Preprocesses, parses, locates, scans and prints one file into the held
// output. False when the file is not documented (reported here).
//
// The comments are read before the parse when they can be, so that each
// declaration is located, paired and printed as soon as the parse gives it
// and the file's declarations are never held all at once. What is reported
// stays what the steps in turn would report: parse, locate, read the
// comments, check that the input is unchanged, print. When the comments
// cannot be read first (or the parse keeps the declarations), the steps run
// in turn.
//
// The preprocessor writes the private file while the comments are read and
// the file is parsed, unless preprocessed says that it has already. What
// the parse reports waits until the preprocessor has succeeded; a failed
// preprocessing is reported as if it had been waited for before anything
// else, and nothing of the parse shows.
bool document(string_t filename, string_t shown, string_t scratch, const Input &input, Held_output &held,
              bool preprocessed) {
  std::optional<Omb_preprocessing> pre;
  if (!preprocessed)
    pre.emplace(Omb_ombrane_file, Omb_ombargs, scratch, filename, "ombdoc: " + Omb_plain_string(filename) + ": ");
  // Waits for the preprocessor; false when it failed, reported.
  auto preprocessing_done = [&]() {
    if (!pre) return true;
    bool reread = false;
    const Omb_preprocess_result done = pre->finish(&reread);
    pre.reset();
    if (!done.ok) {
      if (done.interrupt) throw Interrupted{done.interrupt};
      fail_file(filename, done.why);
      return false;
    }
    if (reread) throw Reparse{};
    return true;
  };

  list_t<line_comment_t> comments = nullptr;
  std::string why;
  bool scanned = false;
  try {
    scanned = scan_comments(filename, input, &comments, &why);
  } catch (const Omb_Exn &) {
  } catch (const std::bad_alloc &) {
  }
  if (!scanned) comments = nullptr;
  // The steps in turn read the whole preprocessed file.
  if (!scanned && !preprocessing_done()) return false;

  // Parse the preprocessed text and locate its declarations. Its messages
  // name it as the input's own ".omp", which the line-number module reads
  // from the private file until the declarations are located (the input
  // itself may bear that name: its comments are read from the input).
  Stop print_stop = Stop::none;
  {
    Omb_Warn_reset(shown);
    Redirection redirected(shown, scratch);
    file_t f = pre ? pre->open_output() : Omb_fopen(scratch, Omb_lit("r"));
    if (f == nullptr) {
      if (!preprocessing_done()) return false;
      fail_file(filename, "cannot open the preprocessed file");
      return false;
    }
    Locating locating(shown, filename, comments);
    // The pairing holds the comments from here on, and lets each go once passed.
    if (scanned) comments = nullptr;
    struct Taking {
      explicit Taking(Locating *l) {
        taking_into = l;
        locate_stop = Stop::none;
        Omb_Parse_decl_taker = take_decls;
      }
      ~Taking() {
        Omb_Parse_decl_taker = nullptr;
        taking_into = nullptr;
      }
    };
    // Declarations let go as they are printed leave the lexer's tables and
    // little else to keep: collections are cheap, and one after each third
    // of the heap keeps it near what is kept. A parse that keeps every
    // declaration has its heap grown ahead instead, and collects rarely.
    GC_set_free_space_divisor(scanned ? 3 : 1);
    if (!scanned) make_room_for_parse(f);
    Omb_ParseFile_result parsed{nullptr, Omb_ParseFile_parsed, ""};
    {
      std::optional<Taking> taking;
      if (scanned) taking.emplace(&locating);
      parsed = Omb_ParseFile_parse(f);
    }
    if (!preprocessing_done()) return false;
    switch (parsed.end) {
      case Omb_ParseFile_parsed: break;
      case Omb_ParseFile_exited: fail_file(filename, "parsing stopped, file not documented"); return false;
      case Omb_ParseFile_stack_overflow:
        fail_file(filename, "parser stack overflow, file not documented");
        return false;
      case Omb_ParseFile_out_of_memory: fail_file(filename, "out of memory"); return false;
      case Omb_ParseFile_stopped:
        fail_file(filename, std::string("parsing stopped") + parsed.why + ", file not documented");
        return false;
    }
    if (locate_stop != Stop::none) {
      report_stop(filename, locate_stop);
      return false;
    }
    // A parse abandoned before its program was complete gives no
    // declarations: the ones taken from it are printed by no pairing.
    const bool lost = scanned && Omb_Parse_taken_lost;
    if (lost) held.drop();
    if (!scanned) {
      // The steps in turn: locate all, then read the comments.
      list_t<decl_t> all = Omb_flatten_decls(parsed.decls);
      std::vector<int> starts;
      for (list_t<decl_t> l = all; l; l = l->tl) starts.push_back(Omb_decl2start(l->hd));
      auto *lines =
          static_cast<Omb_Lineno_Line *>(Omb_Runtime_gc_malloc(sizeof(Omb_Lineno_Line) * (starts.size() + 1)));
      Omb_Lineno_lines_of_abss(shown, starts.data(), starts.size(), lines);
      list_t<line_decl_t> located = nullptr;
      string_t last_file;
      bool last_kept = false;
      std::size_t i = 0;
      for (list_t<decl_t> l = all; l; l = l->tl, ++i) {
        const string_t file = lines[i].logical_file;
        if (file.curr != last_file.curr || file.last_plus_one != last_file.last_plus_one) {
          last_file = file;
          last_kept = Omb_strcmp(file, filename) == 0;
        }
        if (last_kept)
          located = Omb_List_cons<line_decl_t>(Omb_new<Omb_Core_pair<int, decl_t>>(lines[i].line_no, l->hd), located);
      }
      located = Omb_List_imp_rev(located);
      if (!scan_comments(filename, input, &comments, &why)) {
        fail_file(filename, why);
        return false;
      }
      if (!unchanged(filename, input)) {
        fail_file(filename, "changed while it was read, file not documented");
        return false;
      }
      Pairing pairing(comments);
      for (list_t<line_decl_t> l = located; l; l = l->tl) pairing.add(l->hd->f0, l->hd->f1);
      pairing.finish();
      return true;
    }
    // The declarations the parse kept follow the ones it gave.
    if (!lost) locating.add(parsed.decls);
    locating.finish_locating();
    if (!unchanged(filename, input)) {
      fail_file(filename, "changed while it was read, file not documented");
      return false;
    }
    if (!lost) locating.finish_pairing();
    print_stop = locating.print_stop;
  }
  if (print_stop != Stop::none) {
    report_stop(filename, print_stop);
    return false;
  }
  return true;
}

}  // namespace

namespace {

// How documenting one file ended, as the exit status of the process that did it.
constexpr int file_documented = 0;  // and no error was reported
constexpr int file_failed = 1;      // reported: not documented, or errors reported
constexpr int output_failed = 2;    // reported: standard output cannot be written

// Documents one file in this process: its output is held until it is done,
// and whatever stops it is reported with the file's name. An interrupted
// preprocessor ends the process by the same signal.
int document_here(string_t filename, string_t shown, const std::string &scratch, const Input &input) {
  const int errors_before = Omb_Warn_num_errors;
  const bool failed_before = any_failed;
  any_failed = false;
  int interrupted = 0;
  bool done = false;
  const int error_b_before = Omb_Warn_error_b, first_error_before = Omb_Warn_first_error;
  for (bool preprocessed = false, again = true; again; preprocessed = true) {
    again = false;
    Held_output held(scratch);
    try {
      done = document(filename, shown, Omb_strdup(Omb_cstring(scratch.c_str())), input, held, preprocessed);
      if (done && !held.close()) {
        fail_file(filename, held.why_not());
        done = false;
      }
    } catch (const Reparse &) {
      // Nothing of the first parse is kept: its output is dropped with the
      // held stream, and the run's state is put back as it was.
      Omb_Run_reset();
      Omb_Warn_num_errors = errors_before;
      Omb_Warn_error_b = error_b_before;
      Omb_Warn_first_error = first_error_before;
      again = true;
      continue;
    } catch (const Interrupted &i) {
      interrupted = i.sig;
    } catch (const Omb_Bad_alloc &) {
      fail_file(filename, "out of memory");
    } catch (const std::bad_alloc &) {
      fail_file(filename, "out of memory");
    } catch (const Omb_Exn &) {
      fail_file(filename, "stopped by an internal error, file not documented");
    }
    if (done && !held.write_out()) lose_output();
  }
  if (interrupted) {
    Omb_Runtime_say_last_words(false);
    std::fflush(nullptr);
    signal(interrupted, SIG_DFL);
    raise(interrupted);
  }
  int outcome = output_lost                                         ? output_failed
                : any_failed || Omb_Warn_num_errors > errors_before ? file_failed
                                                                    : file_documented;
  any_failed = any_failed || failed_before;
  return outcome;
}

// Documents one file in a child process of its own, so that whatever the
// file does to a process (its stack or its memory exhausted, a fault of the
// front end) ends that child only, with nothing of the file written, and the
// next file is documented as if it had been the first.
void document_apart(string_t filename, string_t shown, const std::string &scratch, const Input &input) {
  if (!Omb_document_apart) {
    if (document_here(filename, shown, scratch, input) != file_documented) any_failed = true;
    return;
  }
  std::fflush(nullptr);
  // The ending signals wait until the child is known as the one to pass them on to.
  const sigset_t ending = Omb_ending_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  GC_atfork_prepare();
  const pid_t pid = fork();
  Omb_child_to_signal = pid > 0 ? pid : 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid == 0) {
    GC_atfork_child();
    int outcome = document_here(filename, shown, scratch, input);
    std::fflush(nullptr);
    _exit(outcome);
  }
  GC_atfork_parent();
  if (pid < 0) {
    // No process to be had: document the file here.
    int outcome = document_here(filename, shown, scratch, input);
    if (outcome != file_documented) any_failed = true;
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      Omb_child_to_signal = 0;
      fail_file(filename, std::string("cannot wait for its documentation: ") + std::strerror(errno));
      return;
    }
  }
  Omb_child_to_signal = 0;
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case file_documented: return;
      case file_failed: any_failed = true; return;
      case output_failed: output_lost = any_failed = true; return;
      default: fail_file(filename, "documenting it ended with status " + std::to_string(WEXITSTATUS(status)));
    }
    return;
  }
  const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (sig == SIGINT || sig == SIGQUIT || sig == SIGPIPE || sig == SIGTERM || sig == SIGHUP) {
    // Interrupted, or standard output closed: the run ends the same way.
    Omb_Runtime_say_last_words(false);
    signal(sig, SIG_DFL);
    raise(sig);
  }
  fail_file(filename, "documenting it ended by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")");
}

}  // namespace

bool Omb_document_apart = true;

void Omb_process_file(string_t filename) {
  if (output_lost) return;
  // The name messages give the preprocessed text: the input's name without its extension, then ".omp".
  string_t base;
  try {
    base = Omb_Filename_chop_extension(filename);
  } catch (const Omb_Core_Invalid_argument &) {
    fail_file(filename, "file name has no extension");
    return;
  }
  string_t shown = Omb_strconcat(base, Omb_lit(".omp"));
  Input input;
  if (!open_input(filename, &input)) return;
  struct Closing {
    int fd;
    ~Closing() { close(fd); }
  } closing{input.fd};

  Omb_scratch_file scratch;
  std::string why;
  if (!scratch.create(&why)) {
    fail_file(filename, why);
    return;
  }
  const std::string last = "ombdoc: " + Omb_plain_string(filename) + ": input nested too deeply: out of stack\n";
  Omb_Runtime_set_last_words(last.c_str(), scratch.path().c_str());
  document_apart(filename, shown, scratch.path(), input);
  Omb_Runtime_set_last_words("ombdoc: input nested too deeply: out of stack\n", nullptr);
}

// ---------------------------------------------------------------------------
// Entry

int Omb_main(int, Omb_bounded<string_t> argv) {
  collector_warn = GC_get_warn_proc();
  GC_set_warn_proc(drop_blacklist_warnings);
  list_t<argoption_t *> options = Omb_List_cons(
      Omb_ombrane_option(),
      Omb_List_cons(Omb_Arg_option(Omb_lit("-w"), 0, Omb_lit(" <width>"), Omb_Arg_IntArg_spec(Omb_set_width),
                                   Omb_lit("Use <width> as the max width for printing declarations")),
                    Omb_ombarg_options()));
  Omb_Arg_parse(options, Omb_add_other, Omb_no_other, Omb_lit("Options:"), argv);
  // An option error ends the parse with the index past the argument
  // vector's terminating entry; a parse that ran out of words stops on it.
  const bool stopped = Omb_Arg_current >= static_cast<int>(argv.size());
  if (stopped) any_failed = true;
  if (options_ended_at >= 0) {
    for (int i = options_ended_at + 1; i < static_cast<int>(argv.size()) && !argv[i].is_null(); ++i)
      Omb_add_other(argv[i]);
  }
  if (Omb_ombdoc_files == nullptr) {
    // An option error has printed the option list already.
    if (!stopped) Omb_Arg_usage(options, Omb_lit("Usage: ombdoc [options] file1 file2 ...\nOptions:"));
    Omb_fflush(Omb_stderr);
    std::exit(1);
  }
  Omb_PP_tex_output = 1;
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  Omb_Absynpp_print_for_ombdoc = 1;
  // The child at work is the process documenting a file, or the preprocessor it runs.
  Omb_pass_on_ending_signals();
  for (auto l = Omb_List_rev(Omb_ombdoc_files); l && !output_lost; l = l->tl) Omb_process_file(*l->hd);
  if (!output_lost && std::fflush(stdout) != 0) lose_output();
  return any_failed || Omb_Warn_num_errors > 0 ? 1 : 0;
}

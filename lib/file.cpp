// Files: each operation checks what the C function would take on trust, then calls it.
#include "file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

const Omb_FileCloseError Omb_FileCloseError_val;

namespace {
Omb___cycFILE std_files[3];

// The C string of a bounded name: the content before the first NUL within the
// bound, copied so that a name without NUL is still terminated.
const char *c_string(string_t s) {
  std::size_t n = s.size();
  if (n > 0 && std::memchr(s.curr, 0, n)) return s.curr;
  auto *p = static_cast<char *>(Omb_Runtime_gc_malloc_atomic(n + 1));
  if (n) std::memcpy(p, s.curr, n);
  return p;
}

FILE *stream_of(file_t f, std::source_location where = std::source_location::current()) {
  if (f == nullptr || f->stream == nullptr) throw Omb_Null_Exception(where);
  return f->stream;
}

// Bytes from s's current position to its end; 0 outside the buffer.
std::size_t room(string_t s) { return s.size(); }

// Static failures of the buffer checks; their texts count the NUL.
Omb_Core_Failure fread_short() { return Omb_Core_Failure(Omb_lit("fread: buffer insufficient")); }

[[noreturn]] void die(const char *msg) {
  std::fputs(msg, stderr);
  std::fflush(stderr);
  std::exit(255);
}

FILE *checked_stream(file_t f) {
  if (f == nullptr) die("Attempt to access null file descriptor.\n");
  if (f->stream == nullptr) throw Omb_Null_Exception();
  return f->stream;
}
}  // namespace

file_t Omb_stdin = &std_files[0];
file_t Omb_stdout = &std_files[1];
file_t Omb_stderr = &std_files[2];

void Omb_File_bind_std_streams() {
  std_files[0].stream = stdin;
  std_files[1].stream = stdout;
  std_files[2].stream = stderr;
}

file_t Omb_fopen(string_t name, string_t mode) {
  FILE *s = std::fopen(c_string(name), c_string(mode));
  if (s == nullptr) return nullptr;
  return Omb_new<Omb___cycFILE>(s);
}

// The record stays, without its stream: a second close or any later use of
// the record fails the null check instead of touching a freed C stream.
int Omb_fclose(file_t f) {
  FILE *s = stream_of(f);
  f->stream = nullptr;
  return std::fclose(s);
}

file_t Omb_file_open(string_t name, string_t mode) {
  file_t f = Omb_fopen(name, mode);
  if (f == nullptr) {
    std::size_t n = name.size();
    string_t copy = Omb_Core_new_string(static_cast<unsigned>(n + 1));
    if (n) std::memcpy(copy.curr, name.curr, n);
    throw Omb_FileOpenError(copy);
  }
  return f;
}

void Omb_file_close(file_t f) {
  if (Omb_fclose(f) != 0) throw Omb_FileCloseError();
}

int Omb_feof(file_t f) { return std::feof(stream_of(f)); }
int Omb_fflush(file_t f) { return std::fflush(f ? stream_of(f) : nullptr); }
int Omb_fgetc(file_t f) { return std::fgetc(stream_of(f)); }
int Omb_getc(file_t f) { return std::getc(stream_of(f)); }
int Omb_ungetc(int c, file_t f) { return std::ungetc(c, stream_of(f)); }
// The run is single-threaded: the stream needs no lock per character.
int Omb_fputc(int c, file_t f) { return fputc_unlocked(c, stream_of(f)); }
int Omb_putc(int c, file_t f) { return putc_unlocked(c, stream_of(f)); }
int Omb_fputs(const char *s, file_t f) { return std::fputs(s, stream_of(f)); }
int Omb_fputs(string_t s, file_t f) { return std::fputs(c_string(s), stream_of(f)); }
int Omb_getw(file_t f) { return ::getw(stream_of(f)); }
int Omb_putw(int w, file_t f) { return ::putw(w, stream_of(f)); }

std::size_t Omb_fread(string_t buffer, std::size_t size, std::size_t count, file_t f) {
  if (room(buffer) < size * count) throw fread_short();
  return std::fread(buffer.curr, size, count, stream_of(f));
}

std::size_t Omb_fwrite(string_t buffer, std::size_t size, std::size_t count, file_t f) {
  if (buffer.is_null()) throw Omb_Core_Failure(Omb_lit("fwrite called with NULL string"));
  if (room(buffer) < size * count) throw Omb_Core_Failure(Omb_lit("fwrite: buffer insufficient"));
  return std::fwrite(buffer.curr, size, count, stream_of(f));
}

int Omb_file_string_read(file_t f, string_t buffer, int offset, int n) {
  FILE *s = checked_stream(f);
  char *at = buffer.curr + offset;
  if (buffer.curr == nullptr || at < buffer.base || at > buffer.last_plus_one) throw Omb_Null_Exception();
  if (n < 0 || buffer.last_plus_one - at < n) die("Attempt to read off end of string.\n");
  return static_cast<int>(std::fread(at, 1, static_cast<std::size_t>(n), s));
}

int Omb_file_string_write(file_t f, string_t buffer, int offset, int n) {
  FILE *s = checked_stream(f);
  char *at = buffer.curr + offset;
  if (buffer.curr == nullptr || at < buffer.base || at > buffer.last_plus_one) throw Omb_Null_Exception();
  if (n < 0 || buffer.last_plus_one - at < n) die("Attempt to write off end of string.\n");
  return static_cast<int>(std::fwrite(at, 1, static_cast<std::size_t>(n), s));
}

string_t Omb_getcwd(string_t buffer, std::size_t size) {
  if (room(buffer) < size) throw Omb_Core_Failure(Omb_lit("getcwd: invalid buf argument"));
  if (::getcwd(buffer.curr, size) == nullptr) return {};
  return buffer;
}

int Omb_open(string_t name, int flags, Omb_bounded<unsigned short> mode) {
  if (mode.size() > 0) return ::open(c_string(name), flags, static_cast<mode_t>(mode[0]));
  return ::open(c_string(name), flags, 0);
}

int Omb_Execinfo_bt() { return 1; }

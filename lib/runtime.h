// Run-time base: collected allocation, exceptions with their throw site, last words, checked bounded pointers, scoped regions.
#pragma once

#include <gc/gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <source_location>
#include <utility>

// ---------------------------------------------------------------------------
// Exceptions
//
// Every exception of the system is a C++ class derived from Omb_Exn. Handlers
// match by class (identity), never by the name text: two exceptions may share
// a name. The name text and the throw site are kept for the report of an
// exception that no handler catches.
//
// C++ exception objects live in memory the collector does not scan, so any
// collected object an exception carries is also pinned in a ring of roots
// (Omb_Runtime_pin) for as long as the exception can still be in flight.

struct Omb_Exn {
  const char *name;            // the exception's name text
  std::source_location where;  // the throw site
  Omb_Exn(const char *name, std::source_location where) : name(name), where(where) {}
  virtual ~Omb_Exn() = default;
};

// Keeps p reachable for the collector across the next many throws.
void Omb_Runtime_pin(const void *p);

// Declares an exception without payload: a class and its shared value _val.
#define OMB_EXN_NOPAYLOAD(cls, text)                                                             \
  struct cls : Omb_Exn {                                                                         \
    explicit cls(std::source_location w = std::source_location::current()) : Omb_Exn(text, w) {} \
  };                                                                                             \
  extern const cls cls##_val

// The run-time exceptions of failed null, bounds, match and allocation checks.
OMB_EXN_NOPAYLOAD(Omb_Null_Exception, "Null_Exception");
OMB_EXN_NOPAYLOAD(Omb_Array_bounds, "Array_bounds");
OMB_EXN_NOPAYLOAD(Omb_Match_Exception, "Match_Exception");
OMB_EXN_NOPAYLOAD(Omb_Bad_alloc, "Bad_alloc");

// The checked access of a thin pointer: p itself, or Omb_Null_Exception with
// the caller's file and line when p is null.
template <class P>
P Omb_check_null(P p, std::source_location where = std::source_location::current()) {
  if (p == nullptr) throw Omb_Null_Exception(where);
  return p;
}

// ---------------------------------------------------------------------------
// Last words

// For a process that ends by a signal (its stack exhausted, an interrupt):
// the report it writes on standard error and a scratch file it removes
// first. Either may be null for none; both are copied into static memory.
void Omb_Runtime_set_last_words(const char *report, const char *scratch);
// Removes the scratch file, then writes the report when asked to; safe in a
// signal handler. A report is preceded by the call set below, if any.
void Omb_Runtime_say_last_words(bool with_report);
// A function run before the report of the last words, in the fault handler:
// it may say other words and end the process itself. Null for none.
void Omb_Runtime_set_before_report(void (*before)());

// The thread that runs the program, as the process entry notes it. The
// collector unblocks SIGINT, SIGQUIT and SIGTERM in a thread while it holds
// it stopped for a collection, so a handler of one of them can run on the
// entry's thread, beside the program, though that thread blocks them: such
// a handler passes the signal on to the program's thread instead
// (Omb_Runtime_pass_to_program_thread answers true when it has; false on the
// program's thread, or when no thread was noted). Both are safe in a signal
// handler.
void Omb_Runtime_note_program_thread();
bool Omb_Runtime_pass_to_program_thread(int sig);

// ---------------------------------------------------------------------------
// Collected allocation

// Small objects come from free lists of this thread, one per size in
// collector granules, refilled a block at a time from the collector; the
// lists are roots, so the objects on them stay the thread's. A buffer has the
// granules the collector itself would give it (one byte more than asked, so
// that a pointer just past its end still belongs to it).
namespace Omb_Runtime_detail {
inline constexpr std::size_t granule_bytes = 16;
inline constexpr std::size_t free_list_count = 33;  // objects smaller than 512 bytes
extern thread_local constinit void *free_lists[free_list_count];
inline std::size_t granules_of(std::size_t n) { return (n + granule_bytes) / granule_bytes; }
// The allocation when the list of n's size is empty, or n is not small.
void *gc_malloc_refill(std::size_t n);

// A single object of a type (Omb_new, Omb_rnew, the tree's variants) has only
// the granules its bytes fill: nothing points past the end of a record, and a
// list cell or a node of two words would otherwise take twice its size. The
// records are of a kind of their own, scanned to their last word (the
// collector's normal kind leaves the last word to the extra byte and never
// scans it), with free lists of their own.
inline constexpr std::size_t record_granules_of(std::size_t n) {
  return n == 0 ? 1 : (n + granule_bytes - 1) / granule_bytes;
}
inline thread_local constinit void *record_lists[free_list_count] = {};
// Makes this thread's record lists roots for as long as the thread lives.
struct Record_list_roots {
  bool added = false;
  ~Record_list_roots() {
    if (added) GC_remove_roots(record_lists, record_lists + free_list_count);
  }
};
inline thread_local Record_list_roots record_roots;
// The records' kind: cleared when allocated, scanned to the end.
inline int record_kind() {
  static const int kind = static_cast<int>(GC_new_kind(GC_new_free_list(), GC_DS_LENGTH, 1, 1));
  return kind;
}
// A record of g small granules when the list of g is empty.
[[gnu::noinline]] inline void *record_refill(std::size_t g) {
  if (!record_roots.added) {
    GC_add_roots(record_lists, record_lists + free_list_count);
    record_roots.added = true;
  }
  // The objects come cleared but for the link word.
  GC_generic_malloc_many(g * granule_bytes, record_kind(), &record_lists[g]);
  void *p = record_lists[g];
  if (p == nullptr) throw Omb_Bad_alloc();
  record_lists[g] = *static_cast<void **>(p);
  *static_cast<void **>(p) = nullptr;
  return p;
}
}  // namespace Omb_Runtime_detail

// n bytes of zeroed collected memory that may hold pointers.
inline void *Omb_Runtime_gc_malloc(std::size_t n) {
  namespace d = Omb_Runtime_detail;
  const std::size_t g = d::granules_of(n);
  if (g < d::free_list_count) {
    void *p = d::free_lists[g];
    if (p != nullptr) {
      d::free_lists[g] = *static_cast<void **>(p);
      *static_cast<void **>(p) = nullptr;
      return p;
    }
  }
  return d::gc_malloc_refill(n);
}
namespace Omb_Runtime_detail {
// Zeroed collected memory for one object of n bytes that may hold pointers.
inline void *gc_malloc_record(std::size_t n) {
  const std::size_t g = record_granules_of(n);
  if (g >= free_list_count) return Omb_Runtime_gc_malloc(n);
  void *p = record_lists[g];
  if (p == nullptr) return record_refill(g);
  record_lists[g] = *static_cast<void **>(p);
  *static_cast<void **>(p) = nullptr;
  return p;
}
}  // namespace Omb_Runtime_detail
// n bytes of zeroed collected memory that holds no pointers.
void *Omb_Runtime_gc_malloc_atomic(std::size_t n);
// Frees collected memory at once, for an object that its owner alone points to.
void Omb_Runtime_gc_free(void *p);

// A new collected object of type T, constructed from args.
template <class T, class... A>
T *Omb_new(A &&...args) {
  return new (Omb_Runtime_detail::gc_malloc_record(sizeof(T))) T{std::forward<A>(args)...};
}

// ---------------------------------------------------------------------------
// Bounded pointers
//
// {curr, base, last_plus_one}: the current position and the buffer it points
// into. Moving the position is free; every access is checked and a failure
// raises Omb_Null_Exception (no buffer) or Omb_Array_bounds with the caller's
// file and line. The usable length is end - curr, 0 outside the buffer.

// An index that remembers where it was written, so that a failed access names
// the caller's line.
struct Omb_Index {
  std::ptrdiff_t i;
  std::source_location where;
  template <class I>
  Omb_Index(I i, std::source_location where = std::source_location::current())
      : i(static_cast<std::ptrdiff_t>(i)), where(where) {}
};

template <class T>
struct Omb_bounded {
  T *curr = nullptr;
  T *base = nullptr;
  T *last_plus_one = nullptr;

  Omb_bounded() = default;
  Omb_bounded(T *curr, T *base, T *last_plus_one) : curr(curr), base(base), last_plus_one(last_plus_one) {}
  Omb_bounded(std::nullptr_t) {}
  // A bounded pointer to n elements starting at p.
  static Omb_bounded of(T *p, std::size_t n) { return {p, p, p + n}; }
  // A bounded view of a braced list's elements; it lives as long as the list.
  static Omb_bounded of(std::initializer_list<T> l) { return of(const_cast<T *>(l.begin()), l.size()); }

  bool is_null() const { return curr == nullptr; }
  explicit operator bool() const { return curr != nullptr; }

  // Elements from the current position to the end; 0 outside the buffer.
  std::size_t size() const {
    return (curr >= base && curr < last_plus_one) ? static_cast<std::size_t>(last_plus_one - curr) : 0;
  }

  // Checked element access.
  T &operator[](Omb_Index ix) const {
    if (curr == nullptr) throw Omb_Null_Exception(ix.where);
    T *p = moved(curr, ix.i);
    if (p < base || p >= last_plus_one) throw Omb_Array_bounds(ix.where);
    return *p;
  }
  // The current position after a checked bound test of n elements from it.
  T *check(std::size_t n, std::source_location where = std::source_location::current()) const {
    if (curr == nullptr) throw Omb_Null_Exception(where);
    if (curr < base || curr > last_plus_one || static_cast<std::size_t>(last_plus_one - curr) < n)
      throw Omb_Array_bounds(where);
    return curr;
  }

  // Unchecked moves of the current position. The position may leave the
  // buffer (only accesses are checked), so it moves by address arithmetic.
  static T *moved(T *p, std::ptrdiff_t n) {
    return reinterpret_cast<T *>(reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(n) * sizeof(T));
  }
  Omb_bounded operator+(std::ptrdiff_t n) const { return {moved(curr, n), base, last_plus_one}; }
  Omb_bounded operator-(std::ptrdiff_t n) const { return {moved(curr, -n), base, last_plus_one}; }
  Omb_bounded &operator+=(std::ptrdiff_t n) {
    curr = moved(curr, n);
    return *this;
  }
  Omb_bounded &operator-=(std::ptrdiff_t n) {
    curr = moved(curr, -n);
    return *this;
  }
  Omb_bounded &operator++() {
    curr = moved(curr, 1);
    return *this;
  }
  Omb_bounded operator++(int) {
    Omb_bounded old = *this;
    curr = moved(curr, 1);
    return old;
  }
  Omb_bounded &operator--() {
    curr = moved(curr, -1);
    return *this;
  }
  std::ptrdiff_t operator-(const Omb_bounded &o) const { return curr - o.curr; }

  bool operator==(const Omb_bounded &o) const { return curr == o.curr; }
  bool operator==(std::nullptr_t) const { return curr == nullptr; }

  // A const view of the same buffer.
  operator Omb_bounded<const T>() const { return {curr, base, last_plus_one}; }
};

// Trailing arguments that all convert to T: the pack form of a call whose
// arguments may also come as a braced list of T.
template <class T, class... A>
concept Omb_pack_of = sizeof...(A) > 0 && (std::convertible_to<A, T> && ...);

using string_t = Omb_bounded<char>;

// A string literal as a bounded string; its bound counts the terminating NUL.
// Literals are read-only: no operation of the library writes into them.
template <std::size_t N>
inline string_t Omb_lit(const char (&s)[N]) {
  char *p = const_cast<char *>(s);
  return {p, p, p + N};
}

// A NUL-terminated C string as a bounded string whose bound counts the NUL; null gives null.
string_t Omb_cstring(const char *s);

// ---------------------------------------------------------------------------
// Regions
//
// A region handle is null for the collected heap, or a live region: an arena
// whose pages are scanned by the collector and freed, with everything handed
// to it, when its scope ends (also when an exception leaves the scope), or,
// for an open region, when it is released.

struct Omb_Region;
using region_t = Omb_Region *;

namespace Omb_Runtime_detail {
// The free part of a region's newest page, the first member of every region
// record (a standard-layout record, so its address is the cursor's): most
// allocations only move its start, inline.
struct Region_cursor {
  unsigned char *free;   // the next free byte, null before the first page
  unsigned char *limit;  // the end of the page
};
inline constexpr std::size_t region_align = alignof(std::max_align_t);
// Allocates n bytes, a multiple of region_align, in a fresh page of r.
void *region_alloc_page(region_t r, std::size_t n);
inline void *region_alloc(region_t r, std::size_t n) {
  n = n == 0 ? region_align : (n + region_align - 1) & ~(region_align - 1);
  auto *c = reinterpret_cast<Region_cursor *>(r);
  if (static_cast<std::size_t>(c->limit - c->free) >= n) {
    void *p = c->free;
    c->free += n;
    return p;  // pages come zeroed, and a page is used by one region at a time
  }
  return region_alloc_page(r, n);
}
}  // namespace Omb_Runtime_detail

// Allocates n zeroed bytes in region r (the collected heap when r is null).
inline void *Omb_Region_malloc(region_t r, std::size_t n) {
  if (r == nullptr) return Omb_Runtime_gc_malloc(n);
  return Omb_Runtime_detail::region_alloc(r, n);
}
// The same, for memory that holds no pointers.
inline void *Omb_Region_malloc_atomic(region_t r, std::size_t n) {
  if (r == nullptr) return Omb_Runtime_gc_malloc_atomic(n);
  return Omb_Runtime_detail::region_alloc(r, n);
}
// The innermost live region, or null.
region_t Omb_Region_innermost();
// Records a unique collected object with the innermost live region, which frees it.
void Omb_Region_adopt(void *p);

// A scoped region: lives from construction to the end of the enclosing scope.
class Omb_Region_scope {
 public:
  Omb_Region_scope();
  ~Omb_Region_scope();
  Omb_Region_scope(const Omb_Region_scope &) = delete;
  Omb_Region_scope &operator=(const Omb_Region_scope &) = delete;
  region_t handle() const { return r_; }
  operator region_t() const { return r_; }

 private:
  region_t r_;
};

// An arena that lives until it is released, not tied to a scope: the nodes of
// a table that drops them all at once when it is replaced. Its pages are
// scanned like a scoped region's; it is never the innermost region.
region_t Omb_Region_open();
// An open region whose pages the collector neither scans nor counts as
// roots, for data that points only into the region itself (or outside the
// collected heap): nothing in it keeps a collected object alive.
region_t Omb_Region_open_unscanned();
// Frees everything in r (nothing for the heap); r is not used again.
void Omb_Region_release(region_t r);
// Frees the pages that ended regions left for later ones (up to 4 MB, scanned
// at every collection while kept), for a program whose next regions are far
// off or few.
void Omb_Region_drop_kept_pages();

// A new object of type T in region r.
template <class T, class... A>
T *Omb_rnew(region_t r, A &&...args) {
  void *p = r == nullptr ? Omb_Runtime_detail::gc_malloc_record(sizeof(T)) : Omb_Region_malloc(r, sizeof(T));
  return new (p) T{std::forward<A>(args)...};
}

// ---------------------------------------------------------------------------
// Start-up

// Starts the collector; every executable and test calls it once before any
// allocation (the process entry does).
void Omb_Runtime_init();
// Grows the collector's mark stack to at least `entries` entries before the
// heap holds much. The collector starts with 4096 and doubles the stack after
// each collection that overflows it, and such a collection marks again from
// every object marked so far: on a tree whose longest list (the declarations)
// has tens of thousands of cells, the first collections each cost two to four
// times their marking. Growing it here costs a few short collections of a
// chain of small records, then one that frees the chain.
void Omb_Runtime_reserve_mark_stack(std::size_t entries);
// The collector's marker threads, the collecting one included, that the
// process entry asks for when GC_MARKERS does not say; a program may define
// its own count.
unsigned Omb_collector_markers();

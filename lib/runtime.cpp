// Run-time base: collector start-up, pinned exception payloads, last words and scoped regions.
#include "runtime.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gc/gc_inline.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

const Omb_Null_Exception Omb_Null_Exception_val;
const Omb_Array_bounds Omb_Array_bounds_val;
const Omb_Match_Exception Omb_Match_Exception_val;
const Omb_Bad_alloc Omb_Bad_alloc_val;

namespace {

// A ring of recently thrown payloads in static memory, which the collector
// scans: an exception in flight keeps its payload alive until 4096 later pins.
constexpr std::size_t pin_slots = 4096;
const void *pins[pin_slots];
std::size_t next_pin = 0;

// Arena pages are uncollectable but scanned, so that what a region holds may
// point into the heap. Objects adopted from the heap are freed with the region.
constexpr std::size_t page_bytes = 64 * 1024;

struct Page {
  Page *next;
  std::size_t used, size;
  alignas(std::max_align_t) unsigned char data[1];
};

struct Adopted {
  Adopted *next;
  void *object;
};

}  // namespace

// The cursor is the first member of a standard-layout record, so that the
// inline allocation may read it at the record's address.
struct Omb_Region {
  Omb_Runtime_detail::Region_cursor cursor;
  Omb_Region *outer;  // the region live before this one
  Page *pages;
  Adopted *adopted;
  bool scanned;  // false: its pages point only into themselves
};
static_assert(std::is_standard_layout_v<Omb_Region> && offsetof(Omb_Region, cursor) == 0);

namespace {

Omb_Region *innermost = nullptr;

// Standard-size pages of ended regions, kept for the next regions: a parse
// opens a region per declaration, and a fresh 64 KB page for each made the
// collector's work grow with the number of declarations. A kept page has been
// zeroed again up to its high-water mark, so it is as clean as a new one.
constexpr std::size_t kept_pages_max = 64;
Page *kept_pages = nullptr;
std::size_t kept_count = 0;

// Records of ended regions, linked through their outer field and kept for
// the next scopes: the printer opens one for every type it prints, and a
// record made and freed by the collector each time cost more than the
// type's own work.
constexpr std::size_t kept_regions_max = 64;
Omb_Region *kept_regions = nullptr;
std::size_t kept_region_count = 0;

Page *new_page(std::size_t at_least, bool scanned) {
  if (!scanned) {
    // Never kept: a kept page goes to any region, and must be scanned.
    std::size_t size = at_least > page_bytes ? at_least : page_bytes;
    const std::size_t bytes = offsetof(Page, data) + size;
    auto *p = static_cast<Page *>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes));
    if (!p) throw Omb_Bad_alloc();
    std::memset(p, 0, bytes);
    p->size = size;
    return p;
  }
  if (at_least <= page_bytes && kept_pages) {
    Page *p = kept_pages;
    kept_pages = p->next;
    --kept_count;
    p->next = nullptr;
    return p;
  }
  std::size_t size = at_least > page_bytes ? at_least : page_bytes;
  auto *p = static_cast<Page *>(GC_MALLOC_UNCOLLECTABLE(offsetof(Page, data) + size));
  if (!p) throw Omb_Bad_alloc();
  p->next = nullptr;
  p->used = 0;
  p->size = size;
  return p;
}

// The newest page's used bytes are where the cursor stands; the other
// pages' are their own.
void sync_used(Omb_Region *r) {
  if (r->pages) r->pages->used = static_cast<std::size_t>(r->cursor.free - r->pages->data);
}

}  // namespace

// n is rounded already, and more than the newest page has free.
void *Omb_Runtime_detail::region_alloc_page(region_t r, std::size_t n) {
  sync_used(r);
  Page *fresh = new_page(n, r->scanned);
  fresh->next = r->pages;
  r->pages = fresh;
  void *q = fresh->data + fresh->used;
  fresh->used += n;
  r->cursor.free = fresh->data + fresh->used;
  r->cursor.limit = fresh->data + fresh->size;
  return q;
}

namespace {

void *arena_alloc(Omb_Region *r, std::size_t n) { return Omb_Runtime_detail::region_alloc(r, n); }

}  // namespace

namespace Omb_Runtime_detail {

thread_local constinit void *free_lists[free_list_count] = {};

namespace {
// Makes this thread's free lists roots for as long as the thread lives.
struct Free_list_roots {
  bool added = false;
  ~Free_list_roots() {
    if (added) GC_remove_roots(free_lists, free_lists + free_list_count);
  }
};
thread_local Free_list_roots roots;
}  // namespace

void *gc_malloc_refill(std::size_t n) {
  const std::size_t g = granules_of(n);
  if (g >= free_list_count || n > SIZE_MAX - granule_bytes) {
    void *p = GC_MALLOC(n ? n : 1);
    if (!p) throw Omb_Bad_alloc();
    return p;
  }
  if (!roots.added) {
    GC_add_roots(free_lists, free_lists + free_list_count);
    roots.added = true;
  }
  // Objects of the normal kind come cleared but for the link word.
  GC_generic_malloc_many(g * granule_bytes, GC_I_NORMAL, &free_lists[g]);
  void *p = free_lists[g];
  if (p == nullptr) throw Omb_Bad_alloc();
  free_lists[g] = *static_cast<void **>(p);
  *static_cast<void **>(p) = nullptr;
  return p;
}

}  // namespace Omb_Runtime_detail

void Omb_Runtime_pin(const void *p) {
  pins[next_pin] = p;
  next_pin = (next_pin + 1) % pin_slots;
}

void *Omb_Runtime_gc_malloc_atomic(std::size_t n) {
  void *p = GC_MALLOC_ATOMIC(n ? n : 1);
  if (!p) throw Omb_Bad_alloc();
  std::memset(p, 0, n);
  return p;
}

namespace {

// The last words, NUL-terminated; a name too long for its array is cut.
char last_report[4096];
char last_scratch[4096];
void (*volatile before_report)() = nullptr;

void copy_words(char *to, std::size_t size, const char *from) {
  if (from == nullptr) {
    to[0] = '\0';
    return;
  }
  std::size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

void Omb_Runtime_set_last_words(const char *report, const char *scratch) {
  copy_words(last_report, sizeof last_report, report);
  copy_words(last_scratch, sizeof last_scratch, scratch);
}

void Omb_Runtime_set_before_report(void (*before)()) { before_report = before; }

namespace {
pthread_t program_thread;
volatile sig_atomic_t program_thread_noted = 0;
}  // namespace

void Omb_Runtime_note_program_thread() {
  program_thread = pthread_self();
  program_thread_noted = 1;
}

bool Omb_Runtime_pass_to_program_thread(int sig) {
  if (!program_thread_noted || pthread_equal(pthread_self(), program_thread)) return false;
  pthread_kill(program_thread, sig);
  return true;
}

void Omb_Runtime_say_last_words(bool with_report) {
  if (with_report && before_report != nullptr) before_report();
  if (last_scratch[0] != '\0') unlink(last_scratch);
  if (with_report && last_report[0] != '\0') {
    ssize_t ignored = write(2, last_report, strnlen(last_report, sizeof last_report));
    (void)ignored;
  }
}

string_t Omb_cstring(const char *s) {
  if (s == nullptr) return {};
  char *p = const_cast<char *>(s);
  return {p, p, p + std::strlen(s) + 1};
}

region_t Omb_Region_innermost() { return innermost; }

void Omb_Region_adopt(void *p) {
  if (innermost == nullptr || p == nullptr) return;
  auto *a = static_cast<Adopted *>(arena_alloc(innermost, sizeof(Adopted)));
  a->object = p;
  a->next = innermost->adopted;
  innermost->adopted = a;
}

namespace {

// A region record, from those kept or new.
Omb_Region *new_record() {
  Omb_Region *r = kept_regions;
  if (r != nullptr) {
    kept_regions = r->outer;
    --kept_region_count;
  } else {
    r = static_cast<Omb_Region *>(GC_MALLOC_UNCOLLECTABLE(sizeof(Omb_Region)));
    if (!r) throw Omb_Bad_alloc();
  }
  r->cursor.free = r->cursor.limit = nullptr;
  r->outer = nullptr;
  r->pages = nullptr;
  r->adopted = nullptr;
  r->scanned = true;
  return r;
}

// Frees everything a region holds and was handed, then its record.
void free_region(Omb_Region *r) {
  for (Adopted *a = r->adopted; a; a = a->next) GC_FREE(a->object);
  sync_used(r);
  for (Page *p = r->pages; p;) {
    Page *next = p->next;
    if (r->scanned && p->size == page_bytes && kept_count < kept_pages_max) {
      std::memset(p->data, 0, p->used);
      p->used = 0;
      p->next = kept_pages;
      kept_pages = p;
      ++kept_count;
    } else {
      GC_FREE(p);
    }
    p = next;
  }
  if (kept_region_count < kept_regions_max) {
    r->cursor.free = r->cursor.limit = nullptr;
    r->pages = nullptr;
    r->adopted = nullptr;
    r->outer = kept_regions;
    kept_regions = r;
    ++kept_region_count;
  } else {
    GC_FREE(r);
  }
}

}  // namespace

Omb_Region_scope::Omb_Region_scope() {
  Omb_Region *r = new_record();
  r->outer = innermost;
  innermost = r;
  r_ = r;
}

Omb_Region_scope::~Omb_Region_scope() {
  // Scopes nest, so the region ending is the innermost one.
  innermost = r_->outer;
  free_region(r_);
}

region_t Omb_Region_open() { return new_record(); }

region_t Omb_Region_open_unscanned() {
  Omb_Region *r = new_record();
  r->scanned = false;
  return r;
}

void Omb_Region_release(region_t r) {
  if (r != nullptr) free_region(r);
}

void Omb_Region_drop_kept_pages() {
  while (kept_pages != nullptr) {
    Page *next = kept_pages->next;
    GC_FREE(kept_pages);
    kept_pages = next;
  }
  kept_count = 0;
}

void Omb_Runtime_gc_free(void *p) { GC_FREE(p); }

namespace {
// The chain the mark stack is grown on, a root while it is marked.
struct Mark_link {
  void *leaf;
  Mark_link *next;
};
Mark_link *mark_chain = nullptr;
}  // namespace

void Omb_Runtime_reserve_mark_stack(std::size_t entries) {
  namespace d = Omb_Runtime_detail;
  // Marking a link pushes its leaf, then its successor, which is popped
  // first: the leaves pile up, one entry per link, and a chain twice as long
  // as the stack overflows it, whichever marker takes it.
  std::size_t length = 0;
  for (std::size_t size = 4096; size < entries; size *= 2) {
    for (; length < 2 * size; ++length) {
      auto *link = static_cast<Mark_link *>(d::gc_malloc_record(sizeof(Mark_link)));
      link->leaf = d::gc_malloc_record(sizeof(void *));
      link->next = mark_chain;
      mark_chain = link;
    }
    GC_gcollect();
  }
  if (mark_chain == nullptr) return;
  mark_chain = nullptr;
  GC_gcollect();
}

void Omb_Runtime_init() {
  static bool started = false;
  if (started) return;
  started = true;
  GC_INIT();
  // A documentation run keeps nearly everything it builds (the declaration
  // list, the printer's memo tables) until the end, so every collection finds
  // little garbage. A larger starting heap and a collection only after as much
  // allocation as the heap holds keep the collector from re-marking the same
  // live data dozens of times.
  GC_expand_hp(32u << 20);
  GC_set_free_space_divisor(1);
}

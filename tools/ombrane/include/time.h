/* Time: the clock, calendar time and its broken-down form. strftime takes
   its buffer bounded and throws Array_bounds when its length runs past it. */
#ifndef __omb_time_h
#define __omb_time_h
#define __omb_need_size_t
#define __omb_need_time_t
#define __omb_need_clock_t
#define __omb_need_timespec
#include <ombrane/types.h>
#include <ombrane/bounds.h>
/* The cast gives the value clock's own type, so ticks divide by it directly, but it also keeps the
   macro out of #if conditions. */
#define CLOCKS_PER_SEC ((clock_t)__omb_v_CLOCKS_PER_SEC)
extern "C" {
/* Months count from 0 and years from 1900: March 2024 is tm_mon 2 and tm_year 124. */
struct tm {
  int tm_sec; __omb_pad(struct_tm, tm_sec)
  int tm_min; __omb_pad(struct_tm, tm_min)
  int tm_hour; __omb_pad(struct_tm, tm_hour)
  int tm_mday; __omb_pad(struct_tm, tm_mday)
  int tm_mon; __omb_pad(struct_tm, tm_mon)
  int tm_year; __omb_pad(struct_tm, tm_year)
  int tm_wday; __omb_pad(struct_tm, tm_wday)
  int tm_yday; __omb_pad(struct_tm, tm_yday)
  int tm_isdst; __omb_pad(struct_tm, tm_isdst)
};
clock_t clock(void);
double difftime(time_t, time_t);
/* The struct is not const because mktime normalises its fields in place. */
time_t mktime(struct tm @);
time_t time(time_t *);
/* The results of these four may share static storage, so a later call can overwrite an earlier
   result. */
char *asctime(const struct tm @);
char *ctime(const time_t @);
struct tm *gmtime(const time_t @);
struct tm *localtime(const time_t @);
int nanosleep(const struct timespec @, struct timespec *);
}
namespace ombrane_c {
extern "C" {
size_t strftime(char @@nozeroterm, size_t, const char @, const struct tm @);
}
}
static inline size_t strftime(char ?@nozeroterm s, size_t max, const char @fmt, const struct tm @t) {
  if (max > numelts(s)) throw new Array_bounds;
  /* A length of 0 is answered before the cast below, which needs a non-null pointer. */
  if (max == 0) return 0;
  return ombrane_c::strftime((char @@nozeroterm)s, max, fmt, t);
}
#endif

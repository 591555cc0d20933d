/* The types that several standard headers declare, each declared once.
   A header asks for the ones it declares by defining __omb_need_NAME before
   including this file; the requests are cleared at the end, so this file has
   no include guard of its own. */
#include <ombrane/platform.h>

/* Requests for the types that others are made of. */
#ifdef __omb_need_timespec
#define __omb_need_time_t
#endif
#ifdef __omb_need_posix_types
#define __omb_need_size_t
#define __omb_need_ssize_t
#define __omb_need_time_t
#define __omb_need_clock_t
#endif

#if defined(__omb_need_size_t) && !defined(__omb_have_size_t)
#define __omb_have_size_t
extern "C" { typedef __omb_t_size_t size_t; }
#endif

#if defined(__omb_need_ssize_t) && !defined(__omb_have_ssize_t)
#define __omb_have_ssize_t
extern "C" { typedef __omb_t_ssize_t ssize_t; }
#endif

#if defined(__omb_need_ptrdiff_t) && !defined(__omb_have_ptrdiff_t)
#define __omb_have_ptrdiff_t
extern "C" { typedef __omb_t_ptrdiff_t ptrdiff_t; }
#endif

#if defined(__omb_need_wchar_t) && !defined(__omb_have_wchar_t)
#define __omb_have_wchar_t
extern "C" { typedef __omb_t_wchar_t wchar_t; }
#endif

#if defined(__omb_need_wint_t) && !defined(__omb_have_wint_t)
#define __omb_have_wint_t
extern "C" { typedef __omb_t_wint_t wint_t; }
#endif

#if defined(__omb_need_va_list) && !defined(__omb_have_va_list)
#define __omb_have_va_list
extern "C" { typedef __builtin_va_list va_list; }
#endif

/* A stream is only ever handled through pointers. */
#if defined(__omb_need_FILE) && !defined(__omb_have_FILE)
#define __omb_have_FILE
extern "C" { typedef struct __omb_FILE FILE; }
#endif

#if defined(__omb_need_mbstate_t) && !defined(__omb_have_mbstate_t)
#define __omb_have_mbstate_t
extern "C" { typedef struct { int __omb_opaque[__omb_w_mbstate_t]; } mbstate_t; }
#endif

#if defined(__omb_need_time_t) && !defined(__omb_have_time_t)
#define __omb_have_time_t
extern "C" { typedef __omb_t_time_t time_t; }
#endif

#if defined(__omb_need_clock_t) && !defined(__omb_have_clock_t)
#define __omb_have_clock_t
extern "C" { typedef __omb_t_clock_t clock_t; }
#endif

#if defined(__omb_need_timespec) && !defined(__omb_have_timespec)
#define __omb_have_timespec
extern "C" {
struct timespec {
  time_t tv_sec; __omb_pad(struct_timespec, tv_sec)
  long tv_nsec; __omb_pad(struct_timespec, tv_nsec)
};
}
#endif

/* The POSIX system types. */
#if defined(__omb_need_posix_types) && !defined(__omb_have_posix_types)
#define __omb_have_posix_types
extern "C" {
typedef __omb_t_off_t off_t;
typedef __omb_t_pid_t pid_t;
typedef __omb_t_uid_t uid_t;
typedef __omb_t_gid_t gid_t;
typedef __omb_t_id_t id_t;
typedef __omb_t_mode_t mode_t;
typedef __omb_t_dev_t dev_t;
typedef __omb_t_ino_t ino_t;
typedef __omb_t_nlink_t nlink_t;
typedef __omb_t_blksize_t blksize_t;
typedef __omb_t_blkcnt_t blkcnt_t;
typedef __omb_t_suseconds_t suseconds_t;
typedef __omb_t_useconds_t useconds_t;
}
#endif

#undef __omb_need_size_t
#undef __omb_need_ssize_t
#undef __omb_need_ptrdiff_t
#undef __omb_need_wchar_t
#undef __omb_need_wint_t
#undef __omb_need_va_list
#undef __omb_need_FILE
#undef __omb_need_mbstate_t
#undef __omb_need_time_t
#undef __omb_need_clock_t
#undef __omb_need_timespec
#undef __omb_need_posix_types

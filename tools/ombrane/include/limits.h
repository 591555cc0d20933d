/* Sizes of the integer types, and the POSIX limits of names and paths. */
#ifndef __omb_limits_h
#define __omb_limits_h
#include <ombrane/platform.h>
#define CHAR_BIT __omb_v_CHAR_BIT
#define SCHAR_MIN __omb_v_SCHAR_MIN
#define SCHAR_MAX __omb_v_SCHAR_MAX
#define UCHAR_MAX __omb_v_UCHAR_MAX
/* Plain char may be signed or unsigned by platform, so CHAR_MIN is either 0 or SCHAR_MIN, and
   CHAR_MAX follows suit. */
#define CHAR_MIN __omb_v_CHAR_MIN
#define CHAR_MAX __omb_v_CHAR_MAX
/* The most bytes a multibyte character takes in any supported locale; MB_CUR_MAX is the figure for
   the current one. */
#define MB_LEN_MAX __omb_v_MB_LEN_MAX
#define SHRT_MIN __omb_v_SHRT_MIN
#define SHRT_MAX __omb_v_SHRT_MAX
#define USHRT_MAX __omb_v_USHRT_MAX
#define INT_MIN __omb_v_INT_MIN
#define INT_MAX __omb_v_INT_MAX
#define UINT_MAX __omb_v_UINT_MAX
#define LONG_MIN __omb_v_LONG_MIN
#define LONG_MAX __omb_v_LONG_MAX
#define ULONG_MAX __omb_v_ULONG_MAX
#define LLONG_MIN __omb_v_LLONG_MIN
#define LLONG_MAX __omb_v_LLONG_MAX
#define ULLONG_MAX __omb_v_ULLONG_MAX
#define SSIZE_MAX __omb_v_SSIZE_MAX
/* Counts the terminating zero, whereas NAME_MAX does not. */
#define PATH_MAX __omb_v_PATH_MAX
#define NAME_MAX __omb_v_NAME_MAX
#endif

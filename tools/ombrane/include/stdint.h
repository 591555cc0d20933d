/* Integer types of given widths, their limits and constant macros. */
#ifndef __omb_stdint_h
#define __omb_stdint_h
#include <ombrane/platform.h>
extern "C" {
/* These sit inside extern "C" and are only further names for the __omb_t_ types, so a width or
   signedness that is wrong for the platform has to be corrected where those are defined, not here. */
typedef __omb_t_int8_t int8_t;
typedef __omb_t_int16_t int16_t;
typedef __omb_t_int32_t int32_t;
typedef __omb_t_int64_t int64_t;
typedef __omb_t_uint8_t uint8_t;
typedef __omb_t_uint16_t uint16_t;
typedef __omb_t_uint32_t uint32_t;
typedef __omb_t_uint64_t uint64_t;
typedef __omb_t_int_least8_t int_least8_t;
typedef __omb_t_int_least16_t int_least16_t;
typedef __omb_t_int_least32_t int_least32_t;
typedef __omb_t_int_least64_t int_least64_t;
typedef __omb_t_uint_least8_t uint_least8_t;
typedef __omb_t_uint_least16_t uint_least16_t;
typedef __omb_t_uint_least32_t uint_least32_t;
typedef __omb_t_uint_least64_t uint_least64_t;
/* A fast type has at least the width in its name and may be wider, so its range must be taken from
   the INT_FAST and UINT_FAST limits: INT16_MAX can be far below what an int_fast16_t holds. */
typedef __omb_t_int_fast8_t int_fast8_t;
typedef __omb_t_int_fast16_t int_fast16_t;
typedef __omb_t_int_fast32_t int_fast32_t;
typedef __omb_t_int_fast64_t int_fast64_t;
typedef __omb_t_uint_fast8_t uint_fast8_t;
typedef __omb_t_uint_fast16_t uint_fast16_t;
typedef __omb_t_uint_fast32_t uint_fast32_t;
typedef __omb_t_uint_fast64_t uint_fast64_t;
typedef __omb_t_intptr_t intptr_t;
typedef __omb_t_uintptr_t uintptr_t;
typedef __omb_t_intmax_t intmax_t;
typedef __omb_t_uintmax_t uintmax_t;
}
#define INT8_MIN __omb_v_INT8_MIN
#define INT16_MIN __omb_v_INT16_MIN
#define INT32_MIN __omb_v_INT32_MIN
#define INT64_MIN __omb_v_INT64_MIN
#define INT8_MAX __omb_v_INT8_MAX
#define INT16_MAX __omb_v_INT16_MAX
#define INT32_MAX __omb_v_INT32_MAX
#define INT64_MAX __omb_v_INT64_MAX
/* Unsigned types have a maximum alone, since their minimum is 0. */
#define UINT8_MAX __omb_v_UINT8_MAX
#define UINT16_MAX __omb_v_UINT16_MAX
#define UINT32_MAX __omb_v_UINT32_MAX
#define UINT64_MAX __omb_v_UINT64_MAX
#define INT_LEAST8_MIN __omb_v_INT_LEAST8_MIN
#define INT_LEAST16_MIN __omb_v_INT_LEAST16_MIN
#define INT_LEAST32_MIN __omb_v_INT_LEAST32_MIN
#define INT_LEAST64_MIN __omb_v_INT_LEAST64_MIN
#define INT_LEAST8_MAX __omb_v_INT_LEAST8_MAX
#define INT_LEAST16_MAX __omb_v_INT_LEAST16_MAX
#define INT_LEAST32_MAX __omb_v_INT_LEAST32_MAX
#define INT_LEAST64_MAX __omb_v_INT_LEAST64_MAX
#define UINT_LEAST8_MAX __omb_v_UINT_LEAST8_MAX
#define UINT_LEAST16_MAX __omb_v_UINT_LEAST16_MAX
#define UINT_LEAST32_MAX __omb_v_UINT_LEAST32_MAX
#define UINT_LEAST64_MAX __omb_v_UINT_LEAST64_MAX
#define INT_FAST8_MIN __omb_v_INT_FAST8_MIN
#define INT_FAST16_MIN __omb_v_INT_FAST16_MIN
#define INT_FAST32_MIN __omb_v_INT_FAST32_MIN
#define INT_FAST64_MIN __omb_v_INT_FAST64_MIN
#define INT_FAST8_MAX __omb_v_INT_FAST8_MAX
#define INT_FAST16_MAX __omb_v_INT_FAST16_MAX
#define INT_FAST32_MAX __omb_v_INT_FAST32_MAX
#define INT_FAST64_MAX __omb_v_INT_FAST64_MAX
#define UINT_FAST8_MAX __omb_v_UINT_FAST8_MAX
#define UINT_FAST16_MAX __omb_v_UINT_FAST16_MAX
#define UINT_FAST32_MAX __omb_v_UINT_FAST32_MAX
#define UINT_FAST64_MAX __omb_v_UINT_FAST64_MAX
#define INTPTR_MIN __omb_v_INTPTR_MIN
#define INTPTR_MAX __omb_v_INTPTR_MAX
#define UINTPTR_MAX __omb_v_UINTPTR_MAX
#define INTMAX_MIN __omb_v_INTMAX_MIN
#define INTMAX_MAX __omb_v_INTMAX_MAX
#define UINTMAX_MAX __omb_v_UINTMAX_MAX
/* From here on the limits belong to types that the typedefs above do not declare, such as
   ptrdiff_t, size_t and wint_t. */
#define PTRDIFF_MIN __omb_v_PTRDIFF_MIN
#define PTRDIFF_MAX __omb_v_PTRDIFF_MAX
#define SIG_ATOMIC_MIN __omb_v_SIG_ATOMIC_MIN
#define SIG_ATOMIC_MAX __omb_v_SIG_ATOMIC_MAX
#define SIZE_MAX __omb_v_SIZE_MAX
/* wchar.h defines WCHAR_MIN and WCHAR_MAX too. Both headers can be included together because the
   definitions are the same token for token; a change to one must be made in the other. */
#define WCHAR_MIN __omb_v_WCHAR_MIN
#define WCHAR_MAX __omb_v_WCHAR_MAX
#define WINT_MIN __omb_v_WINT_MIN
#define WINT_MAX __omb_v_WINT_MAX
/* The constant macros append the suffix that the type of the C library's
   own macro shows: its value for 0 is the suffix after a 0. */
#define __omb_cat(a, b) a ## b
/* The extra step lets the suffix macro expand before it is pasted, since operands of ## are taken
   unexpanded. Where __omb_sfx_INT64_C is L, INT64_C(5) becomes __omb_cat(5, L) and then 5L;
   calling __omb_cat directly would give the single token 5__omb_sfx_INT64_C. */
#define __omb_suffix(c, s) __omb_cat(c, s)
/* The argument must be a plain integer literal without a suffix. Pasting touches its last token
   alone, so with the suffix L an argument of 1 + 2 would give 1 + 2L, and a variable x would turn
   into the name xL. */
#define INT8_C(c) __omb_suffix(c, __omb_sfx_INT8_C)
#define INT16_C(c) __omb_suffix(c, __omb_sfx_INT16_C)
#define INT32_C(c) __omb_suffix(c, __omb_sfx_INT32_C)
#define UINT8_C(c) __omb_suffix(c, __omb_sfx_UINT8_C)
#define UINT16_C(c) __omb_suffix(c, __omb_sfx_UINT16_C)
#define UINT32_C(c) __omb_suffix(c, __omb_sfx_UINT32_C)
#define INT64_C(c) __omb_suffix(c, __omb_sfx_INT64_C)
#define UINT64_C(c) __omb_suffix(c, __omb_sfx_UINT64_C)
#define INTMAX_C(c) __omb_suffix(c, __omb_sfx_INTMAX_C)
#define UINTMAX_C(c) __omb_suffix(c, __omb_sfx_UINTMAX_C)
#endif

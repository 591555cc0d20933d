/* Mathematics: the functions for double, float (suffix f) and long double
   (suffix l). */
#ifndef __omb_math_h
#define __omb_math_h
#include <ombrane/platform.h>
#define FP_NAN __omb_v_FP_NAN
#define FP_INFINITE __omb_v_FP_INFINITE
#define FP_ZERO __omb_v_FP_ZERO
#define FP_SUBNORMAL __omb_v_FP_SUBNORMAL
#define FP_NORMAL __omb_v_FP_NORMAL
/* What ilogb returns for zero; FP_ILOGBNAN is its result for a NaN. Test for them before using the
   result as an exponent. */
#define FP_ILOGB0 __omb_v_FP_ILOGB0
#define FP_ILOGBNAN __omb_v_FP_ILOGBNAN
/* Bits to test in math_errhandling, which tells whether errors show in errno, in the
   floating-point exception flags or in both. */
#define MATH_ERRNO __omb_v_MATH_ERRNO
#define MATH_ERREXCEPT __omb_v_MATH_ERREXCEPT
#define math_errhandling __omb_v_math_errhandling
/* These constants have type double, so using them with long double operands gains no precision
   beyond that. */
#define M_E __omb_v_M_E
#define M_LOG2E __omb_v_M_LOG2E
#define M_LOG10E __omb_v_M_LOG10E
#define M_LN2 __omb_v_M_LN2
#define M_LN10 __omb_v_M_LN10
#define M_PI __omb_v_M_PI
#define M_PI_2 __omb_v_M_PI_2
#define M_PI_4 __omb_v_M_PI_4
#define M_1_PI __omb_v_M_1_PI
#define M_2_PI __omb_v_M_2_PI
#define M_2_SQRTPI __omb_v_M_2_SQRTPI
#define M_SQRT2 __omb_v_M_SQRT2
#define M_SQRT1_2 __omb_v_M_SQRT1_2

/* A function in its three kinds: for double, float and long double. */
#define __omb_math1(name) \
  double name(double); float name##f(float); long double name##l(long double);
/* The suffix is pasted onto the name, so __omb_math2(pow) declares pow, powf and powl. The
   expansion ends in its own semicolon, which is why the uses below have none. */
#define __omb_math2(name) \
  double name(double, double); float name##f(float, float); \
  long double name##l(long double, long double);

extern "C" {
/* Only functions whose operands and result all share one type fit the two macros; the others are
   written out after them. */
__omb_math1(acos) __omb_math1(asin) __omb_math1(atan) __omb_math2(atan2)
__omb_math1(cos) __omb_math1(sin) __omb_math1(tan)
__omb_math1(acosh) __omb_math1(asinh) __omb_math1(atanh)
__omb_math1(cosh) __omb_math1(sinh) __omb_math1(tanh)
__omb_math1(exp) __omb_math1(exp2) __omb_math1(expm1)
__omb_math1(log) __omb_math1(log10) __omb_math1(log1p) __omb_math1(log2) __omb_math1(logb)
__omb_math1(cbrt) __omb_math1(fabs) __omb_math2(hypot) __omb_math2(pow) __omb_math1(sqrt)
__omb_math1(erf) __omb_math1(erfc) __omb_math1(lgamma) __omb_math1(tgamma)
__omb_math1(ceil) __omb_math1(floor) __omb_math1(nearbyint) __omb_math1(rint)
__omb_math1(round) __omb_math1(trunc)
__omb_math2(fmod) __omb_math2(remainder) __omb_math2(copysign) __omb_math2(nextafter)
__omb_math2(fdim) __omb_math2(fmax) __omb_math2(fmin)
double frexp(double, int @); float frexpf(float, int @); long double frexpl(long double, int @);
/* Undoes frexp: frexp(8.0) yields 0.5 with exponent 4, and ldexp(0.5, 4) gives 8.0 again. */
double ldexp(double, int); float ldexpf(float, int); long double ldexpl(long double, int);
/* The whole part goes through the pointer, which can't be null, and both parts keep the sign:
   -3.75 gives -3.0 there and returns -0.75. */
double modf(double, double @); float modff(float, float @); long double modfl(long double, long double @);
/* Scales by powers of FLT_RADIX, where ldexp always uses 2. */
double scalbn(double, int); float scalbnf(float, int); long double scalbnl(long double, int);
double scalbln(double, long); float scalblnf(float, long); long double scalblnl(long double, long);
int ilogb(double); int ilogbf(float); int ilogbl(long double);
/* Rounds by the current rounding mode, by default to even on a tie: lrint(2.5) is 2, but
   lround(2.5) is 3, as lround takes ties away from zero. */
long lrint(double); long lrintf(float); long lrintl(long double);
long long llrint(double); long long llrintf(float); long long llrintl(long double);
long lround(double); long lroundf(float); long lroundl(long double);
long long llround(double); long long llroundf(float); long long llroundl(long double);
/* Returns what remainder does and stores the sign and at least the low three bits of the quotient,
   not necessarily all of it. */
double remquo(double, double, int @); float remquof(float, float, int @);
long double remquol(long double, long double, int @);
double nan(const char @); float nanf(const char @); long double nanl(const char @);
/* The direction is long double in all three, so the macro for two operands doesn't fit. */
double nexttoward(double, long double); float nexttowardf(float, long double);
long double nexttowardl(long double, long double);
/* Rounds once, after the sum, so the result can differ from x * y + z. */
double fma(double, double, double); float fmaf(float, float, float);
long double fmal(long double, long double, long double);
}
#undef __omb_math1
#undef __omb_math2
#endif

/* Characteristics of the floating types. */
#ifndef __omb_float_h
#define __omb_float_h
#include <ombrane/platform.h>
#define FLT_RADIX __omb_v_FLT_RADIX
#define FLT_EVAL_METHOD __omb_v_FLT_EVAL_METHOD
#define DECIMAL_DIG __omb_v_DECIMAL_DIG
/* Mantissa lengths count digits in base FLT_RADIX, not decimal digits. */
#define FLT_MANT_DIG __omb_v_FLT_MANT_DIG
#define DBL_MANT_DIG __omb_v_DBL_MANT_DIG
#define LDBL_MANT_DIG __omb_v_LDBL_MANT_DIG
/* Decimal digits that survive a trip from text to the type and back; DECIMAL_DIG serves the
   opposite trip, from value to text and back. */
#define FLT_DIG __omb_v_FLT_DIG
#define DBL_DIG __omb_v_DBL_DIG
#define LDBL_DIG __omb_v_LDBL_DIG
#define FLT_MIN_EXP __omb_v_FLT_MIN_EXP
#define DBL_MIN_EXP __omb_v_DBL_MIN_EXP
#define LDBL_MIN_EXP __omb_v_LDBL_MIN_EXP
#define FLT_MIN_10_EXP __omb_v_FLT_MIN_10_EXP
#define DBL_MIN_10_EXP __omb_v_DBL_MIN_10_EXP
#define LDBL_MIN_10_EXP __omb_v_LDBL_MIN_10_EXP
#define FLT_MAX_EXP __omb_v_FLT_MAX_EXP
#define DBL_MAX_EXP __omb_v_DBL_MAX_EXP
#define LDBL_MAX_EXP __omb_v_LDBL_MAX_EXP
#define FLT_MAX_10_EXP __omb_v_FLT_MAX_10_EXP
#define DBL_MAX_10_EXP __omb_v_DBL_MAX_10_EXP
#define LDBL_MAX_10_EXP __omb_v_LDBL_MAX_10_EXP
#define FLT_MAX __omb_v_FLT_MAX
#define DBL_MAX __omb_v_DBL_MAX
#define LDBL_MAX __omb_v_LDBL_MAX
/* The gap between 1 and the next larger value of the type, so an error bound must be scaled by the
   size of the operands. */
#define FLT_EPSILON __omb_v_FLT_EPSILON
#define DBL_EPSILON __omb_v_DBL_EPSILON
#define LDBL_EPSILON __omb_v_LDBL_EPSILON
/* The smallest normalized positive value, not the most negative one, which is -FLT_MAX. */
#define FLT_MIN __omb_v_FLT_MIN
#define DBL_MIN __omb_v_DBL_MIN
#define LDBL_MIN __omb_v_LDBL_MIN
#endif

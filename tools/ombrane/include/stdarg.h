/* Variable arguments of C's kind, to hand on to the v-functions of stdio.h;
   there is no va_arg: a function of the language reads its own variable
   arguments as an array. */
#ifndef __omb_stdarg_h
#define __omb_stdarg_h
#define __omb_need_va_list
#include <ombrane/types.h>
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_copy(dest, src) __builtin_va_copy(dest, src)
#define va_end(ap) __builtin_va_end(ap)
#endif

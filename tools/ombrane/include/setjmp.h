/* Non-local jumps of C's kind; the language's own are throw and catch. */
#ifndef __omb_setjmp_h
#define __omb_setjmp_h
#include <ombrane/platform.h>
extern "C" {
typedef int jmp_buf[__omb_w_jmp_buf];
int setjmp(jmp_buf);
void longjmp(jmp_buf, int) __attribute__((noreturn));
}
#endif

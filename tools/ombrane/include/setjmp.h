/* Non-local jumps of C's kind are not offered: a jump back into a frame that
   has returned breaks every promise of the language, so there is neither
   jmp_buf nor setjmp nor longjmp. The language's own non-local jumps are
   throw and try ... catch, which unwind the frames and free their regions. */
#ifndef __omb_setjmp_h
#define __omb_setjmp_h
#endif

/* Boolean type and values: the language has no one-byte boolean type, so
   bool is an int, as every condition is. */
#ifndef __omb_stdbool_h
#define __omb_stdbool_h
#define bool int
#define true 1
#define false 0
#define __bool_true_false_are_defined 1
#endif

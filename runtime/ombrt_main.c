/* The process entry of an emitted program: starts the collector and calls Omb_main. */
#include <gc/gc.h>
#include <string.h>

#include "ombrt.h"

/* The program's main, translated. It may declare fewer parameters than it is
   passed here; the C calling convention of the target leaves those unread. */
int Omb_main(int argc, struct _fat_ptr argv);

int main(int argc, char **argv) {
  GC_INIT();
  /* argc + 1 entries, the last one null, as C's own argv: the collector's
     memory arrives zeroed, so args[argc] is the null fat pointer. */
  struct _fat_ptr *args = GC_MALLOC(sizeof(struct _fat_ptr) * (argc + 1));
  for (int i = 0; i < argc; i++) args[i] = _tag_fat(argv[i], 1, strlen(argv[i]) + 1);
  return Omb_main(argc, _tag_fat(args, sizeof(struct _fat_ptr), argc + 1));
}

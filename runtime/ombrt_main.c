/* The process entry of an emitted program: starts the collector and calls Omb_main. */
#include <gc/gc.h>
#include <string.h>

#include "ombrt.h"

/* The program's main, translated. It may declare fewer parameters than it is
   passed here; the C calling convention of the target leaves those unread. */
int Omb_main(int argc, struct _fat_ptr argv);

int main(int argc, char **argv) {
  GC_INIT();
  struct _fat_ptr *args = GC_MALLOC(sizeof(struct _fat_ptr) * (argc > 0 ? argc : 1));
  for (int i = 0; i < argc; i++) args[i] = _tag_fat(argv[i], 1, strlen(argv[i]) + 1);
  return Omb_main(argc, _tag_fat(args, sizeof(struct _fat_ptr), argc));
}

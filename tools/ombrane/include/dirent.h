/* Folders: reading their entries. */
#ifndef __omb_dirent_h
#define __omb_dirent_h
#define __omb_need_posix_types
#include <ombrane/types.h>
/* A file system may report DT_UNKNOWN for any entry, so callers need another way, such as stat, to
   learn its kind. */
#define DT_UNKNOWN __omb_v_DT_UNKNOWN
#define DT_FIFO __omb_v_DT_FIFO
#define DT_CHR __omb_v_DT_CHR
#define DT_DIR __omb_v_DT_DIR
#define DT_BLK __omb_v_DT_BLK
#define DT_REG __omb_v_DT_REG
#define DT_LNK __omb_v_DT_LNK
#define DT_SOCK __omb_v_DT_SOCK
extern "C" {
/* A folder being read is only ever handled through pointers. */
typedef struct __omb_DIR DIR;
struct dirent {
  /* Each __omb_pad names the struct and the field just before it, so the pair must be moved or
     renamed together. */
  ino_t d_ino; __omb_pad(struct_dirent, d_ino)
  off_t d_off; __omb_pad(struct_dirent, d_off)
  unsigned short d_reclen; __omb_pad(struct_dirent, d_reclen)
  unsigned char d_type; __omb_pad(struct_dirent, d_type)
  char d_name[256]; __omb_pad(struct_dirent, d_name)
};
DIR *opendir(const char @);
DIR *fdopendir(int);
/* Null means either the end or an error; set errno to 0 beforehand to tell them apart. */
struct dirent *readdir(DIR @);
int closedir(DIR @);
void rewinddir(DIR @);
int dirfd(DIR @);
}
#endif

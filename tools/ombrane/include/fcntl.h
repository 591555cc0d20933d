/* File control: opening files and the flags of open files. */
#ifndef __omb_fcntl_h
#define __omb_fcntl_h
#define __omb_need_posix_types
#include <ombrane/types.h>
#define O_RDONLY __omb_v_O_RDONLY
#define O_WRONLY __omb_v_O_WRONLY
#define O_RDWR __omb_v_O_RDWR
/* A mask, not a mode: the access modes are values to compare after masking, as in (flags &
   O_ACCMODE) == O_RDWR. */
#define O_ACCMODE __omb_v_O_ACCMODE
#define O_CREAT __omb_v_O_CREAT
#define O_EXCL __omb_v_O_EXCL
#define O_NOCTTY __omb_v_O_NOCTTY
#define O_TRUNC __omb_v_O_TRUNC
#define O_APPEND __omb_v_O_APPEND
#define O_NONBLOCK __omb_v_O_NONBLOCK
#define O_SYNC __omb_v_O_SYNC
#define O_DIRECTORY __omb_v_O_DIRECTORY
#define O_NOFOLLOW __omb_v_O_NOFOLLOW
#define O_CLOEXEC __omb_v_O_CLOEXEC
#define F_DUPFD __omb_v_F_DUPFD
/* F_GETFD and F_SETFD handle the descriptor's own flags, such as FD_CLOEXEC; F_GETFL and F_SETFL
   handle the status flags shared by duplicates. */
#define F_GETFD __omb_v_F_GETFD
#define F_SETFD __omb_v_F_SETFD
#define F_GETFL __omb_v_F_GETFL
#define F_SETFL __omb_v_F_SETFL
#define FD_CLOEXEC __omb_v_FD_CLOEXEC
#define AT_FDCWD __omb_v_AT_FDCWD
extern "C" {
/* The variable argument is the mode, needed when O_CREAT is given. */
int open(const char @, int, ...);
int openat(int, const char @, int, ...);
int creat(const char @, mode_t);
int fcntl(int, int, ...);
}
#endif

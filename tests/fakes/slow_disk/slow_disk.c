// A disk that is slow to flush, and one that cannot flush folders, for the tests: preloaded into
// a program under test (LD_PRELOAD), it wraps the flushes of the C library.
//   DAREDOVE_TEST_FSYNC_DELAY_MS  every fsync, fdatasync and syncfs first waits that long
//   DAREDOVE_TEST_FOLDER_FSYNC_EIO  set: an fsync of a folder then fails with EIO
// A thread that must never wait on the disk (the window's main thread) shows its stalls under it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

static void wait_as_the_disk(void) {
    const char* delay = getenv("DAREDOVE_TEST_FSYNC_DELAY_MS");
    const long ms = delay ? atol(delay) : 0;
    if (ms <= 0) return;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

static int is_folder(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

typedef int (*flush_fn)(int);

static int flush_slowly(const char* name, flush_fn* real, int fd, int folders_may_fail) {
    if (!*real) *real = (flush_fn)dlsym(RTLD_NEXT, name);
    wait_as_the_disk();
    if (folders_may_fail && getenv("DAREDOVE_TEST_FOLDER_FSYNC_EIO") && is_folder(fd)) {
        errno = EIO;
        return -1;
    }
    return (*real)(fd);
}

int fsync(int fd) {
    static flush_fn real;
    return flush_slowly("fsync", &real, fd, 1);
}

int fdatasync(int fd) {
    static flush_fn real;
    return flush_slowly("fdatasync", &real, fd, 0);
}

int syncfs(int fd) {
    static flush_fn real;
    return flush_slowly("syncfs", &real, fd, 0);
}

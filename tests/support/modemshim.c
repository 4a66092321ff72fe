/* A serial device with modem lines, for tests: preloaded (LD_PRELOAD) into a program, it makes
 * the one device named by KVT_MODEM_DEVICE (a pseudo-terminal, which has no modem lines of its
 * own) answer the modem-line ioctls as a real tty does, and appends what the program does to
 * that device, one line each, to the file named by KVT_MODEM_LOG:
 *   open | close | write <bytes> | drain | rts on | rts off | dtr on | dtr off
 * A line is written only when the program asks for it, so "rts off" also appears when RTS
 * was off already. Opening the device raises RTS and DTR, as a Linux tty does. With
 * KVT_MODEM_REFUSE_WRITES set, every write to the device fails (EPERM), as a driver's error
 * would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

static int g_lines; /* TIOCM_RTS | TIOCM_DTR as the program set them */

static dev_t modemDevice(int *known)
{
    static int looked;
    static dev_t device;
    static int found;
    if (!looked) {
        const char *path = getenv("KVT_MODEM_DEVICE");
        struct stat st;
        looked = 1;
        if (path && stat(path, &st) == 0 && S_ISCHR(st.st_mode)) {
            device = st.st_rdev;
            found = 1;
        }
    }
    *known = found;
    return device;
}

static int isModem(int fd)
{
    int known = 0;
    const dev_t device = modemDevice(&known);
    struct stat st;
    return known && fd >= 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == device;
}

/* One line per call, appended with a raw system call so that it never passes through the
 * write() below. */
static void record(const char *line)
{
    const char *path = getenv("KVT_MODEM_LOG");
    if (!path)
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                                0600);
    if (fd < 0)
        return;
    char text[64];
    const int n = snprintf(text, sizeof text, "%s\n", line);
    syscall(SYS_write, fd, text, (size_t)n);
    syscall(SYS_close, fd);
}

/* The lines that a call named, in their new state. */
static void recordLines(int named)
{
    if (named & TIOCM_RTS)
        record(g_lines & TIOCM_RTS ? "rts on" : "rts off");
    if (named & TIOCM_DTR)
        record(g_lines & TIOCM_DTR ? "dtr on" : "dtr off");
}

static void opened(int fd)
{
    if (fd >= 0 && isModem(fd)) {
        g_lines = TIOCM_RTS | TIOCM_DTR;
        record("open");
    }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    const int fd = NEXT(open)(path, flags, mode);
    opened(fd);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    const int fd = NEXT(open64)(path, flags, mode);
    opened(fd);
    return fd;
}

int close(int fd)
{
    if (isModem(fd))
        record("close");
    return NEXT(close)(fd);
}

ssize_t write(int fd, const void *bytes, size_t count)
{
    if (getenv("KVT_MODEM_REFUSE_WRITES") && isModem(fd)) {
        errno = EPERM;
        return -1;
    }
    const ssize_t n = NEXT(write)(fd, bytes, count);
    if (n > 0 && isModem(fd)) {
        char line[32];
        snprintf(line, sizeof line, "write %zd", n);
        record(line);
    }
    return n;
}

int tcdrain(int fd)
{
    if (isModem(fd))
        record("drain");
    return NEXT(tcdrain)(fd);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    const int modemRequest = request == TIOCMGET || request == TIOCMSET ||
                             request == TIOCMBIS || request == TIOCMBIC;
    if (modemRequest && argument && isModem(fd)) {
        const int bits = *(const int *)argument & (TIOCM_RTS | TIOCM_DTR);
        switch (request) {
        case TIOCMGET:
            *(int *)argument = g_lines | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
            return 0;
        case TIOCMSET:
            g_lines = bits;
            recordLines(TIOCM_RTS | TIOCM_DTR);
            return 0;
        case TIOCMBIS:
            g_lines |= bits;
            recordLines(bits);
            return 0;
        case TIOCMBIC:
            g_lines &= ~bits;
            recordLines(bits);
            return 0;
        default:
            break;
        }
    }
    return NEXT(ioctl)(fd, request, argument);
}

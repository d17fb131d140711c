/* Times the real game from inside without changing it: preloaded into the
 * game (LD_PRELOAD), it stands in front of SDL_RenderPresent and writes one
 * line per present to the file named by PRESENT_PROBE_LOG:
 *
 *   <ns since PRESENT_PROBE_T0>
 *
 * PRESENT_PROBE_T0 is a CLOCK_REALTIME reading in ns taken just before the
 * game was started (`date +%s%N`), so the first line is the time from exec
 * to the first frame on screen. Without it the times count from the first
 * present. The lines are written as they happen, so a game ended by a
 * signal leaves every frame it showed in the log.
 *
 * Build: cc -O2 -shared -fPIC present_probe.c -o present_probe.so -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef bool (*PresentFn)(SDL_Renderer *);

static PresentFn real_present;
static int log_fd = -1;
static int64_t t0_ns = -1;

static int64_t now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

__attribute__((constructor)) static void probe_init(void) {
    const char *path = getenv("PRESENT_PROBE_LOG");
    const char *t0 = getenv("PRESENT_PROBE_T0");
    if (path) log_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (t0) t0_ns = strtoll(t0, NULL, 10);
}

bool SDL_RenderPresent(SDL_Renderer *renderer) {
    if (!real_present) real_present = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    const bool ok = real_present(renderer);
    const int64_t t = now_ns();
    if (t0_ns < 0) t0_ns = t;
    if (log_fd >= 0) {
        char line[32];
        const int n = snprintf(line, sizeof line, "%lld\n", (long long)(t - t0_ns));
        if (n > 0) (void)!write(log_fd, line, (size_t)n);
    }
    return ok;
}

/* Preloaded into the game by the end-to-end tests of a sanitizer build
 * (lib.sh), after the sanitizer runtime.
 *
 * Libraries that SDL loads at run time (Xlib and its extensions, the OpenGL
 * and EGL drivers, dbus) stay loaded: dlclose does nothing. A library that is
 * unloaded before the leak check leaves its blocks with stacks in no known
 * module; kept loaded, every frame names its library, and lib.sh can tell
 * the platform's own leaks from the game's.
 *
 * At exit LeakSanitizer's check runs here, in its recoverable form, instead
 * of at LeakSanitizer's own exit hook: a leak report then does not replace
 * the game's exit code, which the tests check on their own. The report goes
 * to the sanitizer's log file, where lib.sh judges every leak. */

int __lsan_do_recoverable_leak_check(void) __attribute__((weak));

int dlclose(void* handle) {
    (void)handle;
    return 0;
}

__attribute__((destructor)) static void leak_check_at_exit(void) {
    if (__lsan_do_recoverable_leak_check) __lsan_do_recoverable_leak_check();
}

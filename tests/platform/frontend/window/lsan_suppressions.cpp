// LeakSanitizer's suppressions for this test program: host libraries that SDL loads while it
// probes for a display (D-Bus, X11, Wayland, EGL) keep allocations of their own for the
// process's life. None is ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libwayland-client.so\n"
           "leak:libEGL\n";
}

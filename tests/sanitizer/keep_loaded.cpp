// Preloaded into every process of the sanitizer stage of scripts/test: a
// library that SDL loads and later unloads (Mesa's software GL driver, through
// libGL) stays mapped, so LeakSanitizer still sees the pointers that its
// globals hold at exit, instead of reporting those blocks as leaks from an
// unknown module. Unloading gains nothing in a process that is about to end.
extern "C" int dlclose(void*) { return 0; }

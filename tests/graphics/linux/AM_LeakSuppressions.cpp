// LeakSanitizer's suppressions for this test binary. cairo's default face is
// a toy face resolved through fontconfig, and fontconfig keeps the patterns
// and the configuration it parses for the life of the process: they are
// never freed, so LeakSanitizer reports them at exit. Only allocations with
// fontconfig in their call stack are left out; a leak of ours (a cairo face,
// a surface, a FreeType face) has none and is still reported.
// The sanitizer runtime calls this function by name when it starts; in a
// build without sanitizers nothing does. The project builds with hidden
// visibility, so the function is exported by hand for the runtime to see it.

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

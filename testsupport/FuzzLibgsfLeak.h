// For the fuzz targets whose inputs reach libgsf's compound file reader: libgsf (1.14.50) leaks
// a directory entry of a damaged compound file (about 120 bytes: the entry, its name and sorting
// key) inside gsf_infile_msole_new, which then fails; nothing of ours is kept. Its static
// helpers have no symbols, so that exported function is the frame to name. glib and libgsf are
// built without frame pointers: only the full unwinder finds that frame at all. Included by the
// one file of the target that holds its entry point.
#pragma once

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }

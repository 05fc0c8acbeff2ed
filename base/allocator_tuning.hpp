// Settings of the C library's memory allocator that suit a search of many files.
#pragma once

namespace quorvane {

// Keeps memory freed after one file for the next one instead of giving it back to the system
// at once. Reading Office files allocates and frees tens of MiB per file; by default glibc
// returns most of it, and every file then pays again for fresh pages (a third of the time of
// a DOCX search went to page faults). Only memory already taken is kept, up to 128 MiB beyond
// what is in use, so the peak moves little. Call once at program start, before any thread.
void keep_freed_memory_for_reuse();

}  // namespace quorvane

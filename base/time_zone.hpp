// Settling the process's time zone once, so that time conversions do not look it up again.
#pragma once

namespace quorvane {

// Names the system's time zone file in TZ when TZ is unset. With TZ unset, glibc checks
// /etc/localtime with a system call at every local time conversion, and libzip converts the
// date of every archive entry when it opens an archive: a presentation of sixty parts cost
// sixty calls before its first slide. With TZ naming the same file, glibc reads it once; times
// stay in the same zone. Call once at program start, before any thread.
void settle_local_time_zone();

}  // namespace quorvane

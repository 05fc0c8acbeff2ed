// Settling the process's time zone once, so that time conversions do not look it up again.
#include "base/time_zone.hpp"

#include <cstdlib>

namespace quorvane {

void settle_local_time_zone() {
    // The leading colon asks for the file itself; the last argument keeps a TZ the user set.
    ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace quorvane

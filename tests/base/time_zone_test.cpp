// Settling the time zone at start: local times stay what they were, and a zone the user set
// stays the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/time_zone.hpp"
#include "tests/support/hostile_support.hpp"

namespace quorvane {
namespace {

// Local dates and times of a few instants (winter, summer, the epoch), as text.
std::string local_times() {
    std::string out;
    for (const std::time_t instant : {std::time_t{0}, std::time_t{1704067200}, std::time_t{1719792000}}) {
        std::tm parts{};
        localtime_r(&instant, &parts);
        char text[64];
        std::strftime(text, sizeof text, "%F %T %z %Z", &parts);
        out += text;
        out += '\n';
    }
    return out;
}

TEST(TimeZone, SettlingKeepsTheSystemsLocalTimes) {
    // In a child: the environment is the process's own.
    const hostile::ChildOutcome child = hostile::run_in_child([] {
        ::unsetenv("TZ");
        tzset();
        const std::string before = local_times();
        settle_local_time_zone();
        const char* tz = std::getenv("TZ");
        return std::string(tz == nullptr ? "unset" : tz) + "|" + (local_times() == before ? "same" : "changed");
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result, ":/etc/localtime|same");
}

TEST(TimeZone, AZoneTheUserSetStays) {
    const hostile::ChildOutcome child = hostile::run_in_child([] {
        ::setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        const std::string before = local_times();
        settle_local_time_zone();
        return std::string(std::getenv("TZ")) + "|" + (local_times() == before ? "same" : "changed");
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result, "Asia/Tokyo|same");
}

}  // namespace
}  // namespace quorvane

/*
 * Reads the system clock as a UTC date, weekday and time of day with millisecond resolution.
 */
#include "ui/clock.h"

#include <chrono>

namespace korvan {

TimeField SystemClock::NowUtc() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Splits at midnight: the whole days give the date and weekday, and the remainder floored to
    // milliseconds gives the time. For example, 13:05:07.250 yields 13, 5, 7 and 250.
    const auto today = floor<days>(now);
    const year_month_day date{today};
    const hh_mm_ss time{floor<milliseconds>(now - today)};
    TimeField t;
    t.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    t.month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
    t.day = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
    // c_encoding counts from Sunday as 0 to Saturday as 6.
    t.dayOfWeek = static_cast<std::uint16_t>(weekday{today}.c_encoding());
    t.hour = static_cast<std::uint16_t>(time.hours().count());
    t.minute = static_cast<std::uint16_t>(time.minutes().count());
    t.second = static_cast<std::uint16_t>(time.seconds().count());
    t.milliseconds = static_cast<std::uint16_t>(time.subseconds().count());
    return t;
}

}  // namespace korvan

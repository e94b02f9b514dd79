#pragma once

#include "model/fields.h"

namespace korvan {

// Where the pages take today's date from (the time pickers carry it). Tests fix it.
class Clock {
  public:
    virtual ~Clock() = default;
    // The current date and time in UTC, as a SYSTEMTIME would hold it (day of week 0 = Sunday).
    virtual TimeField NowUtc() const = 0;
};

class SystemClock : public Clock {
  public:
    TimeField NowUtc() const override;
};

}  // namespace korvan

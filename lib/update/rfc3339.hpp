// Strict RFC 3339 date-time reading, for the manifest's publication date.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vt::update {

struct DateTime {
  int year = 0;  // 0000-9999
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;                // 60 only for a leap second
  std::uint32_t nanosecond = 0;  // the fraction, cut after nine digits
  int offset_minutes = 0;        // east of UTC; "Z" and "-00:00" are 0
};

// Accepts exactly RFC 3339's date-time: "YYYY-MM-DD", "T" or "t", "hh:mm:ss", an optional
// fraction of one or more digits, then "Z", "z" or "+hh:mm"/"-hh:mm". Days are checked
// against the Gregorian calendar; second 60 only where a leap second can fall, the last
// minute of a UTC day. The error says what is wrong and where.
std::expected<DateTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace vt::update

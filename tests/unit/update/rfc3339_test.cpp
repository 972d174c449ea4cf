/*
 * Checks parse_rfc3339 against two tables: texts that must be read into exact fields, and texts
 * that must be refused with an exact message. The fields hold the local time as written with its
 * offset beside it, so the result is not converted to UTC. Syntax errors name a position or the
 * end of the input, while a number out of range is reported by field and value.
 */
#include "update/rfc3339.hpp"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

struct ValidCase {
  std::string_view text;
  DateTime expected;
};

// Fractions are scaled to nanoseconds: .52 gives 520000000, and .123456789123 gives 123456789,
// with nothing left of the digits after the ninth. Offsets are signed minutes, so -08:00 gives
// -480 and +05:30 gives 330, and -00:00 reads as zero just like Z.
const ValidCase valid[] = {
    {"2024-03-01T12:34:56Z", {2024, 3, 1, 12, 34, 56, 0, 0}},
    {"2024-03-01t12:34:56z", {2024, 3, 1, 12, 34, 56, 0, 0}},
    {"0000-01-01T00:00:00Z", {0, 1, 1, 0, 0, 0, 0, 0}},
    {"9999-12-31T23:59:59+23:59", {9999, 12, 31, 23, 59, 59, 0, 23 * 60 + 59}},
    {"1985-04-12T23:20:50.52Z", {1985, 4, 12, 23, 20, 50, 520'000'000, 0}},
    {"1996-12-19T16:39:57-08:00", {1996, 12, 19, 16, 39, 57, 0, -8 * 60}},
    {"1937-01-01T12:00:27.87+00:20", {1937, 1, 1, 12, 0, 27, 870'000'000, 20}},
    {"2024-01-01T00:00:00.123456789123Z", {2024, 1, 1, 0, 0, 0, 123'456'789, 0}},
    {"2024-01-01T00:00:00.000000001Z", {2024, 1, 1, 0, 0, 0, 1, 0}},
    {"2024-01-01T00:00:00-00:00", {2024, 1, 1, 0, 0, 0, 0, 0}},
    // Leap years: every fourth, not centuries, but every fourth century.
    {"2024-02-29T00:00:00Z", {2024, 2, 29, 0, 0, 0, 0, 0}},
    {"2000-02-29T00:00:00Z", {2000, 2, 29, 0, 0, 0, 0, 0}},
    {"2023-04-30T00:00:00Z", {2023, 4, 30, 0, 0, 0, 0, 0}},
    {"2023-01-31T00:00:00Z", {2023, 1, 31, 0, 0, 0, 0, 0}},
    // Leap seconds, in UTC and at an offset that maps to the last minute of a UTC day.
    {"1990-12-31T23:59:60Z", {1990, 12, 31, 23, 59, 60, 0, 0}},
    {"1990-12-31T15:59:60-08:00", {1990, 12, 31, 15, 59, 60, 0, -8 * 60}},
    {"2017-01-01T05:29:60.5+05:30", {2017, 1, 1, 5, 29, 60, 500'000'000, 5 * 60 + 30}},
};

TEST(Rfc3339, ReadsValidDateTimes) {
  for (const auto& c : valid) {
    SCOPED_TRACE(c.text);
    const auto d = parse_rfc3339(c.text);
    ASSERT_TRUE(d) << d.error();
    // The fields are compared one by one so that a failure names the field that differs.
    const DateTime& e = c.expected;
    EXPECT_EQ(d->year, e.year);
    EXPECT_EQ(d->month, e.month);
    EXPECT_EQ(d->day, e.day);
    EXPECT_EQ(d->hour, e.hour);
    EXPECT_EQ(d->minute, e.minute);
    EXPECT_EQ(d->second, e.second);
    EXPECT_EQ(d->nanosecond, e.nanosecond);
    EXPECT_EQ(d->offset_minutes, e.offset_minutes);
  }
}

struct InvalidCase {
  std::string_view text;
  std::string_view error;
};

// Positions count from zero and point at the first character that does not fit: in 24-03-01 the
// year breaks off at the hyphen, at offset 2. Second 60 is judged after the offset is applied.
// 23:59:60+01:00 falls in minute 22:59 UTC and is refused, while 15:59:60-08:00 in the other table
// falls in 23:59 UTC and is read.
const InvalidCase invalid[] = {
    {"", "expected a digit at the end of the input"},
    {"2024-03-01", "expected `T` at the end of the input"},
    {"2024-03-01 12:00:00Z", "expected `T` at offset 10"},
    {"2024-03-01T12:00:00", "expected `Z` or an offset at the end of the input"},
    {"2024-03-01T12:00Z", "expected `:` at offset 16"},
    {"24-03-01T12:00:00Z", "expected a digit at offset 2"},
    {"2024-3-01T12:00:00Z", "expected a digit at offset 6"},
    {"2024/03/01T12:00:00Z", "expected `-` at offset 4"},
    {"2024-03-01T12:00:00.Z", "expected a digit at offset 20"},
    {"2024-03-01T12:00:00,5Z", "expected `Z` or an offset at offset 19"},
    {"2024-03-01T12:00:00+0100", "expected `:` at offset 22"},
    {"2024-03-01T12:00:00+01", "expected `:` at the end of the input"},
    {"2024-03-01T12:00:00Z ", "unexpected character at offset 20"},
    {"2024-03-01T12:00:00ZZ", "unexpected character at offset 20"},
    {" 2024-03-01T12:00:00Z", "expected a digit at offset 0"},
    {"+2024-03-01T12:00:00Z", "expected a digit at offset 0"},
    {"2024-00-01T12:00:00Z", "month 0 is out of range"},
    {"2024-13-01T12:00:00Z", "month 13 is out of range"},
    {"2024-01-00T12:00:00Z", "day 0 is out of range"},
    {"2024-01-32T12:00:00Z", "day 32 is out of range"},
    {"2023-02-29T12:00:00Z", "day 29 is out of range"},
    {"1900-02-29T12:00:00Z", "day 29 is out of range"},
    {"2024-02-30T12:00:00Z", "day 30 is out of range"},
    {"2024-04-31T12:00:00Z", "day 31 is out of range"},
    {"2024-11-31T12:00:00Z", "day 31 is out of range"},
    {"2024-03-01T24:00:00Z", "hour 24 is out of range"},
    {"2024-03-01T12:60:00Z", "minute 60 is out of range"},
    {"2024-03-01T12:00:61Z", "second 61 is out of range"},
    {"2024-03-01T12:00:00+24:00", "offset hour 24 is out of range"},
    {"2024-03-01T12:00:00-01:60", "offset minute 60 is out of range"},
    {"1990-12-31T23:58:60Z", "second 60 is only valid in the last minute of a UTC day"},
    {"1990-12-31T23:59:60+01:00", "second 60 is only valid in the last minute of a UTC day"},
};

// The whole message is compared, so a change to its wording or to how positions are counted must
// be matched in the table.
TEST(Rfc3339, RefusesEverythingElseSayingWhy) {
  for (const auto& c : invalid) {
    SCOPED_TRACE(c.text);
    const auto d = parse_rfc3339(c.text);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), c.error);
  }
}

}  // namespace
}  // namespace vt::update

/*
 * Reads date-time text into a DateTime, syntax first and ranges after. A Cursor carries the
 * position and the error through the field reads, so parse_rfc3339 can list them in order and
 * return a syntax error at one place. The offset's range is checked as it is read; the other
 * fields are checked only once the whole text has matched.
 */
#include "update/rfc3339.hpp"

namespace vt::update {

namespace {

bool is_leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Needs m from 1 to 12, as it indexes the table unchecked.
  return m == 2 && is_leap_year(y) ? 29 : days[m - 1];
}

// Reads left to right; the first failure is kept and every later step does nothing.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  std::string error;

  bool failed() const { return !error.empty(); }
  bool at_end() const { return pos_ == text_.size(); }
  // The '\0' at the end matches no digit or separator, so callers can compare without a bounds
  // check.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }

  void fail(std::string what) {
    if (failed()) return;
    // The position suffix keeps the message non-empty, which failed() relies on.
    error = std::move(what) +
            (at_end() ? " at the end of the input" : " at offset " + std::to_string(pos_));
  }

  int digits(std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count && !failed(); ++i) {
      const char c = peek();
      if (c < '0' || c > '9') {
        fail("expected a digit");
        return 0;
      }
      value = value * 10 + (c - '0');
      ++pos_;
    }
    return value;
  }

  void literal(char expected) {
    if (failed()) return;
    if (peek() != expected) return fail(std::string("expected `") + expected + "`");
    ++pos_;
  }

  // One of two spellings of the same character ("T"/"t", "Z"/"z").
  bool either(char a, char b) {
    if (failed() || at_end() || (peek() != a && peek() != b)) return false;
    ++pos_;
    return true;
  }

  // Has no bounds check: call it only after peek() has matched a real character, or pos_ passes
  // the end and at_end() stays false.
  void advance() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::unexpected<std::string> out_of_range(std::string_view field, int value) {
  return std::unexpected(std::string(field) + " " + std::to_string(value) + " is out of range");
}

}  // namespace

std::expected<DateTime, std::string> parse_rfc3339(std::string_view text) {
  Cursor c(text);
  DateTime d;
  d.year = c.digits(4);
  c.literal('-');
  d.month = c.digits(2);
  c.literal('-');
  d.day = c.digits(2);
  if (!c.failed() && !c.either('T', 't')) c.fail("expected `T`");
  d.hour = c.digits(2);
  c.literal(':');
  d.minute = c.digits(2);
  c.literal(':');
  d.second = c.digits(2);
  if (!c.failed() && c.peek() == '.') {
    c.advance();
    if (c.peek() < '0' || c.peek() > '9') c.fail("expected a digit");
    int count = 0;
    while (!c.failed() && c.peek() >= '0' && c.peek() <= '9') {
      const int digit = c.digits(1);
      // Digits after the ninth are still consumed but dropped, so the fraction is truncated, not
      // rounded.
      if (count++ < 9) d.nanosecond = d.nanosecond * 10 + static_cast<std::uint32_t>(digit);
    }
    // For ".25", count is 2 and seven more steps turn 25 into 250000000.
    for (; count < 9; ++count) {
      d.nanosecond *= 10;  // scale a short fraction up to nanoseconds
    }
  }
  if (!c.failed() && !c.either('Z', 'z')) {
    const char sign = c.peek();
    if (sign != '+' && sign != '-') {
      c.fail("expected `Z` or an offset");
    } else {
      c.advance();
      const int hours = c.digits(2);
      c.literal(':');
      const int minutes = c.digits(2);
      if (!c.failed() && hours > 23) return out_of_range("offset hour", hours);
      if (!c.failed() && minutes > 59) return out_of_range("offset minute", minutes);
      // The sign covers the minutes too: "-03:30" gives -210.
      d.offset_minutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
  }
  if (!c.failed() && !c.at_end()) c.fail("unexpected character");
  if (c.failed()) return std::unexpected(c.error);

  // Must come before the day check, which passes the month to days_in_month.
  if (d.month < 1 || d.month > 12) return out_of_range("month", d.month);
  if (d.day < 1 || d.day > days_in_month(d.year, d.month)) return out_of_range("day", d.day);
  if (d.hour > 23) return out_of_range("hour", d.hour);
  if (d.minute > 59) return out_of_range("minute", d.minute);
  if (d.second > 60) return out_of_range("second", d.second);
  if (d.second == 60) {
    // Leap seconds are inserted after 23:59:59 UTC, so the local time must map there.
    constexpr int minutes_per_day = 24 * 60;
    // Adding a day before the second % keeps the result non-negative: 08:59:60+09:00 gives 539 -
    // 540 = -1, which becomes 1439, the last minute.
    const int utc =
        ((d.hour * 60 + d.minute - d.offset_minutes) % minutes_per_day + minutes_per_day) %
        minutes_per_day;
    if (utc != minutes_per_day - 1) {
      return std::unexpected(
          std::string("second 60 is only valid in the last minute of a UTC day"));
    }
  }
  return d;
}

}  // namespace vt::update

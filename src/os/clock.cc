/*
 * Converts instants into DateTime values, in local time by default and in UTC once a fixed instant
 * is set, and checks the text that can supply one.
 */
#include "os/clock.h"

#include <algorithm>
#include <ctime>

namespace kvl {

namespace {
DateTime dateTimeOf(std::time_t t, bool utc) {
  std::tm parts{};
  if (utc) gmtime_r(&t, &parts);
  else localtime_r(&t, &parts);
  // tm counts years from 1900 and months from 0, and tm_gmtoff is in seconds: two hours ahead of
  // UTC gives 7200 / 60 = 120 minutes.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
          parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(parts.tm_gmtoff / 60)};
}
}  // namespace

DateTime SystemClock::now() {
  if (fixedInstant_) return dateTimeOf(static_cast<std::time_t>(*fixedInstant_), true);
  return dateTimeOf(std::time(nullptr), false);
}

DateTime SystemClock::fileTime(long long seconds) {
  if (fixedInstant_) return dateTimeOf(static_cast<std::time_t>(std::min(seconds, *fixedInstant_)), true);
  return dateTimeOf(static_cast<std::time_t>(seconds), false);
}

std::optional<long long> parseSourceDateEpoch(std::string_view value) {
  if (value.empty()) return std::nullopt;
  long long seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Testing after each digit keeps seconds small enough that the next multiplication by ten
    // cannot overflow, however long the value is.
    if (seconds > LastSourceDateEpoch) return std::nullopt;
  }
  return seconds;
}

std::string badSourceDateEpochMessage(std::string_view value) {
  return std::string(SourceDateEpochVariable) + ": \"" + std::string(value) +
         "\" is not a number of seconds from 0 to " + std::to_string(LastSourceDateEpoch);
}

}  // namespace kvl

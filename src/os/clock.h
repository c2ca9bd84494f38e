// The system clock, and the instant SOURCE_DATE_EPOCH fixes for
// reproducible output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os/services.h"

namespace kvl {

// Local time; with an instant given (SOURCE_DATE_EPOCH, seconds since
// 1970), that instant in UTC, so that output is reproducible.
class SystemClock : public Clock {
 public:
  explicit SystemClock(std::optional<long long> fixedInstant = std::nullopt) : fixedInstant_(fixedInstant) {}
  DateTime now() override;
  // In local time; with the instant fixed, the earlier of the two in UTC,
  // as reproducible builds expect (a file made after it shows it).
  DateTime fileTime(long long seconds) override;

 private:
  std::optional<long long> fixedInstant_;
};

constexpr const char* SourceDateEpochVariable = "SOURCE_DATE_EPOCH";
// The latest instant SOURCE_DATE_EPOCH may name: 9999-12-31 23:59:59 UTC.
constexpr long long LastSourceDateEpoch = 253402300799;
// The seconds SOURCE_DATE_EPOCH holds, or nullopt when value is not a
// decimal integer from 0 to LastSourceDateEpoch. REQUIRES: value not empty.
std::optional<long long> parseSourceDateEpoch(std::string_view value);
// "SOURCE_DATE_EPOCH: ..." naming the value (shown visibly) and the rule.
std::string badSourceDateEpochMessage(std::string_view value);

}  // namespace kvl

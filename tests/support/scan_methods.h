// Tests run once per scan method, each named by its method; a method that
// this processor or build cannot run is reported skipped, by name, instead
// of passing untried.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text/byte_scan.h"

namespace kvl::testing {

constexpr ScanMethod ScanMethods[] = {ScanMethod::Portable, ScanMethod::Sse2, ScanMethod::Ssse3, ScanMethod::Avx2};

inline const char* scanMethodName(ScanMethod method) {
  switch (method) {
    case ScanMethod::Portable: return "Portable";
    case ScanMethod::Sse2: return "Sse2";
    case ScanMethod::Ssse3: return "Ssse3";
    case ScanMethod::Avx2: return "Avx2";
    case ScanMethod::Widest: return "Widest";
  }
  return "?";
}

// A test suite whose parameter is the scan method; instantiate it with
// KVL_EVERY_SCAN_METHOD(Suite).
class EveryScanMethod : public ::testing::TestWithParam<ScanMethod> {
 protected:
  void SetUp() override {
    if (!canScanWith(GetParam())) {
#ifdef KVL_PORTABLE
      GTEST_SKIP() << scanMethodName(GetParam()) << ": a portable build has only the plain scan";
#else
      GTEST_SKIP() << scanMethodName(GetParam()) << ": this processor lacks its instructions";
#endif
    }
  }
};

struct ScanMethodTestName {
  std::string operator()(const ::testing::TestParamInfo<ScanMethod>& info) const { return scanMethodName(info.param); }
};

}  // namespace kvl::testing

namespace kvl {
// A failure shows the method by its name.
inline void PrintTo(ScanMethod method, std::ostream* out) { *out << testing::scanMethodName(method); }
}  // namespace kvl

// Suite/Test/Portable, Suite/Test/Sse2 and so on.
#define KVL_EVERY_SCAN_METHOD(suite)                                                                  \
  INSTANTIATE_TEST_SUITE_P(, suite, ::testing::ValuesIn(::kvl::testing::ScanMethods), \
                           ::kvl::testing::ScanMethodTestName())

// Names for the cases of a parameterised test: every case struct of ours carries a
// readable `name`, which names the test (NamedAfterCase) and, through the PrintTo each
// test file gives its case struct, appears where GoogleTest prints the parameter.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace outline_extrude {

// The name generator of INSTANTIATE_TEST_SUITE_P for a table of such cases.
struct NamedAfterCase {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& caseInfo) const {
    return caseInfo.param.name;
  }
};

}  // namespace outline_extrude

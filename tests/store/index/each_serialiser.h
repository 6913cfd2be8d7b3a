// A folder for tests that run under each pair of writer and reader of the index file.
#pragma once

#include <tuple>

#include <gtest/gtest.h>

#include "support/indexed_folder.h"
#include "support/sandbox.h"

namespace ombrelin {

/// The parameter says whether the writer and the reader stream.
class EachSerialiser : public testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  Sandbox sandbox_{std::apply(SerialiserSettings, GetParam())};
  IndexedFolder folder_{sandbox_};
};

}  // namespace ombrelin

// The terminal tests' scratch directory: the one of tests/support.
#pragma once
#include "tests/support/scratch_dir.h"

namespace termtest {

using TempDir = rilo_test::ScratchDir;

}  // namespace termtest

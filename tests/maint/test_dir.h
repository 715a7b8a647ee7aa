// The maintenance tests' scratch directory (tests/support's), with the PC powered on afresh in it.
#pragma once
#include <filesystem>

#include "pc/machine.h"
#include "tests/support/scratch_dir.h"

namespace maint::testing {

struct TestDir : rilo_test::ScratchDir {
    TestDir() { pc::PowerOn(pc::Config{}); }
    std::filesystem::path path = Path();
};

using rilo_test::Get;
using rilo_test::Put;

}  // namespace maint::testing

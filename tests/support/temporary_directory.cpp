/*
 * An empty path_ marks a failed creation: the constructor records a test failure without throwing,
 * and the destructor then has nothing to remove.
 */
#include "support/temporary_directory.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace testSupport {

TemporaryDirectory::TemporaryDirectory(std::string_view prefix, KeepAfterFailure keep)
    : path_(makeTemporaryDirectory(prefix)), keep_(keep) {
    if (path_.empty()) ADD_FAILURE() << "cannot make a temporary directory for " << prefix;
}

TemporaryDirectory::~TemporaryDirectory() {
    if (path_.empty()) return;
    if (keep_ == KeepAfterFailure::yes && ::testing::Test::HasFailure()) {
        std::fprintf(stderr, "kept for a look: %s\n", path_.string().c_str());
        return;
    }
    // With an error_code, a filesystem error in remove_all does not throw, which inside a
    // destructor would terminate the test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace testSupport

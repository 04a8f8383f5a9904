#pragma once

// What only a POSIX process is given and gives back (ChildProcess, child_process_posix.cpp). The
// build puts this folder or win32/ on the include path, as it picks the OS's implementation.

#include <sys/resource.h>

#include <vector>

namespace testSupport {

struct PlatformStart {
    // A process group of its own, as a shell's job has: Ctrl+Z's default action then stops it,
    // where the kernel would discard it in an orphaned group.
    bool ownProcessGroup = false;
    // Signals that the program starts with ignored, as under `nohup` or in a script's background job.
    std::vector<int> ignoredSignals{};
    // When 0 or more, standard output goes to this descriptor (a pipe's writing end) instead of
    // the output file; the caller closes its own copy.
    int outputDescriptor = -1;
};

struct PlatformEnd {
    rusage usage{};  // what the whole process used, from wait4
};

}  // namespace testSupport

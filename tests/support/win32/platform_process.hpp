#pragma once

// What only a Windows process is given (ChildProcess, child_process_windows.cpp). The build puts
// this folder or posix/ on the include path, as it picks the OS's implementation. The handles are
// HANDLEs, kept open by the caller for as long as the process runs.

namespace testSupport {

struct PlatformStart {
    void* console = nullptr;  // a console screen buffer for standard output and error; none: the files
    void* input = nullptr;    // standard input (a console's input, a pipe); none: the file or NUL
    unsigned long creationFlags = 0;  // CREATE_NO_WINDOW, CREATE_NEW_CONSOLE, DETACHED_PROCESS...
    // The standard handles are the new console's that creationFlags make, not the files, NUL or
    // `console` and `input`: nothing is caught.
    bool newConsoleHandles = false;
    void* token = nullptr;  // the primary token to run the program under; none: the caller's own
};

struct PlatformEnd {};

}  // namespace testSupport

#pragma once

// What only the Windows tests need around the shared process runner (support/process.hpp): a
// work directory whose run/ is the program's working directory with the caught output beside it,
// the desktop's key state, a token that is not elevated, and a console's screen.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"
#include "support/process.hpp"
#include "support/temporary_directory.hpp"

namespace wintest {

// A fresh directory under the system's temporary directory, removed at the end: run/ is the
// program's working directory, the caught output lies beside it.
class WorkDirectory {
public:
    explicit WorkDirectory(std::string_view name);

    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path run() const { return root() / "run"; }
    std::filesystem::path inRun(std::string_view name) const { return run() / name; }
    // The names of the files that the program left in its working directory, sorted.
    std::vector<std::string> runFiles() const { return testSupport::fileNames(run()); }

    // The program run to its end in run/, its output caught in stdout.txt and stderr.txt beside it.
    testSupport::ProcessRun runOf(const std::filesystem::path& program) const;
    // The same as a start, for a test that handles the running process itself.
    testSupport::ProcessStart startOf(const std::filesystem::path& program) const;

private:
    testSupport::TemporaryDirectory root_;
};

// Every line feed as CR LF, as the C library's text mode writes it.
std::string withCrLf(std::string_view text);

// The desktop's key state, as any program sees it.
bool keyIsDown(int virtualKey);

// The test runs under Wine rather than Windows.
bool runsUnderWine();

// A primary token of this user that is not elevated: the limited token linked to the test's own
// when the test runs elevated (as every process does under Wine). None when there is no such
// token; the reason then goes to `why`. The caller closes it.
HANDLE limitedToken(std::string& why);
// Key-ups of W, Up and Left Shift, so that a test starts from a desktop with none of them down.
void letStepKeysUp();

// The texts of a console screen buffer's rows up to the cursor, without trailing blanks.
std::vector<std::wstring> screenRows(HANDLE console);

}  // namespace wintest

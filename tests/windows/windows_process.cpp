/*
 * Starts a program on Windows with a chosen environment, token and standard handles, and hands
 * back its exit code and what it printed. A `WorkDirectory` supplies the folder: `Process::start`
 * puts the stdin, stdout and stderr files in its root and runs the child in its `run` subfolder,
 * so the directory has to outlive the process and the reading of its output. `runToEnd` ties
 * start, wait and collection together for one launch. The remaining functions query or prepare the
 * desktop, the user's token and a console screen buffer.
 */
#include "windows/windows_process.hpp"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <system_error>

namespace wintest {

namespace {

// Builds the block that CreateProcessW expects: each entry ends in a null and one more null ends
// the block, so A=1 and B=2 become "A=1\0B=2\0\0". Inherited entries are copied whole, without
// splitting them at the equals sign.
std::wstring environmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& added) {
    std::wstring block;
    const auto append = [&block](std::wstring_view entry) {
        block.append(entry);
        block.push_back(L'\0');
    };
    if (wchar_t* inherited = GetEnvironmentStringsW(); inherited != nullptr) {
        for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            // The prefix match is case-sensitive. Variables dropped here reach the child only if
            // the launch adds them itself.
            if (std::wstring_view(entry).starts_with(L"STEPWRIGHT_SIM_")) continue;
            append(entry);
        }
        FreeEnvironmentStringsW(inherited);
    }
    for (const auto& [name, value] : added) append(name + L"=" + value);
    block.push_back(L'\0');
    return block;
}

// The TRUE in the attributes makes the handle inheritable, without which the child could not use
// it as a standard handle. Sharing both read and write lets the file be opened again while the
// child still holds it.
HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Call it straight after the failing function, since a later API call may replace the thread's
// error code.
std::string lastError(const char* what) { return std::string(what) + " failed, error " + std::to_string(GetLastError()); }

}  // namespace

// An unopenable file gives nullopt, an empty one an empty string. Binary mode keeps \r\n as the
// program wrote it.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

WorkDirectory::WorkDirectory(std::string_view name) {
    std::error_code ignored;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ignored);
    static unsigned serial = 0;
    // create_directory returns false when the name already exists, so a taken name leads to
    // another round with a higher serial. Process id and tick count keep apart test processes that
    // each begin at serial 1.
    for (;;) {
        const std::string unique = "stepwright-" + std::string(name) + "-" + std::to_string(GetCurrentProcessId()) +
                                   "-" + std::to_string(GetTickCount()) + "-" + std::to_string(++serial);
        root_ = temporary / unique;
        if (std::filesystem::create_directory(root_, ignored)) break;
    }
    std::filesystem::create_directory(run(), ignored);
}

WorkDirectory::~WorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

// Sorted because directory iteration has no specified order. If `run` cannot be opened, the
// iterator equals the end and the list is empty.
std::vector<std::string> WorkDirectory::runFiles() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(run(), ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Process::~Process() {
    if (info_.hProcess == nullptr) return;
    // A zero timeout only polls: WAIT_TIMEOUT means the child still runs. TerminateProcess returns
    // before the process is gone, hence the second wait, bounded at five seconds, which gives it
    // time to let go of its files.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 0xdead);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
}

bool Process::start(const Launch& launch) {
    outputFile_ = launch.directory->root() / "stdout";
    errorFile_ = launch.directory->root() / "stderr";
    if (launch.inputText) writeFile(launch.directory->root() / "stdin", *launch.inputText);
    // A handle from the launch wins over `inputText`, which wins over NUL. With NUL the child
    // reads end of file at once instead of waiting for input.
    const HANDLE input = launch.input       ? launch.input
                         : launch.inputText ? inheritable(launch.directory->root() / "stdin", GENERIC_READ, OPEN_EXISTING)
                                            : inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE output = launch.console ? launch.console : inheritable(outputFile_, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE errors = launch.console ? launch.console : inheritable(errorFile_, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without STARTF_USESTDHANDLES the child ignores the three handles. The stdout and stderr
    // files are still created if no console is set, but stay empty.
    if (!launch.newConsoleHandles) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = errors;
    }
    // The quotes keep a path with spaces as one argument: C:\a b\x.exe with arguments -v gives
    // "C:\a b\x.exe" -v. The string is not const because CreateProcessW may write into the buffer.
    std::wstring commandLine = L"\"" + launch.program.wstring() + L"\"";
    if (!launch.arguments.empty()) commandLine += L" " + launch.arguments;
    std::wstring environment = environmentBlock(launch.environment);
    const std::wstring directory = launch.directory->run().wstring();
    const DWORD flags = launch.creationFlags | CREATE_UNICODE_ENVIRONMENT;
    const BOOL started =
        launch.token != nullptr
            ? CreateProcessAsUserW(launch.token, launch.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   flags, environment.data(), directory.c_str(), &startup, &info_)
            : CreateProcessW(launch.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                             environment.data(), directory.c_str(), &startup, &info_);
    // Has to come before the CloseHandle calls, which could overwrite the error code.
    if (!started) error_ = lastError(launch.token != nullptr ? "CreateProcessAsUserW" : "CreateProcessW");
    // Closes only what was opened here; handles passed in the launch remain the caller's. The
    // child has its own inherited copies.
    if (!launch.input) CloseHandle(input);
    if (!launch.console) {
        CloseHandle(output);
        CloseHandle(errors);
    }
    return started != FALSE;
}

bool Process::waitForExit(DWORD milliseconds) {
    return info_.hProcess != nullptr && WaitForSingleObject(info_.hProcess, milliseconds) == WAIT_OBJECT_0;
}

// Gives STILL_ACTIVE (259) while the process runs and also when none was started.
DWORD Process::exitCode() const {
    DWORD code = STILL_ACTIVE;
    if (info_.hProcess != nullptr) GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

std::string Process::output() const { return readFile(outputFile_).value_or(""); }
std::string Process::errors() const { return readFile(errorFile_).value_or(""); }

// On a timeout the result holds the output written so far and exit code 259; the child is ended
// only when `process` is destroyed on return. A failed start leaves `ended` false and the exit
// code 0.
Finished runToEnd(const Launch& launch, DWORD milliseconds) {
    Finished finished;
    Process process;
    if (!process.start(launch)) {
        finished.error = process.error();
        return finished;
    }
    finished.ended = process.waitForExit(milliseconds);
    if (!finished.ended) finished.error = "still running after " + std::to_string(milliseconds) + " ms";
    finished.exitCode = process.exitCode();
    finished.output = process.output();
    finished.errors = process.errors();
    return finished;
}

// Wine's ntdll exports wine_get_version, which the one in Windows does not. GetModuleHandleW adds
// no reference, so there is nothing to release.
bool runsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HANDLE limitedToken(std::string& why) {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &own)) {
        why = lastError("OpenProcessToken");
        return nullptr;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    HANDLE limited = own;  // a test that is not elevated hands its own token on
    if (GetTokenInformation(own, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated) {
        TOKEN_LINKED_TOKEN linked{};
        if (!GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) {
            why = lastError("GetTokenInformation(TokenLinkedToken)");
            CloseHandle(own);
            return nullptr;
        }
        limited = linked.LinkedToken;
    }
    // The duplicate is made as a primary token, the kind CreateProcessAsUserW takes. On failure
    // `primary` stays null and `why` is set before the handles are closed.
    HANDLE primary = nullptr;
    if (!DuplicateTokenEx(limited, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        why = lastError("DuplicateTokenEx");
    // `limited` may be the same handle as `own`, which must not be closed twice.
    if (limited != own) CloseHandle(limited);
    CloseHandle(own);
    return primary;
}

// The top bit means down at this moment; the lowest bit is masked away. So 0x8001 counts as down
// and 0x0001 does not.
bool keyIsDown(int virtualKey) { return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0; }

void letStepKeysUp() {
    INPUT keyUps[3]{};
    keyUps[0].type = INPUT_KEYBOARD;
    keyUps[0].ki.wVk = 'W';
    keyUps[0].ki.dwFlags = KEYEVENTF_KEYUP;
    keyUps[1].type = INPUT_KEYBOARD;
    keyUps[1].ki.wVk = VK_UP;
    // The extended flag marks the arrow key proper, as distinct from the 8 on the numeric keypad.
    keyUps[1].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP;
    keyUps[2].type = INPUT_KEYBOARD;
    keyUps[2].ki.wVk = VK_LSHIFT;
    keyUps[2].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(3, keyUps, sizeof(INPUT));
}

std::vector<std::wstring> screenRows(HANDLE console) {
    std::vector<std::wstring> rows;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) return rows;
    // The cursor's own row is included, even if blank: a cursor at Y = 2 yields three rows, and
    // rows[y] is always screen row y.
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
        // Cuts the row to the characters actually read before the padding blanks are stripped.
        row.resize(read);
        while (!row.empty() && row.back() == L' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace wintest

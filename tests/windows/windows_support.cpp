#include "windows/windows_support.hpp"

#include <system_error>

namespace wintest {

namespace {

std::string lastError(const char* what) { return std::string(what) + " failed, error " + std::to_string(GetLastError()); }

}  // namespace

WorkDirectory::WorkDirectory(std::string_view name) : root_("stepwright-" + std::string(name)) {
    std::error_code ignored;
    std::filesystem::create_directory(run(), ignored);
}

// Output goes to root(), not run(), so runFiles() doesn't list the captured files.
testSupport::ProcessRun WorkDirectory::runOf(const std::filesystem::path& program) const {
    return {.program = program, .workingDirectory = run(), .outputDirectory = root()};
}

testSupport::ProcessStart WorkDirectory::startOf(const std::filesystem::path& program) const {
    return {.program = program,
            .workingDirectory = run(),
            .output = root() / "stdout.txt",
            .errors = root() / "stderr.txt"};
}

std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool runsUnderWine() {
    // GetModuleHandleW takes no reference on the module, so there is nothing to free.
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
            // Taken before CloseHandle, which could overwrite the thread's last error.
            why = lastError("GetTokenInformation(TokenLinkedToken)");
            CloseHandle(own);
            return nullptr;
        }
        limited = linked.LinkedToken;
    }
    HANDLE primary = nullptr;
    // The duplicate is a handle of its own, so the source tokens can be closed below. On failure
    // `primary` stays null and is returned with `why` set.
    if (!DuplicateTokenEx(limited, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        why = lastError("DuplicateTokenEx");
    // Without elevation both names hold one handle, which must be closed only once.
    if (limited != own) CloseHandle(limited);
    CloseHandle(own);
    return primary;
}

// The top bit means down now; a result of 0x0001 therefore counts as up.
bool keyIsDown(int virtualKey) { return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0; }

void letStepKeysUp() {
    INPUT keyUps[3]{};
    keyUps[0].type = INPUT_KEYBOARD;
    keyUps[0].ki.wVk = 'W';
    keyUps[0].ki.dwFlags = KEYEVENTF_KEYUP;
    keyUps[1].type = INPUT_KEYBOARD;
    keyUps[1].ki.wVk = VK_UP;
    // The extended flag tells the arrow key from the keypad's 8.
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
    // The cursor's row is included: Y = 2 gives three rows.
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
        // A read that yields nothing leaves an empty row, keeping indexes equal to screen rows.
        row.resize(read);
        while (!row.empty() && row.back() == L' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace wintest

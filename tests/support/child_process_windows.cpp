// ChildProcess on Windows: CreateProcessW (CreateProcessAsUserW with a token), the standard
// handles on inheritable files, NUL or the caller's handles, waited for on the process handle.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

#include "support/child_process.hpp"

namespace testSupport {

// The state behind running_. A null info.hProcess means that no process was started, and `ended`
// latches once the exit code has been read, so `status` holds -1 until then.
struct ChildProcess::Running {
    PROCESS_INFORMATION info{};
    bool ended = false;
    int status = -1;
    PlatformEnd end{};
};

namespace {

// The buffer is large enough because a UTF-8 byte never yields more than one UTF-16 unit: three
// bytes for a kana give one, four for an emoji give two. Empty input converts to length 0 and
// comes back empty.
std::wstring wide(std::string_view utf8) {
    std::wstring text(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                                           static_cast<int>(text.size()));
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

// The caller's environment less the variables that start with `withoutPrefix`, then the entries
// added: a block of NUL-ended entries ended by one more NUL.
std::wstring environmentBlock(std::string_view withoutPrefix, const std::vector<std::string>& added) {
    const std::wstring prefix = wide(withoutPrefix);
    std::wstring block;
    const auto append = [&block](std::wstring_view entry) {
        block.append(entry);
        block.push_back(L'\0');
    };
    if (wchar_t* inherited = GetEnvironmentStringsW(); inherited != nullptr) {
        // An entry's length plus its NUL leads to the next entry, and an empty entry marks the end
        // of the block.
        for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1)
            if (prefix.empty() || !std::wstring_view(entry).starts_with(prefix)) append(entry);
        FreeEnvironmentStringsW(inherited);
    }
    for (const std::string& entry : added) append(wide(entry));
    block.push_back(L'\0');
    return block;
}

// One argument as the C runtime's command-line parser reads it back: in quotes when it is empty or
// holds a blank or a quote, a quote and the backslashes before a quote escaped.
void appendArgument(std::wstring& commandLine, std::wstring_view argument) {
    // The blank separates the argument from what is already there, so the program's name has to be
    // in commandLine before the first call.
    commandLine.push_back(L' ');
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
        commandLine.append(argument);
        return;
    }
    commandLine.push_back(L'"');
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character decides their number. Before a quote,
        // n become 2n + 1: one backslash and a quote are written as three backslashes and the
        // quote. Before another character they stay n.
        commandLine.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        commandLine.push_back(c);
    }
    commandLine.append(backslashes * 2, L'\\');
    commandLine.push_back(L'"');
}

// The TRUE in the attributes lets a child inherit the handle; CreateFileW with null attributes
// would give one that stays in this process.
HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads the calling thread's last error, so it has to run before another API call can replace that
// value.
std::string lastError(const char* what) { return std::string(what) + " failed, error " + std::to_string(GetLastError()); }

}  // namespace

ChildProcess::ChildProcess() : running_(std::make_unique<Running>()) {}

ChildProcess::~ChildProcess() {
    end();
    if (running_->info.hProcess == nullptr) return;
    CloseHandle(running_->info.hProcess);
    CloseHandle(running_->info.hThread);
}

bool ChildProcess::start(const ProcessStart& start) {
    const PlatformStart& platform = start.platform;
    output_ = start.output;
    errors_ = start.errors;
    // A handle from the caller wins over the input file, and NUL stands in when neither is given,
    // so that a program that reads its input meets the end of file at once.
    const HANDLE input = platform.input != nullptr ? platform.input
                         : !start.input.empty()    ? inheritable(start.input, GENERIC_READ, OPEN_EXISTING)
                                                   : inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE output =
        platform.console != nullptr ? platform.console : inheritable(output_, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE errors =
        platform.console != nullptr ? platform.console : inheritable(errors_, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without the flag the three handles are not handed to the child as its standard ones.
    if (!platform.newConsoleHandles) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = errors;
    }
    // The program's name is quoted without appendArgument's escapes: a Windows path cannot hold a
    // quote, and the parser takes backslashes in the first item literally.
    std::wstring commandLine = L"\"" + start.program.wstring() + L"\"";
    for (const std::string& argument : start.arguments) appendArgument(commandLine, wide(argument));
    std::wstring environment = environmentBlock(start.withoutPrefix, start.environment);
    const std::wstring directory = start.workingDirectory.wstring();
    const wchar_t* const inDirectory = directory.empty() ? nullptr : directory.c_str();
    // The environment block is UTF-16; without this flag it would be read as ANSI text.
    const DWORD flags = platform.creationFlags | CREATE_UNICODE_ENVIRONMENT;
    PROCESS_INFORMATION& info = running_->info;
    // The command line is passed through data() because CreateProcessW may write into the buffer.
    // Handle inheritance has to be TRUE for the standard handles to reach the child.
    const BOOL started =
        platform.token != nullptr
            ? CreateProcessAsUserW(platform.token, start.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   flags, environment.data(), inDirectory, &startup, &info)
            : CreateProcessW(start.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                             environment.data(), inDirectory, &startup, &info);
    if (!started) error_ = lastError(platform.token != nullptr ? "CreateProcessAsUserW" : "CreateProcessW");
    // The child holds its own inherited copies by now, so this process closes those it opened.
    // Handles that came from the caller stay open and remain the caller's.
    if (platform.input == nullptr) CloseHandle(input);
    if (platform.console == nullptr) {
        CloseHandle(output);
        CloseHandle(errors);
    }
    return started != FALSE;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds within) {
    Running& child = *running_;
    if (child.info.hProcess == nullptr) return false;
    // A wait of 0 ms only polls. Once `ended` is set, later calls return true without touching the
    // process again.
    if (!child.ended && WaitForSingleObject(child.info.hProcess, static_cast<DWORD>(within.count())) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(child.info.hProcess, &code);
        child.ended = true;
        // Codes above the int range turn negative: 0xC0000005 is given as -1073741819.
        child.status = static_cast<int>(code);
    }
    return child.ended;
}

void ChildProcess::end() {
    Running& child = *running_;
    if (child.info.hProcess == nullptr || child.ended) return;
    // A process that has already exited by itself is not terminated and keeps its own exit code.
    if (WaitForSingleObject(child.info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(child.info.hProcess, 0xdead);
        // TerminateProcess returns before the process is gone, so up to five seconds are allowed
        // for it. The last call then records the status, 57005 (0xdead) after a termination; if
        // the process is still there, the status stays -1.
        WaitForSingleObject(child.info.hProcess, 5000);
    }
    waitForExit(std::chrono::milliseconds(0));
}

int ChildProcess::status() const { return running_->status; }

int ChildProcess::id() const { return static_cast<int>(running_->info.dwProcessId); }

const PlatformEnd& ChildProcess::platformEnd() const { return running_->end; }

}  // namespace testSupport

// Files replaced where they are, on Windows: symbolic links and junctions followed by
// GetFinalPathNameByHandle, new files made with CREATE_NEW, ReplaceFile keeping the old file's
// attributes and access list, and SetEndOfFile for a rewrite in place.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/file_replace.hpp"

namespace platform {

namespace {

// A symbolic link or a junction; other reparse points (a cloud file, a deduplicated one) are
// files of their own.
bool isLink(const std::string& path) {
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool setSize(HANDLE file, std::size_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != FALSE && SetEndOfFile(file) != FALSE;
}

// All the bytes written from the file position on.
bool writeAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        if (WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) == FALSE || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

// The bytes as the file's whole contents, through to the disk.
bool writeWhole(HANDLE file, std::span<const std::uint8_t> bytes) {
    const LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE && writeAll(file, bytes) &&
           setSize(file, bytes.size()) && FlushFileBuffers(file) != FALSE;
}

}  // namespace

LinkEnd followLinks(const std::string& path) {
    LinkEnd end{path};
    if (!isLink(path)) return end;
    end.throughLink = true;
    const HANDLE file =
        CreateFileA(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    char target[4 * MAX_PATH] = {};
    const DWORD length = file == INVALID_HANDLE_VALUE
                             ? 0
                             : GetFinalPathNameByHandleA(file, target, sizeof target, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // A link whose target is gone cannot be followed here.
    if (length == 0 || length >= sizeof target) {
        end.found = false;
        return end;
    }
    std::string_view name(target, length);
    if (name.starts_with("\\\\?\\UNC\\")) {
        end.path = "\\\\" + std::string(name.substr(8));
    } else {
        if (name.starts_with("\\\\?\\")) name.remove_prefix(4);
        end.path = std::string(name);
    }
    return end;
}

FileState fileState(const std::string& path) {
    FileState state;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) state.kind = FileKind::other;
        return state;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || isLink(path)) {
        state.kind = FileKind::other;
        return state;
    }
    state.kind = FileKind::file;
    state.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    // Open elsewhere without sharing it is still a file this process may write.
    state.writable = file != INVALID_HANDLE_VALUE || GetLastError() == ERROR_SHARING_VIOLATION;
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        state.otherNames = GetFileInformationByHandle(file, &information) != FALSE && information.nNumberOfLinks > 1;
        CloseHandle(file);
    }
    return state;
}

// CREATE_NEW fails on any name that exists, a link's included, without following it.
NewFile writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes, const char*, bool) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::nameTaken;
        // A folder of that name is refused as access denied.
        if (error == ERROR_ACCESS_DENIED)
            return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? NewFile::nameTaken : NewFile::noPermission;
        if (error == ERROR_WRITE_PROTECT) return NewFile::noPermission;
        if (error == ERROR_PATH_NOT_FOUND) return NewFile::noFolder;
        return NewFile::failed;
    }
    const bool written = writeAll(file, bytes) && FlushFileBuffers(file) != FALSE;
    const bool closed = CloseHandle(file) != FALSE;
    if (written && closed) return NewFile::written;
    DeleteFileA(path.c_str());
    return NewFile::failed;
}

// ReplaceFile keeps the old file's attributes and access list; where the file system cannot do
// that (some network shares), or there is no old file, MoveFileEx replaces the name in one step.
bool replaceKeepingAccess(const std::string& from, const std::string& to) {
    if (GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileA(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE)
        return true;
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

InPlace rewriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> old) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return InPlace::restored;  // nothing was written
    InPlace outcome = InPlace::written;
    if (bytes.size() > old.size() && !setSize(file, bytes.size())) {
        outcome = setSize(file, old.size()) ? InPlace::restored : InPlace::damaged;
    } else if (!writeWhole(file, bytes)) {
        outcome = writeWhole(file, old) ? InPlace::restored : InPlace::damaged;
    }
    CloseHandle(file);
    return outcome;
}

void removeOwnFile(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace platform

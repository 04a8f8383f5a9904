#pragma once

// A file's contents replaced where the file is, on a disk that may hold links and names taken by
// others: the file followed through its symbolic links, new files made only under names that
// were free, and the file's other names, mode and owner kept. One implementation per OS
// (file_replace_linux.cpp, file_replace_windows.cpp).

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// A name followed through its symbolic links (each relative one from its own folder) to the
// name of the file they lead to, which need not exist.
struct LinkEnd {
    std::string path;          // the name itself when it is no link
    bool throughLink = false;
    bool found = true;         // false: a loop of links, or a link that cannot be read
};

LinkEnd followLinks(const std::string& path);

enum class FileKind { missing, file, other };  // other: a folder, a device, a link

struct FileState {
    FileKind kind = FileKind::missing;
    bool readOnly = false;    // made read-only: no write permission at all, or the read-only attribute
    bool writable = false;    // this process may open it for writing
    bool otherNames = false;  // hard links: the file has more names than this one
};

// The state of the name itself, a link not followed.
FileState fileState(const std::string& path);

enum class NewFile {
    written,
    nameTaken,     // by anything: a file, a folder, a link (which is not followed)
    noPermission,  // the folder cannot be written
    noFolder,      // the folder does not exist
    ownerNotKept,  // the file would belong to another owner than `like`, which `sameOwner` asks (Linux)
    failed,        // the bytes did not all reach the disk (a full disk)
};

// Creates the file under a name that must be free, and writes the bytes to it through to the
// disk. With `like`, the new file gets that file's mode, and its owner where it can (on Windows a
// file takes its access from its folder). Unless it is `written`, no file of the program's is left.
NewFile writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes, const char* like = nullptr,
                     bool sameOwner = false);

// Puts the file `from` in the place of `to` in one step, as replaceFile does, and where `to`
// exists keeps its access: on Windows its attributes and access list (ReplaceFile); on Linux
// writeNewFile gave `from` the mode and owner already.
bool replaceKeepingAccess(const std::string& from, const std::string& to);

enum class InPlace {
    written,
    restored,  // the bytes could not all be written: the old ones are back
    damaged,   // neither the new bytes nor the old ones could be written whole
};

// The file's own bytes overwritten, for a file with other names that must see the new bytes: the
// room for them taken first, so that a full disk fails before any byte changes.
InPlace rewriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> old);

// Removes a file that the program itself created.
void removeOwnFile(const std::string& path);

}  // namespace platform

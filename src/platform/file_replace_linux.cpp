// Files replaced where they are, on Linux: lstat and readlink, open with O_EXCL and O_NOFOLLOW,
// fchown and fchmod, rename, and fallocate for a rewrite in place.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_replace.hpp"

namespace platform {

namespace {

// As the kernel's own bound on the links in one path (ELOOP).
constexpr int linkBound = 40;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// All the bytes written at `offset`, short writes and interruptions gone through.
bool writeAll(int fd, std::span<const std::uint8_t> bytes, off_t offset = 0) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The bytes as the file's whole contents, through to the disk.
bool writeWhole(int fd, std::span<const std::uint8_t> bytes) {
    return writeAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

}  // namespace

LinkEnd followLinks(const std::string& path) {
    LinkEnd end{path};
    for (int links = 0; links <= linkBound; ++links) {
        struct stat state {};
        if (lstat(end.path.c_str(), &state) != 0 || !S_ISLNK(state.st_mode)) return end;
        std::string target(static_cast<std::size_t>(state.st_size) + 1, '\0');
        const ssize_t length = readlink(end.path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;  // changed meanwhile
        target.resize(static_cast<std::size_t>(length));
        end.path = target.front() == '/' ? target : folderOf(end.path) + target;
        end.throughLink = true;
    }
    end.found = false;
    return end;
}

FileState fileState(const std::string& path) {
    FileState file;
    struct stat state {};
    if (lstat(path.c_str(), &state) != 0) {
        if (errno != ENOENT) file.kind = FileKind::other;
        return file;
    }
    file.kind = S_ISREG(state.st_mode) ? FileKind::file : FileKind::other;
    file.readOnly = (state.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    file.writable = faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    file.otherNames = state.st_nlink > 1;
    return file;
}

NewFile writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes, const char* like, bool sameOwner) {
    struct stat model {};
    if (like != nullptr && stat(like, &model) != 0) return NewFile::failed;
    // Without a model, the mode that fopen would give (the umask's); with one, nobody else can
    // open the file before it has the model's mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, like ? 0600 : 0666);
    if (fd < 0) {
        if (errno == EEXIST) return NewFile::nameTaken;
        if (errno == EACCES || errno == EPERM || errno == EROFS) return NewFile::noPermission;
        if (errno == ENOENT || errno == ENOTDIR) return NewFile::noFolder;
        return NewFile::failed;
    }
    NewFile outcome = NewFile::written;
    if (like != nullptr) {
        struct stat made {};
        if (fstat(fd, &made) != 0) {
            outcome = NewFile::failed;
        } else if ((made.st_uid != model.st_uid || made.st_gid != model.st_gid) &&
                   fchown(fd, model.st_uid, model.st_gid) != 0 && sameOwner) {
            outcome = NewFile::ownerNotKept;
        } else if (fchmod(fd, model.st_mode & 07777) != 0) {
            outcome = NewFile::failed;
        }
    }
    if (outcome == NewFile::written && !(writeAll(fd, bytes) && fsync(fd) == 0)) outcome = NewFile::failed;
    if (close(fd) != 0 && outcome == NewFile::written) outcome = NewFile::failed;
    if (outcome != NewFile::written) unlink(path.c_str());
    return outcome;
}

// rename replaces the name `to` (a link of that name too, never its target) in one step.
bool replaceKeepingAccess(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

InPlace rewriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> old) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return InPlace::restored;  // nothing was written
    InPlace outcome = InPlace::written;
    if (bytes.size() > old.size() && posix_fallocate(fd, 0, static_cast<off_t>(bytes.size())) != 0) {
        // The file may have grown without its bytes changing: its old size back.
        outcome = ftruncate(fd, static_cast<off_t>(old.size())) == 0 ? InPlace::restored : InPlace::damaged;
    } else if (!writeWhole(fd, bytes)) {
        outcome = writeWhole(fd, old) ? InPlace::restored : InPlace::damaged;
    }
    close(fd);  // after fsync: what was written is on the disk
    return outcome;
}

void removeOwnFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace platform

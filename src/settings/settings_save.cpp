// saveSettingsValues: new values written into "setting.cfg", the old file kept.

#include <optional>
#include <string>
#include <vector>

#include "platform/file_replace.hpp"
#include "platform/platform.hpp"
#include "platform/text_file.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_template.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes templateOnDisk() {
    std::string text;
    for (std::string_view write : settingsTemplate) text += write;
    return platform::toDiskLineEnds(text);
}

// How many names the new file may try: "<temporary>", then "<temporary>2" to this.
constexpr int temporaryNames = 100;

struct Temporary {
    platform::NewFile outcome = platform::NewFile::nameTaken;
    std::string path;  // where it was written
};

// A new file with these bytes under the first free temporary name; a name taken by anything (a
// file of the player's, a folder, a link) is left alone.
Temporary writeTemporary(const SettingsFilePaths& paths, const Bytes& bytes, const char* like, bool sameOwner) {
    Temporary temporary;
    for (int name = 1; name <= temporaryNames && temporary.outcome == platform::NewFile::nameTaken; ++name) {
        temporary.path = name == 1 ? paths.temporary : paths.temporary + std::to_string(name);
        temporary.outcome = platform::writeNewFile(temporary.path, bytes, like, sameOwner);
    }
    return temporary;
}

SaveOutcome refusal(platform::NewFile outcome) {
    switch (outcome) {
        case platform::NewFile::nameTaken: return SaveOutcome::noTemporaryName;
        case platform::NewFile::noPermission: return SaveOutcome::folderNotWritable;
        case platform::NewFile::noFolder: return SaveOutcome::noFolder;
        case platform::NewFile::written:
        case platform::NewFile::ownerNotKept:
        case platform::NewFile::failed: break;
    }
    return SaveOutcome::writeFailed;
}

// The old bytes as the backup: a new file, with the old one's mode, that takes the backup's name
// over in one step (a link of that name is replaced, not followed).
std::optional<SaveOutcome> keepBackup(const SettingsFilePaths& paths, const Bytes& old) {
    const Temporary backup = writeTemporary(paths, old, paths.file.c_str(), false);
    if (backup.outcome != platform::NewFile::written) return refusal(backup.outcome);
    if (platform::replaceFile(backup.path.c_str(), paths.backup.c_str())) return std::nullopt;
    platform::removeOwnFile(backup.path);
    return SaveOutcome::backupFailed;
}

SaveOutcome rewriteInPlace(const SettingsFilePaths& paths, const Bytes& bytes, const Bytes& old) {
    switch (platform::rewriteInPlace(paths.file, bytes, old)) {
        case platform::InPlace::written: return SaveOutcome::saved;
        case platform::InPlace::restored: return SaveOutcome::writeFailed;
        case platform::InPlace::damaged: break;
    }
    return SaveOutcome::damaged;
}

SaveOutcome save(std::span<const SettingsValue> values, const SettingsFilePaths& paths) {
    const platform::FileState state = platform::fileState(paths.file);
    if (state.kind == platform::FileKind::other) return SaveOutcome::notAFile;
    const bool existed = state.kind == platform::FileKind::file;
    if (existed && state.readOnly) return SaveOutcome::readOnly;
    if (existed && !state.writable) return SaveOutcome::noPermission;
    Bytes old = templateOnDisk();
    if (existed) {
        platform::TextFileContent content = platform::readDiskFile(paths.file.c_str());
        if (content.status != platform::ReadStatus::ok) return SaveOutcome::unreadable;
        old = std::move(content.bytes);
    }
    const std::optional<Bytes> rewritten = rewriteSettings(old, values);
    if (!rewritten) return SaveOutcome::wouldNotRead;
    if (!existed) {
        const Temporary created = writeTemporary(paths, *rewritten, nullptr, false);
        if (created.outcome != platform::NewFile::written) return refusal(created.outcome);
        if (platform::replaceKeepingAccess(created.path, paths.file)) return SaveOutcome::created;
        platform::removeOwnFile(created.path);
        return SaveOutcome::writeFailed;
    }
    if (const std::optional<SaveOutcome> failed = keepBackup(paths, old)) return *failed;
    if (state.otherNames) return rewriteInPlace(paths, *rewritten, old);
    const Temporary next = writeTemporary(paths, *rewritten, paths.file.c_str(), true);
    if (next.outcome == platform::NewFile::ownerNotKept) return rewriteInPlace(paths, *rewritten, old);
    if (next.outcome != platform::NewFile::written) return refusal(next.outcome);
    if (platform::replaceKeepingAccess(next.path, paths.file)) return SaveOutcome::saved;
    platform::removeOwnFile(next.path);
    return SaveOutcome::writeFailed;
}

}  // namespace

SaveOutcome saveSettingsValues(std::span<const SettingsValue> values, const SettingsFilePaths& paths) {
    const platform::LinkEnd target = platform::followLinks(paths.file);
    if (!target.found) return SaveOutcome::brokenLink;
    if (!target.throughLink) return save(values, paths);
    // The temporary file and the backup beside the file that the link leads to, which the new
    // file replaces; the link stays as it is.
    const SaveOutcome outcome = save(values, settingsFilePathsFor(target.path));
    return outcome == SaveOutcome::saved ? SaveOutcome::savedThroughLink : outcome;
}

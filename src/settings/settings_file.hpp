#pragma once

// The settings file: "setting.cfg" unless the command line names another, and the operations
// that the driver calls.

#include <span>
#include <string>

#include "settings/settings.hpp"
#include "settings/settings_rewrite.hpp"

// The name of the settings file without --config, resolved against the working directory.
inline constexpr const char* settingsFileName = "setting.cfg";

// The file read, or created from the template when there is none, and parsed. Prints its
// message and ends the process with status 1 on any error; a message that names setting.cfg
// names `file` instead.
Settings loadSettings(const char* file = settingsFileName);

// Where new values are written: the file, the old file kept beside it, and the name that the
// new file and the backup are written under until they take their places (the first free one of
// "<temporary>", "<temporary>2", ...).
struct SettingsFilePaths {
    std::string file;
    std::string backup;     // the file's name and ".bak"
    std::string temporary;  // the file's name and ".new"
};

inline SettingsFilePaths settingsFilePathsFor(const std::string& file) {
    return {file, file + ".bak", file + ".new"};
}

// A settings file by its name, and the names of the two files beside it that a save makes:
// FILE.bak and FILE.new. The names point into this object.
class SettingsFileNames {
public:
    explicit SettingsFileNames(const std::string& file = settingsFileName) : paths_(settingsFilePathsFor(file)) {}
    const char* file() const { return paths_.file.c_str(); }
    const char* backup() const { return paths_.backup.c_str(); }
    const char* temporary() const { return paths_.temporary.c_str(); }
    const SettingsFilePaths& paths() const { return paths_; }

private:
    SettingsFilePaths paths_;
};

enum class SaveOutcome {
    saved,
    savedThroughLink,  // the file is a symbolic link: its target was written, the backup beside it
    created,           // there was no file: it was made from the template with the values
    // Refused, the file left as it was:
    unreadable,         // the file exists but cannot be read
    notAFile,           // a folder (or a device) has the file's name
    brokenLink,         // a symbolic link that cannot be followed: a loop, or one that leads nowhere
    readOnly,           // the file is made read-only
    noPermission,       // this user may not write the file
    folderNotWritable,  // the backup and the new file cannot be made beside the file
    noFolder,           // the folder that a link leads to does not exist
    wouldNotRead,       // read back, the file would not give these values (it no longer reads without error)
    backupFailed,       // the backup's name cannot be taken over (a folder of that name)
    noTemporaryName,    // every name for the new file is taken
    writeFailed,        // the new file could not be written whole (a full disk)
    // A file with other names (hard links) is rewritten in place: its old bytes could not be put
    // back either, and are in the backup.
    damaged,
};

// The values written into the file as settings_rewrite.hpp says, the file first created from the
// template when there is none. A symbolic link is followed to the file it leads to, and stays.
// The old file is copied to the backup, the new one written to a temporary file beside it, both
// made under names that were free (a link named like them is replaced, never followed), and the
// new one put in the old one's place in one step, with the old one's mode and owner: whatever
// fails, the file is the old one whole or the new one whole, and only files the program made are
// removed. A file with other names (hard links), or one whose owner a new file could not get, is
// rewritten in place once its backup is on the disk, so that every name sees the values. A
// read-only file, or one this user may not write, is refused.
SaveOutcome saveSettingsValues(std::span<const SettingsValue> values,
                               const SettingsFilePaths& paths = settingsFilePathsFor(settingsFileName));

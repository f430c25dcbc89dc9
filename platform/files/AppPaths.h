// Where the running program lives and where it may write: the program file, the XDG base
// folders of the user and the machine-wide settings folder. Environment variables are read at
// every call, so a test can point them at temporary folders.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The full path of the running program's file (from /proc/self/exe; read once).
const std::string& ProgramFilePath();

// The program's file name without folder and extension ("LumtrexPrinter").
std::string ProgramName();

// The folder of the program's file, ending with "/".
std::string ProgramFolder();

// The file name of `path` without folder and extension; "\" and "/" both separate folders.
// A bare name without folder or extension comes back unchanged.
std::string ModuleBaseName(std::string_view path);

// $XDG_CONFIG_HOME, else $HOME/.config (no trailing "/").
std::string XdgConfigHome();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string XdgDataHome();
// $XDG_STATE_HOME, else $HOME/.local/state.
std::string XdgStateHome();
// $XDG_CACHE_HOME, else $HOME/.cache.
std::string XdgCacheHome();

// The temporary folder: $TMPDIR, else /tmp, ending with "/" (read as it is: a folder that does
// not exist is told when something is made in it).
std::string TemporaryFolder();

// The folder of the machine-wide settings: $VELMORAN_MACHINE_DIR, else /etc/velmoran.
std::string MachineSettingsFolder();

// Creates `folder` with every missing parent; true when it exists as a folder afterwards.
bool ForceDirectories(std::string_view folder);
// As ForceDirectories: 0 when the folder stands afterwards, else the system's error number of
// the first step that failed (ENOTDIR where a file stands in its place), for a message that
// says why (WithSystemReason).
int MakeFolder(std::string_view folder);

// True when a file can be created in `folder`, tried by creating a probe file (so it also
// answers for read-only file systems and for privileged users): an unnamed one, which leaves
// the folder's time as it was, where the file system has them, else a named one removed again;
// for a folder that does not exist yet, whether it could be created (its nearest existing parent
// is writable).
bool IsFolderWritable(std::string_view folder);

}  // namespace platform

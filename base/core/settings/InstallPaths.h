// Where the program's installation files lie, seen from the folder of a program: in the build
// tree the sources' share/ folder and the spreadsheet server built beside the program; in an
// installed tree the GNU layout below the prefix (<prefix>/bin/ for the programs,
// <prefix>/share/lumtrex/ for the system folder, <prefix>/lib/lumtrex/libTabulex.so), found
// relative to the program so the tree may be installed under any prefix. An installed program
// never reads the source tree.
#pragma once

#include <string>
#include <vector>

namespace install_paths {

// True when `programFolder` lies in the build tree this program was built in.
bool InBuildTree(const std::string& programFolder);

// True when `programFolder` is the bin/ folder of an installed tree: outside the build tree,
// with the installation's system folder beside it. Such a program never writes below its
// installation: its work files, settings and logs go to the user's folders.
bool IsInstalledProgram(const std::string& programFolder);

// The installation's system folder for a program in `programFolder`, ending with "/" (it may
// not exist).
std::string ShareFolder(const std::string& programFolder);

// The spreadsheet server library that ships with a program in `programFolder` (it may not
// exist).
std::string TabulexLibrary(const std::string& programFolder);

// The prefix of the installed tree whose program folder is `programFolder`, ending with "/".
std::string Prefix(const std::string& programFolder);

// The folders the installation of a program in `programFolder` put files in, as its last step
// listed them in the system folder (LUMTREX_INSTALLED_FOLDERS_LIST, one folder a line,
// relative to the prefix): absolute, each ending with "/". None without a list (a program of
// the build tree, an installation made before the list); lines that leave the prefix are
// skipped.
std::vector<std::string> InstalledFolders(const std::string& programFolder);

}  // namespace install_paths

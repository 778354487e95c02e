#pragma once
// Where per-user and shared application data live (the XDG base folders).
#include <string>
#include <vector>

namespace ferrolyn {

// The user's home folder: $HOME when it names an absolute folder, else the
// folder the password database gives the user, when it exists. Empty when
// neither: nothing falls back to a folder other users may write.
std::string HomeFolder();
// $XDG_DATA_HOME, else <home>/.local/share; empty when neither is known.
std::string UserDataHome();
// <prefix>/share for the program at <prefix>/bin/ferrolyn, then the folders
// of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::string> SystemDataDirs();
// $XDG_CONFIG_HOME, else <home>/.config; empty when neither is known.
std::string UserConfigHome();
// The folder that holds the running program, ending with "/".
std::string ProgramFolder();
// The process's current directory, ending with "/".
std::string CurrentFolder();

// "major.minor" of the compiled-in version.
std::string VersionFolderText();

}  // namespace ferrolyn

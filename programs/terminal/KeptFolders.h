// The user's folders where the program keeps things between runs.
#pragma once

#include <string>

namespace grulk {

// $XDG_STATE_HOME/grulk, else ~/.local/state/grulk; empty when neither is known.
std::string stateFolder();
// $XDG_DATA_HOME/grulk, else ~/.local/share/grulk.
std::string dataFolder();

// Creates the folder and those above it; the error text, empty on success.
std::string makeFolder(const std::string& folder);

}  // namespace grulk

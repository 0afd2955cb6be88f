// Where the help book is looked for: beside the program (the build folder,
// or wherever the program was put with its files), then in the data folder
// an installed program has beside its own folder (the install's share/qzn,
// found from the program's folder so a moved install still finds it).
#pragma once

#include <string>
#include <vector>

namespace qzn {

// The book's paths to try, in order, for a program in programDir.
std::vector<std::string> HelpBookPlaces(const std::string& programDir);

// The first of the places that is a file; empty when none is.
std::string FindHelpBook(const std::vector<std::string>& places);

}  // namespace qzn

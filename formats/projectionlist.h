// The projection list of the MIF export: one record a line, a quoted name, a
// comma and the parameters of a MapInfo "CoordSys Earth Projection" clause,
// made from our own tables: longitude/latitude on the common datums, every
// UTM zone north and south on WGS 84, and the State Plane zones that the
// State Plane conversion handles (transverse Mercator and Lambert conformal
// conic, NAD 83 and NAD 27). The user copies a record into the MIF
// parameters dialog, which builds the clause from it.
#pragma once

#include <string>

namespace qzn {

// The list's file name, beside the program and in the user's settings
// folder.
inline constexpr const char kProjectionListFile[] = "mapinfo.txt";

// The whole list, lines ended by a line feed.
std::string ProjectionListText();

// Writes the list to the path in full or not at all; false on failure.
bool WriteProjectionList(const std::string& path);

// The list the user opens: their own copy in the folder given (their
// settings folder, made when missing), which they can edit and the program
// can write wherever it is installed. A missing copy is made from the list
// beside the program, or from ProjectionListText where there is none; a
// copy the user has is taken as it is. Where no copy can be made, the list
// beside the program to read; empty when there is none either.
std::string FindOrWriteProjectionList(const std::string& programDir, const std::string& userDir);

}  // namespace qzn

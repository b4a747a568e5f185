// The wizard's test of a log folder: can it be made, and what of it exists already; and the
// removal of the folders such a test made.
#pragma once

#include <string>

namespace corvane {

// The deepest folder of `path` that existed before the test, or "" when the path cannot be
// created. Missing folders are made to find out; with `removeAfter` every folder the test made is
// removed again, so the disk is left as it was.
std::string TestCreateLogFolder(const std::string& path, bool removeAfter);

// Removes the folder, then its parents one level at a time, up to but not including `stop` (with
// an empty stop, up to the root). Only empty folders are removed, never a link; the first folder
// that cannot be removed ends the removal. Relative paths and the root are never touched.
void RemovePath(const std::string& folder, const std::string& stop);

}  // namespace corvane

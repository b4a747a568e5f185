// Renaming a file without replacing what already has the new name.
#pragma once

#include <string>

namespace corvane::platform {

// Renames `from` to `to` when nothing has that name yet (never through a link at `to`). Returns
// 0 or the errno: EEXIST when `to` exists. Where the file system cannot rename without replacing,
// the check and the rename are two steps.
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace corvane::platform

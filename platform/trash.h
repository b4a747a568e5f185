// The user's trash (the freedesktop.org trash folder), standing in for the recycle bin.
#pragma once

#include <string>

namespace corvane::platform {

// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; "" without a home folder.
std::string TrashFolder();

// Moves a file, link or folder into the trash with its restore record. Only a move within one
// file system is made (EXDEV otherwise); on any failure the entry stays where it was.
// Returns 0 or errno.
int MoveToTrash(const std::string& path);

}  // namespace corvane::platform

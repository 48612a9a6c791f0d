// The folder downloaded updates land in, emptied at every start.
#pragma once

#include <string>

// The download folder of a profile: "<profile>Update/".
std::string UpdateFolder(const std::string& profileDir);

// Deletes every file (not the sub-folders, and never what a link points to)
// in the profile's download folder; a missing folder is fine, and a folder
// that is a symbolic link is left alone.
void ClearUpdateFolder(const std::string& profileDir);

// Makes the download folder. A symbolic link in its place is replaced by a
// folder of the profile (the link goes, what it points to stays): the
// folder is the program's own, emptied at every start, and a download must
// never land in, or delete a file of, the link's target. False when the
// folder cannot be made.
bool MakeUpdateFolder(const std::string& profileDir);

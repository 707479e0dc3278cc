// Copying or moving a whole folder tree, with merge, update and overwrite options.
#pragma once

// Copies (or, with 'move', moves the files of) 'source' into 'target'. 'merge' allows an
// existing target; 'onlyNewer' replaces only targets older than their source (one-second
// resolution); 'overwrite' replaces existing targets (clearing their read-only bit);
// entries whose extension equals 'skipExtension' (case ignored, folders too) are left out.
// Moving leaves the source folders behind. Stops at the first entry that fails.
bool CopyDirectoryTree(const char16_t* source, const char16_t* target, bool merge, bool onlyNewer,
                       bool move, bool overwrite, const char16_t* skipExtension = nullptr);

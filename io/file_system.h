// The file-system operations under the library's files, each safe against whatever a
// path names. Files are opened only when they are what a conversion can read or write: a
// regular file, or for an open that creates, a name that is still free. A FIFO, device,
// socket or folder is refused before it is opened, and the open itself never waits:
// opening a FIFO blocks until the other end comes, and a device such as /dev/zero never
// ends. Links are followed, as every open does.
#pragma once

#include <cstdio>
#include <string>

namespace zad {

enum class PathKind {
  Missing,      // no file of that name
  Regular,      // a regular file, or a link to one
  Other,        // a folder, FIFO, device or socket
  Unreachable,  // the name cannot be examined (no permission, a bad path)
};

// What path names now.
PathKind KindOfPath(const char* path);

// Opens path with a C open mode ("rb", "r+b", "w+b", "ab", ...) when it names a regular
// file, or nothing yet for a mode that creates ("w", "a"); null when it names anything
// else or cannot be opened.
std::FILE* OpenRegularFile(const char* path, const char* mode);

// Creates path as a new, empty file open for writing in binary mode: never an existing
// file and never through a link, so that nobody else can have it open. Its permissions
// are the usual ones of a new file (on POSIX 0666 less the umask). Null when the name is
// taken or the folder takes no new file.
std::FILE* CreateNewFile(const std::string& path);

// "PREFIX<process>-<count>-<random>SUFFIX", the prefix a folder and the start of a name:
// a name that no other file has unless it was made to take it, for an exclusive
// creation; when it is taken after all, the caller tries again with a new one.
std::string UniqueFileName(const std::string& prefix, const std::string& suffix);

// Writes what the C run-time still buffers for stream and has the system put the file's
// data on its disk; false when either fails (a full disk may only show here).
bool FlushToDisk(std::FILE* stream);

// The file that path names at the end of its chain of symbolic links (path itself when
// it is no link); the last link's target need not exist. Empty when the chain cannot be
// read or does not end. On Windows, path itself.
std::string FollowLinks(const std::string& path);

// The folder part of path, with its separator ("dir/" for "dir/name"); empty for a bare name.
std::string FolderPrefix(const std::string& path);

// Gives the file of to the permission bits (and where allowed the owner) of the file of
// from; false when the bits cannot be set. On Windows, where permissions come from the
// folder, nothing to do.
bool CopyPermissions(std::FILE* from, std::FILE* to);

// Puts the file from in the place of to, replacing any file there in one step: a reader
// of to sees either the old file or the new one, never a part.
bool MoveIntoPlace(const std::string& from, const std::string& to);

}  // namespace zad

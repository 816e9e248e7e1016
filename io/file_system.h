// The file-system operations under the library's files, each safe against whatever a
// path names. Files are opened only when they are what a conversion can read or write: a
// regular file, or for an open that creates, a name that is still free. A FIFO, device,
// socket or folder is refused before it is opened, and the open itself never waits:
// opening a FIFO blocks until the other end comes, and a device such as /dev/zero never
// ends. Links are followed, as every open does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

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

// CreateNewFile for a file that is to go again unless it is finished: on Windows the
// system deletes it when its handle closes, however the process ends (Ctrl-C, a kill, a
// crash), until KeepFileWhenClosed; elsewhere it is CreateNewFile. KeepFileWhenClosed is
// false when the file cannot be kept (it will be deleted).
std::FILE* CreateNewFileRemovedUnlessKept(const std::string& path);
bool KeepFileWhenClosed(std::FILE* stream);

// "PREFIX<process>-<count>-<random>SUFFIX", the prefix a folder and the start of a name:
// a name that no other file has unless it was made to take it, for an exclusive
// creation; when it is taken after all, the caller tries again with a new one.
std::string UniqueFileName(const std::string& prefix, const std::string& suffix);

// Writes what the C run-time still buffers for stream and has the system put the file's
// data on its disk; false when either fails (a full disk may only show here).
bool FlushToDisk(std::FILE* stream);

// Has the system begin putting count bytes of stream's file from offset on its disk,
// without waiting, so that a later FlushToDisk finds little left (on Linux; elsewhere
// nothing). What the C run-time buffers for stream is written to the file first.
void StartWriteBack(std::FILE* stream, uint64_t offset, uint64_t count);

// Whether path itself is a symbolic link (whatever it leads to, if anything).
bool IsSymbolicLink(const char* path);

// Creates the file that path names, following its links as any open does (so that the
// system's own rules for links apply), and opens it for reading and writing in binary
// mode. With exclusive only a name that is still free is taken (errno EEXIST otherwise),
// so that the file is known to be the caller's own. Null when it cannot be created.
std::FILE* CreateThroughPath(const char* path, bool exclusive);

// Waits until the file that stream has open is locked for this stream alone, against
// every other process and every other open of the same process (flock). The lock goes
// with the stream's close. False when the file cannot be locked. On Windows, where a
// file that is open cannot be replaced, AppendTurn takes its place: nothing to do.
bool LockExclusively(std::FILE* stream);

// Whether a file may stay open (and locked) while another file is moved into its place:
// on POSIX systems, not on Windows.
extern const bool OpenFilesCanBeReplaced;

// An exclusive turn among all processes of the session for appending to one path, on
// Windows: a named mutex whose name comes from the path in full, held while the file is
// read, written anew and replaced, so that the replacement needs no open file (POSIX
// systems lock the file itself: nothing to do). Released when the object goes.
class AppendTurn {
 public:
  AppendTurn() = default;
  ~AppendTurn() { Release(); }
  AppendTurn(const AppendTurn&) = delete;
  AppendTurn& operator=(const AppendTurn&) = delete;
  // Waits for the turn; false when none can be had.
  bool Take(const char* path);
  void Release();

 private:
  [[maybe_unused]] void* mutex_ = nullptr;  // the mutex's handle; POSIX systems keep none
};

// Removes path when it names an empty file; a file with any bytes stays.
void RemoveIfEmpty(const std::string& path);

// Whether path still reaches the file that stream has open: it has been neither
// replaced nor removed since it was opened (or path is the path of its descriptor).
bool StillNamedBy(const char* path, std::FILE* stream);

// Whether the file that stream has open has no name left: one that is only reached
// through a descriptor (on Linux a path such as /proc/self/fd/N). Never on Windows.
bool IsNameless(std::FILE* stream);

// The path of the file that stream has open, which was opened through path: path
// itself when it is no link, else where the system's open arrived (on Linux as the
// system tells it for the descriptor). Empty when that cannot be told.
std::string PlaceOfOpenedFile(const std::string& path, std::FILE* stream);

// A new file without a name in folder ("" for the current folder), open for writing in
// binary mode, so that nothing is left behind however the process ends before NameFile
// gives it one (Linux O_TMPFILE). Null where the system or the folder's file system
// makes no such file; the caller then makes a named one.
std::FILE* CreateNamelessFile(const std::string& folder);

// Gives a file made by CreateNamelessFile the name path, which must be free; false
// when it cannot be had.
bool NameFile(std::FILE* stream, const std::string& path);

// The folder part of path, with its separator ("dir/" for "dir/name"); empty for a bare name.
std::string FolderPrefix(const std::string& path);

// Cuts (or extends with zeros) the file that stream has open to length bytes; the
// stream's buffer must be flushed first. False when the system refuses.
bool TruncateFile(std::FILE* stream, long length);

// Gives the file of to the permission bits (and where allowed the owner) of the file of
// from; false when the bits cannot be set. On Windows, where permissions come from the
// folder, nothing to do.
bool CopyPermissions(std::FILE* from, std::FILE* to);

// Puts the file from in the place of to, replacing any file there in one step: a reader
// of to sees either the old file or the new one, never a part. On Windows a reader that
// has the file open for a moment is waited for (up to a fraction of a second).
bool MoveIntoPlace(const std::string& from, const std::string& to);

// Holds back, on the calling thread for the object's life, the signals whose default
// is to end the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT), so that a step of a few
// system calls (naming a file and putting it in place) is never cut halfway; a signal
// that came meanwhile is delivered when the object goes. Nothing on Windows.
class SignalsHeldBack {
 public:
  SignalsHeldBack();
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
#if !defined(_WIN32)
  sigset_t saved_;  // the thread's earlier signal mask
#endif
  bool held_ = false;
};

}  // namespace zad

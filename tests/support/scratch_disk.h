// Folders whose disk refuses writes, for tests of what a failed write leaves behind: a
// full disk, and a folder that takes no new file. Where the process may mount file
// systems (as root), each is a small tmpfs of its own; a full disk can also be had
// without any privilege, as a file-size limit on a child process.
#pragma once

#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace zadtest {

class ScratchDisk {
 public:
  // How the disk refuses: its own small file system filled to the last byte, or an
  // ordinary folder where the work runs in a child process whose files cannot grow
  // beyond a limit (RLIMIT_FSIZE; the signal it raises is ignored, so writes fail).
  enum class Way { SmallFileSystem, FileSizeLimit };

  explicit ScratchDisk(Way way);
  ~ScratchDisk();
  ScratchDisk(const ScratchDisk&) = delete;
  ScratchDisk& operator=(const ScratchDisk&) = delete;

  // Whether the folder is ready; Why tells why not (the test is then skipped).
  bool Ready() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // Runs work with the disk full and answers its result: SmallFileSystem fills the
  // file system (what is in it stays) and runs work here; FileSizeLimit runs work in a
  // child process in which no file grows beyond limitBytes (-1 when the child dies,
  // see RunInChild).
  int RunFull(const std::function<int()>& work, long limitBytes);

  // Makes the folder refuse new files (what is in it stays readable): without write
  // permission, or as root (whom permissions do not stop) its tmpfs remounted
  // read-only. False when neither can be had.
  bool RefuseNewFiles();

 private:
  TempDir dir_;
  Way way_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace zadtest

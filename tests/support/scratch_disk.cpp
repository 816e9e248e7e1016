#include "support/scratch_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/child_process.h"

namespace zadtest {
namespace {

// Room for the fixtures of a test and little else: tmpfs counts whole pages.
constexpr const char* SmallFileSystemOptions = "size=256k,mode=0700";

}  // namespace

ScratchDisk::ScratchDisk(Way way) : way_(way) {
  if (way_ != Way::SmallFileSystem) return;
  if (mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, SmallFileSystemOptions) != 0) {
    why_ = "cannot mount a small tmpfs here (needs root): " + std::string(std::strerror(errno));
    return;
  }
  mounted_ = true;
}

ScratchDisk::~ScratchDisk() {
  if (mounted_) umount2(dir_.Path().c_str(), MNT_DETACH);
  chmod(dir_.Path().c_str(), 0700);  // so that the folder can be removed
}

int ScratchDisk::RunFull(const std::function<int()>& work, long limitBytes) {
  if (way_ == Way::SmallFileSystem) {
    // Filled with one file of zeros until the file system has no byte left.
    std::FILE* filler = std::fopen(File(".filler").c_str(), "wb");
    if (filler == nullptr) return -1;
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<char> page(4096, 0);
    while (std::fwrite(page.data(), 1, page.size(), filler) == page.size()) {
    }
    while (std::fwrite(page.data(), 1, 1, filler) == 1) {
    }
    std::fclose(filler);
    return work();
  }
  ChildLimits limits;
  limits.fileSizeBytes = limitBytes;
  return RunInChild(work, limits);
}

bool ScratchDisk::RefuseNewFiles() {
  if (geteuid() != 0) return chmod(dir_.Path().c_str(), 0500) == 0;
  return mounted_ && mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace zadtest

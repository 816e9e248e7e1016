// A file of the program's own in the system's temporary folder, as the library's store
// files are: where standard input is kept for the library, which reads images from
// paths only, and where a conversion is written before it is known to fit its budget or
// before it goes to a pipe. Whatever ends the program, none is left behind:
// - on Linux it has no name from the moment it exists (O_TMPFILE, else a name removed
//   at once), and the library reaches it through the path of its descriptor
//   (/proc/self/fd/N), so that no signal, crash or kill at any point leaves it behind;
//   where the system has no such path the file keeps a name, removed when the object
//   goes or when a signal ends the program (signal_cleanup.h);
// - on Windows (TMP, else TEMP, as GetTempPath answers) the kept input is a file that
//   the system deletes when its last handle closes, however the process ends; the
//   library's output, which replaces the file it writes and so cannot go to a file held
//   open, goes to a file of a unique name, removed when the object goes or when Ctrl-C
//   or the console's closing ends the program (signal_cleanup.h).
// The platform's part is cli/platform/temporary_file_*.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace zad::cli {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file, empty, open for reading and writing, for the library to read
  // through Path() what is written to Stream(); false with the reason, which names the
  // temporary folder ("the temporary folder /x does not exist (TMPDIR)").
  bool Create(std::string& error);
  // Makes the file, empty, for the library to write its output to through Path(),
  // replacing it; Stream() is then not to be used. False with the reason, as Create.
  bool CreateForOutput(std::string& error);
  // The path by which the library opens it.
  const std::string& Path() const { return path_; }
  std::FILE* Stream() const { return stream_; }
  // The temporary folder it is in.
  const std::string& Folder() const { return folder_; }

 private:
  std::FILE* stream_ = nullptr;
  std::string path_;
  std::string folder_;
  bool named_ = false;  // the path is a name of its own, to be removed
};

// The system's temporary folder: TMPDIR, else /tmp; on Windows the folder GetTempPath
// answers (TMP, else TEMP, ...), without its final backslash.
std::string TemporaryFolder();

// The environment variable that names the temporary folder, for the messages: TMPDIR,
// on Windows TMP.
extern const char TemporaryFolderVariable[];

// Why the temporary folder failed a step, from the C run-time's errno (on Windows the
// system's error made one first): missing, taking no new file, or full ("the temporary
// folder /x (TMPDIR) is full: no space left on the device").
std::string TemporaryFolderReason(const std::string& folder, int error);

// Copies everything from one open stream to another; false with the system's reason.
bool CopyStream(std::FILE* from, std::FILE* to, std::string& error);

// Most bytes of standard input that are kept: more than any image the library reads.
constexpr uint64_t MaxStandardInputBytes = uint64_t{1} << 32;

// Whether an image of the type its content shows (an ImageType, or ImageUnknown) is to
// be converted; false with the reason.
using TypeJudge = std::function<bool(int32_t found, std::string& error)>;

// Keeps standard input in file (made here) for the library. Its first bytes are judged
// before anything more is read, so that content that judge refuses (no image at all,
// or not the stated type) is refused at once. False with the reason for the user (the
// name "standard input" not included).
bool KeepStandardInput(TemporaryFile& file, const TypeJudge& judge, std::string& error);

}  // namespace zad::cli

/*
 * Turns path checks, errno values, sizes and decoder findings into the English sentences a user
 * reads about a failure. The functions keep no state and pass back plain strings; in several of
 * them an empty string means that nothing was found to say, and UnreadableImageReason relies on
 * this to go on to its next source of evidence. Tests run from the most specific cause to the most
 * general, so their order decides which sentence is given. Paths are examined again after the
 * failure, so the words describe the file system as it is then.
 */
#include "exports/failure_reason.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "convert/image_type.h"
#include "exports/header_inspection.h"
#include "exports/image_dll.h"
#include "exports/output_writers.h"
#include "io/file_system.h"
#include "zadsplash.h"

namespace zad {
namespace {

// What a path is that is neither a folder nor a regular file (FIFOs, devices and
// sockets are never opened).
constexpr char NotARegularFile[] = "not a regular file (a FIFO, device or socket)";

// A stat that fails gives false, so a missing path counts as no folder. The mask is needed because
// st_mode holds permission bits beside the file type.
bool IsFolder(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

// "out/a.bin" gives "out", "/a.bin" gives "/" and a bare "a.bin" gives ".", so the result is never
// empty for a path that has no folder part.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

std::string AboutFile(const std::string& path, const std::string& reason) { return path + ": " + reason; }

std::string UnnamedPathReason(PathRole role, size_t refusedLength) {
  const char* what = role == PathRole::Input ? "input" : "output";
  if (refusedLength == 0) {
    return std::string("no ") + what + (role == PathRole::Input ? " image is named" : " file is named");
  }
  return std::string("the ") + what + " path is " + std::to_string(refusedLength) +
         " characters long; the library stores paths of up to " + std::to_string(SettingPathUnits - 1);
}

// The numbers 0 to 4 are written out in the text and only ImageAuto comes from its constant, so a
// change to the types has to be made here too.
std::string UnknownImageTypeReason(int32_t imageType) {
  return "unknown image type " + std::to_string(imageType) + " (0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 WebP, " +
         std::to_string(ImageAuto) + " by content)";
}

std::string UnknownOutputKindReason(int32_t outputKind) {
  return "unknown output kind " + std::to_string(outputKind) + " (0 C source, 1 binary record, 2 Intel HEX)";
}

// Length is judged first, and a path of exactly ImageFilePathLimit characters is already too long.
// The folder test must come before the look at opened, since an open that succeeded proves nothing
// about a folder.
std::string InputOpenFailure(const char* path, bool opened, int openError) {
  const size_t length = std::strlen(path);
  if (length >= ImageFilePathLimit) {
    return "the path is " + std::to_string(length) + " characters long; the library opens paths of up to " +
           std::to_string(ImageFilePathLimit - 1);
  }
  // Some systems open a folder for reading and fail only at the first read.
  if (IsFolder(path)) return std::strerror(EISDIR);
  // Never opened (see OpenRegularFile), so the open left no reason of its own.
  if (KindOfPath(path) == PathKind::Other) return NotARegularFile;
  if (opened) return "";
  // Zero is no error number, and strerror would describe it as success or an unknown error.
  return openError != 0 ? std::strerror(openError) : "cannot be opened";
}

// Unknown content is reported before the stated type is considered, so ImageAuto does not silence
// it.
std::string ContentTypeReason(int32_t found, int32_t stated) {
  if (!IsImageType(found)) return "the content is not a BMP, JPEG, PNG, GIF or WebP image";
  if (found == stated || stated == ImageAuto) return "";
  return std::string("the content is a ") + ImageTypeTitle(found) + " image, not " + ImageTypeTitle(stated);
}

std::string UnreadableImageReason(ImageFile& file, const char* path, int openError, int32_t statedType,
                                  int32_t imageType, const Refusal& refusal) {
  if (path != nullptr) {
    const std::string unopened = InputOpenFailure(path, file.IsOpen(), openError);
    if (!unopened.empty()) return unopened;
  }
  // The content's own type, judged only now that the stated type's decoder refused it,
  // so that nothing that converts as its stated type is refused for its first bytes.
  if (file.IsOpen() && file.Seek(0, SeekStart)) {
    const int32_t found = SniffFileType(file);
    // Unrecognised content under an explicitly stated type falls through, leaving the decoder's
    // finding or the header to explain it. The comparison uses imageType, so content that matches
    // the type it was read as gives no sentence here.
    if (IsImageType(found) || statedType == ImageAuto) {
      const std::string content = ContentTypeReason(found, imageType);
      if (!content.empty()) return content;
    }
  }
  if (!refusal.found.empty()) return refusal.found;
  const std::string header = InspectImageHeader(file, imageType);
  if (!header.empty()) return header;
  const std::string what = std::string("not a readable ") + ImageTypeTitle(imageType) + " image";
  if (!refusal.reported.empty()) return what + " (the decoder reports \"" + refusal.reported + "\")";
  // Reached only when neither the content, the decoder nor the header gave anything more exact.
  return what + ": damaged or truncated";
}

std::string OutOfMemoryReason() { return "not enough memory to convert it"; }

std::string HeldImageReason(HeldImageRefusal refusal, size_t size) {
  switch (refusal) {
    case HeldImageRefusal::NullData:
      return "no bytes to read (a null pointer)";
    case HeldImageRefusal::TooLarge:
      return std::to_string(size) + " bytes; the library reads images of less than 4 GiB";
    case HeldImageRefusal::NoMemory:
      return "not enough memory to keep a copy of its " + std::to_string(size) + " bytes";
    case HeldImageRefusal::None:
      break;
  }
  return "";
}

std::string BufferRefusalReason(BufferRefusal refusal, size_t capacity) {
  switch (refusal) {
    case BufferRefusal::NullWritten:
      return "no place for the size written (a null pointer)";
    case BufferRefusal::NullBuffer:
      return "a null pointer for " + std::to_string(capacity) + " bytes";
    case BufferRefusal::None:
      break;
  }
  return "";
}

std::string SourceIntoBufferReason() {
  return "takes a binary record or an Intel HEX image; C source is appended to a file (name one with "
         "ZadSplashOutput)";
}

std::string BufferTooSmallReason(size_t needed, size_t capacity) {
  return "the output takes " + std::to_string(needed) + " bytes, the buffer holds " + std::to_string(capacity) +
         " (nothing written)";
}

// Does not check the characters itself: any prefix that is neither empty nor too long is called no
// C identifier, so call it only for a prefix already refused. The null test has to precede strlen.
std::string SymbolPrefixReason(const char* prefix) {
  const std::string rule = " (letters, digits and '_', not starting with a digit, 1 to " +
                           std::to_string(MaxSymbolPrefix) + " characters)";
  if (prefix == nullptr || prefix[0] == 0) return "an empty name prefix is no C identifier" + rule;
  const size_t length = std::strlen(prefix);
  if (length > MaxSymbolPrefix) {
    return "the name prefix is " + std::to_string(length) + " characters long; C source names take prefixes of up to " +
           std::to_string(MaxSymbolPrefix);
  }
  return "the name prefix \"" + std::string(prefix) + "\" is no C identifier" + rule;
}

std::string UnopenableOutputReason(const std::string& path) {
  if (IsFolder(path.c_str())) return "cannot be written: it is a folder";
  if (KindOfPath(path.c_str()) == PathKind::Other) return std::string("cannot be written: it is ") + NotARegularFile;
  const std::string folder = FolderOf(path);
  if (!IsFolder(folder.c_str())) return "cannot be written: the folder " + folder + " does not exist";
  // Left for causes the path does not show, such as missing permission in a folder that exists.
  return "cannot be opened for writing";
}

// WriteBitmap also asks this after a failed open, to tell OutputIncomplete from OutputUnusable.
// EDQUOT is not defined on every platform, hence the guard.
bool IsFullDiskError(int error) {
  return error == ENOSPC || error == EFBIG
#if defined(EDQUOT)
         || error == EDQUOT
#endif
      ;
}

std::string IncompleteOutputReason(int error) {
  const std::string reason = "could not be written completely";
  if (IsFullDiskError(error)) return reason + ": no space left on the device";
  return error != 0 ? reason + " (" + std::strerror(error) + ")" : reason;
}

// The size is that of the encoded data, not of the longer HEX text. Nothing is tested here;
// HexImageFits has made the decision before.
std::string HexImageTooLargeReason(uint32_t size) {
  return "cannot be written: an Intel HEX image of " + std::to_string(size) +
         " encoded bytes would leave the 32-bit address space";
}

}  // namespace zad

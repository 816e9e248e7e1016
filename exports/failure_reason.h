// The words of a failed conversion or size query, as ZadSplashLastError hands them to a
// host and as zadsplash prints them: every reason the library gives is made here. A
// reason about a file begins with the file's path and a colon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/refusal.h"
#include "io/image_file.h"

namespace zad {

// Which of the two stored paths a reason is about.
enum class PathRole { Input, Output };

// "PATH: REASON".
std::string AboutFile(const std::string& path, const std::string& reason);

// A stored path that is empty: none was given, or the one given (refusedLength
// characters, 0 when none) was too long to be stored.
std::string UnnamedPathReason(PathRole role, size_t refusedLength);

// An image type or output kind that the library does not know.
std::string UnknownImageTypeReason(int32_t imageType);
std::string UnknownOutputKindReason(int32_t outputKind);

// Why the image at path cannot be read as an image file at all: a path too long to
// open, a folder, or the system's reason (openError, the errno of the failed open).
// Empty when opened is true and the path names no folder.
std::string InputOpenFailure(const char* path, bool opened, int openError);

// Why the image in file (opened on path, or not) of the given ImageType gave no image:
// the open's failure, else what the decoder found (refusal.found), else the reason its
// header shows, else what the decoder reported, else damage. Reads file from its start.
std::string UnreadableImageReason(ImageFile& file, const char* path, int openError, int32_t imageType,
                                  const Refusal& refusal);

// The image was read, but memory ran out converting or encoding it.
std::string OutOfMemoryReason();

// Why the output file at path could not be opened, as far as its folder tells.
std::string UnopenableOutputReason(const std::string& path);
// Whether the system's errno says that the disk (or the quota, or the largest file
// allowed) has no room left.
bool IsFullDiskError(int error);
// The output was opened but not completely written or closed; error is the errno of
// the step that failed (0 when unknown): a full disk is named as such.
std::string IncompleteOutputReason(int error);
// An Intel HEX image of size encoded bytes would leave the 32-bit address space.
std::string HexImageTooLargeReason(uint32_t size);

}  // namespace zad

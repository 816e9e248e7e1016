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

// How reasons name an input image in memory and an output buffer, where they would name
// a file's path.
constexpr char MemoryImageName[] = "the image in memory";
constexpr char OutputBufferName[] = "the output buffer";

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

// What the content's type (found, as SniffFileType judges it) says against the type an
// image was stated as: "the content is a JPEG image, not PNG"; for content of no type
// the library reads "the content is not a BMP, JPEG, PNG, GIF or WebP image". Empty when
// found is the stated type, or when stated is ImageAuto and found a type.
std::string ContentTypeReason(int32_t found, int32_t stated);

// Why the image in file gave no image, read as imageType (what statedType, possibly
// ImageAuto, came to): the open's failure (path is the file's, null for an image in
// memory), else the content's own type where the stated one is not it, else what the
// decoder found (refusal.found), else the reason its header shows, else what the decoder
// reported, else damage. Reads file from its start.
std::string UnreadableImageReason(ImageFile& file, const char* path, int openError, int32_t statedType,
                                  int32_t imageType, const Refusal& refusal);
// The same for an image stated as the type it was read as.
inline std::string UnreadableImageReason(ImageFile& file, const char* path, int openError, int32_t imageType,
                                         const Refusal& refusal) {
  return UnreadableImageReason(file, path, openError, imageType, imageType, refusal);
}

// Why the bytes a host handed over as its image (size of them) are not held: a null
// pointer, a size beyond what the library reads, or no memory for the copy.
enum class HeldImageRefusal { None, NullData, TooLarge, NoMemory };
std::string HeldImageReason(HeldImageRefusal refusal, size_t size);

// Why a buffer cannot take the output: the pointers it was given were refused
// (NullWritten, NullBuffer with a capacity), or C source, which is appended to a file,
// was asked for.
enum class BufferRefusal { None, NullWritten, NullBuffer };
std::string BufferRefusalReason(BufferRefusal refusal, size_t capacity);
std::string SourceIntoBufferReason();
// The output (needed bytes) does not fit the buffer's capacity.
std::string BufferTooSmallReason(size_t needed, size_t capacity);

// Why prefix cannot name a C source's declarations (IsSymbolPrefix refuses it).
std::string SymbolPrefixReason(const char* prefix);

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

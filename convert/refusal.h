// Refusal: why a read gave no image, as the decoder that refused tells it
// (ImageConverter::LastRefusal), the one way a run learns the reason.
#pragma once

#include <string>

namespace zad {

struct Refusal {
  // Refused for what it would cost (FailOverLimit): which bound, and by how much.
  std::string overLimit;
  // What the decoder found in the file, in words a user can act on ("damaged: the file
  // holds no image", "unsupported variant: compressed BMP (JPEG)"); empty when it judged
  // nothing and leaves the file's header to speak.
  std::string found;
  // What stopped the decoding otherwise, as the decoder's library reported it ("Bogus
  // Huffman table definition"), else its error text ("Out Of Memory"); may be empty.
  std::string reported;
};

}  // namespace zad

// Huge-page advice for the large zero-filled blocks of a conversion (frames, the host's
// pixel array). Their pages are first touched one by one as rows are written, and for
// frames of tens of megabytes the faults of 4 KiB pages cost more than the work that
// fills them.
#pragma once

#include <cstddef>

namespace zad {

// Blocks smaller than this are left as they are: the few faults they cost are cheap.
constexpr size_t HugePageAdviceBytes = size_t{8} << 20;

// Asks the system to back the whole pages inside a block of size bytes with huge pages
// when the block is at least HugePageAdviceBytes long. Only a hint: it touches no
// memory (pages that are never written still cost nothing), does nothing where the
// system has no such advice, and a refusal changes nothing.
void AdviseHugePages(void* block, size_t size);

}  // namespace zad

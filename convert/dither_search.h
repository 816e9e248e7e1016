// The automatic choice of dithering (DitherMode::Auto): the frame of a frame list mapped
// onto the mapper's target with the best-looking DitherChoice whose record fits a flash
// budget, or, without a budget, with a choice made from the picture's content.
//
// With a budget the candidates are the nearest colour, the ordered dither at full
// strength and Floyd-Steinberg at strengths from 1 to 100 (100 the full serpentine
// diffusion, the others the run-keeping diffusion); each is mapped and its record
// measured (RecordHeaderBytes and the run-length code of its rows), and a candidate that
// fits is judged by its blurred error against the source (convert/dither_quality.h).
// When the full diffusion does not fit, strength 50 is mapped (its record lies near the
// nearest colour's for most pictures; the records grow from there), and the
// Floyd-Steinberg strength is searched between the strongest one known to fit and the
// weakest known not to (50 and 100, or 0 and 50, or, when the nearest colour does not
// fit either, 25 and 50): the next strength is where the record sizes of the two would
// put the budget, or the middle when the last step did not halve the span, until the two
// are neighbours, the record that fits is within 1% of the budget, or MaxSearchSteps
// were made. Sizes grow with the strength only on the whole (a little more diffusion can
// break a run or two fewer), so the search may miss a strength that fits above the
// weakest one it saw not to; every candidate that it did see fit takes part in the
// choice. The least error wins, the smaller record among equals.
//
// Without a budget: when most of the pixels that the palette does not hold exactly lie
// in flat areas (equal to their left and upper neighbours) of a few colours (the eight
// most common of them cover four fifths of those pixels), the picture is flat artwork
// and keeps its flat areas flat with the nearest colour; anything else (photographs,
// gradients, shading) gets the full diffusion. A picture that the palette holds exactly
// is the same in every mode and gets the nearest colour.
//
// The frame is left mapped as RemapFrames leaves it (the best candidate's rows, kept from
// its mapping), with the mapper's dithering set to the choice: SetDither(outcome.choice)
// and RemapFrames give the same bytes. The caller encodes it (FrameEncoder::EncodeFrames)
// and writes the record. The cost: for a budget, up to 3 + 2 + MaxSearchSteps mapping
// passes and a blurred error for each candidate that fits; without one, one or two
// passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/dither_mode.h"
#include "convert/dither_quality.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"

namespace zad {

class ColourMapper;

// The bitmap header that the device stores before the encoded data.
constexpr uint64_t RecordHeaderBytes = 10;
// No budget: the choice is made from the content.
constexpr uint64_t NoRecordBudget = 0;
// The most strengths that the search of a budget maps beyond its anchors.
constexpr uint32_t MaxSearchSteps = 5;

// One candidate that was mapped and measured.
struct DitherCandidate {
  DitherChoice choice;
  uint64_t recordBytes = 0;
  bool fits = false;
  BlurredError error;  // measured for a candidate that fits (or, without a budget, none)
};

struct DitherOutcome {
  DitherChoice choice;  // what the frame was mapped with (Auto's resolution)
  uint64_t recordBytes = 0;  // its record, header and encoded data (with a budget)
  BlurredError error;        // its blurred error (with a budget)
  // Every candidate mapped, in the order tried; the mapping passes made over the frame
  // (the winner's rows are kept, so a remap after the choice is counted only when they
  // were not).
  std::vector<DitherCandidate> candidates;
  uint32_t passes = 0;
  // Why nothing was chosen, in words; empty when the frame was mapped.
  std::string reason;
};

// Maps the frame list's only frame (its rows at the mapper's source depth, as a decoder
// leaves them) onto the mapper's target, an 8-bit palette, with the dithering chosen for
// maxRecordBytes (NoRecordBudget: from the content). False, with the reason, the frame
// keeping its rows and the mapper its dithering, when no candidate's record fits
// (the reason states the smallest record made and by which choice), the list does not
// hold one readable frame, the target is not an 8-bit palette, or memory runs out.
bool RemapWithAutoDither(FrameList& frames, ColourMapper& mapper, const FrameEncoder& encoder, uint64_t maxRecordBytes,
                         DitherOutcome& outcome);

// A choice in words: "fs", "fs 37", "none", "ordered", "ordered 43" (the strength
// named when it is below the full one).
std::string DescribeDither(const DitherChoice& choice);

}  // namespace zad

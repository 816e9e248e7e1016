#include "convert/dither_search.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "convert/bitmap_frame.h"
#include "convert/colour_mapper.h"
#include "convert/frame_remap.h"

namespace zad {
namespace {

constexpr DitherChoice Nearest{DitherMode::None, 0};
constexpr DitherChoice FullDiffusion{DitherMode::Fs, FullDitherStrength};
constexpr DitherChoice FullOrdered{DitherMode::Ordered, FullDitherStrength};
// The first strength the search of a budget tries (its records lie near the nearest
// colour's for most pictures, and grow from there).
constexpr int32_t MiddleStrength = 50;
// The search stops once a record that fits is within 1/100 of the budget.
constexpr uint64_t CloseNumerator = 1, CloseDenominator = 100;

// Flat artwork, without a budget: the share of the inexact pixels that lie in flat
// areas, and that of those that the most common flat colours cover.
constexpr uint32_t CommonColours = 8;
constexpr uint32_t CountedColours = 64;  // more distinct flat colours than this: not artwork
constexpr uint64_t FlatShareNumerator = 1, FlatShareDenominator = 2;
constexpr uint64_t CommonShareNumerator = 4, CommonShareDenominator = 5;

constexpr uint32_t Transparent = 0xFFFFFFFFu;

bool Better(const DitherCandidate& candidate, const DitherCandidate& best) {
  if (candidate.error.squared != best.error.squared) return candidate.error.squared < best.error.squared;
  return candidate.recordBytes < best.recordBytes;
}

// The flat colours of a picture and how many pixels each covers, up to CountedColours.
class FlatColours {
 public:
  void Add(uint32_t colour) {
    ++pixels_;
    if (many_) return;
    // Flat pixels come in runs of one colour: the last one's first.
    if (used_ > 0 && colours_[last_] == colour) {
      ++counts_[last_];
      return;
    }
    for (uint32_t k = 0; k < used_; ++k) {
      if (colours_[k] == colour) {
        ++counts_[k];
        last_ = k;
        return;
      }
    }
    if (used_ == CountedColours) {
      many_ = true;
      return;
    }
    last_ = used_;
    colours_[used_] = colour;
    counts_[used_++] = 1;
  }
  uint64_t Pixels() const { return pixels_; }
  // Whether the CommonColours most common cover the share of the flat pixels.
  bool FewCoverThem() const {
    if (many_) return false;
    std::array<uint64_t, CountedColours> counts = counts_;
    std::sort(counts.begin(), counts.begin() + used_, [](uint64_t a, uint64_t b) { return a > b; });
    uint64_t common = 0;
    for (uint32_t k = 0; k < std::min(used_, CommonColours); ++k) common += counts[k];
    return common * CommonShareDenominator >= pixels_ * CommonShareNumerator;
  }

 private:
  std::array<uint32_t, CountedColours> colours_{};
  std::array<uint64_t, CountedColours> counts_{};
  uint32_t used_ = 0;
  uint32_t last_ = 0;
  uint64_t pixels_ = 0;
  bool many_ = false;
};

class Search {
 public:
  Search(FrameList& frames, ColourMapper& mapper, const FrameEncoder& encoder, uint64_t budget, DitherOutcome& outcome)
      : frames_(frames), mapper_(mapper), encoder_(encoder), budget_(budget), outcome_(outcome) {
    layout_.mapper = &mapper;
    layout_.currentDepth = 8;
    layout_.targetDepth = 8;
    layout_.plainBytes = true;
  }

  bool Run() {
    if (frames_.Count() != 1) return Fail("the automatic dithering maps a list of exactly one frame");
    if (mapper_.TargetDepth() != 8 || mapper_.TargetPalette() == nullptr) {
      return Fail("the automatic dithering maps onto an 8-bit palette");
    }
    // The writers for the transparency bits now in force, as RemapFrames installs them.
    mapper_.SetTargetDepth(mapper_.TargetDepth());
    const DitherChoice previous = mapper_.Dither();
    DitherChoice choice;
    const bool chosen = budget_ == NoRecordBudget ? ChooseByContent(choice) : ChooseForBudget(choice);
    if (!chosen || !mapper_.SetDither(choice) || !Install(choice)) {
      held_.reset();
      mapper_.SetDither(previous);
      if (outcome_.reason.empty()) outcome_.reason = "out of memory";
      return false;
    }
    outcome_.choice = choice;
    return true;
  }

 private:
  bool Fail(const std::string& reason) {
    outcome_.reason = reason;
    return false;
  }

  // The frame takes the rows mapped for choice: those held from its candidate (as the
  // remap would have made them), or a remap now.
  bool Install(const DitherChoice& choice) {
    if (held_ == nullptr || held_->Frame() == nullptr || heldChoice_.mode != choice.mode ||
        heldChoice_.strength != choice.strength) {
      held_.reset();
      ++outcome_.passes;
      return RemapFrames(frames_, mapper_);
    }
    held_->Complete(frames_.Entry(0));
    held_.reset();
    mapper_.AdoptTargetDepth();
    return true;
  }

  // Maps the frame with choice into a buffer of its own (the frame keeps its rows),
  // measures the record and, when it fits and judge is set, the blurred error; then
  // inspect, when given, reads the mapped rows. The mapped rows of the best-looking
  // candidate that fits so far are held for Install (without a budget, the last).
  template <typename Inspect>
  bool Map(const DitherChoice& choice, bool judge, DitherCandidate& candidate, const Inspect& inspect) {
    candidate = DitherCandidate();
    candidate.choice = choice;
    FrameEntry& entry = frames_.Entry(0);
    const BitmapFrame& frame = *entry.frame;
    std::unique_ptr<FrameRemap> remap;
    try {
      remap = std::make_unique<FrameRemap>(frames_, mapper_);
    } catch (const std::bad_alloc&) {
      return Fail("out of memory");
    }
    if (!mapper_.SetDither(choice)) return Fail("out of memory");
    if (!remap->Prepare(entry)) {
      return Fail((frame.flags & FrameEncoded) != 0 ? "the frame holds no rows to map" : "out of memory");
    }
    for (uint32_t y = 0; y < frame.height; ++y) remap->Row(y);
    remap->FinishRows();
    ++outcome_.passes;
    uint64_t encoded = 0;
    for (uint32_t y = 0; y < frame.height; ++y) encoded += encoder_.EncodeRow(nullptr, remap->ConvertedRow(y), frame.width, layout_);
    candidate.recordBytes = RecordHeaderBytes + encoded;
    candidate.fits = budget_ == NoRecordBudget || candidate.recordBytes <= budget_;
    const uint32_t sourceRowBytes = ColourMapper::BytesPerRow(frame.width, mapper_.SourceAlpha(), mapper_.CurrentDepth());
    if (judge && candidate.fits &&
        !MeasureBlurredError(mapper_, frame.data.get(), sourceRowBytes, remap->ConvertedRow(0), remap->TargetRowBytes(),
                             frame.width, frame.height, candidate.error)) {
      return Fail("out of memory");
    }
    inspect(frame, sourceRowBytes, *remap);
    outcome_.candidates.push_back(candidate);
    if (candidate.fits && (held_ == nullptr || !judge || Better(candidate, heldCandidate_))) {
      held_ = std::move(remap);  // the one held before goes
      heldChoice_ = choice;
      heldCandidate_ = candidate;
    }
    return true;
  }
  bool Map(const DitherChoice& choice, DitherCandidate& candidate) {
    return Map(choice, true, candidate, [](const BitmapFrame&, uint32_t, const FrameRemap&) {});
  }

  // ---- With a budget ----------------------------------------------------------------
  bool ChooseForBudget(DitherChoice& choice) {
    DitherCandidate none, full, ordered;
    if (!Map(Nearest, none) || !Map(FullDiffusion, full) || !Map(FullOrdered, ordered)) return false;
    if (!full.fits) {
      // The strongest strength known to fit and the weakest known not to above it: the
      // middle first, where the records of most pictures begin to grow, then its lower
      // half when it does not fit and the nearest colour does not either.
      DitherCandidate middle, quarter;
      if (!Map(DitherChoice{DitherMode::Fs, MiddleStrength}, middle)) return false;
      if (middle.fits) {
        if (!SearchStrength(middle, full)) return false;
      } else if (none.fits) {
        if (!SearchStrength(none, middle)) return false;
      } else {
        if (!Map(DitherChoice{DitherMode::Fs, MiddleStrength / 2}, quarter)) return false;
        if (quarter.fits && !SearchStrength(quarter, middle)) return false;
      }
    }
    const DitherCandidate* best = nullptr;
    for (const DitherCandidate& candidate : outcome_.candidates) {
      if (candidate.fits && (best == nullptr || Better(candidate, *best))) best = &candidate;
    }
    if (best == nullptr) return Fail(NothingFits());
    choice = best->choice;
    outcome_.recordBytes = best->recordBytes;
    outcome_.error = best->error;
    return true;
  }

  // Whether a fitting record comes so near the budget that a stronger one that still
  // fits would hardly look better.
  bool Close(const DitherCandidate& fitting) const {
    return (budget_ - fitting.recordBytes) * CloseDenominator <= budget_ * CloseNumerator;
  }

  bool SearchStrength(DitherCandidate low, DitherCandidate high) {
    int32_t lastSpan = 0;
    for (uint32_t step = 0; step < MaxSearchSteps && high.choice.strength - low.choice.strength > 1 && !Close(low);
         ++step) {
      const int32_t span = high.choice.strength - low.choice.strength;
      int32_t strength = low.choice.strength + span / 2;
      // Where the two records put the budget, unless the last step left more than half
      // of its span.
      if (lastSpan == 0 || 2 * span <= lastSpan) {
        const uint64_t below = budget_ - low.recordBytes;
        const uint64_t rise = high.recordBytes > low.recordBytes ? high.recordBytes - low.recordBytes : 0;
        if (rise > below) {
          strength = low.choice.strength + static_cast<int32_t>(below * static_cast<uint64_t>(span) / rise);
        }
      }
      strength = std::clamp(strength, low.choice.strength + 1, high.choice.strength - 1);
      lastSpan = span;
      DitherCandidate tried;
      if (!Map(DitherChoice{DitherMode::Fs, strength}, tried)) return false;
      (tried.fits ? low : high) = tried;
    }
    return true;
  }

  std::string NothingFits() const {
    const DitherCandidate* smallest = &outcome_.candidates.front();
    for (const DitherCandidate& candidate : outcome_.candidates) {
      if (candidate.recordBytes < smallest->recordBytes) smallest = &candidate;
    }
    return "no dithering fits the budget of " + std::to_string(budget_) + " bytes: the smallest record is " +
           std::to_string(smallest->recordBytes) + " bytes (" + DescribeDither(smallest->choice) + ")";
  }

  // ---- Without a budget ---------------------------------------------------------------
  bool ChooseByContent(DitherChoice& choice) {
    uint64_t inexact = 0;
    FlatColours flat;
    bool memory = true;
    DitherCandidate none;
    const uint8_t* const palette = mapper_.TargetPalette();
    const uint32_t entries = static_cast<uint32_t>(mapper_.PaletteCount());
    auto inspect = [&](const BitmapFrame& frame, uint32_t sourceRowBytes, const FrameRemap& remap) {
      std::vector<uint32_t> above, row;
      try {
        above.assign(frame.width, Transparent);
        row.assign(frame.width, Transparent);
      } catch (const std::bad_alloc&) {
        memory = false;
        return;
      }
      ColourRecord colour;
      for (uint32_t y = 0; y < frame.height; ++y) {
        const uint8_t* source = frame.data.get() + static_cast<size_t>(y) * sourceRowBytes;
        const uint8_t* mapped = remap.ConvertedRow(y);
        for (uint32_t x = 0; x < frame.width; ++x) {
          const uint32_t index = mapped[x];
          row[x] = Transparent;
          if (index >= entries) continue;
          mapper_.ReadColour(source, x, colour);
          const uint32_t packed = static_cast<uint32_t>(colour.red & 0xFF) | static_cast<uint32_t>(colour.green & 0xFF) << 8 |
                                  static_cast<uint32_t>(colour.blue & 0xFF) << 16;
          row[x] = packed;
          const uint8_t* entry = palette + 3 * index;
          if (packed == (entry[0] | static_cast<uint32_t>(entry[1]) << 8 | static_cast<uint32_t>(entry[2]) << 16)) continue;
          ++inexact;
          if (x > 0 && row[x - 1] == packed && above[x] == packed) flat.Add(packed);
        }
        row.swap(above);
      }
    };
    if (!Map(Nearest, false, none, inspect)) return false;
    if (!memory) return Fail("out of memory");
    const bool artwork = inexact == 0 || (flat.Pixels() * FlatShareDenominator >= inexact * FlatShareNumerator &&
                                          flat.FewCoverThem());
    choice = artwork ? Nearest : FullDiffusion;
    return true;
  }

  FrameList& frames_;
  ColourMapper& mapper_;
  const FrameEncoder& encoder_;
  uint64_t budget_;
  DitherOutcome& outcome_;
  RowLayout layout_;
  // The mapped rows of the best candidate so far.
  std::unique_ptr<FrameRemap> held_;
  DitherChoice heldChoice_;
  DitherCandidate heldCandidate_;
};

// " S" for a strength below the full one, which goes without saying.
std::string StrengthSuffix(const DitherChoice& choice) {
  return choice.strength == FullDitherStrength ? "" : " " + std::to_string(choice.strength);
}

}  // namespace

bool RemapWithAutoDither(FrameList& frames, ColourMapper& mapper, const FrameEncoder& encoder, uint64_t maxRecordBytes,
                         DitherOutcome& outcome) {
  outcome = DitherOutcome();
  Search search(frames, mapper, encoder, maxRecordBytes, outcome);
  return search.Run();
}

std::string DescribeDither(const DitherChoice& choice) {
  switch (choice.mode) {
    case DitherMode::Default: return "default";
    case DitherMode::Fs: return "fs" + StrengthSuffix(choice);
    case DitherMode::None: return "none";
    case DitherMode::Ordered: return "ordered" + StrengthSuffix(choice);
    case DitherMode::Auto: return "auto";
  }
  return "unknown";
}

}  // namespace zad

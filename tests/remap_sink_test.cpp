// The remap that a frame's row sink runs behind the decoder: RemapFrames takes it over
// only when it covered every row under the colour mapper's settings as they were when
// it began, and remaps from scratch otherwise; either way the frame and its encoding
// are those of a remap after the read. Settings are changed here before the first row
// is handed over, while the second thread has touched nothing of the mapper yet.
#include "pipeline/remap_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "convert/in_place_sinks.h"
#include "convert/system_palette.h"
#include "pipeline/row_pipeline.h"

namespace {

using namespace zad;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t Width = 61;
constexpr uint16_t Height = 47;

// Colours between palette entries, so that errors travel far.
Bytes Rows() {
  Bytes rows(size_t{3} * Width * Height);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 37 + i / 181 * 11) % 256);
  return rows;
}

// What a decoder leaves: the system palette as the target, 24-bit rows in the frame
// list's uncounted entry.
struct Parts {
  FrameList frames;
  ColourMapper mapper{ChosenSimdLevel()};
  FrameEncoder encoder{ChosenSimdLevel()};

  Parts() {
    mapper.SetPalette(SystemPalette, SystemPaletteCount);
    mapper.SetSourceDepth(24);
  }
  BitmapFrame& Fill(const Bytes& rows) {
    BitmapFrame& frame = *frames.Create(static_cast<uint32_t>(rows.size()), 24);
    frame.width = Width;
    frame.height = Height;
    std::memcpy(frame.data.get(), rows.data(), rows.size());
    return frame;
  }
  Bytes Data() const { return Bytes(frames.Get(0)->data.get(), frames.Get(0)->data.get() + frames.DataSize(0)); }
};

struct Result {
  Bytes indices;
  Bytes encoded;
};

// Remapped after the read, on this thread.
Result RemappedAfterTheRead(const std::function<void(ColourMapper&)>& change) {
  Parts parts;
  parts.Fill(Rows());
  parts.frames.CountPending();
  change(parts.mapper);
  RemapAfterRead none;
  EXPECT_TRUE(RemapFrames(parts.frames, parts.mapper, none));
  Result result{parts.Data(), {}};
  parts.encoder.EncodeFrames(parts.frames, 1, parts.mapper.EncodingLayout());
  result.encoded = parts.Data();
  return result;
}

class RemapBehindTheDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RowPipeline::ThreadsAvailable()) GTEST_SKIP() << "no second thread on this platform or setting";
  }
};

TEST_F(RemapBehindTheDecoder, IsTakenOverOnlyWhenItCoveredEveryRowUnderTheSettingsItBeganWith) {
  const struct {
    const char* what;
    uint32_t rowsHanded;
    std::function<void(ColourMapper&)> change;
    bool takenOver;
  } cases[] = {
      {"every row, nothing changed", Height, [](ColourMapper&) {}, true},
      {"a key colour set since", Height, [](ColourMapper& m) { m.SetTransparentColour(0, 37, 74, 0); }, false},
      {"the source depth set again", Height, [](ColourMapper& m) { m.SetSourceDepth(24); }, false},
      {"rows missing", Height / 2, [](ColourMapper&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parts parts;
    RemapSink sink(parts.frames, parts.mapper, parts.encoder);
    const BitmapFrame& frame = parts.Fill(Rows());
    sink.Begin(frame);
    c.change(parts.mapper);
    for (uint32_t y = 1; y <= c.rowsHanded; ++y) sink.Rows(y);
    sink.End(RowSink::Ending::Complete);
    parts.frames.CountPending();

    FrameRemap* finished = sink.Finished(parts.frames.Entry(0));
    EXPECT_EQ(finished != nullptr, c.takenOver);
    if (finished != nullptr) {
      finished->Complete(parts.frames.Entry(0));
      parts.mapper.AdoptTargetDepth();
    } else {
      ASSERT_TRUE(RemapFrames(parts.frames, parts.mapper, sink));
    }
    const Result expected = RemappedAfterTheRead(c.change);
    EXPECT_EQ(parts.Data(), expected.indices);
    parts.encoder.EncodeFrames(parts.frames, 1, parts.mapper.EncodingLayout());
    EXPECT_EQ(parts.Data(), expected.encoded);
  }
}

}  // namespace

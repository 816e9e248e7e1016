// The remap that a frame's row sink runs behind the decoder: RemapFrames takes it over
// only when it covered every row under the colour mapper's settings as they were when
// it began, and remaps from scratch otherwise (or, for rows kept aside, has nothing to
// remap); either way the frame and its encoding are those of a remap after the read. Settings are changed here before the first row
// is handed over, while the second thread has touched nothing of the mapper yet.
#include "pipeline/remap_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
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

// The frame here is far smaller than any that takes the second thread by itself.
class RemapBehindTheDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RowPipeline::ThreadsAvailable()) GTEST_SKIP() << "no second thread on this platform or setting";
    setenv("ZADSPLASH_THREADS", "2", 1);
  }
  void TearDown() override { unsetenv("ZADSPLASH_THREADS"); }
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

// Rows kept aside never stand in the frame: the decoder makes each in the sink's room,
// and the frame's data becomes their encoding, the same bytes as a remap after the read
// followed by the encoding, with a second thread or without. A remap that cannot be taken
// over leaves a frame without data, which RemapFrames refuses.
TEST(RemapOfRowsKeptAside, EncodesTheFrameAsARemapAfterTheReadWouldOrLeavesItUnconverted) {
  const Bytes rows = Rows();
  const size_t rowBytes = size_t{3} * Width;
  const struct {
    const char* what;
    std::function<void(ColourMapper&)> change;
    RowSink::Ending ending;
    bool takenOver;
  } cases[] = {
      {"every row, nothing changed", [](ColourMapper&) {}, RowSink::Ending::Complete, true},
      {"a key colour set since", [](ColourMapper& m) { m.SetTransparentColour(0, 37, 74, 0); },
       RowSink::Ending::Complete, false},
      {"the decoder gave up", [](ColourMapper&) {}, RowSink::Ending::Cut, false},
  };
  const char* before = std::getenv("ZADSPLASH_THREADS");
  const std::string saved = before != nullptr ? before : "";
  for (const char* threads : {"2", "1"}) {
    setenv("ZADSPLASH_THREADS", threads, 1);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", ZADSPLASH_THREADS=" << threads);
      Parts parts;
      RemapSink sink(parts.frames, parts.mapper, parts.encoder, RowsAside::Kept);
      BitmapFrame& frame = *parts.frames.Create(static_cast<uint32_t>(rows.size()), 24, false);
      frame.width = Width;
      frame.height = Height;
      ASSERT_TRUE(sink.KeepRowsAside(frame));
      sink.Begin(frame);
      c.change(parts.mapper);
      for (uint32_t y = 0; y < Height; ++y) {
        uint8_t* room = sink.RowSpace(y);
        ASSERT_NE(room, nullptr);
        std::memcpy(room, rows.data() + y * rowBytes, rowBytes);
        sink.Rows(y + 1);
      }
      sink.Rows(Height);  // a decoder may tell its last count once more
      sink.End(c.ending);
      EXPECT_EQ(frame.data, nullptr);  // no row ever stood in the frame
      parts.frames.CountPending();

      FrameRemap* finished = sink.Finished(parts.frames.Entry(0));
      ASSERT_EQ(finished != nullptr, c.takenOver);
      if (finished == nullptr) {
        EXPECT_FALSE(RemapFrames(parts.frames, parts.mapper, sink));
        continue;
      }
      finished->Complete(parts.frames.Entry(0));
      EXPECT_NE(frame.flags & FrameEncoded, 0);
      EXPECT_EQ(parts.Data(), RemappedAfterTheRead(c.change).encoded);
    }
  }
  if (before != nullptr) {
    setenv("ZADSPLASH_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("ZADSPLASH_THREADS");
  }
}

TEST(RemapOfRowsKeptAside, OnlyWhereTheRunAsksForIt) {
  Parts parts;
  RemapSink sink(parts.frames, parts.mapper, parts.encoder);
  BitmapFrame& frame = *parts.frames.Create(size_t{3} * Width * Height, 24, false);
  frame.width = Width;
  frame.height = Height;
  EXPECT_FALSE(sink.KeepRowsAside(frame));
  EXPECT_EQ(sink.RowSpace(0), nullptr);
}

}  // namespace

// The matching sink behind a JPEG decoder converts each row to RGB on whichever side has
// the time: the decoder's thread once the matching lags more than half its slots behind,
// else the matching thread. Here the matching thread's first conversion waits until the
// decoder's thread has converted rows itself, so that both sides certainly do some: every
// row is converted once, and the frame and its encoding are those of matching each row in
// place on one thread.
#include "pipeline/match_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/frame_list.h"
#include "convert/in_place_sinks.h"
#include "convert/system_palette.h"
#include "decoders/jpeg_converter.h"
#include "pipeline/row_pipeline.h"

namespace {

using namespace zad;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t Width = 77;
constexpr uint16_t Height = 300;  // the rows wrap the sink's slots several times
// Rows the decoder's thread converts itself before the matching thread may begin.
constexpr uint32_t RowsAhead = 8;

// Row y as the JPEG library makes it: Y, Cb and Cr of every pixel.
void MakeRow(uint32_t y, uint8_t* row) {
  for (uint32_t i = 0; i < 3u * Width; ++i) row[i] = static_cast<uint8_t>((i * 37 + y * 11 + i * y / 7) % 256);
}

// The decoder's conversion of its rows to RGB, counted by the thread that runs it; the
// matching thread's first call waits until the decoder's thread has converted RowsAhead
// rows itself (or, should it never do so, for a few seconds).
struct Gate {
  RowToRgbMethod toRgb = nullptr;
  std::thread::id decoderThread;
  std::atomic<uint32_t> onDecoderThread{0};
  std::atomic<uint32_t> onMatchingThread{0};
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  bool timedOut = false;
};
Gate gate;

void CountedToRgb(uint8_t* row, uint32_t width) {
  if (std::this_thread::get_id() == gate.decoderThread) {
    if (++gate.onDecoderThread == RowsAhead) {
      std::lock_guard<std::mutex> lock(gate.mutex);
      gate.open = true;
      gate.opened.notify_all();
    }
  } else {
    ++gate.onMatchingThread;
    std::unique_lock<std::mutex> lock(gate.mutex);
    if (!gate.opened.wait_for(lock, std::chrono::seconds(10), [] { return gate.open; })) {
      gate.timedOut = true;
      gate.open = true;  // once is enough
    }
  }
  gate.toRgb(row, width);
}

// What a decoder works with: the system palette as the target, 24-bit rows in.
struct Parts {
  FrameList frames;
  ColourMapper mapper{ChosenSimdLevel()};
  FrameEncoder encoder{ChosenSimdLevel()};
  BitmapFrame* frame = nullptr;

  Parts() {
    mapper.SetPalette(SystemPalette, SystemPaletteCount);
    mapper.SetSourceDepth(24);
    EXPECT_TRUE(mapper.AllocRowBuffer(Width));
    frame = frames.Create(uint32_t{Width} * Height, 8);
    frame->width = Width;
    frame->height = Height;
  }
  // Hands every row to the sink as the JPEG decoder does, then counts the frame and
  // encodes it; the encoded frame.
  Bytes Decode(ConvertingRowSink& sink, RowToRgbMethod toRgb) {
    sink.TakeRowsAs(toRgb);
    sink.Begin(*frame);
    for (uint32_t y = 0; y < Height; ++y) {
      MakeRow(y, sink.RowSpace(y));
      sink.Rows(y + 1);
    }
    sink.End(RowSink::Ending::Complete);
    mapper.FinishFrame(*frame);
    mapper.AdoptTargetDepth();
    frames.CountPending();
    indices = Data();
    rowsEncoded = encoder.RowsEncoded();
    encoder.EncodeFrames(frames, 1, mapper.EncodingLayout());
    return Data();
  }
  Bytes Data() const { return Bytes(frames.Get(0)->data.get(), frames.Get(0)->data.get() + frames.DataSize(0)); }

  Bytes indices;             // the frame before it was encoded
  uint32_t rowsEncoded = 0;  // the rows encoded as they were matched
};

TEST(MatchSink, RowsTheDecoderConvertsWhileTheMatchingLagsMatchAsInPlace) {
  if (!RowPipeline::ThreadsAvailable()) GTEST_SKIP() << "no second thread on this platform or setting";
  // The image is far below the size that takes the thread by itself.
  const char* before = std::getenv("ZADSPLASH_THREADS");
  const std::string saved = before != nullptr ? before : "";
  setenv("ZADSPLASH_THREADS", "2", 1);
  const RowToRgbMethod toRgb = YCbCrRowToRgbFor(ChosenSimdLevel());

  Parts inPlace;
  MatchRowsInPlace oneThread(inPlace.mapper);
  const Bytes expected = inPlace.Decode(oneThread, toRgb);

  gate.toRgb = toRgb;
  gate.decoderThread = std::this_thread::get_id();
  gate.onDecoderThread = gate.onMatchingThread = 0;
  gate.open = gate.timedOut = false;
  Parts behind;
  MatchSink sink(behind.mapper, behind.encoder);
  const Bytes encoded = behind.Decode(sink, CountedToRgb);
  if (before != nullptr) {
    setenv("ZADSPLASH_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("ZADSPLASH_THREADS");
  }

  EXPECT_FALSE(gate.timedOut) << "the decoder's thread never converted a row while the matching lagged";
  EXPECT_GE(gate.onDecoderThread.load(), RowsAhead);
  EXPECT_GE(gate.onMatchingThread.load(), 1u);
  EXPECT_EQ(gate.onDecoderThread + gate.onMatchingThread, Height) << "every row converted to RGB once";
  EXPECT_EQ(behind.indices, inPlace.indices);
  EXPECT_EQ(behind.rowsEncoded, Height) << "encoded as they were matched, and adopted";
  EXPECT_EQ(encoded, expected);
  EXPECT_NE(encoded, behind.indices) << "the frame was encoded";
}

}  // namespace

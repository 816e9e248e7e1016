// The hand-over of rows to a second thread: every published row converted once, in
// order; the maker never more than the window ahead; an early end reported, so that
// the maker can convert what was left; converted rows consumed once, in order, by
// either thread, the conversion never more than the consumer's window ahead.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline/row_pipeline.h"

namespace {

using zad::RowPipeline;

// Rows are single numbers in slots; the conversion copies a slot into the result.
struct SlotRows {
  uint32_t window = 0;
  std::vector<uint32_t> slots;
  std::vector<uint32_t> result;
  std::vector<uint32_t> order;
  uint32_t failAt = UINT32_MAX;

  static void Convert(void* context, uint32_t row) {
    SlotRows& self = *static_cast<SlotRows*>(context);
    if (row == self.failAt) throw std::runtime_error("conversion failed");
    self.order.push_back(row);
    self.result[row] = self.slots[self.window == 0 ? row : row % self.window];
  }
};

class RowPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RowPipeline::ThreadsAvailable()) GTEST_SKIP() << "no second thread on this platform or setting";
  }
};

TEST_F(RowPipelineTest, EveryRowIsConvertedOnceInOrderWithinTheWindow) {
  const struct {
    uint32_t window;
    uint32_t batch;
  } layouts[] = {{0, 1}, {0, 7}, {1, 1}, {3, 2}, {32, 8}, {4, 100}};
  for (const auto& layout : layouts) {
    const uint32_t window = layout.window;
    SCOPED_TRACE(testing::Message() << "window " << window << ", batch " << layout.batch);
    constexpr uint32_t rows = 500;
    SlotRows rowsState;
    rowsState.window = window;
    rowsState.slots.assign(window == 0 ? rows : window, 0);
    rowsState.result.assign(rows, 0);
    RowPipeline pipeline;
    ASSERT_TRUE(pipeline.Start(rows, window, layout.batch, SlotRows::Convert, &rowsState));
    for (uint32_t y = 0; y < rows; ++y) {
      // A slot reused before its row was converted would give that row a later value.
      ASSERT_TRUE(pipeline.WaitForSlot(y));
      rowsState.slots[window == 0 ? y : y % window] = 1000 + y;
      pipeline.Publish(y + 1);
    }
    EXPECT_EQ(pipeline.Finish(), rows);
    EXPECT_FALSE(pipeline.Running());
    ASSERT_EQ(rowsState.order.size(), rows);
    for (uint32_t y = 0; y < rows; ++y) {
      EXPECT_EQ(rowsState.order[y], y);
      EXPECT_EQ(rowsState.result[y], 1000 + y);
    }
  }
}

TEST_F(RowPipelineTest, FinishConvertsOnlyWhatWasPublishedAndAbandonStops) {
  SlotRows rowsState;
  rowsState.slots.assign(100, 7);
  rowsState.result.assign(100, 0);
  RowPipeline pipeline;
  ASSERT_TRUE(pipeline.Start(100, 0, 16, SlotRows::Convert, &rowsState));
  pipeline.Publish(40);
  EXPECT_EQ(pipeline.Finish(), 40u);
  EXPECT_EQ(rowsState.order.size(), 40u);

  // Abandoned with nothing published: the thread ends without converting anything.
  SlotRows idle;
  idle.result.assign(10, 0);
  ASSERT_TRUE(pipeline.Start(10, 0, 4, SlotRows::Convert, &idle));
  EXPECT_EQ(pipeline.Abandon(), 0u);
  EXPECT_TRUE(idle.order.empty());
}

TEST_F(RowPipelineTest, AFailedRowEndsTheConversionAndTheMakerIsTold) {
  SlotRows rowsState;
  rowsState.window = 4;
  rowsState.slots.assign(4, 0);
  rowsState.result.assign(50, 0);
  rowsState.failAt = 9;
  RowPipeline pipeline;
  ASSERT_TRUE(pipeline.Start(50, 4, 2, SlotRows::Convert, &rowsState));
  uint32_t made = 0;
  while (made < 50 && pipeline.WaitForSlot(made)) {
    rowsState.slots[made % 4] = 1000 + made;
    pipeline.Publish(++made);
  }
  // The maker stops where the slot it needs still holds an unconverted row.
  EXPECT_GE(made, 10u);
  EXPECT_LE(made, 9u + 4u);
  EXPECT_EQ(pipeline.Finish(), 9u);
}

// Rows converted into a second window of slots, which the consumer reads them from.
struct ConsumedRows {
  uint32_t window = 0;
  uint32_t consumeWindow = 0;
  std::vector<uint32_t> slots;
  std::vector<uint32_t> targets;
  std::vector<uint32_t> result;
  std::vector<uint32_t> order;

  static void Convert(void* context, uint32_t row) {
    ConsumedRows& self = *static_cast<ConsumedRows*>(context);
    self.targets[row % self.consumeWindow] = self.slots[row % self.window] + 1;
  }
  static void Consume(void* context, uint32_t row) {
    ConsumedRows& self = *static_cast<ConsumedRows*>(context);
    self.order.push_back(row);
    self.result[row] = self.targets[row % self.consumeWindow];
  }
};

TEST_F(RowPipelineTest, ConvertedRowsAreConsumedOnceInOrderWithinTheConsumersWindowByEitherThread) {
  const struct {
    uint32_t window;
    uint32_t consumeWindow;
    uint32_t batch;
    uint32_t makerConsumesEvery;  // 0: never, the second thread and Finish do it all
  } layouts[] = {{4, 1, 1, 0}, {4, 8, 2, 1}, {32, 64, 8, 3}, {64, 128, 16, 1}, {8, 3, 100, 5}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(testing::Message() << "window " << layout.window << ", consumer's " << layout.consumeWindow
                                    << ", maker consumes every " << layout.makerConsumesEvery);
    constexpr uint32_t rows = 600;
    ConsumedRows state;
    state.window = layout.window;
    state.consumeWindow = layout.consumeWindow;
    state.slots.assign(layout.window, 0);
    state.targets.assign(layout.consumeWindow, 0);
    state.result.assign(rows, 0);
    RowPipeline pipeline;
    pipeline.SetConsumer(ConsumedRows::Consume, layout.consumeWindow);
    ASSERT_TRUE(pipeline.Start(rows, layout.window, layout.batch, ConsumedRows::Convert, &state));
    for (uint32_t y = 0; y < rows; ++y) {
      ASSERT_TRUE(pipeline.WaitForSlot(y));
      // A source or target slot reused too early would give a row another's value.
      state.slots[y % layout.window] = 1000 + y;
      pipeline.Publish(y + 1);
      if (layout.makerConsumesEvery != 0 && y % layout.makerConsumesEvery == 0) pipeline.Consume(1);
    }
    EXPECT_EQ(pipeline.Finish(), rows);
    EXPECT_EQ(pipeline.Consumed(), rows);
    ASSERT_EQ(state.order.size(), rows);
    for (uint32_t y = 0; y < rows; ++y) {
      EXPECT_EQ(state.order[y], y);
      EXPECT_EQ(state.result[y], 1001 + y);
    }
  }
}

TEST_F(RowPipelineTest, AbandonLeavesTheRestUnconsumedAndAConsumerIsForOneStartOnly) {
  ConsumedRows state;
  state.window = 100;
  state.consumeWindow = 100;
  state.slots.assign(100, 0);
  state.targets.assign(100, 0);
  state.result.assign(100, 0);
  RowPipeline pipeline;
  pipeline.SetConsumer(ConsumedRows::Consume, 100);
  ASSERT_TRUE(pipeline.Start(100, 100, 100, ConsumedRows::Convert, &state));
  pipeline.Publish(30);
  EXPECT_LE(pipeline.Abandon(), 30u);
  EXPECT_LE(pipeline.Consumed(), 30u);
  EXPECT_EQ(state.order.size(), pipeline.Consumed());

  // The next start has no consumer unless it is set again.
  SlotRows plain;
  plain.result.assign(10, 0);
  plain.slots.assign(10, 5);
  ASSERT_TRUE(pipeline.Start(10, 0, 1, SlotRows::Convert, &plain));
  pipeline.Publish(10);
  EXPECT_EQ(pipeline.Finish(), 10u);
  EXPECT_EQ(pipeline.Consumed(), 0u);
}

// Small images stay on the caller's thread unless two threads are asked for.
TEST(RowPipelineSetting, TheImagesSizeDecidesUnlessTheSettingDoes) {
  if (!RowPipeline::ThreadsAvailable()) GTEST_SKIP() << "no second thread on this platform or setting";
  const char* before = std::getenv("ZADSPLASH_THREADS");
  const std::string saved = before != nullptr ? before : "";
  const uint64_t most = RowPipeline::SingleThreadPixels;
  unsetenv("ZADSPLASH_THREADS");
  EXPECT_FALSE(RowPipeline::ThreadPaysFor(320 * 240));
  EXPECT_FALSE(RowPipeline::ThreadPaysFor(most));
  EXPECT_TRUE(RowPipeline::ThreadPaysFor(most + 1));
  setenv("ZADSPLASH_THREADS", "", 1);
  EXPECT_TRUE(RowPipeline::ThreadPaysFor(1920 * 1080));
  setenv("ZADSPLASH_THREADS", "2", 1);
  EXPECT_TRUE(RowPipeline::ThreadPaysFor(1));
  if (before != nullptr) {
    setenv("ZADSPLASH_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("ZADSPLASH_THREADS");
  }
}

TEST(RowPipelineSetting, OneThreadKeepsEveryConversionWithTheCaller) {
  const char* before = std::getenv("ZADSPLASH_THREADS");
  const std::string saved = before != nullptr ? before : "";
  setenv("ZADSPLASH_THREADS", "1", 1);
  RowPipeline pipeline;
  SlotRows rowsState;
  EXPECT_FALSE(RowPipeline::ThreadsAvailable());
  EXPECT_FALSE(pipeline.Start(5, 0, 1, SlotRows::Convert, &rowsState));
  EXPECT_FALSE(pipeline.Running());
  EXPECT_FALSE(pipeline.WaitForSlot(0));
  EXPECT_EQ(pipeline.Finish(), 0u);
  EXPECT_FALSE(RowPipeline::ThreadPaysFor(uint64_t{1} << 24));
  if (before != nullptr) {
    setenv("ZADSPLASH_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("ZADSPLASH_THREADS");
  }
}

}  // namespace

#include "pipeline/row_pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/thread_layer.h"

namespace zad {

#if ZADSPLASH_THREAD_LAYER

using threads::Condition;
using threads::Lock;

struct RowPipeline::Shared {
  threads::Mutex mutex;
  Condition ready;     // rows published, or the maker is done
  Condition freed;     // a row converted, or the converting thread ended
  Condition followed;  // rows converted for a follower, or the thread ended
  uint32_t rows = 0;
  uint32_t window = 0;
  uint32_t batch = 1;
  uint32_t published = 0;
  uint32_t converted = 0;
  // A waiting side is woken only once the other has a batch of rows for it: a wake-up
  // per row costs more than converting the row.
  uint32_t wantPublished = 0;  // the converting thread sleeps until this many are published
  uint32_t wantConverted = 0;  // the maker sleeps until this many are converted
  uint32_t wantFollowed = 0;   // a follower sleeps until this many are converted
  bool converterWaiting = false;
  bool makerWaiting = false;
  bool followerWaiting = false;
  bool draining = false;   // no further rows will be published
  bool abandoned = false;  // stop after the current row
  bool ended = false;      // the converting thread has left its loop
  RowTask task = nullptr;
  void* context = nullptr;
  // The consumer of converted rows, when there is one; its turn is held by one thread
  // at a time (consuming), which consumes without the lock.
  RowTask consume = nullptr;
  uint32_t consumeWindow = 0;
  uint32_t consumed = 0;
  bool consuming = false;
  bool consumeFailed = false;  // the consumer threw: no row is consumed any more
  bool roomWaiting = false;    // the converting thread waits for the turn to free a slot
  Condition room;              // the consumer's turn is free again
  threads::Thread thread;

  // With the lock held: takes the consumer's turn when it is free and consumes the rows
  // below limit not yet consumed, releasing the lock meanwhile; whether it had the turn
  // and anything to consume.
  bool ConsumeUpTo(Lock& lock, uint32_t limit) {
    if (consume == nullptr || consuming || consumeFailed || consumed >= limit) return false;
    consuming = true;
    uint32_t done = consumed;
    lock.Release();
    bool failed = false;
    try {
      for (; done < limit; ++done) consume(context, done);
    } catch (...) {
      failed = true;
    }
    lock.Take();
    consumed = done;
    consumeFailed = consumeFailed || failed;
    consuming = false;
    if (roomWaiting) room.WakeOne();
    if (makerWaiting) freed.WakeOne();
    return true;
  }

  // With the lock held, on the converting thread: whether row's slot in the consumer's
  // window is free, consuming the rows before it itself when the maker is not.
  bool RoomFor(Lock& lock, uint32_t row) {
    while (consumeWindow != 0 && row >= consumed + consumeWindow) {
      if (abandoned || consumeFailed) return false;
      if (ConsumeUpTo(lock, row)) continue;
      roomWaiting = true;
      room.Wait(lock, [this, row] { return !consuming || abandoned || row < consumed + consumeWindow; });
      roomWaiting = false;
    }
    return true;
  }

  static void Entry(void* shared) { static_cast<Shared*>(shared)->Run(); }
  void Run() {
    Lock lock(mutex);
    while (converted < rows) {
      // Caught up with the maker: the rows converted so far are consumed meanwhile.
      if (!abandoned && !draining && published == converted) ConsumeUpTo(lock, converted);
      if (!abandoned && !draining && published == converted) {
        wantPublished = std::min(rows, converted + batch);
        converterWaiting = true;
        ready.Wait(lock, [this] { return abandoned || draining || published >= wantPublished; });
        converterWaiting = false;
      }
      if (abandoned || published == converted) break;
      const uint32_t row = converted;
      if (!RoomFor(lock, row)) break;
      lock.Release();
      bool done = true;
      try {
        task(context, row);
      } catch (...) {
        done = false;  // left to the maker, which converts what is missing itself
      }
      lock.Take();
      if (!done) break;
      converted = row + 1;
      if (makerWaiting && converted >= wantConverted) freed.WakeOne();
      if (followerWaiting && converted >= wantFollowed) followed.WakeOne();
    }
    ended = true;
    freed.WakeAll();
    followed.WakeAll();
  }
};

RowPipeline::RowPipeline() = default;

RowPipeline::~RowPipeline() { Abandon(); }

void RowPipeline::SetConsumer(RowTask consume, uint32_t window) {
  consume_ = consume;
  consumeWindow_ = window;
}

namespace {

// ZADSPLASH_THREADS: 1 (or 0) keeps every conversion on the caller's thread; unset (or
// empty) lets the image's size decide; any other value, such as 2, takes the second
// thread whatever the size (the threads' tests do, for their small images).
enum class ThreadSetting { One, BySize, Two };

ThreadSetting ThreadsAsked() {
  const char* setting = std::getenv("ZADSPLASH_THREADS");
  if (setting == nullptr || setting[0] == 0) return ThreadSetting::BySize;
  if (std::strcmp(setting, "0") == 0 || std::strcmp(setting, "1") == 0) return ThreadSetting::One;
  return ThreadSetting::Two;
}

}  // namespace

bool RowPipeline::ThreadsAvailable() { return ThreadsAsked() != ThreadSetting::One; }

bool RowPipeline::ThreadPaysFor(uint64_t pixels) {
  switch (ThreadsAsked()) {
    case ThreadSetting::One:
      return false;
    case ThreadSetting::BySize:
      return pixels > SingleThreadPixels;
    case ThreadSetting::Two:
      break;
  }
  return true;
}

bool RowPipeline::Start(uint32_t rows, uint32_t window, uint32_t batch, RowTask task, void* context) {
  Abandon();
  // The consumer set for this start, and for no later one.
  const RowTask consume = consume_;
  consume_ = nullptr;
  if (rows == 0 || task == nullptr || !ThreadsAvailable()) return false;
  try {
    shared_.reset(new Shared);
    shared_->rows = rows;
    shared_->window = window;
    // A batch larger than the window could never be made while the converter waits.
    shared_->batch = std::max<uint32_t>(1, window != 0 ? std::min(batch, window) : batch);
    shared_->task = task;
    shared_->context = context;
    shared_->consume = consume;
    shared_->consumeWindow = consume != nullptr ? consumeWindow_ : 0;
  } catch (...) {  // no memory
    shared_.reset();
    return false;
  }
  consumeContext_ = context;
  consumed_ = 0;
  if (!shared_->thread.Start(Shared::Entry, shared_.get())) {
    shared_.reset();
    return false;
  }
  running_ = true;
  return true;
}

bool RowPipeline::Consume(uint32_t least) {
  if (!running_) return false;
  Shared& s = *shared_;
  Lock lock(s.mutex);
  if (s.converted - s.consumed < std::max<uint32_t>(1, least)) return false;
  return s.ConsumeUpTo(lock, s.converted);
}

uint32_t RowPipeline::Consumed() const {
  if (!running_) return consumed_;
  Lock lock(shared_->mutex);
  return shared_->consumed;
}

bool RowPipeline::WaitForSlot(uint32_t row) {
  waitedForSlot_ = false;
  if (!running_) return false;
  Shared& s = *shared_;
  Lock lock(s.mutex);
  if (s.window == 0 || s.ended || row < s.converted + s.window) return !s.ended;
  waitedForSlot_ = true;
  // Sleeps until a batch of slots is free (never beyond the rows made so far, all of
  // which the converter may have finished).
  s.wantConverted = std::min(row, row + 1 - s.window + (s.batch - 1));
  s.makerWaiting = true;
  s.freed.Wait(lock, [&s] { return s.ended || s.converted >= s.wantConverted; });
  s.makerWaiting = false;
  return !s.ended;
}

void RowPipeline::Publish(uint32_t count) {
  if (!running_) return;
  Shared& s = *shared_;
  bool wake = false;
  {
    Lock lock(s.mutex);
    if (count > s.published) s.published = std::min(count, s.rows);
    wake = s.converterWaiting && s.published >= s.wantPublished;
  }
  if (wake) s.ready.WakeOne();
}

uint32_t RowPipeline::Converted() const {
  if (!running_) return 0;
  Lock lock(shared_->mutex);
  return shared_->converted;
}

uint32_t RowPipeline::WaitConverted(uint32_t count) {
  if (!running_) return 0;
  Shared& s = *shared_;
  Lock lock(s.mutex);
  if (s.converted < count && !s.ended) {
    s.wantFollowed = count;
    s.followerWaiting = true;
    s.followed.Wait(lock, [&s, count] { return s.ended || s.converted >= count; });
    s.followerWaiting = false;
  }
  return s.converted;
}

void RowPipeline::ConsumeWhileDraining() {
  Shared& s = *shared_;
  Lock lock(s.mutex);
  while (!s.ended) {
    if (s.ConsumeUpTo(lock, s.converted)) continue;
    // Waits for a batch of converted rows (or the rest), with the turn free, or the end.
    const uint32_t left = s.published - std::min(s.published, s.consumed);
    s.wantConverted = left == 0 ? UINT32_MAX : s.consumed + std::min(s.batch, left);
    s.makerWaiting = true;
    s.freed.Wait(lock, [&s] { return s.ended || (!s.consuming && s.converted >= s.wantConverted); });
    s.makerWaiting = false;
  }
}

uint32_t RowPipeline::Stop(bool drain) {
  if (!running_) return 0;
  Shared& s = *shared_;
  const RowTask consume = s.consume;
  {
    Lock lock(s.mutex);
    (drain ? s.draining : s.abandoned) = true;
    if (s.roomWaiting) s.room.WakeOne();
  }
  s.ready.WakeOne();
  if (drain && consume != nullptr) ConsumeWhileDraining();
  s.thread.Join();
  running_ = false;
  const uint32_t converted = s.converted;
  consumed_ = s.consumed;
  const bool consumable = drain && consume != nullptr && !s.consumeFailed;
  shared_.reset();
  // The last converted rows are consumed here, now that no other thread runs.
  if (consumable) {
    try {
      for (; consumed_ < converted; ++consumed_) consume(consumeContext_, consumed_);
    } catch (...) {
    }
  }
  return converted;
}

#else  // a platform without threads: every conversion stays with the caller

struct RowPipeline::Shared {};

RowPipeline::RowPipeline() = default;
RowPipeline::~RowPipeline() = default;
bool RowPipeline::ThreadsAvailable() { return false; }
bool RowPipeline::ThreadPaysFor(uint64_t) { return false; }
bool RowPipeline::Start(uint32_t, uint32_t, uint32_t, RowTask, void*) {
  consume_ = nullptr;
  return false;
}
bool RowPipeline::WaitForSlot(uint32_t) { return false; }
void RowPipeline::Publish(uint32_t) {}
uint32_t RowPipeline::WaitConverted(uint32_t) { return 0; }
uint32_t RowPipeline::Converted() const { return 0; }
void RowPipeline::SetConsumer(RowTask consume, uint32_t window) {
  consume_ = consume;
  consumeWindow_ = window;
}
bool RowPipeline::Consume(uint32_t) { return false; }
uint32_t RowPipeline::Consumed() const { return consumed_; }
void RowPipeline::ConsumeWhileDraining() {}
uint32_t RowPipeline::Stop(bool) { return 0; }

#endif

uint32_t RowPipeline::Finish() { return Stop(true); }

uint32_t RowPipeline::Abandon() { return Stop(false); }

}  // namespace zad

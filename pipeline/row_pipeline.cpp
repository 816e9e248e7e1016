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
  threads::Thread thread;

  static void Entry(void* shared) { static_cast<Shared*>(shared)->Run(); }
  void Run() {
    Lock lock(mutex);
    while (converted < rows) {
      if (!abandoned && !draining && published == converted) {
        wantPublished = std::min(rows, converted + batch);
        converterWaiting = true;
        ready.Wait(lock, [this] { return abandoned || draining || published >= wantPublished; });
        converterWaiting = false;
      }
      if (abandoned || published == converted) break;
      const uint32_t row = converted;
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

bool RowPipeline::ThreadsAvailable() {
  // ZADSPLASH_THREADS=1 (or 0) keeps every conversion on the caller's thread.
  const char* setting = std::getenv("ZADSPLASH_THREADS");
  return setting == nullptr || (std::strcmp(setting, "0") != 0 && std::strcmp(setting, "1") != 0);
}

bool RowPipeline::Start(uint32_t rows, uint32_t window, uint32_t batch, RowTask task, void* context) {
  Abandon();
  if (rows == 0 || task == nullptr || !ThreadsAvailable()) return false;
  try {
    shared_.reset(new Shared);
    shared_->rows = rows;
    shared_->window = window;
    // A batch larger than the window could never be made while the converter waits.
    shared_->batch = std::max<uint32_t>(1, window != 0 ? std::min(batch, window) : batch);
    shared_->task = task;
    shared_->context = context;
  } catch (...) {  // no memory
    shared_.reset();
    return false;
  }
  if (!shared_->thread.Start(Shared::Entry, shared_.get())) {
    shared_.reset();
    return false;
  }
  running_ = true;
  return true;
}

bool RowPipeline::WaitForSlot(uint32_t row) {
  if (!running_) return false;
  Shared& s = *shared_;
  Lock lock(s.mutex);
  if (s.window == 0 || s.ended || row < s.converted + s.window) return !s.ended;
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

uint32_t RowPipeline::Stop(bool drain) {
  if (!running_) return 0;
  Shared& s = *shared_;
  {
    Lock lock(s.mutex);
    (drain ? s.draining : s.abandoned) = true;
  }
  s.ready.WakeOne();
  s.thread.Join();
  running_ = false;
  const uint32_t converted = s.converted;
  shared_.reset();
  return converted;
}

#else  // a platform without threads: every conversion stays with the caller

struct RowPipeline::Shared {};

RowPipeline::RowPipeline() = default;
RowPipeline::~RowPipeline() = default;
bool RowPipeline::ThreadsAvailable() { return false; }
bool RowPipeline::Start(uint32_t, uint32_t, uint32_t, RowTask, void*) { return false; }
bool RowPipeline::WaitForSlot(uint32_t) { return false; }
void RowPipeline::Publish(uint32_t) {}
uint32_t RowPipeline::WaitConverted(uint32_t) { return 0; }
uint32_t RowPipeline::Converted() const { return 0; }
uint32_t RowPipeline::Stop(bool) { return 0; }

#endif

uint32_t RowPipeline::Finish() { return Stop(true); }

uint32_t RowPipeline::Abandon() { return Stop(false); }

}  // namespace zad

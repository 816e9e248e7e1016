// RowPipeline: rows that one thread makes (a decoder) handed, in order, to a second
// thread that converts them while later rows are still being made. Conversion is the
// same work done elsewhere: whoever uses it gets the same results as converting each
// row right after it was made, only sooner.
//
// Converted rows may go on to a consumer (SetConsumer), which takes them in order on
// whichever of the two threads has the time for it: the second thread while it waits
// for the maker or when it may convert no further, the maker when it asks (Consume), and
// the maker again for the last rows (Finish).
//
// Where no second thread can be had (a platform without threads, a failed thread start,
// threads switched off with ZADSPLASH_THREADS=1), Start says so and the caller converts
// the rows itself; whether one pays for an image is the users' to ask (ThreadPaysFor).
#pragma once

#include <cstdint>
#include <memory>

namespace zad {

class RowPipeline {
 public:
  // Converts one row; runs on the second thread. An exception ends the conversion there
  // (the rows before it stay converted), and the caller finishes the rest itself.
  using RowTask = void (*)(void* context, uint32_t row);

  RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;
  ~RowPipeline();  // abandons a running conversion

  // Whether a second thread may be used here at all: not on a platform without
  // threads, nor with ZADSPLASH_THREADS=1 (or 0).
  static bool ThreadsAvailable();
  // Images of at most this many pixels (400 x 300, 512 x 256) are converted on the
  // caller's thread alone: starting and ending a thread (0.04 ms on Linux, 1.1 ms in
  // the DLL under Wine) and handing the rows over cost more than the thread gains below
  // about 50 K pixels on Linux and 300 to 500 K under Wine (docs/performance.md), and one
  // rule for both builds loses least here.
  static constexpr uint64_t SingleThreadPixels = uint64_t{1} << 17;
  // Whether the conversion of an image of pixels pixels takes a second thread: when
  // threads are available and the image has more than SingleThreadPixels, or whatever
  // its size when ZADSPLASH_THREADS asks for two or more.
  static bool ThreadPaysFor(uint64_t pixels);

  // Starts converting rows 0 .. rows - 1 as they are published. With a window of w > 0
  // the rows share w slots: row r may only be made once row r - w has been converted
  // (WaitForSlot). Once either side has caught up with the other, it waits for a batch
  // of rows (at most the window) before it goes on. False, with nothing started, when
  // no second thread can be had.
  bool Start(uint32_t rows, uint32_t window, uint32_t batch, RowTask task, void* context);
  bool Running() const { return running_; }

  // For the next Start: converted rows go on, in order and each once, to consume (with
  // the same context), which must not throw; with a window of w > 0 row r is converted
  // only once row r - w has been consumed (they share w slots). The second thread
  // consumes whenever it has converted every row published so far, and when the window
  // keeps it from converting; the maker consumes when it calls Consume, and Finish
  // consumes whatever remains. Abandon leaves the rest unconsumed.
  void SetConsumer(RowTask consume, uint32_t window);
  // For the maker: consumes the rows converted and not yet consumed, when at least
  // least of them wait and the second thread is not consuming them; whether it did.
  bool Consume(uint32_t least);
  // The number of rows consumed, all from row 0 on (after Finish or Abandon, at the end).
  uint32_t Consumed() const;

  // For the maker: waits until row may be made into its slot (at once without a
  // window); false when the conversion has stopped early, and the slot holds a row
  // that is not converted yet.
  bool WaitForSlot(uint32_t row);
  // Whether the last WaitForSlot had to wait: the conversion sets the pace.
  bool WaitedForSlot() const { return waitedForSlot_; }
  // For the maker: rows below count are complete and may be converted.
  void Publish(uint32_t count);
  // For a third party that uses converted rows: waits until at least count rows are
  // converted or the conversion has stopped; the number converted (0 when not running).
  uint32_t WaitConverted(uint32_t count);
  // The number of rows converted so far, without waiting (0 when not running).
  uint32_t Converted() const;

  // Waits until every published row is converted (or the conversion stopped early) and
  // ends the thread, consuming the converted rows meanwhile and after (with a consumer);
  // the number of rows converted, all from row 0 on.
  uint32_t Finish();
  // Ends the thread once the row being converted is done; the number converted.
  uint32_t Abandon();

 private:
  struct Shared;
  uint32_t Stop(bool drain);
  // For Finish: consumes converted rows as they come until the second thread has ended.
  void ConsumeWhileDraining();

  std::unique_ptr<Shared> shared_;
  bool running_ = false;
  RowTask consume_ = nullptr;
  uint32_t consumeWindow_ = 0;
  void* consumeContext_ = nullptr;
  uint32_t consumed_ = 0;  // once the thread has ended
  bool waitedForSlot_ = false;
};

}  // namespace zad

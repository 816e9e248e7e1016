// zadsplash convert fed through a pipe and ended by a signal at each step of its work:
// while it keeps standard input, while it converts, while it writes and delivers the
// output. Whenever the signal comes, the temporary folder and the output's folder hold
// no file of the run, and the output holds either the earlier bytes or the complete
// new output, never anything between.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/bmp_writer.h"
#include "support/cli_runner.h"
#include "support/folder_watch.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// The program running with a pipe as its standard input.
class PipedRun {
 public:
  PipedRun(const std::vector<std::string>& args, const std::string& temporaryFolder) {
    int ends[2];
    if (pipe(ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> storage = {ZADSPLASH_CLI};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"TMPDIR=" + temporaryFolder, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, ZADSPLASH_CLI, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    input_ = ends[1];
  }
  ~PipedRun() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) Wait();
  }

  bool Started() const { return pid_ > 0; }
  // Writes bytes into the pipe; false when the program stopped reading.
  bool Feed(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      const ssize_t written = write(input_, bytes, count);
      if (written <= 0) return false;
      bytes += written;
      count -= static_cast<size_t>(written);
    }
    return true;
  }
  void EndInput() {
    close(input_);
    input_ = -1;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit code, or -signal when a signal ended it.
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

TEST(ConvertEndedBySignals, LeaveNoFileAndTheEarlierOutputAsItWas) {
  signal(SIGPIPE, SIG_IGN);  // a program that is gone makes the feeding fail instead
  // Large enough that converting and writing take some milliseconds.
  constexpr int Side = 1536;
  const Bytes image = zadtest::BuildBmp(zadtest::Bmp24Spec(Side, Side, zadtest::PatternSamples(Side, Side, 3)));
  const std::string line = "// the earlier output\r\n";  // C source that an append follows
  const Bytes earlier(line.begin(), line.end());
  const struct {
    const char* output;
    std::vector<std::string> options;
  } outputs[] = {
      {"out.bin", {"--strict"}},  // kept in the temporary folder, then delivered
      {"screens.c", {"--strict"}},
      {"out.hex", {}},
  };
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  // Milliseconds after the whole image is in the pipe; -1: while half of it is.
  const int delays[] = {-1, 0, 3, 10, 30, 80, 200};
  int run = 0;
  for (const auto& output : outputs) {
    // The complete output, as a run that is not stopped leaves it.
    zadtest::TempDir reference;
    zadtest::WriteFileBytes(reference.File("image.bmp"), image);
    zadtest::WriteFileBytes(reference.File(output.output), earlier);
    std::vector<std::string> complete = {"convert", reference.File("image.bmp"), "-o", reference.File(output.output)};
    const zadtest::ProgramResult completed = zadtest::RunCli(complete);
    ASSERT_EQ(completed.exitCode, 0) << completed.err;
    const Bytes converted = zadtest::ReadFileBytes(reference.File(output.output));
    for (const int delay : delays) {
      const int signal = signals[run++ % 3];
      SCOPED_TRACE(std::string(output.output) + ", signal " + std::to_string(signal) + " after " +
                   std::to_string(delay) + " ms");
      zadtest::TempDir dir;
      zadtest::TempDir temporary;
      const std::string path = dir.File(output.output);
      zadtest::WriteFileBytes(path, earlier);
      std::vector<std::string> args = {"convert", "-", "-o", path, "-q"};
      args.insert(args.end(), output.options.begin(), output.options.end());
      PipedRun program(args, temporary.Path());
      ASSERT_TRUE(program.Started());
      if (delay < 0) {
        program.Feed(image.data(), image.size() / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      } else {
        program.Feed(image.data(), image.size());
        program.EndInput();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      }
      program.Signal(signal);
      const int ended = program.Wait();
      EXPECT_TRUE(ended == -signal || ended == 0) << ended;
      EXPECT_EQ(zadtest::FolderEntries(temporary.Path()), std::vector<std::string>{});
      EXPECT_EQ(zadtest::FolderEntries(dir.Path()), std::vector<std::string>{output.output});
      const Bytes now = zadtest::ReadFileBytes(path);
      if (ended == 0) {
        EXPECT_TRUE(now == converted) << "a run that was done wrote its output";
      } else {
        EXPECT_TRUE(now == earlier || now == converted) << "the earlier output, or the new one complete";
      }
    }
  }
}

}  // namespace

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// The engine program run as a child process for protocol tests: text goes to
// its standard input through a pipe and its standard output is read back line
// by line. Every read and wait has a deadline; running past it records a test
// failure instead of hanging the test program. Standard error is inherited so
// sanitizer reports reach the test log.
class EngineProcess {
 public:
  static constexpr int DEFAULT_TIMEOUT_MS = 20000;

  // Starts TAVRIK_ENGINE_PATH with the given arguments, in workDir when it is
  // not empty.
  explicit EngineProcess(const std::vector<std::string>& args = {}, const std::string& workDir = "");
  // Starts another program of the build (the weight fitter) the same way.
  EngineProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Writes the text exactly as given (several lines may go in one write).
  // False when the engine no longer reads its input.
  bool send(std::string_view text);
  // Closes the engine's standard input, so it sees the end of input.
  void closeInput();

  // The next output line without its line feed; nullopt at the end of output
  // or, with a recorded failure, at the deadline.
  std::optional<std::string> readLine(int timeoutMs = DEFAULT_TIMEOUT_MS);
  // Lines up to and including the first that starts with prefix. The last
  // element is that line; a recorded failure when the output ends or the
  // deadline passes first.
  std::vector<std::string> readUntil(std::string_view prefix, int timeoutMs = DEFAULT_TIMEOUT_MS);
  // Every remaining line until the engine closes its output.
  std::vector<std::string> readAll(int timeoutMs = DEFAULT_TIMEOUT_MS);

  // Waits for the engine to end and returns its exit status (0..255), or
  // 128 + the signal number when a signal ended it. At the deadline the
  // engine is killed, a failure recorded and -1 returned.
  int wait(int timeoutMs = DEFAULT_TIMEOUT_MS);
  // Kills the engine at once (a long benchmark that has shown what the test
  // needs) and returns like wait.
  int terminate();

  // The engine's process id, for reading its /proc entries (thread count,
  // resident memory); -1 when it could not be started.
  pid_t processId() const { return pid; }
  // A number field of the engine's /proc/<pid>/status ("Threads", "VmRSS"
  // in kB); -1 when unreadable.
  int64_t statusField(const std::string& key) const;

 private:
  enum class Fill { DATA, END, TIMEOUT };
  Fill fill(int timeoutMs);

  pid_t pid = -1;
  int toEngine = -1;
  int fromEngine = -1;
  bool outputEnded = false;
  std::optional<int> status;
  std::string pending;
};

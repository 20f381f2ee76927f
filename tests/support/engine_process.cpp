/*
 * Runs an engine as a child process and talks to it through two pipes, one for its input and one
 * for its output. Output is read in one place, fill, which appends to pending; readLine cuts lines
 * from there, and readUntil and readAll build on readLine. Once status is set the child has been
 * reaped and its pid may belong to another process, so wait, terminate and the destructor look at
 * status before they use pid.
 */
#include "support/engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// A signal is reported as shells do it: SIGKILL, number 9, gives 137.
int decodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& args, const std::string& workDir)
    : EngineProcess(TAVRIK_ENGINE_PATH, args, workDir) {}

EngineProcess::EngineProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir) {
  // A write to an engine that has already exited must come back as EPIPE
  // rather than end the test program.
  std::signal(SIGPIPE, SIG_IGN);

  int input[2];
  int output[2];
  // The close-on-exec flag keeps the original descriptors out of the engine, while the copies made
  // by dup2 lose the flag and stay open. Otherwise the engine would hold the write end of its own
  // input and never see it end.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot create pipes for the engine";
    return;
  }

  // Everything the child needs is built before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not change until execv.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid = fork();
  if (pid == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    // _exit leaves the stdio buffers copied from the parent unflushed. The codes 126 and 127 reach
    // the test through wait.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent drops the child's ends: with its own copy of output[1] open, it would never read an
  // end of output.
  close(input[0]);
  close(output[1]);
  toEngine = input[1];
  fromEngine = output[0];
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << program;
    closeInput();
  }
}

EngineProcess::~EngineProcess() {
  closeInput();
  if (pid > 0 && !status) {
    // Give the engine a moment to see the end of input, then make sure no
    // process outlives its test.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    int raw = 0;
    // waitpid gives 0 while the child still runs; a reaped child or an error ends the loop.
    while (waitpid(pid, &raw, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (fromEngine >= 0) close(fromEngine);
}

bool EngineProcess::send(std::string_view text) {
  while (!text.empty()) {
    if (toEngine < 0) return false;
    ssize_t n = write(toEngine, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the text, so the rest goes round again.
    text.remove_prefix(size_t(n));
  }
  return true;
}

void EngineProcess::closeInput() {
  if (toEngine >= 0) close(toEngine);
  // Makes later sends fail and keeps a second call from closing a descriptor number that has since
  // been reused.
  toEngine = -1;
}

EngineProcess::Fill EngineProcess::fill(int timeoutMs) {
  if (outputEnded || fromEngine < 0) return Fill::END;
  pollfd p{fromEngine, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMs);
  // An interrupted call counts as DATA though nothing was read: the callers loop and work out
  // their remaining time again.
  if (ready < 0 && errno == EINTR) return Fill::DATA;
  if (ready <= 0) return Fill::TIMEOUT;
  char buffer[65536];
  ssize_t n = read(fromEngine, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return Fill::DATA;
  if (n <= 0) {
    outputEnded = true;
    return Fill::END;
  }
  pending.append(buffer, size_t(n));
  return Fill::DATA;
}

std::optional<std::string> EngineProcess::readLine(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // Buffered text is searched before any read, so a line already received is returned even with
    // a timeout of 0.
    size_t end = pending.find('\n');
    if (end != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return line;
    }
    Fill got = fill(msLeft(deadline));
    if (got == Fill::END) {
      // A last line without a line feed still counts as output.
      if (pending.empty()) return std::nullopt;
      std::string line;
      line.swap(pending);
      return line;
    }
    if (got == Fill::TIMEOUT) {
      ADD_FAILURE() << "no complete output line from the engine within " << timeoutMs << " ms"
                    << (pending.empty() ? "" : "; partial output: " + pending);
      return std::nullopt;
    }
  }
}

std::vector<std::string> EngineProcess::readUntil(std::string_view prefix, int timeoutMs) {
  // One deadline covers all the lines together, so steady output without the prefix cannot prolong
  // the wait.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::string> lines;
  while (true) {
    int left = msLeft(deadline);
    auto line = left > 0 ? readLine(left) : std::nullopt;
    if (!line) {
      ADD_FAILURE() << "no line starting with \"" << prefix << "\" before the output ended or the deadline";
      return lines;
    }
    lines.push_back(*line);
    if (line->starts_with(prefix)) return lines;
  }
}

std::vector<std::string> EngineProcess::readAll(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::string> lines;
  while (true) {
    int left = msLeft(deadline);
    if (left == 0) {
      ADD_FAILURE() << "engine output did not end within " << timeoutMs << " ms";
      return lines;
    }
    auto line = readLine(left);
    if (!line) return lines;
    lines.push_back(*line);
  }
}

int EngineProcess::wait(int timeoutMs) {
  if (status) return *status;
  if (pid <= 0) return -1;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int raw = 0;
  while (true) {
    pid_t done = waitpid(pid, &raw, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "engine did not exit within " << timeoutMs << " ms";
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      // Stored so that later calls and the destructor do not wait for or signal the reaped child
      // again.
      status = -1;
      return -1;
    }
    // Keep draining the output meanwhile: an engine blocked on a full pipe
    // would never exit. What is read stays available to readLine.
    if (fill(2) == Fill::END) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  status = decodeStatus(raw);
  return *status;
}

int EngineProcess::terminate() {
  if (status) return *status;
  if (pid <= 0) return -1;
  kill(pid, SIGKILL);
  int raw = 0;
  // Only an interrupted wait is repeated. An engine that exited before the signal keeps its own
  // exit code.
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  status = decodeStatus(raw);
  return *status;
}

int64_t EngineProcess::statusField(const std::string& key) const {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // strtoll skips the blanks after the colon and stops at a unit, so "VmRSS:  1234 kB" gives 1234.
  // A missing file or key gives -1.
  while (std::getline(file, line))
    if (line.starts_with(key + ":")) return std::strtoll(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

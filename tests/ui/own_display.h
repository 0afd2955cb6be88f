// Displays of a test's own: an Xvfb on a free display number (its screen
// also a file the test reads without connecting), openbox managing it, the
// processes the test starts there (ended by their ids), and reading the
// window manager's lists and the windows' properties with X11's own tools.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/testutil.h"

extern char** environ;

namespace displaytest {

using qzntest::RunCommand;
using qzntest::TempDir;

// Limits that end a wait which the event it waits for never ends; the
// checks themselves wait for events (a display's number, a file, a paint,
// a property of the window manager), never for a time.
inline constexpr auto kGiveUp = std::chrono::seconds(60);
inline constexpr auto kPoll = std::chrono::milliseconds(5);

// A process of the test's own, ended by its id when the object goes.
class Child {
 public:
  Child() = default;
  // Started in folder when one is given (the test's own), else in the test's.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& output = "",
        const std::string& folder = "") {
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!output.empty()) {
      posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&fa, 1, 2);
    }
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    if (posix_spawnp(&m_pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  Child(Child&& o) noexcept : m_pid(o.m_pid), m_status(o.m_status) { o.m_pid = -1; }
  Child& operator=(Child&& o) noexcept {
    End();
    m_pid = o.m_pid;
    m_status = o.m_status;
    o.m_pid = -1;
    return *this;
  }
  ~Child() { End(); }

  bool Started() const { return m_pid > 0; }
  // True once the process has ended (its status is kept).
  bool Ended() {
    if (m_pid <= 0) return true;
    int st = 0;
    if (waitpid(m_pid, &st, WNOHANG) != m_pid) return false;
    m_status = st;
    m_pid = -1;
    return true;
  }
  // Waits for the end, up to the limit; false when it did not come.
  bool WaitEnd(std::chrono::steady_clock::duration limit = kGiveUp) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Ended())
      if (std::chrono::steady_clock::now() > until)
        return false;
      else
        std::this_thread::sleep_for(kPoll);
    return true;
  }
  void End() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int st = 0;
    waitpid(m_pid, &st, 0);
    m_status = st;
    m_pid = -1;
  }
  std::string Status() const {
    if (WIFEXITED(m_status)) return "exit status " + std::to_string(WEXITSTATUS(m_status));
    if (WIFSIGNALED(m_status)) return "signal " + std::to_string(WTERMSIG(m_status));
    return "?";
  }
  bool ExitedWith(int code) const { return WIFEXITED(m_status) && WEXITSTATUS(m_status) == code; }

 private:
  pid_t m_pid = -1;
  int m_status = 0;
};

inline std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s(*e);
    bool replaced = s.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0;
    for (const auto& [k, v] : set) replaced = replaced || s.rfind(k + "=", 0) == 0;
    if (!replaced) env.push_back(s);
  }
  for (const auto& [k, v] : set) env.push_back(k + "=" + v);
  return env;
}

template <class Condition>
bool WaitFor(Condition done) {
  const auto until = std::chrono::steady_clock::now() + kGiveUp;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// An Xvfb of the test's own on a free display number; its screen is also a
// file that the test reads without connecting.
class OwnDisplay {
 public:
  OwnDisplay(const TempDir& dir, bool endWithLastClient, const std::string& screen = "800x600x24")
      : m_fbdir(dir.file("fb")) {
    std::filesystem::create_directories(m_fbdir);
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv = {
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-fbdir", m_fbdir};
    if (endWithLastClient) argv.push_back("-terminate");
    m_server = Child(argv, Environment({}), dir.file("xvfb.log"));
    close(fds[1]);
    // The server writes its number once it accepts clients.
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kGiveUp).count())) > 0 && read(fds[0], &c, 1) == 1 &&
           c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty()) m_name = ":" + number;
  }
  const std::string& Name() const { return m_name; }
  std::vector<std::uint8_t> Screen() const { return qzntest::ReadFileBytes(m_fbdir + "/Xvfb_screen0"); }
  // Runs an X client of the test (xprop, xdotool) on this display.
  int Run(const std::string& command, std::string* out = nullptr) const {
    return RunCommand("DISPLAY=" + m_name + " " + command + " 2>/dev/null", out);
  }

 private:
  std::string m_fbdir;
  Child m_server;
  std::string m_name;
};

// The window ids of a property as xprop prints them ("... # 0x400013, 0x40000e").
inline std::vector<unsigned long> WindowIds(const std::string& out) {
  std::vector<unsigned long> ids;
  const std::size_t hash = out.find('#');
  if (hash == std::string::npos) return ids;
  std::istringstream in(out.substr(hash + 1));
  std::string word;
  while (in >> word) ids.push_back(std::stoul(word, nullptr, 16));
  return ids;
}

inline std::vector<unsigned long> WindowList(const OwnDisplay& d, const std::string& property) {
  std::string out;
  d.Run("xprop -root " + property, &out);
  return WindowIds(out);
}

inline std::string WindowProperty(const OwnDisplay& d, unsigned long id, const std::string& property) {
  std::string out;
  d.Run("xprop -id " + std::to_string(id) + " " + property, &out);
  return out;
}

inline bool HaveTools(const std::vector<std::string>& tools) {
  for (const std::string& t : tools)
    if (!qzntest::HaveProgram(t)) return false;
  return true;
}

// openbox on the display, once it has started (an ended process when not).
inline Child StartOpenbox(const OwnDisplay& d, const TempDir& dir) {
  const std::string ready = dir.file("wm-ready");
  Child wm({"openbox", "--sm-disable", "--startup", "touch " + ready},
           Environment({{"DISPLAY", d.Name()}, {"XDG_CONFIG_HOME", dir.path().string()}}), dir.file("wm.log"));
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(ready); })) << "the window manager did not start";
  return wm;
}

// A display of the test's own that openbox manages.
struct ManagedDisplay {
  explicit ManagedDisplay(const std::string& screen = "800x600x24") : display(dir, false, screen) {
    if (!display.Name().empty()) wm = StartOpenbox(display, dir);
  }
  bool Up() { return !display.Name().empty() && wm.Started() && !wm.Ended(); }
  TempDir dir;
  OwnDisplay display;
  Child wm;
};

// Returns once the window manager has dealt with every request made before
// this one: it answers a change of the number of desktops after them.
inline bool WindowManagerCaughtUp(const OwnDisplay& d) {
  const auto desktops = [&] {
    std::string n;
    d.Run("xdotool get_num_desktops", &n);
    return std::atoi(n.c_str());
  };
  const int wanted = desktops() == 1 ? 2 : 1;
  d.Run("xdotool set_num_desktops " + std::to_string(wanted));
  return WaitFor([&] { return desktops() == wanted; });
}

// What gtest's JSON report of a run (--gtest_output=json) says: how many
// tests ran, and how many of them failed or were skipped. ran is -1 when
// there is no report: the run ended before it wrote one.
struct TestRunReport {
  int ran = -1;
  int failed = 0;
  int skipped = 0;
};

inline int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

inline TestRunReport ReadTestRunReport(const std::string& path) {
  TestRunReport r;
  if (!std::filesystem::is_regular_file(path)) return r;
  const std::string json = qzntest::ReadFileText(path);
  if (json.find("\"testsuites\"") == std::string::npos) return r;
  // Each test is one object with its status and result; a failed one has
  // a list of failures, where a suite has only their number.
  r.ran = Occurrences(json, "\"status\": \"RUN\"");
  r.skipped = Occurrences(json, "\"result\": \"SKIPPED\"");
  r.failed = Occurrences(json, "\"failures\": [");
  return r;
}

// Why a run of tests proves nothing, or what went wrong; empty when at
// least one test ran and every one passed. gtest's exit status alone would
// say 0 when its filter matches no test (after a rename) or every test
// skips.
inline std::string WhatTheRunLacks(const TestRunReport& r) {
  if (r.ran < 0) return "the run wrote no report";
  if (r.ran == 0) return "no test ran";
  if (r.failed > 0) return std::to_string(r.failed) + " of " + std::to_string(r.ran) + " tests failed";
  if (r.skipped > 0) return std::to_string(r.skipped) + " of " + std::to_string(r.ran) + " tests skipped";
  return std::string();
}

// Runs tests of this test program (gtest's filter) in a process of its own
// with the environment given; the calling test fails with their output
// unless at least one of them ran and all passed.
inline void RunTestsOfThisProgram(const std::string& filter, const std::vector<std::string>& environment,
                                  const TempDir& dir) {
  const std::string log = dir.file("run.log"), report = dir.file("run.json");
  Child run({"/proc/self/exe", "--gtest_filter=" + filter, "--gtest_output=json:" + report}, environment, log);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitEnd(std::chrono::minutes(8))) << "the run did not end";
  EXPECT_TRUE(run.ExitedWith(0)) << run.Status() << ":\n" << qzntest::ReadFileText(log);
  const std::string lacks = WhatTheRunLacks(ReadTestRunReport(report));
  EXPECT_TRUE(lacks.empty()) << filter << ": " << lacks << ":\n" << qzntest::ReadFileText(log);
}

// Runs tests of this test program again (gtest's filter) on a display of
// their own that openbox manages; the calling test fails with their output
// unless at least one of them ran and all passed.
inline void RerunUnderOpenbox(const std::string& filter, const std::string& screen = "1600x1000x24") {
  ManagedDisplay managed(screen);
  ASSERT_TRUE(managed.Up());
  RunTestsOfThisProgram(filter, Environment({{"DISPLAY", managed.display.Name()}, {"GDK_BACKEND", "x11"}}),
                        managed.dir);
}

}  // namespace displaytest

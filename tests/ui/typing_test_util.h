// A user's keys and clicks through the display, at a person's pace: xdotool
// runs beside the program while the program goes on handling its events,
// each key as it comes (a run of xdotool the program waits for would hand
// it every key at once). And the environments in which a suite runs again
// on a display of its own under openbox: in Chinese under the X input
// method, and without a locale.
#pragma once

#include <locale.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Before X11's headers, which make a macro of Status.
#include "tests/ui/own_display.h"

#include <wx/window.h>

#include "tests/ui/gui_test_util.h"
// X11's Status, which the helpers above brought, is a macro; the child's
// Status() is meant below.
#undef Status

namespace typingtest {

// xdotool with its arguments, run beside the program until it ends.
inline ::testing::AssertionResult Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // xdotool reads the text it types in the locale it runs in.
  displaytest::Child x(argv, displaytest::Environment({{"LC_ALL", "C.UTF-8"}}));
  if (!x.Started()) return ::testing::AssertionFailure() << "xdotool did not start";
  const auto until = std::chrono::steady_clock::now() + displaytest::kGiveUp;
  while (!x.Ended()) {
    if (std::chrono::steady_clock::now() > until) return ::testing::AssertionFailure() << "xdotool did not end";
    guitest::Pump(1);
  }
  if (!x.ExitedWith(0)) return ::testing::AssertionFailure() << "xdotool ended with " << x.Status();
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult TypeAtPace(const std::string& text, int delayMs) {
  // "--" ends the options: a text may begin with '-'.
  return Xdotool({"type", "--delay", std::to_string(delayMs), "--", text});
}

inline ::testing::AssertionResult ClickAt(wxPoint screen, int clicks = 1) {
  std::vector<std::string> args{"mousemove", std::to_string(screen.x), std::to_string(screen.y), "click"};
  if (clicks > 1) args.insert(args.end(), {"--repeat", std::to_string(clicks), "--delay", "80"});
  args.push_back("1");
  return Xdotool(args);
}

inline wxPoint CentreOf(wxWindow& w) { return w.GetScreenRect().GetPosition() + w.GetSize() / 2; }

inline bool HaveLocale(const char* name) {
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (!l) return false;
  freelocale(l);
  return true;
}

// The environment of a run: the test's own, with the locale and the input
// method set or taken away.
inline std::vector<std::string> RunEnvironment(const displaytest::OwnDisplay& display,
                                               const std::vector<std::pair<std::string, std::string>>& set,
                                               const std::vector<std::string>& unset) {
  std::vector<std::pair<std::string, std::string>> all = {{"DISPLAY", display.Name()}, {"GDK_BACKEND", "x11"}};
  all.insert(all.end(), set.begin(), set.end());
  std::vector<std::string> env = displaytest::Environment(all);
  std::erase_if(env, [&](const std::string& e) {
    for (const std::string& name : unset)
      if (e.rfind(name + "=", 0) == 0) return true;
    return false;
  });
  return env;
}

// Runs the tests of this program that the filter names again, each time on
// a display of their own (1600 x 1000) that openbox manages: in Chinese
// under the X input method, and without a locale.
inline void RunInChineseAndWithoutALocale(const std::string& filter) {
  using namespace displaytest;
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox", "xdotool"}), "Xvfb, openbox and xdotool");
  QZN_REQUIRE_ORACLE(HaveLocale("zh_CN.UTF-8"), "the locale zh_CN.UTF-8");
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
  } runs[] = {
      {"zh_CN.UTF-8 with the X input method",
       {{"LANG", "zh_CN.UTF-8"}, {"GTK_IM_MODULE", "xim"}},
       {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"}},
      {"no locale", {}, {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "GTK_IM_MODULE"}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    ManagedDisplay managed("1600x1000x24");
    ASSERT_TRUE(managed.Up());
    RunTestsOfThisProgram(filter, RunEnvironment(managed.display, run.set, run.unset), managed.dir);
  }
}

}  // namespace typingtest

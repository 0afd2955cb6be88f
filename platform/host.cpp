#include "platform/host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>

#include "platform/textfile.h"

namespace qzn {

namespace {

CCommandLineHost& DefaultHost() {
  static CCommandLineHost host;
  return host;
}

std::atomic<IHost*> g_host{nullptr};

constexpr unsigned kTypeMask = 0xF;
constexpr unsigned kDefButtonMask = 0xF00;

// A message box with more than one button asks something; only those take an
// answer from a test's queue, so informational boxes cannot eat the answers.
bool IsQuestion(unsigned style) { return (style & kTypeMask) != MB_OK; }

}  // namespace

IHost& Host() {
  IHost* h = g_host.load(std::memory_order_acquire);
  return h ? *h : DefaultHost();
}

IHost* SetHost(IHost* host) {
  IHost* prev = g_host.exchange(host, std::memory_order_acq_rel);
  return prev ? prev : &DefaultHost();
}

namespace {
thread_local CHeldMessages* t_held = nullptr;
}  // namespace

CHeldMessages* HoldMessages(CHeldMessages* hold) {
  CHeldMessages* previous = t_held;
  t_held = hold;
  return previous;
}

void ShowHeldMessages(const CHeldMessages& held) {
  for (const CHeldMessage& m : held) AfxMessageBox(m.text, m.style);
}

int AfxMessageBox(const std::string& text, unsigned style) {
  if (t_held) {
    t_held->push_back(CHeldMessage{text, style});
    return IDOK;
  }
  return Host().MessageBox(text, style);
}

std::string AskFilePath(const FileDialogRequest& request) {
  FileDialogResult result = Host().AskFiles(request);
  if (!result.accepted || result.paths.empty()) return std::string();
  return result.paths.front();
}

std::vector<FileFilter> SplitFileFilter(const std::string& filter) {
  std::vector<FileFilter> out;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < filter.size()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    if (bar == start) break;  // "||": the end of the list
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.push_back(FileFilter{parts[i], parts[i + 1]});
  return out;
}

namespace {

bool SameExtension(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The dot that starts the extension of the path's last part, or npos: a
// name's leading dot (".profile") starts none.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

// Whether ext is one of the extensions of the filter's types.
bool ExtensionOfFilter(const std::string& ext, const std::vector<FileFilter>& types) {
  for (const FileFilter& t : types)
    for (const std::string& e : TypeExtensions(t))
      if (SameExtension(e, ext)) return true;
  return false;
}

// The path with its extension (or its trailing dot) replaced by ext.
std::string WithExtension(const std::string& path, std::size_t dot, const std::string& ext) {
  return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + ext;
}

}  // namespace

std::vector<std::string> TypeExtensions(const FileFilter& type) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= type.patterns.size()) {
    std::size_t end = type.patterns.find(';', start);
    if (end == std::string::npos) end = type.patterns.size();
    const std::string pattern = Trim(std::string_view(type.patterns).substr(start, end - start));
    // Only "*.ext" names an extension; "*.*" and "*" take any file.
    if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern.find_first_of("*?", 2) == std::string::npos)
      out.push_back(pattern.substr(2));
    start = end + 1;
  }
  return out;
}

std::string NameForChosenType(const std::string& name, const std::string& filter, int type) {
  const std::vector<FileFilter> types = SplitFileFilter(filter);
  if (name.empty() || type < 0 || type >= static_cast<int>(types.size())) return name;
  const std::vector<std::string> chosen = TypeExtensions(types[static_cast<std::size_t>(type)]);
  if (chosen.empty()) return name;
  const std::size_t dot = ExtensionDot(name);
  if (dot == std::string::npos) return name + "." + chosen.front();
  const std::string ext = name.substr(dot + 1);
  for (const std::string& e : chosen)
    if (SameExtension(e, ext)) return name;
  if (!ext.empty() && !ExtensionOfFilter(ext, types)) return name;
  return WithExtension(name, dot, chosen.front());
}

std::string SaveDialogPath(const std::string& path, const FileDialogRequest& request, int type,
                           const std::function<bool(const std::string&)>& desktopKnows) {
  const std::vector<FileFilter> types = SplitFileFilter(request.filter);
  std::vector<std::string> chosen;
  if (type >= 0 && type < static_cast<int>(types.size()))
    chosen = TypeExtensions(types[static_cast<std::size_t>(type)]);
  std::string fallback = request.defaultExtension;
  if (fallback.rfind("*.", 0) == 0) fallback.erase(0, 2);
  if (fallback.rfind('.', 0) == 0) fallback.erase(0, 1);
  const std::string append = chosen.empty() ? fallback : chosen.front();
  const std::size_t dot = ExtensionDot(path);
  const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  if (ext.empty()) return append.empty() ? path : WithExtension(path, dot, append);
  if (request.keepTypedExtension || ExtensionOfFilter(ext, types) || chosen.empty() ||
      (desktopKnows && desktopKnows(ext)))
    return path;
  return path + "." + append;
}

int DefaultAnswer(unsigned style) {
  const unsigned def = style & kDefButtonMask;
  switch (style & kTypeMask) {
    case MB_YESNO: return def == MB_DEFBUTTON2 ? IDNO : IDYES;
    case MB_YESNOCANCEL: return def == MB_DEFBUTTON2 ? IDNO : def == MB_DEFBUTTON3 ? IDCANCEL : IDYES;
    case MB_OKCANCEL: return def == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
    default: return IDOK;
  }
}

int CCommandLineHost::MessageBox(const std::string& text, unsigned style) {
  // One line per message, so a batch log stays one message a line: line
  // breaks inside the text become spaces and trailing ones are dropped.
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(stderr, "qzn: %s\n", line.c_str());
  std::fflush(stderr);
  return DefaultAnswer(style);
}

// Nobody is there to choose a file: the dialog is cancelled, as a user
// cancelling it would, and the caller goes its cancelled way.
FileDialogResult CCommandLineHost::AskFiles(const FileDialogRequest&) { return FileDialogResult{}; }

int CScriptedHost::MessageBox(const std::string& text, unsigned style) {
  int answer = DefaultAnswer(style);
  if (IsQuestion(style) && !answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  messages.push_back(Message{text, style, answer});
  return answer;
}

FileDialogResult CScriptedHost::AskFiles(const FileDialogRequest& request) {
  fileDialogs.push_back(request);
  FileDialogResult result;
  if (fileAnswers.empty()) return result;
  result.paths = std::move(fileAnswers.front());
  fileAnswers.pop_front();
  // A single-selection dialog gives at most one path.
  if (!(request.flags & OFN_ALLOWMULTISELECT) && result.paths.size() > 1) result.paths.resize(1);
  result.accepted = !result.paths.empty();
  return result;
}

void CScriptedHost::BeginWait() {
  ++waitDepth;
  maxWaitDepth = std::max(maxWaitDepth, waitDepth);
}

// An unbalanced EndWait lets the depth go below zero so a test sees it.
void CScriptedHost::EndWait() { --waitDepth; }

// Releasing takes back the most recent capture of that window; captures left
// over after an operation show a capture that was never released.
void CScriptedHost::ReleaseMouse(CWnd* w) {
  auto it = std::find(captures.rbegin(), captures.rend(), w);
  if (it != captures.rend()) captures.erase(std::next(it).base());
}

std::vector<std::string> CScriptedHost::Texts() const {
  std::vector<std::string> out;
  out.reserve(messages.size());
  for (const Message& m : messages) out.push_back(m.text);
  return out;
}

}  // namespace qzn

/*
 * Small shared utilities: an object holding a wait cursor and mouse capture for its lifetime,
 * printf into a std::string under the C locale, and a path split into drive, directory, name and
 * extension that can be rebuilt or matched against the file system. There is also a progress-bar
 * wrapper that does nothing without a host bar, a comparator for 64-bit point keys, square spiral
 * offsets around a centre, and helpers that flatten text to one line and shorten it for messages.
 */
#include "model/helpers.h"

#include <dirent.h>
#include <fnmatch.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/host.h"

namespace qzn {

// --- CWaitCapture ----------------------------------------------------------------

CWaitCapture::CWaitCapture(CWnd* window) : m_window(window), m_host(&Host()) {
  // The wait begins before the capture; the destructor undoes them in the reverse order, through
  // the same host pointer.
  m_host->BeginWait();
  if (m_window) m_host->CaptureMouse(m_window);
}

CWaitCapture::~CWaitCapture() {
  if (m_window) m_host->ReleaseMouse(m_window);
  m_host->EndWait();
}

// --- FormatString ------------------------------------------------------------------

int FormatString(std::string& out, const char* format, ...) {
  // out is cleared first, so it is empty whenever -1 is returned.
  out.clear();
  if (!format) return -1;
  // Numbers go to files and messages alike: always a decimal point,
  // whatever locale the GUI toolkit has set for the process.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // uselocale changes only the calling thread, and Restore puts the previous locale back on every
  // return path.
  const locale_t previous = cLocale ? ::uselocale(cLocale) : static_cast<locale_t>(nullptr);
  struct Restore {
    locale_t loc;
    ~Restore() {
      if (loc) ::uselocale(loc);
    }
  } restore{previous};
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes args, so a copy is kept for the second pass.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return -1;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    out.resize(static_cast<std::size_t>(n));
    // The extra byte goes into the string's own terminator slot. For example, a 600-character
    // result overflows small, so out is resized to 600 and written with a limit of 601.
    std::vsnprintf(out.data(), static_cast<std::size_t>(n) + 1, format, again);
  }
  va_end(again);
  return n;
}

// --- CFilePath ------------------------------------------------------------------------

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

CFilePath::CFilePath(const char* directory, const char* name) {
  std::string text;
  if (directory) {
    text = directory;
    // An empty directory means "no directory": the name stays relative.
    if (!text.empty() && !IsSeparator(text.back())) text += '/';
  }
  if (name) text += name;
  SetPath(text.c_str());
}

void CFilePath::SetPath(const char* path) {
  m_path.clear();
  m_drive.clear();
  m_dir.clear();
  m_name.clear();
  m_ext.clear();
  // A null or empty path leaves every part empty.
  if (!path || !*path) return;
  m_path = path;

  std::string_view rest(m_path);
  // A drive is taken only for a letter followed by ':', so "C:dir/a.txt" splits into "C:", "dir/",
  // "a", ".txt".
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    m_drive.assign(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  const auto lastSep = rest.find_last_of("/\\");
  if (lastSep != std::string_view::npos) {
    m_dir.assign(rest.substr(0, lastSep + 1));
    rest.remove_prefix(lastSep + 1);
  }
  // The extension starts at the last dot after the last separator. For example, "archive.tar.gz"
  // gives name "archive.tar" and ext ".gz", and ".profile" gives an empty name.
  const auto dot = rest.find_last_of('.');
  if (dot != std::string_view::npos) {
    m_ext.assign(rest.substr(dot));
    rest = rest.substr(0, dot);
  }
  m_name.assign(rest);
}

// GetPath, GetDirectory and GetFileName all overwrite m_path, so a returned reference changes with
// the next call of any of them.
const std::string& CFilePath::GetPath() {
  m_path = m_drive;
  m_path += m_dir;
  // Parts always come from a split, so a non-empty directory already ends in
  // its separator; the check only guards against a hand-made one.
  if (!m_dir.empty() && !IsSeparator(m_dir.back())) m_path += '/';
  m_path += m_name;
  if (!m_ext.empty()) {
    if (m_ext.front() != '.') m_path += '.';
    m_path += m_ext;
  }
  return m_path;
}

const std::string& CFilePath::GetDirectory() {
  m_path = m_drive;
  m_path += m_dir;
  return m_path;
}

const std::string& CFilePath::GetFileName(bool withExtension) {
  m_path = m_name;
  if (withExtension) m_path += m_ext;
  return m_path;
}

bool CFilePath::Exists() {
  const std::string full = GetPath();
  if (full.empty()) return false;
  const std::string dir = m_drive + m_dir;
  const std::string pattern = m_name + m_ext;
  struct stat st {};
  // A path ending in a separator only exists as a directory.
  if (pattern.empty()) return ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // lstat means a symbolic link counts even when its target is missing.
  if (pattern.find_first_of("*?[") == std::string::npos) return ::lstat(full.c_str(), &st) == 0;

  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    // Without FNM_PERIOD, "*" also matches "." and "..", so it succeeds in any readable directory;
    // a backslash in the pattern is literal.
    if (::fnmatch(pattern.c_str(), e->d_name, FNM_NOESCAPE) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// --- CStatusProgress ---------------------------------------------------------------------

CStatusProgress::CStatusProgress() {
  IHost& s = Host();
  // Without a host bar, m_host is never set and every setter returns 0 doing nothing.
  if (!s.HasProgressBar()) return;
  m_host = &s;
  m_host->ProgressBegin();
}

CStatusProgress::~CStatusProgress() {
  if (m_host) m_host->ProgressEnd();
}

std::int64_t CStatusProgress::Clamp(std::int64_t position) const {
  // A reversed range (low above high) still clamps between the two ends.
  const std::int64_t lo = std::min(m_low, m_high), hi = std::max(m_low, m_high);
  return std::clamp(position, lo, hi);
}

void CStatusProgress::Move(std::int64_t position) {
  position = Clamp(position);
  if (position == m_pos) return;
  m_pos = position;
  m_host->ProgressPos(m_pos);
}

int CStatusProgress::SetRange(std::int64_t low, std::int64_t high) {
  if (!m_host) return 0;
  m_low = low;
  m_high = high;
  m_host->ProgressRange(low, high);
  // The current position is clamped into the new range and sent only if it moved.
  Move(m_pos);
  return 1;
}

std::int64_t CStatusProgress::SetPos(std::int64_t position) {
  if (!m_host) return 0;
  const std::int64_t previous = m_pos;
  Move(position);
  return previous;
}

std::int64_t CStatusProgress::SetStep(std::int64_t step) {
  if (!m_host) return 0;
  const std::int64_t previous = m_step;
  m_step = step;
  return previous;
}

std::int64_t CStatusProgress::StepIt() {
  if (!m_host) return 0;
  const std::int64_t previous = m_pos;
  Move(m_pos + m_step);
  return previous;
}

// --- Point keys and spiral ---------------------------------------------------------------

int ComparePointKeys(const void* a, const void* b) {
  std::int64_t ka, kb;
  // The keys are copied out, so elements need not be aligned for int64 reads.
  std::memcpy(&ka, a, sizeof ka);
  std::memcpy(&kb, b, sizeof kb);
  // Compared directly: a difference of two keys can overflow.
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int BuildSpiralOffsets(POINT centre, int n, POINT* out) {
  if (n <= 0) return 0;
  // The square's side is 2 * (n / 2) + 1, so an even n gives the next odd side: n = 4 fills 5 x 5
  // = 25 points.
  const int half = n / 2;
  const int cx = centre.x, cy = centre.y;
  *out++ = centre;
  // Ring r adds 8r points, four sides of 2r each, starting at its corners; the caller's buffer
  // must hold (2 * half + 1) squared points.
  for (int r = 1; r <= half; ++r) {
    for (int k = 0; k < 2 * r; ++k) {
      *out++ = POINT{cx - r + k, cy - r};
      *out++ = POINT{cx + r, cy - r + k};
      *out++ = POINT{cx + r - k, cy + r};
      *out++ = POINT{cx - r, cy + r - k};
    }
  }
  return 1;
}

int BuildSpiralOffsets(POINT centre, int n, std::vector<POINT>& out) {
  out.clear();
  if (n <= 0) return 0;
  const std::size_t side = 2 * static_cast<std::size_t>(n / 2) + 1;
  out.resize(side * side);
  return BuildSpiralOffsets(centre, n, out.data());
}

std::string OneLineText(std::string text) {
  // "\r\n" becomes two spaces, not one.
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string QuotedFileLine(const std::string& line) {
  constexpr std::size_t kShownCharacters = 60;
  std::string text = OneLineText(line);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes are not counted, so the cut never splits a UTF-8 character; a line of
    // exactly 60 characters is kept whole without "...".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (characters++ == kShownCharacters) {
      text.resize(i);
      text += "...";
      break;
    }
  }
  return text;
}

}  // namespace qzn

// Text files as the program's own side files and exchange formats keep them:
// code page 936 (GBK) on disk, UTF-8 in memory. Reading accepts LF or CRLF
// line ends and a last line without one; writing ends lines with CRLF.
// Numbers are formatted and parsed in the C locale whatever the process
// locale is, so a German or French desktop still writes "1.5".
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qzn {

// Code page conversion. Bytes that cannot be converted are replaced by '?';
// *ok, when given, tells whether everything converted.
std::string Utf8ToGbk(std::string_view utf8, bool* ok = nullptr);
std::string GbkToUtf8(std::string_view gbk, bool* ok = nullptr);

// Whether code page 936 holds every character of a UTF-8 text (a few
// characters it takes come back as another one; those it does not hold).
bool GbkHolds(std::string_view utf8);
// The characters of a UTF-8 text that code page 936 does not hold, each
// once, in the order they first come: what a file of that code page loses.
std::string CharactersOutsideGbk(std::string_view utf8);
// At most maxBytes bytes of the text as stored (code page 936, a character
// it lacks one byte, '?'), cut before a character that would not fit whole;
// returned in UTF-8.
std::string CutToStoredBytes(std::string_view utf8, std::size_t maxBytes);
// At most maxBytes bytes of a UTF-8 text, cut before a character that would
// not fit whole.
std::string CutToUtf8Bytes(std::string_view utf8, std::size_t maxBytes);

// Texts of another code page, named as iconv names it ("CP1252", "UTF-8"),
// converted to UTF-8 as GbkToUtf8 converts code page 936: what cannot be
// converted becomes '?' and *ok tells. One converter serves every text of a
// file (opening one per text is slow). Empty, "GBK", "CP936" and a name
// iconv does not know mean code page 936. Not to be shared between threads.
class CTextDecoder {
 public:
  explicit CTextDecoder(const std::string& charset = std::string());
  ~CTextDecoder();
  CTextDecoder(const CTextDecoder&) = delete;
  CTextDecoder& operator=(const CTextDecoder&) = delete;

  std::string ToUtf8(std::string_view text, bool* ok = nullptr) const;

 private:
  void* m_cd = nullptr;  // the iconv converter; none for code page 936
  bool m_utf8 = false;
  bool m_doubleByte = false;
};

// printf and scanf in the C locale.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* fmt, va_list ap);
int ScanC(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
// Whole-token number parsing in the C locale (leading/trailing blanks and a
// leading '+' allowed; decimal only; infinities, NaN and out-of-range values
// are rejected). False leaves out unchanged.
bool ParseDouble(std::string_view text, double& out);
bool ParseInt(std::string_view text, long long& out);

// The parsers' blanks: space, tab, CR, LF, VT and FF.
constexpr bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// ASCII letters upper-cased and every other byte kept, whatever the process
// locale: UTF-8 texts stay whole.
std::string Upper(std::string s);
// ASCII letters lower-cased, likewise.
std::string Lower(std::string s);
// Without the blanks at either end.
std::string Trim(std::string_view s);
// The blank-separated words.
std::vector<std::string> SplitBlanks(std::string_view s);

class CTextFileReader {
 public:
  CTextFileReader();
  ~CTextFileReader();
  bool Open(const std::string& path);  // false when the file cannot be opened
  bool IsOpen() const;
  // Next line without its line end, converted to UTF-8. False at end of file
  // (a last line without a line end is still returned) or on a read error.
  bool ReadLine(std::string& line);
  bool ReadLineRaw(std::string& gbkLine);  // the same, without conversion
  bool Error() const;                      // a read error happened
  std::uint64_t LineNumber() const;        // lines read so far
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

// Writes to a temporary file beside the target; Close() flushes, syncs and
// renames it onto the target and returns false on any error, leaving the
// target as it was. A writer destroyed without Close() leaves the target alone.
class CTextFileWriter {
 public:
  CTextFileWriter();
  ~CTextFileWriter();
  bool Open(const std::string& path);
  bool IsOpen() const;
  // Writes UTF-8 text; every '\n' goes out as CRLF (a '\n' already preceded
  // by '\r' is not doubled). Characters that GBK lacks are written as '?',
  // which is not an error. Pass whole UTF-8 characters to each call.
  void Write(std::string_view utf8);
  // From here on the text goes out in UTF-8 as it is, for a file that says
  // so (no character is lost); the line ends as before.
  void WriteUtf8(bool on);
  void WriteLine(std::string_view utf8);  // text then CRLF
  // The bytes Write writes for utf8 when what was written before it does
  // not end in '\r' (nothing, or a line end), appended to out: text can be
  // made into file bytes on any thread and written in order by WriteEncoded.
  static void Encode(std::string_view utf8, std::string& out);
  void WriteEncoded(std::string_view bytes);
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));  // C locale
  bool Error() const;                                                       // an error happened so far
  // Writes out and syncs the file without putting it in place yet (see
  // CAtomicFile::Finish); Close then only renames it.
  bool Finish();
  bool Close();
  void Abort();

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace qzn

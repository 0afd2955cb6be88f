// Text files in code page 936, line ends, and numbers in the C locale under a
// German or French process locale.
#include "platform/textfile.h"

#include "tests/platform/leftovers.h"
#include "tests/support/testutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>
#include <filesystem>

using namespace qzn;

using qzntest::Hex;

namespace {

// Copies every byte of the string, embedded NULs included, into a byte vector so that Hex can
// print it.
std::vector<std::uint8_t> B(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Reads the file through ReadLine, which converts each line from GBK, until it returns false. The
// checks are EXPECTs, not ASSERTs, so a failed Open still returns whatever was read. When asked,
// count receives LineNumber after the last read; the line-end test compares it with the number of
// lines returned.
std::vector<std::string> ReadAllLines(const std::string& path, std::uint64_t* count = nullptr) {
  CTextFileReader r;
  EXPECT_TRUE(r.Open(path));
  std::vector<std::string> lines;
  std::string line;
  while (r.ReadLine(line)) lines.push_back(line);
  EXPECT_FALSE(r.Error());
  if (count) *count = r.LineNumber();
  return lines;
}

// ---------------------------------------------------------------------------
// Conversion

TEST(CodePage, HandCheckedGbkBytes) {
  // Each of these Chinese characters takes two GBK bytes, while ASCII characters keep their single
  // byte.
  EXPECT_EQ(Hex(B(Utf8ToGbk("中"))), "d6 d0");
  EXPECT_EQ(Hex(B(Utf8ToGbk("从 QZN 退出吗?"))), "b4 d3 20 51 5a 4e 20 cd cb b3 f6 c2 f0 3f");
  EXPECT_EQ(Hex(B(Utf8ToGbk("€"))), "80");  // code page 936 has the euro at 0x80
  EXPECT_EQ(GbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");
  EXPECT_EQ(GbkToUtf8("\x80"), "€");
  EXPECT_EQ(GbkToUtf8(Utf8ToGbk("从 QZN 退出吗?")), "从 QZN 退出吗?");
  // ok starts false, so the check shows that a successful conversion sets it to true.
  bool ok = false;
  EXPECT_EQ(Utf8ToGbk("plain ascii", &ok), "plain ascii");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Utf8ToGbk(""), "");
  // The explicit length of 5 keeps the NUL: 'a', NUL and the three UTF-8 bytes of 中. The four
  // output bytes show that conversion does not stop at the NUL.
  std::string withNul("a\0中", 5);
  EXPECT_EQ(Hex(B(Utf8ToGbk(withNul))), "61 00 d6 d0");
}

TEST(CodePage, UnconvertibleBecomesQuestionMark) {
  struct Case {
    std::string in;
    std::string out;
    bool utf8ToGbk;
  } cases[] = {
      {"a\xF0\x9F\x98\x80"
       "b",
       "a?b", true},                // an emoji has no GBK form
      {"a\xC3", "a?", true},        // cut UTF-8 sequence at the end
      {"a\xE4\xB8z", "a?z", true},  // cut UTF-8 sequence inside
      {"\xFF"
       "a",
       "?a", true},            // not UTF-8 at all
      {"a\x81", "a?", false},  // lone GBK lead byte at the end
      {"\xFF"
       "a",
       "?a", false},  // 0xFF is no GBK byte
      {"\xD6\xD0\xFF\xD6\xD0", "中?中", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(B(c.in)));
    // ok starts true, so EXPECT_FALSE shows that the conversion itself cleared it.
    bool ok = true;
    // Each case names its direction; one table covers both converters.
    std::string got = c.utf8ToGbk ? Utf8ToGbk(c.in, &ok) : GbkToUtf8(c.in, &ok);
    EXPECT_EQ(got, c.out);
    EXPECT_FALSE(ok);
  }
}

// Other code pages by iconv's name, each byte of an unconvertible character
// skipped as that code page builds its characters; code page 936 for its
// own names and for names iconv does not know.
TEST(CodePage, DecoderOfANamedCodePage) {
  struct Case {
    const char* charset;
    std::string in;
    std::string out;
    bool ok;
  } cases[] = {
      {"CP1252", "Stra\337e \x80", "Straße €", true},
      {"CP1252",
       "a\x81"
       "b",
       "a?b", false},  // 0x81 is no character of code page 1252
      {"CP1251", "\xC4\xEE\xF0\xEE\xE3\xE0", "Дорога", true},
      {"CP932", "\x93\xB9\x98\x48", "道路", true},
      {"CP932", "\x93\xB9\x85\x40z", "道?z", false},  // an unmapped pair is one character
      {"UTF-8", "道路", "道路", true},
      {"UTF-8",
       "a\xE9\x81"
       "b\xFF",
       "a?b?", false},
      {"GBK", "\xB5\xC0\xC2\xB7", "道路", true},
      {"", "\xB5\xC0\xC2\xB7", "道路", true},
      {"NO-SUCH-CODE-PAGE", "\xB5\xC0\xC2\xB7", "道路", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + Hex(B(c.in)));
    CTextDecoder decoder(c.charset);
    // ok starts as the opposite of the expected result, so the check passes only if ToUtf8
    // actually writes it.
    bool ok = !c.ok;
    EXPECT_EQ(decoder.ToUtf8(c.in, &ok), c.out);
    EXPECT_EQ(ok, c.ok);
    // A second call on the same decoder, without the flag, must give the same text. A sequence cut
    // short in the first call therefore leaves nothing behind.
    EXPECT_EQ(decoder.ToUtf8(c.in), c.out);  // the converter's state does not carry over
  }
}

TEST(CodePage, LongMixedTextRoundTrips) {
  std::string text;
  // Each piece mixes two Chinese characters with ASCII digits and text.
  for (int i = 0; i < 20000; ++i) text += "第" + std::to_string(i) + "行 line; ";
  bool ok = false;
  std::string gbk = Utf8ToGbk(text, &ok);
  EXPECT_TRUE(ok);
  // A Chinese character is three bytes in UTF-8 but two in GBK. For example, "第0行 line; " is
  // 3+1+3+7 = 14 bytes in UTF-8 and 2+1+2+7 = 12 in GBK.
  EXPECT_LT(gbk.size(), text.size());
  EXPECT_EQ(GbkToUtf8(gbk, &ok), text);
  EXPECT_TRUE(ok);
}

// ---------------------------------------------------------------------------
// Reading

TEST(TextFileReader, CrlfLfAndLastLineWithoutEnd) {
  qzntest::TempDir dir;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
      {"last without end", {"last without end"}},
      {"", {}},
      {"\n", {""}},
      {"\r\n\r\nx", {"", "", "x"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\xB4\xD3 QZN \xCD\xCB\xB3\xF6\xC2\xF0?\r\n\xD6\xD0", {"从 QZN 退出吗?", "中"}},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(B(c.bytes)));
    // Each case gets its own file name, so no case reads what an earlier one wrote.
    std::string path = dir.file("in" + std::to_string(i++) + ".txt");
    qzntest::WriteFileText(path, c.bytes);
    std::uint64_t count = 0;
    EXPECT_EQ(ReadAllLines(path, &count), c.lines);
    // The line number counts a last line without an end and stays 0 for an empty file.
    EXPECT_EQ(count, c.lines.size());
  }
}

TEST(TextFileReader, RawLinesAndReopen) {
  qzntest::TempDir dir;
  std::string path = dir.file("raw.txt");
  // The GBK bytes of 中, then CRLF, then a last line with no end.
  qzntest::WriteFileText(path, "\xD6\xD0\r\nabc");
  CTextFileReader r;
  EXPECT_FALSE(r.IsOpen());
  std::string line;
  // A reader that was never opened reads nothing.
  EXPECT_FALSE(r.ReadLine(line));
  ASSERT_TRUE(r.Open(path));
  EXPECT_TRUE(r.IsOpen());
  // ReadLineRaw hands back the GBK bytes unconverted, with the CRLF removed.
  ASSERT_TRUE(r.ReadLineRaw(line));
  EXPECT_EQ(Hex(B(line)), "d6 d0");
  EXPECT_EQ(r.LineNumber(), 1u);
  // Opening again resets the line number to 0 and reads from the first line.
  ASSERT_TRUE(r.Open(path));  // opening again starts over
  EXPECT_EQ(r.LineNumber(), 0u);
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "中");
  r.Close();
  EXPECT_FALSE(r.IsOpen());
  EXPECT_FALSE(r.Open(dir.file("missing.txt")));
}

TEST(TextFileReader, ManyLongLines) {
  qzntest::TempDir dir;
  std::string path = dir.file("many.txt");
  std::string content;
  std::string longLine(100000, 'x');
  // Lines alternate between LF and CRLF ends. With the 100000-character last line, which has no
  // end, that gives 50001 lines, and lines[49999] is the last numbered one.
  for (int i = 0; i < 50000; ++i) content += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  content += longLine;
  qzntest::WriteFileText(path, content);
  auto lines = ReadAllLines(path);
  ASSERT_EQ(lines.size(), 50001u);
  EXPECT_EQ(lines[49999], "49999");
  EXPECT_EQ(lines.back(), longLine);
}

// ---------------------------------------------------------------------------
// Writing

TEST(TextFileWriter, WritesGbkWithCrlf) {
  qzntest::TempDir dir;
  std::string path = dir.file("out.txt");
  CTextFileWriter w;
  ASSERT_TRUE(w.Open(path));
  EXPECT_TRUE(w.IsOpen());
  // WriteLine converts to GBK and appends CRLF, as the first 0d 0a in the expected bytes shows.
  w.WriteLine("从 QZN 退出吗?");
  // Each bare LF is written as CRLF.
  w.Write("a\nb\n");
  w.Write("c\r\nd");  // an existing CRLF is not doubled
  w.Write("\r");
  // The CR that ended the previous Write and this leading LF become a single CRLF. The writer
  // therefore remembers the last character across calls.
  w.Write("\ne\n");  // nor across calls
  w.Printf("%d %s\n", 42, "中");
  EXPECT_FALSE(w.Error());
  ASSERT_TRUE(w.Close());
  EXPECT_FALSE(w.IsOpen());
  // The expected bytes are the GBK first line, then a, b, c, d and e each ending in 0d 0a, then
  // "42 中" with its CRLF.
  EXPECT_EQ(Hex(qzntest::ReadFileBytes(path)),
            "b4 d3 20 51 5a 4e 20 cd cb b3 f6 c2 f0 3f 0d 0a "
            "61 0d 0a 62 0d 0a 63 0d 0a 64 0d 0a 65 0d 0a 34 32 20 d6 d0 0d 0a");
  EXPECT_EQ(ReadAllLines(path), (std::vector<std::string>{"从 QZN 退出吗?", "a", "b", "c", "d", "e", "42 中"}));
  // Close leaves no temporary file behind in the folder.
  EXPECT_TRUE(TempLeftovers(dir.path()).empty());
}

TEST(TextFileWriter, UnconvertibleCharacterIsNoError) {
  qzntest::TempDir dir;
  std::string path = dir.file("emoji.txt");
  CTextFileWriter w;
  ASSERT_TRUE(w.Open(path));
  // The four emoji bytes have no GBK form and are written as '?', with no error.
  w.WriteLine("x\xF0\x9F\x98\x80y");
  EXPECT_FALSE(w.Error());
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(qzntest::ReadFileText(path), "x?y\r\n");
}

TEST(TextFileWriter, TargetReplacedOnlyOnClose) {
  qzntest::TempDir dir;
  std::string path = dir.file("t.txt");
  qzntest::WriteFileText(path, "old\r\n");
  {
    CTextFileWriter w;
    ASSERT_TRUE(w.Open(path));
    w.WriteLine("new");
    // While the writer is open the target keeps its old text, and exactly one temporary file
    // exists beside it.
    EXPECT_EQ(qzntest::ReadFileText(path), "old\r\n");
    EXPECT_EQ(TempLeftovers(dir.path()).size(), 1u);
    // Abort drops what was written, so the following Close has no file and returns false.
    w.Abort();
    EXPECT_FALSE(w.Close());  // nothing left to close
  }
  EXPECT_EQ(qzntest::ReadFileText(path), "old\r\n");
  {
    CTextFileWriter w;
    ASSERT_TRUE(w.Open(path));
    w.WriteLine("new");
  }  // destroyed without Close()
  EXPECT_EQ(qzntest::ReadFileText(path), "old\r\n");
  EXPECT_TRUE(TempLeftovers(dir.path()).empty());
  {
    CTextFileWriter w;
    ASSERT_TRUE(w.Open(path));
    w.WriteLine("new");
    // Only Close puts the new text in place of the old.
    EXPECT_TRUE(w.Close());
  }
  EXPECT_EQ(qzntest::ReadFileText(path), "new\r\n");
  EXPECT_TRUE(TempLeftovers(dir.path()).empty());
}

// Finish writes the whole file out but leaves the old one in place until
// Close; a finished file that is never closed is dropped.
TEST(TextFileWriter, FinishedFileWaitsForClose) {
  qzntest::TempDir dir;
  const std::string path = dir.file("t.txt");
  qzntest::WriteFileText(path, "old\r\n");
  {
    CTextFileWriter w;
    ASSERT_TRUE(w.Open(path));
    w.WriteLine("new");
    ASSERT_TRUE(w.Finish());
    // A second Finish also succeeds.
    EXPECT_TRUE(w.Finish());
    EXPECT_EQ(qzntest::ReadFileText(path), "old\r\n");
  }
  EXPECT_EQ(qzntest::ReadFileText(path), "old\r\n");
  EXPECT_TRUE(TempLeftovers(dir.path()).empty());
  CTextFileWriter w;
  ASSERT_TRUE(w.Open(path));
  w.WriteLine("new");
  ASSERT_TRUE(w.Finish());
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(qzntest::ReadFileText(path), "new\r\n");
  EXPECT_TRUE(TempLeftovers(dir.path()).empty());
}

TEST(TextFileWriter, OpenFailure) {
  qzntest::TempDir dir;
  CTextFileWriter w;
  // The folder does not exist, so Open fails and sets Error. The WriteLine and Close that follow
  // do nothing, and Close reports false.
  EXPECT_FALSE(w.Open(dir.file("no/such/folder/x.txt")));
  EXPECT_FALSE(w.IsOpen());
  EXPECT_TRUE(w.Error());
  w.WriteLine("ignored");
  EXPECT_FALSE(w.Close());
  // A path that names a folder cannot be opened either.
  EXPECT_FALSE(w.Open(dir.path().string()));  // a folder
}

// ---------------------------------------------------------------------------
// Numbers in the C locale

TEST(CLocaleNumbers, FormatAndParse) {
  EXPECT_EQ(FormatC("%.2f|%g|%d|%s", 1.5, 0.25, -3, "中"), "1.50|0.25|-3|中");
  std::string big(1000, 'x');
  // A 1000-character argument must come back whole, followed by the number.
  EXPECT_EQ(FormatC("%s%.1f", big.c_str(), 2.0), big + "2.0");
  double d = 0;
  int i = 0;
  // Like sscanf, ScanC returns the count of fields assigned.
  EXPECT_EQ(ScanC("3.25 7", "%lf %d", &d, &i), 2);
  EXPECT_EQ(d, 3.25);
  EXPECT_EQ(i, 7);

  struct DCase {
    const char* text;
    bool ok;
    double value;
  } dcases[] = {
      {"1.5", true, 1.5}, {" 2.25\t", true, 2.25}, {"+3", true, 3},   {"-4.5e2", true, -450}, {".5", true, 0.5},
      {"7.", true, 7},    {"1,5", false, 0},       {"", false, 0},    {"  ", false, 0},       {"abc", false, 0},
      {"1.5x", false, 0}, {"1 2", false, 0},       {"inf", false, 0}, {"nan", false, 0},      {"1e999", false, 0},
      {"0x10", false, 0}, {"+-1", false, 0},       {"++1", false, 0}, {"-", false, 0},        {"+", false, 0},
  };
  // ParseDouble accepts surrounding blanks, one sign, a point with no digits on one side, and an
  // exponent. It rejects a comma, trailing text, inf, nan, an overflow such as 1e999, hex, and a
  // sign standing alone or doubled.
  for (const auto& c : dcases) {
    SCOPED_TRACE(c.text);
    // v starts at -99, so a rejected text must leave it untouched.
    double v = -99;
    EXPECT_EQ(ParseDouble(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -99);
  }
  struct ICase {
    const char* text;
    bool ok;
    long long value;
  } icases[] = {
      {"42", true, 42},
      {" -7 ", true, -7},
      {"+8", true, 8},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"-9223372036854775808", true, -9223372036854775807LL - 1},
      {"9223372036854775808", false, 0},
      {"1.0", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"0x1A", false, 0},
  };
  // ParseInt takes the whole long long range: -9223372036854775808 passes, while one past the
  // maximum fails, as do a decimal point, hex and trailing letters.
  for (const auto& c : icases) {
    SCOPED_TRACE(c.text);
    long long v = -99;
    EXPECT_EQ(ParseInt(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -99);
  }
}

// The fixed conversions of doubles that the exports write millions of times
// take a faster road than printf; the digits must be printf's to the last
// one: ties, negative zero, huge and tiny values, not-a-number.
TEST(CLocaleNumbers, FixedConversionsMatchPrintf) {
  // The values include ties such as 0.5 and 2.5, negative zero, the largest and smallest doubles,
  // both infinities and a not-a-number.
  std::vector<double> values = {0.0,    -0.0,        0.5,         1.5,        2.5,      -2.5,      0.0625,
                                0.0005, 500200.0625, 1e15 + 0.3,  1e300,      -1e308,   5e-324,    123456789.0000005,
                                0.1,    1.0 / 3.0,   4000000.456, -7.9999995, HUGE_VAL, -HUGE_VAL, std::nan("")};
  // The fixed seed makes the random values the same in every run.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 18);
  // ldexp scales a mantissa in [-10, 10) by 2 to the power 3e, with e from -12 to 18, so the
  // factor runs from 2^-36 to 2^54.
  for (int i = 0; i < 20000; ++i) values.push_back(std::ldexp(mantissa(rng), exponent(rng) * 3));
  for (const double v : values) {
    // 2000 characters are enough: %f of -1e308 gives 309 digits, a sign and six decimals.
    char want[2000];
    // The formats add text before and after the conversion, plus %lf, so the surrounding text must
    // come out exactly as printf writes it.
    for (const char* fmt : {"%f", "%lf,", "%.3f", "%.0f", "x%.12f y"}) {
      std::snprintf(want, sizeof want, fmt, v);
      // The hexfloat print shows the exact bits of a value that fails.
      ASSERT_EQ(FormatC(fmt, v), want) << fmt << " " << std::hexfloat << v;
    }
    // Several conversions with literal text and %% in one format must be joined in order, as
    // snprintf joins them.
    std::snprintf(want, sizeof want, "10\n%f\n20\n%lf\n30\n%.3f 100%%\n", v, -v, v / 7);
    ASSERT_EQ(FormatC("10\n%f\n20\n%lf\n30\n%.3f 100%%\n", v, -v, v / 7), want);
  }
}

// Sets the process locale for one test and puts the old one back.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name) {
    // A null name only asks for the current locale. It is copied into a std::string because the
    // next setlocale call may overwrite the returned text.
    const char* old = std::setlocale(LC_ALL, nullptr);
    m_old = old ? old : "C";
    // m_ok is false when the system has no such locale.
    m_ok = std::setlocale(LC_ALL, name) != nullptr;
  }
  // Restoring the locale keeps later tests from running under the comma locale.
  ~ProcessLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
  bool ok() const { return m_ok; }

 private:
  std::string m_old;
  bool m_ok;
};

class CommaLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(CommaLocale, NumbersKeepThePoint) {
  ProcessLocale loc(GetParam());
  QZN_REQUIRE_ORACLE(loc.ok(), "locale " << GetParam() << " (tools/setup-debian.sh generates it)")
  // The locale is really in force: plain printf writes a comma.
  char plain[32];
  // Under these locales plain snprintf writes a decimal comma, which proves the locale is really
  // in force.
  std::snprintf(plain, sizeof plain, "%.2f", 1.5);
  ASSERT_STREQ(plain, "1,50");

  // FormatC still writes points while the process locale uses commas.
  EXPECT_EQ(FormatC("%.2f %g %.3e", 1.5, 1234.5, 0.001), "1.50 1234.5 1.000e-03");
  double d = 0;
  EXPECT_EQ(ScanC("2.75", "%lf", &d), 1);
  EXPECT_EQ(d, 2.75);
  EXPECT_TRUE(ParseDouble("3.125", d));
  EXPECT_EQ(d, 3.125);
  // A comma is rejected even though the locale writes numbers that way.
  EXPECT_FALSE(ParseDouble("3,125", d));
  long long n = 0;
  EXPECT_TRUE(ParseInt("1234567", n));
  EXPECT_EQ(n, 1234567);

  qzntest::TempDir dir;
  std::string path = dir.file("numbers.txt");
  CTextFileWriter w;
  ASSERT_TRUE(w.Open(path));
  // The writer's Printf also formats in the C locale: 0.5;-12.250, then CRLF.
  w.Printf("%.1f;%.3f\n", 0.5, -12.25);
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(qzntest::ReadFileText(path), "0.5;-12.250\r\n");

  // The process locale is untouched afterwards.
  std::snprintf(plain, sizeof plain, "%.1f", 0.5);
  // FormatC, ScanC, ParseDouble and the writer left the process locale in place: snprintf still
  // writes a comma.
  EXPECT_STREQ(plain, "0,5");
}

// Each test name is the locale's first two letters, such as "de" or "fr", because GoogleTest
// accepts only letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(GermanAndFrench, CommaLocale, ::testing::Values("de_DE.UTF-8", "fr_FR.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

}  // namespace

// Makes the files of the help book from its Markdown pages (resources/help/,
// the rules in resources/helpbook.h). book.txt gives the pages in the
// contents' order; each page is converted by the converter given
// (cmark-gfm, with its table extension) and then made fit for the
// toolkit's help viewer:
// - every "##" and "###" heading gets an anchor ("s1", "s2", ... in page
//   order) that the contents and the index point at, and must read as the
//   page's source writes it (plain text);
// - a link to another page is written with the page's file name,
//   "[输出矢量](export.md)"; a link may name a section of a page after '#'
//   by its heading's text as written, "[阈值](threshold.md#<heading>)" (the
//   link in angle brackets when the heading has spaces), or of its own page
//   with "#<heading>" alone. Every link must lead to a page of the book and
//   a heading it has: anything else stops the build;
// - Chinese text is made to wrap and to be found. The viewer breaks lines
//   only at spaces, so a paragraph of Chinese stood as one long line: a
//   <wbr> between two characters where a line may break (the help window
//   gives the tag its meaning, ui/help.cpp) lets it wrap. The viewer's
//   search looks for the words in the page's HTML with every tag taken for
//   a space, so the breaks would hide every Chinese word of more than one
//   character from it: the page ends with its plain text once more in a
//   <searchtext> element, which the window does not show and the search
//   reads. The page's index words (the index comments under its title and
//   headings) are in that text too, so the search finds every index word
//   on the page it leads to, where the page says it in another word of the
//   trade ("导出" on the page of 输出矢量, "去噪" on the page of 去斑).
//   Lines of the source wrapped between two Chinese characters are
//   joined first, so no space appears between them; quotes and '>' stay
//   characters, so a menu path or a label with them is found as typed;
//   and bold or italic text between Latin punctuation and a Chinese
//   character is marked so that it opens and closes (the converter counts
//   Chinese characters as letters);
// - tables get rules between their cells and every cell's text at its top
//   (the viewer draws tables without either).
// Then come the contents (the pages in order, each with its "##"
// sections), the index and the project naming them, in UTF-8 as its
// Charset line says. The index holds every page title, every "##" and
// "###" heading and the words of the pages' index comments; each of its
// names leads to one place, since the viewer asks the user to choose
// among the places of a name that leads to several, listing each by its
// page: where a name belongs to several places, the page of that title
// keeps the name alone, else the index word of that name (a term a page
// explains, which may be a menu command's label or a dialog's title that
// other pages have as headings), and every other place is named with what
// it lies in, "阈值 (设置图像阈值)" (a "###" heading by its "##" heading,
// other places by their page's title, an index word by its heading). An
// index word given for two places, and two places still named alike, stop
// the build. An index word that is also a
// heading of the same page leads to that heading only, and a word under a
// page's title that a section of the page has too leads to that section.
// LIST receives the names of the files, which the build zips into the book.
// Usage: qzn_make_help CONVERTER PAGES STAGE LIST
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/helpbook.h"
#include "resources/messages_help.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qzn::res::HelpPageOutline;

constexpr char kProject[] = "qzn.hhp";
constexpr char kContents[] = "contents.hhc";
constexpr char kIndex[] = "index.hhk";

struct Section {
  int level;         // 2 or 3
  std::string name;  // the heading's text
  std::string anchor;
};

struct Page {
  std::string source;  // "window.md"
  std::string html;    // "window.html"
  HelpPageOutline outline;
  std::string body;
  std::vector<Section> sections;
};

// A rule of the sources broken: the build stops with the reason.
struct Broken {
  std::string what;
};

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, c] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), c);
  }
  return text;
}

// The code point of the UTF-8 sequence at text[i] and its length.
char32_t CodePoint(const std::string& text, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[i]);
  length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (i + length > text.size()) length = 1;
  if (length == 1) return b;
  char32_t c = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

// Characters of Chinese text: ideographs, their punctuation and the
// full-width forms, Chinese quotes, dashes and the ellipsis.
bool Wide(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF) || (c >= 0x2010 && c <= 0x2027);
}

// Where a line may not break: before closing punctuation, after opening
// punctuation, and beside a character of Latin text that is not a letter
// or digit (so "(V)..." stays with its label).
bool NoBreakBefore(char32_t c) {
  static const std::u32string kClosing = U"，。、；：！？）】」』》〉”’…—％";
  return kClosing.find(c) != std::u32string::npos || (c < 0x80 && !std::isalnum(static_cast<int>(c)));
}
bool NoBreakAfter(char32_t c) {
  static const std::u32string kOpening = U"（【「『《〈“‘";
  return kOpening.find(c) != std::u32string::npos || (c < 0x80 && !std::isalnum(static_cast<int>(c)));
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first and the last character of a line (code points; 0 when blank).
char32_t FirstChar(const std::string& line) {
  std::size_t i = 0, n = 0;
  while (i < line.size() && Space(line[i])) ++i;
  return i < line.size() ? CodePoint(line, i, n) : 0;
}
char32_t LastChar(const std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && Space(line[end - 1])) --end;
  if (end == 0) return 0;
  std::size_t i = end - 1, n = 0;
  while (i > 0 && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) --i;
  return CodePoint(line, i, n);
}

// The source with the lines of a paragraph that break between two Chinese
// characters joined (a line break is a space to the viewer). Headings,
// fenced code and the lines before a blank one are left as they are.
std::string JoinChineseLines(const std::string& markdown) {
  std::vector<std::string> lines;
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  bool fenced = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    const std::size_t first = line.find_first_not_of(' ');
    const bool fence = first != std::string::npos && first < 4 &&
                       (line.compare(first, 3, "```") == 0 || line.compare(first, 3, "~~~") == 0);
    if (fence) fenced = !fenced;
    out += line;
    const bool heading = first != std::string::npos && line[first] == '#';
    if (!fenced && !fence && !heading && i + 1 < lines.size() && Wide(LastChar(line)) &&
        Wide(FirstChar(lines[i + 1]))) {
      while (!out.empty() && Space(out.back())) out.pop_back();
      std::string& next = lines[i + 1];
      next.erase(0, next.find_first_not_of(" \t"));
      continue;
    }
    out += '\n';
  }
  return out;
}

// Emphasis beside Chinese text. The converter counts a Chinese character
// as a letter, so "**" between one and Latin punctuation neither opens nor
// closes: "**文件 > 输出矢量(E)...**把" stayed as written, asterisks and all.
// A mark the converter takes for punctuation, put between the asterisks
// and the character, lets them open and close; the mark is taken out of
// the HTML again (DropEmphasisMarks). Code spans and fenced code are left
// as they are.
constexpr char kEmphasisMark[] = "\u2E31";  // WORD SEPARATOR MIDDLE DOT

bool Ideograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation as the converter sees it: Latin punctuation and the marks of
// Chinese text (the full-width forms' punctuation, quotes, brackets).
bool Punctuation(char32_t c) {
  if (c < 0x80) return std::ispunct(static_cast<int>(c)) != 0;
  return (c >= 0x2010 && c <= 0x2027) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) ||
         (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65);
}

std::string MarkEmphasisBesideChinese(const std::string& markdown) {
  std::string out;
  std::istringstream in(markdown);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && first < 4 &&
        (line.compare(first, 3, "```") == 0 || line.compare(first, 3, "~~~") == 0))
      fenced = !fenced;
    if (fenced || line.find('*') == std::string::npos) {
      out += line + '\n';
      continue;
    }
    bool code = false;
    char32_t previous = 0;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '`') code = !code;
      if (code || line[i] != '*') {
        std::size_t n = 1;
        previous = CodePoint(line, i, n);
        out.append(line, i, n);
        i += n;
        continue;
      }
      std::size_t end = i;
      while (end < line.size() && line[end] == '*') ++end;
      std::size_t n = 1;
      const char32_t next = end < line.size() ? CodePoint(line, end, n) : 0;
      if (Ideograph(previous) && Punctuation(next)) out += kEmphasisMark;
      out.append(line, i, end - i);
      if (Punctuation(previous) && Ideograph(next)) out += kEmphasisMark;
      previous = '*';
      i = end;
    }
    out += '\n';
  }
  return out;
}

std::string DropEmphasisMarks(std::string html) {
  const std::string mark = kEmphasisMark;
  for (std::size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at)) html.erase(at, mark.size());
  return html;
}

// The converter's HTML of a Markdown text; false when it could not run or
// failed. The text goes to a file in the stage, which is not zipped.
bool Convert(const std::string& converter, const fs::path& stage, const std::string& markdown, std::string& html) {
  const fs::path source = stage / ".page.md";
  {
    std::ofstream f(source, std::ios::binary | std::ios::trunc);
    f << markdown;
    if (!f) return false;
  }
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<std::string> args = {converter, "--extension", "table", "--validate-utf8", source.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, converter.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (started != 0) {
    close(out[0]);
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      html.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::error_code ec;
  fs::remove(source, ec);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string StripTags(const std::string& html) {
  static const std::regex tag("<[^>]*>");
  return std::regex_replace(html, tag, "");
}

// Anchors on the headings of levels 2 and 3, which must be the outline's,
// in order and as written; the title's heading must be the title.
void AnchorHeadings(Page& page) {
  static const std::regex heading("<h([1-6])>([\\s\\S]*?)</h\\1>");
  std::string out;
  std::size_t next = 0, titles = 0;
  auto last = page.body.cbegin();
  for (std::sregex_iterator it(page.body.begin(), page.body.end(), heading), end; it != end; ++it) {
    const std::smatch& m = *it;
    const int level = std::stoi(m[1].str());
    const std::string text = Unescape(StripTags(m[2].str()));
    out.append(last, m[0].first);
    last = m[0].second;
    if (level == 1) {
      ++titles;
      if (text != page.outline.title) throw Broken{"the title reads \"" + text + "\" on the page"};
    }
    if (level != 2 && level != 3) {
      out += m[0].str();
      continue;
    }
    if (next >= page.outline.headings.size() || page.outline.headings[next].level != level ||
        page.outline.headings[next].text != text)
      throw Broken{"the heading \"" + text + "\" is not plain text where the source has it"};
    ++next;
    const Section s{level, text, "s" + std::to_string(next)};
    out += "<h" + m[1].str() + "><a name=\"" + s.anchor + "\"></a>" + m[2].str() + "</h" + m[1].str() + ">";
    page.sections.push_back(s);
  }
  out.append(last, page.body.cend());
  if (titles != 1 || next != page.outline.headings.size())
    throw Broken{"the page's headings are not those of its source"};
  page.body = out;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Every link to a page of the book (and a heading of it) becomes a link to
// the page's file and the heading's anchor.
void LinkPages(Page& page, const std::map<std::string, const Page*>& book) {
  static const std::regex href("href=\"([^\"]*)\"");
  std::string out;
  auto last = page.body.cbegin();
  for (std::sregex_iterator it(page.body.begin(), page.body.end(), href), end; it != end; ++it) {
    const std::smatch& m = *it;
    const std::string target = Unescape(m[1].str());
    out.append(last, m[0].first);
    last = m[0].second;
    if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 || target.rfind("mailto:", 0) == 0) {
      out += m[0].str();
      continue;
    }
    const std::size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const auto to = file.empty() ? book.find(page.source) : book.find(file);
    if (to == book.end()) throw Broken{"a link to \"" + target + "\", which is no page of the book"};
    std::string place;
    if (hash != std::string::npos) {
      const std::string name = PercentDecode(target.substr(hash + 1));
      for (const Section& s : to->second->sections)
        if (s.name == name) {
          place = "#" + s.anchor;
          break;
        }
      if (place.empty()) throw Broken{"a link to \"" + target + "\", a heading that page does not have"};
    }
    out += "href=\"" + to->second->html + place + "\"";
  }
  out.append(last, page.body.cend());
  page.body = out;
}

// Quotes and '>' as characters, as a user types them in a search; '<' and
// '&' stay entities, which the viewer needs.
std::string PlainQuotes(std::string text) {
  for (const auto& [entity, plain] : {std::pair{"&quot;", "\""}, std::pair{"&gt;", ">"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), plain);
  }
  return text;
}

// The page's text as the search should read it: tags of blocks are spaces,
// tags within a line (links, emphasis, code) are nothing, and runs of space
// are one.
std::string SearchText(const std::string& body) {
  static const std::regex inlineTag("</?(a|strong|em|code|wbr)( [^>]*)?>");
  static const std::regex anyTag("<[^>]*>");
  static const std::regex spaces("\\s+");
  std::string text = std::regex_replace(body, inlineTag, "");
  text = std::regex_replace(text, anyTag, " ");
  return PlainQuotes(std::regex_replace(text, spaces, " "));
}

// The page's index words, for its search text.
std::string IndexWords(const HelpPageOutline& outline) {
  std::string words;
  auto add = [&](const std::string& word) { words += " " + PlainQuotes(Escape(word)); };
  for (const std::string& term : outline.terms) add(term);
  for (const qzn::res::HelpHeading& h : outline.headings)
    for (const std::string& term : h.terms) add(term);
  return words;
}

// Quotes and '>' as characters in the page's text, and a <wbr> wherever a
// line of Chinese text may break; tags, entities and preformatted text
// stay as they are.
std::string BreakChineseText(const std::string& body) {
  std::string out;
  int pre = 0;
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] == '<') {
      const std::size_t close = body.find('>', i);
      const std::string tag = body.substr(i, close == std::string::npos ? std::string::npos : close - i + 1);
      if (tag.rfind("<pre", 0) == 0) ++pre;
      if (tag == "</pre>" && pre > 0) --pre;
      out += tag;
      i += tag.size();
      continue;
    }
    const std::size_t next = body.find('<', i);
    std::string text = body.substr(i, next == std::string::npos ? std::string::npos : next - i);
    i += text.size();
    if (pre) {
      out += text;
      continue;
    }
    text = PlainQuotes(text);
    char32_t previous = 0;
    for (std::size_t k = 0; k < text.size();) {
      std::size_t n = 1;
      char32_t c = 0;
      if (text[k] == '&') {
        n = text.find(';', k) == std::string::npos ? 1 : text.find(';', k) - k + 1;
        c = U'&';
      } else {
        c = CodePoint(text, k, n);
      }
      if (previous && (Wide(previous) || Wide(c)) && !NoBreakBefore(c) && !NoBreakAfter(previous)) out += "<wbr>";
      out.append(text, k, n);
      previous = c;
      k += n;
    }
  }
  return out;
}

// Tables with rules between the cells and every cell's text at its top.
std::string RuleTables(const std::string& html) {
  static const std::regex cell("<(td|th)( [^>]*)?>");
  std::string out =
      std::regex_replace(html, std::regex("<table>"), "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">");
  return std::regex_replace(out, cell, "<$1 valign=\"top\"$2>");
}

std::string Head(const std::string& title) {
  // The page says its own encoding: the viewer reads a page without one as
  // Latin-1.
  return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>" + Escape(title) +
         "</title></head>\n<body>\n";
}

std::string Item(const std::string& name, const std::string& local) {
  return "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + Escape(name) +
         "\"><param name=\"Local\" value=\"" + local + "\"></object>\n";
}

// The contents and the index carry no encoding of their own: the project's
// Charset line gives it (with both, the viewer read the Chinese titles as
// empty).
std::string Contents(const std::vector<Page>& pages) {
  std::string out = "<html><head></head><body>\n<ul>\n";
  for (const Page& p : pages) {
    out += Item(p.outline.title, p.html);
    std::string sub;
    for (const Section& s : p.sections)
      if (s.level == 2) sub += Item(s.name, p.html + "#" + s.anchor);
    if (!sub.empty()) out += "<ul>\n" + sub + "</ul>\n";
  }
  return out + "</ul>\n</body></html>\n";
}

struct Entry {
  enum Kind { title, heading, word };
  std::string name;
  std::string target;
  std::string context;  // what the place lies in, which names it apart
  Kind kind;
};

std::string PageOf(const std::string& target) { return target.substr(0, target.find('#')); }

std::vector<Entry> IndexEntries(const std::vector<Page>& pages) {
  std::vector<Entry> entries;
  std::set<std::pair<std::string, std::string>> seen;
  auto add = [&](const std::string& name, const std::string& target, const std::string& context, Entry::Kind kind) {
    if (seen.insert({name, target}).second) entries.push_back({name, target, context, kind});
  };
  for (const Page& p : pages) {
    const std::string& title = p.outline.title;
    add(title, p.html, title, Entry::title);
    for (const std::string& term : p.outline.terms) add(term, p.html, title, Entry::word);
    std::string chapter = title;
    for (std::size_t i = 0; i < p.sections.size(); ++i) {
      const Section& s = p.sections[i];
      const std::string target = p.html + "#" + s.anchor;
      add(s.name, target, s.level == 3 ? chapter : title, Entry::heading);
      for (const std::string& term : p.outline.headings[i].terms) add(term, target, s.name, Entry::word);
      if (s.level == 2) chapter = s.name;
    }
  }
  // A word that a page has as a heading, or under one of its headings,
  // leads there only: the place the user looks for, not the page's top or
  // another section that merely mentions it.
  std::set<std::pair<std::string, std::string>> headings, sections;  // name, page
  for (const Entry& e : entries) {
    if (e.kind == Entry::heading) headings.insert({e.name, PageOf(e.target)});
    if (e.kind != Entry::title && e.target.find('#') != std::string::npos) sections.insert({e.name, PageOf(e.target)});
  }
  std::erase_if(entries, [&](const Entry& e) {
    if (e.kind != Entry::word) return false;
    const std::pair<std::string, std::string> key{e.name, PageOf(e.target)};
    return headings.count(key) || (e.target.find('#') == std::string::npos && sections.count(key));
  });
  return entries;
}

std::string Index(const std::vector<Page>& pages) {
  std::vector<Entry> entries = IndexEntries(pages);
  std::map<std::string, int> uses;
  std::set<std::string> titles;
  std::map<std::string, const Entry*> words;
  for (const Entry& e : entries) {
    ++uses[e.name];
    if (e.kind == Entry::title) titles.insert(e.name);
    if (e.kind != Entry::word) continue;
    // An index word is the one place a term is looked up at.
    const auto [was, added] = words.insert({e.name, &e});
    if (!added)
      throw Broken{"the index word \"" + e.name + "\" leads to two places (" + was->second->target + " and " +
                   e.target + "): keep it where the term is explained best"};
  }
  std::map<std::string, const Entry*> names;
  std::string out = "<html><head></head><body>\n<ul>\n";
  for (const Entry& e : entries) {
    // A page's title keeps its name alone, else the index word of that
    // name: a term a page explains may be a menu command's label or a
    // dialog's title too, which the pages must use as headings.
    const bool alone = uses[e.name] == 1 || e.kind == Entry::title || (e.kind == Entry::word && !titles.count(e.name));
    const std::string name = alone ? e.name : e.name + " (" + e.context + ")";
    const auto [was, added] = names.insert({name, &e});
    if (!added)
      throw Broken{"the index names two places \"" + name + "\" (" + was->second->target + " and " + e.target +
                   "): give one of them another heading or word"};
    out += Item(name, e.target);
  }
  return out + "</ul>\n</body></html>\n";
}

std::string Project(const std::vector<Page>& pages) {
  std::string out = "[OPTIONS]\nCompatibility=1.1 or later\n";
  out += std::string("Contents file=") + kContents + "\nIndex file=" + kIndex + "\n";
  out += "Default topic=" + pages.front().html + "\n";
  out += std::string("Title=") + qzn::res::text::kHelpBookTitle + "\nCharset=UTF-8\n\n[FILES]\n";
  for (const Page& p : pages) out += p.html + "\n";
  return out;
}

bool ReadText(const fs::path& path, std::string& text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

bool Write(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  if (!f) std::fprintf(stderr, "qzn_make_help: cannot write %s\n", path.c_str());
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: qzn_make_help CONVERTER PAGES STAGE LIST\n", stderr);
    return 2;
  }
  const std::string converter = argv[1];
  const fs::path sources = argv[2], stage = argv[3], list = argv[4];
  std::error_code ec;
  fs::create_directories(stage, ec);

  std::vector<Page> pages;
  std::string where = (sources / qzn::res::kHelpBookList).string();
  try {
    std::string text;
    if (!ReadText(sources / qzn::res::kHelpBookList, text)) throw Broken{"cannot be read"};
    std::set<std::string> listed;
    for (const std::string& name : qzn::res::ReadHelpBookList(text)) {
      if (name.size() < 4 || name.compare(name.size() - 3, 3, ".md") != 0 || name.find('/') != std::string::npos)
        throw Broken{"\"" + name + "\" is not the file name of a page (name.md)"};
      if (!listed.insert(name).second) throw Broken{"lists \"" + name + "\" twice"};
      pages.push_back({name, name.substr(0, name.size() - 3) + ".html", {}, {}, {}});
    }
    if (pages.empty()) throw Broken{"lists no page"};
    std::set<std::string> titles;
    for (Page& page : pages) {
      where = (sources / page.source).string();
      std::string markdown;
      if (!ReadText(sources / page.source, markdown)) throw Broken{"is listed but cannot be read"};
      page.outline = qzn::res::ReadHelpPageOutline(markdown);
      if (!page.outline.error.empty()) throw Broken{page.outline.error};
      if (!titles.insert(page.outline.title).second) throw Broken{"another page has the title " + page.outline.title};
      if (!Convert(converter, stage, MarkEmphasisBesideChinese(JoinChineseLines(markdown)), page.body))
        throw Broken{"could not be converted with " + converter};
      page.body = DropEmphasisMarks(page.body);
      // The index comments, which the converter leaves as a note of raw
      // HTML left out.
      page.body = std::regex_replace(page.body, std::regex("<!-- raw HTML omitted -->\n?"), "");
      AnchorHeadings(page);
    }
    std::map<std::string, const Page*> book;
    for (const Page& page : pages) book[page.source] = &page;
    for (Page& page : pages) {
      where = (sources / page.source).string();
      LinkPages(page, book);
      const std::string search = SearchText(page.body) + IndexWords(page.outline);
      page.body = RuleTables(BreakChineseText(page.body)) + "<searchtext>" + search + "</searchtext>\n";
    }
    where = "the index";
    std::string files;
    auto put = [&](const std::string& name, const std::string& text) {
      files += name + "\n";
      return Write(stage / name, text);
    };
    bool ok = put(kProject, Project(pages)) && put(kContents, Contents(pages)) && put(kIndex, Index(pages));
    for (const Page& p : pages) ok = ok && put(p.html, Head(p.outline.title) + p.body + "</body></html>\n");
    ok = ok && Write(list, files);
    return ok ? 0 : 1;
  } catch (const Broken& b) {
    std::fprintf(stderr, "qzn_make_help: %s: %s\n", where.c_str(), b.what.c_str());
    return 1;
  }
}

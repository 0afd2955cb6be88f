// Makes the files of the help book from the pages of docs/ that a user reads
// (resources/helpbook.h). Each page is converted from Markdown by the
// converter given (cmark-gfm, with its table extension), takes its title
// from the catalogue, gets an anchor on every section heading and ruled
// tables, and every mention of another page of the book ("docs/terrain.md")
// becomes a link to it. Then come the contents (the pages in the book's
// order, each with its sections), the index (the pages and every section)
// and the project naming them, in UTF-8 as its Charset line says. LIST
// receives the names of the files, which the build zips into the book.
// Usage: qzn_make_help CONVERTER DOCS STAGE LIST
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
#include <string>
#include <vector>

#include "resources/helpbook.h"
#include "resources/messages_help.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qzn::res::HelpPage;

constexpr char kProject[] = "qzn.hhp";
constexpr char kContents[] = "contents.hhc";
constexpr char kIndex[] = "index.hhk";

struct Section {
  int level;         // 2 or 3
  std::string name;  // the heading's text, as HTML text
  std::string anchor;
};

struct Page {
  const HelpPage* page;
  std::string body;
  std::vector<Section> sections;
};

std::string HtmlName(const char* doc) { return std::string(doc) + ".html"; }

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

// The converter's HTML of a Markdown page; false when it could not run or
// failed.
bool Convert(const std::string& converter, const fs::path& markdown, std::string& html) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<std::string> args = {converter, "--extension", "table", "--validate-utf8", markdown.string()};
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
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An anchor name of a heading: its letters and digits in lower case, the
// rest made single dashes; numbered on when the page has it already.
std::string Anchor(const std::string& text, std::set<std::string>& used) {
  const std::string plain = std::regex_replace(text, std::regex("&[#A-Za-z0-9]+;"), " ");
  std::string a;
  for (unsigned char c : plain) {
    if (std::isalnum(c) && c < 0x80) {
      a += static_cast<char>(std::tolower(c));
    } else if (!a.empty() && a.back() != '-') {
      a += '-';
    }
  }
  while (!a.empty() && a.back() == '-') a.pop_back();
  if (a.empty()) a = "section";
  std::string unique = a;
  for (int n = 2; used.count(unique); ++n) unique = a + "-" + std::to_string(n);
  used.insert(unique);
  return unique;
}

// Anchors on the headings of levels 2 and 3, which the contents and the
// index point at.
std::string AnchorHeadings(const std::string& html, std::vector<Section>& sections) {
  static const std::regex heading("<h([23])>([\\s\\S]*?)</h\\1>");
  static const std::regex tag("<[^>]*>");
  std::set<std::string> used;
  std::string out;
  auto last = html.cbegin();
  for (std::sregex_iterator it(html.begin(), html.end(), heading), end; it != end; ++it) {
    const std::smatch& m = *it;
    const std::string name = std::regex_replace(m[2].str(), tag, "");
    const Section s{std::stoi(m[1].str()), name, Anchor(name, used)};
    out.append(last, m[0].first);
    out += "<h" + m[1].str() + "><a name=\"" + s.anchor + "\"></a>" + m[2].str() + "</h" + m[1].str() + ">";
    last = m[0].second;
    sections.push_back(s);
  }
  out.append(last, html.cend());
  return out;
}

// Every "docs/NAME.md" of the text that names a page of the book becomes a
// link to it, as does a Markdown link to such a page; other pages are not in
// the book and stay as written.
std::string LinkPages(const std::string& html, const std::set<std::string>& book) {
  static const std::regex mention("docs/([A-Za-z0-9_-]+)\\.md");
  static const std::regex href("href=\"([A-Za-z0-9_-]+)\\.md(#[^\"]*)?\"");
  std::string out;
  int inLink = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '<') {
      const std::size_t close = html.find('>', i);
      std::string t = html.substr(i, close == std::string::npos ? std::string::npos : close - i + 1);
      if (t.rfind("<a ", 0) == 0) {
        ++inLink;
        std::smatch m;
        if (std::regex_search(t, m, href) && book.count(m[1].str()))
          t = m.prefix().str() + "href=\"" + m[1].str() + ".html" + m[2].str() + "\"" + m.suffix().str();
      } else if (t == "</a>" && inLink > 0) {
        --inLink;
      }
      out += t;
      i += t.size();
      continue;
    }
    const std::size_t next = html.find('<', i);
    const std::string text = html.substr(i, next == std::string::npos ? std::string::npos : next - i);
    i += text.size();
    if (inLink) {
      out += text;
      continue;
    }
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), mention), end; it != end; ++it) {
      const std::smatch& m = *it;
      out.append(last, m[0].first);
      if (book.count(m[1].str()))
        out += "<a href=\"" + m[1].str() + ".html\">" + m[0].str() + "</a>";
      else
        out += m[0].str();
      last = m[0].second;
    }
    out.append(last, text.cend());
  }
  return out;
}

// Tables with rules between the cells and every cell's text at its top (the
// viewer draws tables without either).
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
  return "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name +
         "\"><param name=\"Local\" value=\"" + local + "\"></object>\n";
}

// The contents and the index carry no encoding of their own: the project's
// Charset line gives it (with both, the viewer read the Chinese titles as
// empty).
std::string Contents(const std::vector<Page>& pages) {
  std::string out = "<html><head></head><body>\n<ul>\n";
  for (const Page& p : pages) {
    const std::string file = HtmlName(p.page->doc);
    out += Item(Escape(p.page->title), file);
    std::string sub;
    for (const Section& s : p.sections)
      if (s.level == 2) sub += Item(s.name, file + "#" + s.anchor);
    if (!sub.empty()) out += "<ul>\n" + sub + "</ul>\n";
  }
  return out + "</ul>\n</body></html>\n";
}

std::string Index(const std::vector<Page>& pages) {
  std::string out = "<html><head></head><body>\n<ul>\n";
  for (const Page& p : pages) {
    const std::string file = HtmlName(p.page->doc);
    out += Item(Escape(p.page->title), file);
    for (const Section& s : p.sections) out += Item(s.name, file + "#" + s.anchor);
  }
  return out + "</ul>\n</body></html>\n";
}

std::string Project(const std::vector<Page>& pages) {
  std::string out = "[OPTIONS]\nCompatibility=1.1 or later\n";
  out += std::string("Contents file=") + kContents + "\nIndex file=" + kIndex + "\n";
  out += "Default topic=" + HtmlName(pages.front().page->doc) + "\n";
  out += std::string("Title=") + qzn::res::text::kHelpBookTitle + "\nCharset=UTF-8\n\n[FILES]\n";
  for (const Page& p : pages) out += HtmlName(p.page->doc) + "\n";
  return out;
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
    std::fputs("usage: qzn_make_help CONVERTER DOCS STAGE LIST\n", stderr);
    return 2;
  }
  const std::string converter = argv[1];
  const fs::path docs = argv[2], stage = argv[3], list = argv[4];
  std::error_code ec;
  fs::create_directories(stage, ec);
  std::set<std::string> book;
  for (const HelpPage& p : qzn::res::HelpPages()) book.insert(p.doc);

  std::vector<Page> pages;
  for (const HelpPage& p : qzn::res::HelpPages()) {
    const fs::path markdown = docs / (std::string(p.doc) + ".md");
    std::string html;
    if (!fs::is_regular_file(markdown, ec) || !Convert(converter, markdown, html)) {
      std::fprintf(stderr, "qzn_make_help: %s could not be converted with %s\n", markdown.c_str(), converter.c_str());
      return 1;
    }
    Page page{&p, {}, {}};
    page.body = RuleTables(LinkPages(AnchorHeadings(html, page.sections), book));
    pages.push_back(std::move(page));
  }

  std::string files;
  auto put = [&](const std::string& name, const std::string& text) {
    files += name + "\n";
    return Write(stage / name, text);
  };
  bool ok = put(kProject, Project(pages)) && put(kContents, Contents(pages)) && put(kIndex, Index(pages));
  for (const Page& p : pages) ok = ok && put(HtmlName(p.page->doc), Head(p.page->title) + p.body + "</body></html>\n");
  ok = ok && Write(list, files);
  return ok ? 0 : 1;
}

// The help book: a user's manual in Chinese, written as Markdown pages in
// resources/help/ and made at build time (main/make_help.cpp) into one
// file, kHelpBookFile, that lies beside the program and is installed in its
// data folder; the help window reads it (ui/help.h).
//
// The pages' sources follow a few rules, which the build and the tests read
// with the functions below:
// - resources/help/book.txt lists the pages in the order of the contents,
//   one file name a line; blank lines and lines starting with '#' are
//   skipped. The first page is the one the help opens on.
// - A page's first line is "# " and its title. Its sections are "##" and
//   "###" headings of plain text (no Markdown inside), shown as written.
// - A line "<!-- 索引: 词1；词2 -->" right under a heading (blank lines
//   between allowed) gives the index further words that lead to that
//   section, or to the page under the title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qzn::res {

// The book's file: a zipped HTML help book (project, contents, index and
// pages) as the toolkit's help viewer reads it.
inline constexpr const char kHelpBookFile[] = "qzn.htb";
// The list of the book's pages in its folder of sources.
inline constexpr const char kHelpBookList[] = "book.txt";

// The file names a book list names, in order.
std::vector<std::string> ReadHelpBookList(std::string_view text);

struct HelpHeading {
  int level = 0;                    // 2 or 3
  std::string text;                 // as written after the hashes
  std::vector<std::string> terms;   // its index comment's words
};

struct HelpPageOutline {
  std::string title;
  std::vector<std::string> terms;  // the index words under the title
  std::vector<HelpHeading> headings;
  std::string error;  // why the page breaks the rules; empty when it keeps them
};

// The title, the "##" and "###" headings (outside fenced code) and the
// index words of a page's Markdown.
HelpPageOutline ReadHelpPageOutline(std::string_view markdown);

}  // namespace qzn::res

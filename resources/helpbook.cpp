/*
 * Parses the help book's plain-text sources: a list of page names, and each Markdown page's
 * outline of title, level-2 and level-3 headings and index words. Lines splits text into views,
 * which Heading, Fence and IndexTerms classify one at a time. ReadHelpPageOutline walks a page
 * once, keeping the open code fence and the heading that index words attach to. It stops at the
 * first error, putting a message with a 1-based line number in the outline's error and returning
 * what was read so far.
 */
#include "resources/helpbook.h"

namespace qzn::res {

namespace {

// Strips spaces, tabs and carriage returns from both ends; an all-blank line becomes empty.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The lines are views into text, which must outlive them; "a\n\nb" gives "a", "" and "b", and a
// final newline adds no empty line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The level and text of an ATX heading ("## text", up to three spaces
// before, an optional closing run of hashes); level 0 for any other line.
int Heading(std::string_view line, std::string& text) {
  // "  ## Setup ##" gives level 2 and "Setup"; "#Title" without a space and seven hashes both give
  // 0.
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  std::size_t hashes = 0;
  while (i + hashes < line.size() && line[i + hashes] == '#') ++hashes;
  if (hashes == 0 || hashes > 6) return 0;
  std::string_view rest = line.substr(i + hashes);
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return 0;
  rest = Trim(rest);
  // Closing hashes go only after a space: "# C#" keeps "C#", while "## ##" leaves empty text.
  const auto closing = rest.find_last_not_of('#');
  if (closing == std::string_view::npos) {
    rest = {};
  } else if (closing + 1 < rest.size() && (rest[closing] == ' ' || rest[closing] == '\t')) {
    rest = Trim(rest.substr(0, closing));
  }
  text = std::string(rest);
  return static_cast<int>(hashes);
}

// The opening or closing of a fenced code block: its fence character and
// length, or 0.
std::size_t Fence(std::string_view line, char& c) {
  // "```cpp" gives 3 with a backquote; fewer than three characters give 0.
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return 0;
  c = line[i];
  std::size_t n = 0;
  while (i + n < line.size() && line[i + n] == c) ++n;
  return n >= 3 ? n : 0;
}

// The words of an index comment, split at full-width (or plain)
// semicolons; false when the line is no index comment.
bool IndexTerms(std::string_view line, std::vector<std::string>& terms) {
  // Accepts a whole-line comment holding the kWord marker, an ASCII or full-width colon and the
  // terms; the full-width forms take 3 bytes in the UTF-8 text, hence the widths of 3.
  line = Trim(line);
  constexpr std::string_view kOpen = "<!--", kClose = "-->", kWord = "索引";
  if (line.substr(0, kOpen.size()) != kOpen || line.size() < kOpen.size() + kClose.size() ||
      line.substr(line.size() - kClose.size()) != kClose)
    return false;
  std::string_view inner = Trim(line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size()));
  if (inner.substr(0, kWord.size()) != kWord) return false;
  inner.remove_prefix(kWord.size());
  if (inner.substr(0, 1) == ":") {
    inner.remove_prefix(1);
  } else if (inner.substr(0, 3) == "：") {
    inner.remove_prefix(3);
  } else {
    return false;
  }
  for (;;) {
    // Whichever separator comes first cuts the term; empty terms, as between ";;", are dropped.
    std::size_t cut = inner.find("；"), width = 3;
    const std::size_t plain = inner.find(';');
    if (plain < cut) cut = plain, width = 1;
    const std::string_view term = Trim(inner.substr(0, cut));
    if (!term.empty()) terms.emplace_back(term);
    if (cut == std::string_view::npos) break;
    inner.remove_prefix(cut + width);
  }
  return true;
}

}  // namespace

// Each trimmed, non-blank line not starting with '#' names a page, in order, duplicates kept; '#'
// lines are skipped.
std::vector<std::string> ReadHelpBookList(std::string_view text) {
  std::vector<std::string> pages;
  for (std::string_view line : Lines(text)) {
    line = Trim(line);
    if (!line.empty() && line.front() != '#') pages.emplace_back(line);
  }
  return pages;
}

HelpPageOutline ReadHelpPageOutline(std::string_view markdown) {
  HelpPageOutline page;
  const std::vector<std::string_view> lines = Lines(markdown);
  std::string text;
  // The first line must be a level-1 heading with text, the page's title.
  if (lines.empty() || Heading(lines[0], text) != 1 || text.empty()) {
    page.error = "the first line is not \"# \" and the page's title";
    return page;
  }
  page.title = text;
  // Where the index words of a comment go: the title's or the last
  // heading's, while only blank lines and index comments came after it.
  std::vector<std::string>* under = &page.terms;
  char fence = 0;
  std::size_t fenceLength = 0;
  // Starts at the second line; n + 1 below gives 1-based line numbers in messages.
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    char c = 0;
    const std::size_t f = Fence(line, c);
    if (fenceLength) {
      // A fence closes only with its own character, at least as long as the opening, and nothing
      // else on the line; inside a fence no line is parsed and index words lose their heading.
      if (f >= fenceLength && c == fence && Trim(line).find_first_not_of(c) == std::string_view::npos) fenceLength = 0;
      under = nullptr;
      continue;
    }
    if (f) {
      fence = c;
      fenceLength = f;
      under = nullptr;
      continue;
    }
    // Blank lines keep the heading that index words attach to.
    if (Trim(line).empty()) continue;
    std::vector<std::string> terms;
    if (IndexTerms(line, terms)) {
      if (!under) {
        page.error = where + "index words that are not right under a heading";
        return page;
      }
      under->insert(under->end(), terms.begin(), terms.end());
      continue;
    }
    const int level = Heading(line, text);
    if (level == 1) {
      page.error = where + "a second title";
      return page;
    }
    if ((level == 2 || level == 3) && text.empty()) {
      page.error = where + "a heading without text";
      return page;
    }
    if (level == 2 || level == 3) {
      page.headings.push_back({level, text, {}});
      // Set right after push_back, which may move the headings, so the pointer never refers to a
      // moved element.
      under = &page.headings.back().terms;
    } else {
      // Level 4 and deeper headings and ordinary text end the place where index words may go.
      under = nullptr;
    }
  }
  // An unclosed fence is reported, but the outline read so far is still returned.
  if (fenceLength) page.error = "a fenced block that does not end";
  return page;
}

}  // namespace qzn::res

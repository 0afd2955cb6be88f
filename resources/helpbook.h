// The help book: the pages of docs/ that a user reads, in the order of its
// contents, each with the title the contents give it. The book is made from
// them at build time (main/make_help.cpp) into one file, kHelpBookFile, that
// lies beside the program and is installed in its data folder; the help
// window reads it (ui/help.h). The pages only a developer reads are left
// out (docs/gui.md, "Help").
#pragma once

#include <span>

namespace qzn::res {

struct HelpPage {
  const char* doc;    // the page in docs/ ("gui" for docs/gui.md)
  const char* title;  // its title in the contents, from the catalogue
};

// Every page of the book; the first is the one the help opens on.
std::span<const HelpPage> HelpPages();

// The book's file: a zipped HTML help book (project, contents, index and
// pages) as the toolkit's help viewer reads it.
inline constexpr const char kHelpBookFile[] = "qzn.htb";

}  // namespace qzn::res

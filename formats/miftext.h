// The quoted string of a MIF TEXT object. MapInfo's readers, OGR among them,
// take two escapes in it: "\\" a backslash and, once the string holds a
// "\n", that for a line break. OGR reads the string in two steps: inside the
// quotes "\\" is one backslash and "\"" a quote; then, only when what it has
// holds a backslash before an "n", "\n" is a line break and "\\" once more
// one backslash. A note written as typed loses its path: C:\temp\new reads
// back as "C:\temp", a line break and "ew".
#pragma once

#include <string>
#include <string_view>

namespace qzn {

// The note's text on one line as a TEXT's quoted string, OGR and our reader
// reading it back as the text: every backslash doubled, twice when the text
// holds a backslash before an "n"; a quote doubled, as MapInfo writes it.
// UTF-8 in and out; the bytes of the file's code page must hold no
// backslash inside a character (MifTextNeedsUtf8).
std::string MifTextString(std::string_view text);

// True when a text's bytes in code page 936 hold a backslash inside a
// character (a second byte 0x5C, as in 誠 and 運): readers would take it for
// an escape, so such a text goes out in UTF-8, where no byte of a character
// is a backslash.
bool MifTextNeedsUtf8(std::string_view text);

// The text of the quoted string that starts in the line (the bytes as
// stored), read as OGR reads it, and a doubled quote as one quote: false
// without an opening quote.
bool ReadMifTextString(std::string_view line, std::string& stored);

}  // namespace qzn

// The control codes CAD programs keep in the string of a DXF TEXT: "%%d"
// the degree sign, "%%p" plus-minus, "%%c" the diameter sign, "%%%" a
// percent sign, and "%%u", "%%o", "%%k", which switch underline, overline
// and strike-through on and off. Surveyors' bearings (N45%%d30'E) and
// building drawings' sizes (%%c20) are full of them.
#pragma once

#include <string>
#include <string_view>

namespace qzn {

// The text a TEXT string shows, as CAD programs, ezdxf and OGR read it: the
// letter of a code in either case; °, ±, Ø for d, p, c; nothing for the
// switches; "%%%" one percent sign. Any other "%%" (the three-digit
// character codes included, which neither ezdxf nor OGR decodes) stays as
// written. UTF-8 in, UTF-8 out.
std::string DecodeDxfTextCodes(std::string_view stored);

// A note's text as a TEXT string CAD programs read back to the same text:
// ° ± Ø as "%%d", "%%p", "%%c", and a percent sign that would run into a
// code ("%%" of the text itself, or '%' before one of the three signs) as
// "%%%". DecodeDxfTextCodes of the result is the text again.
std::string EncodeDxfTextCodes(std::string_view text);

// A name or text as a DXF file of code page 936 keeps it whole: every
// character that code page does not hold as CAD's "\U+XXXX" (a UTF-16 unit
// in capital hex; a character beyond U+FFFF as the escapes of its two
// surrogates, as CAD programs write it), and a backslash that would start
// an escape ("\U+", "\M+") as "\U+005C". CAD programs and our reader
// decode them; ezdxf's recovering reader does too (a surrogate pair into
// the pair of UTF-16 units).
std::string EscapeDxfLetters(std::string_view utf8);

// DXF's caret notation of a TEXT string: "^ " is a caret, and a caret
// before one of '@' to '_' a control character (0 to 31: "^J" a line feed,
// "^I" a tab), as CAD programs, ezdxf and OGR read it. A caret written as
// typed is read as the code it starts: "m^2" comes back as "mp" (ezdxf) or
// "mr" (OGR). EncodeDxfCarets writes every caret as "^ " and a control
// character (1 to 31) as its code; DecodeDxfCarets reads them back. "^@"
// (a NUL, which no label holds and C strings end at) and a caret before
// anything else (older files of ours wrote "m^2" so) stay as written.
std::string EncodeDxfCarets(std::string_view text);
std::string DecodeDxfCarets(std::string_view stored);

// A note's text as its TEXT's string: on one line, the control codes
// (EncodeDxfTextCodes), the carets, then the escapes.
std::string DxfTextString(std::string_view text);
// A layer name as the LAYER table and the entities' group 8 write it: on
// one line, escaped.
std::string DxfLayerName(std::string_view name);

}  // namespace qzn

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

}  // namespace qzn

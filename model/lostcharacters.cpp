/*
 * Collects texts that lose characters in a code page 936 file and turns them into one warning.
 * Check takes the characters CharactersOutsideGbk returns and splits them into whole UTF-8
 * characters. Add keeps the first ten texts but counts every one. Message lists the kept texts and
 * how many more there were, and Report shows it only when some text lost a character.
 */
#include "model/lostcharacters.h"

#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_model.h"

namespace qzn {

void CLostCharacters::Check(const std::string& text) {
  const std::string lost = CharactersOutsideGbk(text);
  if (lost.empty()) return;
  // The lost characters one by one, a blank between them.
  std::string characters;
  // A character runs from its lead byte over the following bytes whose top two bits are 10, so two
  // two-byte characters such as ñ and Ł come out as "ñ Ł".
  for (std::size_t i = 0; i < lost.size();) {
    const std::size_t start = i++;
    while (i < lost.size() && (static_cast<unsigned char>(lost[i]) & 0xC0) == 0x80) ++i;
    if (!characters.empty()) characters += ' ';
    characters.append(lost, start, i - start);
  }
  Add(text, std::move(characters));
}

void CLostCharacters::Add(const std::string& text, std::string lost) {
  // m_count keeps growing past kShown so that Message can report how many texts were left out.
  if (m_shown.size() < kShown) m_shown.push_back(Loss{OneLineText(text), std::move(lost)});
  ++m_count;
}

std::string CLostCharacters::Message(const char* heading) const {
  std::string message = heading;
  for (const Loss& loss : m_shown) {
    message += '\n';
    message += FormatC(res::text::kLostCharactersLineFormat, loss.text.c_str(), loss.lost.c_str());
  }
  const std::int64_t more = m_count - static_cast<std::int64_t>(m_shown.size());
  if (more > 0) {
    message += '\n';
    message += FormatC(res::text::kLostCharactersMoreFormat, static_cast<long long>(more));
  }
  return message;
}

void CLostCharacters::Report(const char* heading) const {
  if (Any()) AfxMessageBox(Message(heading), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace qzn

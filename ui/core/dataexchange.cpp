#include "ui/core/dataexchange.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/host.h"
#include "platform/numfmt.h"
#include "resources/messages_window.h"
#include "resources/strings.h"

namespace qzn {

namespace {

// The text without the blanks around it and without a leading '+'.
std::string Bare(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  std::string t = s.substr(b, e - b + 1);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  return t;
}

std::string Fill(std::string text, const std::string& a, const std::string& b = {}) {
  auto put = [&](const char* mark, const std::string& v) {
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, v);
  };
  put("%1", a);
  put("%2", b);
  return text;
}

// What a field's text holds for the field.
enum class Reading { kNumber, kOutOfField, kNotNumber };

// A finite number of type T. A number beyond the type is out of the field;
// one too small for it is the nearest the type holds (0 for a float given
// 1e-50).
template <class T>
Reading ReadFloating(const std::string& text, T& v) {
  const std::string t = Bare(text);
  if (t.empty()) return Reading::kNotNumber;
  const char* end = t.data() + t.size();
  T out{};
  const auto r = std::from_chars(t.data(), end, out);
  if (r.ptr != end) return Reading::kNotNumber;
  if (r.ec == std::errc()) {
    if (!std::isfinite(out)) return Reading::kNotNumber;
    v = out;
    return Reading::kNumber;
  }
  if (r.ec != std::errc::result_out_of_range) return Reading::kNotNumber;
  long double wide = 0;
  const auto w = std::from_chars(t.data(), end, wide);
  if (w.ec != std::errc() || !std::isfinite(wide) || std::fabs(wide) > std::numeric_limits<T>::max())
    return Reading::kOutOfField;
  v = static_cast<T>(wide);
  return Reading::kNumber;
}

// A whole number of type T, also written with a point and zeros ("12.0").
template <class T>
Reading ReadWhole(const std::string& text, T& v) {
  std::string t = Bare(text);
  const auto point = t.find('.');
  if (point != std::string::npos && point > 0 && std::isdigit(static_cast<unsigned char>(t[point - 1])) &&
      t.find_first_not_of('0', point + 1) == std::string::npos)
    t.erase(point);
  const char* end = t.data() + t.size();
  long long out = 0;
  const auto r = std::from_chars(t.data(), end, out);
  if (!t.empty() && r.ptr == end) {
    if (r.ec == std::errc() && std::in_range<T>(out)) {
      v = static_cast<T>(out);
      return Reading::kNumber;
    }
    if (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) return Reading::kOutOfField;
  }
  // A fraction, or a number in another form, is a number the field cannot
  // hold; anything else is no number.
  long double any = 0;
  return ReadFloating(text, any) == Reading::kNotNumber ? Reading::kNotNumber : Reading::kOutOfField;
}

template <class T>
bool ParseFloating(const std::string& text, T& v) {
  T out{};
  if (ReadFloating(text, out) != Reading::kNumber) return false;
  v = out;
  return true;
}

// The range message of a field's type.
template <class T>
std::string TypeRangeMessage() {
  if constexpr (std::is_floating_point_v<T>)
    return RangeMessage(RangeBound(std::numeric_limits<T>::lowest()), RangeBound(std::numeric_limits<T>::max()),
                        false);
  else
    return RangeMessage(std::to_string(std::numeric_limits<T>::min()), std::to_string(std::numeric_limits<T>::max()),
                        true);
}

}  // namespace

// Never the exponent form a bare to_chars picks where it is shorter, which
// showed an easting of 500000 as "5e+05".
std::string FormatNumber(float v) { return FormatShortestFixed(v); }
std::string FormatNumber(double v) { return FormatShortestFixed(v); }
bool ParseNumber(const std::string& text, float& v) { return ParseFloating(text, v); }
bool ParseNumber(const std::string& text, double& v) { return ParseFloating(text, v); }

bool ParseInteger(const std::string& text, long long& v) {
  const std::string t = Bare(text);
  if (t.empty()) return false;
  long long out = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  v = out;
  return true;
}

void CDataExchange::Fail(const std::string& text) {
  if (failed) return;
  failed = true;
  failedId = lastId;
  message = text;
}

void CDataExchange::FailOutOfField(const std::string& text) {
  if (failed) return;
  Fail(text);
  outOfField = true;
}

namespace {

// A whole number of type T. A text that is no number fails with
// `notNumber`, a number T cannot hold with T's range.
template <class T>
void ExchangeInteger(CDataExchange& dx, int id, T& value, const std::string& notNumber) {
  dx.lastId = id;
  if (!dx.save) {
    dx.controls.SetText(id, std::to_string(value));
    return;
  }
  switch (ReadWhole(dx.controls.GetText(id), value)) {
    case Reading::kNumber: return;
    case Reading::kOutOfField: return dx.FailOutOfField(TypeRangeMessage<T>());
    case Reading::kNotNumber: return dx.Fail(notNumber);
  }
}

template <class T>
void ExchangeFloating(CDataExchange& dx, int id, T& value) {
  dx.lastId = id;
  if (!dx.save) {
    dx.controls.SetText(id, FormatNumber(value));
    return;
  }
  switch (ReadFloating(dx.controls.GetText(id), value)) {
    case Reading::kNumber: return;
    case Reading::kOutOfField: return dx.FailOutOfField(TypeRangeMessage<T>());
    case Reading::kNotNumber: return dx.Fail(res::text::kDxNotNumber);
  }
}

// A range check of the field just exchanged: a number the field could not
// hold is told this range, the one the user has to keep to.
bool TellRangeInstead(CDataExchange& dx, const std::string& message) {
  if (!dx.save || !dx.failed) return false;
  if (dx.outOfField && dx.failedId == dx.lastId) {
    dx.message = message;
    dx.outOfField = false;
  }
  return true;
}

}  // namespace

void DDX_Text(CDataExchange& dx, int id, int& value) { ExchangeInteger(dx, id, value, res::text::kDxNotInt); }
void DDX_Text(CDataExchange& dx, int id, unsigned& value) { ExchangeInteger(dx, id, value, res::text::kDxNotInt); }
void DDX_Text(CDataExchange& dx, int id, std::int64_t& value) { ExchangeInteger(dx, id, value, res::text::kDxNotInt); }
void DDX_Text(CDataExchange& dx, int id, BYTE& value) {
  ExchangeInteger(dx, id, value, TypeRangeMessage<BYTE>());
}

void DDX_Text(CDataExchange& dx, int id, float& value) { ExchangeFloating(dx, id, value); }
void DDX_Text(CDataExchange& dx, int id, double& value) { ExchangeFloating(dx, id, value); }

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
  dx.lastId = id;
  if (dx.save)
    value = dx.controls.GetText(id);
  else
    dx.controls.SetText(id, value);
}

void DDX_Check(CDataExchange& dx, int id, bool& value) {
  dx.lastId = id;
  if (dx.save)
    value = dx.controls.GetCheck(id);
  else
    dx.controls.SetCheck(id, value);
}

void DDX_Radio(CDataExchange& dx, std::initializer_list<int> ids, int& value) {
  if (ids.size() == 0) return;
  dx.lastId = *ids.begin();
  if (dx.save) {
    value = -1;
    int i = 0;
    for (int id : ids) {
      if (dx.controls.GetCheck(id)) {
        value = i;
        break;
      }
      ++i;
    }
    return;
  }
  int i = 0;
  for (int id : ids) dx.controls.SetCheck(id, i++ == value);
}

void DDX_Slider(CDataExchange& dx, int id, int& value) {
  dx.lastId = id;
  if (dx.save)
    value = dx.controls.GetScrollPos(id);
  else
    dx.controls.SetScrollPos(id, value);
}

void DDV_Range(CDataExchange& dx, double value, const CValueRange& range) {
  if (TellRangeInstead(dx, RangeMessage(range))) return;
  if (dx.save && !InRange(value, range)) dx.Fail(RangeMessage(range));
}

void DDV_MinMaxInt(CDataExchange& dx, int value, int low, int high) {
  DDV_Range(dx, value, {static_cast<double>(low), static_cast<double>(high), true});
}

void DDV_MinMaxUInt(CDataExchange& dx, unsigned value, unsigned low, unsigned high) {
  DDV_Range(dx, value, {static_cast<double>(low), static_cast<double>(high), true});
}

void DDV_MinMaxFloat(CDataExchange& dx, float value, float low, float high) {
  const std::string message = RangeMessage(RangeBound(low), RangeBound(high), false);
  if (TellRangeInstead(dx, message)) return;
  if (dx.save && !(value >= low && value <= high)) dx.Fail(message);
}

void DDV_MinMaxDouble(CDataExchange& dx, double value, double low, double high) {
  DDV_Range(dx, value, {low, high, false});
}

void DDV_MaxChars(CDataExchange& dx, const std::string& value, int count) {
  // Characters, not bytes: a Chinese character is one.
  std::size_t chars = 0;
  for (unsigned char c : value)
    if ((c & 0xC0) != 0x80) ++chars;
  if (dx.save && !dx.failed && chars > static_cast<std::size_t>(count))
    dx.Fail(Fill(res::text::kDxTooLong, std::to_string(count)));
}

bool CDialogModel::UpdateData(IDialogControls& controls, bool save) {
  CDataExchange dx(controls, save);
  DoDataExchange(dx);
  if (!dx.failed) return true;
  AfxMessageBox(dx.message, MB_OK | MB_ICONEXCLAMATION);
  if (dx.failedId) controls.SetFocus(dx.failedId);
  return false;
}

void CDialogModel::InitDialog(IDialogControls& controls) {
  UpdateData(controls, false);
  OnInitDialog(controls);
}

namespace {
IDialogRunner* g_dialogRunner = nullptr;
}

void SetDialogRunner(IDialogRunner* runner) { g_dialogRunner = runner; }
IDialogRunner* GetDialogRunner() { return g_dialogRunner; }
int DoModal(CDialogModel& model) { return g_dialogRunner ? g_dialogRunner->DoModal(model) : IDCANCEL; }

}  // namespace qzn

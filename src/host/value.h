// Values of the host runtime: the typed things a script hands to a native
// function and gets back from it.
//
// A value is NIL, a text (a byte string in code page 437 that may hold NUL
// bytes), a number (which remembers whether it is an integer or a double), a
// logical, a date, or an array. Arrays are shared by reference: copying a
// value that holds an array copies the reference, never the elements.
#ifndef BUREAU_HOST_VALUE_H_
#define BUREAU_HOST_VALUE_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "host/value_list.h"

namespace bureau::host {

// A number keeps its integer form when it was made from an integer, so that
// `5` prints as 5 and not as 5.0.
struct Number {
  double real = 0.0;
  std::int64_t integer = 0;
  bool is_integer = true;

  static Number FromInteger(std::int64_t v) { return {static_cast<double>(v), v, true}; }
  static Number FromReal(double v) { return {v, 0, false}; }
  double AsReal() const { return is_integer ? static_cast<double>(integer) : real; }
  bool operator==(const Number& o) const { return AsReal() == o.AsReal(); }
};

// A host date. `day` counts days by the Gregorian rules extended backwards
// (day 2451545 is 1 January 2000); 0 is the empty date. A date made from an
// 8-character date text keeps that text, so that a text the Gregorian count
// cannot hold (29 February 1500 of the Julian calendar) comes back unchanged.
//
// The day number of a date made from a text is worked out when asked for
// (DayNumber), not when the date is made: most dates a call hands back are
// only passed on or shown.
struct Date {
  std::int32_t day = 0;  // the day number of a date made by FromDay; 0 for a text's date
  std::array<char, 8> text{};
  bool has_text = false;

  // The day number: of the kept text, else `day`.
  std::int32_t DayNumber() const;

  static Date FromDay(std::int32_t day);
  // Makes a date from a YYYYMMDD text. The text is kept; the day number is
  // the Gregorian count of that year, month and day (a day beyond the month's
  // end runs on into the next month). A text without the digits of a month
  // 1-12 and a day 1-31 (blanks, "00000000") gives the empty date.
  static Date FromText(std::string_view yyyymmdd);

  // The 8-character text: the kept text, else the day's YYYYMMDD, else blanks.
  std::array<char, 8> Text() const;
  bool IsEmpty() const;
  bool operator==(const Date& o) const { return Text() == o.Text(); }
};

// The host's own day count: Gregorian rules extended backwards, day number
// 2451545 is 1 January 2000. A day beyond the month's end runs on into the
// following month.
std::int32_t HostDayNumber(int year, int month, int day);
// The Gregorian year, month and day of a host day number.
void HostCivilDate(std::int32_t day_number, int& year, int& month, int& day);

struct Array;
using ArrayRef = std::shared_ptr<Array>;

class Value {
 public:
  enum class Kind { kNil, kText, kNumber, kLogical, kDate, kArray };

  Value() = default;
  static Value Text(std::string bytes) { return Value(Storage(std::move(bytes))); }
  static Value Text(std::string_view bytes) { return Value(Storage(std::string(bytes))); }
  static Value Text(const char* bytes) { return Text(std::string_view(bytes)); }
  static Value Integer(std::int64_t v) { return Value(Storage(Number::FromInteger(v))); }
  static Value Real(double v) { return Value(Storage(Number::FromReal(v))); }
  static Value Num(Number n) { return Value(Storage(n)); }
  static Value Logical(bool v) { return Value(Storage(v)); }
  static Value OfDate(Date d) { return Value(Storage(d)); }
  static Value OfArray(ArrayRef a) { return Value(Storage(std::move(a))); }
  // A new array of `size` NIL elements.
  static Value NewArray(std::size_t size);

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool IsNil() const { return kind() == Kind::kNil; }
  bool IsText() const { return kind() == Kind::kText; }
  bool IsNumber() const { return kind() == Kind::kNumber; }
  bool IsLogical() const { return kind() == Kind::kLogical; }
  bool IsDate() const { return kind() == Kind::kDate; }
  bool IsArray() const { return kind() == Kind::kArray; }

  // Accessors; each requires the matching kind.
  std::string& text() { return std::get<std::string>(storage_); }
  const std::string& text() const { return std::get<std::string>(storage_); }
  const Number& number() const { return std::get<Number>(storage_); }
  bool logical() const { return std::get<bool>(storage_); }
  const Date& date() const { return std::get<Date>(storage_); }
  const ArrayRef& array() const { return std::get<ArrayRef>(storage_); }

  // Setters that reuse what the value holds: a number stays in place, and a
  // text keeps its buffer, so that a value that is set again and again (a
  // call frame's parameter or result) allocates only when a text outgrows it.
  void SetNumber(Number n) {
    if (auto* p = std::get_if<Number>(&storage_)) *p = n;
    else storage_.emplace<Number>(n);
  }
  // Field by field: a Number built on the stack and copied whole stalls on
  // store forwarding, which costs more than the rest of a small call.
  void SetInteger(std::int64_t v) {
    if (auto* p = std::get_if<Number>(&storage_)) {
      p->real = static_cast<double>(v);
      p->integer = v;
      p->is_integer = true;
    } else {
      storage_.emplace<Number>(Number::FromInteger(v));
    }
  }
  void SetDate(const Date& d) {
    if (auto* p = std::get_if<Date>(&storage_)) *p = d;
    else storage_.emplace<Date>(d);
  }
  // The date of a text that is known to be sound (eight digits, a month
  // 1-12, a day 1-31: what Date::FromText keeps), set field by field in
  // place without checking the text again.
  void SetSoundDateText(const char* yyyymmdd) {
    Date* p = std::get_if<Date>(&storage_);
    if (p == nullptr) p = &storage_.emplace<Date>();
    p->day = 0;
    std::memcpy(p->text.data(), yyyymmdd, p->text.size());
    p->has_text = true;
  }
  // Makes the value NIL.
  void Reset() {
    if (!IsNil()) storage_.emplace<std::monostate>();
  }
  void SetText(std::string_view bytes) {
    if (auto* p = std::get_if<std::string>(&storage_)) p->assign(bytes.data(), bytes.size());
    else storage_.emplace<std::string>(bytes);
  }

  // Same kind and same contents; arrays compare by identity.
  bool operator==(const Value& o) const { return storage_ == o.storage_; }

 private:
  using Storage = std::variant<std::monostate, std::string, Number, bool, Date, ArrayRef>;
  explicit Value(Storage s) : storage_(std::move(s)) {}
  Storage storage_;
};

// The elements of a host array (see value_list.h).
using ValueList = BasicValueList<Value>;

// A host array: elements numbered from 1 by the scripts, held here from 0.
struct Array {
  ValueList items;
};

}  // namespace bureau::host

#endif  // BUREAU_HOST_VALUE_H_

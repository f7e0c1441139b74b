/*
 * Fills one placeholder of a message pattern in a single left-to-right scan that writes through a
 * bounded buffer; a number is first turned into digits and then takes the same route as a text.
 */
#include "engine/install_messages.h"

#include <cstdio>

namespace ferry::stub {

namespace {

class Output {
 public:
  Output(char* out, size_t capacity) : out_(out), capacity_(capacity) {
    if (capacity_) out_[0] = 0;
  }
  void Put(char c) {
    // Adding to length_ instead of subtracting from capacity_ keeps a capacity of 0 from wrapping
    // round, so nothing is written then.
    if (length_ + 1 < capacity_) {
      out_[length_++] = c;
      out_[length_] = 0;
    }
  }
  void Put(const char* text) {
    while (text && *text) Put(*text++);
  }
  size_t length() const { return length_; }

 private:
  char* out_;
  size_t capacity_;
  size_t length_ = 0;
};

size_t Format(char* out, size_t capacity, const char* pattern, char conversion,
              const char* value) {
  Output o(out, capacity);
  bool replaced = false;
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      o.Put('%');
      // Stepping over both signs makes "%%s" come out as a plain "%s" and keeps the replacement
      // for a later placeholder.
      ++p;
    } else if (p[0] == '%' && p[1] == conversion && !replaced) {
      o.Put(value);
      replaced = true;
      ++p;
    } else {
      o.Put(*p);
    }
  }
  return o.length();
}

}  // namespace

size_t FormatMessageText(char* out, size_t capacity, const char* pattern, const char* text) {
  return Format(out, capacity, pattern, 's', text);
}

size_t FormatMessageNumber(char* out, size_t capacity, const char* pattern, long number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", number);
  return Format(out, capacity, pattern, 'd', digits);
}

}  // namespace ferry::stub

/*
 * Fills message patterns and writes decimal numbers into buffers of fixed size. The FormatMessage
 * functions pass their values as texts to Format, which walks the pattern once and sends its
 * output through Output, where the capacity is enforced. Inserted values are not scanned again, so
 * a "%s" inside one stays as written.
 */
#include "common/text.h"

#include <cstring>

namespace ferry::stub {

namespace {

class Output {
 public:
  Output(char* out, size_t capacity) : out_(out), capacity_(capacity) {
    if (capacity_) out_[0] = 0;
  }
  // The text is terminated after each stored character. The first one that does not fit sets cut_,
  // and later ones are ignored: in UTF-8 mode "aé" at capacity 3 stores "a" and C3, then drops C3
  // when A9 finds no room.
  void Put(char c) {
    if (cut_) return;
    if (length_ + 1 < capacity_) {
      out_[length_++] = c;
      out_[length_] = 0;
    } else if (capacity_) {
      cut_ = true;  // a character cut short at the end goes whole
      length_ = WholeCharactersLength(out_, length_);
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
  bool cut_ = false;
};

// Each "%<conversion>" in turn takes the next of the `count` values; later ones stay.
size_t Format(char* out, size_t capacity, const char* pattern, char conversion,
              const char* const* values, int count) {
  Output o(out, capacity);
  int used = 0;
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    // Tested before the conversion, so "%%s" gives the literal "%s" and uses up no value.
    if (p[0] == '%' && p[1] == '%') {
      o.Put('%');
      ++p;
    } else if (p[0] == '%' && p[1] == conversion && used < count) {
      o.Put(values[used++]);
      ++p;
    } else {
      o.Put(*p);
    }
  }
  return o.length();
}

}  // namespace

size_t FormatMessageText(char* out, size_t capacity, const char* pattern, const char* text) {
  return Format(out, capacity, pattern, 's', &text, 1);
}

size_t FormatMessageTexts(char* out, size_t capacity, const char* pattern, const char* first,
                          const char* second) {
  const char* values[] = {first, second};
  return Format(out, capacity, pattern, 's', values, 2);
}

size_t FormatMessageNumber(char* out, size_t capacity, const char* pattern, long number) {
  char digits[24];
  char* p = digits;
  if (number < 0) *p++ = '-';
  // Negated as unsigned because the lowest long has no positive counterpart.
  unsigned long magnitude = number < 0 ? 0ul - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
  FormatDecimal(p, sizeof digits - 1, magnitude, 1);
  const char* value = digits;
  return Format(out, capacity, pattern, 'd', &value, 1);
}

bool FormatDecimal(char* out, size_t capacity, unsigned long value, int min_digits) {
  char reversed[24];
  int n = 0;
  // Runs at least once, so 0 gives "0". Digits come out last first: 7 with min_digits 3 is stored
  // as "700" and reversed to "007".
  do {
    reversed[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 20);
  while (n < min_digits && n < 20) reversed[n++] = '0';
  if (size_t(n) + 1 > capacity) {
    if (capacity) out[0] = 0;
    return false;
  }
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = 0;
  return true;
}

}  // namespace ferry::stub

/*
 * Builds log lines one character at a time in the shared buffer of g_run_log. Every character
 * passes through Put, which flushes a full buffer once a writer is set and discards characters
 * after the log is dropped.
 */
#include "common/run_log.h"

#include "common/text.h"

namespace ferry::stub {

namespace {

void Put(char c) {
  RunLogState& log = g_run_log;
  if (log.dropped) return;
  if (log.used == sizeof log.buffer) {
    if (!log.write) return;  // the file is not known yet: the buffer holds what it can
    FlushRunLog();
    if (log.dropped) return;
  }
  log.buffer[log.used++] = c;
}

void PutText(const char* text) {
  for (char last = 0; *text; ++text) {
    bool control = static_cast<unsigned char>(*text) < ' ';
    // "a\r\nb" becomes "a b"; a control character after an ordinary space vanishes too.
    if (control && last == ' ') continue;  // "\n\n" becomes one space
    last = control ? ' ' : *text;
    Put(last);
  }
}

void EndLine(const char* text) {
  if (text) {
    PutText(": ");
    PutText(text);
  }
  Put('\r');
  Put('\n');
}

}  // namespace

void LogLine(const char* label, const char* text) {
  PutText(label);
  EndLine(text);
}

void LogNumber(const char* label, long number, const char* text) {
  char digits[16];
  // Negating as unsigned keeps the lowest long defined, where -number would overflow.
  unsigned long magnitude = number < 0 ? 0ul - static_cast<unsigned long>(number) : number;
  FormatDecimal(digits, sizeof digits, magnitude, 1);
  PutText(label);
  PutText(number < 0 ? " -" : " ");
  PutText(digits);
  EndLine(text);
}

void FlushRunLog() {
  RunLogState& log = g_run_log;
  if (log.write && log.used && !log.dropped && !log.write(log.buffer, log.used)) {
    log.dropped = true;
  }
  // Empties the buffer even without a writer, so log.write must be set before flushing lines worth
  // keeping.
  log.used = 0;
}

void DropRunLog() {
  g_run_log.dropped = true;
  g_run_log.used = 0;
}

bool RunLogWanted() { return !g_run_log.dropped; }

}  // namespace ferry::stub

#include "startup/automation.h"

#include <cstdint>
#include <cstring>

#include "common/command_words.h"
#include "common/text.h"
#include "format/variant_table.h"

namespace ferry::stub {

namespace {

enum Name { kSilent, kNoRestart, kHelp, kAllUsers, kCurrentUser, kAllowDowngrade, kCloseApplications,
            kNoCloseApplications, kForceCloseApplications, kDir, kLog, kLanguage, kVariant, kRestartCode, kCancelCode, kNames };

const char* const kNameTexts[kNames] = {
    "silent", "no-restart", "help", "all-users", "current-user", "allow-downgrade",
    "close-applications", "no-close-applications", "force-close-applications", "dir", "log", "language", "variant", "restart-exit-code", "cancel-exit-code",
};

// Returns: the switch `word` names, or kNames for none of ours; *value as MatchLongSwitch.
int NameOf(const char* word, const char** value) {
  *value = nullptr;
  if (std::strcmp(word, "/?") == 0) return kHelp;
  for (int name = 0; name < kNames; ++name) {
    if (MatchLongSwitch(word, kNameTexts[name], value)) return name;
  }
  return kNames;
}

// A decimal number from `minimum` to `maximum`, with an optional '-'.
bool ReadNumber(const char* text, int32_t minimum, int32_t maximum, int32_t* out) {
  bool negative = *text == '-';
  text += negative;
  if (!*text) return false;
  uint32_t value = 0;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9' || value > 214748364u) return false;
    value = value * 10 + uint32_t(*text - '0');
  }
  if (value > 2147483647u + negative) return false;
  int32_t number = negative ? int32_t(0u - value) : int32_t(value);
  if (number < minimum || number > maximum) return false;
  *out = number;
  return true;
}

// A path value: not empty, and whole inside its buffer (a cut path would be another one).
bool StorePath(const char* value, bool whole, char out[kPath]) {
  if (!whole || !*value || std::strlen(value) >= kPath) return false;
  CopyText(out, kPath, value);
  return true;
}

// A language code: 1 to 15 letters, digits and '-'; which ones the Package holds is
// known once it has loaded.
bool StoreCode(const char* value, char out[16]) {
  size_t length = std::strlen(value);
  if (length == 0 || length > 15) return false;
  for (const char* c = value; *c; ++c) {
    bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
    if (!letter && !(*c >= '0' && *c <= '9') && *c != '-') return false;
  }
  CopyText(out, 16, value);
  return true;
}

// Returns: false when the value does not suit the switch.
bool Apply(int name, const char* value, bool whole, AutomationSwitches* out) {
  bool wants_value = name >= kDir;
  if (wants_value != (value != nullptr)) return false;
  switch (name) {
    case kSilent: out->silent = true; return true;
    case kNoRestart: out->no_restart = true; return true;
    case kHelp: out->help = true; return true;
    case kAllUsers: out->all_users = true; return true;
    case kCurrentUser: out->current_user = true; return true;
    case kAllowDowngrade: out->allow_downgrade = true; return true;
    case kCloseApplications: out->close_applications = true; return true;
    case kNoCloseApplications: out->no_close_applications = true; return true;
    case kForceCloseApplications: out->force_close_applications = true; return true;
    case kDir: return StorePath(value, whole, out->folder);
    case kLog: return StorePath(value, whole, out->log);
    case kLanguage: return whole && StoreCode(value, out->language);
    case kVariant: return ReadNumber(value, 1, format::variant_table::kMaxVariants, &out->variant);
    case kRestartCode:
      out->restart_code_given = true;
      return ReadNumber(value, INT32_MIN, INT32_MAX, &out->restart_exit_code);
    default:
      return ReadNumber(value, INT32_MIN, INT32_MAX, &out->cancel_exit_code);
  }
}

}  // namespace

void TakeAutomationSwitches(char* command_line, AutomationSwitches* out) {
  if (command_line == nullptr) return;
  for (char* word = const_cast<char*>(SkipBlanks(command_line)); *word;) {
    char* end = const_cast<char*>(WordEnd(word));
    // Room for the longest name, '=' and a path; a longer word is cut and then refused.
    char text[kPath + 24];
    bool whole = UnquoteWord(word, end, text, sizeof text);
    const char* value;
    int name = NameOf(text, &value);
    if (name != kNames) {
      out->given = true;
      if (!Apply(name, value, whole, out)) out->bad = true;
      std::memset(word, ' ', size_t(end - word));
    }
    word = const_cast<char*>(SkipBlanks(end));
  }
}

bool DefaultLogName(const char* product, char* out, size_t capacity) {
  char name[65];  // a long product name is cut: the folder and the name must fit a path
  CopyText(name, sizeof name, product[0] ? product : "Setup");
  const char* parts[] = {name, " install.log"};
  if (!JoinText(out, capacity, parts, 2)) return false;
  for (char* c = out; *c; ++c) {
    if (static_cast<unsigned char>(*c) < ' ' || std::strchr("\\/:*?\"<>|", *c)) *c = '_';
  }
  return true;
}

}  // namespace ferry::stub

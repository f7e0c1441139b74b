/*
 * Translates an install scope between its name, its option bits, the execution level and the
 * default folder, with one table serving both directions of the name lookup.
 */
#include "builder/scope.h"

#include "format/setup_header.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;

constexpr std::pair<std::string_view, Scope> kScopes[] = {
    {"machine", Scope::kMachine}, {"user", Scope::kUser}, {"ask", Scope::kAsk}};

}  // namespace

std::optional<Scope> ParseScope(std::string_view name) {
  for (const auto& [text, scope] : kScopes)
    if (text == name) return scope;
  return std::nullopt;
}

std::string_view ScopeName(Scope scope) {
  for (const auto& [text, s] : kScopes)
    if (s == scope) return text;
  return "?";
}

std::string ScopeNameList() {
  std::string list;
  for (const auto& [text, scope] : kScopes) list += (list.empty() ? "" : ", ") + std::string(text);
  return list;
}

// Machine scope is the absence of all scope bits. `ask_default` counts only for kAsk, where a
// default of kUser adds no bit of its own.
uint32_t ScopeOptionBits(Scope scope, Scope ask_default) {
  switch (scope) {
    case Scope::kMachine: return 0;
    case Scope::kUser: return sh::kScopeUser;
    case Scope::kAsk:
      return sh::kScopeAsk | (ask_default == Scope::kMachine ? sh::kAskDefaultAllUsers : 0);
  }
  return 0;
}

uint32_t ScopeOptionMask() { return sh::kScopeUser | sh::kScopeAsk | sh::kAskDefaultAllUsers; }

std::string ScopeOfOptions(uint32_t options) {
  bool user = options & sh::kScopeUser, ask = options & sh::kScopeAsk;
  bool all_users = options & sh::kAskDefaultAllUsers;
  // ScopeOptionBits never sets both bits, but options read from elsewhere may, so the clash is
  // reported first.
  if (user && ask) return "user and ask both set";
  if (user) return "user";
  if (ask) return all_users ? "ask (silent: machine)" : "ask (silent: user)";
  return "machine";
}

ExecutionLevel LevelOf(Scope scope) {
  // An asking Package starts without elevation, like a per-user one.
  return scope == Scope::kMachine ? ExecutionLevel::kRequireAdministrator
                                  : ExecutionLevel::kAsInvoker;
}

std::string DefaultInstallFolder(Scope scope, const std::string& product) {
  // kAsk shares the machine's folder here; only kUser gets the user's own.
  return (scope == Scope::kUser ? "#User Programs#\\" : "#Program Files#\\") + product;
}

}  // namespace ferry::builder

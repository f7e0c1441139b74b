// Install scope: for every user of the machine (the default; the installer asks Windows
// for administrator rights), for the current user alone (no rights), or the user's
// choice before the first page. The Package carries it in the SetupHeader's Options; it
// also sets the execution level of the installer program and of the uninstaller, and a
// per-user Package's default install folder.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "builder/execution_level.h"

namespace ferry::builder {

enum class Scope { kMachine, kUser, kAsk };

// "machine", "user" or "ask".
std::optional<Scope> ParseScope(std::string_view name);
std::string_view ScopeName(Scope scope);
// The names ParseScope knows, for messages: "machine, user, ask".
std::string ScopeNameList();

// The SetupHeader Options bits of `scope`; `ask_default` (kUser or kMachine) is the answer
// a silent run of an kAsk Package takes when no switch gives one.
uint32_t ScopeOptionBits(Scope scope, Scope ask_default);
// Every scope bit of the Options field.
uint32_t ScopeOptionMask();
// What `options` says, for `ferry inspect`: "machine", "user", "ask (silent: user)".
std::string ScopeOfOptions(uint32_t options);

// Only a per-machine installation runs with administrator rights: the installer program
// and the uninstaller ask Windows for them.
ExecutionLevel LevelOf(Scope scope);

// The install folder of a product whose manifest names none: in the programs folder of
// every user or, for a per-user Package, of the current user.
std::string DefaultInstallFolder(Scope scope, const std::string& product);

}  // namespace ferry::builder

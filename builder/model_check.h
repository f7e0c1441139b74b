// Completes a Model (the uninstaller entries) and refuses what the installer would
// reject or could not hold, naming the setting at fault.
#pragma once
#include <stdexcept>
#include <string>

#include "builder/model.h"
#include "format/records.h"

namespace ferry::builder {

// Thrown for a setting the installer cannot carry; what() is "where: why".
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr size_t kMaxPath = format::kPathCapacity - 1;  // characters, without the NUL
inline constexpr size_t kMaxPages = 14;

// Puts each variant's uninstaller entry first in its table, the scope and the
// architecture into the SetupHeader's options and the architecture's registry view into
// the "Uninstall" entry's root, then checks the model.
void FinishModel(Model& model);

// True when `name` is a relative Windows path that stays below its folder.
bool IsSafeRelativeName(const std::string& name);

}  // namespace ferry::builder

// The run's language, as the loader chose it from the Languages record: its code for the
// run log and the uninstall log, and the font faces the wizard takes for it. Portable.
#pragma once
#include <cstdint>

namespace ferry::stub {

// Returns: the code of the run's language ("de"), "" when the Package lists none.
const char* LanguageCode();

// The run's language's font faces ("Yu Gothic UI|Meiryo UI", maybe empty) and charset.
// Returns: false when the Package lists no languages (the wizard keeps its font).
bool LanguageFont(const char** faces, uint8_t* charset);

}  // namespace ferry::stub

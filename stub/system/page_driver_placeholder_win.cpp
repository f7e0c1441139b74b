// Placeholder until the page driver exists: there is no wizard to move on.
#include "system/finish.h"

namespace ferry::stub {

void GoToEndPage() {}

}  // namespace ferry::stub

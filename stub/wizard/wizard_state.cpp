// The wizard's one state. Portable, so that natively tested code links.
#include "wizard/wizard_state.h"

namespace ferry::stub {

WizardState g_wizard;

}  // namespace ferry::stub

// The constants are inline variables defined in the header; this file keeps the unit's pair.
#include "modules/constants.hpp"

// The forms of the base-form library that the main menu opens. That library
// lies below the registry, so their registration lines live here.
#include "shell/forms/SQLMade.h"
#include "shell/forms/SystemLog.h"
#include "shell/menu/FormRegistry.h"

QUENDO_REGISTER_FORM(TfrmSystemLog);
QUENDO_REGISTER_FORM(TfrmSQLMade);

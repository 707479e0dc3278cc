#include "DocumentModel/ValidRunPtr.h"

bool RunGuardsSuspended = false;

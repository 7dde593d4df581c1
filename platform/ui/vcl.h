// The headless component library in one include: forms, controls, dialogs,
// the application object and the scripted user.
#pragma once

#include "ui/classes.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/forms.h"
#include "ui/script.h"
#include "ui/types.h"
#include "vcl/exception.h"

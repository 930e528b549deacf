#pragma once

#include "ui/MainForm.h"

// Dialogs with every empty member replaced by the toolkit's own: the file dialog, the colour
// dialog, a message box and the desktop's browser.
TMainFormDialogs WithDefaultDialogs(TMainFormDialogs Dialogs);

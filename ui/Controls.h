#pragma once
// Every control model of the toolkit, for forms that use many of them.
#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/Graphics.h"
#include "ui/ListView.h"
#include "ui/PageControl.h"
#include "ui/PopupMenu.h"
#include "ui/StdControls.h"
#include "ui/Timer.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"

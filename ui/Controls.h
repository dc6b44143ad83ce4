#pragma once
// Every control model of the toolkit, for forms that use many of them.
#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/ListView.h"

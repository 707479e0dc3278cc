// Everything of the application framework in one include.
#pragma once

#include "winfw/Clipboard.h"
#include "winfw/CmdTarget.h"
#include "winfw/ControlBars.h"
#include "winfw/DocView.h"
#include "winfw/Frame.h"
#include "winfw/InstanceLink.h"
#include "winfw/Menu.h"
#include "winfw/RecentFiles.h"
#include "winfw/ResourceImages.h"
#include "winfw/Splitter.h"
#include "winfw/WinApp.h"
#include "winfw/Wnd.h"

/* Resource and command identifiers shared by notebox.cpp and notebox.rc (hence plain macros). */
#pragma once

#define NOTEBOX_ICON 17
#define NOTEBOX_MENU 37
#define NOTEBOX_VERSION 1

#define NOTEBOX_CMD_NEW 101
#define NOTEBOX_CMD_EXIT 102
#define NOTEBOX_CMD_ABOUT 901

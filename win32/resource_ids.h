#pragma once
// The numbers of the program's resources and of the launcher dialog's controls, shared by the
// resource script (winplayer.rc) and the code: plain macros, which the resource compiler reads too.

#define KY_LAUNCHER_DIALOG 102
#define KY_PROGRAM_ICON 104

#define KY_DISABLE_SRGB_BOX 1001
#define KY_FULLSCREEN_BOX 1004
#define KY_ANTI_ALIASING_COMBO 1009
#define KY_VIDEO_MODE_LIST 1011
#define KY_AUDIO_DEVICE_COMBO 1014

// The desktop's icon of a program, as Linux desktops show it: the icon theme's icon named like
// the program, else the Icon= entry of the program's .desktop file. Stands in for the icon a
// Windows program carries in its own file.
#pragma once

#include <QImage>
#include <string>

// The icon of the program at path, size x size pixels; a null image when the desktop has none.
// Looks up, by the program's base name without extension ("gimp" for /usr/bin/gimp):
// 1. the current icon theme's icon of that name;
// 2. "applications/<name>.desktop" in XDG_DATA_HOME and XDG_DATA_DIRS (first found): its
//    [Desktop Entry] Icon= names a theme icon or an absolute image path.
QImage DesktopProgramIcon(const std::string& path, int size);

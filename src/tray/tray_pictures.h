// Orvane's own pictures for the tray: the four states of the tray icon and the
// folder of a submenu, compiled into the program.
#pragma once

#include <QIcon>
#include <QString>

namespace orvane {

inline constexpr int TrayPictureCount = 4;

// 0 no link, 1 polling failed, 2 connected, 3 dialling; any other index shows 0.
QIcon TrayPicture(int index);
// The resource path of a submenu's folder picture.
QString FolderIconFile();

}  // namespace orvane

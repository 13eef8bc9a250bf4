// What the program says of itself: its name, version, copyright and picture,
// as the build gives them.
#pragma once

#include <QIcon>
#include <QString>

namespace orvane {

inline const QString ProductName = QStringLiteral("Orvane");
inline const QString ProgramCopyright = QStringLiteral("Copyright (C) Orvane developers");

QString ProductVersion();
// "Orvane " and the version.
QString ProductTitle();
QIcon ProgramPicture();

}  // namespace orvane

#include "dialogs/program_info.h"

#include "tray/tray_pictures.h"

namespace orvane {

QString ProductVersion() { return QStringLiteral(ORVANE_VERSION); }

QString ProductTitle() { return ProductName + u' ' + ProductVersion(); }

// The tray's picture of a joined link.
QIcon ProgramPicture() { return TrayPicture(2); }

}  // namespace orvane

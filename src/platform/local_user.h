// The user this program runs as, and the checks that keep other users out of
// what is ours: private folders and the peer of a local socket.
#pragma once

#include <QString>
#include <QtGlobal>

namespace orvane {

// The logged-on user's name from the system, blanks trimmed; "Unknow" when
// the system gives none.
QString SystemUserName();
// The numeric user id, as in our socket and folder names.
uint UserId();

// A folder only we can reach: ours, a real folder (no link), no rights for others.
bool IsPrivateFolder(const QString& path);
// Makes the folder 0700 unless it exists; true when it is then a private folder.
bool MakePrivateFolder(const QString& path);
// A new private folder named prefix + six random characters; empty on failure.
QString MakeUniquePrivateFolder(const QString& prefix);

// Whether the process at the other end of a connected local socket runs as
// this user.
bool PeerIsSameUser(qintptr descriptor);

}  // namespace orvane

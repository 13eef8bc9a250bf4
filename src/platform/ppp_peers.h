// The pppd peers set up on this machine: the files of /etc/ppp/peers, each
// the name a "call NAME" dials and so the entry name of its link.
#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The names of the regular files in <root>/etc/ppp/peers, sorted; hidden
// files and editor backups ("name~", "#name#", "name.bak", ...) are left out.
// Empty when the folder is missing or cannot be read.
QStringList PppPeerNames(const QString& root = QStringLiteral("/"));

}  // namespace orvane

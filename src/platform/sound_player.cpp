/*
 * Rings the terminal bell and tells a wave file by its first 12 bytes.
 */
#include "platform/sound_player.h"

#include <QFile>
#include <cstdio>

namespace orvane {

void TerminalBell() {
    std::fputs("\a", stderr);
    std::fflush(stderr);
}

bool LooksLikeWave(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    // Bytes 4 to 7 are not looked at.
    return head.size() == 12 && (head.startsWith("RIFF") || head.startsWith("RIFX")) &&
           head.mid(8, 4) == "WAVE";
}

}  // namespace orvane

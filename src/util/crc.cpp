#include "util/crc.h"

#include <QFile>
#include <QStringDecoder>

#include "util/numbers.h"

namespace orvane {

uint16_t CrcStep(uint8_t byte, uint16_t crc, uint32_t generator) {
    const uint16_t poly = uint16_t(generator & 0xFFFE);
    for (int bit = 7; bit >= 0; --bit) {
        const uint16_t t = uint16_t(((crc >> 15) ^ (byte >> bit)) & 1);
        crc = uint16_t((crc << 1) | t);
        if (t) crc ^= poly;
    }
    return crc;
}

namespace {

// A byte's step is linear in the bits of the checksum and of the byte, so it is
// the sum of the steps of its three bytes alone, looked up: eight times fewer
// rounds than bit by bit, for the one generator every caller passes.
struct TCrcTables {
    uint16_t High[256];
    uint16_t Low[256];
    uint16_t Byte[256];
};

const TCrcTables& StepTables() {
    static const TCrcTables tables = [] {
        TCrcTables t;
        for (int i = 0; i < 256; ++i) {
            t.High[i] = CrcStep(0, uint16_t(i << 8), CrcGenerator);
            t.Low[i] = CrcStep(0, uint16_t(i), CrcGenerator);
            t.Byte[i] = CrcStep(uint8_t(i), 0, CrcGenerator);
        }
        return t;
    }();
    return tables;
}

inline uint16_t TableStep(const TCrcTables& t, uint8_t byte, uint16_t crc) {
    return uint16_t(t.High[crc >> 8] ^ t.Low[crc & 0xFF] ^ t.Byte[byte]);
}

uint16_t CrcOver(const char* bytes, qsizetype length, uint16_t crc, uint32_t generator) {
    if (generator != CrcGenerator) {
        for (qsizetype i = 0; i < length; ++i) crc = CrcStep(uint8_t(bytes[i]), crc, generator);
        return crc;
    }
    const TCrcTables& t = StepTables();
    for (qsizetype i = 0; i < length; ++i) crc = TableStep(t, uint8_t(bytes[i]), crc);
    return crc;
}

}  // namespace

uint16_t CrcOfBuffer(const char* bytes, qsizetype length, uint32_t generator) {
    return CrcOver(bytes, length, 0, generator);
}

bool IsLineBreak(char16_t c) {
    switch (c) {
        case u'\n':
        case u'\r':
        case 0x0B:
        case 0x0C:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

uint16_t CrcOfText(const QString& text, uint32_t generator) {
    const QByteArray bytes = text.toUtf8();
    return CrcOfBuffer(bytes.constData(), bytes.size(), generator);
}

namespace {

uint16_t CrcOfLine(const QString& line, uint16_t crc, uint32_t generator) {
    const QString trimmed = TrimBlanks(line);
    if (trimmed.startsWith(QLatin1String("CRC="))) return crc;
    const QByteArray bytes = trimmed.toUtf8();
    return CrcOver(bytes.constData(), bytes.size(), crc, generator);
}

}  // namespace

uint16_t CrcOfTextFile(const QString& fileName, uint32_t generator) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray raw = file.readAll();
    // A byte-order mark is kept as part of the first line: it is text of the file
    // like any other, and a stamp taken with it checks the same everywhere.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(raw);
    uint16_t crc = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i].unicode())) continue;
        crc = CrcOfLine(text.mid(start, i - start), crc, generator);
        start = i + 1;
    }
    if (start < text.size()) crc = CrcOfLine(text.mid(start), crc, generator);
    return crc;
}

}  // namespace orvane

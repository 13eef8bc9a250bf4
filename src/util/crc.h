// The 16-bit CRC that guards stored rule strings and language files.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace orvane {

// Every caller passes this generator: polynomial 0x8005, CRC-16/UMTS.
inline constexpr uint32_t CrcGenerator = 0x18005;

uint16_t CrcStep(uint8_t byte, uint16_t crc, uint32_t generator);
uint16_t CrcOfBuffer(const char* bytes, qsizetype length, uint32_t generator);
// Over the text's UTF-8 bytes (plain ASCII gives the same as a single-byte page).
// The characters a text-file reader ends a line at; the language reader splits
// at the same set, so the checksum covers exactly the lines it reads.
bool IsLineBreak(char16_t c);

uint16_t CrcOfText(const QString& text, uint32_t generator);
// A language file's checksum: trimmed lines, "CRC=" lines skipped, no line ends.
uint16_t CrcOfTextFile(const QString& fileName, uint32_t generator);

}  // namespace orvane

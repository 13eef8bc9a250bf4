// A name a log record holds (its user, entry, device type or device name).
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

namespace orvane {

// A handle to the name's text in one table of the run. A log holds hundreds of
// thousands of records but only a few dozen names: four small numbers per
// record instead of four strings make each record less than half the size, a
// copy needs no reference count, and names compare by their numbers. A text
// stays in the table for the rest of the run. Equal texts (exactly, as QString
// compares them) get the same handle; an empty text is the empty handle.
class TLogText {
  public:
    TLogText() = default;
    // Implicit, like the QString the field used to be.
    TLogText(const QString& text) : Id(Intern(text)) {}  // NOLINT(google-explicit-constructor)
    TLogText& operator=(const QString& text) {
        Id = Intern(text);
        return *this;
    }

    const QString& Text() const { return TextOf(Id); }
    operator const QString&() const { return TextOf(Id); }  // NOLINT(google-explicit-constructor)

    bool isEmpty() const { return Id == 0; }
    // The same number for the same text for the rest of the run; 0 for the empty one.
    uint32_t Handle() const { return Id; }
    void clear() { Id = 0; }
    QByteArray toUtf8() const { return Text().toUtf8(); }
    const QChar* constData() const { return Text().constData(); }
    qsizetype size() const { return Text().size(); }

    // How many texts the table holds.
    static qsizetype TableSize();

    friend bool operator==(TLogText a, TLogText b) { return a.Id == b.Id; }
    friend bool operator!=(TLogText a, TLogText b) { return a.Id != b.Id; }
    friend bool operator==(TLogText a, const QString& b) { return a.Text() == b; }
    friend bool operator!=(TLogText a, const QString& b) { return a.Text() != b; }
    friend bool operator==(const QString& a, TLogText b) { return a == b.Text(); }
    friend bool operator!=(const QString& a, TLogText b) { return a != b.Text(); }
    // Ordered by text, as the QStrings were.
    friend bool operator<(TLogText a, TLogText b) { return a.Id != b.Id && a.Text() < b.Text(); }

  private:
    static uint32_t Intern(const QString& text);
    // The texts in blocks that never move, so a handle is read without a lock.
    static constexpr int BlockBits = 12;
    static constexpr int MaxBlocks = 1 << 14;
    static inline std::atomic<const QString*> Blocks[MaxBlocks] = {};
    static const QString& TextOf(uint32_t id) {
        if (id == 0) return Empty();
        return Blocks[id >> BlockBits].load(
            std::memory_order_acquire)[id & ((1u << BlockBits) - 1)];
    }
    static const QString& Empty();

    uint32_t Id = 0;  // 0: the empty text
};

}  // namespace orvane

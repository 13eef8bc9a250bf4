// Where a text shown to the user comes from: a message key looked up in the
// current language. The program core hands its language list to every part that
// shows such a text; tests give a table of their own.
#pragma once

#include <QHash>
#include <QString>

namespace orvane {

inline const QString MissingText = QStringLiteral("???");

class TMessageLookup {
  public:
    virtual ~TMessageLookup() = default;
    // The text of the key; "???" when there is none.
    virtual QString Message(const QString& key) const = 0;
};

// A fixed table of texts: for tools without a language and for tests.
class TMessageTable : public TMessageLookup {
  public:
    TMessageTable() = default;
    explicit TMessageTable(QHash<QString, QString> texts) : Texts(std::move(texts)) {}
    QString Message(const QString& key) const override { return Texts.value(key, MissingText); }
    void Set(const QString& key, const QString& text) { Texts.insert(key, text); }

  private:
    QHash<QString, QString> Texts;
};

}  // namespace orvane

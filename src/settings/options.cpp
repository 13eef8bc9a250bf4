/*
 * Expands the option table into an array indexed by TOptionId and keeps one value per row. Typed
 * setters and the reset all go through SetValue, which stores before it signals, so a handler of
 * Changed already reads the new value.
 */
#include "settings/options.h"

namespace orvane {

namespace {

const TOptionInfo Infos[OptionCount] = {
#define ORVANE_OPTION_INFO(kind, name, section, def) \
    {#name, section, TOptionKind::kind,              \
     QVariant::fromValue(detail::OptionType<TOptionKind::kind>::T(def))},
    ORVANE_OPTIONS(ORVANE_OPTION_INFO)
#undef ORVANE_OPTION_INFO
};

QVariant Converted(TOptionKind kind, const QVariant& value) {
    switch (kind) {
        case TOptionKind::Bool:
            return QVariant(value.toBool());
        case TOptionKind::Int:
            return QVariant(int32_t(value.toInt()));
        case TOptionKind::Text:
            return QVariant(value.toString());
    }
    return value;
}

}  // namespace

const TOptionInfo& OptionInfo(TOptionId id) { return Infos[int(id)]; }

TOptionId OptionByName(const QString& name) {
    for (int i = 0; i < OptionCount; ++i)
        if (name == QLatin1String(Infos[i].Name)) return TOptionId(i);
    return TOptionId::Count;
}

TOptions::TOptions(QObject* parent) : QObject(parent) {
    for (int i = 0; i < OptionCount; ++i) Values[i] = Infos[i].Default;
}

void TOptions::SetValue(TOptionId id, const QVariant& value) {
    const int i = int(id);
    if (i < 0 || i >= OptionCount) return;
    QVariant v = Converted(Infos[i].Kind, value);
    // Compared after conversion: the text "30" given to an Int option that holds 30 is no change.
    if (v == Values[i]) return;
    Values[i] = v;
    emit Changed(id);
}

void TOptions::ResetToDefaults() {
    // Handlers run between the steps, while later options may still hold their old values.
    for (int i = 0; i < OptionCount; ++i) SetValue(TOptionId(i), Infos[i].Default);
}

}  // namespace orvane

/*
 * Opens and closes the settings store the context owns; Store() dereferences it, so it may be
 * called only between OpenStore and CloseStore.
 */
#include "app/application_context.h"

#include <QCoreApplication>

#include "settings/settings_store.h"

namespace orvane {

TApplicationContext::TApplicationContext(QObject* parent) : QObject(parent) {}

// Defined here because unique_ptr needs the complete TSettingsStore to delete it.
TApplicationContext::~TApplicationContext() = default;

QString TApplicationContext::ProgramFolder() {
    return QCoreApplication::applicationDirPath() + u'/';
}

void TApplicationContext::OpenStore() {
    SettingsStore = std::make_unique<TSettingsStore>();
    SettingsStore->WriteText(RootSection(), QStringLiteral("Root"), ProgramFolder());
}

void TApplicationContext::CloseStore() {
    if (SettingsStore) SettingsStore->Sync();
    SettingsStore.reset();
}

}  // namespace orvane

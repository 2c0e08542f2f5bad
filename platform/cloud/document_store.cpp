#include "platform/cloud/document_store.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/rest_document_store.h"

#include <QRandomGenerator>

namespace {

std::unique_ptr<DocumentStore> &documentStoreSlot()
{
    static std::unique_ptr<DocumentStore> slot;
    return slot;
}

} // namespace

QString DocumentStore::newDocumentId()
{
    static const QLatin1StringView alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString id;
    bool allDigits = true;
    do {
        id.clear();
        allDigits = true;
        for (int i = 0; i < 20; ++i) {
            const QChar c = alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
            allDigits = allDigits && c.isDigit();
            id.append(c);
        }
    } while (allDigits);
    return id;
}

DocumentStore &DocumentStore::instance()
{
    auto &slot = documentStoreSlot();
    if (!slot)
        slot = std::make_unique<RestDocumentStore>(CloudOptions::active(), &CloudAuth::instance());
    return *slot;
}

void DocumentStore::install(std::unique_ptr<DocumentStore> store)
{
    documentStoreSlot() = std::move(store);
}

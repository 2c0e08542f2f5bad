/*
 * Keeps the process-wide document store in one function-local holder, built on first use, that
 * instance() and install() both reach. The holder is given a factory that makes the REST client
 * from the active options and the shared auth object. New document ids are made here too, without
 * asking the service.
 */
#include "platform/cloud/document_store.h"

#include "app/base/service_holder.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/rest_document_store.h"

#include <QRandomGenerator>

namespace {

ServiceHolder<DocumentStore> &documentStoreSlot()
{
    static ServiceHolder<DocumentStore> holder(AppServices::Tier::cloud, [] {
        return std::make_unique<RestDocumentStore>(CloudOptions::active(), &CloudAuth::instance());
    });
    return holder;
}

} // namespace

QString DocumentStore::newDocumentId()
{
    static const QLatin1StringView alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString id;
    bool allDigits = true;
    // Draws a whole new id when all 20 characters came out as digits; the flag must start true on
    // each pass, as it can only turn false.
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
    return documentStoreSlot().instance();
}

void DocumentStore::install(std::unique_ptr<DocumentStore> store)
{
    documentStoreSlot().install(std::move(store));
}

/*
 * Holds the process-wide file storage in a function-local holder shared by instance() and
 * install(). Its factory makes the REST client from the active options and the shared auth object.
 */
#include "platform/cloud/file_storage.h"

#include "app/base/service_holder.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/rest_file_storage.h"

namespace {

ServiceHolder<FileStorage> &fileStorageSlot()
{
    static ServiceHolder<FileStorage> holder(AppServices::Tier::cloud, [] {
        return std::make_unique<RestFileStorage>(CloudOptions::active(), &CloudAuth::instance());
    });
    return holder;
}

} // namespace

FileStorage &FileStorage::instance()
{
    return fileStorageSlot().instance();
}

void FileStorage::install(std::unique_ptr<FileStorage> storage)
{
    fileStorageSlot().install(std::move(storage));
}

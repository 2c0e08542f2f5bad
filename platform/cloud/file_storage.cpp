#include "platform/cloud/file_storage.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/rest_file_storage.h"

namespace {

std::unique_ptr<FileStorage> &fileStorageSlot()
{
    static std::unique_ptr<FileStorage> slot;
    return slot;
}

} // namespace

FileStorage &FileStorage::instance()
{
    auto &slot = fileStorageSlot();
    if (!slot)
        slot = std::make_unique<RestFileStorage>(CloudOptions::active(), &CloudAuth::instance());
    return *slot;
}

void FileStorage::install(std::unique_ptr<FileStorage> storage)
{
    fileStorageSlot() = std::move(storage);
}

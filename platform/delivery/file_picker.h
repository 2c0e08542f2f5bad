// The system's open dialog for one file.
#pragma once

#include "app/base/service_holder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// One picked file: its bytes and its name without the folder.
struct PickedFile
{
    QByteArray bytes;
    QString name;
    /// The file's size on disk; with `pickFileUpTo` a file over the cap comes with its size and no bytes.
    qint64 size = -1;
};

/// Lets the user choose one file of the given extensions (without dots); none on cancel. The default
/// implementation (no window) gives none.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QStringList extensions) = 0;
    /// As pickFile, reading the bytes only of a file of at most `maxBytes`: a larger one comes back with
    /// its name and size and no bytes. The default picks as pickFile does and then applies the cap.
    virtual QCoro::Task<std::optional<PickedFile>> pickFileUpTo(QStringList extensions, qint64 maxBytes);

    static ServiceHolder<FilePicker> &holder();
    static FilePicker &instance() { return holder().instance(); }
};

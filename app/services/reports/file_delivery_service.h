// Gives files to the user and takes one from them: the share step for exports, the picker for imports.
#pragma once

#include "platform/delivery/file_picker.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// Stateless; call from the window's thread.
class FileDeliveryService
{
public:
    /// Writes the bytes in full (QSaveFile, on a worker thread) to the user's own export folder under the last
    /// component of `fileName`, replacing a file of that name, then offers it through the share step with `subject`
    /// (the file name when none). Throws std::runtime_error when the name is unusable or the write fails;
    /// a cancelled share is not a failure.
    static QCoro::Task<void> shareBytes(QByteArray bytes, QString fileName,
                                        std::optional<QString> subject = std::nullopt);
    /// As shareBytes, giving false when the user cancelled the save (the file stays in the export folder).
    static QCoro::Task<bool> shareBytesConfirmed(QByteArray bytes, QString fileName,
                                                 std::optional<QString> subject = std::nullopt);
    /// One file of the given extensions (without dots), or none when the user cancels.
    static QCoro::Task<std::optional<PickedFile>> pickFile(QStringList extensions);
    /// As pickFile, reading only a file of at most `maxBytes` (a larger one: its size and no bytes).
    static QCoro::Task<std::optional<PickedFile>> pickFileUpTo(QStringList extensions, qint64 maxBytes);

    /// The private per-user folder exports are written to (made 0700 when missing).
    static QString exportFolder();
    /// A test points the folder elsewhere; an empty text restores the default.
    static void setExportFolderForTests(const QString &folder);
    /// The last path component of `fileName`; empty when nothing usable is left ("", ".", "..").
    static QString safeFileName(const QString &fileName);
};

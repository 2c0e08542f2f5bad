// The "Amend & Approve" dialog of the profile requests queue: a box for each field the staff member asked
// to change (prefilled with what they asked for), their current photo with a tick box to discard the
// submitted one when a photo was asked for, and an approval that refuses emptied boxes.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AddressAutocompleteField;
class ProfileRequestsSource;
class QCheckBox;
class QLabel;
class QLineEdit;
struct ProfileEditRequestModel;

namespace profilerequests {

/// The largest photo file that is decoded, and the largest picture (pixels each way).
inline constexpr qsizetype maxPhotoBytes = 5 * 1024 * 1024;
inline constexpr int maxPhotoSide = 6000;

/// The photo as a `side` by `side` circle-ready square, scaled to fill and cropped in the middle; none
/// when the bytes are too many, not a picture, or a picture too large to decode safely. The picture is
/// scaled while it is read, so a large one never lands in memory whole.
std::optional<QImage> decodeBoundedPhoto(const QByteArray &bytes, int side);

} // namespace profilerequests

class ProfileAmendDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileAmendDialog)

public:
    enum class PhotoState { none, loading, shown, placeholder, unavailable };

    ProfileAmendDialog(const ProfileEditRequestModel &request, ProfileRequestsSource &source, QWidget *parent);
    ~ProfileAmendDialog() override;

    /// The four boxes ("Full name", "Email", "Phone", "Address"); empty for a field not asked for.
    QStringList texts() const;
    bool discardPhoto() const;
    PhotoState photoState() const { return m_photoState; }
    QString errorText() const;

    /// Approve: stays open with the emptied-field message, or accepts.
    void tryApprove();

private:
    QCoro::Task<void> loadPhoto(QString staffId);

    ProfileEditRequestModel *m_request;
    ProfileRequestsSource &m_source;
    QList<QLineEdit *> m_edits; ///< null for a field not asked for (the address has its own field)
    AddressAutocompleteField *m_address = nullptr;
    QLabel *m_photo = nullptr;
    QCheckBox *m_discard = nullptr;
    QLabel *m_error;
    PhotoState m_photoState = PhotoState::none;
};

// The one address input of the application: a text box that, while the user types, lists matching
// postal addresses under itself when an address lookup key is configured. Picking one puts the full
// formatted address into the box and hands the place (with its position, when known) to the form.
// Whatever the user types stays valid input; with no key, or when the lookup fails, it is a plain box.
//
//     auto *address = new AddressAutocompleteField({.initialValue = site.address(), .maxLines = 2,
//                                                   .maxLength = 500, .name = u"siteAddress"_s}, this);
//     auto *field = new FormField(address, {.label = u"Address"_s, .name = u"siteAddressField"_s}, this);
//     connect(address, &AddressAutocompleteField::placeSelected, this, [this](const PlaceDetails &p) {...});
//     ... address->text() ...
//
// Object names: `name` (the text box), name + "Suggestions" (the list), name + "Progress",
// name + "Unavailable".
#pragma once

#include "app/services/places_autocomplete_service/google_places_api.h"

#include <QWidget>

#include <memory>

class AddressAutocompleteController;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QStandardItemModel;

class AddressAutocompleteField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressAutocompleteField)

public:
    static constexpr int maxListHeight = 240;

    struct Options
    {
        QString initialValue = {};
        QString placeholder = {};
        int maxLines = 1;  ///< 1: a line edit whose Enter moves on; 2 or more: a box that takes line breaks
        int maxLength = 0; ///< characters; 0 for no limit
        QString name = {}; ///< the text box's object name, and the prefix of its parts'
        /// The lookup client; by default the configured one (none without a key: no suggestions).
        std::shared_ptr<GooglePlacesApi> api = {};
        /// Set to keep the field plain even when a key is configured.
        bool noLookup = false;
    };

    explicit AddressAutocompleteField(const Options &options, QWidget *parent = nullptr);
    ~AddressAutocompleteField() override;

    QString text() const;
    /// Puts `text` in the box without starting a lookup.
    void setText(const QString &text);
    /// The text box: the line edit, or the plain text edit of a multi-line field.
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return m_line; }
    /// None when no lookup is configured.
    AddressAutocompleteController *autocomplete() const { return m_autocomplete; }
    /// True from the press on a suggestion until its pick has finished.
    bool isSelecting() const { return m_selecting; }

Q_SIGNALS:
    /// The user changed the text (typing or pasting; not a pick).
    void textEdited(const QString &text);
    /// A pick came back with the place's details.
    void placeSelected(const PlaceDetails &place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEdited(const QString &text);
    void showState();
    QCoro::Task<void> pick(PlaceSuggestion suggestion);

    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_box = nullptr;
    int m_maxLength = 0;
    bool m_settingText = false;
    bool m_selecting = false;
    AddressAutocompleteController *m_autocomplete = nullptr;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_unavailable = nullptr;
};

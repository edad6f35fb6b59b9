#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <array>

class QLabel;
class QPlainTextEdit;

namespace admission {

// The admitting diagnosis, chief complaints and impression. The boxes show the patient
// history's texts, or the nurse's own where her saved record holds them: a save must not
// be undone by the next load. Beside each box a marker shows, for as long as it is so,
// that the box differs from the history's text, which the marker's tooltip gives.
class AdmittingTexts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdmittingTexts)

public:
    struct Field
    {
        QPlainTextEdit* box;
        QLabel* marker;
        QStringView key; // of the record's field table
    };
    static constexpr std::size_t Count = 3;

    AdmittingTexts(const std::array<Field, Count>& fields, QObject* parent);

    // The history's texts, in the fields' order, into the boxes.
    void showHistory(const std::array<QString, Count>& history);
    // One of the three: where the nurse's stored record holds no text for it (its column
    // missing, or NULL), the box keeps the history's text.
    bool keepsHistory(QStringView key) const;
    // The window's reset: no history, no marker.
    void forget();

    static QString markerToolTip(const QString& history);

private:
    void updateMarker(std::size_t field);

    std::array<Field, Count> m_fields;
    std::array<QString, Count> m_history;
    bool m_haveHistory = false;
};

} // namespace admission

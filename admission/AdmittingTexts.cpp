/*
 * Keeps a marker beside each of three text boxes visible exactly while the box's text, compared as
 * a save would store it, differs from the history text last shown. The constructor hides each
 * marker and ties it to its box's textChanged. showHistory stores the texts, sets each tooltip and
 * fills the boxes, and filling a box fires that box's update. forget drops the history and re-runs
 * every update, which hides each marker.
 */
#include "admission/AdmittingTexts.h"

#include "admission/RecordText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace admission {
namespace {

// As a save would store it: a text that differs only where the save changes it (an
// apostrophe, surrounding blanks) is the same entry.
QString asStored(const QString& text)
{
    return RecordText::freeText(text).trimmed();
}

} // namespace

AdmittingTexts::AdmittingTexts(const std::array<Field, Count>& fields, QObject* parent)
    : QObject(parent), m_fields(fields)
{
    for (std::size_t i = 0; i < Count; ++i) {
        QLabel* marker = m_fields[i].marker;
        marker->setAccessibleName(u"differs from the admitting physician's entry"_s);
        marker->hide();
        connect(m_fields[i].box, &QPlainTextEdit::textChanged, this, [this, i] { updateMarker(i); });
    }
}

void AdmittingTexts::showHistory(const std::array<QString, Count>& history)
{
    // The history must be stored before the boxes are filled below, because setPlainText emits
    // textChanged and updateMarker then compares against m_history.
    m_history = history;
    m_haveHistory = true;
    for (std::size_t i = 0; i < Count; ++i) {
        m_fields[i].marker->setToolTip(markerToolTip(history[i]));
        m_fields[i].box->setPlainText(history[i]);
    }
}

bool AdmittingTexts::keepsHistory(QStringView key) const
{
    return std::any_of(m_fields.cbegin(), m_fields.cend(),
                       [key](const Field& field) { return field.key == key; });
}

void AdmittingTexts::forget()
{
    m_haveHistory = false;
    m_history = {};
    for (std::size_t i = 0; i < Count; ++i)
        updateMarker(i);
}

QString AdmittingTexts::markerToolTip(const QString& history)
{
    return u"<p><b>Differs from the admitting physician's entry:</b></p>"_s +
           Qt::convertFromPlainText(history.isEmpty() ? u"(empty)"_s : history);
}

void AdmittingTexts::updateMarker(std::size_t field)
{
    // Both sides go through asStored, so a difference a save would erase, such as surrounding
    // blanks, shows no marker.
    const bool differs =
        m_haveHistory && asStored(m_fields[field].box->toPlainText()) != asStored(m_history[field]);
    m_fields[field].marker->setVisible(differs);
}

} // namespace admission

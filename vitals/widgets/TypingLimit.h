#pragma once

#include <QValidator>

class QLineEdit;

namespace vitals {

// The most characters a nurse may type into a box. Unlike QLineEdit::setMaxLength,
// which also cuts text the program puts in (a stored "100%" would load as "100" and
// be saved back so), it judges typing only: a longer stored value loads whole and
// can still be shortened, but not lengthened.
class TypingLimit final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypingLimit)

public:
    static constexpr int None = 0;

    // Sets (None: removes) the limit of a box.
    static void set(QLineEdit* box, int maxCharacters);
    static int of(const QLineEdit* box);

    State validate(QString& input, int& position) const override;

private:
    TypingLimit(QLineEdit* box, int maxCharacters);

    int m_max;
    qsizetype m_accepted = 0; // length of the box's text as last accepted or set
};

} // namespace vitals

/*
 * Turns a window's layout table into widgets. Rows are created in table order, each under the form
 * or an earlier row or passed-in container. Each gets its geometry converted from twips and its
 * font applied. Then the keyboard focus chain is built from the rows' focus numbers. The returned
 * name-to-widget hash is what FormTable::get looks up later.
 */
#include "platform/widgets/FormTable.h"

#include "platform/AppError.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {

QWidget* create(const ControlSpec& spec, QWidget* parent)
{
    const QString caption = spec.caption.toString();
    switch (spec.kind) {
    case ControlKind::Label:
        return new QLabel(caption, parent);
    case ControlKind::TextBox:
        return new QLineEdit(parent);
    case ControlKind::MultiLineText: {
        // The scroll bar always shows, and Tab moves to the next control instead of typing a tab
        // character.
        auto* edit = new QPlainTextEdit(parent);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setTabChangesFocus(true);
        return edit;
    }
    case ControlKind::Button:
        return new QPushButton(caption, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(caption, parent);
    case ControlKind::Frame:
        return new QGroupBox(caption, parent);
    case ControlKind::Image:
        return new QLabel(parent);
    }
    return nullptr;
}

void applyFont(QWidget* widget, const FontSpec& font)
{
    // With neither family nor size given the inherited font is kept, so a row asking only for bold
    // stays non-bold.
    if (font.family.isEmpty() && font.points <= 0)
        return;
    QFont f = widget->font();
    if (!font.family.isEmpty())
        f.setFamily(font.family.toString());
    if (font.points > 0)
        f.setPointSizeF(font.points);
    f.setBold(font.bold);
    widget->setFont(f);
}

void chainFocus(const FormTable::Controls& controls, std::span<const ControlSpec> table)
{
    std::vector<const ControlSpec*> ordered;
    for (const ControlSpec& spec : table) {
        QWidget* widget = controls.value(spec.name.toString());
        // Focus numbers of zero or more take part in the tab chain. Every other input control
        // loses keyboard focus so Tab skips it; labels, frames and images are left alone.
        if (spec.focus >= 0)
            ordered.push_back(&spec);
        else if (widget && spec.kind != ControlKind::Frame && spec.kind != ControlKind::Label &&
                 spec.kind != ControlKind::Image)
            widget->setFocusPolicy(Qt::NoFocus);
    }
    // The stable sort keeps table order among equal focus numbers; rows A, B, C with focus 2, 0, 1
    // give the chain B, C, A.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ControlSpec* a, const ControlSpec* b) { return a->focus < b->focus; });
    for (size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(controls.value(ordered[i - 1]->name.toString()),
                             controls.value(ordered[i]->name.toString()));
}

} // namespace

FormTable::Controls FormTable::build(QWidget* form, std::span<const ControlSpec> table, Controls containers)
{
    Controls controls = std::move(containers);
    for (const ControlSpec& spec : table) {
        // A parent must be an earlier row or a passed container, because the hash only holds what
        // has been built so far; otherwise missing() throws and the widgets already made stay
        // children of the form.
        QWidget* parent = spec.parent.isEmpty() ? form : controls.value(spec.parent.toString());
        if (!parent)
            missing(spec.parent.toString());
        QWidget* widget = create(spec, parent);
        widget->setObjectName(spec.name.toString());
        widget->setGeometry(twips::rect(spec.left, spec.top, spec.width, spec.height));
        applyFont(widget, spec.font);
        // A repeated name replaces the earlier entry, so only the last widget of that name can be
        // looked up or placed in the focus chain.
        controls.insert(spec.name.toString(), widget);
    }
    chainFocus(controls, table);
    return controls;
}

void FormTable::missing(const QString& name)
{
    throw AppError(u"The window has no control named %1."_s.arg(name));
}

} // namespace platform

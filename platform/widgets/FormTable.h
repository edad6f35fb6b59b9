#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <span>

class QWidget;

namespace platform {

enum class ControlKind { Label, TextBox, MultiLineText, Button, CheckBox, Frame, Image };

struct FontSpec
{
    QStringView family; // empty: inherit the container's font
    qreal points = 0;
    bool bold = false;
};

// One row of a window's layout table: the control's name, kind, caption, place in
// twips (relative to its container), keyboard focus order (-1: never takes the focus)
// and font.
struct ControlSpec
{
    QStringView name;
    QStringView parent; // empty: the window itself, else the name of an earlier row
    ControlKind kind;
    QStringView caption;
    int left;
    int top;
    int width;
    int height;
    int focus = -1;
    FontSpec font = {};
};

// Builds windows from their layout tables, so the table reads like the window's
// description and no widget code converts twips itself.
class FormTable final
{
public:
    using Controls = QHash<QString, QWidget*>;

    // Creates every row's control under its container (extra containers, such as tab
    // pages, may be passed in `containers`), then chains the focus order.
    static Controls build(QWidget* form, std::span<const ControlSpec> table, Controls containers = {});

    // The control of that name, of the type its member is declared with; throws
    // AppError when the table has no such control (a programming error).
    template <class T> static T* get(const Controls& controls, const QString& name)
    {
        return checked<T>(controls.value(name), name);
    }

private:
    template <class T> static T* checked(QWidget* widget, const QString& name)
    {
        T* typed = qobject_cast<T*>(widget);
        if (!typed)
            missing(name);
        return typed;
    }
    [[noreturn]] static void missing(const QString& name);
};

} // namespace platform

/*
 * Turns each changed diagram view into PNG bytes under a fixed name, and puts such bytes back into
 * the views, marked changed so a later save stores them.
 */
#include "diagram/DiagramDraft.h"

#include <QBuffer>

using namespace Qt::Literals::StringLiterals;

namespace diagram {
namespace {

struct Named
{
    DiagramView view;
    QString name;
};

// These names are the map's keys both ways: a draft saved under another name is not restored.
const Named named[] = {{DiagramView::FrontBack, u"FrontBack"_s}, {DiagramView::Side, u"Side"_s}};

} // namespace

QMap<QString, QByteArray> unsavedViews(DiagramViews& views)
{
    QMap<QString, QByteArray> images;
    for (const Named& one : named) {
        if (!views.flags().changed(one.view))
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        views.viewImage(one.view).save(&buffer, "PNG");
        images.insert(one.name, png);
    }
    return images;
}

void restoreUnsavedViews(DiagramViews& views, const QMap<QString, QByteArray>& images)
{
    for (const Named& one : named) {
        QImage image;
        // A missing or undecodable entry leaves that view as it is.
        if (!images.contains(one.name) || !image.loadFromData(images.value(one.name), "PNG"))
            continue;
        views.setViewImage(one.view, image);
        DiagramFlags& flags = views.flags();
        flags.changed(one.view) = true;
        // Not cleared, so Save does not delete the stored picture before storing this one.
        flags.cleared(one.view) = false;
    }
}

} // namespace diagram

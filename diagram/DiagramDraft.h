#pragma once

#include "diagram/DiagramViews.h"

#include <QByteArray>
#include <QMap>

// The diagram's part of a nurse's draft: each view with strokes not yet stored, as a
// PNG under its name, and the way back into an open diagram window.
namespace diagram {

QMap<QString, QByteArray> unsavedViews(DiagramViews& views);
// Shows each image in its view and marks the view changed, so Save stores it.
void restoreUnsavedViews(DiagramViews& views, const QMap<QString, QByteArray>& images);

} // namespace diagram

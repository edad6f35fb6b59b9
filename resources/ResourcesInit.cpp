#include "resources/ResourcesInit.h"

#include <QtGlobal>

// qt_add_resources names the initialiser after the resource target ("artwork").
static void initArtwork()
{
#ifdef AR_HAS_ARTWORK
    Q_INIT_RESOURCE(artwork);
#endif
}

namespace resources {
void init() { initArtwork(); }
} // namespace resources

// The stored-image load path: bytes as they come from the database become a picture
// within a view's limits, or none; never a crash or a huge allocation.
#include "diagram/DiagramStore.h"
#include "fuzz/FuzzInput.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QImage> image = DiagramStore::decodeStored(fuzz::bytes(data, size));
    if (image)
        fuzz::require(image->width() <= 4096 && image->height() <= 4096, "a picture beyond the limits");
    return 0;
}

#pragma once

#include "identification/Barcode.h"

#include <QSizeF>
#include <QString>

// What a site sets for the wristband, the labels and the scanners, in the user's settings
// file under [Identification]; a key not set, or not a number above zero, keeps its default.
namespace identification {

inline constexpr auto BarcodeKey = u"Identification/Barcode";               // Code128 or DataMatrix
inline constexpr auto WristbandWidthKey = u"Identification/WristbandWidth"; // mm along the band
inline constexpr auto WristbandHeightKey = u"Identification/WristbandHeight";
inline constexpr auto LabelColumnsKey = u"Identification/LabelColumns";
inline constexpr auto LabelRowsKey = u"Identification/LabelRows";
// The longest pause, in milliseconds, between two keys of one scan.
inline constexpr auto ScanPauseKey = u"Identification/ScanPause";
inline constexpr auto ScanMinimumLengthKey = u"Identification/ScanMinimumLength";
// Characters a scanner can be set to send before and after the code.
inline constexpr auto ScanPrefixKey = u"Identification/ScanPrefix";
inline constexpr auto ScanSuffixKey = u"Identification/ScanSuffix";

struct LabelSettings
{
    Symbology symbology = Symbology::Code128;
    QSizeF wristbandMillimetres{280, 25};
    int columns = 3;
    int rows = 8;

    static LabelSettings read();
};

struct ScanSettings
{
    // Keyboard-wedge scanners send a key every few milliseconds; the quickest typists
    // still leave more than this between two keys.
    int pauseMilliseconds = 50;
    // A shorter burst is a typist's roll of keys, not a code.
    int minimumLength = 4;
    QString prefix;
    QString suffix; // empty: Enter ends the scan

    static ScanSettings read();
};

} // namespace identification

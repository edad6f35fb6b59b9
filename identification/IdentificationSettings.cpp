/*
 * Reads the identification keys from the session settings into LabelSettings and ScanSettings.
 * Each struct starts from its own defaults, which serve as fallbacks, so a key that is missing or
 * unusable keeps its default.
 */
#include "identification/IdentificationSettings.h"

#include "components/SessionSettings.h"

using components::SessionSettings;
using namespace Qt::Literals::StringLiterals;

namespace identification {
namespace {

int whole(QStringView key, int fallback)
{
    // Whole-number settings are rounded, so 2.6 columns become 3.
    return qRound(SessionSettings::positiveNumber(key, fallback));
}

} // namespace

LabelSettings LabelSettings::read()
{
    LabelSettings settings;
    const QString barcode = SessionSettings::text(BarcodeKey).trimmed();
    // Only DataMatrix, in any letter case and with any spaces around it, selects Data Matrix. Any
    // other text keeps Code 128.
    if (barcode.compare(u"DataMatrix"_s, Qt::CaseInsensitive) == 0)
        settings.symbology = Symbology::DataMatrix;
    // The two sizes are stored as given; reportValues later decides which side is the length.
    settings.wristbandMillimetres = {SessionSettings::positiveNumber(WristbandWidthKey, 280),
                                     SessionSettings::positiveNumber(WristbandHeightKey, 25)};
    settings.columns = whole(LabelColumnsKey, settings.columns);
    settings.rows = whole(LabelRowsKey, settings.rows);
    return settings;
}

ScanSettings ScanSettings::read()
{
    ScanSettings settings;
    settings.pauseMilliseconds = whole(ScanPauseKey, settings.pauseMilliseconds);
    settings.minimumLength = whole(ScanMinimumLengthKey, settings.minimumLength);
    // The prefix and suffix are taken as written, with no trimming, unlike the barcode name.
    settings.prefix = SessionSettings::text(ScanPrefixKey);
    settings.suffix = SessionSettings::text(ScanSuffixKey);
    return settings;
}

} // namespace identification

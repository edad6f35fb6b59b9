// The blood-pressure split of a stored value: two boxes only around a single '/' (a value
// that is not a plain pair stays whole in one box), and the boxes put together give the
// stored text back.
#include "admission/RecordText.h"
#include "fuzz/FuzzInput.h"

using admission::RecordText;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = QString::fromUtf8(fuzz::bytes(data, size));
    const RecordText::BloodPressure split = RecordText::splitBloodPressure(stored);
    fuzz::require(!split.twoBoxes || stored.count(u'/') == 1, "two boxes without a single slash");
    const QString again = split.twoBoxes ? split.systolic + u'/' + split.diastolic : split.systolic;
    fuzz::require(again == stored, "the boxes do not give the stored value back");
    // Saving the boxes again gives a value that splits the same way.
    const QString saved = RecordText::bloodPressure(split.twoBoxes, split.systolic, split.diastolic);
    fuzz::require(RecordText::splitBloodPressure(saved).twoBoxes == split.twoBoxes,
                  "a save changes the boxes");
    return 0;
}

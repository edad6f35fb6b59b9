#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace db {
class Connection;
}

namespace hospital {

// Synthetic admissions at scale, for benchmarks and query-plan tests. Every value is
// a pure function of the admission's running number, so a benchmark can name rows
// that exist (an admission number, a last name) without reading them first.
// Admission numbers are the ten digits from 5000000000 (digits, so the window's search
// takes them for admission numbers; far from the demo's 2612001-2612040) and hospital
// numbers "GH" + 7 digits; a second run continues after the last generated number.
class Generator final
{
public:
    struct Result
    {
        qint64 first = 0; // running number of the first admission added
        qint64 admissions = 0;
        qint64 patients = 0;
        qint64 nurseProfiles = 0;
        qint64 vitalSigns = 0;
    };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // The generated admission numbers: admissionNumber(k) is firstAdmissionNumber + k.
    static constexpr qint64 firstAdmissionNumber = 5'000'000'000;
    static constexpr qint64 lastAdmissionNumber = 5'999'999'999;

    // Adds the admissions in one transaction; nothing stays after a failure.
    static Result generate(db::Connection& connection, qint64 admissions, const Progress& progress = {});

    // The k-th generated admission (k from 0), its patient, and that patient's names.
    static QString admissionNumber(qint64 k);
    static qint64 patientOf(qint64 k);
    static QString hospitalNumber(qint64 patient);
    static QString lastName(qint64 patient);
    static QString firstName(qint64 patient);
    // Every tenth admission has a nurse profile with 1 to 3 takings of vital signs.
    static bool hasNurseProfile(qint64 k) { return k % 10 == 0; }
    static int takings(qint64 k) { return hasNurseProfile(k) ? static_cast<int>(k / 10 % 3) + 1 : 0; }
    // The number of admissions generated so far in this database.
    static qint64 existing(db::Connection& connection);
};

} // namespace hospital

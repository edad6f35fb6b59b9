/*
 * Turns the merged StationResult of a run into plain-text reports: a latency table per operation
 * with its error counts, CPU time per operation, and how long outboxes took to empty after an
 * outage. Every latency figure goes through quantile, which sorts its own copy of the values and
 * picks by nearest rank. The functions share no state, and each ends every line of its text with a
 * newline so the reports can be concatenated.
 */
#include "bench/stations/LoadSummary.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace stations {

qint64 quantile(QList<qint64> values, double q)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: with 4 values, q 0.95 gives ceil(3.8) = 4, which is index 3, the largest, and
    // q 0.5 gives rank 2, the second smallest. The clamp sends q 0 (rank 0) to the smallest and
    // keeps q above 1 on the largest.
    const auto rank = static_cast<qsizetype>(std::ceil(q * static_cast<double>(values.size())));
    return values.at(std::clamp<qsizetype>(rank - 1, 0, values.size() - 1));
}

QString cpuPerOperation(const CpuUse& used, const StationResult& result)
{
    // Every attempt counts, whether it succeeded (a latency entry) or failed (an error count), so
    // failures share the CPU too. For example, 3.0 client seconds over 1500 operations prints 2.00
    // ms.
    qint64 operations = 0;
    for (const QList<qint64>& values : result.micros)
        operations += values.size();
    for (const int errors : result.errors)
        operations += errors;
    // A run with no operations at all gets a line of its own instead of a division by zero.
    if (operations == 0)
        return u"cpu: no operations\n"_s;
    const auto perOperation = [operations](double seconds) {
        return QString::number(seconds * 1000.0 / static_cast<double>(operations), 'f', 2);
    };
    return u"cpu per operation (%1 operations): client %2 ms, server %3\n"_s.arg(operations)
        .arg(perOperation(used.client),
             used.server < 0 ? u"not measured"_s : perOperation(used.server) + u" ms"_s);
}

QString summarise(const StationResult& result, double seconds, int stations)
{
    const auto ms = [](qint64 micros) {
        return QString::number(static_cast<double>(micros) / 1000.0, 'f', 1);
    };
    QString out =
        u"%1 stations, %2 s, %3 iterations\n"_s.arg(stations).arg(seconds, 0, 'f', 1).arg(result.iterations);
    out += u"%1 %2 %3 %4 %5 %6 %7 %8\n"_s.arg(u"operation"_s, -14)
               .arg(u"count"_s, 8)
               .arg(u"per s"_s, 8)
               .arg(u"p50 ms"_s, 8)
               .arg(u"p95 ms"_s, 8)
               .arg(u"p99 ms"_s, 8)
               .arg(u"max ms"_s, 8)
               .arg(u"errors"_s, 7);
    for (Operation op : allOperations) {
        const QList<qint64> values = result.micros.value(static_cast<int>(op));
        int errors = 0;
        const QString prefix = operationName(op) + u": "_s;
        // Errors are keyed "operation: kind". Matching on the name with its colon keeps "save: "
        // from also taking the "save_kept: " counts.
        for (auto it = result.errors.cbegin(); it != result.errors.cend(); ++it)
            if (it.key().startsWith(prefix))
                errors += it.value();
        // Only the kept-save row is dropped when it is empty; every other operation prints a row,
        // with zeros if it has nothing.
        if (values.isEmpty() && errors == 0 && op == Operation::SaveKept)
            continue; // no outbox in this run, or nothing went into it
        out += u"%1 %2 %3 %4 %5 %6 %7 %8\n"_s.arg(operationName(op), -14)
                   .arg(values.size(), 8)
                   .arg(static_cast<double>(values.size()) / seconds, 8, 'f', 1)
                   .arg(ms(quantile(values, 0.50)), 8)
                   .arg(ms(quantile(values, 0.95)), 8)
                   .arg(ms(quantile(values, 0.99)), 8)
                   .arg(ms(values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend())), 8)
                   .arg(errors, 7);
    }
    if (result.conflictsAnswered > 0)
        out += u"saves that met another station's since their load, answered Save Mine: %1\n"_s.arg(
            result.conflictsAnswered);
    if (!result.errors.isEmpty()) {
        out += u"errors by kind:\n"_s;
        for (auto it = result.errors.cbegin(); it != result.errors.cend(); ++it)
            out += u"  %1  %2\n"_s.arg(it.value(), 6).arg(it.key());
    }
    return out;
}

QString outageSummary(const StationResult& result, qint64 backAt)
{
    const auto kept = std::count_if(result.saves.cbegin(), result.saves.cend(),
                                    [](const SaveOutcome& save) { return save.kept; });
    QList<qint64> recovery;
    // A station whose outbox emptied before the server's return counts as 0. For example, backAt
    // 10000 and an emptied time of 12500 give 2500 ms, printed as 2.5 s.
    for (const qint64 emptied : result.outboxEmptiedAt)
        recovery.append(std::max<qint64>(0, emptied - backAt));
    const auto seconds = [](qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1); };
    QString out = u"outbox: %1 saves kept; %2 still kept at the end\n"_s.arg(kept).arg(result.stillKept);
    // Stations whose outbox never emptied add no entry. The line is left out when no station did,
    // which also keeps max_element off an empty list.
    if (!recovery.isEmpty())
        out += u"from the server's return to an empty outbox (%1 stations): p50 %2 s, p95 %3 s, max %4 s\n"_s
                   .arg(recovery.size())
                   .arg(seconds(quantile(recovery, 0.50)), seconds(quantile(recovery, 0.95)),
                        seconds(*std::max_element(recovery.cbegin(), recovery.cend())));
    return out;
}

} // namespace stations

/*
 * Builds the printed record of an admission's latest taking: its score summary from the vital
 * signs and stored observations, and the description of each answer recorded under its Marker.
 */
#include "vitals/LatestScore.h"

#include "db/Connection.h"
#include "vitals/Escalation.h"
#include "vitals/Observations.h"

namespace vitals {

LatestScore LatestScore::of(db::Connection& connection, const QString& idNum)
{
    const db::RecordSet latest = connection.queryNamed(u"LatestVitalSigns", {idNum});
    // No taking, or no observations table, gives an empty summary and no responses.
    if (latest.isEmpty() || !ObservationStore::available(connection))
        return {};
    const Taking taking = Taking::fromRow(latest, 0);
    // A taking without an observations row scores with those parameters missing, so the summary
    // names them.
    const Observations observed =
        ObservationStore::ofTaking(connection, idNum, taking.marker).value_or(Observations{});
    LatestScore printed{earlyWarningOf(taking, observed).summary(), {}};
    for (const EscalationAnswer& answer : EscalationStore::load(connection, idNum).value(taking.marker))
        printed.responses.append(answer.description());
    return printed;
}

} // namespace vitals

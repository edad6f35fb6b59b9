#include "bench/stations/StationLoad.h"

#include "admission/KeptSaves.h"
#include "bench/stations/StationOutbox.h"
#include "components/PatientSearch.h"
#include "components/widgets/ComponentDialogs.h"
#include "db/Connection.h"
#include "diagram/DiagramStore.h"
#include "history/RecordHistory.h"
#include "hospital/Generator.h"
#include "platform/AppError.h"
#include "record/NurseRecord.h"
#include "workstation/AppliedSaves.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <optional>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace stations {
namespace {

// The record-load statements of the admission window (the latest taking: the catalogue's).
const QString nurseProfile = u"Select * from Station..tbNurseProfile where IDNum = ?"_s;
const QString employeeCode = u"N1001"_s;

// Generated admissions still admitted are every thousandth one (k % 1000 == 999): the
// patients a ward actually works on, and the only ones a last-name lookup offers.
qint64 admittedAdmission(QRandomGenerator& rng, qint64 generated)
{
    const qint64 admitted = std::max<qint64>(1, generated / 1000);
    return rng.bounded(admitted) * 1000 + 999;
}

QByteArray diagramBytes(int station)
{
    QImage image(1000, 752, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.drawEllipse(100 + station % 700, 200, 40, 40);
    painter.end();
    return DiagramStore::encodeBmp(image).value_or(QByteArray());
}

struct Patient
{
    QString idNum;
    QString hospNum;
};

// A save's entries as the admission window holds them: the save's token in the taking (O2 Sat)
// and in the profile (Remarks), every other box of the profile a text of its own.
record::NurseRecord entriesOf(const QString& token, const Patient& patient)
{
    record::NurseRecord entries;
    entries.idNum = patient.idNum;
    entries.hospNum = patient.hospNum;
    int box = 0;
    for (const record::Field& f : record::fields())
        if (f.part == record::Part::Profile)
            entries.setEntry(f.key, u"Load run text %1 of %2"_s.arg(box++).arg(token));
    const std::pair<QStringView, QString> given[] = {{u"BP", u"120/80"_s},
                                                     {u"Temperature", u"36.8"_s},
                                                     {u"PulseRate", u"78"_s},
                                                     {u"RespRate", u"18"_s},
                                                     {u"O2Sat", token},
                                                     {u"Others", token},
                                                     {u"GeneralSurvey", u"Conscious, coherent"_s}};
    for (const auto& [key, text] : given)
        entries.setEntry(key, text);
    return entries;
}

class Station final
{
public:
    Station(const LoadOptions& options, int index)
        : m_options(options), m_index(index), m_rng(static_cast<quint32>(qHash(options.runId) + index)),
          m_session(options.profile)
    {
        m_session.open();
        if (!options.outboxDir.isEmpty())
            m_outbox = std::make_unique<StationOutbox>(options.outboxDir, index, m_session);
        m_employee = m_outbox ? m_outbox->nurse() : employeeCode;
        auto own = std::make_unique<db::Connection>(options.profile);
        own->open();
        m_search = std::make_unique<components::PatientSearch>(std::move(own), components::searchDialogs());
        m_search->setChooser([this](const QList<components::AdmissionChoice>& choices, const QString&) {
            for (int i = 0; i < choices.size(); ++i)
                if (choices.at(i).idNum == m_wanted)
                    return i;
            return 0;
        });
        m_generated = hospital::Generator::existing(m_session);
        m_diagram = diagramBytes(index);
        if (options.history || m_outbox) {
            // A nurse who meets a colleague's save keeps her own: the question, answered.
            m_history = std::make_unique<history::RecordHistory>(nullptr);
            m_history->setAsk([this](const history::Revision&, const history::Fields&) {
                ++m_result.conflictsAnswered;
                return history::EditConflict::Answer::SaveMine;
            });
        }
    }

    StationResult run()
    {
        m_clock.start();
        for (qint64 i = 0; i < m_options.maxIterations && !m_clock.hasExpired(limitMs()); ++i) {
            ++m_result.iterations;
            iteration(i);
        }
        if (m_outbox) {
            m_result.stillKept = m_outbox->drain(qint64(m_options.drainSeconds) * 1000);
            if (m_outbox->emptiedAt() > 0)
                m_result.outboxEmptiedAt.append(m_outbox->emptiedAt());
        }
        return std::move(m_result);
    }

private:
    qint64 limitMs() const { return qint64(m_options.seconds) * 1000; }

    // With an outbox the event loop runs meanwhile, as it does while a nurse types: the sender's ticks.
    void pause(qint64 ms)
    {
        if (m_outbox)
            StationOutbox::wait(ms);
        else
            QThread::msleep(static_cast<unsigned long>(ms));
    }

    // Waits before the next step; false when the run ends first, so that the step is not taken.
    bool think()
    {
        if (m_options.paceSeconds <= 0) {
            pause(m_rng.bounded(m_options.thinkMinMs, m_options.thinkMaxMs + 1));
            return true;
        }
        // Exponentially distributed, as between the arrivals of a Poisson process. A draw past the
        // end of the run ends the station there: taking the step anyway made every station step
        // in the same instant at the end, a burst no ward makes.
        const double wait = -m_options.paceSeconds * std::log(1.0 - m_rng.generateDouble());
        const qint64 waitMs = std::llround(wait * 1000.0);
        const qint64 leftMs = limitMs() - m_clock.elapsed();
        if (waitMs >= leftMs) {
            pause(std::max<qint64>(leftMs, 0));
            return false;
        }
        pause(waitMs);
        return true;
    }

    // Runs one operation, timing it; a failure is counted by its kind, which is returned
    // (empty on success). Work that returns an Operation is timed as that one.
    template <typename Work> QString attempt(Operation op, Work&& work)
    {
        QElapsedTimer t;
        t.start();
        m_lastFailure.reset();
        try {
            if constexpr (std::is_same_v<std::invoke_result_t<Work>, Operation>)
                op = work();
            else
                work();
        } catch (const platform::AppError& error) {
            m_lastFailure = error.kind();
            const QString kind = errorKind(error.nativeCode(), error.description());
            ++m_result.errors[operationName(op) + u": "_s + kind];
            return kind;
        }
        m_result.micros[static_cast<int>(op)].append(t.nsecsElapsed() / 1000);
        return {};
    }

    template <typename Work> bool timed(Operation op, Work&& work)
    {
        return attempt(op, std::forward<Work>(work)).isEmpty();
    }

    void iteration(qint64 i)
    {
        if (!think())
            return;
        std::optional<Patient> patient = openPatient();
        if (!patient && m_outbox && m_lastFailure == platform::AppError::Kind::ServerLost)
            // The server is away: the nurse goes on with the patient she has open (another
            // taking of the vital signs), as a ward does through a downtime.
            patient = m_patient;
        if (!patient)
            return;
        m_patient = patient;
        if (!think())
            return;
        if (m_rng.bounded(m_options.saveOneIn) == 0)
            save(*patient, i);
        if (m_rng.bounded(m_options.diagramOneIn) == 0)
            timed(Operation::DiagramStore, [&] {
                DiagramStore::storeBytes(
                    m_session, {patient->hospNum, patient->idNum, m_employee, u"ER_frontback"_s}, m_diagram);
            });
    }

    // A patient looked up and her record loaded; none when either failed.
    std::optional<Patient> openPatient()
    {
        const qint64 k = admittedAdmission(m_rng, m_generated);
        m_wanted = hospital::Generator::admissionNumber(k);
        // A last name (1 in 4) or the admission number, as a nurse types either.
        const bool byName = m_rng.bounded(4) == 0;
        const QString typed =
            byName ? hospital::Generator::lastName(hospital::Generator::patientOf(k)) : m_wanted;
        bool found = false;
        if (!timed(byName ? Operation::LookupName : Operation::LookupNumber,
                   [&] { found = m_search->ValidateAdmission(typed); }) ||
            !found)
            return std::nullopt;
        const components::IAdmission* selected = &m_search->Admission();
        Patient patient{selected->IDNumber(), selected->HospitalNumber()};
        if (!timed(Operation::LoadRecord, [&] {
                m_session.query(nurseProfile, {patient.idNum});
                m_session.queryNamed(u"LatestVitalSigns", {patient.idNum});
                if (m_history)
                    m_history->loaded(m_session, m_employee, patient.idNum);
            }))
            return std::nullopt;
        return patient;
    }

    void save(const Patient& patient, qint64 i)
    {
        SaveOutcome outcome;
        outcome.token =
            u"%1-%2-%3"_s.arg(m_options.runId).arg(m_index, 3, 10, QChar(u'0')).arg(i, 7, 10, QChar(u'0'));
        outcome.idNum = patient.idNum;
        if (m_outbox)
            saveAsWindow(patient, outcome);
        else
            saveStatements(patient, outcome);
        outcome.succeeded = outcome.error.isEmpty();
        m_result.saves.append(outcome);
    }

    // As the admission window saves: its writes with the record's history, and a save the
    // server cannot take kept in the outbox, the nurse answering Yes. Kept saves are applied
    // by the sender with the same writes, so both halves of each carry its token.
    void saveAsWindow(const Patient& patient, SaveOutcome& outcome)
    {
        const record::NurseRecord entries = entriesOf(outcome.token, patient);
        const QString& idNum = patient.idNum;
        const QUuid saveId = QUuid::createUuid();
        outcome.error = attempt(Operation::Save, [&] {
            try {
                m_history->save(m_session,
                                {m_employee, idNum, history::Revisions::RecordKind,
                                 history::RecordFields::fromRecord(entries)},
                                [&] {
                                    admission::saves::writeRecord(m_session, entries, idNum, m_employee, {},
                                                                  {});
                                    workstation::AppliedSaves::claim(m_session, saveId, idNum, m_employee);
                                });
            } catch (const platform::AppError& error) {
                if (!m_outbox->keep(error, [&] {
                        return admission::saves::keptRecord(
                            entries, idNum, {}, {}, {m_employee, idNum, m_history->loadedRevision(), saveId});
                    }))
                    throw;
                outcome.kept = true;
                return Operation::SaveKept;
            }
            return Operation::Save;
        });
    }

    // The two procedures as statements of the bench, in one transaction (with the history: and
    // its revision).
    void saveStatements(const Patient& patient, SaveOutcome& outcome)
    {
        const QString& idNum = patient.idNum;
        const QString& hospNum = patient.hospNum;
        const QVariantList vitals{idNum,   u"120/80"_s,  u"36.8"_s,    u"78"_s,
                                  u"18"_s, employeeCode, outcome.token};
        QVariantList record{hospNum, idNum};
        for (int box = 0; box < 14; ++box)
            record.append(u"Load run text %1 of %2"_s.arg(box).arg(outcome.token));
        record << employeeCode << outcome.token << u"Conscious, coherent"_s;
        const auto write = [&] {
            m_session.executeNamed(u"UpdateVitalSigns", vitals);
            m_session.executeNamed(u"SaveAdmissionRecord", record);
        };
        outcome.error = attempt(Operation::Save, [&] {
            if (m_history) {
                m_history->save(m_session,
                                {employeeCode, idNum, history::Revisions::RecordKind,
                                 history::RecordFields::fromSave(record, vitals)},
                                write);
                return;
            }
            db::Transaction transaction(m_session);
            write();
            transaction.commit();
        });
    }

    const LoadOptions& m_options;
    const int m_index;
    QRandomGenerator m_rng;
    db::Connection m_session;
    std::unique_ptr<components::PatientSearch> m_search;
    qint64 m_generated = 0;
    QString m_wanted;
    QByteArray m_diagram;
    std::unique_ptr<history::RecordHistory> m_history;
    std::unique_ptr<StationOutbox> m_outbox;
    QString m_employee;               // the nurse who saves
    std::optional<Patient> m_patient; // the one open on the station
    std::optional<platform::AppError::Kind> m_lastFailure;
    StationResult m_result;
    QElapsedTimer m_clock;
};

} // namespace

QString operationName(Operation op)
{
    switch (op) {
    case Operation::LookupNumber:
        return u"lookup_number"_s;
    case Operation::LookupName:
        return u"lookup_name"_s;
    case Operation::LoadRecord:
        return u"load_record"_s;
    case Operation::Save:
        return u"save"_s;
    case Operation::SaveKept:
        return u"save_kept"_s;
    case Operation::DiagramStore:
        break;
    }
    return u"diagram_store"_s;
}

QString errorKind(const QString& nativeCode, const QString& description)
{
    static const QRegularExpression digits(u"\\d+"_s);
    QString first = description.section(u'\n', 0, 0).trimmed();
    first.replace(digits, u"#"_s);
    return (nativeCode.isEmpty() ? QString() : nativeCode + u' ') + first.left(90);
}

void StationResult::merge(const StationResult& other)
{
    for (auto it = other.micros.cbegin(); it != other.micros.cend(); ++it)
        micros[it.key()] += it.value();
    for (auto it = other.errors.cbegin(); it != other.errors.cend(); ++it)
        errors[it.key()] += it.value();
    saves += other.saves;
    iterations += other.iterations;
    conflictsAnswered += other.conflictsAnswered;
    outboxEmptiedAt += other.outboxEmptiedAt;
    stillKept += other.stillKept;
}

StationResult runStation(const LoadOptions& options, int station)
{
    Station s(options, station);
    return s.run();
}

} // namespace stations

#pragma once

#include "components/Session.h"
#include "diagram/DiagramViews.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "tests/support/FakeCurrentUser.h"
#include "tests/support/NurseSession.h"
#include "tests/support/TestDatabase.h"

#include <QPainter>

// The diagram window as storage and printing see it: two images, the flags, and
// what drawing and Clear do to them.
class FakeDiagramViews final : public DiagramViews
{
public:
    FakeDiagramViews(QString idNum, QString hospNum)
        : m_idNum(std::move(idNum)), m_hospNum(std::move(hospNum))
    {
        for (int i = 0; i < 2; ++i) {
            blanks[i] = QImage(400, 300, QImage::Format_RGB32);
            blanks[i].fill(Qt::white);
            QPainter p(&blanks[i]);
            p.setPen(Qt::black);
            p.drawEllipse(QRect(100 + 60 * i, 40, 120, 220)); // a stand-in body outline per view
            images[i] = blanks[i];
        }
    }

    QString admissionNumber() const override { return m_idNum; }
    QString hospitalNumber() const override { return m_hospNum; }
    DiagramFlags& flags() override { return state; }
    QImage viewImage(DiagramView view) const override { return images[index(view)]; }
    void setViewImage(DiagramView view, const QImage& image) override { images[index(view)] = image; }
    void showBlankDrawing(DiagramView view) override { images[index(view)] = blanks[index(view)]; }
    void setWaitCursor(bool on) override { waiting = on; }
    void closeWindow() override { ++closeCount; }

    // A stroke released over the view.
    void draw(DiagramView view, QColor colour)
    {
        QPainter p(&images[index(view)]);
        p.fillRect(QRect(20 + 30 * strokes++, 20, 25, 25), colour);
        state.changed(view) = true;
        state.cleared(view) = false;
    }
    void clear(DiagramView view)
    {
        state.changed(view) = false;
        state.cleared(view) = true;
        showBlankDrawing(view);
    }

    static int index(DiagramView view) { return view == DiagramView::FrontBack ? 0 : 1; }

    QImage images[2];
    QImage blanks[2];
    DiagramFlags state;
    int closeCount = 0;
    bool waiting = false;
    int strokes = 0;

private:
    QString m_idNum;
    QString m_hospNum;
};

inline bool sameImage(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// A logged-in session over a fresh demo database, with scripted message boxes.
class DiagramTestSession final
{
public:
    // The program runs as the hospital's runtime role.
    explicit DiagramTestSession(db::Engine engine)
        : DiagramTestSession(
              testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime))
    {}
    // Over an open connection to a hospital of its own (benchmarks).
    explicit DiagramTestSession(std::unique_ptr<db::Connection> connection)
    {
        m_session = testsupport::currentSession(
            std::make_unique<testsupport::FakeCurrentUser>(std::move(connection)));
        platform::MsgBox::reset();
        platform::MsgBox::setScripted(true);
    }
    ~DiagramTestSession()
    {
        connection().setStatementHook({});
        platform::MsgBox::reset();
    }
    DiagramTestSession(const DiagramTestSession&) = delete;
    DiagramTestSession& operator=(const DiagramTestSession&) = delete;

    db::Connection& connection() { return components::objCurrentUser->sqlconnection(); }
    components::Session& session() { return *m_session; }

    QString hospNum(const QString& idNum)
    {
        return connection()
            .query(QStringLiteral("select HospNum from Patient_Data..tbpatient where IDNum = ?"), {idNum})
            .text(0, u"HospNum");
    }
    // An admission with vital signs taken, and one without.
    QString admissionWithVitalSigns()
    {
        return connection()
            .query(QStringLiteral("select IDNum from Station..tbNurseVitalSigns"))
            .text(0, u"IDNum");
    }
    QString admissionWithoutVitalSigns()
    {
        return connection()
            .query(QStringLiteral("select p.IDNum from Patient_Data..tbpatient p where not exists "
                                  "(select 1 from Station..tbNurseVitalSigns n where n.IDNum = p.IDNum)"))
            .text(0, u"IDNum");
    }
    db::RecordSet imageRows(const QString& idNum, const QString& fileName)
    {
        return connection().query(QStringLiteral("select * from Patient_Data..tbpatientimage "
                                                 "where IDNum = ? and FileName = ?"),
                                  {idNum, fileName});
    }

    // Makes the n-th (1-based) store of a view fail at its first write to the image table,
    // as a lost server would. Every store begins with its update (an insert follows only
    // where no row was there), on PostgreSQL the program's function that stores the view.
    void failImageWrite(int n)
    {
        auto count = std::make_shared<int>(0);
        connection().setStatementHook([count, n](const QString& sql) {
            const QString s = sql.trimmed().toLower();
            const bool update = (s.startsWith(u"update") && s.contains(u"tbpatientimage")) ||
                                s.contains(u"fn_store_patientimage");
            if (update && ++*count == n)
                throw platform::AppError(QStringLiteral("Injected: the server went away"), 10054);
        });
    }

private:
    std::unique_ptr<components::Session> m_session;
};
